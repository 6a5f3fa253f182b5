// The photo effects at their sliders' extremes, on what photographers feed them: a smooth sky-like
// gradient, where contour lines show, and real photographs, where clipped highlights and crushed
// shadows show.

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

#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/processors/effects/MVAdjustFsh.h"
#include "MVEngine/processors/effects/MVAdjustProcessor.h"
#include "MVEngine/processors/effects/MVAnalogFilmFsh.h"
#include "MVEngine/processors/effects/MVAnalogFilmProcessor.h"
#include "MVEngine/processors/effects/MVBWProcessor.h"
#include "MVEngine/processors/effects/MVBWProcessorFsh.h"
#include "MVEngine/processors/effects/MVBWTonalityProcessor.h"
#include "MVEngine/processors/effects/MVClarityFsh.h"
#include "MVEngine/processors/effects/MVClarityProcessor.h"
#include "MVEngine/processors/effects/MVColorGradient.h"
#include "MVEngine/processors/effects/MVColorRangeAdjustProcessor.h"
#include "MVEngine/processors/effects/MVSelectiveAdjustProcessor.h"
#include "MVEngine/processors/effects/MVTiltShiftProcessor.h"
#include "MVEngine/processors/framework/MVProgramVariants.h"
#include "MVEngine/processors/masks/MVDualMaskProcessor.h"
#include "tests/MVEngine/drawers/DrawerTestSupport.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace gputest;
using namespace proctest;

namespace {

class MVEffectsOnPhotosTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVEffectsOnPhotosTest);

using Effect = std::function<std::shared_ptr<MVImageProcessor>(std::shared_ptr<MVTexture>, std::shared_ptr<MVTexture>)>;

// An effect at a strong setting, and the contouring it may add to a smooth gradient: the
// largest step between neighbours and the share of neighbour pairs two levels or more apart.
// Local contrast is held to the steps of the tone curves; clarity's bands, built from 8-bit
// copies, get a level more. Sharpening and the vignette are left out there: sharpening raises
// the gradient's own one-level steps by design, and a strong vignette is a steep gradient of its
// own (its fall-off is checked on its mask).
struct NamedEffect {
    std::string name;
    Effect make;
    int largestStep = 3;
    double shareOfSteps2OrMore = 0.08;
    bool onGradient = true;
};

template <class Processor, class Setup>
Effect effect(Setup setup) {
    return [setup](std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output) {
        auto processor = std::make_shared<Processor>(std::move(input), std::move(output));
        setup(*processor);
        return std::static_pointer_cast<MVImageProcessor>(processor);
    };
}

// Every effect at the strong ends of its sliders.
std::vector<NamedEffect> strongEffects() {
    return {
        {"adjust details 1", effect<MVAdjustProcessor>([](auto& p) { p.setDetails(1); })},
        {"adjust contrast 1", effect<MVAdjustProcessor>([](auto& p) { p.setContrast(1); })},
        {"adjust contrast -1", effect<MVAdjustProcessor>([](auto& p) { p.setContrast(-1); })},
        {"adjust brightness 1", effect<MVAdjustProcessor>([](auto& p) { p.setBrightness(1); })},
        {"adjust sharpen 1", effect<MVAdjustProcessor>([](auto& p) { p.setSharpen(1); }), 0, 0, false},
        {"black and white structure 1", effect<MVBWProcessor>([](auto& p) { p.setStructure(1); })},
        {"black and white vignette -1", effect<MVBWProcessor>([](auto& p) { p.setVignetteIntensity(-1); }), 0, 0,
         false},
        {"analog structure 1", effect<MVAnalogFilmProcessor>([](auto& p) { p.setStructure(1); })},
        {"analog contrast 1", effect<MVAnalogFilmProcessor>([](auto& p) { p.setContrast(1); })},
        {"clarity fine contrast 1", effect<MVClarityProcessor>([](auto& p) { p.setFineContrast(1); }), 4, 0.15},
        {"clarity medium contrast 1", effect<MVClarityProcessor>([](auto& p) { p.setMediumContrast(1); }), 4, 0.15},
        {"clarity sharpen 1", effect<MVClarityProcessor>([](auto& p) { p.setSharpen(1); }), 0, 0, false},
        {"clarity gain 1", effect<MVClarityProcessor>([](auto& p) { p.setGain(1); }), 4, 0.15},
        {"clarity flatten 1", effect<MVClarityProcessor>([](auto& p) { p.setFlatten(1); }), 4, 0.15},
    };
}

cv::Mat run(const Effect& make, const cv::Mat& image) {
    auto input = MVTexture::textureWithImage(image);
    auto output = rgbaTexture(image.size());
    make(input, output)->process();
    return output->image();
}

// A clear sky as a camera records it: slow ramps in every channel and a faint glow, rounded to
// bytes, so that neighbouring pixels differ by one level at most.
cv::Mat smoothGradient(cv::Size size = {480, 320}) {
    cv::Mat image(size, CV_8UC4);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const double u = double(x) / size.width, v = double(y) / size.height;
            const double glow = 12 * std::exp(-((u - 0.7) * (u - 0.7) + (v - 0.3) * (v - 0.3)) * 6);
            image.at<cv::Vec4b>(y, x) = cv::Vec4b(cv::saturate_cast<uchar>(60 + 100 * u + glow),
                                                  cv::saturate_cast<uchar>(90 + 60 * v + 30 * u + glow),
                                                  cv::saturate_cast<uchar>(150 + 70 * u - 50 * v + glow), 255);
        }
    return image;
}

struct Banding {
    int largestStep = 0;
    double shareOfSteps2OrMore = 0;  // of all horizontal and vertical neighbour pairs, per channel
};

Banding banding(const cv::Mat& rgba) {
    Banding b;
    long pairs = 0, large = 0;
    auto pair = [&](const cv::Vec4b& a, const cv::Vec4b& c) {
        for (int k = 0; k < 3; ++k) {
            const int step = std::abs(int(a[k]) - int(c[k]));
            b.largestStep = std::max(b.largestStep, step);
            large += step >= 2;
            ++pairs;
        }
    };
    for (int y = 0; y < rgba.rows; ++y)
        for (int x = 0; x < rgba.cols; ++x) {
            if (x + 1 < rgba.cols) pair(rgba.at<cv::Vec4b>(y, x), rgba.at<cv::Vec4b>(y, x + 1));
            if (y + 1 < rgba.rows) pair(rgba.at<cv::Vec4b>(y, x), rgba.at<cv::Vec4b>(y + 1, x));
        }
    b.shareOfSteps2OrMore = double(large) / double(pairs);
    return b;
}

TEST_P(MVEffectsOnPhotosTest, StrongSettingsAddNoContoursToASmoothGradient) {
    const cv::Mat sky = smoothGradient();
    ASSERT_EQ(banding(sky).largestStep, 1);
    for (const NamedEffect& e : strongEffects()) {
        if (!e.onGradient) continue;
        const Banding b = banding(run(e.make, sky));
        EXPECT_LE(b.largestStep, e.largestStep) << e.name;
        EXPECT_LE(b.shareOfSteps2OrMore, e.shareOfSteps2OrMore) << e.name;
    }
}

std::vector<std::string> photoNames() {
    return {"leuvenA.jpg", "building.jpg", "fruits.jpg"};
}

// The photographs live in the source tree's fixtures, beside the resources folder that the test
// environment always names (ctest hands the tests only its first variable).
std::filesystem::path photoPath(const std::string& name) {
    const char* resources = std::getenv("QUARVEL_RESOURCES");
    if (resources && !std::getenv("QUARVEL_SOURCE_DIR"))
        return std::filesystem::path(resources).parent_path() / "tests" / "fixtures" / "photos" / name;
    return qvtest::fixturePath("photos/" + name);
}

cv::Mat photo(const std::string& name) {
    const cv::Mat bgr = cv::imread(photoPath(name).string(), cv::IMREAD_COLOR);
    EXPECT_FALSE(bgr.empty()) << name;
    cv::Mat rgba;
    if (!bgr.empty()) cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
    return rgba;
}

// Shares of pixels burnt to white (a channel at 255) and crushed to black (every channel at 1 or
// below).
struct Ends {
    double clipped = 0;
    double crushed = 0;
};

Ends ends(const cv::Mat& rgba) {
    long clipped = 0, crushed = 0;
    rgba.forEach<cv::Vec4b>([&](const cv::Vec4b& p, const int*) {
        if (p[0] == 255 || p[1] == 255 || p[2] == 255) __atomic_add_fetch(&clipped, 1, __ATOMIC_RELAXED);
        if (p[0] <= 1 && p[1] <= 1 && p[2] <= 1) __atomic_add_fetch(&crushed, 1, __ATOMIC_RELAXED);
    });
    return {double(clipped) / double(rgba.total()), double(crushed) / double(rgba.total())};
}

// A photographer accepts a few percent more of the picture at its ends after a strong setting
// (a full vignette darkens the corners' shadows to black), not a third or half of it.
TEST_P(MVEffectsOnPhotosTest, SlidersAtTheirExtremesKeepHighlightsAndShadowsOfRealPhotos) {
    for (const std::string& name : photoNames()) {
        const cv::Mat image = photo(name);
        ASSERT_FALSE(image.empty());
        const Ends before = ends(image);
        for (const NamedEffect& e : strongEffects()) {
            const std::string& effectName = e.name;
            const Ends after = ends(run(e.make, image));
            EXPECT_LE(after.clipped, before.clipped + 0.05) << effectName << " on " << name;
            EXPECT_LE(after.crushed, before.crushed + 0.05) << effectName << " on " << name;
        }
        // Clarity's gain at a half, which clipped a third of a daylight photo, stays as clean as the
        // photo was.
        const Ends gain = ends(run(effect<MVClarityProcessor>([](auto& p) { p.setGain(0.5); }), image));
        EXPECT_LE(gain.clipped, before.clipped + 0.01) << name;
    }
}

// Contrast at full strength is as visible as brightness on a real photo.
TEST_P(MVEffectsOnPhotosTest, FullContrastIsVisibleOnARealPhoto) {
    const cv::Mat image = photo("leuvenA.jpg");
    ASSERT_FALSE(image.empty());
    auto deviation = [](const cv::Mat& rgba) {
        cv::Mat grey, mean, stddev;
        cv::cvtColor(rgba, grey, cv::COLOR_RGBA2GRAY);
        cv::meanStdDev(grey, mean, stddev);
        return stddev.at<double>(0);
    };
    const double original = deviation(image);
    const double raised = deviation(run(effect<MVAdjustProcessor>([](auto& p) { p.setContrast(1); }), image));
    const double lowered = deviation(run(effect<MVAdjustProcessor>([](auto& p) { p.setContrast(-1); }), image));
    EXPECT_GE(raised, 1.2 * original);
    EXPECT_LE(lowered, 0.85 * original);
}

// Grain around the neutral level adds nothing on average, whatever the mixer and whether the grain
// texture has one channel or four.
TEST_P(MVEffectsOnPhotosTest, GrainMixersStayNeutralOnAGreyCard) {
    const cv::Mat card(64, 64, CV_8UC4, cv::Scalar(140, 140, 140, 255));
    auto oneChannelGrain = [] {
        auto grain = MVTexture::textureWithImage(cv::Mat(4, 4, CV_8UC1, cv::Scalar(128)));
        grain->setWrap(MVFilmProcessor::kRepeatWrap);
        return grain;
    };
    const MVVector3 mixers[] = {{1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0.2f, 0.3f, 0.5f}};
    for (const MVVector3& mixer : mixers) {
        for (bool oneChannel : {false, true}) {
            for (const auto& make : {effect<MVAnalogFilmProcessor>([&](auto& p) {
                                         if (oneChannel) p.setGrainTexture(oneChannelGrain());
                                         p.setGrainChannelMixer(mixer);
                                     }),
                                     effect<MVBWProcessor>([&](auto& p) {
                                         if (oneChannel) p.setGrainTexture(oneChannelGrain());
                                         p.setGrainChannelMixer(mixer);
                                     })}) {
                const cv::Scalar mean = cv::mean(run(make, card));
                EXPECT_NEAR(mean[0], 140, 1.5) << MVStringFromVector3(mixer) << (oneChannel ? " one channel" : "");
            }
        }
    }
}

// A tiling grain of random levels around mid grey, the same levels on every call.
std::shared_ptr<MVTexture> noiseGrain() {
    cv::Mat grain(64, 64, CV_8UC4);
    cv::RNG random(7);
    random.fill(grain, cv::RNG::NORMAL, cv::Scalar(128, 128, 128, 255), cv::Scalar(30, 30, 30, 0));
    auto texture = MVTexture::textureWithImage(grain);
    texture->setWrap(MVFilmProcessor::kRepeatWrap);
    return texture;
}

// A processor that compiles out the stages its parameters leave at their identity draws what its
// full program draws, within a level, on real photographs: one case per combination of stages.
struct SpecialisedCase {
    std::string name;
    std::function<std::shared_ptr<MVOneShotImageProcessor>(std::shared_ptr<MVTexture>, std::shared_ptr<MVTexture>)>
        make;
};

template <class Processor, class Setup>
SpecialisedCase specialised(std::string name, Setup setup) {
    return {std::move(name), [setup](std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output) {
                auto processor = std::make_shared<Processor>(std::move(input), std::move(output));
                setup(*processor);
                return std::static_pointer_cast<MVOneShotImageProcessor>(processor);
            }};
}

// Brown shadows, warm middles, cream highlights.
std::shared_ptr<MVColorGradient> sepiaToning() {
    return std::make_shared<MVColorGradient>(MVColorGradient::ControlPoints{
        MVColorGradientControlPoint::controlPointWithPosition(0, MVVector3{0.1f, 0.05f, 0.02f}),
        MVColorGradientControlPoint::controlPointWithPosition(0.5, MVVector3{0.6f, 0.45f, 0.3f}),
        MVColorGradientControlPoint::controlPointWithPosition(1, MVVector3{1.0f, 0.96f, 0.85f})});
}

// Every range moved, each kind of slider both ways: hues land in each range and between two.
void selectiveSliderDrag(MVSelectiveAdjustProcessor& p) {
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

std::vector<SpecialisedCase> specialisedCases() {
    return {
        specialised<MVAdjustProcessor>("adjust defaults", [](auto&) {}),
        specialised<MVAdjustProcessor>("adjust brightness", [](auto& p) { p.setBrightness(0.3); }),
        specialised<MVAdjustProcessor>("adjust slider drag",
                                       [](auto& p) {
                                           p.setBrightness(0.2);
                                           p.setContrast(0.3);
                                           p.setExposure(0.1);
                                           p.setSaturation(0.4);
                                           p.setTemperature(-0.2);
                                           p.setHue(0.05);
                                       }),
        specialised<MVAdjustProcessor>("adjust red curve and offset",
                                       [](auto& p) {
                                           cv::Mat_<uchar> curve(1, 256);
                                           for (int v = 0; v < 256; ++v) curve(0, v) = uchar(255 - v / 2);
                                           p.setRedCurve(curve);
                                           p.setOffset(-0.1);
                                       }),
        specialised<MVAdjustProcessor>("adjust sharpen", [](auto& p) { p.setSharpen(0.6); }),
        specialised<MVAdjustProcessor>("adjust details and contrast",
                                       [](auto& p) {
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
                                           p.setBlackPointShift(0.1);
                                           p.setWhitePointShift(-0.05);
                                           p.setExposure(-0.3);
                                       }),
        specialised<MVAdjustProcessor>("adjust split toning",
                                       [](auto& p) {
                                           p.setDarksSaturation(0.6);
                                           p.setDarksHue(0.6);
                                           p.setLightsSaturation(0.4);
                                           p.setLightsHue(0.1);
                                       }),
        specialised<MVBWProcessor>("black and white defaults", [](auto&) {}),
        specialised<MVBWProcessor>("black and white structure and vignette",
                                   [](auto& p) {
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
                                       p.setColorGradient(sepiaToning());
                                       p.setColorGradientIntensity(0.8);
                                       p.setColorGradientFade(0.35);
                                       p.setContrast(0.6);
                                       p.setStructure(0.4);
                                   }),
        specialised<MVBWProcessor>("black and white toning at no intensity, faded",
                                   [](auto& p) {
                                       p.setColorGradient(sepiaToning());
                                       p.setColorGradientIntensity(0);
                                       p.setColorGradientFade(0.5);
                                       p.setBrightness(-0.3);
                                   }),
        specialised<MVBWProcessor>("black and white grain without a mixer",
                                   [](auto& p) {
                                       p.setGrainTexture(noiseGrain());
                                       p.setGrainChannelMixer({0, 0, 0});
                                       p.setStructure(-0.6);
                                   }),
        specialised<MVAnalogFilmProcessor>("analog defaults", [](auto&) {}),
        specialised<MVAnalogFilmProcessor>("analog structure and saturation",
                                           [](auto& p) {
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
                const cv::Size2d size = p.inputSize();
                p.setMaskType(2);
                p.setCenter(MVVector2{static_cast<float>(size.width / 2), static_cast<float>(size.height / 2)});
                p.setDiameter(size.width / 4);
                p.setIntensity(0.8);
            }),
        specialised<MVBWTonalityProcessor>("black-and-white tonality defaults", [](auto&) {}),
        specialised<MVBWTonalityProcessor>("black-and-white tonality structure and tone",
                                           [](auto& p) {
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

TEST_P(MVEffectsOnPhotosTest, SpecialisedProgramsDrawWhatTheFullProgramDraws) {
    for (const std::string& name : {std::string("leuvenA.jpg"), std::string("fruits.jpg")}) {
        cv::Mat image = photo(name);
        ASSERT_FALSE(image.empty());
        cv::resize(image, image, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
        auto input = MVTexture::textureWithImage(image);
        std::set<std::vector<std::string>> variants;
        for (const SpecialisedCase& c : specialisedCases()) {
            auto specialisedOutput = rgbaTexture(image.size()), fullOutput = rgbaTexture(image.size());
            auto processor = c.make(input, specialisedOutput);
            processor->process();
            const std::vector<std::string> defines = processor->programDefines();
            auto full = c.make(input, fullOutput);
            full->setSpecializesProgram(false);
            full->process();
            ASSERT_EQ(full->programVariantCount(), 0u) << c.name;
            const Difference d = difference(specialisedOutput->image(), fullOutput->image());
            EXPECT_LE(d.max, 1) << c.name << " on " << name << " with " << defines.size() << " stages left out: " << d;
            variants.insert(defines);
        }
        // The table walks many different combinations, none of them the full program.
        EXPECT_GE(variants.size(), 8u) << name;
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
    const cv::Rect2d rect(image.cols / 5, image.rows / 4, image.cols / 2, image.rows / 2);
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
        auto target = rgbaTexture(size ? *size : image.size());
        auto processor = c.make(input, size ? rgbaTexture(image.size()) : target);
        processor->setSpecializesProgram(specialises);
        if (!size) {
            processor->processInRect(rect);
            EXPECT_TRUE(!specialises || !processor->programDefines().empty()) << c.name;
            return cv::Mat(target->image()(cv::Rect(rect)));
        }
        MVFbo::fboWithTexture(target)->bindAndDrawOnScreen(
            [&] { processor->processToFramebufferWithSize(cv::Size2d(*size), rect); });
        EXPECT_TRUE(!specialises || !processor->programDefines().empty()) << c.name;
        return target->image();
    };
    const std::optional<cv::Size> targets[] = {std::nullopt, cv::Size(rect.size()),
                                               cv::Size(int(rect.width) / 3, int(rect.height) / 3)};
    for (const SpecialisedCase& c : cases)
        for (const auto& size : targets) {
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
    processor->setBrightness(0.2);
    processor->process();
    const cv::Mat first = output->image();
    const std::function<void(MVAdjustProcessor&, double)> steps[] = {
        [](MVAdjustProcessor& p, double v) { p.setSharpen(v); },
        [](MVAdjustProcessor& p, double v) { p.setDetails(v); },
        [](MVAdjustProcessor& p, double v) { p.setBlackPointShift(v); },
        [](MVAdjustProcessor& p, double v) { p.setFillLight(v); },
        [](MVAdjustProcessor& p, double v) { p.setLightsSaturation(v); },
        [](MVAdjustProcessor& p, double v) { p.setBrightness(v); },
    };
    std::set<std::vector<std::string>> seen;
    for (const auto& step : steps) {
        step(*processor, 0.3);
        processor->process();
        seen.insert(processor->programDefines());
        EXPECT_LE(processor->programVariantCount(), MVProgramVariants::kCapacity);
    }
    for (const auto& step : steps) {
        step(*processor, 0);
        processor->process();
        seen.insert(processor->programDefines());
        EXPECT_LE(processor->programVariantCount(), MVProgramVariants::kCapacity);
    }
    EXPECT_GT(seen.size(), MVProgramVariants::kCapacity);
    processor->setBrightness(0.2);
    processor->process();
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
    const auto setUp = [&](MVAdjustProcessor& p, double brightness, double sharpen) {
        p.setRedCurve(redCurve);
        p.setContrast(0.3);
        p.setBrightness(brightness);
        p.setSharpen(sharpen);
    };
    auto processor = std::make_shared<MVAdjustProcessor>(input, output);
    const cv::Rect rect(image.cols / 5, image.rows / 4, image.cols / 2, image.rows / 2);
    struct Frame {
        double brightness, sharpen;
    };
    const Frame frames[] = {{0.1, 0}, {-0.4, 0}, {0.6, 0}, {0.6, 0.5}, {-0.2, 0.5}, {-0.2, 0}, {0, 0}};
    for (const Frame& frame : frames) {
        setUp(*processor, frame.brightness, frame.sharpen);
        processor->processInRect(cv::Rect2d(rect));
        const bool atLevels = frame.sharpen == 0;
        const auto& defines = processor->programDefines();
        EXPECT_EQ(std::find(defines.begin(), defines.end(), "MV_TONE_AT_LEVELS") != defines.end(), atLevels);

        auto fullOutput = rgbaTexture(image.size());
        auto full = std::make_shared<MVAdjustProcessor>(input, fullOutput);
        full->setSpecializesProgram(false);
        setUp(*full, frame.brightness, frame.sharpen);
        full->process();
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
    assetImage.forEach<cv::Vec4b>([](cv::Vec4b& texel, const int* at) {
        texel = cv::Vec4b(uchar(at[1] * 2), uchar(255 - at[0] * 2), uchar((at[0] + at[1]) % 256),
                          uchar(std::clamp(64 + std::abs(at[0] - 48) * 4, 0, 255)));
    });
    struct Look {
        std::string name;
        std::function<void(MVAnalogFilmProcessor&)> setup;
        std::set<std::string> expected, absent;
    };
    const std::vector<Look> looks = {
        {"every stage on, grey ramp",
         [&](MVAnalogFilmProcessor& p) {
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
    struct Case {
        SpecialisedCase processor;
        std::vector<std::string> defines;
        bool translucent = false;
    };
    const auto colorRange = [](std::string name, std::uint64_t maskType, std::uint64_t mode) {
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
        });
    };
    const std::vector<std::string> packed{"MV_PACKED_DETAILS"};
    const std::vector<Case> cases{
        {colorRange("colour range", MVDualMaskTypeRadial, 0), packed},
        {colorRange("colour range weights in grey", MVDualMaskTypeLinear, 1), packed},
        {colorRange("colour range in the mask colour", MVDualMaskTypeMirror, 2), packed},
        {colorRange("colour range on a translucent input", MVDualMaskTypeRadial, 0), {}, true},
        {specialised<MVClarityProcessor>("clarity defaults", [](auto&) {}),
         {"MV_FINE_AS_SHARPEN", "MV_FINE_AS_MEDIUM", "MV_NO_GAIN", "MV_NO_LEVELS"}},
        // What the clarity feature sets: its fine factors stay at rest.
        {specialised<MVClarityProcessor>("clarity as the feature sets it",
                                         [](auto& p) {
                                             p.setFlatten(0.5);
                                             p.setGain(0.5);
                                             p.setMediumContrast(0.3);
                                         }),
         {"MV_FINE_AS_SHARPEN", "MV_NO_LEVELS"}},
        {specialised<MVClarityProcessor>("clarity fine as medium",
                                         [](auto& p) {
                                             p.setSharpen(0.6);
                                             p.setFineContrast(0.4);
                                             p.setMediumContrast(0.4);
                                             p.setFlatten(0.3);
                                         }),
         {"MV_FINE_AS_MEDIUM", "MV_NO_GAIN", "MV_NO_LEVELS"}},
        {specialised<MVClarityProcessor>("clarity three bands of one factor",
                                         [](auto& p) {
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
        cv::resize(image, image, cv::Size(360, 270), 0, 0, cv::INTER_AREA);
        cv::Mat translucent = image.clone();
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

            fewerOutput->clearWithColor({0, 0, 0, 0});
            fewer->processInRect(part);
            EXPECT_LE(difference(fewerOutput->image()(part), fullOutput->image()(part)).max, 1);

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
    const cv::Rect part(30, 20, 80, 60);
    auto other = rgbaTexture({32, 24});
    auto otherFbo = MVFbo::fboWithTexture(other);
    for (const SpecialisedCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto expectedOutput = rgbaTexture(image.size());
        auto reference = c.make(input, expectedOutput);
        reference->process();
        ASSERT_FALSE(reference->programDefines().empty());
        const cv::Mat expected = expectedOutput->image();
        for (const auto& ambient : drawertest::hostileAmbientStates()) {
            SCOPED_TRACE(ambient.name);
            // New processors, so that what they prepare is made under the hostile state too.
            auto wholeOutput = rgbaTexture(image.size()), partOutput = rgbaTexture(image.size());
            auto whole = c.make(input, wholeOutput);
            auto partial = c.make(input, partOutput);
            other->clearWithColor({0, 0, 0, 0});
            drawertest::runWholeAndPartialInFramebuffer(
                *context, *otherFbo, ambient, [&] { whole->process(); },
                [&] { partial->processInRect(cv::Rect2d(part)); });
            EXPECT_EQ(whole->programDefines(), reference->programDefines());
            EXPECT_LE(difference(wholeOutput->image(), expected).max, 1);
            EXPECT_LE(difference(partOutput->image()(part), expected(part)).max, 1);
            EXPECT_EQ(other->image().at<cv::Vec4b>(12, 16), cv::Vec4b(0, 255, 0, 255));
        }
    }
}

// --- The black-and-white grey cache.

bool readsGreyCache(const MVBWProcessor& processor) {
    const std::vector<std::string>& defines = processor.programDefines();
    return std::find(defines.begin(), defines.end(), "MV_READ_GREY_CACHE") != defines.end();
}

// Where a slider frame draws: a rectangle of the output, or that rectangle shown on a screen.
struct BWDestination {
    std::string name;
    cv::Rect rect;
    std::optional<cv::Size> screen;
};

cv::Mat drawnAt(MVBWProcessor& processor, const std::shared_ptr<MVTexture>& output, const BWDestination& d) {
    if (d.screen) return drawnOnScreen(processor, *d.screen, cv::Rect2d(d.rect));
    processor.processInRect(cv::Rect2d(d.rect));
    return output->image()(d.rect).clone();
}

// A slider drag of the black-and-white effect, frame by frame, and the cache its frames after the
// first read: a drag of the toning reads the layer cache (where the context renders floats, the
// grey cache elsewhere), holding the tone when the tone table stays too; a drag of a layer after
// toning reads the grey cache.
struct BWDrag {
    std::string name;
    std::function<void(MVBWProcessor&, int frame)> apply;
    bool readsLayers;
    bool keepsTone = false;
};

const BWDrag kBWDrags[] = {
    {"contrast",
     [](MVBWProcessor& p, int frame) {
         p.setContrast(std::array{0.3, -0.4, 0.5, 0.0}[frame % 4]);
     },
     true},
    {"toning intensity and fade",
     [](MVBWProcessor& p, int frame) {
         p.setColorGradientIntensity(std::array{0.9, 0.2, 0.6, 0.0}[frame % 4]);
         p.setColorGradientFade(0.1 * frame);
     },
     true, true},
    {"vignette intensity",
     [](MVBWProcessor& p, int frame) {
         p.setVignetteIntensity(std::array{-0.4, 0.3, -0.7, 0.6}[frame % 4]);
     },
     false},
};

// A grey frame texture of the square kind the feature ships: a ramp crossed by stripes.
std::shared_ptr<MVTexture> rampFrame(int seed) {
    cv::Mat frame(64, 64, CV_8UC1);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) frame.at<uchar>(y, x) = cv::saturate_cast<uchar>(x * 3 + y * seed % 97);
    return MVTexture::textureWithImage(frame);
}

// A drag redraws the same pixels: from its second frame the black-and-white effect reads what the
// dragged slider leaves alone from a cache of the destination's pixels instead of computing it.
// Every frame draws what the full program draws, within a level, on real photographs, into the
// whole output, a part of it, and screens showing the part at one photo pixel a screen pixel,
// zoomed out and zoomed in; the first frame draws without a cache.
TEST_P(MVEffectsOnPhotosTest, BlackAndWhiteDragsDrawThroughTheirCacheAsTheFullProgram) {
    const bool floats = context->canRenderToFloatTextures();
    const SpecialisedCase looks[] = {
        specialised<MVBWProcessor>("structure and vignette",
                                   [](auto& p) {
                                       p.setStructure(0.3);
                                       p.setVignetteIntensity(-0.4);
                                   }),
        specialised<MVBWProcessor>("toning, grain, frame, a filter and negative structure",
                                   [](auto& p) {
                                       p.setColorGradient(sepiaToning());
                                       p.setColorGradientIntensity(0.8);
                                       p.setColorGradientFade(0.35);
                                       p.setGrainTexture(noiseGrain());
                                       p.setGrainAmplitude(0.4);
                                       p.setFrameTexture(rampFrame(5));
                                       p.setFrameWidth(0.5);
                                       p.setVignetteIntensity(0.5);
                                       p.setColorFilter({0.6f, 0.5f, -0.2f});
                                       p.setStructure(-0.6);
                                   }),
    };
    const cv::Rect part(70, 45, 250, 180);
    const BWDestination destinations[] = {
        {"whole", cv::Rect(0, 0, 480, 360), std::nullopt},
        {"part", part, std::nullopt},
        {"screen at 1:1", part, part.size()},
        {"screen zoomed out", part, cv::Size(83, 60)},
        {"screen zoomed in", part, cv::Size(500, 360)},
    };
    for (const char* name : {"leuvenA.jpg", "building.jpg"}) {
        cv::Mat image = photo(name);
        ASSERT_FALSE(image.empty());
        cv::resize(image, image, cv::Size(480, 360), 0, 0, cv::INTER_AREA);
        auto input = MVTexture::textureWithImage(image);
        for (const SpecialisedCase& look : looks)
            for (const BWDrag& drag : kBWDrags)
                for (const BWDestination& d : destinations) {
                    SCOPED_TRACE(std::string(name) + ", " + look.name + ", " + drag.name + ", " + d.name);
                    auto output = rgbaTexture(image.size()), fullOutput = rgbaTexture(image.size());
                    auto cached = std::dynamic_pointer_cast<MVBWProcessor>(look.make(input, output));
                    auto full = std::dynamic_pointer_cast<MVBWProcessor>(look.make(input, fullOutput));
                    full->setSpecializesProgram(false);
                    const bool layers = drag.readsLayers && floats;
                    for (int frame = 0; frame < 4; ++frame) {
                        drag.apply(*cached, frame);
                        drag.apply(*full, frame);
                        const cv::Mat shown = drawnAt(*cached, output, d);
                        EXPECT_EQ(cached->drewThroughLayerCache(), frame > 0 && layers) << "frame " << frame;
                        EXPECT_EQ(readsGreyCache(*cached), frame > 0 && !layers) << "frame " << frame;
                        if (cached->drewThroughLayerCache()) {
                            EXPECT_EQ(!cached->layerCacheKey()->tone.empty(), drag.keepsTone) << "frame " << frame;
                        }
                        const Difference diff = difference(shown, drawnAt(*full, fullOutput, d));
                        EXPECT_LE(diff.max, 1) << "frame " << frame << ": " << diff;
                    }
                    const cv::Size2d destination(d.screen ? *d.screen : d.rect.size());
                    const auto& cache = layers ? cached->layerCache() : cached->greyCache();
                    ASSERT_TRUE(cache);
                    EXPECT_EQ(cache->size(), destination);
                    EXPECT_FALSE(layers ? cached->greyCache() : cached->layerCache());
                    EXPECT_FALSE(full->greyCache() || full->layerCache());
                }
    }
}

// The layer cache holds the grey, the layers after toning and their key: a toning drag's frame
// after a change of anything that the cache holds draws as a fresh processor with the full program
// draws, and the frame after that reads a cache made again.
TEST_P(MVEffectsOnPhotosTest, TheBlackAndWhiteLayerCacheIsMadeAgainWhenWhatItHoldsChanges) {
    if (!context->canRenderToFloatTextures()) GTEST_SKIP() << "the context renders no floats";
    cv::Mat image = photo("fruits.jpg");
    ASSERT_FALSE(image.empty());
    cv::resize(image, image, cv::Size(320, 240), 0, 0, cv::INTER_AREA);
    const auto look = [](MVBWProcessor& p) {
        p.setColorGradient(sepiaToning());
        p.setStructure(0.5);
        p.setGrainTexture(noiseGrain());
        p.setGrainAmplitude(0.3);
        p.setVignetteIntensity(-0.5);
        p.setFrameTexture(rampFrame(5));
        p.setFrameWidth(0.4);
    };
    struct Change {
        std::string name;
        // Set on the dragged processor and on each fresh one.
        std::function<void(MVBWProcessor&)> setting;
        // Made once: the input's contents, the destination.
        std::function<void(MVTexture& input, BWDestination&)> world;
        // A change of the tone table leaves the grey: the next frame keeps it from the cache.
        bool keepsGrey = false;
    };
    const auto none = [](MVBWProcessor&) {};
    const Change changes[] = {
        {"structure", [](MVBWProcessor& p) { p.setStructure(-0.7); }, {}},
        {"contrast", [](MVBWProcessor& p) { p.setContrast(0.6); }, {}, true},
        {"exposure", [](MVBWProcessor& p) { p.setExposure(-0.5); }, {}, true},
        {"colour filter",
         [](MVBWProcessor& p) {
             p.setColorFilter({1, 0, 0});
         },
         {}},
        {"grain amplitude", [](MVBWProcessor& p) { p.setGrainAmplitude(0.8); }, {}},
        {"grain mixer",
         [](MVBWProcessor& p) {
             p.setGrainChannelMixer({0, 1, 0});
         },
         {}},
        {"grain texture",
         [](MVBWProcessor& p) {
             auto grain = noiseGrain();
             grain->mappedImageForWriting([](cv::Mat* pixels, bool) { cv::flip(*pixels, *pixels, 1); });
             p.setGrainTexture(grain);
         },
         {}},
        {"vignette intensity", [](MVBWProcessor& p) { p.setVignetteIntensity(0.6); }, {}},
        {"vignette spread",
         [](MVBWProcessor& p) { p.setVignetteSpread((2 * p.minVignetteSpread() + p.maxVignetteSpread()) / 3); },
         {}},
        {"vignette corner", [](MVBWProcessor& p) { p.setVignetteCorner(p.maxVignetteCorner()); }, {}},
        {"frame width", [](MVBWProcessor& p) { p.setFrameWidth(-0.7); }, {}},
        {"frame texture", [](MVBWProcessor& p) { p.setFrameTexture(rampFrame(11)); }, {}},
        {"input contents", none,
         [](MVTexture& input, BWDestination&) {
             input.mappedImageForWriting([](cv::Mat* pixels, bool) {
                 cv::Mat part = (*pixels)(cv::Rect(40, 30, 200, 150));
                 cv::bitwise_not(part, part);
                 part.forEach<cv::Vec4b>([](cv::Vec4b& pixel, const int*) { pixel[3] = 255; });
             });
         }},
        {"rectangle", none, [](MVTexture&, BWDestination& d) { d.rect += cv::Point(9, 5); }},
        {"screen zoom", none, [](MVTexture&, BWDestination& d) { d.rect = cv::Rect(30, 20, 200, 150); }},
    };
    for (const bool onScreen : {false, true})
        for (const Change& change : changes) {
            SCOPED_TRACE(change.name + (onScreen ? " on screen" : " in a part"));
            auto input = MVTexture::textureWithImage(image);
            auto output = rgbaTexture(image.size());
            auto processor = std::make_shared<MVBWProcessor>(input, output);
            look(*processor);
            // At the photo's corner, where the frame and the vignette show.
            BWDestination d{"", cv::Rect(0, 0, 160, 120),
                            onScreen ? std::optional<cv::Size>(cv::Size(160, 120)) : std::nullopt};
            for (const double intensity : {0.2, 0.7}) {
                processor->setColorGradientIntensity(intensity);
                drawnAt(*processor, output, d);
            }
            ASSERT_TRUE(processor->drewThroughLayerCache());
            change.setting(*processor);
            if (change.world) change.world(*input, d);
            for (const bool expectsCache : {false, true}) {
                processor->setColorGradientIntensity(expectsCache ? 0.9 : 0.4);
                const cv::Mat shown = drawnAt(*processor, output, d);
                EXPECT_EQ(processor->drewThroughLayerCache(), expectsCache || change.keepsGrey);
                // The toning drag keeps the tone again once the tone table repeats.
                if (processor->drewThroughLayerCache()) {
                    EXPECT_EQ(processor->layerCacheKey()->tone.empty(), !expectsCache);
                }
                auto freshOutput = rgbaTexture(image.size());
                MVBWProcessor fresh(input, freshOutput);
                fresh.setSpecializesProgram(false);
                look(fresh);
                change.setting(fresh);
                fresh.setColorGradientIntensity(processor->colorGradientIntensity());
                const Difference diff = difference(shown, drawnAt(fresh, freshOutput, d));
                EXPECT_LE(diff.max, 1) << (expectsCache ? "through the cache made again: " : "first frame: ") << diff;
                if (change.world || expectsCache) continue;
                // The setting shows, so that a frame from the stale cache could not pass.
                auto unchangedOutput = rgbaTexture(image.size());
                MVBWProcessor unchanged(input, unchangedOutput);
                look(unchanged);
                unchanged.setColorGradientIntensity(processor->colorGradientIntensity());
                EXPECT_GT(difference(shown, drawnAt(unchanged, unchangedOutput, d)).max, 10);
            }
        }
}

// The cache holds the grey of one key: a frame after a change of structure, of the colour filter,
// of the input's contents or of the destination draws without it, as a new processor draws, and
// the frame after that draws through a cache made again.
TEST_P(MVEffectsOnPhotosTest, TheBlackAndWhiteGreyCacheIsMadeAgainWhenWhatItHoldsChanges) {
    cv::Mat image = photo("fruits.jpg");
    ASSERT_FALSE(image.empty());
    cv::resize(image, image, cv::Size(320, 240), 0, 0, cv::INTER_AREA);
    struct Change {
        std::string name;
        std::function<void(MVBWProcessor&, MVTexture& input, BWDestination&)> apply;
        bool onScreen = false;
    };
    const Change changes[] = {
        {"structure", [](MVBWProcessor& p, MVTexture&, BWDestination&) { p.setStructure(-0.7); }},
        {"colour filter",
         [](MVBWProcessor& p, MVTexture&, BWDestination&) {
             p.setColorFilter({1, 0, 0});
         }},
        {"input contents",
         [](MVBWProcessor&, MVTexture& input, BWDestination&) {
             input.mappedImageForWriting([](cv::Mat* pixels, bool) {
                 cv::Mat part = (*pixels)(cv::Rect(40, 30, 200, 150));
                 cv::bitwise_not(part, part);
                 part.forEach<cv::Vec4b>([](cv::Vec4b& pixel, const int*) { pixel[3] = 255; });
             });
         }},
        {"rectangle", [](MVBWProcessor&, MVTexture&, BWDestination& d) { d.rect += cv::Point(9, 5); }},
        {"screen zoom", [](MVBWProcessor&, MVTexture&, BWDestination& d) { d.rect = cv::Rect(30, 20, 200, 150); },
         true},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        auto input = MVTexture::textureWithImage(image);
        auto output = rgbaTexture(image.size());
        auto processor = std::make_shared<MVBWProcessor>(input, output);
        // The tone drag below would read the layer cache, which the next test makes again.
        processor->setCachesLayers(false);
        processor->setStructure(0.5);
        processor->setVignetteIntensity(-0.3);
        BWDestination d{"", cv::Rect(50, 40, 160, 120),
                        change.onScreen ? std::optional<cv::Size>(cv::Size(160, 120)) : std::nullopt};
        for (const double contrast : {0.2, -0.2}) {
            processor->setContrast(contrast);
            drawnAt(*processor, output, d);
        }
        ASSERT_TRUE(readsGreyCache(*processor));
        change.apply(*processor, *input, d);
        for (const bool expectsCache : {false, true}) {
            processor->setContrast(expectsCache ? 0.4 : -0.4);
            const cv::Mat shown = drawnAt(*processor, output, d);
            EXPECT_EQ(readsGreyCache(*processor), expectsCache);
            auto freshOutput = rgbaTexture(image.size());
            MVBWProcessor fresh(input, freshOutput);
            fresh.setSpecializesProgram(false);
            fresh.setStructure(processor->structure());
            fresh.setColorFilter(processor->colorFilter());
            fresh.setVignetteIntensity(processor->vignetteIntensity());
            fresh.setContrast(processor->contrast());
            const Difference diff = difference(shown, drawnAt(fresh, freshOutput, d));
            EXPECT_LE(diff.max, 1) << (expectsCache ? "through the cache made again: " : "first frame: ") << diff;
        }
    }
}

// Frames through the grey cache or the layer cache, and the frame that makes each, draw in a state
// of their own: an owner's blending and depth and stencil tests around the call change neither a
// part of the output nor what a screen shows, and are in place afterwards.
TEST_P(MVEffectsOnPhotosTest, TheBlackAndWhiteCachesDrawTheSameUnderAHostileAmbientState) {
    cv::Mat image = photo("leuvenA.jpg");
    ASSERT_FALSE(image.empty());
    cv::resize(image, image, cv::Size(200, 150), 0, 0, cv::INTER_AREA);
    auto input = MVTexture::textureWithImage(image);
    const auto make = [&](std::shared_ptr<MVTexture> output) {
        auto processor = std::make_shared<MVBWProcessor>(input, std::move(output));
        processor->setStructure(0.4);
        processor->setVignetteIntensity(-0.5);
        processor->setSpecializesProgram(false);
        return processor;
    };
    const BWDestination destinations[] = {{"part", cv::Rect(30, 20, 120, 90), std::nullopt},
                                          {"screen", cv::Rect(30, 20, 120, 90), cv::Size(90, 70)}};
    for (const BWDestination& d : destinations) {
        auto referenceOutput = rgbaTexture(image.size());
        auto reference = make(referenceOutput);
        reference->setContrast(0.3);
        const cv::Mat expected = drawnAt(*reference, referenceOutput, d);
        for (const bool layers : {false, true})
            for (const auto& ambient : drawertest::hostileAmbientStates()) {
                SCOPED_TRACE(d.name + ", " + ambient.name + (layers ? ", layer cache" : ", grey cache"));
                auto output = rgbaTexture(image.size());
                auto processor = make(output);
                processor->setSpecializesProgram(true);
                processor->setCachesLayers(layers);
                cv::Mat shown;
                for (const double contrast : {-0.3, 0.1, 0.3}) {
                    processor->setContrast(contrast);
                    context->executeAndPreserveState([&](MVGLContext& current) {
                        ambient.set(current);
                        const MVGLContextValues before = current.valuesForCurrentState();
                        if (d.screen) {
                            auto screen = rgbaTexture(*d.screen);
                            MVFbo::fboWithTexture(screen)->bindAndDrawOnScreen([&] {
                                ambient.set(current);
                                processor->processToFramebufferWithSize(cv::Size2d(*d.screen), cv::Rect2d(d.rect));
                            });
                            shown = screen->image();
                        } else {
                            processor->processInRect(cv::Rect2d(d.rect));
                            shown = output->image()(d.rect).clone();
                        }
                        EXPECT_TRUE(drawertest::sameState(current.valuesForCurrentState(), before));
                    });
                }
                const bool readsLayers = layers && context->canRenderToFloatTextures();
                EXPECT_EQ(processor->drewThroughLayerCache(), readsLayers);
                EXPECT_EQ(readsGreyCache(*processor), !readsLayers);
                EXPECT_LE(difference(shown, expected).max, 1);
            }
    }
}

// The effects' dither noise, as each shader ships it, against the interleaved gradient noise
// written with fract(), at every pixel of a frame as wide as a photo. The whole
// parts taken by truncation are those of floor() there; the two programs may round their sums in
// another order, which the second fract() magnifies by 53, so the noise agrees to a few
// hundredths of its range (going round where it wraps from 1 to 0), a hundredth of a level or
// so in an effect's output.
TEST_P(MVEffectsOnPhotosTest, DitherNoiseOfEveryEffectIsTheInterleavedGradientNoise) {
    const std::string reference = R"(float ditherNoise() {
    return fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715)))) - 0.5;
})";
    const auto program = [](const std::string& noise) {
        return "precision highp float;\nuniform highp sampler2D sourceTexture;\nvarying highp vec2 vTexcoord;\n" +
               noise +
               "\nvoid main() {\n    float n = ditherNoise() + 0.5;\n"
               "    gl_FragColor = vec4(n, n, n, texture2D(sourceTexture, vTexcoord).a);\n}\n";
    };
    const auto shipped = [](const std::string& source) {
        const std::size_t begin = source.find("float ditherNoise() {");
        const std::size_t end = source.find("\n}", begin);
        return begin == std::string::npos || end == std::string::npos ? std::string()
                                                                      : source.substr(begin, end + 2 - begin);
    };
    const cv::Size size(4000, 1200);
    auto input = MVTexture::textureWithImage(cv::Mat(size, CV_8UC4, cv::Scalar::all(255)));
    const auto draw = [&](const std::string& noise) {
        auto output = rgbaTexture(size);
        MVOneShotImageProcessor(MVPassthroughShaderVsh::source(), program(noise), input, output).process();
        cv::Mat red;
        cv::extractChannel(output->image(), red, 0);
        cv::Mat levels;
        red.convertTo(levels, CV_32S);
        return levels;
    };
    const cv::Mat expected = draw(reference);
    // The fixed pattern spreads over the whole range.
    double lowest = 0, highest = 0;
    cv::minMaxLoc(expected, &lowest, &highest);
    EXPECT_LE(lowest, 2);
    EXPECT_GE(highest, 253);
    const std::pair<const char*, std::string> sources[] = {{"adjust", MVAdjustFsh::source()},
                                                           {"analog film", MVAnalogFilmFsh::source()},
                                                           {"black and white", MVBWProcessorFsh::source()},
                                                           {"clarity", MVClarityFsh::source()}};
    for (const auto& [name, source] : sources) {
        const std::string noise = shipped(source);
        ASSERT_FALSE(noise.empty()) << name;
        cv::Mat apart = cv::abs(draw(noise) - expected), around = 255 - apart, nearer;
        cv::min(apart, around, nearer);
        double largest = 0;
        cv::minMaxLoc(nearer, nullptr, &largest);
        EXPECT_LE(largest, 8) << name;
        EXPECT_LT(cv::mean(nearer)[0], 4) << name;
    }
}

}  // namespace
