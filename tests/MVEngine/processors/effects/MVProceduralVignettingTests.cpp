/*
 * Checks a processor that renders a vignette mask from its parameters into a one-channel texture.
 * Setters are tested through the getters and the uniforms they write; then process is run and the
 * output bytes are compared with a reference computed on the CPU, with an earlier render, or with
 * properties such as symmetry and gradual falloff. The reference leaves noise out, so the noise
 * test adds it to a plain render instead. Some tests keep one processor through a series of draws,
 * where a setting lasts until it is changed.
 */
#include "MVEngine/processors/effects/MVProceduralVignetting.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "tests/MVEngine/processors/ProcessorTestSupport.h"

using namespace gputest;
using namespace proctest;

namespace {

class MVProceduralVignettingTest : public GPUTest {
protected:
    std::shared_ptr<MVTexture> maskTexture(cv::Size size) { return MVTexture::byteRedTextureWithSize(size); }
};
INSTANTIATE_GPU_TEST(MVProceduralVignettingTest);

// The defaults equal the processor's own, so an empty initialiser stands for an untouched
// vignette.
struct Shape {
    double spread = 100, corner = 2, transition = 0;
};

// The mask as documented in the processor's header, computed on the CPU at every pixel centre
// without noise: a superellipse distance with the longer axis's excess taken out, through a
// smoothstep edge.
cv::Mat referenceMask(cv::Size size, Shape shape) {
    const double w = size.width, h = size.height;
    // This much of the longer axis counts as distance zero: 256 x 128 gives 1 - 128/256 = 0.5 on
    // x. A square takes the second branch and gets 0 on both axes.
    const double shiftX = w > h ? 1 - h / w : 0, shiftY = w > h ? 0 : 1 - w / h;
    const double cornerDistance = std::pow(2.0, 1 / shape.corner);
    // Where the mask reaches half weight. Spread 0 puts it at the distance of the corner point (1,
    // 1), about 1.414 for corner 2, and spread 100 at 0.5; spread 30 gives 1.414 - 0.914 x 0.3 =
    // 1.14.
    const double middle = cornerDistance + (0.5 - cornerDistance) * shape.spread / 100;
    // At least 0.3, so the division by the edge width below is defined even at transition 0, where
    // the default mask ramps from 0.2 to 0.8. Transition 1 widens it to 0.75 on either side.
    const double halfEdge = 0.45 * shape.transition + 0.3;
    cv::Mat mask(size, CV_32F);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const double px = std::abs(2 * (x + 0.5) / w - 1), py = std::abs(2 * (y + 0.5) / h - 1);
            // Dividing by what is left of the axis brings the outer edge back to 1: with a shift
            // of 0.5, a px of 0.75 becomes 0.5.
            const double qx = std::max(px - shiftX, 0.0) / (1 - shiftX), qy = std::max(py - shiftY, 0.0) / (1 - shiftY);
            const double d = std::pow(std::pow(qx, shape.corner) + std::pow(qy, shape.corner), 1 / shape.corner);
            const double t = std::clamp((d - (middle - halfEdge)) / (2 * halfEdge), 0.0, 1.0);
            // At d equal to middle, t is 0.5 and the weight 127.5. The value stays unrounded, so a
            // comparison has to allow for the byte rounding of the render.
            mask.at<float>(y, x) = static_cast<float>(255 * t * t * (3 - 2 * t));
        }
    return mask;
}

cv::Mat render(MVProceduralVignetting& vignette) {
    vignette.process();
    return vignette.outputTexture()->image();
}

TEST_P(MVProceduralVignettingTest, StartsAtItsDefaultsWithTheirUniformsWritten) {
    MVProceduralVignetting vignette(maskTexture({256, 128}));
    EXPECT_EQ(vignette.spread(), 100);
    EXPECT_EQ(vignette.corner(), 2);
    EXPECT_EQ(vignette.transition(), 0);
    EXPECT_EQ(vignette.noiseAmplitude(), 0);
    EXPECT_EQ(vignette.noiseChannelMixer(), (MVVector3{1, 0, 0}));
    EXPECT_FALSE(vignette.classIsPassthroughForDefaultInputModel());
    EXPECT_EQ(vignette.aspectRatio(), 2);

    EXPECT_EQ(vignette.objectForKeyedSubscript("spread").doubleValue(), 1.0);
    EXPECT_EQ(vignette.objectForKeyedSubscript("corner").doubleValue(), 2.0);
    EXPECT_EQ(vignette.objectForKeyedSubscript("transition").doubleValue(), 0.0);
    EXPECT_EQ(vignette.objectForKeyedSubscript("noiseAmplitude").doubleValue(), 0.0);
    EXPECT_EQ(MVVector3Value(vignette.objectForKeyedSubscript("noiseChannelMixer")), (MVVector3{1, 0, 0}));

    // The noise is a neutral grey pixel, the one the program samples.
    const auto& noise = vignette.noise();
    ASSERT_TRUE(noise);
    EXPECT_EQ(vignette.auxiliaryTextures().at("noiseTexture"), noise);
    EXPECT_EQ(noise->size(), cv::Size2d(1, 1));
    EXPECT_TRUE(sameImages(noise->image(), cv::Mat(1, 1, CV_8UC4, cv::Scalar(128, 128, 128, 255))));
    // Every default is a texture of its own.
    EXPECT_NE(vignette.defaultNoise(), vignette.defaultNoise());

    // The pass never samples the texture it renders into.
    EXPECT_NE(vignette.inputTexture(), vignette.outputTexture());

    // Again 1 minus shorter over longer side: 200 x 150 gives 0.25 on x. These fractions are exact
    // in binary, so EXPECT_EQ can be used.
    const struct {
        cv::Size size;
        MVVector2 shift;
    } shifts[] = {{{256, 128}, {0.5f, 0}}, {{128, 256}, {0, 0.5f}}, {{64, 64}, {0, 0}}, {{200, 150}, {0.25f, 0}}};
    for (const auto& s : shifts) {
        MVProceduralVignetting sized(maskTexture(s.size));
        EXPECT_EQ(MVVector2Value(sized.objectForKeyedSubscript("distanceShift")), s.shift) << s.size;
    }
}

TEST_P(MVProceduralVignettingTest, DerivesItsUniformsFromTheParameters) {
    MVProceduralVignetting vignette(maskTexture({64, 32}));
    auto uniform = [&](const char* name) { return vignette.objectForKeyedSubscript(name).doubleValue(); };
    // Spread is sent as a fraction of 100 and transition times 0.45, the factor in referenceMask;
    // corner and noise amplitude go through unchanged.
    vignette.setSpread(50);
    EXPECT_NEAR(uniform("spread"), 0.5, 1e-7);
    vignette.setSpread(0);
    EXPECT_EQ(uniform("spread"), 0);
    vignette.setTransition(1);
    EXPECT_NEAR(uniform("transition"), 0.45, 1e-7);
    vignette.setCorner(16);
    EXPECT_EQ(uniform("corner"), 16);
    vignette.setNoiseAmplitude(37);
    EXPECT_EQ(uniform("noiseAmplitude"), 37);

    // The given mixer is divided by the sum of its components: (0.5, 0.5, 1) by 2, and (-1, 0, 0)
    // by -1, which flips its sign.
    const struct {
        MVVector3 given, stored;
    } mixers[] = {
        {{0.5f, 0.5f, 1}, {0.25f, 0.25f, 0.5f}},
        {{-1, 0, 0}, {1, 0, 0}},
        {{1, 1, 0}, {0.5f, 0.5f, 0}},
        {{0, 0, -0.5f}, {0, 0, 1}},
        // No normalised form: kept as given.
        {{1, -1, 0}, {1, -1, 0}},
    };
    for (const auto& m : mixers) {
        vignette.setNoiseChannelMixer(m.given);
        EXPECT_EQ(vignette.noiseChannelMixer(), m.stored);
        EXPECT_EQ(MVVector3Value(vignette.objectForKeyedSubscript("noiseChannelMixer")), m.stored);
    }
}

TEST_P(MVProceduralVignettingTest, RefusesValuesOutOfRangeAndKeepsTheOldOnes) {
    MVProceduralVignetting vignette(maskTexture({64, 64}));
    vignette.setSpread(40);
    vignette.setCorner(5);
    vignette.setTransition(0.5);
    vignette.setNoiseAmplitude(10);
    vignette.setNoiseChannelMixer({0, 1, 0});
    // Compared after the refusals together with the uniforms, so that a setter which changed only
    // one of the two before throwing would be noticed.
    const pf::Dictionary before = vignette.inputModel();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The mixer is captured by value because the returned lambda outlives the argument.
    auto setMixer = [&](MVVector3 mixer) { return [&vignette, mixer] { vignette.setNoiseChannelMixer(mixer); }; };

    // NaN fails every ordered comparison, so it is reported by the minimum condition. (0, -1.5, 0)
    // would become (0, 1, 0) once normalised and is refused all the same: the range is checked on
    // the value as given.
    const struct {
        const char* condition;
        std::function<void()> set;
    } cases[] = {
        {"spread >= self.minSpread", [&] { vignette.setSpread(-0.1); }},
        {"spread <= self.maxSpread", [&] { vignette.setSpread(100.1); }},
        {"spread >= self.minSpread", [&] { vignette.setSpread(nan); }},
        {"corner >= self.minCorner", [&] { vignette.setCorner(1.9); }},
        {"corner <= self.maxCorner", [&] { vignette.setCorner(16.5); }},
        {"transition >= self.minTransition", [&] { vignette.setTransition(-0.01); }},
        {"transition <= self.maxTransition", [&] { vignette.setTransition(1.01); }},
        {"noiseAmplitude >= self.minNoiseAmplitude", [&] { vignette.setNoiseAmplitude(-1); }},
        {"noiseAmplitude <= self.maxNoiseAmplitude", [&] { vignette.setNoiseAmplitude(101); }},
        {"noiseChannelMixer >= self.minNoiseChannelMixer", setMixer({0, -1.5f, 0})},
        {"noiseChannelMixer <= self.maxNoiseChannelMixer", setMixer({0, 0, 2})},
        // Within range as given, but (2, -1, 0) once normalised: it could not be set back.
        {"normalisedWithinRange", setMixer({1, -0.5f, 0})},
    };
    for (const auto& c : cases) EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>(c.set), c.condition);

    EXPECT_EQ(vignette.inputModel(), before);
    EXPECT_NEAR(vignette.objectForKeyedSubscript("spread").doubleValue(), 0.4, 1e-7);
    EXPECT_EQ(vignette.objectForKeyedSubscript("corner").doubleValue(), 5);
    EXPECT_NEAR(vignette.objectForKeyedSubscript("transition").doubleValue(), 0.225, 1e-7);
    EXPECT_EQ(vignette.objectForKeyedSubscript("noiseAmplitude").doubleValue(), 10);
    EXPECT_EQ(MVVector3Value(vignette.objectForKeyedSubscript("noiseChannelMixer")), (MVVector3{0, 1, 0}));
}

TEST_P(MVProceduralVignettingTest, NoneAsNoiseInstallsANewNeutralTexture) {
    MVProceduralVignetting vignette(maskTexture({32, 32}));
    auto custom = MVTexture::textureWithImage(cv::Mat(4, 4, CV_8UC4, cv::Scalar(10, 200, 30, 255)));
    vignette.setNoise(custom);
    EXPECT_EQ(vignette.noise(), custom);
    EXPECT_EQ(vignette.auxiliaryTextures().at("noiseTexture"), custom);

    vignette.setNoise(nullptr);
    const auto& neutral = vignette.noise();
    ASSERT_TRUE(neutral);
    EXPECT_NE(neutral, custom);
    EXPECT_EQ(vignette.auxiliaryTextures().at("noiseTexture"), neutral);
    EXPECT_TRUE(sameImages(neutral->image(), cv::Mat(1, 1, CV_8UC4, cv::Scalar(128, 128, 128, 255))));
}

// The whole mask against the formula computed on the CPU, for round and squarish shapes, soft and
// hard edges, wide, tall and square outputs.
TEST_P(MVProceduralVignettingTest, RendersTheDocumentedMask) {
    // A shape lists spread, corner and transition. Even spread 0 is not an empty mask: with
    // transition 0.5 the ramp starts at 1.414 - 0.525 = 0.889, inside the outer edge at 1.
    const struct {
        cv::Size size;
        Shape shape;
    } cases[] = {
        {{256, 128}, {}},           {{128, 256}, {75, 2, 0.3}}, {{96, 96}, {40, 16, 1}},
        {{200, 60}, {100, 7, 0.1}}, {{90, 170}, {0, 2, 0.5}},
    };
    for (const auto& c : cases) {
        MVProceduralVignetting vignette(maskTexture(c.size));
        vignette.setSpread(c.shape.spread);
        vignette.setCorner(c.shape.corner);
        vignette.setTransition(c.shape.transition);
        const cv::Mat mask = render(vignette);
        // Within the rounding to bytes.
        const Difference d = difference(mask, referenceMask(c.size, c.shape));
        // Rounding to whole bytes alone costs about 0.25 on average, so a mean of 0.3 leaves
        // little room for an error in the shape.
        EXPECT_LE(d.mean, 0.3) << c.size << " " << d;
        EXPECT_LE(d.max, 1) << c.size << " " << d;
    }
}

// Properties that hold whatever the formula: empty in the middle, full in the corners by default,
// symmetric, the same margin to every edge of an oblong mask, and each parameter moving the mask
// the way its name says.
TEST_P(MVProceduralVignettingTest, ShapeFollowsItsParameters) {
    const cv::Size size(240, 120);
    MVProceduralVignetting vignette(maskTexture(size));
    cv::Mat mask = render(vignette);
    EXPECT_EQ(mask.at<uchar>(60, 120), 0);
    EXPECT_EQ(mask.at<uchar>(0, 0), 255);
    EXPECT_EQ(mask.at<uchar>(119, 239), 255);
    cv::Mat flipped;
    cv::flip(mask, flipped, -1);
    EXPECT_LE(difference(mask, flipped).max, 1);
    // Down from the middle of the top edge and right from the middle of the left edge the mask
    // rises alike, pixel for pixel.
    for (int k = 0; k < 60; ++k) EXPECT_NEAR(mask.at<uchar>(k, 120), mask.at<uchar>(60, k), 1) << k;

    auto covered = [](const cv::Mat& m) { return cv::countNonZero(m > 127); };
    auto partial = [](const cv::Mat& m) { return cv::countNonZero((m > 5) & (m < 250)); };
    const int wide = covered(mask);
    vignette.setSpread(30);
    mask = render(vignette);
    EXPECT_LT(covered(mask), wide / 2);
    // Here the distance is about 0.99 and the ramp begins at 1.14 - 0.3 = 0.84, which gives a
    // weight of about 41.
    EXPECT_LT(mask.at<uchar>(0, 120), 64);  // the corners are covered, the edges reached a little

    vignette.setSpread(100);
    const int hard = partial(render(vignette));
    // The ramp now runs from -0.25 to 1.25 instead of 0.2 to 0.8, so even the middle has a weight
    // of about 19 and counts as partial.
    vignette.setTransition(1);
    EXPECT_GT(partial(render(vignette)), 3 * hard / 2);

    // From the top-left corner towards the middle of the left end: a squarish shape covers less of
    // the diagonal, where the round one reaches in furthest.
    vignette.setTransition(0);
    // Counts the covered pixels (k, k) from the top-left corner; 60 is half the height. By the
    // reference formula it finds 39 for corner 2 and 31 for corner 16.
    auto diagonalReach = [&] {
        const cv::Mat m = render(vignette);
        int k = 0;
        while (k < 60 && m.at<uchar>(k, k) > 127) ++k;
        return k;
    };
    const int round = diagonalReach();
    vignette.setCorner(16);
    EXPECT_LT(diagonalReach(), round - 5);
}

TEST_P(MVProceduralVignettingTest, AddsTheMixedNoise) {
    const cv::Size size(64, 48);
    // The noise has the size of the output, so each pixel reads the texel at its own position, as
    // the expected image below assumes.
    cv::Mat noiseImage(size, CV_8UC4);
    cv::RNG(5).fill(noiseImage, cv::RNG::UNIFORM, 0, 256);
    auto noise = MVTexture::textureWithImage(noiseImage);
    MVProceduralVignetting vignette(maskTexture(size));
    vignette.setSpread(60);
    vignette.setTransition(0.6);
    const cv::Mat plain = toFloat(render(vignette));

    // The neutral noise adds nothing at any amplitude.
    vignette.setNoiseAmplitude(100);
    EXPECT_LE(difference(render(vignette), plain).max, 1);

    const struct {
        MVVector3 mixer;
        double amplitude;
    } cases[] = {{{0, 1, 0}, 100}, {{0.5f, 0.5f, 1}, 40}, {{1, -1, 0}, 70}};
    for (const auto& c : cases) {
        vignette.setNoise(noise);
        vignette.setNoiseChannelMixer(c.mixer);
        vignette.setNoiseAmplitude(c.amplitude);
        // Read back rather than taken from the case, because (0.5, 0.5, 1) is stored as (0.25,
        // 0.25, 0.5).
        const MVVector3 m = vignette.noiseChannelMixer();
        cv::Mat expected(size, CV_32F);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                const cv::Vec4b n = noiseImage.at<cv::Vec4b>(y, x);
                // 128 is the neutral level. With mixer (0, 1, 0) and amplitude 100 a green of 200
                // adds 72; with (1, -1, 0) at amplitude 70, red 200 and green 100 add 70.
                const double mixed = (m.x * (n[0] - 128.0) + m.y * (n[1] - 128.0) + m.z * (n[2] - 128.0));
                expected.at<float>(y, x) =
                    static_cast<float>(std::clamp(plain.at<float>(y, x) + mixed * c.amplitude / 100, 0.0, 255.0));
            }
        const Difference d = difference(render(vignette), expected);
        EXPECT_LE(d.max, 2) << MVStringFromVector3(c.mixer) << " " << d;
    }
}

TEST_P(MVProceduralVignettingTest, RendersARectOfTheOutputAsTheWholeRenderHasIt) {
    const cv::Size size(160, 100);
    auto output = maskTexture(size);
    MVProceduralVignetting vignette(output);
    vignette.setTransition(0.4);
    const cv::Mat whole = render(vignette);

    // The grey marks pixels that the partial draw must not touch: 0.5 is expected to be stored as
    // 128.
    output->clearWithColor({0.5f, 0.5f, 0.5f, 1});
    const cv::Rect rect(20, 10, 60, 50);
    vignette.processInRect(rect);
    const cv::Mat partial = output->image();
    EXPECT_LE(difference(partial(rect), whole(rect)).max, 1);
    cv::Mat outside = partial.clone();
    // With the rectangle overwritten by the marker, only changes outside it are left to be
    // counted.
    outside(rect).setTo(128);
    EXPECT_EQ(cv::countNonZero(outside != 128), 0);
}

TEST_P(MVProceduralVignettingTest, InputModelSetsAnotherProcessorAlike) {
    MVProceduralVignetting source(maskTexture({80, 60}));
    source.setSpread(55);
    source.setCorner(9);
    source.setTransition(0.25);
    // Stored as (0.25, 0.5, 0.25), whose sum is 1, so setting it again from the model leaves it as
    // it is.
    source.setNoiseChannelMixer({0.5f, 1, 0.5f});
    source.setNoiseAmplitude(12);
    MVProceduralVignetting target(maskTexture({80, 60}));
    target.setInputModel(source.inputModel());
    EXPECT_EQ(target.inputModel(), source.inputModel());
    EXPECT_EQ(target.noise(), source.noise());
    for (const char* name : {"spread", "corner", "transition", "noiseAmplitude"})
        EXPECT_EQ(target.objectForKeyedSubscript(name), source.objectForKeyedSubscript(name)) << name;
    EXPECT_TRUE(sameImages(render(target), render(source)));

    target.resetInputModel();
    EXPECT_EQ(target.spread(), 100);
    EXPECT_EQ(target.noiseChannelMixer(), (MVVector3{1, 0, 0}));
    EXPECT_NE(target.noise(), source.noise());
}

// A lens darkens gradually: at every transition the weight rises from the middle to the edge
// without a step, over a good part of the way.
TEST_P(MVProceduralVignettingTest, FallsOffLikeALensAtEveryTransition) {
    const cv::Size size(256, 192);
    for (double transition : {0.0, 0.25, 1.0}) {
        MVProceduralVignetting vignette(maskTexture(size));
        vignette.setTransition(transition);
        const cv::Mat mask = render(vignette);
        // From the centre to the right edge along row 96, and to the bottom edge along column 128,
        // transposed so that both can be read as a single row.
        for (const cv::Mat& line :
             {cv::Mat(mask.row(96).colRange(128, 256)), cv::Mat(mask.col(128).rowRange(96, 192).t())}) {
            int largestStep = 0, first10 = -1, first90 = -1;
            for (int x = 1; x < line.cols; ++x) {
                const int a = line.at<uchar>(0, x - 1), b = line.at<uchar>(0, x);
                EXPECT_GE(b, a) << "rises outwards, transition " << transition;
                largestStep = std::max(largestStep, b - a);
                if (first10 < 0 && b > 25) first10 = x;
                if (first90 < 0 && b > 230) first90 = x;
            }
            // The ramp is steepest at transition 0: 1.5 / 0.6 x 255 per unit of distance, at 1/96
            // per pixel, is about 6.6 levels.
            EXPECT_LE(largestStep, 12) << "transition " << transition;
            // From a tenth to nine tenths over at least a quarter of the way to the edge.
            const int rise = (first90 < 0 ? line.cols : first90) - first10;
            EXPECT_GE(rise, line.cols / 4) << "transition " << transition;
        }
    }
}

}  // namespace
