#include "MVEngine/processors/effects/MVTiltShiftProcessor.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/processors/filters/MVPyramidProcessor.h"
#include "MVEngine/processors/masks/MVDualMaskProcessor.h"
#include "tests/MVEngine/drawers/DrawerTestSupport.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"
#include "tests/MVEngine/processors/retouch/RetouchTestSupport.h"

using namespace gputest;
using namespace proctest;

namespace {

class MVTiltShiftProcessorTest : public GPUTest {
protected:
    std::shared_ptr<MVTiltShiftProcessor> make(const cv::Mat& image) {
        input = MVMMTexture::makeWithImage(image);
        output = MVMMTexture::makeWithPropertiesOf(*input);
        return std::make_shared<MVTiltShiftProcessor>(input, output);
    }
    static std::vector<std::shared_ptr<MVTexture>> smooth(const MVTiltShiftProcessor& p) {
        std::vector<std::shared_ptr<MVTexture>> textures;
        for (const char* name : {"fineTexture", "mediumTexture", "coarseTexture", "veryCoarseTexture"})
            textures.push_back(p.auxiliaryTextures().at(name));
        return textures;
    }
    std::shared_ptr<MVTexture> input, output;
};
INSTANTIATE_GPU_TEST(MVTiltShiftProcessorTest);

// How much fine detail is left: the mean absolute difference between neighbouring pixels.
double roughness(const cv::Mat& image) {
    const cv::Mat f = toFloat(image);
    cv::Mat dx;
    cv::absdiff(f(cv::Rect(1, 0, f.cols - 1, f.rows)), f(cv::Rect(0, 0, f.cols - 1, f.rows)), dx);
    return cv::mean(dx.reshape(1))[0];
}

TEST_P(MVTiltShiftProcessorTest, StartsAtItsDefaultsWithAnOpenUserMask) {
    auto p = make(photoLikeImage({40, 24}));
    EXPECT_EQ(p->intensity(), 1);
    EXPECT_FALSE(p->invertMask());
    EXPECT_FALSE(p->maxInvertMask());
    EXPECT_FALSE(p->classIsPassthroughForDefaultInputModel());
    EXPECT_EQ(p->objectForKeyedSubscript("intensity").doubleValue(), 1);
    const auto& user = p->auxiliaryTextures().at("userMaskTexture");
    EXPECT_EQ(user->size(), cv::Size2d(1, 1));
    EXPECT_EQ(user->image().at<uchar>(0, 0), 255);
    EXPECT_EQ(p->dualMaskTexture()->size(), cv::Size2d(10, 6));

    const struct {
        cv::Size2d output, mask;
    } sizes[] = {{{10, 6}, {3, 2}}, {{2, 2}, {1, 1}}, {{1, 1}, {1, 1}}, {{4000, 1}, {1000, 1}}, {{1, 4001}, {1, 1000}}};
    for (const auto& s : sizes) EXPECT_EQ(MVTiltShiftProcessor::dualMaskSizeForOutputSize(s.output), s.mask);
}

TEST_P(MVTiltShiftProcessorTest, SmoothCopiesComeFromLevelsTwoToFiveAtHalfSize) {
    EXPECT_EQ(MVPyramidProcessor::levelsForInput(rgbaTexture({1000, 800})).size(), 8u);

    // Each copy keeps less fine detail than the one before, unless the pyramid is too short to
    // give it a level of its own, in which case it repeats the coarsest level there is.
    const struct {
        int shorterSide;
        int distinct;  // copies with a level of their own
    } cases[] = {{64, 4}, {32, 3}, {16, 2}, {8, 1}};
    for (const auto& c : cases) {
        auto p = make(photoLikeImage({c.shorterSide + 10, c.shorterSide}));
        p->process();
        const auto copies = smooth(*p);
        std::vector<cv::Mat> images;
        for (const auto& t : copies) {
            EXPECT_EQ(t->size(), cv::Size2d(std::ceil((c.shorterSide + 10) / 2.0), c.shorterSide / 2)) << c.shorterSide;
            images.push_back(t->image());
        }
        for (int i = 1; i < 4; ++i) {
            if (i < c.distinct)
                EXPECT_LT(roughness(images[i]), roughness(images[i - 1])) << c.shorterSide << ", copy " << i;
            else
                EXPECT_EQ(difference(images[i], images[i - 1]).max, 0) << c.shorterSide << ", copy " << i;
        }
    }

    // Below 8 there is one level, and all four copies are it.
    auto tiny = make(photoLikeImage({12, 6}));
    tiny->process();
    const auto copies = smooth(*tiny);
    EXPECT_EQ(copies[0]->size(), cv::Size2d(6, 3));
    for (const auto& t : copies) EXPECT_EQ(t, copies[0]);
}

TEST_P(MVTiltShiftProcessorTest, DerivedTexturesFollowTheInputAndTheMaskParameters) {
    auto p = make(photoLikeImage({64, 64}));
    p->process();
    const auto first = smooth(*p);
    const std::string mask = p->dualMaskTexture()->generationID();
    p->setIntensity(0.3);
    p->process();
    EXPECT_EQ(smooth(*p), first);
    EXPECT_EQ(p->dualMaskTexture()->generationID(), mask);

    p->setInvertMask(true);
    EXPECT_TRUE(p->invertMask());
    EXPECT_FALSE(p->maxInvertMask());
    EXPECT_TRUE(p->dualMaskProcessor()->invert());
    EXPECT_TRUE(p->needsDualMaskProcessing());
    p->process();
    EXPECT_NE(p->dualMaskTexture()->generationID(), mask);
    EXPECT_EQ(smooth(*p), first);

    input->load(photoLikeImage({64, 64}, 3));
    p->process();
    EXPECT_NE(smooth(*p)[0], first[0]);
    EXPECT_EQ(p->smoothTextureGenerationID(), input->generationID());
}

TEST_P(MVTiltShiftProcessorTest, RefusedValuesChangeNothing) {
    auto p = make(photoLikeImage({32, 32}));
    p->setIntensity(0.6);
    p->setDiameter(10);
    p->process();
    const pf::Dictionary model = p->inputModel();
    const struct {
        const char* condition;
        std::function<void()> set;
    } cases[] = {
        {"intensity <= self.maxIntensity", [&] { p->setIntensity(1.5); }},
        {"intensity >= self.minIntensity", [&] { p->setIntensity(-0.1); }},
        {"spread <= self.maxSpread", [&] { p->setSpread(2); }},
        {"maskType <= kMaxMaskType", [&] { p->setMaskType(7); }},
        {"diameter >= 0", [&] { p->setDiameter(-3); }},
        {"std::isfinite(angle)", [&] { p->setAngle(std::numeric_limits<double>::infinity()); }},
    };
    for (const auto& c : cases) {
        EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>(c.set), c.condition);
        EXPECT_EQ(p->inputModel(), model) << c.condition;
        EXPECT_FALSE(p->needsDualMaskProcessing()) << c.condition;
    }
    EXPECT_NEAR(p->objectForKeyedSubscript("intensity").doubleValue(), 0.6, 1e-7);
}

// OpenCV's Gaussian blurs of an image over a range of strengths.
std::vector<std::pair<double, cv::Mat>> gaussianBlurs(const cv::Mat& image) {
    std::vector<std::pair<double, cv::Mat>> blurs;
    for (double sigma = 1; sigma <= 80; sigma *= 1.12) {
        cv::Mat blurred;
        cv::GaussianBlur(image, blurred, {0, 0}, sigma, sigma, cv::BORDER_REPLICATE);
        blurs.emplace_back(sigma, blurred);
    }
    return blurs;
}

// The smallest mean difference between the image and one of the blurs, and that blur's strength.
std::pair<double, double> closestGaussian(const std::vector<std::pair<double, cv::Mat>>& blurs, const cv::Mat& image,
                                          const cv::Rect& inside) {
    std::pair<double, double> best{1e9, 0};
    for (const auto& [sigma, reference] : blurs) {
        const double d = difference(image(inside), reference(inside)).mean;
        if (d < best.first) best = {d, sigma};
    }
    return best;
}

TEST_P(MVTiltShiftProcessorTest, BlursLikeAGaussianOutsideTheFocusAndKeepsTheFocusSharp) {
    const cv::Mat image = photoLikeImage({256, 192});
    auto p = make(image);
    const cv::Rect inside(24, 24, 208, 144);

    // A constant mask is all focus: nothing is blurred.
    p->setMaskType(MVDualMaskTypeConstant);
    p->process();
    EXPECT_LE(difference(output->image(), image).max, 1);

    // Inverted, nothing is in focus: the intensity walks through the four copies, each close to a
    // Gaussian blur and each stronger than the one before.
    p->setInvertMask(true);
    // (The coarsest copies come from levels of a few pixels, so their edges differ most.)
    const auto blurs = gaussianBlurs(image);
    double previousSigma = 0;
    for (double intensity : {0.25, 0.5, 0.75, 1.0}) {
        p->setIntensity(intensity);
        p->process();
        const auto [meanDifference, sigma] = closestGaussian(blurs, output->image(), inside);
        EXPECT_LE(meanDifference, intensity < 1 ? 2.5 : 4.0) << "intensity " << intensity << ", sigma " << sigma;
        EXPECT_GT(sigma, 1.8 * previousSigma) << "intensity " << intensity;
        previousSigma = sigma;
    }
    EXPECT_GE(previousSigma, 20);

    // Intensity 0 blurs nothing.
    p->setIntensity(0);
    p->process();
    EXPECT_LE(difference(output->image(), image).max, 1);
}

TEST_P(MVTiltShiftProcessorTest, AUserMaskKeepsItsZerosSharp) {
    const cv::Mat image = photoLikeImage({96, 64});
    input = MVMMTexture::makeWithImage(image);
    output = MVMMTexture::makeWithPropertiesOf(*input);
    cv::Mat user(64, 96, CV_8U, cv::Scalar(255));
    user(cv::Rect(0, 0, 48, 64)).setTo(0);
    MVTiltShiftProcessor p(input, MVMMTexture::makeWithImage(user), output);
    p.setMaskType(MVDualMaskTypeConstant);
    p.setInvertMask(true);
    p.process();
    const cv::Mat result = output->image();
    const cv::Rect kept(0, 0, 40, 64), blurred(56, 0, 40, 64);
    EXPECT_LE(difference(result(kept), image(kept)).max, 1);
    EXPECT_LT(roughness(result(blurred)), 0.5 * roughness(image(blurred)));
}

TEST_P(MVTiltShiftProcessorTest, ExtremeAspectRatiosGiveTexturesOfAtLeastOnePixel) {
    for (cv::Size size : {cv::Size(4000, 1), cv::Size(1, 4000), cv::Size(3, 2)}) {
        const cv::Mat image = photoLikeImage(size);
        auto p = make(image);
        p->process();
        EXPECT_GE(p->dualMaskTexture()->size().area(), 1) << size;
        for (const auto& t : smooth(*p)) {
            EXPECT_GE(t->size().width, 1) << size;
            EXPECT_GE(t->size().height, 1) << size;
        }
        // Nothing blurred under an all-focus mask.
        p->setMaskType(MVDualMaskTypeConstant);
        p->process();
        EXPECT_LE(difference(output->image(), image).max, 1) << size;
    }
}

TEST_P(MVTiltShiftProcessorTest, PartialAndScreenDrawsMatchTheWholeDraw) {
    const cv::Mat image = photoLikeImage({120, 80});
    auto p = make(image);
    p->setMaskType(MVDualMaskTypeMirror);
    p->setCenter({60, 40});
    p->setDiameter(20);
    p->setAngle(0.4);
    p->process();
    const cv::Mat whole = output->image().clone();
    output->clearWithColor({0, 0, 1, 1});
    p->processInRect({30, 20, 50, 40});
    EXPECT_LE(difference(output->image()(cv::Rect(30, 20, 50, 40)), whole(cv::Rect(30, 20, 50, 40))).max, 1);
    auto screen = rgbaTexture({50, 40});
    MVFbo::fboWithTexture(screen)->bindAndDrawOnScreen([&] {
        p->processToFramebufferWithSize({50, 40}, {30, 20, 50, 40});
    });
    cv::Mat shown;
    cv::flip(screen->image(), shown, 0);
    EXPECT_LE(difference(shown, whole(cv::Rect(30, 20, 50, 40))).max, 1);
}

// The pass and what it prepares first (smooth copies, their atlas, the dual mask) draw in a state
// of their own: an owner's odd blending, depth and stencil tests, a scissor box and another
// framebuffer bound around the call change nothing in the output, whole or partial, and are all
// in place afterwards, the other framebuffer still the one drawn into.
TEST_P(MVTiltShiftProcessorTest, DrawsTheSameUnderAHostileAmbientState) {
    const cv::Mat image = photoLikeImage({120, 80});
    const auto setUp = [](MVTiltShiftProcessor& p) {
        p.setMaskType(MVDualMaskTypeMirror);
        p.setCenter({60, 40});
        p.setDiameter(20);
        p.setAngle(0.4);
        p.setIntensity(0.9);
    };
    auto reference = make(image);
    setUp(*reference);
    reference->process();
    ASSERT_TRUE(reference->smoothAtlas());
    const cv::Mat expected = output->image().clone();
    const cv::Rect part(30, 20, 50, 40);

    auto other = rgbaTexture({32, 24});
    auto otherFbo = MVFbo::fboWithTexture(other);
    for (const auto& ambient : drawertest::hostileAmbientStates()) {
        SCOPED_TRACE(ambient.name);
        // A new processor, so that its derived textures are made under the hostile state too.
        auto p = make(image);
        setUp(*p);
        other->clearWithColor({0, 0, 0, 0});
        drawertest::runWholeAndPartialInFramebuffer(
            *context, *otherFbo, ambient, [&] { p->process(); }, [&] { p->processInRect(cv::Rect2d(part)); });
        EXPECT_TRUE(p->smoothAtlas());
        EXPECT_LE(difference(output->image(), expected).max, 1);
        EXPECT_EQ(other->image().at<cv::Vec4b>(12, 16), cv::Vec4b(0, 255, 0, 255));
    }
}

// The specialised program reads the two smooth copies each pixel's blur lies between from one
// atlas; it draws what the full program, which reads all four, draws: on real photos, for every
// mask type, an inverted mask, a user mask, partial passes and screen draws that shrink and
// enlarge. The atlas holds each copy texel for texel.
TEST_P(MVTiltShiftProcessorTest, TheAtlasVariantDrawsWhatTheFullProgramDraws) {
    struct Case {
        std::string name;
        std::function<void(MVTiltShiftProcessor&)> setup;
    };
    const std::vector<Case> cases = {
        {"radial, full intensity",
         [](MVTiltShiftProcessor& p) {
             p.setMaskType(MVDualMaskTypeRadial);
             p.setDiameter(p.inputSize().width / 5);
         }},
        {"mirror, turned, half intensity",
         [](MVTiltShiftProcessor& p) {
             p.setMaskType(MVDualMaskTypeMirror);
             p.setAngle(0.6);
             p.setIntensity(0.5);
         }},
        {"linear, inverted",
         [](MVTiltShiftProcessor& p) {
             p.setMaskType(MVDualMaskTypeLinear);
             p.setInvertMask(true);
             p.setIntensity(0.8);
         }},
        {"constant", [](MVTiltShiftProcessor& p) { p.setMaskType(MVDualMaskTypeConstant); }},
    };
    for (const char* name : {"leuvenA.jpg", "building.jpg"}) {
        const cv::Mat image = retouchtest::photo(name, {360, 250});
        ASSERT_FALSE(image.empty());
        cv::Mat userMask(125, 180, CV_8UC1);
        for (int y = 0; y < userMask.rows; ++y)
            for (int x = 0; x < userMask.cols; ++x) userMask.at<uchar>(y, x) = cv::saturate_cast<uchar>(x * 255 / 179);
        for (bool withUserMask : {false, true})
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(name) + ", " + c.name + (withUserMask ? ", user mask" : ""));
                auto photoInput = MVTexture::textureWithImage(image);
                auto makeProcessor = [&](const std::shared_ptr<MVTexture>& out) {
                    auto p = withUserMask ? std::make_shared<MVTiltShiftProcessor>(
                                                photoInput, MVTexture::textureWithImage(userMask), out)
                                          : std::make_shared<MVTiltShiftProcessor>(photoInput, out);
                    p->setCenter({150, 110});
                    c.setup(*p);
                    return p;
                };
                auto atlasOutput = rgbaTexture(image.size()), fullOutput = rgbaTexture(image.size());
                auto atlas = makeProcessor(atlasOutput), full = makeProcessor(fullOutput);
                full->setSpecializesProgram(false);
                atlas->process();
                full->process();
                const auto& defines = atlas->programDefines();
                ASSERT_NE(std::find(defines.begin(), defines.end(), "MV_SMOOTH_ATLAS"), defines.end());
                EXPECT_LE(difference(atlasOutput->image(), fullOutput->image()).max, 1);

                const cv::Rect part(70, 40, 200, 150);
                atlasOutput->clearWithColor({0, 0, 0, 0});
                atlas->processInRect(part);
                EXPECT_LE(difference(atlasOutput->image()(part), fullOutput->image()(part)).max, 1);

                for (cv::Size screenSize : {cv::Size(100, 75), cv::Size(400, 300)}) {
                    const cv::Mat shown = drawnOnScreen(*atlas, screenSize, part);
                    EXPECT_LE(difference(shown, drawnOnScreen(*full, screenSize, part)).max, 1)
                        << "on a screen of " << screenSize;
                }
            }
        auto tiled = make(image);
        tiled->process();
        ASSERT_TRUE(tiled->smoothAtlas());
        const cv::Mat atlasImage = tiled->smoothAtlas()->image();
        const auto copies = smooth(*tiled);
        const cv::Size tile(copies.front()->size());
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(sameImages(atlasImage(cv::Rect(cv::Point((i % 2) * tile.width, (i / 2) * tile.height), tile)),
                                   copies[static_cast<std::size_t>(i)]->image()))
                << "copy " << i;
    }
}

// A drag of the mask draws the same screen rectangle frame after frame: from the second such draw
// on, the sharp input and the fine and medium copies are kept at the screen's pixels and each
// frame mixes them by the rendered mask. Every frame draws what the whole render of the same
// parameters draws at those pixels, within a level: every shape, turned, inverted, a user mask,
// intensities up to one half. Beyond one half the blur reaches copies the layers do not hold, and
// the frames are the program's as before, as they are in a context that cannot draw into floats.
TEST_P(MVTiltShiftProcessorTest, DragFramesFromTheKeptLayersDrawWhatTheWholeRenderDraws) {
    const bool floats = MVGLContext::currentContext()->canRenderToFloatTextures();
    const cv::Mat image = retouchtest::photo("leuvenA.jpg", {800, 600});
    ASSERT_FALSE(image.empty());
    cv::Mat userMask(300, 400, CV_8UC1);
    for (int y = 0; y < userMask.rows; ++y)
        for (int x = 0; x < userMask.cols; ++x) userMask.at<uchar>(y, x) = cv::saturate_cast<uchar>(x * 255 / 399);
    struct Case {
        std::string name;
        std::uint64_t type;
        double diameter, spread, angle, intensity;
        bool invert, userMask, kept;
    };
    const std::vector<Case> cases = {
        {"radial", MVDualMaskTypeRadial, 420, 0.5, 0, 0.5, false, false, true},
        {"radial, inverted, hard edge", MVDualMaskTypeRadial, 300, -1, 0, 0.5, true, false, true},
        {"linear, turned", MVDualMaskTypeLinear, 0, 0.2, 0.7, 0.35, false, false, true},
        {"mirror, turned, inverted, user mask", MVDualMaskTypeMirror, 200, 0.5, -0.4, 0.5, true, true, true},
        {"constant, inverted", MVDualMaskTypeConstant, 0, 0, 0, 0.2, true, false, true},
        {"radial beyond the medium copy", MVDualMaskTypeRadial, 420, 0.5, 0, 0.8, false, false, false},
    };
    auto input = MVMMTexture::makeWithImage(image);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto placed = [&](const std::shared_ptr<MVTexture>& out) {
            auto p = c.userMask
                         ? std::make_shared<MVTiltShiftProcessor>(input, MVTexture::textureWithImage(userMask), out)
                         : std::make_shared<MVTiltShiftProcessor>(input, out);
            p->setMaskType(c.type);
            p->setCenter({430, 280});
            p->setDiameter(c.diameter);
            p->setSpread(c.spread);
            p->setAngle(c.angle);
            p->setInvertMask(c.invert);
            p->setIntensity(c.intensity);
            return p;
        };
        auto output = MVMMTexture::makeWithPropertiesOf(*input);
        auto p = placed(output);
        const cv::Rect part(150, 100, 500, 380);
        // The drag's frames: the mask moves and comes back; each frame beside the whole render of
        // its own parameters.
        for (const float x : {431.0f, 433.0f, 430.0f}) {
            SCOPED_TRACE(::testing::Message() << "centre x " << x);
            p->setCenter({x, 280});
            cv::Mat shown;
            cv::flip(drawnOnScreen(*p, part.size(), cv::Rect2d(part)), shown, 0);
            auto wholeOutput = MVMMTexture::makeWithPropertiesOf(*input);
            auto whole = placed(wholeOutput);
            whole->setCenter({x, 280});
            whole->process();
            EXPECT_LE(difference(shown, wholeOutput->image()(part)).max, 1);
        }
        EXPECT_EQ(p->holdsDragLayers(), c.kept && floats);
        // A draw into a texture is the program's own, and the next screen draw starts over.
        p->processInRect(cv::Rect2d(part));
        EXPECT_FALSE(p->holdsDragLayers());
    }
}

// The kept layers follow what they hold: a change of intensity mid-drag redraws with the new
// intensity, past one half drops them; a new photo drops them and the next frames show it; a
// screen draw of another rectangle (a scroll or a zoom) keeps none of the old. In a context that
// cannot draw into floats nothing is kept and every frame is still right.
TEST_P(MVTiltShiftProcessorTest, KeptLayersAreDroppedByWhatTheyDependOn) {
    const bool floats = MVGLContext::currentContext()->canRenderToFloatTextures();
    const cv::Mat first = retouchtest::photo("leuvenA.jpg", {400, 300});
    const cv::Mat second = retouchtest::photo("building.jpg", {400, 300});
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    auto p = make(first);
    p->setMaskType(MVDualMaskTypeRadial);
    p->setCenter({200, 150});
    p->setDiameter(150);
    p->setIntensity(0.5);
    const cv::Rect part(50, 40, 300, 200);
    const auto frame = [&](const cv::Rect& rect) {
        cv::Mat shown;
        cv::flip(drawnOnScreen(*p, rect.size(), cv::Rect2d(rect)), shown, 0);
        return shown;
    };
    const auto wholeRender = [&](const cv::Rect& rect) {
        auto reference = rgbaTexture(input->size());
        auto whole = std::make_shared<MVTiltShiftProcessor>(input, reference);
        whole->setMaskType(MVDualMaskTypeRadial);
        whole->setCenter(p->center());
        whole->setDiameter(150);
        whole->setIntensity(p->intensity());
        whole->process();
        return reference->image()(rect).clone();
    };
    frame(part);
    frame(part);
    EXPECT_EQ(p->holdsDragLayers(), floats);

    p->setIntensity(0.25);
    EXPECT_LE(difference(frame(part), wholeRender(part)).max, 1);
    EXPECT_EQ(p->holdsDragLayers(), floats) << "the layers do not depend on the intensity";
    p->setIntensity(0.9);
    EXPECT_LE(difference(frame(part), wholeRender(part)).max, 1);
    EXPECT_FALSE(p->holdsDragLayers());
    p->setIntensity(0.5);
    frame(part);
    frame(part);
    EXPECT_EQ(p->holdsDragLayers(), floats);

    // The photo changes mid-drag: the layers of the first one are dropped, and those made again
    // hold the second.
    input->load(second);
    EXPECT_LE(difference(frame(part), wholeRender(part)).max, 1);
    EXPECT_FALSE(p->holdsDragLayers());
    EXPECT_LE(difference(frame(part), wholeRender(part)).max, 1);
    EXPECT_EQ(p->holdsDragLayers(), floats);

    const cv::Rect scrolled(20, 60, 300, 200);
    EXPECT_LE(difference(frame(scrolled), wholeRender(scrolled)).max, 1);
    EXPECT_FALSE(p->holdsDragLayers());

    // Zoomed out and in, the frames from the layers draw what the full program draws on that
    // screen.
    auto referenceOutput = rgbaTexture(input->size());
    MVTiltShiftProcessor full(input, referenceOutput);
    full.setSpecializesProgram(false);
    full.setMaskType(MVDualMaskTypeRadial);
    full.setCenter(p->center());
    full.setDiameter(150);
    full.setIntensity(0.5);
    for (const cv::Size screen : {cv::Size(150, 100), cv::Size(420, 280)}) {
        SCOPED_TRACE(::testing::Message() << "screen " << screen);
        drawnOnScreen(*p, screen, cv::Rect2d(part));
        const cv::Mat shown = drawnOnScreen(*p, screen, cv::Rect2d(part));
        EXPECT_EQ(p->holdsDragLayers(), floats);
        EXPECT_LE(difference(shown, drawnOnScreen(full, screen, cv::Rect2d(part))).max, 1);
    }
}

}  // namespace
