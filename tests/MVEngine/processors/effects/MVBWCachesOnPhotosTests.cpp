// The black-and-white effect's grey cache and layer cache on real photographs: slider drags drawn
// through them as the full program draws, the caches made again when what they hold changes, and
// the GL state around them.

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

#include "MVEngine/processors/effects/MVBWProcessor.h"
#include "tests/MVEngine/processors/effects/EffectsOnPhotosSupport.h"

using namespace photostest;

namespace {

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

}  // namespace
