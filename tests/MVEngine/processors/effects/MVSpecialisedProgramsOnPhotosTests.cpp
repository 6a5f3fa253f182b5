// The programs an effect specialises for its parameters, and those that read fewer textures on a
// slider drag, against the full program on real photographs: the whole photo, parts of it and
// screens, and the GL state around them.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "MVEngine/processors/effects/MVAdjustProcessor.h"
#include "MVEngine/processors/effects/MVAnalogFilmProcessor.h"
#include "MVEngine/processors/effects/MVBWProcessor.h"
#include "MVEngine/processors/effects/MVBWTonalityProcessor.h"
#include "MVEngine/processors/effects/MVClarityProcessor.h"
#include "MVEngine/processors/effects/MVColorRangeAdjustProcessor.h"
#include "MVEngine/processors/effects/MVSelectiveAdjustProcessor.h"
#include "MVEngine/processors/effects/MVTiltShiftProcessor.h"
#include "MVEngine/processors/framework/MVProgramVariants.h"
#include "MVEngine/processors/masks/MVDualMaskProcessor.h"
#include "tests/MVEngine/processors/effects/EffectsOnPhotosSupport.h"

using namespace photostest;

namespace {

// Every range moved, each kind of slider both ways: hues land in each range and between two.
void selectiveSliderDrag(MVSelectiveAdjustProcessor& p) {
    // Hue sliders turn by a quarter of the circle at either end, so red's -0.3 is 27 degrees back,
    // green's 0.5 is 45 degrees on and blue's -0.8 is 72 degrees back. Nothing is reset here: a
    // range's untouched sliders keep what the processor already had, so the result is repeatable
    // on a newly made processor.
    p.setRedSaturation(0.6);
    p.setRedHue(-0.3);
    p.setOrangeLuminance(0.8);
    p.setYellowSaturation(-0.7);
    p.setGreenHue(0.5);
    p.setGreenLuminance(-0.4);
    p.setCyanSaturation(1);
    p.setBlueHue(-0.8);
    p.setBlueLuminance(0.5);
}

// Each entry joins a name for failure messages with a setup that its make(input, output) applies
// to a new processor. The tests call make twice per case, once for the specialised draw and once
// for the full one, so a setup has to set the same values on every run; one that varied would show
// up as a difference between programs. Adding an entry is enough to have it drawn on both photos.
std::vector<SpecialisedCase> specialisedCases() {
    return {
        specialised<MVAdjustProcessor>("adjust defaults", [](auto&) {}),
        specialised<MVAdjustProcessor>("adjust brightness", [](auto& p) { p.setBrightness(0.3); }),
        specialised<MVAdjustProcessor>("adjust slider drag",
                                       [](auto& p) {
                                           // Six sliders move together, so the stages kept here
                                           // have to work in combination and not just one at a
                                           // time as in the neighbouring entries.
                                           p.setBrightness(0.2);
                                           p.setContrast(0.3);
                                           p.setExposure(0.1);
                                           p.setSaturation(0.4);
                                           p.setTemperature(-0.2);
                                           p.setHue(0.05);
                                       }),
        specialised<MVAdjustProcessor>("adjust red curve and offset",
                                       [](auto& p) {
                                           // Integer division makes the curve fall in steps of two
                                           // inputs: 0 and 1 give 255, 100 gives 205 and 255 gives
                                           // 255 - 127 = 128. Every entry stays within 128 to 255,
                                           // so the cast to uchar never wraps. The other channels
                                           // get no curve, which makes a mix-up of channels
                                           // visible.
                                           cv::Mat_<uchar> curve(1, 256);
                                           for (int v = 0; v < 256; ++v) curve(0, v) = uchar(255 - v / 2);
                                           p.setRedCurve(curve);
                                           p.setOffset(-0.1);
                                       }),
        specialised<MVAdjustProcessor>("adjust sharpen", [](auto& p) { p.setSharpen(0.6); }),
        specialised<MVAdjustProcessor>("adjust details and contrast",
                                       [](auto& p) {
                                           // Details are positive here and negative in the
                                           // softening entry below, so both signs of the one
                                           // parameter are drawn.
                                           p.setDetails(0.7);
                                           p.setContrast(-0.4);
                                       }),
        specialised<MVAdjustProcessor>("adjust softening", [](auto& p) { p.setDetails(-0.5); }),
        specialised<MVAdjustProcessor>("adjust shadows and highlights",
                                       [](auto& p) {
                                           p.setShadows(0.5);
                                           p.setHighlights(-0.4);
                                       }),
        specialised<MVAdjustProcessor>("adjust fill light", [](auto& p) { p.setFillLight(0.6); }),
        specialised<MVAdjustProcessor>("adjust points and exposure",
                                       [](auto& p) {
                                           // The two points move in opposite directions, black up
                                           // and white down, with an exposure change in the same
                                           // draw.
                                           p.setBlackPointShift(0.1);
                                           p.setWhitePointShift(-0.05);
                                           p.setExposure(-0.3);
                                       }),
        specialised<MVAdjustProcessor>("adjust split toning",
                                       [](auto& p) {
                                           // Both hues come with a saturation above zero, and
                                           // darks and lights get different values, so swapping
                                           // the two would change the picture.
                                           p.setDarksSaturation(0.6);
                                           p.setDarksHue(0.6);
                                           p.setLightsSaturation(0.4);
                                           p.setLightsHue(0.1);
                                       }),
        specialised<MVBWProcessor>("black and white defaults", [](auto&) {}),
        specialised<MVBWProcessor>("black and white structure and vignette",
                                   [](auto& p) {
                                       // The vignette is negative here and positive in the grain
                                       // and frame entry, which covers both directions of the
                                       // slider.
                                       p.setStructure(0.3);
                                       p.setVignetteIntensity(-0.4);
                                       p.setContrast(0.3);
                                   }),
        specialised<MVBWProcessor>("black and white grain and frame",
                                   [](auto& p) {
                                       p.setGrainTexture(noiseGrain());
                                       p.setGrainAmplitude(0.4);
                                       p.setFrameWidth(-0.5);
                                       p.setVignetteIntensity(0.5);
                                   }),
        specialised<MVBWProcessor>("black and white toning, fade and contrast",
                                   [](auto& p) {
                                       // Intensity, fade, contrast and structure are all away from
                                       // zero, so the toning is compared together with the stages
                                       // around it and not in isolation.
                                       p.setColorGradient(sepiaToning());
                                       p.setColorGradientIntensity(0.8);
                                       p.setColorGradientFade(0.35);
                                       p.setContrast(0.6);
                                       p.setStructure(0.4);
                                   }),
        specialised<MVBWProcessor>("black and white toning at no intensity, faded",
                                   [](auto& p) {
                                       // The gradient and the fade are set while the intensity is
                                       // zero. A variant that left out toning by looking at the
                                       // intensity alone, although the fade still changed the
                                       // picture, would differ from the full program here.
                                       p.setColorGradient(sepiaToning());
                                       p.setColorGradientIntensity(0);
                                       p.setColorGradientFade(0.5);
                                       p.setBrightness(-0.3);
                                   }),
        specialised<MVBWProcessor>("black and white grain without a mixer",
                                   [](auto& p) {
                                       // The amplitude is left as the processor starts with it,
                                       // and the grain texture is present: the zero mixer is the
                                       // one thing here that takes the texture's channels away.
                                       p.setGrainTexture(noiseGrain());
                                       p.setGrainChannelMixer({0, 0, 0});
                                       p.setStructure(-0.6);
                                   }),
        specialised<MVAnalogFilmProcessor>("analog defaults", [](auto&) {}),
        specialised<MVAnalogFilmProcessor>("analog structure and saturation",
                                           [](auto& p) {
                                               // No grain, vignette or frame is set in this entry;
                                               // the next one sets grain and vignette but no
                                               // structure, so the two lean on different stages.
                                               p.setStructure(0.4);
                                               p.setSaturation(0.3);
                                               p.setColorGradientIntensity(0.5);
                                           }),
        specialised<MVAnalogFilmProcessor>("analog grain and vignette",
                                           [](auto& p) {
                                               p.setGrainTexture(noiseGrain());
                                               p.setGrainAmplitude(0.3);
                                               p.setVignetteIntensity(-0.6);
                                           }),
        specialised<MVTiltShiftProcessor>(
            "tilt-shift with its open mask",
            [](auto& p) {
                // Centre and diameter are derived from the input's size, so the same entry fits
                // both photos: for an input 400 wide the centre is at x 200 and the diameter is
                // 100. The casts are needed because braces do not allow a double to narrow to the
                // vector's float members.
                const cv::Size2d size = p.inputSize();
                p.setMaskType(2);
                p.setCenter(MVVector2{static_cast<float>(size.width / 2), static_cast<float>(size.height / 2)});
                p.setDiameter(size.width / 4);
                p.setIntensity(0.8);
            }),
        specialised<MVBWTonalityProcessor>("black-and-white tonality defaults", [](auto&) {}),
        specialised<MVBWTonalityProcessor>("black-and-white tonality structure and tone",
                                           [](auto& p) {
                                               // The filter's weights are unequal and add up to 1,
                                               // so a mix-up of channels would change the grey of
                                               // coloured pixels.
                                               p.setStructure(0.5);
                                               p.setContrast(0.4);
                                               p.setExposure(0.2);
                                               p.setColorFilter({0.6f, 0.3f, 0.1f});
                                           }),
        specialised<MVSelectiveAdjustProcessor>("selective adjust defaults", [](auto&) {}),
        specialised<MVSelectiveAdjustProcessor>("selective adjust every range", selectiveSliderDrag),
        // A zero mixer takes the neutral level off every pixel: not a stage to leave out.
        specialised<MVAnalogFilmProcessor>("analog grey grain without a mixer",
                                           [](auto& p) {
                                               p.setGrainChannelMixer({0, 0, 0});
                                               p.setGrainAmplitude(0.2);
                                           }),
    };
}

// Each case is drawn by two processors with equal parameters on the same input, one left to
// specialise and one held to the full program, and the pictures may differ by one level of 255,
// which leaves room for rounding in shaders that compute the same thing by different steps.
TEST_P(MVEffectsOnPhotosTest, SpecialisedProgramsDrawWhatTheFullProgramDraws) {
    for (const std::string& name : {std::string("leuvenA.jpg"), std::string("fruits.jpg")}) {
        cv::Mat image = photo(name);
        ASSERT_FALSE(image.empty());
        // Source and destination are the same matrix; OpenCV allocates the smaller result apart
        // from the source, so this is allowed. Halving with INTER_AREA averages blocks of pixels
        // and keeps the photo's tones.
        cv::resize(image, image, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
        auto input = MVTexture::textureWithImage(image);
        // Holds the distinct lists of defines for this photo. Two cases that lead to the same list
        // count once, so its size is the number of different programs drawn and not the number of
        // cases.
        std::set<std::vector<std::string>> variants;
        for (const SpecialisedCase& c : specialisedCases()) {
            // Each processor gets its own output: with a shared one the second draw would
            // overwrite the first and the comparison would always pass.
            auto specialisedOutput = rgbaTexture(image.size()), fullOutput = rgbaTexture(image.size());
            auto processor = c.make(input, specialisedOutput);
            processor->process();
            const std::vector<std::string> defines = processor->programDefines();
            auto full = c.make(input, fullOutput);
            // Specialisation is switched off after the setup but before the first draw, so this
            // processor never builds a variant.
            full->setSpecializesProgram(false);
            full->process();
            // A count of zero shows that the reference really came from the full program. Without
            // this check a switch that stopped working would have both sides draw with the same
            // variant, and the comparison would prove nothing.
            ASSERT_EQ(full->programVariantCount(), 0u) << c.name;
            const Difference d = difference(specialisedOutput->image(), fullOutput->image());
            EXPECT_LE(d.max, 1) << c.name << " on " << name << " with " << defines.size() << " stages left out: " << d;
            variants.insert(defines);
        }
        // The table walks many different combinations, none of them the full program.
        EXPECT_GE(variants.size(), 8u) << name;
        // The braces stand for an empty list of defines, which is how the full program appears. A
        // case that gave it would compare the full program with itself.
        EXPECT_FALSE(variants.count({})) << "a case that leaves no stage out";
    }
}

// A slider frame draws the visible rectangle into the output or at screen resolution (at one
// screen pixel per photo pixel, and zoomed out); the specialised program draws each as the full
// program draws it.
TEST_P(MVEffectsOnPhotosTest, SpecialisedProgramsDrawRectanglesAndScreensAsTheFullProgram) {
    cv::Mat image = photo("building.jpg");
    ASSERT_FALSE(image.empty());
    cv::resize(image, image, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
    auto input = MVTexture::textureWithImage(image);
    // The divisions are done on ints, so the corner and size are whole pixels and converting to
    // cv::Rect later loses nothing. For 401 columns, x is 80 and the width 200. The rectangle ends
    // at most at 7/10 of the width and 3/4 of the height, so it stays inside the photo.
    const cv::Rect2d rect(image.cols / 5, image.rows / 4, image.cols / 2, image.rows / 2);
    // Few cases are enough here, since the stages themselves are compared above; what varies in
    // this test is the target and its scale.
    const SpecialisedCase cases[] = {
        specialised<MVBWProcessor>("black and white slider drag",
                                   [](auto& p) {
                                       p.setStructure(0.3);
                                       p.setVignetteIntensity(-0.4);
                                       p.setContrast(-0.3);
                                   }),
        specialised<MVBWTonalityProcessor>("black-and-white tonality slider drag",
                                           [](auto& p) {
                                               p.setStructure(0.3);
                                               p.setBrightness(0.2);
                                           }),
        specialised<MVSelectiveAdjustProcessor>("selective adjust slider drag", selectiveSliderDrag),
    };
    // The draw into an output texture of the input's size, or into a framebuffer of `size`.
    const auto draw = [&](const SpecialisedCase& c, bool specialises, std::optional<cv::Size> size) {
        // Without a size the target is the processor's own output. With one the target is the
        // screen, and the processor gets a separate output of the photo's size that is not looked
        // at.
        auto target = rgbaTexture(size ? *size : image.size());
        auto processor = c.make(input, size ? rgbaTexture(image.size()) : target);
        // Has to come before either kind of draw, since it decides which program that draw uses.
        processor->setSpecializesProgram(specialises);
        if (!size) {
            processor->processInRect(rect);
            // Reads as "if it specialises, some stage is left out". For the full program the
            // condition holds without looking at the defines.
            EXPECT_TRUE(!specialises || !processor->programDefines().empty()) << c.name;
            // Cuts out the drawn part, since the rest of this new texture was never drawn and has
            // no defined content to compare.
            return cv::Mat(target->image()(cv::Rect(rect)));
        }
        // The draw happens inside the callback, while the target's framebuffer is bound as the
        // screen. The rectangle is in photo pixels and the size in screen pixels, so their ratio
        // is the zoom.
        MVFbo::fboWithTexture(target)->bindAndDrawOnScreen(
            [&] { processor->processToFramebufferWithSize(cv::Size2d(*size), rect); });
        EXPECT_TRUE(!specialises || !processor->programDefines().empty()) << c.name;
        return target->image();
    };
    // Three targets: the output itself, a screen of one pixel per photo pixel, and one of a third
    // of the size. For a rectangle of 200 by 150 the last is 66 by 50, so the zoom is not an exact
    // third and samples fall between photo pixels.
    const std::optional<cv::Size> targets[] = {std::nullopt, cv::Size(rect.size()),
                                               cv::Size(int(rect.width) / 3, int(rect.height) / 3)};
    for (const SpecialisedCase& c : cases)
        for (const auto& size : targets) {
            // Each call to draw makes a new processor and target, so neither side can reuse
            // something the other prepared.
            const Difference d = difference(draw(c, true, size), draw(c, false, size));
            EXPECT_LE(d.max, 1) << c.name << (size ? " on a screen of " + std::to_string(size->width) : " in a rect")
                                << ": " << d;
        }
}

// One processor whose parameters pass through more combinations than it keeps variants for holds
// no more than its bound, and a variant made again after it was dropped draws the same.
TEST_P(MVEffectsOnPhotosTest, SpecialisedVariantsOfOneProcessorAreBounded) {
    cv::Mat image = photo("building.jpg");
    ASSERT_FALSE(image.empty());
    cv::resize(image, image, cv::Size(), 0.25, 0.25, cv::INTER_AREA);
    auto input = MVTexture::textureWithImage(image);
    auto output = rgbaTexture(image.size());
    auto processor = std::make_shared<MVAdjustProcessor>(input, output);
    // Brightness alone at 0.2 is the state the test comes back to at the end, and this first
    // picture is what the last one is measured against.
    processor->setBrightness(0.2);
    processor->process();
    const cv::Mat first = output->image();
    // Each step moves one parameter and leaves the others, so the order of the list decides which
    // combinations occur. Brightness comes last and is already above zero when the first loop
    // starts, so every step of that loop adds to a picture that has it.
    const std::function<void(MVAdjustProcessor&, double)> steps[] = {
        [](MVAdjustProcessor& p, double v) { p.setSharpen(v); },
        [](MVAdjustProcessor& p, double v) { p.setDetails(v); },
        [](MVAdjustProcessor& p, double v) { p.setBlackPointShift(v); },
        [](MVAdjustProcessor& p, double v) { p.setFillLight(v); },
        [](MVAdjustProcessor& p, double v) { p.setLightsSaturation(v); },
        [](MVAdjustProcessor& p, double v) { p.setBrightness(v); },
    };
    // Collects the programs met by both loops, starting after the first picture. More distinct
    // lists than the capacity prove that the processor had to drop some.
    std::set<std::vector<std::string>> seen;
    // Parameters pile up: brightness with sharpen, then with details too, and so on. That gives
    // five different sets of moved parameters, as the sixth step only changes brightness from 0.2
    // to 0.3.
    for (const auto& step : steps) {
        step(*processor, 0.3);
        processor->process();
        seen.insert(processor->programDefines());
        // Checked after each draw and not just at the end, so a count that passes the bound for a
        // moment and shrinks again is caught too.
        EXPECT_LE(processor->programVariantCount(), MVProgramVariants::kCapacity);
    }
    // The same order takes the parameters away again, sharpen first. As sharpen was in every set
    // of the first loop, the six sets met here, down to none at all, are new ones, which makes
    // eleven in both loops.
    for (const auto& step : steps) {
        step(*processor, 0);
        processor->process();
        seen.insert(processor->programDefines());
        EXPECT_LE(processor->programVariantCount(), MVProgramVariants::kCapacity);
    }
    // Keeps the test meaningful: if the capacity grew beyond what these steps produce, nothing
    // would be dropped and the bound would not be tried. More steps would then be needed.
    EXPECT_GT(seen.size(), MVProgramVariants::kCapacity);
    // The second loop left the other parameters at 0, so this restores the state of the first
    // picture.
    processor->setBrightness(0.2);
    processor->process();
    // No tolerance here, unlike in the comparisons with the full program: the same parameters on
    // the same input have to give the same bytes.
    EXPECT_EQ(difference(output->image(), first).max, 0);
}

// A tone slider dragged over a partial draw, with a stage that leaves the levels path in between:
// every frame reads the tables of its own parameters, as the full program does.
TEST_P(MVEffectsOnPhotosTest, ToneDragsAtTheInputsLevelsReadEachFramesTables) {
    cv::Mat image = photo("fruits.jpg");
    ASSERT_FALSE(image.empty());
    cv::resize(image, image, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
    auto input = MVTexture::textureWithImage(image);
    auto output = rgbaTexture(image.size());
    cv::Mat_<uchar> redCurve(1, 256);
    for (int v = 0; v < 256; ++v) redCurve(0, v) = uchar(255 - v / 2);
    // Sets all four parameters every time, so the long-lived processor and the new reference agree
    // whatever the frame before had set.
    const auto setUp = [&](MVAdjustProcessor& p, double brightness, double sharpen) {
        p.setRedCurve(redCurve);
        p.setContrast(0.3);
        p.setBrightness(brightness);
        p.setSharpen(sharpen);
    };
    // This one processor draws all the frames, so a table kept from an earlier frame could leak
    // into a later one. That is what the test looks for.
    auto processor = std::make_shared<MVAdjustProcessor>(input, output);
    const cv::Rect rect(image.cols / 5, image.rows / 4, image.cols / 2, image.rows / 2);
    struct Frame {
        double brightness, sharpen;
    };
    // The first three frames change brightness on the levels path. The fourth turns sharpen on and
    // leaves it, the fifth changes brightness while off it, and the sixth returns: it needs tables
    // for -0.2, although the last ones read on that path were for 0.6. The seventh has no
    // brightness, but contrast and curve still apply.
    const Frame frames[] = {{0.1, 0}, {-0.4, 0}, {0.6, 0}, {0.6, 0.5}, {-0.2, 0.5}, {-0.2, 0}, {0, 0}};
    for (const Frame& frame : frames) {
        setUp(*processor, frame.brightness, frame.sharpen);
        processor->processInRect(cv::Rect2d(rect));
        const bool atLevels = frame.sharpen == 0;
        const auto& defines = processor->programDefines();
        // Checks both directions: the define must be there without sharpen and must be gone with
        // it.
        EXPECT_EQ(std::find(defines.begin(), defines.end(), "MV_TONE_AT_LEVELS") != defines.end(), atLevels);

        auto fullOutput = rgbaTexture(image.size());
        // Made anew for each frame, so the reference has no earlier tables to fall back on.
        auto full = std::make_shared<MVAdjustProcessor>(input, fullOutput);
        full->setSpecializesProgram(false);
        setUp(*full, frame.brightness, frame.sharpen);
        full->process();
        // The reference draws the whole photo and the processor just the rectangle, so the
        // comparison is limited to that part; outside it the output was never drawn.
        const Difference d = difference(output->image()(rect), fullOutput->image()(rect));
        EXPECT_LE(d.max, 1) << "brightness " << frame.brightness << ", sharpen " << frame.sharpen << ": " << d;
    }
}

// Analog film looks under a brightness drag, drawn into a rectangle of the output and onto a
// screen as the canvas shows it: every frame draws what the full program draws of the whole photo,
// within a level, and the specialised program leaves out exactly the reads its parameters make
// constant (a tone table that is the identity, the grey ramp's tint, a black leak, a neutral frame).
TEST_P(MVEffectsOnPhotosTest, AnalogToneDragsDrawWhatTheFullProgramDraws) {
    // Colour leaks that vary across the square, and a frame mask that crosses the neutral level.
    cv::Mat assetImage(96, 96, CV_8UC4);
    // forEach passes the row in at[0] and the column in at[1], and may run in parallel, which is
    // fine as each call writes its own texel alone. Alpha is 64 at row 48 and grows by 4 per row
    // away from it, to 252 at row 95. Row 0 would give 256, which the clamp holds at 255; without
    // it the cast would wrap to 0.
    assetImage.forEach<cv::Vec4b>([](cv::Vec4b& texel, const int* at) {
        texel = cv::Vec4b(uchar(at[1] * 2), uchar(255 - at[0] * 2), uchar((at[0] + at[1]) % 256),
                          uchar(std::clamp(64 + std::abs(at[0] - 48) * 4, 0, 255)));
    });
    // Defines in expected have to be present and those in absent missing. One named in neither set
    // is not checked, so a look says nothing about it; the tone define depends on the frame and is
    // checked in the loop.
    struct Look {
        std::string name;
        std::function<void(MVAnalogFilmProcessor&)> setup;
        std::set<std::string> expected, absent;
    };
    const std::vector<Look> looks = {
        {"every stage on, grey ramp",
         [&](MVAnalogFilmProcessor& p) {
             // Sets a tint intensity but no gradient, so the ramp stays grey: the tint stage is
             // kept, in its shorter form.
             p.setGrainTexture(noiseGrain());
             p.setGrainAmplitude(0.3);
             p.setAssetTexture(MVTexture::textureWithImage(assetImage));
             p.setStructure(0.4);
             p.setSaturation(0.3);
             p.setColorGradientIntensity(0.5);
             p.setColorGradientFade(0.2);
             p.setVignetteIntensity(-0.6);
             p.setLightLeakIntensity(0.5);
             p.setLightLeakRotation(1);
             p.setFrameWidth(0.3);
         },
         {"MV_GREY_RAMP"},
         {"MV_NO_TINT", "MV_NO_LIGHT_LEAK", "MV_NO_FRAME", "MV_NO_GRAIN", "MV_NO_STRUCTURE"}},
        {"sepia tint with contrast, default asset",
         [](MVAnalogFilmProcessor& p) {
             // The leak intensity is high but no asset is set, and the leak is still expected to
             // be left out: the choice depends on the texture as well as on the slider.
             p.setColorGradient(sepiaToning());
             p.setColorGradientIntensity(0.7);
             p.setColorGradientFade(0.3);
             p.setContrast(0.5);
             p.setStructure(-0.3);
             p.setLightLeakIntensity(0.8);
         },
         {"MV_NO_LIGHT_LEAK", "MV_NO_FRAME"},
         {"MV_GREY_RAMP", "MV_NO_TINT"}},
        {"an asset without leak intensity",
         [&](MVAnalogFilmProcessor& p) {
             // The opposite of the look above: here the asset is there and the leak intensity is
             // not set. The frame reads the same asset and has a width, so it has to stay although
             // the leak goes.
             p.setAssetTexture(MVTexture::textureWithImage(assetImage));
             p.setFrameWidth(-0.4);
             p.setExposure(-0.2);
         },
         {"MV_NO_LIGHT_LEAK", "MV_NO_TINT"},
         {"MV_NO_FRAME", "MV_GREY_RAMP"}},
    };
    const auto has = [](const std::vector<std::string>& defines, const std::string& name) {
        return std::find(defines.begin(), defines.end(), name) != defines.end();
    };
    for (const std::string& name : {std::string("leuvenA.jpg"), std::string("fruits.jpg")}) {
        cv::Mat image = photo(name);
        ASSERT_FALSE(image.empty());
        cv::resize(image, image, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
        auto input = MVTexture::textureWithImage(image);
        const cv::Rect rect(image.cols / 5, image.rows / 4, image.cols / 2, image.rows / 2);
        for (const Look& look : looks) {
            auto output = rgbaTexture(image.size()), fullOutput = rgbaTexture(image.size());
            // Both processors live through the whole drag, so each brightness is drawn with
            // whatever the frames before it left behind.
            auto processor = std::make_shared<MVAnalogFilmProcessor>(input, output);
            auto full = std::make_shared<MVAnalogFilmProcessor>(input, fullOutput);
            full->setSpecializesProgram(false);
            look.setup(*processor);
            look.setup(*full);
            // Back through the identity and out again: every frame reads its own table.
            for (const double brightness : {0.2, 0.3, -0.5, 0.0, 0.6}) {
                const std::string frame = look.name + ", brightness " + std::to_string(brightness) + " on " + name;
                processor->setBrightness(brightness);
                processor->processInRect(cv::Rect2d(rect));
                const std::vector<std::string> defines = processor->programDefines();
                full->setBrightness(brightness);
                full->process();
                const cv::Mat whole = fullOutput->image();
                const Difference d = difference(output->image()(rect), whole(rect));
                EXPECT_LE(d.max, 1) << frame << ": " << d;

                // The expectation comes from the table itself and not from brightness being 0,
                // since a look's contrast or exposure can bend the tones at zero brightness too.
                // One entry that differs from its index is enough to need the stage.
                const cv::Mat_<uchar> tone = processor->toneTable();
                bool identity = true;
                for (int i = 0; i < 256; ++i) identity = identity && tone(0, i) == i;
                EXPECT_EQ(has(defines, "MV_NO_TONE"), identity) << frame;
                for (const std::string& define : look.expected)
                    EXPECT_TRUE(has(defines, define)) << frame << " " << define;
                for (const std::string& define : look.absent)
                    EXPECT_FALSE(has(defines, define)) << frame << " " << define;

                // The same rectangle at one screen pixel per output pixel, as the canvas draws it; the
                // dither follows the screen's pixels, so the full program draws there too.
                const auto onScreen = [&](MVAnalogFilmProcessor& p) {
                    auto screen = rgbaTexture(rect.size());
                    MVFbo::fboWithTexture(screen)->bindAndDrawOnScreen(
                        [&] { p.processToFramebufferWithSize(cv::Size2d(rect.size()), cv::Rect2d(rect)); });
                    return screen->image();
                };
                // Both sides are drawn on screens of the same size; comparing with the whole draw
                // above would count the shifted dither as a difference.
                EXPECT_LE(difference(onScreen(*processor), onScreen(*full)).max, 1) << frame << " on screen";
            }
        }
    }
}

// The programs that read fewer textures on a slider drag, colour range's details packed with an
// opaque input's colour and clarity's neighbouring bands of one factor taken as one (and its gain
// and levels left out at rest): each draws
// what the full program draws within a level on the whole photo, on a part of it and on screens
// smaller than, as large as and larger than the part, and is chosen exactly when its parameters
// and its input allow it.
TEST_P(MVEffectsOnPhotosTest, ProgramsWithFewerReadsDrawWhatTheFullProgramDrawsOnPartsAndScreens) {
    // The defines are compared as a list, so their order counts as well as their names. Cases that
    // end after the list get an opaque input.
    struct Case {
        SpecialisedCase processor;
        std::vector<std::string> defines;
        bool translucent = false;
    };
    const auto colorRange = [](std::string name, std::uint64_t maskType, std::uint64_t mode,
                               bool withoutAttenuation = false) {
        // The setup captures by value because it runs later, when the case makes a processor and
        // this function's arguments are gone.
        return specialised<MVColorRangeAdjustProcessor>(std::move(name), [=](auto& p) {
            const cv::Size2d size = p.inputSize();
            p.setMaskType(maskType);
            p.setCenter(MVVector2{static_cast<float>(size.width * 0.4), static_cast<float>(size.height * 0.5)});
            p.setDiameter(size.width / 2);
            p.setFuzziness(0.6);
            p.setHue(0.2);
            p.setSaturation(0.5);
            p.setExposure(0.3);
            p.setContrast(0.8);
            p.setRenderingMode(mode);
            p.setDisableRangeAttenuation(withoutAttenuation);
        });
    };
    // The packed define goes with an opaque input, the in-range one with rendering mode 0 and
    // attenuation on. So switching attenuation off, or choosing mode 1, leaves the first alone,
    // and a translucent input leaves the second alone.
    const std::vector<std::string> packed{"MV_PACKED_DETAILS"};
    const std::vector<std::string> packedInRange{"MV_PACKED_DETAILS", "MV_ADJUST_IN_RANGE"};
    const std::vector<Case> cases{
        {colorRange("colour range", MVDualMaskTypeRadial, 0), packedInRange},
        {colorRange("colour range without attenuation", MVDualMaskTypeRadial, 0, true), packed},
        {colorRange("colour range weights in grey", MVDualMaskTypeLinear, 1), packed},
        {colorRange("colour range in the mask colour", MVDualMaskTypeMirror, 2),
         {"MV_PACKED_DETAILS", "MV_MASK_OVERLAY"}},
        {colorRange("colour range on a translucent input", MVDualMaskTypeRadial, 0), {"MV_ADJUST_IN_RANGE"}, true},
        {specialised<MVClarityProcessor>("clarity defaults", [](auto&) {}),
         {"MV_FINE_AS_SHARPEN", "MV_FINE_AS_MEDIUM", "MV_NO_GAIN", "MV_NO_LEVELS"}},
        // What the clarity feature sets: its fine factors stay at rest.
        {specialised<MVClarityProcessor>("clarity as the feature sets it",
                                         [](auto& p) {
                                             // Sharpen and fine contrast both rest at the same
                                             // factor, so those two bands are one, while medium at
                                             // 0.3 stands apart. The gain is in use, so its define
                                             // is missing; flatten changes no define.
                                             p.setFlatten(0.5);
                                             p.setGain(0.5);
                                             p.setMediumContrast(0.3);
                                         }),
         {"MV_FINE_AS_SHARPEN", "MV_NO_LEVELS"}},
        {specialised<MVClarityProcessor>("clarity fine as medium",
                                         [](auto& p) {
                                             // Fine and medium share 0.4 and sharpen has 0.6, so
                                             // just the second pair is taken as one.
                                             p.setSharpen(0.6);
                                             p.setFineContrast(0.4);
                                             p.setMediumContrast(0.4);
                                             p.setFlatten(0.3);
                                         }),
         {"MV_FINE_AS_MEDIUM", "MV_NO_GAIN", "MV_NO_LEVELS"}},
        {specialised<MVClarityProcessor>("clarity three bands of one factor",
                                         [](auto& p) {
                                             // Three equal factors join both pairs, although none
                                             // of them is at rest: what counts is that neighbours
                                             // are equal. Gain, black point and saturation are all
                                             // moved, so neither of the other two defines appears.
                                             p.setSharpen(-0.4);
                                             p.setFineContrast(-0.4);
                                             p.setMediumContrast(-0.4);
                                             p.setGain(0.6);
                                             p.setBlackPointShift(0.1);
                                             p.setSaturation(0.3);
                                         }),
         {"MV_FINE_AS_SHARPEN", "MV_FINE_AS_MEDIUM"}},
        // Either of the black point and the saturation away from its rest keeps both.
        {specialised<MVClarityProcessor>("clarity black point alone", [](auto& p) { p.setBlackPointShift(-0.3); }),
         {"MV_FINE_AS_SHARPEN", "MV_FINE_AS_MEDIUM", "MV_NO_GAIN"}},
        {specialised<MVClarityProcessor>("clarity saturation alone", [](auto& p) { p.setSaturation(0.6); }),
         {"MV_FINE_AS_SHARPEN", "MV_FINE_AS_MEDIUM", "MV_NO_GAIN"}},
        {specialised<MVClarityProcessor>("clarity sharpen drag",
                                         [](auto& p) {
                                             // Three different factors keep every band separate,
                                             // leaving just the defines for the gain and the
                                             // levels at rest.
                                             p.setSharpen(0.5);
                                             p.setFineContrast(0.4);
                                             p.setMediumContrast(0.6);
                                             p.setFlatten(0.3);
                                         }),
         {"MV_NO_GAIN", "MV_NO_LEVELS"}},
    };
    for (const char* name : {"leuvenA.jpg", "fruits.jpg"}) {
        cv::Mat image = photo(name);
        ASSERT_FALSE(image.empty());
        // A fixed size, whatever the photo's own proportions, keeps the pixel and the rectangle
        // below inside the image.
        cv::resize(image, image, cv::Size(360, 270), 0, 0, cv::INTER_AREA);
        cv::Mat translucent = image.clone();
        // One pixel, at row 200 and column 300, is enough to make the input translucent. Its
        // colour is not above its alpha, as premultiplied colour requires. It lies outside the
        // part, whose columns end at 270 and rows at 190, so the choice has to consider the whole
        // input and not just what is drawn.
        translucent.at<cv::Vec4b>(200, 300) = cv::Vec4b(40, 30, 20, 128);
        const cv::Rect part(70, 40, 200, 150);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + ", " + c.processor.name);
            auto input = MVTexture::textureWithImage(c.translucent ? translucent : image);
            auto fewerOutput = rgbaTexture(image.size()), fullOutput = rgbaTexture(image.size());
            auto fewer = c.processor.make(input, fewerOutput), full = c.processor.make(input, fullOutput);
            full->setSpecializesProgram(false);
            fewer->process();
            full->process();
            EXPECT_EQ(fewer->programDefines(), c.defines);
            EXPECT_LE(difference(fewerOutput->image(), fullOutput->image()).max, 1);

            // Wipes the whole draw first; otherwise a partial draw that did nothing would still
            // leave the right pixels in place.
            fewerOutput->clearWithColor({0, 0, 0, 0});
            fewer->processInRect(part);
            EXPECT_LE(difference(fewerOutput->image()(part), fullOutput->image()(part)).max, 1);

            // Half, one and two screen pixels per photo pixel of the 200 by 150 part. The three
            // sizes share its proportions, so the picture is scaled evenly in both directions.
            for (cv::Size screenSize : {cv::Size(100, 75), part.size(), cv::Size(400, 300)}) {
                const cv::Mat shown = drawnOnScreen(*fewer, screenSize, part);
                EXPECT_LE(difference(shown, drawnOnScreen(*full, screenSize, part)).max, 1)
                    << "on a screen of " << screenSize;
            }
        }
    }
}

// The programs with fewer reads and what they prepare first (colour range's packed details and its
// mask, clarity's bands, the tonality ramp, analog's tables, selective adjust's HSV copy, packed
// colour and factor table) draw in a state of their own: an
// owner's odd blending, depth and stencil tests, a scissor box and another framebuffer bound around
// the call change nothing in the output, whole or partial, and are all in place afterwards, the
// other framebuffer still the one drawn into.
TEST_P(MVEffectsOnPhotosTest, ProgramsWithFewerReadsDrawTheSameUnderAHostileAmbientState) {
    cv::Mat image = photo("fruits.jpg");
    ASSERT_FALSE(image.empty());
    cv::resize(image, image, cv::Size(160, 120), 0, 0, cv::INTER_AREA);
    auto input = MVTexture::textureWithImage(image);
    const SpecialisedCase cases[] = {
        specialised<MVColorRangeAdjustProcessor>("colour range",
                                                 [](auto& p) {
                                                     p.setMaskType(MVDualMaskTypeRadial);
                                                     p.setCenter(MVVector2{64, 60});
                                                     p.setDiameter(80);
                                                     p.setHue(0.2);
                                                     p.setExposure(0.3);
                                                 }),
        specialised<MVClarityProcessor>("clarity as the feature sets it",
                                        [](auto& p) {
                                            p.setGain(0.5);
                                            p.setMediumContrast(0.3);
                                        }),
        specialised<MVBWTonalityProcessor>("black-and-white tonality", [](auto& p) { p.setBrightness(0.2); }),
        specialised<MVAnalogFilmProcessor>("analog without leak",
                                           [](auto& p) {
                                               p.setBrightness(0.3);
                                               p.setLightLeakIntensity(0);
                                           }),
        specialised<MVSelectiveAdjustProcessor>("selective adjust", selectiveSliderDrag),
    };
    // Lies well inside the 160 by 120 image, with space on every side.
    const cv::Rect part(30, 20, 80, 60);
    // A framebuffer of another size than the outputs, so a draw that ended up in it, or kept its
    // viewport, would not give the expected picture.
    auto other = rgbaTexture({32, 24});
    auto otherFbo = MVFbo::fboWithTexture(other);
    for (const SpecialisedCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto expectedOutput = rgbaTexture(image.size());
        auto reference = c.make(input, expectedOutput);
        // Drawn outside any of the ambient states, so it shows what the program gives when nothing
        // interferes.
        reference->process();
        // An empty list would mean the full program, and the case would then say nothing about the
        // programs with fewer reads.
        ASSERT_FALSE(reference->programDefines().empty());
        const cv::Mat expected = expectedOutput->image();
        for (const auto& ambient : drawertest::hostileAmbientStates()) {
            SCOPED_TRACE(ambient.name);
            // New processors, so that what they prepare is made under the hostile state too.
            auto wholeOutput = rgbaTexture(image.size()), partOutput = rgbaTexture(image.size());
            auto whole = c.make(input, wholeOutput);
            auto partial = c.make(input, partOutput);
            // Cleared in every round, so the green checked below cannot be left over from the
            // state before.
            other->clearWithColor({0, 0, 0, 0});
            drawertest::runWholeAndPartialInFramebuffer(
                *context, *otherFbo, ambient, [&] { whole->process(); },
                [&] { partial->processInRect(cv::Rect2d(part)); });
            // The choice of program must depend on parameters and input, not on the GL state
            // around the call.
            EXPECT_EQ(whole->programDefines(), reference->programDefines());
            EXPECT_LE(difference(wholeOutput->image(), expected).max, 1);
            EXPECT_LE(difference(partOutput->image()(part), expected(part)).max, 1);
            // Row 12, column 16 is the middle of the 32 by 24 texture. It was cleared to
            // transparent, so green there means that drawing still reached this framebuffer after
            // the clear.
            EXPECT_EQ(other->image().at<cv::Vec4b>(12, 16), cv::Vec4b(0, 255, 0, 255));
        }
    }
}

}  // namespace
