#include "MVEngine/processors/retouch/MVPerspectiveProcessor.h"

#include <cmath>
#include <numbers>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVKit/MVException.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"
#include "tests/MVEngine/processors/retouch/RetouchTestSupport.h"

using namespace gputest;
using namespace proctest;

namespace {

constexpr double kPi = std::numbers::pi;

class MVPerspectiveProcessorTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVPerspectiveProcessorTest);

class MVPerspectiveModelTest : public GPUTest3 {
protected:
    std::shared_ptr<MVPerspectiveProcessor> make(cv::Size inputSize, cv::Size outputSize = {64, 64}) {
        input = rgbaTexture(inputSize);
        output = rgbaTexture(outputSize);
        return std::make_shared<MVPerspectiveProcessor>(input, output);
    }
    std::shared_ptr<MVTexture> input, output;
};

void expectCorners(const MVPerspectiveProcessor& p, const std::array<std::array<double, 2>, 4>& expected, double tol) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(p.trapezoid().corners[i].x, expected[i][0], tol) << "corner " << i;
        EXPECT_NEAR(p.trapezoid().corners[i].y, expected[i][1], tol) << "corner " << i;
    }
}

TEST_F(MVPerspectiveModelTest, DefaultsAreTheIdentity) {
    auto p = make({120, 80});
    EXPECT_EQ(p->scale(), 1);
    EXPECT_EQ(p->translation(), cv::Point2d(0, 0));
    expectCorners(*p, {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}}, 1e-6);
    EXPECT_NEAR(p->boundingRect().size.width, 1, 1e-6);
    EXPECT_NEAR(p->boundingRect().size.height, 1, 1e-6);
    for (pf::Point a : {pf::Point{0, 0}, pf::Point{0.25, 0.7}, pf::Point{1, 1}}) {
        EXPECT_NEAR(p->transformedPoint(a).x, a.x, 1e-6);
        EXPECT_NEAR(p->transformedPoint(a).y, a.y, 1e-6);
    }
    EXPECT_EQ(p->scaleMode(), MVPerspectiveProcessorScaleModeFit);
    EXPECT_EQ(*MVPerspectiveProcessor::inputModelPropertyKeys(),
              (MVKeySet{"scaleMode", "horizontal", "vertical", "rotationAngle", "distortion"}));
}

// Worked figures for a square input: the turn's outline and zoom in both modes, the tilt's
// off-centre outline.
TEST_F(MVPerspectiveModelTest, TurnAndTiltGiveTheirOutlineScaleAndTranslation) {
    auto p = make({200, 200});
    p->setRotationAngle(kPi / 6);
    EXPECT_NEAR(p->scale(), 0.7320508, 1e-6);
    EXPECT_NEAR(p->translation().x, 0, 1e-6);
    EXPECT_NEAR(p->translation().y, 0, 1e-6);
    expectCorners(*p, {{{0.3660, 0}, {1, 0.3660}, {0, 0.6340}, {0.6340, 1}}}, 1e-4);

    p->setScaleMode(MVPerspectiveProcessorScaleModeFill);
    EXPECT_NEAR(p->scale(), 1.3660254, 1e-6);
    const pf::Point topLeft = p->transformedPoint({0, 0}), bottomRight = p->transformedPoint({1, 1});
    EXPECT_NEAR(topLeft.x, 0, 1e-4);
    EXPECT_NEAR(topLeft.y, 0.3660, 1e-4);
    EXPECT_NEAR(bottomRight.x, 1, 1e-4);
    EXPECT_NEAR(bottomRight.y, 0.6340, 1e-4);

    p->setScaleMode(MVPerspectiveProcessorScaleModeFit);
    p->setRotationAngle(0);
    p->setHorizontal(0.2);
    EXPECT_NEAR(p->scale(), 0.781397, 1e-6);
    EXPECT_NEAR(p->translation().x, -0.165185, 1e-6);
    EXPECT_NEAR(p->translation().y, 0, 1e-6);
    expectCorners(*p, {{{0.0758, 0}, {0.9242, 0.1685}, {0.0758, 1}, {0.9242, 0.8315}}}, 1e-4);
}

TEST_F(MVPerspectiveModelTest, DistortionKeepsTheOutlineAndTheCorners) {
    auto p = make({1200, 800});
    p->setDistortion(0.5);
    EXPECT_EQ(p->scale(), 1);
    expectCorners(*p, {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}}, 1e-6);
    for (pf::Point corner : {pf::Point{0, 0}, pf::Point{1, 0}, pf::Point{0, 1}, pf::Point{1, 1}}) {
        EXPECT_NEAR(p->transformedPoint(corner).x, corner.x, 1e-6);
        EXPECT_NEAR(p->transformedPoint(corner).y, corner.y, 1e-6);
    }
    // A positive distortion pulls the middle of an edge inward in the input.
    EXPECT_GT(p->transformedPoint({0.5, 0}).y, 0.01);
    EXPECT_DOUBLE_EQ(p->objectForKeyedSubscript("distortion").doubleValue(), 1.0);
    p->setDistortion(-0.5);
    EXPECT_DOUBLE_EQ(p->objectForKeyedSubscript("distortion").doubleValue(), -0.5);
}

TEST_F(MVPerspectiveModelTest, PointInTextureIncludesTheBounds) {
    auto p = make({64, 64});
    EXPECT_TRUE(p->pointInTexture({0, 0}));
    EXPECT_TRUE(p->pointInTexture({1, 1}));
    EXPECT_FALSE(p->pointInTexture({1.0001, 0.5}));
    p->setRotationAngle(0.3);
    EXPECT_FALSE(p->pointInTexture({0, 0}));  // the corner of a fitted turn shows no image
    EXPECT_TRUE(p->pointInTexture({0.5, 0.5}));
}

TEST_F(MVPerspectiveModelTest, OutOfRangeValuesAreRefusedAndNothingChanges) {
    auto p = make({64, 64});
    p->setHorizontal(0.1);
    const glm::mat3 matrix = p->matrix();
    struct Case {
        std::function<void()> set;
        const char* condition;
    };
    const std::vector<Case> cases = {
        {[&] { p->setHorizontal(0.32); }, "horizontal <= self.maxHorizontal"},
        {[&] { p->setVertical(-0.32); }, "vertical >= self.minVertical"},
        {[&] { p->setRotationAngle(0.53); }, "rotationAngle <= self.maxRotationAngle"},
        {[&] { p->setDistortion(-0.51); }, "distortion >= self.minDistortion"},
    };
    for (const Case& c : cases) EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>(c.set), c.condition);
    EXPECT_EQ(p->horizontal(), 0.1);
    EXPECT_EQ(p->vertical(), 0);
    EXPECT_EQ(p->matrix(), matrix);
}

// Fill mode takes a turn only. The check comes before anything is stored, so a refused change
// leaves the value, the matrices, the outline and the program's matrix as they were.
TEST_F(MVPerspectiveModelTest, FillModeRefusesTiltAndDistortionBeforeStoringThem) {
    auto p = make({200, 100});
    p->setRotationAngle(0.2);
    p->setScaleMode(MVPerspectiveProcessorScaleModeFill);
    const glm::mat3 matrix = p->matrix(), inverse = p->inverseMatrix();
    const double scale = p->scale();
    const pf::Value uploaded = p->objectForKeyedSubscript("perspective");

    const std::vector<std::function<void()>> refused = {[&] { p->setHorizontal(0.1); }, [&] { p->setVertical(-0.1); },
                                                        [&] { p->setDistortion(0.3); }};
    for (const auto& set : refused)
        EXPECT_CONTAINS(reasonOf<MVInternalInconsistencyException>(set), "supports rotation only");
    EXPECT_EQ(p->horizontal(), 0);
    EXPECT_EQ(p->vertical(), 0);
    EXPECT_EQ(p->distortion(), 0);
    EXPECT_EQ(p->matrix(), matrix);
    EXPECT_EQ(p->inverseMatrix(), inverse);
    EXPECT_EQ(p->scale(), scale);
    EXPECT_EQ(GLKMatrix3Value(p->objectForKeyedSubscript("perspective")), GLKMatrix3Value(uploaded));
    // Still working: a turn in Fill mode goes through.
    p->setRotationAngle(0.1);
    EXPECT_GT(p->scale(), 1);

    // Switching to Fill with a tilt stored is refused too, and the mode stays.
    p->setScaleMode(MVPerspectiveProcessorScaleModeFit);
    p->setHorizontal(0.1);
    EXPECT_CONTAINS(
        reasonOf<MVInternalInconsistencyException>([&] { p->setScaleMode(MVPerspectiveProcessorScaleModeFill); }),
        "supports rotation only");
    EXPECT_EQ(p->scaleMode(), MVPerspectiveProcessorScaleModeFit);
    EXPECT_LT(p->scale(), 1);
}

TEST_F(MVPerspectiveModelTest, StoredInputModelsAreCheckedWholeAndAppliedInAnyOrder) {
    auto p = make({200, 100});
    p->setVertical(0.2);
    const pf::Dictionary before = p->inputModel();
    auto model = [](std::uint64_t mode, double h, double v, double r, double d) {
        pf::Dictionary m;
        m.set(pf::Value("scaleMode"), pf::Value(mode));
        m.set(pf::Value("horizontal"), pf::Value(h));
        m.set(pf::Value("vertical"), pf::Value(v));
        m.set(pf::Value("rotationAngle"), pf::Value(r));
        m.set(pf::Value("distortion"), pf::Value(d));
        return m;
    };
    // Refused with an error, nothing changed: Fill with a tilt, a value out of range, a missing
    // key, a value of the wrong kind.
    pf::Dictionary missing = model(0, 0, 0, 0, 0);
    missing.remove(pf::Value("distortion"));
    pf::Dictionary wrongKind = model(0, 0, 0, 0, 0);
    wrongKind.set(pf::Value("horizontal"), pf::Value("tilted"));
    for (const pf::Dictionary& bad :
         {model(1, 0.1, 0, 0, 0), model(1, 0, 0, 0, 0.2), model(0, 0.5, 0, 0, 0), missing, wrongKind}) {
        const pf::Status status = p->applyInputModel(bad);
        EXPECT_FALSE(status.ok());
        EXPECT_EQ(p->inputModel(), before);
    }
    EXPECT_CONTAINS(p->applyInputModel(model(1, 0.1, 0, 0, 0)).error().localizedDescription(),
                    "supports rotation only");
    EXPECT_THROW(p->setInputModel(model(1, 0, 0.1, 0, 0)), MVInvalidArgumentException);
    EXPECT_EQ(p->inputModel(), before);

    // Fill with a turn, from a tilted state: the tilt goes first, whatever the key order.
    ASSERT_TRUE(p->applyInputModel(model(1, 0, 0, 0.25, 0)).ok());
    EXPECT_EQ(p->scaleMode(), MVPerspectiveProcessorScaleModeFill);
    EXPECT_EQ(p->vertical(), 0);
    EXPECT_EQ(p->rotationAngle(), 0.25);
    EXPECT_GT(p->scale(), 1);
    // Back to a tilt in Fit through the base's keyed path.
    static_cast<MVImageProcessor&>(*p).setInputModel(model(0, -0.1, 0.05, 0, -0.2));
    EXPECT_EQ(p->scaleMode(), MVPerspectiveProcessorScaleModeFit);
    EXPECT_EQ(p->horizontal(), -0.1);
    EXPECT_EQ(p->distortion(), -0.2);
}

// The mapping is a homography when there is no distortion: OpenCV's, fitted on the four corners
// of the outline, maps every output point to the same input point.
TEST_F(MVPerspectiveModelTest, MappingMatchesOpenCVsPerspectiveTransformOnTheSameCorners) {
    auto p = make({300, 200});
    p->setHorizontal(0.22);
    p->setVertical(-0.15);
    p->setRotationAngle(0.3);
    const MVTrapezoid2& t = p->trapezoid();
    const std::vector<cv::Point2f> from = {{t.corners[0].x, t.corners[0].y},
                                           {t.corners[1].x, t.corners[1].y},
                                           {t.corners[2].x, t.corners[2].y},
                                           {t.corners[3].x, t.corners[3].y}};
    const std::vector<cv::Point2f> to = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const cv::Mat h = cv::getPerspectiveTransform(from, to);
    std::vector<cv::Point2d> grid, mapped;
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j) grid.emplace_back(i / 10.0, j / 10.0);
    cv::perspectiveTransform(grid, mapped, h);
    for (std::size_t i = 0; i < grid.size(); ++i) {
        const pf::Point ours = p->transformedPoint({grid[i].x, grid[i].y});
        ASSERT_NEAR(ours.x, mapped[i].x, 2e-4) << grid[i];
        ASSERT_NEAR(ours.y, mapped[i].y, 2e-4) << grid[i];
    }
}

TEST_P(MVPerspectiveProcessorTest, DefaultsCopyTheInput) {
    const cv::Mat image = photoLikeImage({96, 64});
    auto input = MVMMTexture::makeWithImage(image);
    auto output = rgbaTexture({96, 64});
    MVPerspectiveProcessor p(input, output);
    p.process();
    EXPECT_LE(difference(output->image(), image).max, 1);
}

// On a photograph: the GPU output against cv::warpPerspective with the homography fitted on the
// outline's corners in pixels, inside the outline (two pixels away from its edge, where OpenCV
// blends with its border colour), and transparent outside it.
TEST_P(MVPerspectiveProcessorTest, OutputMatchesOpenCVsWarpPerspectiveOnAPhoto) {
    const cv::Mat image = retouchtest::photo("building.jpg", {320, 240});
    ASSERT_FALSE(image.empty());
    auto input = MVMMTexture::makeWithImage(image);
    const cv::Size outSize(280, 260);
    auto output = rgbaTexture(outSize);
    output->clearWithColor({1, 0, 1, 1});
    MVPerspectiveProcessor p(input, output);
    p.setHorizontal(-0.2);
    p.setVertical(0.12);
    p.setRotationAngle(-0.25);
    p.process();

    // Pixel edges: input corner (0, 0) is at (-0.5, -0.5) in OpenCV's pixel-centre coordinates.
    const std::vector<cv::Point2f> src = {
        {-0.5f, -0.5f}, {image.cols - 0.5f, -0.5f}, {-0.5f, image.rows - 0.5f}, {image.cols - 0.5f, image.rows - 0.5f}};
    std::vector<cv::Point2f> dst;
    for (const MVVector2& c : p.trapezoid().corners)
        dst.emplace_back(c.x * outSize.width - 0.5f, c.y * outSize.height - 0.5f);
    const cv::Mat h = cv::getPerspectiveTransform(src, dst);
    cv::Mat expected;
    cv::warpPerspective(image, expected, h, outSize, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    cv::Mat inside(outSize, CV_8U, cv::Scalar(0)), outside(outSize, CV_8U, cv::Scalar(255));
    std::vector<cv::Point> polygon = {cv::Point(dst[0]), cv::Point(dst[1]), cv::Point(dst[3]), cv::Point(dst[2])};
    cv::fillConvexPoly(inside, polygon, cv::Scalar(255));
    cv::fillConvexPoly(outside, polygon, cv::Scalar(0));
    // The outline meets the output's edges: beyond them counts as the outline's edge too.
    cv::erode(inside, inside, cv::Mat(), {-1, -1}, 2, cv::BORDER_CONSTANT, cv::Scalar(0));
    cv::erode(outside, outside, cv::Mat(), {-1, -1}, 2, cv::BORDER_CONSTANT, cv::Scalar(0));

    const cv::Mat actual = output->image();
    cv::Mat diff;
    cv::absdiff(actual, expected, diff);
    double largest = 0;
    cv::minMaxLoc(diff.reshape(1), nullptr, &largest, nullptr, nullptr, cv::Mat());
    const cv::Scalar meanInside = cv::mean(diff, inside);
    EXPECT_LT(std::max({meanInside[0], meanInside[1], meanInside[2]}), 1.5);
    cv::Mat insideDiff;
    diff.copyTo(insideDiff, inside);
    double largestInside = 0;
    cv::minMaxLoc(insideDiff.reshape(1), nullptr, &largestInside);
    EXPECT_LE(largestInside, 24);
    // Outside the outline every channel is 0: the magenta that the output held is gone.
    EXPECT_EQ(cv::mean(actual, outside), cv::Scalar::all(0));
    EXPECT_GT(cv::countNonZero(outside), outSize.area() / 20);
}

// With distortion the mapping is not projective; the GPU must sample where transformedPoint()
// says, pixel by pixel.
TEST_P(MVPerspectiveProcessorTest, DistortedOutputSamplesWhereTheModelMaps) {
    const cv::Mat image = photoLikeImage({160, 100}, 5);
    auto input = MVMMTexture::makeWithImage(image);
    auto output = rgbaTexture({120, 120});
    MVPerspectiveProcessor p(input, output);
    p.setVertical(0.1);
    p.setDistortion(-0.4);
    p.process();
    const cv::Mat actual = output->image(), floats = toFloat(image);
    int compared = 0;
    for (int y = 3; y < 120; y += 7)
        for (int x = 2; x < 120; x += 7) {
            const pf::Point q = p.transformedPoint({(x + 0.5) / 120, (y + 0.5) / 120});
            if (q.x < 0.01 || q.x > 0.99 || q.y < 0.01 || q.y > 0.99) continue;
            const cv::Vec4f e = bilinearSample(floats, q.x * 160 - 0.5, q.y * 100 - 0.5);
            const cv::Vec4b a = actual.at<cv::Vec4b>(y, x);
            for (int c = 0; c < 4; ++c) ASSERT_NEAR(a[c], e[c], 6) << x << "," << y;
            ++compared;
        }
    EXPECT_GT(compared, 150);
}

}  // namespace
