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
#include "MVEngine/processors/effects/MVClarityFsh.h"
#include "MVEngine/processors/effects/MVClarityProcessor.h"
#include "tests/MVEngine/processors/effects/EffectsOnPhotosSupport.h"

using namespace photostest;

namespace {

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
