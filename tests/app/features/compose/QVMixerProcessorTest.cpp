#include "app/features/compose/QVMixerProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#ifdef QV_HAVE_OPENCV_PHOTO
#include <opencv2/photo.hpp>
#endif

#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/masks/MVQuadMixerProcessor.h"
#include "MVEngine/processors/retouch/MVPatchProcessor.h"
#include "MVKit/MVException.h"
#include "app/interaction/objects/QVMixerProcessorObjectsHandler.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/library/assets/QVFilePath.h"
#include "app/library/assets/QVPhotosAsset.h"
#include "platform/foundation/RunLoop.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/KeyedArchiver.h"
#include "platform/runtime/KeyedUnarchiver.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/app/features/common/frames/FrameTestSupport.h"
#include "tests/app/features/compose/MixerTestSupport.h"

namespace {
namespace mixer_processor_tests {

using mixertest::Completions;
using mixertest::HeldAsset;

class QVMixerProcessorTest : public gputest::GPUTest3 {
protected:
    void SetUp() override {
        GPUTest3::SetUp();
        dimensions_ = std::make_shared<mixertest::ContentDimensions>(cv::Size2d(kSize));
        provider_ = QVObjectInsertionRegionProvider::make(dimensions_);
        backImage_ = frametest::photo(kSize);
        back_ = MVTexture::textureWithImage(backImage_);
        output_ = MVTexture::byteRGBATextureWithSize(cv::Size2d(kSize));
        processor_ = std::make_shared<QVMixerProcessor>(back_, nullptr, nullptr, output_, provider_);
    }

    // Loads a front of these straight RGBA pixels through a held asset, delivered at once.
    void loadFront(const cv::Mat& rgba, Completions* completions = nullptr) {
        auto asset = HeldAsset::named("front");
        Completions local;
        processor_->setFrontAsset(asset, nullptr, (completions ? completions : &local)->block());
        asset->succeed(0, rgba);
        ASSERT_TRUE(processor_->isAssetLoaded());
    }

    static cv::Mat flat(cv::Size size, cv::Vec4b rgba) { return cv::Mat(size, CV_8UC4, cv::Scalar(rgba)); }

    static inline const cv::Size kSize{200, 120};
    std::shared_ptr<mixertest::ContentDimensions> dimensions_;
    std::shared_ptr<QVObjectInsertionRegionProvider> provider_;
    cv::Mat backImage_;
    std::shared_ptr<MVTexture> back_, output_;
    std::shared_ptr<QVMixerProcessor> processor_;
};

int largestDifference(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    double largest = 0;
    cv::minMaxLoc(difference.reshape(1), nullptr, &largest);
    return static_cast<int>(largest);
}

// A new processor has no front, draws the back, and refuses a missing back or provider.
TEST_F(QVMixerProcessorTest, WithoutAFrontTheOutputIsTheBack) {
    EXPECT_EQ(processor_->quad(), nullptr);
    EXPECT_TRUE(std::isnan(processor_->frontSize().width) && std::isnan(processor_->frontSize().height));
    EXPECT_FALSE(processor_->isAssetLoaded());
    EXPECT_EQ(processor_->mixerProcessor(), nullptr);
    EXPECT_EQ(processor_->blendMode(), QVMixerBlendMode(QVMixerBlendModeNormal));
    EXPECT_EQ(processor_->inputModel(), processor_->defaultInputModel());
    output_->clearWithColor(MVVector4{0, 0, 0, 0});
    processor_->process();
    EXPECT_EQ(largestDifference(output_->image(), backImage_), 0);

    // A front given at creation is dropped.
    auto given = MVTexture::textureWithImage(flat({10, 10}, {1, 2, 3, 255}));
    QVMixerProcessor dropped(back_, given, MVTexture::byteRedTextureWithSize({10, 10}), output_, provider_);
    EXPECT_EQ(dropped.frontTexture(), nullptr);
    EXPECT_EQ(dropped.maskTexture(), nullptr);

    EXPECT_THROW(QVMixerProcessor(nullptr, nullptr, nullptr, output_, provider_), MVException);
    EXPECT_THROW(QVMixerProcessor(back_, nullptr, nullptr, output_, nullptr), MVException);
    EXPECT_THROW(processor_->setFrontOpacity(1.5), MVException);
    EXPECT_THROW(processor_->setFrontOpacity(-0.1), MVException);
}

// A photo file loaded through the photo-library stand-in's file assets: the front has the photo's
// size, sits at the handler's initial quad for its ratio, its mask starts at full strength, and the
// output shows the back outside the front's render quad.
TEST_F(QVMixerProcessorTest, AFrontLoadsFromAFileAtItsInitialQuadWithAFullMask) {
    const auto path = qvtest::fixturePath("photos/fruits.jpg");
    const cv::Mat file = cv::imread(path.string());
    auto asset = QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPath(path.string()));
    Completions completions;
    std::vector<double> progress;
    processor_->setFrontAsset(asset, [&](double f) { progress.push_back(f); }, completions.block());
    EXPECT_EQ(processor_->assetBeingLoaded(), asset);
    EXPECT_FALSE(processor_->isAssetLoaded());
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return !completions.calls.empty(); }, 30));
    ASSERT_TRUE(completions.calls.front().success);
    EXPECT_FALSE(completions.calls.front().error);
    EXPECT_EQ(processor_->assetBeingLoaded(), nullptr);
    EXPECT_EQ(processor_->imageRequestOperation(), nullptr);
    EXPECT_EQ(processor_->frontAsset(), asset);
    EXPECT_EQ(processor_->frontSize(), (pf::Size{double(file.cols), double(file.rows)}));

    const auto expected =
        processor_->mixerObjectsHandler()->initialQuadForFrontTextureWithAspectRatio(double(file.cols) / file.rows);
    ASSERT_TRUE(processor_->quad() && expected);
    EXPECT_TRUE(processor_->quad()->isEqual(*expected));
    EXPECT_NEAR(processor_->scaleFactor(), (expected->v1().x - expected->v0().x) / file.cols, 1e-12);

    const cv::Mat mask = processor_->maskTexture()->image();
    double lowest = 0;
    cv::minMaxLoc(mask, &lowest);
    EXPECT_EQ(lowest, 255);

    processor_->process();
    const cv::Mat out = output_->image();
    const pf::Rect bounds = processor_->renderQuad()->boundingRect();
    cv::Mat outside(kSize, CV_8UC1, cv::Scalar(255));
    cv::rectangle(outside, cv::Rect(int(bounds.origin.x) - 2, int(bounds.origin.y) - 2, int(bounds.size.width) + 4,
                                    int(bounds.size.height) + 4),
                  cv::Scalar(0), cv::FILLED);
    cv::Mat backOutside, outOutside;
    backImage_.copyTo(backOutside, outside);
    out.copyTo(outOutside, outside);
    EXPECT_EQ(largestDifference(outOutside, backOutside), 0);
    // Inside, the photo shows: far from the back.
    const cv::Point centre(int(processor_->quad()->center().x), int(processor_->quad()->center().y));
    EXPECT_NE(out.at<cv::Vec4b>(centre), backImage_.at<cv::Vec4b>(centre));
}

// A 2:1 photo replacing a square one keeps the old quad's place: the centred rectangle of its
// ratio in the old quad's unit square, mapped as OpenCV maps it through the old quad.
TEST_F(QVMixerProcessorTest, ASecondFrontTakesTheFirstOnesPlace) {
    loadFront(flat({80, 80}, {200, 30, 30, 255}));
    // A quad in perspective, so that the mapping is not a plain scaling.
    const MVQuadCorners corners{{{30, 20}, {150, 10}, {170, 100}, {40, 110}}};
    processor_->setQuad(std::make_shared<MVQuad>(corners));
    loadFront(flat({160, 80}, {30, 200, 30, 255}));

    std::vector<cv::Point2f> unitSquare{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, old;
    for (const auto& c : corners) old.emplace_back(float(c.x), float(c.y));
    const cv::Mat h = cv::getPerspectiveTransform(unitSquare, old);
    // The old quad's aspect is |v0 v1| / |v1 v2|; the new rectangle is full width, 1/r high.
    const double oldAspect = std::hypot(120, 10) / std::hypot(20, 90), r = 2 / oldAspect;
    std::vector<cv::Point2f> rect{{0, float(0.5 - 0.5 / r)}, {1, float(0.5 - 0.5 / r)}, {1, float(0.5 + 0.5 / r)},
                                  {0, float(0.5 + 0.5 / r)}},
        expected;
    cv::perspectiveTransform(rect, expected, h);
    const auto quad = processor_->quad();
    ASSERT_TRUE(quad);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(quad->corners()[i].x, expected[i].x, 1e-3) << i;
        EXPECT_NEAR(quad->corners()[i].y, expected[i].y, 1e-3) << i;
    }

    // The plain case of the rule: a 2:1 photo replacing a square quad keeps its width and halves
    // its height about the same centre; a portrait one keeps its height.
    auto square = MVQuad::quadFromRect(pf::Rect::make(100, 100, 400, 400));
    const auto wide = QVMixerProcessor::suitableQuadWithAspectRatio(2, *square);
    EXPECT_TRUE(wide->isEqual(*MVQuad::quadFromRect(pf::Rect::make(100, 200, 400, 200))));
    const auto tall = QVMixerProcessor::suitableQuadWithAspectRatio(0.5, *square);
    EXPECT_TRUE(tall->isEqual(*MVQuad::quadFromRect(pf::Rect::make(200, 100, 200, 400))));
}

// The clone's target follows the render quad's v0-v1 edge, its angle reduced into [0, 2π).
TEST(QVMixerProcessorGeometryTest, RotatedRectanglesOfRenderQuads) {
    struct Case {
        const char* name;
        MVQuadCorners corners;
        double angle, width, height;
    };
    const double pi = std::numbers::pi;
    const Case cases[] = {
        {"along +x", {{{0, 0}, {40, 0}, {40, 20}, {0, 20}}}, 0, 40, 20},
        {"along -x", {{{40, 20}, {0, 20}, {0, 0}, {40, 0}}}, pi, 40, 20},
        {"along +y", {{{20, 0}, {20, 40}, {0, 40}, {0, 0}}}, pi / 2, 40, 20},
        {"along -y", {{{0, 40}, {0, 0}, {20, 0}, {20, 40}}}, 3 * pi / 2, 40, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rect = QVMixerProcessor::rotatedRectFromQuad(MVQuad(c.corners));
        EXPECT_NEAR(rect->angle(), c.angle, 1e-6);
        EXPECT_GE(rect->angle(), 0);
        EXPECT_LT(rect->angle(), 2 * pi);
        EXPECT_NEAR(rect->rect().size.width, c.width, 1e-9);
        EXPECT_NEAR(rect->rect().size.height, c.height, 1e-9);
    }
}

// The W3C separable blend functions for opaque colours, values 0 to 1; the plus operators add
// and clamp.
double w3cBlend(std::uint64_t mode, double b, double s) {
    auto multiply = [](double x, double y) { return x * y; };
    auto screen = [](double x, double y) { return x + y - x * y; };
    auto hardLight = [&](double x, double y) { return y <= 0.5 ? multiply(x, 2 * y) : screen(x, 2 * y - 1); };
    switch (mode) {
        case QVMixerBlendModeDarken: return std::min(b, s);
        case QVMixerBlendModeMultiply: return multiply(b, s);
        case QVMixerBlendModeHardLight: return hardLight(b, s);
        case QVMixerBlendModeSoftLight: {
            if (s <= 0.5) return b - (1 - 2 * s) * b * (1 - b);
            const double d = b <= 0.25 ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
            return b + (2 * s - 1) * (d - b);
        }
        case QVMixerBlendModeLighten: return std::max(b, s);
        case QVMixerBlendModeScreen: return screen(b, s);
        case QVMixerBlendModeColorBurn:
            if (b >= 1) return 1;
            if (s <= 0) return 0;
            return 1 - std::min(1.0, (1 - b) / s);
        case QVMixerBlendModeOverlay: return hardLight(s, b);
        case QVMixerBlendModePlusLighter: return std::min(1.0, b + s);
        case QVMixerBlendModePlusDarker: return std::max(0.0, b + s - 1);
        default: return s;
    }
}

// A flat front over the photo, in each of the eleven modes at an opacity, against the W3C
// compositing formulas on the CPU; each result is also written as a PNG to look at.
TEST_F(QVMixerProcessorTest, EachBlendModeFollowsTheW3CFormulas) {
    const cv::Vec4b colour{200, 90, 40, 255};
    loadFront(flat({100, 60}, colour));
    processor_->setFrontOpacity(0.75);
    const auto render = processor_->renderQuad();
    // Well inside the render quad.
    const cv::Rect inner(int(render->v0().x) + 3, int(render->v0().y) + 3, int(render->v1().x - render->v0().x) - 6,
                         int(render->v3().y - render->v0().y) - 6);
    for (const QVMixerBlendMode& mode : QVMixerBlendMode::fields()) {
        if (mode.value() == QVMixerBlendModeSeamless) continue;
        SCOPED_TRACE(*mode.name());
        processor_->setBlendMode(mode);
        EXPECT_EQ(processor_->mixerProcessor()->blendMode(), mode.value());
        processor_->process();
        const cv::Mat out = output_->image();
        int worst = 0;
        for (int y = inner.y; y < inner.y + inner.height; ++y)
            for (int x = inner.x; x < inner.x + inner.width; ++x)
                for (int c = 0; c < 3; ++c) {
                    const double b = backImage_.at<cv::Vec4b>(y, x)[c] / 255.0, s = colour[c] / 255.0;
                    const double expected = 255 * (0.25 * b + 0.75 * w3cBlend(mode.value(), b, s));
                    worst = std::max(worst, int(std::ceil(std::abs(out.at<cv::Vec4b>(y, x)[c] - expected))));
                }
        EXPECT_LE(worst, 1);
        cv::Mat bgra;
        cv::cvtColor(out, bgra, cv::COLOR_RGBA2BGRA);
        cv::imwrite(frametest::screenshotPath("Mixer" + std::string(*mode.name())).string(), bgra);
    }
}

// Seamless and back: the quad mixer keeps its last mode while the clone draws, and comes back to
// the chosen one; a mask made in the test hides the front where it is 0.
TEST_F(QVMixerProcessorTest, SeamlessRunsTheCloneAndAPaintedMaskHidesTheFront) {
    loadFront(flat({100, 60}, {20, 20, 20, 255}));
    processor_->setBlendMode(QVMixerBlendMode(QVMixerBlendModeMultiply));
    processor_->setBlendMode(QVMixerBlendMode(QVMixerBlendModeSeamless));
    EXPECT_EQ(processor_->mixerProcessor()->blendMode(), std::uint64_t{QVMixerBlendModeMultiply});
    processor_->process();
    EXPECT_TRUE(processor_->patchProcessor()->didProcessAtLeastOnce());
    processor_->setBlendMode(QVMixerBlendMode(QVMixerBlendModeMultiply));
    EXPECT_EQ(processor_->mixerProcessor()->blendMode(), std::uint64_t{QVMixerBlendModeMultiply});

    // The left half of the front's own mask cleared: the back shows there.
    cv::Mat mask(60, 100, CV_8UC1, cv::Scalar(255));
    mask(cv::Rect(0, 0, 50, 60)).setTo(0);
    processor_->maskTexture()->load(mask);
    processor_->setBlendMode(QVMixerBlendMode(QVMixerBlendModeNormal));
    processor_->process();
    const cv::Mat out = output_->image();
    const auto render = processor_->renderQuad();
    const int y = int(render->center().y);
    const int left = int(render->v0().x + (render->v1().x - render->v0().x) * 0.2);
    const int right = int(render->v0().x + (render->v1().x - render->v0().x) * 0.8);
    EXPECT_EQ(out.at<cv::Vec4b>(y, left), backImage_.at<cv::Vec4b>(y, left));
    EXPECT_EQ(out.at<cv::Vec4b>(y, right), (cv::Vec4b{20, 20, 20, 255}));
}

// Changing into Seamless puts the back under the front again: a quad bent by its corners reaches
// beyond the clone's rectangle, and what the quad mixer drew there must not stay.
TEST_F(QVMixerProcessorTest, ChangingToSeamlessResetsTheOutputToTheBack) {
    loadFront(flat({100, 60}, {10, 10, 10, 255}));
    processor_->setQuad(std::make_shared<MVQuad>(MVQuadCorners{{{10, 10}, {150, 10}, {190, 110}, {10, 110}}}));
    processor_->setBlendMode(QVMixerBlendMode(QVMixerBlendModeMultiply));
    processor_->process();
    const cv::Point beyond(170, 100);  // inside the render quad, right of the clone's rectangle
    const auto rect = processor_->rotatedRectFromRenderQuad();
    ASSERT_GT(beyond.x, rect->center().x + rect->rect().size.width / 2);
    ASSERT_NE(output_->image().at<cv::Vec4b>(beyond), backImage_.at<cv::Vec4b>(beyond));

    processor_->setBlendMode(QVMixerBlendMode(QVMixerBlendModeSeamless));
    processor_->process();
    EXPECT_EQ(output_->image().at<cv::Vec4b>(beyond), backImage_.at<cv::Vec4b>(beyond));
}

#ifdef QV_HAVE_OPENCV_PHOTO
// The mean colour difference to the back along the ring a few pixels inside the rectangle.
double boundaryError(const cv::Mat& image, const cv::Mat& back, const cv::Rect& rect) {
    cv::Mat ring(image.size(), CV_8UC1, cv::Scalar(0));
    cv::rectangle(ring, rect, cv::Scalar(255), 3);
    cv::Mat difference;
    cv::absdiff(image, back, difference);
    const cv::Scalar mean = cv::mean(difference, ring);
    return (mean[0] + mean[1] + mean[2]) / 3;
}

// A photograph cloned seamlessly meets the back along its edge, as OpenCV's Poisson clone of the
// same region does, and far better than a plain paste of it.
TEST_F(QVMixerProcessorTest, SeamlessMeetsTheBackAlongItsEdgeLikeOpenCVsClone) {
    const cv::Mat front = frametest::photo({100, 60}, "photos/fruits.jpg");
    loadFront(front);
    processor_->setBlendMode(QVMixerBlendMode(QVMixerBlendModeSeamless));
    processor_->process();
    const cv::Mat ours = output_->image();

    const auto target = processor_->rotatedRectFromRenderQuad();
    ASSERT_NEAR(target->angle(), 0, 1e-9);
    const pf::Rect r = target->rect();
    const cv::Rect rect(int(std::ceil(r.origin.x)) + 1, int(std::ceil(r.origin.y)) + 1, int(r.size.width) - 3,
                        int(r.size.height) - 3);
    cv::Mat resized, pasted = backImage_.clone();
    cv::resize(front, resized, rect.size(), 0, 0, cv::INTER_AREA);
    resized.copyTo(pasted(rect));

    cv::Mat backBGR, frontBGR, cloned, clonedRGBA;
    cv::cvtColor(backImage_, backBGR, cv::COLOR_RGBA2BGR);
    cv::cvtColor(resized, frontBGR, cv::COLOR_RGBA2BGR);
    cv::seamlessClone(frontBGR, backBGR, cv::Mat(rect.size(), CV_8UC1, cv::Scalar(255)),
                      cv::Point(rect.x + rect.width / 2, rect.y + rect.height / 2), cloned, cv::NORMAL_CLONE);
    cv::cvtColor(cloned, clonedRGBA, cv::COLOR_BGR2RGBA);

    const double oursError = boundaryError(ours, backImage_, rect);
    const double pasteError = boundaryError(pasted, backImage_, rect);
    const double openCVError = boundaryError(clonedRGBA, backImage_, rect);
    RecordProperty("seamless", std::to_string(oursError));
    RecordProperty("paste", std::to_string(pasteError));
    RecordProperty("seamlessClone", std::to_string(openCVError));
    EXPECT_LT(openCVError, pasteError);
    EXPECT_LT(oursError, pasteError / 2) << "OpenCV's clone: " << openCVError;
    cv::Mat bgra;
    cv::cvtColor(ours, bgra, cv::COLOR_RGBA2BGRA);
    cv::imwrite(frametest::screenshotPath("MixerQVMixerBlendModeSeamless").string(), bgra);
}
#endif

// Moving brackets: YES solves at 64 × 64 and re-targets both engine processors; NO returns to
// 256 × 256 and leaves the targets.
TEST_F(QVMixerProcessorTest, MovingTheFrontSwitchesTheCloneWorkingSize) {
    loadFront(flat({100, 60}, {10, 200, 10, 255}));
    const auto& patch = processor_->patchProcessor();
    EXPECT_EQ(patch->workingSize(), QVMixerProcessor::kRestingWorkingSize);
    EXPECT_EQ(patch->workingSizes(),
              (std::vector<pf::Size>{QVMixerProcessor::kMovingWorkingSize, QVMixerProcessor::kRestingWorkingSize}));
    // The quad moves without the target following until the movement starts.
    const auto moved = processor_->quad()->copyWithTranslation({15, 5});
    processor_->objectsHandler()->replaceObject(processor_->quad(), moved);
    EXPECT_FALSE(patch->targetRect()->isEqual(*processor_->rotatedRectFromRenderQuad()));
    processor_->setFrontMoves(true);
    EXPECT_EQ(patch->workingSize(), QVMixerProcessor::kMovingWorkingSize);
    EXPECT_TRUE(patch->targetRect()->isEqual(*processor_->rotatedRectFromRenderQuad()));
    EXPECT_TRUE(processor_->mixerProcessor()->frontQuad()->isEqual(*processor_->renderQuad()));
    processor_->setFrontMoves(false);
    EXPECT_EQ(patch->workingSize(), QVMixerProcessor::kRestingWorkingSize);
    // The opacity reaches both engine processors.
    processor_->setFrontOpacity(0.4);
    EXPECT_EQ(patch->sourceOpacity(), 0.4);
    EXPECT_EQ(processor_->mixerProcessor()->frontOpacity(), 0.4);
}

// Loads that race: only the newest load, and only until a removal, may change anything or call its
// completion; a bad image fails the load and keeps the front there was.
TEST_F(QVMixerProcessorTest, OnlyTheCurrentLoadActs) {
    const cv::Mat red = flat({40, 40}, {255, 0, 0, 255}), blue = flat({80, 40}, {0, 0, 255, 255});

    {
        SCOPED_TRACE("a newer choice supersedes a running load");
        auto first = HeldAsset::named("first"), second = HeldAsset::named("second");
        Completions firstCalls, secondCalls;
        std::vector<double> firstProgress;
        processor_->setFrontAsset(first, [&](double f) { firstProgress.push_back(f); }, firstCalls.block());
        processor_->setFrontAsset(second, nullptr, secondCalls.block());
        EXPECT_TRUE(first->requests.at(0).operation->isCancelled());
        first->succeed(0, red);
        EXPECT_TRUE(firstCalls.calls.empty());
        EXPECT_EQ(processor_->frontTexture(), nullptr);
        EXPECT_EQ(processor_->assetBeingLoaded(), second);
        second->succeed(0, blue);
        ASSERT_EQ(secondCalls.calls.size(), 1u);
        EXPECT_TRUE(secondCalls.calls[0].success);
        EXPECT_EQ(processor_->frontAsset(), second);
        EXPECT_EQ(processor_->frontSize(), (pf::Size{80, 40}));
        first->fail(0, pf::Error("test", 0));
        EXPECT_TRUE(firstCalls.calls.empty());
    }
    {
        SCOPED_TRACE("a removal while a load runs");
        auto third = HeldAsset::named("third");
        Completions thirdCalls, removal;
        processor_->setFrontAsset(third, nullptr, thirdCalls.block());
        processor_->setFrontAsset(nullptr, nullptr, removal.block());
        ASSERT_EQ(removal.calls.size(), 1u);
        EXPECT_TRUE(removal.calls[0].success);
        EXPECT_EQ(processor_->assetBeingLoaded(), nullptr);
        EXPECT_EQ(processor_->frontAsset(), nullptr);
        EXPECT_EQ(processor_->quad(), nullptr);
        EXPECT_TRUE(third->requests.at(0).operation->isCancelled());
        // The cancellation's failure and a success already on its way both come too late.
        third->fail(0, pf::Error("test", 0));
        third->succeed(0, red);
        EXPECT_TRUE(thirdCalls.calls.empty());
        EXPECT_EQ(processor_->frontAsset(), nullptr);
        EXPECT_EQ(processor_->frontTexture(), nullptr);
    }
    {
        SCOPED_TRACE("a load without an image fails and keeps the front");
        loadFront(blue);
        const auto front = processor_->frontTexture();
        const auto asset = processor_->frontAsset();
        auto broken = HeldAsset::named("broken");
        Completions calls;
        processor_->setFrontAsset(broken, nullptr, calls.block());
        broken->succeed(0, cv::Mat());
        ASSERT_EQ(calls.calls.size(), 1u);
        EXPECT_FALSE(calls.calls[0].success);
        EXPECT_TRUE(calls.calls[0].error);
        EXPECT_EQ(processor_->frontTexture(), front);
        EXPECT_EQ(processor_->frontAsset(), asset);
        EXPECT_EQ(processor_->assetBeingLoaded(), nullptr);
        EXPECT_NO_THROW(processor_->process());
    }
    {
        SCOPED_TRACE("a failing load reports its error once");
        auto failing = HeldAsset::named("failing");
        Completions calls;
        processor_->setFrontAsset(failing, nullptr, calls.block());
        failing->fail(0, pf::Error("test", 7));
        ASSERT_EQ(calls.calls.size(), 1u);
        EXPECT_FALSE(calls.calls[0].success);
        EXPECT_EQ(calls.calls[0].error->code(), 7);
    }
}

// Straight into a screen framebuffer: the blended front as the output shows it, the clone through
// the output, and after a removal the back alone, though the output still holds the old front.
// Observers of "quad" hear of every change of the objects handler's list.
TEST_F(QVMixerProcessorTest, ScreenPassesShowWhatTheOutputWouldHold) {
    int quadChanges = 0;
    auto observation = processor_->observe("quad", pf::ObservingOptions::None, [&](const pf::KeyValueChange& change) {
        if (!change.isPrior) ++quadChanges;
    });
    loadFront(flat({100, 60}, {30, 160, 220, 255}));
    EXPECT_GE(quadChanges, 1);
    const int before = quadChanges;
    processor_->setQuad(processor_->quad()->copyWithTranslation({5, 5}));
    EXPECT_GT(quadChanges, before);

    auto screen = MVTexture::byteRGBATextureWithSize(cv::Size2d(kSize));
    auto fbo = MVFbo::fboWithTexture(screen);
    auto drawToScreen = [&] {
        fbo->bindAndDrawOnScreen([&] {
            processor_->processToFramebufferWithSize(cv::Size2d(kSize), cv::Rect2d(0, 0, kSize.width, kSize.height));
        });
        cv::Mat shown;
        cv::flip(screen->image(), shown, 0);  // the screen's first row is the framebuffer's last
        return shown;
    };
    for (std::uint64_t mode : {std::uint64_t{QVMixerBlendModeScreen}, std::uint64_t{QVMixerBlendModeSeamless}}) {
        SCOPED_TRACE(mode);
        processor_->setBlendMode(QVMixerBlendMode(mode));
        const cv::Mat onScreen = drawToScreen();
        processor_->process();
        EXPECT_LE(largestDifference(onScreen, output_->image()), 1);
    }
    processor_->removeFrontAsset();
    EXPECT_LE(largestDifference(drawToScreen(), backImage_), 1);
}

// A moving clone goes straight to the screen: the picture is the one the output would hold at the
// same place, drawn at the screen's resolution (here a part of the output at another scale on
// each axis), while the output keeps the clone where it rested until the front comes to rest.
TEST_F(QVMixerProcessorTest, AMovingCloneIsDrawnOnScreenWithoutTouchingTheOutput) {
    loadFront(frametest::photo({100, 60}, "photos/fruits.jpg"));
    processor_->setBlendMode(QVMixerBlendMode(QVMixerBlendModeSeamless));
    processor_->process();
    const cv::Mat atRest = output_->image();
    const auto restingRect = processor_->rotatedRectFromRenderQuad();

    // Moved and turned, as a finger's step hands it over.
    processor_->objectsHandler()->replaceObject(processor_->quad(),
                                                processor_->quad()->copyWithTranslation({-23, 11}));
    processor_->setFrontMoves(true);
    const cv::Size screenSize(150, 100);
    const cv::Rect2d visible(20, 10, 160, 90);
    auto screen = MVTexture::byteRGBATextureWithSize(cv::Size2d(screenSize));
    auto fbo = MVFbo::fboWithTexture(screen);
    fbo->bindAndDrawOnScreen([&] { processor_->processToFramebufferWithSize(cv::Size2d(screenSize), visible); });
    cv::Mat shown;
    cv::flip(screen->image(), shown, 0);
    EXPECT_EQ(largestDifference(output_->image(), atRest), 0) << "a moving frame wrote the output";

    // The reference: the clone at the new place in the output (the same working size), resampled
    // onto the screen's pixels by OpenCV.
    processor_->process();
    const cv::Mat moved = output_->image();
    EXPECT_GT(largestDifference(moved, atRest), 40);
    const cv::Mat toScreen = (cv::Mat_<double>(2, 3) << screenSize.width / visible.width, 0,
                              -visible.x * screenSize.width / visible.width + 0.5 * screenSize.width / visible.width - 0.5,
                              0, screenSize.height / visible.height,
                              -visible.y * screenSize.height / visible.height +
                                  0.5 * screenSize.height / visible.height - 0.5);
    cv::Mat expected;
    cv::warpAffine(moved, expected, toScreen, screenSize, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    cv::Mat difference;
    cv::absdiff(shown, expected, difference);
    cv::Mat large;
    cv::compare(difference.reshape(1), 24, large, cv::CMP_GT);
    // Two resamplings against one differ a little everywhere, and most at the photo's own edges:
    // a patch drawn one pixel off would leave a strip along the whole rectangle.
    EXPECT_LT(cv::mean(difference)[0], 3.0);
    EXPECT_LT(cv::countNonZero(large), 40);

    // At rest again the output holds the clone at the new place, and the back where it rested.
    processor_->setFrontMoves(false);
    processor_->process();
    const cv::Mat rested = output_->image();
    // Two pixels inside the old rectangle's top-left corner, above the new one.
    const cv::Point old(int(restingRect->rect().origin.x) + 2, int(restingRect->rect().origin.y) + 2);
    ASSERT_LT(old.y, processor_->rotatedRectFromRenderQuad()->rect().origin.y);
    EXPECT_NE(atRest.at<cv::Vec4b>(old), backImage_.at<cv::Vec4b>(old));
    EXPECT_EQ(rested.at<cv::Vec4b>(old), backImage_.at<cv::Vec4b>(old));
}

// An undo step within one front: its input model brings back mode, opacity and place, keeps the
// loaded front and loads nothing.
TEST_F(QVMixerProcessorTest, AnInputModelRestoresTheStateOfTheSameFront) {
    loadFront(flat({100, 60}, {200, 100, 50, 255}));
    processor_->setBlendMode(QVMixerBlendMode(QVMixerBlendModeOverlay));
    processor_->setFrontOpacity(0.6);
    const pf::Dictionary step = processor_->inputModel();
    const auto quad = processor_->quad();
    const auto front = processor_->frontTexture();

    processor_->setBlendMode(QVMixerBlendMode(QVMixerBlendModeSeamless));
    processor_->setFrontOpacity(0.2);
    processor_->setQuad(quad->copyWithTranslation({20, 10}));
    processor_->setInputModel(step);
    EXPECT_EQ(processor_->blendMode(), QVMixerBlendMode(QVMixerBlendModeOverlay));
    EXPECT_EQ(processor_->mixerProcessor()->blendMode(), std::uint64_t{QVMixerBlendModeOverlay});
    EXPECT_EQ(processor_->frontOpacity(), 0.6);
    EXPECT_EQ(processor_->mixerProcessor()->frontOpacity(), 0.6);
    EXPECT_EQ(processor_->patchProcessor()->sourceOpacity(), 0.6);
    ASSERT_TRUE(processor_->quad());
    EXPECT_TRUE(processor_->quad()->isEqual(*quad));
    EXPECT_TRUE(processor_->mixerProcessor()->frontQuad()->isEqual(*processor_->renderQuad()));
    EXPECT_EQ(processor_->frontTexture(), front);
    EXPECT_EQ(processor_->imageRequestOperation(), nullptr);
    EXPECT_EQ(processor_->inputModel(), step);
}

// The front asset travels in the input model by its identity: archived and read back it is an
// equal asset, and setting it from an input model loads nothing.
TEST_F(QVMixerProcessorTest, TheFrontAssetIsStoredByIdentity) {
    pf::registerClasses<QVFilePath, QVFileAsset, QVPhotosAsset>();
    const auto path = qvtest::fixturePath("photos/fruits.jpg");
    for (const std::shared_ptr<pf::Object>& asset :
         {std::shared_ptr<pf::Object>(QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPath(path.string()))),
          std::shared_ptr<pf::Object>(QVPhotosAsset::assetWithLocalIdentifier("ABC-123/L0/001"))}) {
        SCOPED_TRACE(asset->description());
        processor_->setFrontAsset(asset);
        EXPECT_EQ(processor_->imageRequestOperation(), nullptr);
        const pf::Dictionary model = processor_->inputModel();
        auto data = pf::KeyedArchiver::archivedData(pf::Value(model));
        ASSERT_TRUE(data);
        // Far smaller than any photo: identity, not pixels.
        EXPECT_LT(data->size(), 4096u);
        auto back = pf::KeyedUnarchiver::unarchive(*data);
        ASSERT_TRUE(back);
        auto fresh = std::make_shared<QVMixerProcessor>(back_, nullptr, nullptr, output_, provider_);
        fresh->setInputModel(*back->asDictionary());
        ASSERT_TRUE(fresh->frontAsset());
        EXPECT_TRUE(fresh->frontAsset()->isEqual(*asset));
        EXPECT_EQ(fresh->imageRequestOperation(), nullptr);
        EXPECT_EQ(fresh->assetBeingLoaded(), nullptr);
    }
}

}  // namespace mixer_processor_tests
}  // namespace
