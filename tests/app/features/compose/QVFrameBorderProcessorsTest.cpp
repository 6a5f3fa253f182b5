// The border processor and the two processors with a movable photo over real photographs: the
// width and spread mappings, the default border against OpenCV's decoding of its images, shuffles
// from a seeded generator against a chi-square bound, border models from stored state with names
// that must not load, the photo quad against cv::warpPerspective, and the mask against a CPU mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVException.h"
#include "MVKit/MVRandom.h"
#include "app/features/compose/QVComposeFeatureClasses.h"
#include "app/features/compose/border/QVBorderProcessor.h"
#include "app/features/compose/border/QVBorderWithTransformProcessor.h"
#include "app/features/compose/frame/QVFrameWithTransformProcessor.h"
#include "platform/foundation/Bundle.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/app/features/common/frames/FrameTestSupport.h"
#include "tests/support/FeatureScreenTestSupport.h"

namespace {
namespace QVFrameBorderProcessorsTest_ {

constexpr unsigned kNearest = 0x2600;

class QVFrameBorderProcessorsTest : public gputest::GPUTest3 {
protected:
    void SetUp() override {
        gputest::GPUTest3::SetUp();
        QVComposeFeaturesRegisterClasses();
    }
    static std::shared_ptr<MVTexture> texture(const cv::Mat& image) { return MVTexture::textureWithImage(image); }
    static std::shared_ptr<MVTexture> rgba(cv::Size size) { return MVTexture::byteRGBATextureWithSize(cv::Size2d(size)); }
    static std::shared_ptr<MVTexture> fullMask() { return texture(cv::Mat(1, 1, CV_8UC4, cv::Scalar::all(255))); }
    static cv::Mat bundleImageRGBA(const std::string& name) {
        const auto path = pf::Bundle::main().pathForResource(name, "");
        EXPECT_TRUE(path) << name;
        cv::Mat bgr = cv::imread(path ? path->string() : "", cv::IMREAD_COLOR), out;
        EXPECT_FALSE(bgr.empty()) << name;
        if (bgr.empty()) return bgr;
        cv::cvtColor(bgr, out, cv::COLOR_BGR2RGBA);
        return out;
    }
};

// Width and spread on the processor's scale against the engine's: internal width 0.1 × width,
// internal spread 0.1 × spread + 0.012; the getters give the processor's own values, and a value
// out of range changes nothing.
TEST_F(QVFrameBorderProcessorsTest, WidthAndSpreadMapOntoTheEnginesScale) {
    const cv::Size size(64, 48);
    QVBorderProcessor processor(texture(frametest::photo(size)), fullMask(), rgba(size));
    struct Case {
        double value, internalWidth, internalSpread;
    };
    const Case cases[] = {{1, 0.1, 0.112}, {-1, -0.1, -0.088}, {0, 0, 0.012}, {0.5, 0.05, 0.062}, {-0.25, -0.025, -0.013}};
    for (const auto& c : cases) {
        processor.setWidth(c.value);
        processor.setSpread(c.value);
        EXPECT_DOUBLE_EQ(processor.width(), c.value);
        EXPECT_DOUBLE_EQ(processor.spread(), c.value);
        EXPECT_NEAR(processor.processor()->width(), c.internalWidth, 1e-12) << c.value;
        EXPECT_NEAR(processor.processor()->spread(), c.internalSpread, 1e-12) << c.value;
    }
    processor.setWidth(1);
    EXPECT_THROW(processor.setWidth(1.5), MVInvalidArgumentException);
    EXPECT_THROW(processor.setSpread(-1.01), MVInvalidArgumentException);
    EXPECT_DOUBLE_EQ(processor.width(), 1);
    EXPECT_NEAR(processor.processor()->width(), 0.1, 1e-12);
}

// A new processor draws the default border: white in front and black behind, as OpenCV decodes
// the two bundle images, both sampled nearest; the input model is at its defaults and has the
// eleven keys (the edge values stay outside it).
TEST_F(QVFrameBorderProcessorsTest, DefaultBorderIsWhiteInFrontBlackBehindSampledNearest) {
    const cv::Size size(64, 48);
    QVBorderProcessor processor(texture(frametest::photo(size)), fullMask(), rgba(size));
    ASSERT_TRUE(processor.borderModel());
    EXPECT_TRUE(processor.borderModel()->isEqual(*processor.defaultBorderModel()));
    EXPECT_EQ(processor.frontTextureName(), "BorderSolidWhite.jpg");
    EXPECT_EQ(processor.backTextureName(), "BorderSolidBlack.jpg");
    const auto front = processor.processor()->frontTexture();
    const auto back = processor.processor()->backTexture();
    ASSERT_TRUE(front && back);
    EXPECT_EQ(front->minFilterInterpolation(), kNearest);
    EXPECT_EQ(front->magFilterInterpolation(), kNearest);
    EXPECT_EQ(back->minFilterInterpolation(), kNearest);
    EXPECT_EQ(back->magFilterInterpolation(), kNearest);
    const cv::Mat white = bundleImageRGBA("BorderSolidWhite.jpg"), black = bundleImageRGBA("BorderSolidBlack.jpg");
    EXPECT_EQ(front->image().size(), white.size());
    EXPECT_LE(qvtest::largestDifference(front->image(), white), 1);
    EXPECT_LE(qvtest::largestDifference(back->image(), black), 1);
    EXPECT_EQ(white.rows, white.cols);

    EXPECT_EQ(processor.inputModel(), processor.defaultInputModel());
    EXPECT_EQ(QVBorderProcessor::inputModelPropertyKeys()->size(), 11u);
    const auto model = processor.inputModel();
    processor.setEdge0(0.3);
    EXPECT_EQ(processor.inputModel(), model) << "the edge values are not in the input model";
    EXPECT_DOUBLE_EQ(processor.processor()->edge0(), 0.3);
    EXPECT_FALSE(QVBorderProcessor::isPassthroughForDefaultInputModel());

    // The same model object again loads nothing; an equal copy loads its tiles anew.
    const auto current = processor.borderModel();
    processor.setBorderModel(current);
    EXPECT_EQ(processor.processor()->frontTexture(), front);
    processor.setBorderModel(processor.defaultBorderModel());
    EXPECT_NE(processor.processor()->frontTexture(), front);
    // A name set alone leaves the new tile's filtering as it comes.
    processor.setFrontTextureName("BorderDots.jpg");
    EXPECT_NE(processor.processor()->frontTexture()->minFilterInterpolation(), kNearest);
}

// Shuffles from a seeded generator: only the symmetrizations 1 to 7, spread evenly (chi-square
// with 6 degrees of freedom below its 0.1 % point), each flip about half the time (within four
// standard deviations), the border model kept; the same seed gives the same look.
TEST_F(QVFrameBorderProcessorsTest, ShufflesDrawSymmetrizationsOneToSevenAndFairFlips) {
    const cv::Size size(32, 32);
    QVBorderProcessor processor(texture(frametest::photo(size)), fullMask(), rgba(size));
    const auto model = processor.borderModel();
    const int draws = 7000;
    std::vector<int> front(9, 0), back(9, 0);
    int flips[4] = {0, 0, 0, 0};
    MVRandom random(20251216);
    for (int i = 0; i < draws; ++i) {
        processor.updateSeedDependentPropertiesWithRandom(random);
        ++front[processor.frontSymmetrization().value()];
        ++back[processor.backSymmetrization().value()];
        flips[0] += processor.frontFlipHorizontal();
        flips[1] += processor.frontFlipVertical();
        flips[2] += processor.backFlipHorizontal();
        flips[3] += processor.backFlipVertical();
        ASSERT_EQ(processor.processor()->frontSymmetrization(), processor.frontSymmetrization().value());
    }
    for (const auto* counts : {&front, &back}) {
        EXPECT_EQ((*counts)[0], 0);
        EXPECT_EQ((*counts)[8], 0);
        double chiSquare = 0;
        for (int k = 1; k <= 7; ++k) {
            const double expected = draws / 7.0;
            chiSquare += ((*counts)[k] - expected) * ((*counts)[k] - expected) / expected;
        }
        EXPECT_LT(chiSquare, 22.46);
    }
    for (int flip : flips) EXPECT_LT(std::abs(flip - draws / 2.0), 4 * std::sqrt(draws * 0.25)) << flip;
    EXPECT_EQ(processor.borderModel(), model);

    QVBorderProcessor other(texture(frametest::photo(size)), fullMask(), rgba(size));
    MVRandom a(7), b(7);
    processor.updateSeedDependentPropertiesWithRandom(a);
    other.updateSeedDependentPropertiesWithRandom(b);
    auto expected = processor.inputModel(), got = other.inputModel();
    expected.set(pf::Value("borderModel"), pf::Value());
    got.set(pf::Value("borderModel"), pf::Value());
    EXPECT_EQ(got, expected);

    // The drawn look is input model: putting a saved model back restores it exactly.
    const auto saved = processor.inputModel();
    processor.shuffle();
    processor.shuffle();
    processor.setInputModel(saved);
    EXPECT_EQ(processor.inputModel(), saved);
    EXPECT_EQ(processor.processor()->backFlipVertical(), processor.backFlipVertical());
}

// Border models arrive from presets, undo steps and projects: a name that reaches outside the
// bundle, names no image, or names one that is not square gives the default tile (with a logged
// error) instead of an assertion, the other tile still loads, and the border still draws. A
// symmetrization outside the enumeration from stored state is an error and changes nothing.
TEST_F(QVFrameBorderProcessorsTest, BadNamesFromStoredStateGiveTheDefaultTile) {
    const cv::Size size(80, 60);
    const cv::Mat demo = bundleImageRGBA("DemoPhoto1.jpg");
    ASSERT_NE(demo.rows, demo.cols) << "the non-square case needs a non-square bundle image";
    QVBorderProcessor processor(texture(frametest::photo(size)), fullMask(), rgba(size));
    const char* names[] = {"../resources/BorderDots.jpg", "sub/BorderDots.jpg", "..", "NoSuchBorder.jpg",
                           "DemoPhoto1.jpg", "Border\\Dots.jpg"};
    for (const char* name : names) {
        auto model = QVBorderModel::make(name, false, "BorderDots.jpg", true);
        pf::Dictionary stored = processor.inputModel();
        stored.set(pf::Value("borderModel"), pf::Value(std::static_pointer_cast<pf::Object>(model)));
        EXPECT_NO_THROW(processor.setInputModel(stored)) << name;
        EXPECT_EQ(processor.borderModel(), model) << name;
        EXPECT_EQ(processor.processor()->frontTexture()->size(), cv::Size2d(1, 1)) << name;
        EXPECT_EQ(processor.processor()->backTexture()->size(), cv::Size2d(256, 256)) << name;
        EXPECT_EQ(processor.processor()->backTexture()->minFilterInterpolation(), kNearest) << name;
        EXPECT_NO_THROW(processor.process()) << name;
    }
    // By key, and with no model at all: the default border.
    EXPECT_TRUE(processor.setValueForKey(pf::Value(), "borderModel").ok());
    ASSERT_TRUE(processor.borderModel());
    EXPECT_TRUE(processor.borderModel()->isEqual(*processor.defaultBorderModel()));

    const auto before = processor.inputModel();
    EXPECT_NO_THROW((void)processor.setValueForKey(pf::Boxing<QVSymmetrizationType>::box(QVSymmetrizationType(9)),
                                                   "frontSymmetrization"));
    EXPECT_EQ(processor.inputModel(), before);
}

// The photo drawn into a moved, scaled and turned quad of the canvas over opaque black, against
// cv::warpPerspective of the photo into the same quad; resetting puts the photo back unchanged.
// The quad's corners are where the photo's outer edges go (the canvas's pixel centres lie at
// half-pixel offsets), while OpenCV maps pixel centres at whole coordinates: the reference maps
// the photo's edges, half a pixel outside its first and last centres, onto the corners moved by
// the same half pixel.
TEST_F(QVFrameBorderProcessorsTest, MovedPhotoMatchesWarpPerspectiveIntoTheQuad) {
    const cv::Size size(161, 121);
    const cv::Mat photo = frametest::photo(size, "photos/building.jpg");
    QVBorderWithTransformProcessor processor(texture(photo), fullMask(), rgba(size));
    EXPECT_EQ(processor.inputSize(), (pf::Size{161, 121}));
    ASSERT_EQ(processor.objects().size(), 1u);
    EXPECT_TRUE(processor.objects()[0]->isEqual(*processor.defaultImageQuad()));

    const MVQuadCorners corners{pf::Point{40.5, 18}, pf::Point{131, 33}, pf::Point{118, 104}, pf::Point{28, 90}};
    processor.setObjects({std::make_shared<MVQuad>(corners)});
    processor.process();
    const cv::Mat canvas = processor.inputTexture()->image();

    const float w = float(size.width), h = float(size.height);
    const cv::Point2f from[4] = {{-0.5f, -0.5f}, {w - 0.5f, -0.5f}, {w - 0.5f, h - 0.5f}, {-0.5f, h - 0.5f}};
    cv::Point2f to[4];
    for (int i = 0; i < 4; ++i) to[i] = cv::Point2f(float(corners[i].x) - 0.5f, float(corners[i].y) - 0.5f);
    cv::Mat reference;
    cv::warpPerspective(photo, reference, cv::getPerspectiveTransform(from, to), size, cv::INTER_LINEAR,
                        cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0, 255));
    // Compared away from the quad's outline, where coverage and interpolation differ.
    cv::Mat inside(size, CV_8U, cv::Scalar(0)), outline(size, CV_8U, cv::Scalar(0));
    std::vector<cv::Point> polygon;
    for (const auto& p : to) polygon.emplace_back(cvRound(p.x), cvRound(p.y));
    cv::fillConvexPoly(inside, polygon, cv::Scalar(255));
    cv::polylines(outline, std::vector<std::vector<cv::Point>>{polygon}, true, cv::Scalar(255), 5);
    cv::Mat interior = inside & ~outline, exterior = ~inside & ~outline, difference;
    cv::absdiff(canvas, reference, difference);
    cv::Scalar meanInside = cv::mean(difference, interior);
    // Each channel on its own: the masks have one channel.
    std::vector<cv::Mat> channels;
    cv::split(difference, channels);
    double maxInside = 0, maxOutside = 0;
    for (const cv::Mat& channel : channels) {
        double most = 0;
        cv::minMaxLoc(channel, nullptr, &most, nullptr, nullptr, interior);
        maxInside = std::max(maxInside, most);
        cv::minMaxLoc(channel, nullptr, &most, nullptr, nullptr, exterior);
        maxOutside = std::max(maxOutside, most);
    }
    EXPECT_LT(meanInside[0] + meanInside[1] + meanInside[2], 6.0);
    EXPECT_LE(maxInside, 40);
    EXPECT_EQ(maxOutside, 0) << "opaque black around the photo";

    processor.resetImageTransformation();
    processor.process();
    EXPECT_LE(qvtest::largestDifference(processor.inputTexture()->image(), photo), 1);
}

// An empty list of quads would leave no photo to draw: by key and from code it is refused with a
// logged error, a whole input model holding it is refused, and each time the current quad stays.
TEST_F(QVFrameBorderProcessorsTest, AnEmptyListOfQuadsIsRefusedAndTheQuadStays) {
    const cv::Size size(60, 40);
    QVFrameWithTransformProcessor frame(texture(frametest::photo(size)), fullMask(), rgba(size));
    QVBorderWithTransformProcessor border(texture(frametest::photo(size)), fullMask(), rgba(size));
    const auto moved = std::make_shared<MVQuad>(
        MVQuadCorners{pf::Point{10, 5}, pf::Point{50, 5}, pf::Point{50, 35}, pf::Point{10, 35}});
    for (MVImageProcessor* processor : {static_cast<MVImageProcessor*>(&frame), static_cast<MVImageProcessor*>(&border)}) {
        SCOPED_TRACE(processor->className());
        ASSERT_TRUE(processor->setValueForKey(pf::Boxing<std::vector<std::shared_ptr<MVQuad>>>::box({moved}), "objects").ok());
        const auto before = processor->inputModel();
        (void)processor->setValueForKey(pf::Boxing<std::vector<std::shared_ptr<MVQuad>>>::box({}), "objects");
        EXPECT_EQ(processor->inputModel(), before);
        auto stored = before;
        stored.set(pf::Value("objects"), pf::Boxing<std::vector<std::shared_ptr<MVQuad>>>::box({}));
        EXPECT_THROW(processor->setInputModel(stored), MVInvalidArgumentException);
        EXPECT_EQ(processor->inputModel(), before);
        EXPECT_NO_THROW(processor->process());
    }
    frame.setObjects({});
    border.setObjects({});
    ASSERT_EQ(frame.objects().size(), 1u);
    ASSERT_EQ(border.objects().size(), 1u);
    EXPECT_EQ(frame.objects()[0], moved);
    EXPECT_EQ(border.objects()[0], moved);
    EXPECT_EQ(QVFrameWithTransformProcessor::inputModelPropertyKeys()->size(), 8u);
    EXPECT_EQ(QVBorderWithTransformProcessor::inputModelPropertyKeys()->size(), 12u);
}

// Under a mask the frame or border replaces the photo only where the mask says: the masked result
// equals the photo and the unmasked result mixed by the mask's red channel on the CPU. The same
// run under a hostile ambient GL state gives the same pixels.
TEST_F(QVFrameBorderProcessorsTest, MaskMixesTheResultWithThePhoto) {
    const cv::Size size(128, 96);
    const cv::Mat photo = frametest::photo(size);
    cv::Mat maskImage(size, CV_8UC4);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const auto m = cv::saturate_cast<uchar>(255.0 * x / (size.width - 1) * (y < size.height / 2 ? 1 : 0.5));
            maskImage.at<cv::Vec4b>(y, x) = cv::Vec4b(m, m, m, 255);
        }
    auto run = [&](bool border, const std::shared_ptr<MVTexture>& mask, bool hostile) {
        auto output = rgba(size);
        std::unique_ptr<MVImageProcessor> processor;
        if (border) {
            auto p = std::make_unique<QVBorderWithTransformProcessor>(texture(photo), mask, output);
            p->setWidth(1);
            p->setColor({0.9f, 0.2f, 0.1f});
            processor = std::move(p);
        } else {
            auto p = std::make_unique<QVFrameWithTransformProcessor>(texture(photo), mask, output);
            p->setPatternModelName("QVFramePatternStripes");
            p->setWidthFactor(2);
            processor = std::move(p);
        }
        if (hostile) {
            context->setBlendEnabled(true);
            context->setBlendFunc({1, 1, 1, 1});
            context->setScissorTestEnabled(true);
            context->setScissorBox({0, 0, 8, 8});
            context->setColorMask({true, false, true, false});
        }
        processor->process();
        if (hostile) {
            context->setBlendEnabled(false);
            context->setScissorTestEnabled(false);
            context->setColorMask({true, true, true, true});
        }
        return output->image();
    };
    for (bool border : {true, false}) {
        SCOPED_TRACE(border ? "border" : "frame");
        const cv::Mat unmasked = run(border, fullMask(), false);
        const cv::Mat masked = run(border, texture(maskImage), false);
        ASSERT_GT(qvtest::largestDifference(unmasked, photo), 60) << "the frame or border shows";
        cv::Mat reference(size, CV_8UC4);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                const double m = maskImage.at<cv::Vec4b>(y, x)[0] / 255.0;
                for (int c = 0; c < 4; ++c)
                    reference.at<cv::Vec4b>(y, x)[c] = cv::saturate_cast<uchar>(
                        photo.at<cv::Vec4b>(y, x)[c] * (1 - m) + unmasked.at<cv::Vec4b>(y, x)[c] * m);
            }
        EXPECT_LE(qvtest::largestDifference(masked, reference), 3);
        EXPECT_EQ(qvtest::largestDifference(run(border, texture(maskImage), true), masked), 0);
    }
}

}  // namespace QVFrameBorderProcessorsTest_
}  // namespace
