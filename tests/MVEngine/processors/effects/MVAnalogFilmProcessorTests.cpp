#include "MVEngine/processors/effects/MVAnalogFilmProcessor.h"
#include "MVEngine/processors/effects/MVLocalContrastDetails.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVKit/MVException.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"

using namespace gputest;
using namespace proctest;

namespace {

class MVAnalogFilmProcessorTest : public GPUTest {
protected:
    // A photo-like input and an output of its size, cleared to a colour the pass never writes.
    void makeProcessor(cv::Size size) {
        photo = photoLikeImage(size);
        input = MVTexture::textureWithImage(photo);
        output = rgbaTexture(size);
        output->clearWithColor({1, 0, 1, 1});
        processor = std::make_shared<MVAnalogFilmProcessor>(input, output);
    }
    // A flat input of one colour.
    void makeFlatProcessor(cv::Size size, cv::Vec4b colour) {
        photo = cv::Mat(size, CV_8UC4, cv::Scalar(colour[0], colour[1], colour[2], colour[3]));
        input = MVTexture::textureWithImage(photo);
        output = rgbaTexture(size);
        processor = std::make_shared<MVAnalogFilmProcessor>(input, output);
    }
    cv::Mat processed() {
        processor->process();
        return output->image();
    }
    double uniform(const char* name) { return processor->objectForKeyedSubscript(name).doubleValue(); }

    cv::Mat photo;
    std::shared_ptr<MVTexture> input, output;
    std::shared_ptr<MVAnalogFilmProcessor> processor;
};
INSTANTIATE_GPU_TEST(MVAnalogFilmProcessorTest);

// A square RGBA8 asset filled by a function of the texel.
template <class Fill>
std::shared_ptr<MVTexture> assetTexture(int side, Fill fill) {
    cv::Mat asset(side, side, CV_8UC4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) asset.at<cv::Vec4b>(y, x) = fill(x, y);
    return MVTexture::textureWithImage(asset);
}

// Applies a per-channel reference to every colour channel of an RGBA8 image (alpha kept).
template <class Reference>
cv::Mat mapChannels(const cv::Mat& image, Reference reference) {
    cv::Mat result = image.clone();
    result.forEach<cv::Vec4b>([&](cv::Vec4b& pixel, const int*) {
        for (int c = 0; c < 3; ++c)
            pixel[c] = cv::saturate_cast<uchar>(std::round(255.0 * reference(pixel[c] / 255.0, c)));
    });
    return result;
}

TEST_P(MVAnalogFilmProcessorTest, DefaultsLeaveThePhotoUnchanged) {
    makeProcessor({96, 64});
    EXPECT_TRUE(processor->classIsPassthroughForDefaultInputModel());
    EXPECT_EQ(MVAnalogFilmProcessor::inputModelPropertyKeys()->size(), 20u);
    EXPECT_EQ(processor->colorGradientIntensity(), 0);
    EXPECT_EQ(processor->saturation(), 0);
    EXPECT_EQ(uniform("saturation"), 1);
    EXPECT_EQ(uniform("colorGradientIntensity"), 0);
    EXPECT_EQ(uniform("lightLeakIntensity"), 0);
    EXPECT_DOUBLE_EQ(uniform("aspectRatio"), 1.5);
    EXPECT_EQ(processor->lightLeakRotation(), 0u);
    EXPECT_EQ(GLKMatrix2Value(processor->objectForKeyedSubscript("lightLeakRotation")), glm::mat2(1.0f));
    const cv::Mat asset = processor->assetTexture()->image();
    ASSERT_EQ(asset.size(), cv::Size(1, 1));
    EXPECT_EQ(asset.at<cv::Vec4b>(0, 0), cv::Vec4b(0, 0, 0, 128));
    EXPECT_EQ(processor->auxiliaryTextures().at("assetTexture"), processor->assetTexture());

    // Within one 8-bit level, whole and partial.
    EXPECT_LE(difference(processed(), photo).max, 1);
    output->clearWithColor({1, 0, 1, 1});
    const cv::Rect part(10, 8, 40, 30);
    processor->processInRect(part);
    const cv::Mat result = output->image();
    EXPECT_LE(difference(result(part), photo(part)).max, 1);
    EXPECT_EQ(result.at<cv::Vec4b>(0, 0), cv::Vec4b(255, 0, 255, 255));
}

TEST_P(MVAnalogFilmProcessorTest, ParametersReachTheShaderWithinTheirRanges) {
    makeProcessor({32, 32});
    const struct { double saturation, uniform; } saturations[] = {{-1, 0}, {-0.5, 0.5}, {0, 1}, {0.5, 1.75}, {1, 2.5}};
    for (const auto& s : saturations) {
        processor->setSaturation(s.saturation);
        EXPECT_EQ(processor->saturation(), s.saturation);
        EXPECT_DOUBLE_EQ(uniform("saturation"), s.uniform) << s.saturation;
    }
    processor->setColorGradientIntensity(0.25);
    EXPECT_DOUBLE_EQ(uniform("colorGradientIntensity"), 0.25);
    processor->setLightLeakIntensity(0.75);
    EXPECT_DOUBLE_EQ(uniform("lightLeakIntensity"), 0.75);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        void (MVAnalogFilmProcessor::*set)(double);
        double value;
        const char* condition;
        const char* uniformName;
    } refused[] = {
        {&MVAnalogFilmProcessor::setSaturation, -1.01, "saturation >= self.minSaturation", "saturation"},
        {&MVAnalogFilmProcessor::setSaturation, 1.5, "saturation <= self.maxSaturation", "saturation"},
        {&MVAnalogFilmProcessor::setSaturation, nan, "saturation >= self.minSaturation", "saturation"},
        {&MVAnalogFilmProcessor::setColorGradientIntensity, -0.1,
         "colorGradientIntensity >= self.minColorGradientIntensity", "colorGradientIntensity"},
        {&MVAnalogFilmProcessor::setLightLeakIntensity, 1.1, "lightLeakIntensity <= self.maxLightLeakIntensity",
         "lightLeakIntensity"},
    };
    for (const auto& r : refused) {
        const double before = uniform(r.uniformName);
        EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { ((*processor).*r.set)(r.value); }), r.condition);
        EXPECT_EQ(uniform(r.uniformName), before) << r.condition;
    }
    EXPECT_EQ(processor->saturation(), 1);
    EXPECT_EQ(processor->colorGradientIntensity(), 0.25);
    EXPECT_EQ(processor->lightLeakIntensity(), 0.75);
}

TEST_P(MVAnalogFilmProcessorTest, AssetMustBeASquareRGBA8Texture) {
    makeProcessor({32, 16});
    const auto valid = rgbaTexture({512, 512});
    processor->setAssetTexture(valid);
    EXPECT_EQ(processor->assetTexture(), valid);
    EXPECT_EQ(processor->auxiliaryTextures().at("assetTexture"), valid);

    const std::shared_ptr<MVTexture> invalid[] = {rgbaTexture({512, 256}),
                                                  MVTexture::byteRedTextureWithSize({512, 512})};
    for (const auto& texture : invalid) {
        EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { processor->setAssetTexture(texture); }),
                        "Asset should be a square, RGBA8 texture.");
        EXPECT_EQ(processor->assetTexture(), valid);
        EXPECT_EQ(processor->auxiliaryTextures().at("assetTexture"), valid);
    }

    processor->setAssetTexture(nullptr);
    const auto replacement = processor->assetTexture();
    ASSERT_TRUE(replacement);
    EXPECT_NE(replacement, valid);
    EXPECT_EQ(processor->auxiliaryTextures().at("assetTexture"), replacement);
    const cv::Mat pixels = replacement->image();
    ASSERT_EQ(pixels.size(), cv::Size(1, 1));
    EXPECT_EQ(pixels.at<cv::Vec4b>(0, 0), cv::Vec4b(0, 0, 0, 128));
}

TEST_P(MVAnalogFilmProcessorTest, LightLeakTurnsByQuarterTurnsClockwise) {
    const struct {
        std::uint64_t turns;
        float m00, m01, m10, m11;
    } matrices[] = {{0, 1, 0, 0, 1}, {1, 0, -1, 1, 0}, {2, -1, 0, 0, -1}, {3, 0, 1, -1, 0}, {5, 0, -1, 1, 0}};
    // Where the leak, in the asset's top-left quadrant, lands: (column, row) of the quadrant.
    const cv::Point quadrants[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {1, 0}};

    makeFlatProcessor({64, 64}, {100, 100, 100, 255});
    processor->setAssetTexture(assetTexture(
        64, [](int x, int y) { return x < 32 && y < 32 ? cv::Vec4b(255, 255, 255, 128) : cv::Vec4b(0, 0, 0, 128); }));
    processor->setLightLeakIntensity(1);
    for (std::size_t i = 0; i < std::size(matrices); ++i) {
        const auto& m = matrices[i];
        processor->setLightLeakRotation(m.turns);
        EXPECT_EQ(processor->lightLeakRotation(), m.turns);
        const glm::mat2 sent = GLKMatrix2Value(processor->objectForKeyedSubscript("lightLeakRotation"));
        EXPECT_NEAR(sent[0][0], m.m00, 1e-6) << m.turns;
        EXPECT_NEAR(sent[0][1], m.m01, 1e-6) << m.turns;
        EXPECT_NEAR(sent[1][0], m.m10, 1e-6) << m.turns;
        EXPECT_NEAR(sent[1][1], m.m11, 1e-6) << m.turns;

        const cv::Mat result = processed();
        for (int qy = 0; qy < 2; ++qy)
            for (int qx = 0; qx < 2; ++qx) {
                // The middle of each quadrant, away from the leak's soft edge.
                const cv::Vec4b pixel = result.at<cv::Vec4b>(16 + 32 * qy, 16 + 32 * qx);
                const bool lit = cv::Point(qx, qy) == quadrants[i];
                EXPECT_EQ(pixel[0], lit ? 255 : 100) << m.turns << " quadrant " << qx << ", " << qy;
            }
    }
}

TEST_P(MVAnalogFilmProcessorTest, LightLeakScreensOverThePhotoByItsIntensity) {
    makeProcessor({48, 32});
    const cv::Vec3d leak(200 / 255.0, 100 / 255.0, 30 / 255.0);
    processor->setAssetTexture(assetTexture(16, [](int, int) { return cv::Vec4b(200, 100, 30, 128); }));
    processor->setLightLeakIntensity(0.6);
    // Screen: 1 - (1 - photo)(1 - leak x intensity).
    const cv::Mat expected = mapChannels(photo, [&](double v, int c) { return 1 - (1 - v) * (1 - 0.6 * leak[c]); });
    EXPECT_LE(difference(processed(), expected).max, 1);
}

TEST_P(MVAnalogFilmProcessorTest, FrameMaskKeepsOneWidthInPixelsOnEverySide) {
    // A landscape photo under a square mask that is black on its outer eighth: the border is an
    // eighth of the shorter side (8 pixels) wide on all four sides, and the frame width moves its
    // inner edge by 0.07 of the shorter side (4.48 pixels).
    makeFlatProcessor({128, 64}, {100, 100, 100, 255});
    processor->setAssetTexture(assetTexture(64, [](int x, int y) {
        const bool border = std::min({x, y, 63 - x, 63 - y}) < 8;
        return cv::Vec4b(0, 0, 0, border ? 0 : 128);
    }));
    const struct {
        double frameWidth;
        int darkUpTo, clearFrom;
    } widths[] = {{0, 6, 10}, {1, 11, 14}, {-1, 2, 5}};
    for (const auto& w : widths) {
        processor->setFrameWidth(w.frameWidth);
        const cv::Mat result = processed();
        const cv::Point2i middle(64, 32);
        for (int d = 0; d <= w.darkUpTo; ++d) {
            EXPECT_EQ(result.at<cv::Vec4b>(middle.y, d)[0], 0) << w.frameWidth << " left " << d;
            EXPECT_EQ(result.at<cv::Vec4b>(middle.y, 127 - d)[0], 0) << w.frameWidth << " right " << d;
            EXPECT_EQ(result.at<cv::Vec4b>(d, middle.x)[0], 0) << w.frameWidth << " top " << d;
            EXPECT_EQ(result.at<cv::Vec4b>(63 - d, middle.x)[0], 0) << w.frameWidth << " bottom " << d;
        }
        for (int d = w.clearFrom; d < 32; ++d) {
            EXPECT_EQ(result.at<cv::Vec4b>(middle.y, d)[0], 100) << w.frameWidth << " left " << d;
            EXPECT_EQ(result.at<cv::Vec4b>(d, middle.x)[0], 100) << w.frameWidth << " top " << d;
        }
    }

    // Above the neutral level the mask lightens in proportion, up to white.
    processor->setFrameWidth(0);
    processor->setAssetTexture(assetTexture(8, [](int x, int) { return cv::Vec4b(0, 0, 0, x < 4 ? 255 : 192); }));
    const cv::Mat result = processed();
    EXPECT_EQ(result.at<cv::Vec4b>(32, 10)[0], 255);
    // 100 + (255 - 100) x (192 - 128) / (255 - 128)
    EXPECT_NEAR(result.at<cv::Vec4b>(32, 117)[0], 100 + 155 * 64.0 / 127, 1);
}

TEST_P(MVAnalogFilmProcessorTest, ToneAndSaturationFollowTheirFormulas) {
    makeProcessor({40, 30});
    // Exposure 1 doubles every level.
    processor->setExposure(1);
    EXPECT_LE(difference(processed(), mapChannels(photo, [](double v, int) { return std::min(2 * v, 1.0); })).max, 1);
    processor->setExposure(0);
    processor->setOffset(-1);
    EXPECT_LE(difference(processed(), mapChannels(photo, [](double, int) { return 0.0; })).max, 0);
    processor->setOffset(0);

    // Saturation -1 leaves the Rec. 601 luma in every channel.
    processor->setSaturation(-1);
    cv::Mat grey = photo.clone();
    grey.forEach<cv::Vec4b>([](cv::Vec4b& p, const int*) {
        const auto luma = cv::saturate_cast<uchar>(std::round(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]));
        p = cv::Vec4b(luma, luma, luma, p[3]);
    });
    EXPECT_LE(difference(processed(), grey).max, 1);
}

// W3C soft light of a backdrop b under a source s.
double softLight(double b, double s) {
    if (s <= 0.5) return b - (1 - 2 * s) * b * (1 - b);
    const double d = b <= 0.25 ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
    return b + (2 * s - 1) * (d - b);
}

TEST_P(MVAnalogFilmProcessorTest, GradientTintsInSoftLightWithoutRebuildingTheToneForItsIntensity) {
    makeProcessor({40, 30});
    processed();
    const auto toneAfterFirstPass = processor->auxiliaryTextures().at("colorGradientTexture");

    // The intensity is a uniform: the next pass keeps the tone texture.
    processor->setColorGradientIntensity(0.6);
    processed();
    EXPECT_EQ(processor->auxiliaryTextures().at("colorGradientTexture"), toneAfterFirstPass);

    // A new gradient is sampled into the other texture at the next pass, with the identity tone.
    const MVVector3 tint{0.8f, 0.4f, 0.2f};
    processor->setColorGradient(std::make_shared<MVColorGradient>(
        MVColorGradient::ControlPoints{MVColorGradientControlPoint::controlPointWithPosition(0, tint),
                                       MVColorGradientControlPoint::controlPointWithPosition(1, tint)}));
    const cv::Mat result = processed();
    const auto toneTexture = processor->auxiliaryTextures().at("colorGradientTexture");
    EXPECT_NE(toneTexture, toneAfterFirstPass);
    const cv::Mat table = toneTexture->image();
    ASSERT_EQ(table.size(), cv::Size(256, 1));
    for (int i = 0; i < 256; i += 51)
        EXPECT_EQ(table.at<cv::Vec4b>(0, i), cv::Vec4b(204, 102, 51, static_cast<uchar>(i))) << i;

    const double tints[] = {204 / 255.0, 102 / 255.0, 51 / 255.0};
    const cv::Mat expected =
        mapChannels(photo, [&](double v, int c) { return v + 0.6 * (softLight(v, tints[c]) - v); });
    EXPECT_LE(difference(result, expected).max, 1);

    // No gradient samples the black-to-white ramp.
    processor->setColorGradient(nullptr);
    processed();
    const cv::Mat ramp = processor->auxiliaryTextures().at("colorGradientTexture")->image();
    for (int i = 0; i < 256; ++i) {
        const auto level = static_cast<uchar>(i);
        ASSERT_EQ(ramp.at<cv::Vec4b>(0, i), cv::Vec4b(level, level, level, level)) << i;
    }
}

TEST_P(MVAnalogFilmProcessorTest, FadeWashesTheShadowsTowardsTheGradient) {
    makeProcessor({40, 30});
    const MVVector3 tint{0.9f, 0.7f, 0.3f};
    processor->setColorGradient(std::make_shared<MVColorGradient>(
        MVColorGradient::ControlPoints{MVColorGradientControlPoint::controlPointWithPosition(0, tint),
                                       MVColorGradientControlPoint::controlPointWithPosition(1, tint)}));
    processor->setColorGradientFade(0.8);
    const double tints[] = {230 / 255.0, 179 / 255.0, 77 / 255.0};
    cv::Mat expected = photo.clone();
    expected.forEach<cv::Vec4b>([&](cv::Vec4b& p, const int*) {
        const double luma = (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) / 255;
        for (int c = 0; c < 3; ++c) {
            const double v = p[c] / 255.0;
            p[c] = cv::saturate_cast<uchar>(std::round(255 * (v + 0.8 * 0.5 * (1 - luma) * (tints[c] - v))));
        }
    });
    EXPECT_LE(difference(processed(), expected).max, 1);
}

TEST_P(MVAnalogFilmProcessorTest, GrainAddsItsDeviationFromMidGrey) {
    makeProcessor({32, 16});
    cv::Mat grain(16, 32, CV_8UC1);
    cv::randu(grain, 60, 200);
    processor->setGrainTexture(MVTexture::textureWithImage(grain));
    processor->setGrainAmplitude(0.5);
    const cv::Mat result = processed();
    cv::Mat expected = photo.clone();
    expected.forEach<cv::Vec4b>([&](cv::Vec4b& p, const int* position) {
        const double g = (grain.at<uchar>(position[0], position[1]) - 128) * 0.5;
        for (int c = 0; c < 3; ++c) p[c] = cv::saturate_cast<uchar>(std::round(p[c] + g));
    });
    EXPECT_LE(difference(result, expected).max, 1);
}

TEST_P(MVAnalogFilmProcessorTest, StructureAddsTheSmoothLocalContrastDifference) {
    makeProcessor({64, 48});
    for (double structure : {1.0, -0.5}) {
        processor->setStructure(structure);
        const cv::Mat result = processed();
        const cv::Mat details =
            MVLocalContrastDetails::floatImageOfTexture(*processor->auxiliaryTextures().at("detailsTexture"));
        ASSERT_EQ(details.size(), photo.size());
        cv::Mat expected = photo.clone();
        expected.forEach<cv::Vec4b>([&](cv::Vec4b& p, const int* position) {
            const double shift = structure * details.at<float>(position[0], position[1]);
            for (int c = 0; c < 3; ++c)
                p[c] = cv::saturate_cast<uchar>(std::round(255 * std::clamp(p[c] / 255.0 + shift, 0.0, 1.0)));
        });
        EXPECT_LE(difference(result, expected).max, 1) << structure;
        EXPECT_GT(difference(result, photo).mean, 1) << structure;
    }
}

TEST_P(MVAnalogFilmProcessorTest, VignetteDarkensOrLightensWhereItsMaskRises) {
    makeFlatProcessor({64, 48}, {100, 100, 100, 255});
    const cv::Point centre(32, 24), edge(0, 24), corner(0, 0);
    const struct {
        double intensity;
        int atEdge;
    } intensities[] = {{-1, 13}, {-0.5, 35}, {1, 255}};  // three stops, one and a half, white
    for (const auto& v : intensities) {
        processor->setVignetteIntensity(v.intensity);
        const cv::Mat result = processed();
        EXPECT_EQ(result.at<cv::Vec4b>(centre)[0], 100) << v.intensity;
        EXPECT_NEAR(result.at<cv::Vec4b>(edge)[0], v.atEdge, 1) << v.intensity;
        EXPECT_NEAR(result.at<cv::Vec4b>(corner)[0], v.atEdge, 1) << v.intensity;
    }
    // At spread 0 the vignette withdraws into the corners: the middle of each edge is left alone.
    processor->setVignetteSpread(0);
    const cv::Mat result = processed();
    EXPECT_EQ(result.at<cv::Vec4b>(edge)[0], 100);
    EXPECT_EQ(result.at<cv::Vec4b>(centre)[0], 100);
}

TEST_P(MVAnalogFilmProcessorTest, InputModelRoundTripsThroughItsSetters) {
    makeProcessor({32, 32});
    const auto asset = rgbaTexture({64, 64});
    pf::Dictionary model = processor->inputModel();
    model.set(pf::Value("saturation"), pf::Value(0.5));
    model.set(pf::Value("lightLeakRotation"), pf::Value(std::uint64_t{2}));
    model.set(pf::Value("lightLeakIntensity"), pf::Value(0.4));
    model.set(pf::Value("assetTexture"), pf::Value(asset));
    processor->setInputModel(model);
    EXPECT_EQ(processor->saturation(), 0.5);
    EXPECT_DOUBLE_EQ(uniform("saturation"), 1.75);
    EXPECT_EQ(processor->lightLeakRotation(), 2u);
    const glm::mat2 turned = GLKMatrix2Value(processor->objectForKeyedSubscript("lightLeakRotation"));
    EXPECT_NEAR(turned[0][0], -1, 1e-6);
    EXPECT_NEAR(turned[1][1], -1, 1e-6);
    EXPECT_EQ(processor->assetTexture(), asset);
    EXPECT_EQ(processor->auxiliaryTextures().at("assetTexture"), asset);
    EXPECT_EQ(processor->inputModel(), model);

    // Back at the defaults, the photo passes through again.
    processor->resetInputModel();
    EXPECT_EQ(processor->saturation(), 0);
    EXPECT_NE(processor->assetTexture(), asset);
    EXPECT_LE(difference(processed(), photo).max, 1);
}

// A tiling grain of strong noise about the neutral level.
std::shared_ptr<MVTexture> noisyTilingGrain() {
    cv::Mat grain(16, 16, CV_8UC1);
    cv::RNG(5).fill(grain, cv::RNG::NORMAL, 128, 40);
    auto texture = MVTexture::textureWithImage(grain);
    texture->setWrap(MVFilmProcessor::kRepeatWrap);
    return texture;
}

// Every kind of layer a drag keeps: grain, a darkening vignette, a light leak of `leak` and a frame
// from `asset`, and structure.
void setKeptLayers(MVAnalogFilmProcessor& p, const std::shared_ptr<MVTexture>& grain,
                   const std::shared_ptr<MVTexture>& asset, double leak) {
    p.setGrainTexture(grain);
    p.setGrainAmplitude(0.3);
    p.setVignetteIntensity(-0.6);
    p.setAssetTexture(asset);
    p.setLightLeakIntensity(leak);
    p.setFrameWidth(0.3);
    p.setStructure(0.4);
}

// Without a mask the layers a drag keeps hold the grain's offset alone, and the drag frame mixes
// nothing back over the photo: with a light leak and without, frames of a tone, structure,
// saturation or tint drag are a fresh processor's frames within a level, from the same kept layers.
TEST_P(MVAnalogFilmProcessorTest, UnmaskedDragFramesFromTheKeptLayersEqualFreshFrames) {
    if (!MVGLContext::currentContext()->canRenderToHalfFloatTextures())
        GTEST_SKIP() << "no half-float rendering: drags draw the whole pass";
    makeProcessor({96, 64});
    const auto grain = noisyTilingGrain();
    // A leak that varies by channel and position, and a frame mask that darkens and lightens.
    const auto asset = assetTexture(32, [](int x, int y) {
        return cv::Vec4b(8 * x, 6 * y, 250 - 7 * x, (x + y) % 5 == 0 ? 30 : 128 + (x * y) % 120);
    });
    // Inside the photo, scaled down: the source is filtered, and the frame lies along the edges.
    const cv::Rect2d visible(1.5, 1, 92, 61);
    const cv::Size screenSize(70, 45);
    using Setter = std::function<void(MVAnalogFilmProcessor&)>;
    struct Case {
        const char* name;
        double leak;
    };
    for (const Case& c : {Case{"no leak", 0.0}, Case{"a light leak", 0.7}}) {
        SCOPED_TRACE(c.name);
        std::vector<Setter> applied{[&](MVAnalogFilmProcessor& p) {
            setKeptLayers(p, grain, asset, c.leak);
            p.setLightLeakRotation(1);
            p.setColorGradientIntensity(0.5);
        }};
        const auto fresh = [&] {
            MVAnalogFilmProcessor p(input, rgbaTexture(photo.size()));
            for (const auto& set : applied) set(p);
            cv::Mat frame = drawnOnScreen(p, screenSize, visible);
            EXPECT_FALSE(p.holdsPositionCache());
            return frame;
        };
        MVAnalogFilmProcessor dragged(input, rgbaTexture(photo.size()));
        applied.front()(dragged);
        cv::Mat frame = drawnOnScreen(dragged, screenSize, visible);
        EXPECT_LE(difference(drawnOnScreen(dragged, screenSize, visible), frame).max, 1);
        ASSERT_TRUE(dragged.holdsPositionCache());
        const MVTexture* kept = dragged.positionCacheTexture().get();
        const std::pair<const char*, Setter> drags[] = {
            {"brightness", [](MVAnalogFilmProcessor& p) { p.setBrightness(0.4); }},
            {"structure", [](MVAnalogFilmProcessor& p) { p.setStructure(-0.8); }},
            {"saturation", [](MVAnalogFilmProcessor& p) { p.setSaturation(0.6); }},
            {"tint", [](MVAnalogFilmProcessor& p) { p.setColorGradientIntensity(1); }},
            {"fade", [](MVAnalogFilmProcessor& p) { p.setColorGradientFade(0.8); }},
        };
        for (const auto& [name, set] : drags) {
            applied.push_back(set);
            set(dragged);
            const cv::Mat next = drawnOnScreen(dragged, screenSize, visible);
            EXPECT_GT(difference(next, frame).max, 2) << name << " changes nothing to see";
            EXPECT_LE(difference(next, fresh()).max, 1) << name;
            EXPECT_TRUE(dragged.holdsPositionCache()) << name;
            EXPECT_EQ(dragged.positionCacheTexture().get(), kept) << name;
            frame = next;
        }
    }
}

// A drag frame over a screen wider than 2048 pixels, past which half floats no longer tell one
// pixel from the next, is the fresh frame at every pixel of a noisy photo, also drawn into part of
// a larger framebuffer: each kept value comes back from its own texel, and from its packed form
// within a fraction of a level, and the dither falls where the fresh frame puts it, so that a
// value is a level off only where it lies at a rounding edge. Kept layers in full floats leave
// under one value in 75 a level off (a packing that truncates, or keeps 11 bits of an offset, one
// in 55; a dither kept for pixels elsewhere, one in 4); in half floats about one in 35.
TEST_P(MVAnalogFilmProcessorTest, DragFramesOfAWideScreenEqualFreshFramesAtEveryPixel) {
    if (!MVGLContext::currentContext()->canRenderToHalfFloatTextures())
        GTEST_SKIP() << "no half-float rendering: drags draw the whole pass";
    const cv::Size size(2200, 40);
    photo = cv::Mat(size, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    cv::Mat colour(size, CV_8UC3);
    cv::RNG(3).fill(colour, cv::RNG::UNIFORM, 0, 256);
    cv::mixChannels(colour, photo, std::vector<int>{0, 0, 1, 1, 2, 2});
    input = MVTexture::textureWithImage(photo);
    const auto grain = noisyTilingGrain();
    const auto asset = assetTexture(64, [](int x, int y) {
        return cv::Vec4b(4 * x, 3 * y + x, 250 - 3 * x, 60 + 3 * (x + y));
    });
    const cv::Rect2d visible(60, 2, 2100, 36);
    const cv::Size screenSize(2100, 36);
    struct Case {
        double leak;
        cv::Point origin;  // of the viewport the screen is drawn in
    };
    for (const Case& c : {Case{0.0, {0, 0}}, Case{0.7, {0, 0}}, Case{0.0, {11, 7}}, Case{0.7, {11, 7}}}) {
        SCOPED_TRACE(testing::Message() << "leak " << c.leak << ", viewport at " << c.origin);
        const auto look = [&](MVAnalogFilmProcessor& p) {
            setKeptLayers(p, grain, asset, c.leak);
            p.setBrightness(0.2);
        };
        const auto onScreen = [&](MVAnalogFilmProcessor& p) {
            auto screen = rgbaTexture(screenSize + cv::Size(c.origin));
            auto fbo = MVFbo::fboWithTexture(screen);
            fbo->clearWithColor({0, 0, 0, 0});
            fbo->bindAndDrawOnScreen([&] {
                glViewport(c.origin.x, c.origin.y, screenSize.width, screenSize.height);
                p.processToFramebufferWithSize(cv::Size2d(screenSize), visible);
            });
            return screen->image();
        };
        MVAnalogFilmProcessor dragged(input, rgbaTexture(size));
        look(dragged);
        onScreen(dragged);
        onScreen(dragged);
        ASSERT_TRUE(dragged.holdsPositionCache());
        dragged.setBrightness(-0.3);
        const cv::Mat frame = onScreen(dragged);
        MVAnalogFilmProcessor fresh(input, rgbaTexture(size));
        look(fresh);
        fresh.setBrightness(-0.3);
        const Difference d = difference(frame, onScreen(fresh));
        EXPECT_LE(d.max, 1);
        EXPECT_LT(d.mean, MVGLContext::currentContext()->canRenderToFloatTextures() ? 0.013 : 0.04);
    }
}

}  // namespace
