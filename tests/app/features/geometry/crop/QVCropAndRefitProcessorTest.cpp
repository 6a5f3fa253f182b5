#include "app/features/geometry/crop/QVCropAndRefitProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/masks/MVMaskOverlayProcessor.h"
#include "MVEngine/processors/retouch/MVRecomposeProcessor.h"
#include "MVKit/MVException.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVCropAndRefitProcessorTest_ {

cv::Mat refitPhoto(cv::Size size) {
    const cv::Mat bgr = cv::imread(qvtest::fixturePath("photos/building.jpg").string(), cv::IMREAD_COLOR);
    EXPECT_FALSE(bgr.empty());
    cv::Mat resized, rgba;
    cv::resize(bgr, resized, size, 0, 0, cv::INTER_AREA);
    cv::cvtColor(resized, rgba, cv::COLOR_BGR2RGBA);
    return rgba;
}

// A full freeze mask (nothing protected) of half the photo's size.
std::shared_ptr<MVTexture> fullRefitMask(cv::Size photo) {
    auto mask = MVTexture::byteRedTextureWithSize(cv::Size2d(photo.width / 2, photo.height / 2));
    mask->clearWithColor(MVVector4{1, 1, 1, 1});
    return mask;
}

// Whether column xa of a equals column xb of b within one level.
bool sameRefitColumn(const cv::Mat& a, int xa, const cv::Mat& b, int xb) {
    for (int y = 0; y < a.rows; ++y) {
        const cv::Vec4b p = a.at<cv::Vec4b>(y, xa), q = b.at<cv::Vec4b>(y, xb);
        for (int c = 0; c < 4; ++c)
            if (std::abs(p[c] - q[c]) > 1) return false;
    }
    return true;
}

// The lines of one dimension that the recompose pass keeps, in order: every line but the first
// `removed` of the engine's decimation order.
std::vector<int> keptRefitLines(const std::vector<float>& order, int lines, int removed) {
    std::vector<bool> gone(static_cast<std::size_t>(lines), false);
    for (int i = 0; i < removed; ++i) gone[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])] = true;
    std::vector<int> kept;
    for (int i = 0; i < lines; ++i)
        if (!gone[static_cast<std::size_t>(i)]) kept.push_back(i);
    return kept;
}

// The recomposed picture built on the CPU: the kept columns, then the kept rows, gathered with
// cv::remap (nearest) and placed at half the removed count in a transparent picture of the
// photo's size.
cv::Mat referenceRefit(const cv::Mat& photo, const std::vector<int>& cols, const std::vector<int>& rows) {
    cv::Mat mapX(static_cast<int>(rows.size()), static_cast<int>(cols.size()), CV_32FC1);
    cv::Mat mapY(mapX.size(), CV_32FC1);
    for (int y = 0; y < mapX.rows; ++y)
        for (int x = 0; x < mapX.cols; ++x) {
            mapX.at<float>(y, x) = static_cast<float>(cols[static_cast<std::size_t>(x)]);
            mapY.at<float>(y, x) = static_cast<float>(rows[static_cast<std::size_t>(y)]);
        }
    cv::Mat packed;
    cv::remap(photo, packed, mapX, mapY, cv::INTER_NEAREST, cv::BORDER_CONSTANT);
    cv::Mat out(photo.size(), photo.type(), cv::Scalar::all(0));
    const int x0 = (photo.cols - packed.cols) / 2, y0 = (photo.rows - packed.rows) / 2;
    packed.copyTo(out(cv::Rect(x0, y0, packed.cols, packed.rows)));
    return out;
}

// The engine keeps the crop rectangle in single precision.
void expectRefitRect(const MVRect& actual, const MVRect& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3);
    EXPECT_NEAR(actual.y, expected.y, 1e-3);
    EXPECT_NEAR(actual.width, expected.width, 1e-3);
    EXPECT_NEAR(actual.height, expected.height, 1e-3);
}

class QVCropAndRefitProcessorTest : public gputest::GPUTest3 {};

TEST_F(QVCropAndRefitProcessorTest, BoundsRoundingAndRangeFollowTheRefitTable) {
    auto input = MVTexture::byteRGBATextureWithSize(cv::Size2d(1000, 800));
    QVCropAndRefitProcessor processor(input, fullRefitMask({1000, 800}));
    EXPECT_EQ(processor.inputTexture(), input);
    EXPECT_NE(processor.outputTexture(), input) << "the crop model works on its own texture";
    EXPECT_EQ(processor.outputTexture()->size(), cv::Size2d(1000, 800));
    EXPECT_EQ(processor.outputTexture()->pixelFormat(), input->pixelFormat());

    // A smallest crop square of 200: 300 row pairs and 400 column pairs at most.
    EXPECT_DOUBLE_EQ(processor.maxRowsToDecimate(), 300);
    EXPECT_DOUBLE_EQ(processor.maxColsToDecimate(), 400);
    EXPECT_DOUBLE_EQ(processor.minRowsToDecimate(), 0);
    EXPECT_DOUBLE_EQ(processor.defaultColsToDecimate(), 0);

    struct Row {
        double value;
        double stored;
        std::uint64_t removed;
    };
    for (const Row& row : {Row{2.5, 3, 6}, Row{2.4, 2, 4}, Row{-0.0, 0, 0}, Row{299.6, 300, 600}, Row{300, 300, 600}}) {
        SCOPED_TRACE(row.value);
        processor.setRowsToDecimate(row.value);
        EXPECT_DOUBLE_EQ(processor.rowsToDecimate(), row.stored);
        EXPECT_EQ(processor.recomposeProcessor()->rowsToDecimate(), row.removed);
    }
    processor.setRowsToDecimate(7);
    processor.setColsToDecimate(12.5);
    EXPECT_EQ(processor.recomposeProcessor()->colsToDecimate(), 26u);
    for (double bad : {-1.0, 300.5, 1e9, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(processor.setRowsToDecimate(bad), MVInvalidArgumentException);
        EXPECT_DOUBLE_EQ(processor.rowsToDecimate(), 7);
        EXPECT_EQ(processor.recomposeProcessor()->rowsToDecimate(), 14u);
    }
    EXPECT_THROW(processor.setColsToDecimate(400.6), MVInvalidArgumentException);
    EXPECT_DOUBLE_EQ(processor.colsToDecimate(), 13);
}

TEST_F(QVCropAndRefitProcessorTest, CropBoundsAreTheRecomposedRectangle) {
    QVCropAndRefitProcessor processor(MVTexture::byteRGBATextureWithSize(cv::Size2d(1000, 800)),
                                      fullRefitMask({1000, 800}));
    expectRefitRect(processor.cropRectangle(), {0, 0, 1000, 800});
    EXPECT_DOUBLE_EQ(processor.minLeft(), 0);
    EXPECT_DOUBLE_EQ(processor.maxBottom(), 800);

    struct Row {
        double cols, rows;
        MVRect recomposed;
    };
    for (const Row& row : {Row{100, 0, {100, 0, 800, 800}}, Row{0, 50, {0, 50, 1000, 700}},
                           Row{400, 300, {400, 300, 200, 200}}, Row{1, 1, {1, 1, 998, 798}}}) {
        SCOPED_TRACE(row.cols);
        processor.setColsToDecimate(row.cols);
        processor.setRowsToDecimate(row.rows);
        const cv::Rect2d r = processor.recomposedRect();
        expectRefitRect(MVRect{r.x, r.y, r.width, r.height}, row.recomposed);
        EXPECT_DOUBLE_EQ(processor.minLeft(), row.recomposed.x);
        EXPECT_DOUBLE_EQ(processor.minTop(), row.recomposed.y);
        EXPECT_DOUBLE_EQ(processor.maxRight(), row.recomposed.x + row.recomposed.width);
        EXPECT_DOUBLE_EQ(processor.maxBottom(), row.recomposed.y + row.recomposed.height);
        processor.resetCropRectangle();
        expectRefitRect(processor.cropRectangle(), row.recomposed);
    }

    // Columns 100 to 900: a rectangle reaching x = 50 is refused, one inside is taken, and moves
    // stop at the recomposed edges.
    processor.setRowsToDecimate(0);
    processor.setColsToDecimate(100);
    processor.resetCropRectangle();
    processor.setCropRectangle(MVRect{50, 100, 400, 400});
    expectRefitRect(processor.cropRectangle(), {100, 0, 800, 800});
    processor.setCropRectangle(MVRect{150, 100, 400, 400});
    expectRefitRect(processor.cropRectangle(), {150, 100, 400, 400});
    processor.moveLeftTowards(-500);
    EXPECT_NEAR(processor.left(), 100, 1e-3);
    processor.moveRightTowards(5000);
    EXPECT_NEAR(processor.right(), 900, 1e-3);
}

TEST_F(QVCropAndRefitProcessorTest, RestoredModelsKeepTheirRectangleOnlyInsideTheRecomposedPicture) {
    QVCropAndRefitProcessor processor(MVTexture::byteRGBATextureWithSize(cv::Size2d(1000, 800)),
                                      fullRefitMask({1000, 800}));
    auto model = [](double cols, MVRect rect) {
        return pf::Dictionary{{pf::Value("rowsToDecimate"), pf::Value(0.0)},
                              {pf::Value("colsToDecimate"), pf::Value(cols)},
                              {pf::Value("ratioPreset"), pf::Value::fromStruct(QVCropRatio(QVCropRatioFree))},
                              {pf::Value("inverseRatio"), pf::Value(false)},
                              {pf::Value("cropRectangle"), valueWithMVRect(rect)}};
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* what;
        double cols;
        MVRect stored, restored;
    };
    for (const Row& row : {
             Row{"inside", 100, {120, 10, 300, 300}, {120, 10, 300, 300}},
             // Smaller than the smallest crop and off the ratio: restored as it stands.
             Row{"small", 100, {200, 200, 5, 3}, {200, 200, 5, 3}},
             Row{"left of the recomposed picture", 100, {50, 10, 300, 300}, {100, 0, 800, 800}},
             Row{"right of it", 100, {700, 10, 250, 300}, {100, 0, 800, 800}},
             Row{"empty", 0, {10, 10, 0, 40}, {0, 0, 1000, 800}},
             Row{"not finite", 50, {nan, 10, 100, 100}, {50, 0, 900, 800}},
         }) {
        SCOPED_TRACE(row.what);
        processor.setInputModel(model(row.cols, row.stored));
        EXPECT_DOUBLE_EQ(processor.colsToDecimate(), row.cols);
        expectRefitRect(processor.cropRectangle(), row.restored);
    }
}

TEST_F(QVCropAndRefitProcessorTest, ProcessPacksTheKeptColumnsAndAFrozenColumnSurvives) {
    const cv::Size size(600, 400);
    cv::Mat photo = refitPhoto(size);
    // A column no neighbour matches, at x = 211, and the freeze mask protecting it.
    photo.col(211).setTo(cv::Scalar(255, 0, 255, 255));
    cv::Mat maskImage(size.height / 2, size.width / 2, CV_8UC1, cv::Scalar(255));
    maskImage.colRange(100, 112).setTo(0);
    auto mask = MVTexture::textureWithImage(maskImage);
    QVCropAndRefitProcessor processor(MVTexture::textureWithImage(photo), mask);

    // Nothing removed: the output is the photo.
    processor.process();
    EXPECT_LE(qvtest::largestDifference(processor.outputTexture()->image(), photo), 1);

    // A hundred columns removed: 50 on each side of the centred picture, transparent margins.
    processor.setColsToDecimate(50);
    processor.process();
    const cv::Mat out = processor.outputTexture()->image();
    ASSERT_EQ(out.size(), size);
    cv::Mat alpha;
    cv::extractChannel(out, alpha, 3);
    EXPECT_EQ(cv::countNonZero(alpha.colRange(0, 50)), 0);
    EXPECT_EQ(cv::countNonZero(alpha.colRange(550, 600)), 0);
    EXPECT_EQ(cv::countNonZero(alpha.colRange(50, 550)), 500 * 400);
    // Every output column is one column of the photo, in order, and the frozen one is among them.
    const cv::Mat kept = out.colRange(50, 550);
    int source = 0, frozen = 0;
    for (int x = 0; x < kept.cols; ++x) {
        while (source < photo.cols && !sameRefitColumn(kept, x, photo, source)) ++source;
        ASSERT_LT(source, photo.cols) << "output column " << x << " is no later column of the photo";
        if (source == 211) ++frozen;
        ++source;
    }
    EXPECT_EQ(frozen, 1) << "the frozen column is kept";

    // Applying the crop gives the crop of the recomposed picture.
    processor.resetCropRectangle();
    processor.setCropRectangle(MVRect{100, 50, 300, 200});
    processor.setApplyCrop(true);
    processor.process();
    processor.setApplyCrop(false);
    const cv::Mat cropped = processor.outputTexture()->image();
    ASSERT_EQ(cropped.size(), cv::Size(300, 200));
    EXPECT_LE(qvtest::largestDifference(cropped, out(cv::Rect(100, 50, 300, 200))), 1);
}

// The recomposed output of a real photograph of odd size, with rows and columns removed and a
// frozen band, against the same lines gathered on the CPU; then a crop rectangle inside it; then
// the same under a hostile ambient scissor box and blend, which come back unchanged.
TEST_F(QVCropAndRefitProcessorTest, RecomposedPhotoMatchesTheKeptLinesGatheredOnTheCpu) {
    const cv::Size size(517, 389);
    const cv::Mat photo = refitPhoto(size);
    // Mask columns 60-79 (photo columns 120-159) and mask rows 100-109 (photo rows 200-219) frozen.
    cv::Mat maskImage(size.height / 2, size.width / 2, CV_8UC1, cv::Scalar(255));
    maskImage.colRange(60, 80).setTo(0);
    maskImage.rowRange(100, 110).setTo(0);
    QVCropAndRefitProcessor processor(MVTexture::textureWithImage(photo), MVTexture::textureWithImage(maskImage));
    processor.setColsToDecimate(37);
    processor.setRowsToDecimate(21);
    processor.process();
    const cv::Mat out = processor.outputTexture()->image();
    ASSERT_EQ(out.size(), size);

    const auto& engine = *processor.recomposeProcessor();
    const std::vector<int> cols = keptRefitLines(engine.decimationOrderForDimension(0), size.width, 74);
    const std::vector<int> rows = keptRefitLines(engine.decimationOrderForDimension(1), size.height, 42);
    ASSERT_EQ(cols.size(), 517u - 74u);
    ASSERT_EQ(rows.size(), 389u - 42u);
    // The frozen lines are all kept (away from the band's edges, which the half-size mask blurs).
    for (int x = 124; x < 156; ++x) EXPECT_TRUE(std::binary_search(cols.begin(), cols.end(), x)) << "column " << x;
    for (int y = 204; y < 216; ++y) EXPECT_TRUE(std::binary_search(rows.begin(), rows.end(), y)) << "row " << y;

    const cv::Mat reference = referenceRefit(photo, cols, rows);
    EXPECT_LE(qvtest::largestDifference(out, reference), 1);
    const cv::Rect2d recomposed = processor.recomposedRect();
    EXPECT_EQ(cv::Rect(recomposed), cv::Rect(37, 21, 517 - 74, 389 - 42));

    // A sub-rectangle: the crop of the recomposed picture, at odd coordinates.
    const cv::Rect crop(61, 33, 301, 207);
    processor.resetCropRectangle();
    processor.setCropRectangle(MVRect{double(crop.x), double(crop.y), double(crop.width), double(crop.height)});
    expectRefitRect(processor.cropRectangle(), {61, 33, 301, 207});
    processor.setApplyCrop(true);
    processor.process();
    const cv::Mat cropped = processor.outputTexture()->image();
    ASSERT_EQ(cropped.size(), crop.size());
    EXPECT_LE(qvtest::largestDifference(cropped, reference(crop)), 1);

    // Again from a changed count, with a scissor box over a corner and a blend that would keep
    // nothing left on by the caller.
    processor.setColsToDecimate(12);
    context->setScissorTestEnabled(true);
    context->setScissorBox({0, 0, 8, 8});
    context->setBlendEnabled(true);
    context->setBlendFunc({0x0 /*GL_ZERO*/, 0x0, 0x0, 0x0});
    processor.process();
    EXPECT_TRUE(context->scissorTestEnabled());
    EXPECT_EQ(context->scissorBox(), cv::Rect2d(0, 0, 8, 8));
    EXPECT_TRUE(context->blendEnabled());
    context->setScissorTestEnabled(false);
    context->setBlendEnabled(false);
    const cv::Mat hostile = processor.outputTexture()->image();
    const cv::Mat reference12 =
        referenceRefit(photo, keptRefitLines(engine.decimationOrderForDimension(0), size.width, 24), rows);
    ASSERT_EQ(hostile.size(), crop.size());
    EXPECT_LE(qvtest::largestDifference(hostile, reference12(crop)), 1);
    processor.setApplyCrop(false);
}

TEST_F(QVCropAndRefitProcessorTest, MaskColourLivesInTheOverlayProcessor) {
    QVCropAndRefitProcessor processor(MVTexture::byteRGBATextureWithSize(cv::Size2d(64, 48)), fullRefitMask({64, 48}));
    QVMaskOverlayDrawing& overlay = processor;
    const MVVector4 standard{1, 0, 0, 0.5f};
    EXPECT_EQ(overlay.defaultMaskColor(), standard);
    EXPECT_EQ(overlay.maskColor(), standard);
    EXPECT_EQ(overlay.minMaskColor(), (MVVector4{0, 0, 0, 0}));
    EXPECT_EQ(overlay.maxMaskColor(), (MVVector4{1, 1, 1, 1}));
    overlay.setMaskColor(MVVector4{0, 0, 1, 0.25f});
    EXPECT_EQ(overlay.maskColor(), (MVVector4{0, 0, 1, 0.25f}));
    EXPECT_EQ(processor.overlayProcessor()->maskColor(), (MVVector4{0, 0, 1, 0.25f}));
    EXPECT_THROW(overlay.setMaskColor(MVVector4{0, 0, 2, 1}), MVInvalidArgumentException);
    EXPECT_EQ(overlay.maskColor(), (MVVector4{0, 0, 1, 0.25f}));
    EXPECT_FALSE(overlay.maskColorIsSet());
    overlay.setMaskColorIsSet(true);
    EXPECT_TRUE(overlay.maskColorIsSet());
}

}  // namespace QVCropAndRefitProcessorTest_
}  // namespace
