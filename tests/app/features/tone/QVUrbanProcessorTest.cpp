#include "app/features/tone/QVUrbanProcessor.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/processors/framework/MVPartialProcessing.h"
#include "MVKit/MVException.h"
#include "app/feature/items/QVFeaturePresetItem.h"
#include "app/feature/model/QVProcessorPresets.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/features/tone/QVUrbanFsh.h"
#include "app/features/tone/QVUrbanVsh.h"
#include "platform/foundation/Bundle.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/app/vg/rendering/QVVGRenderingTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVUrbanProcessorTest_ {

bool urbanLogged(CapturingLogTarget& log, const std::string& part) {
    for (const std::string& line : log.lines())
        if (line.find(part) != std::string::npos) return true;
    return false;
}

std::shared_ptr<MVTexture> greyTexture(cv::Size size, double value) {
    return MVTexture::textureWithImage(cv::Mat(size, CV_8U, cv::Scalar(value)));
}

class QVUrbanProcessorTest : public gputest::GPUTest3 {
protected:
    void SetUp() override {
        GPUTest3::SetUp();
        QVToneFeaturesRegisterClasses();
        make({3000, 2000});
    }
    void make(cv::Size size) {
        input = MVTexture::byteRGBATextureWithSize(size);
        output = MVTexture::byteRGBATextureWithSize(size);
        processor = std::make_shared<QVUrbanProcessor>(input, output, greyTexture({4, 4}, 128), greyTexture({4, 4}, 255));
    }
    MVVector2 vector2(const char* uniform) { return MVVector2Value(processor->objectForKeyedSubscript(uniform)); }

    std::shared_ptr<MVTexture> input, output;
    std::shared_ptr<QVUrbanProcessor> processor;
};

TEST_F(QVUrbanProcessorTest, DefaultsAndTheThresholdMaskFormat) {
    EXPECT_EQ(QVUrbanProcessor::inputModelPropertyKeys()->front(), "urbanTextureName");
    EXPECT_FALSE(QVUrbanProcessor::isPassthroughForDefaultInputModel());
    EXPECT_DOUBLE_EQ(processor->threshold(), 0.5);
    EXPECT_DOUBLE_EQ(processor->opacity(), 1);
    EXPECT_EQ(processor->aboveThresholdColor(), (MVVector3{1, 1, 1}));
    EXPECT_EQ(processor->belowThresholdColor(), (MVVector3{0, 0, 0}));
    EXPECT_EQ(processor->blendMode().value(), QVUrbanBlendModeNormal);
    EXPECT_FALSE(processor->smoothTexture()) << "built by the first processing call";

    // No texture: the 1×1 transparent texture, which tiles over the photo's 1024-normalised size.
    EXPECT_FALSE(processor->urbanTextureName());
    EXPECT_EQ(processor->urbanTexture()->size(), cv::Size2d(1, 1));
    EXPECT_TRUE(processor->objectForKeyedSubscript(QVUrbanVsh::tileableMapping()).boolValue());
    EXPECT_EQ(vector2(QVUrbanVsh::urbanScaling()), (MVVector2{1024, 683}));
    EXPECT_EQ(processor->objectForKeyedSubscript(QVUrbanFsh::blackDetails()).intValue(), 1);
    EXPECT_FLOAT_EQ(processor->objectForKeyedSubscript(QVUrbanFsh::detailsNoise()).floatValue(), 100);

    const std::string reason = gputest::reasonOf<MVInvalidArgumentException>([&] {
        QVUrbanProcessor(input, output, MVTexture::byteRGBATextureWithSize({4, 4}), greyTexture({4, 4}, 255));
    });
    EXPECT_NE(reason.find("[thresholdMask.pixelFormat isEqual:$(MVGLPixelFormatR8Unorm)]"), std::string::npos)
        << reason;
}

// The bundle's textures: power-of-two ones tile by the photo's 1024-normalised size, the poster
// wall (1536 × 1024) covers the photo once; a turn of 90° gives the aspect ratio and matrix of
// the worked example.
TEST_F(QVUrbanProcessorTest, TextureMappingRotationAndDetails) {
    const struct {
        const char* name;
        bool tiles;
        MVVector2 scaling;
        unsigned wrap;
    } cases[] = {{"UrbanConcrete.png", true, {2.0f, 1.333984375f}, QVUrbanProcessor::kRepeatWrap},
                 {"UrbanBricks.png", true, {4.0f, 683.0f / 256}, QVUrbanProcessor::kRepeatWrap},
                 {"UrbanPosterWall.png", false, {1, 1}, QVUrbanProcessor::kClampToEdgeWrap}};
    for (const auto& c : cases) {
        processor->setUrbanTextureName(std::string(c.name));
        ASSERT_EQ(processor->urbanTextureName(), c.name);
        EXPECT_EQ(QVUrbanProcessor::isTileableTexture(*processor->urbanTexture()), c.tiles) << c.name;
        EXPECT_EQ(processor->objectForKeyedSubscript(QVUrbanVsh::tileableMapping()).boolValue(), c.tiles) << c.name;
        EXPECT_EQ(vector2(QVUrbanVsh::urbanScaling()), c.scaling) << c.name;
        EXPECT_EQ(processor->urbanTexture()->wrap(), c.wrap) << c.name;
    }
    EXPECT_DOUBLE_EQ(processor->urbanTextureAspectRatio(), 1.5);
    EXPECT_FLOAT_EQ(processor->objectForKeyedSubscript(QVUrbanVsh::aspectRatio()).floatValue(), 1);

    processor->setUrbanTextureName(std::string("UrbanConcrete.png"));
    processor->setUrbanRotation(QVUrbanRotation(QVUrbanRotation90));
    EXPECT_NEAR(processor->objectForKeyedSubscript(QVUrbanVsh::aspectRatio()).floatValue(), 2.0 / 3, 1e-6);
    const glm::mat2 m = GLKMatrix2Value(processor->objectForKeyedSubscript(QVUrbanVsh::urbanRotation()));
    EXPECT_NEAR(m[0][0], 0, 1e-6);
    EXPECT_NEAR(m[0][1], -1, 1e-6);
    EXPECT_NEAR(m[1][0], 1, 1e-6);
    EXPECT_NEAR(m[1][1], 0, 1e-6);

    for (auto [smoothness, black, noise] : {std::tuple{0.0001, 0, 0.0f}, {0.0, 1, 100.0f}, {-0.5, 1, 3.40636f}}) {
        processor->setSmoothness(smoothness);
        EXPECT_EQ(processor->objectForKeyedSubscript(QVUrbanFsh::blackDetails()).intValue(), black) << smoothness;
        EXPECT_NEAR(processor->objectForKeyedSubscript(QVUrbanFsh::detailsNoise()).floatValue(), noise, 1e-4);
    }
}

// Colours out of range are refused with their condition and change nothing; a texture name raises
// the opacity to 1, none keeps it.
TEST_F(QVUrbanProcessorTest, RangesAndTheOpacityOfANewTexture) {
    processor->setBelowThresholdColor({0.2f, 0.3f, 0.4f});
    const struct {
        MVVector3 color;
        const char* condition;
    } bad[] = {{{1.2f, 0, 0}, "belowThresholdColor <= self.maxBelowThresholdColor"},
               {{-0.1f, 0.5f, 0.5f}, "belowThresholdColor >= self.minBelowThresholdColor"}};
    for (const auto& b : bad) {
        const std::string reason = gputest::reasonOf<MVInvalidArgumentException>(
            [&] { processor->setBelowThresholdColor(b.color); });
        EXPECT_NE(reason.find(b.condition), std::string::npos) << reason;
        EXPECT_EQ(processor->belowThresholdColor(), (MVVector3{0.2f, 0.3f, 0.4f}));
    }
    EXPECT_THROW(processor->setSmoothness(-1.5), MVInvalidArgumentException);
    EXPECT_THROW(processor->setThreshold(1.01), MVInvalidArgumentException);

    processor->setOpacity(0.3);
    processor->setUrbanTextureName(std::string("UrbanBricks.png"));
    EXPECT_DOUBLE_EQ(processor->opacity(), 1);
    processor->setOpacity(0.3);
    processor->setUrbanTextureName(std::nullopt);
    EXPECT_DOUBLE_EQ(processor->opacity(), 0.3);
    EXPECT_EQ(processor->urbanTexture()->size(), cv::Size2d(1, 1));
}

// Names arrive from stored models: only plain names of bundle images are taken, anything else is
// refused with a logged error and the previous texture kept, by the setter and by name; a whole
// model applies the name before the opacity, in any dictionary order.
TEST_F(QVUrbanProcessorTest, StoredNamesAreCheckedAndModelsApplyInKeyOrder) {
    processor->setUrbanTextureName(std::string("UrbanBricks.png"));
    const auto texture = processor->urbanTexture();
    for (const char* name : {"../resources/UrbanBricks.png", "en.lproj/Localizable.strings", "NoSuchTexture.png", "",
                             ".hidden.png", "/etc/passwd", "QVUrbanFeatureModel.plist"}) {
        CapturingLogTarget& log = CapturingLogTarget::shared();
        processor->setUrbanTextureName(std::string(name));
        EXPECT_EQ(processor->urbanTextureName(), "UrbanBricks.png") << name;
        EXPECT_EQ(processor->urbanTexture(), texture) << name;
        EXPECT_TRUE(urbanLogged(log, "refused")) << name;
        (void)processor->setValueForKey(pf::Value(name), "urbanTextureName");
        EXPECT_EQ(processor->urbanTexture(), texture) << name;
    }
    pf::Dictionary stored = processor->inputModel();
    stored.set("urbanTextureName", pf::Value("../../secret.png"));
    EXPECT_THROW(processor->setInputModel(stored), MVInvalidArgumentException);
    EXPECT_EQ(processor->urbanTextureName(), "UrbanBricks.png");

    // The opacity first in the dictionary, the name last: the stored opacity survives.
    pf::Dictionary reversed;
    reversed.set("opacity", pf::Value(0.4));
    reversed.set("blendMode", pf::Value::fromStruct(QVUrbanBlendMode(QVUrbanBlendModeScreen)));
    reversed.set("urbanRotation", pf::Value::fromStruct(QVUrbanRotation(QVUrbanRotation270)));
    for (const auto& [key, value] : processor->defaultInputModel())
        if (!reversed.contains(key) && key != pf::Value("urbanTextureName")) reversed.set(key, value);
    reversed.set("urbanTextureName", pf::Value("UrbanConcrete.png"));
    ASSERT_EQ(reversed.keys().back(), pf::Value("urbanTextureName"));
    auto restored = std::make_shared<QVUrbanProcessor>(input, output, greyTexture({4, 4}, 128), greyTexture({4, 4}, 255));
    restored->setInputModel(reversed);
    EXPECT_EQ(restored->urbanTextureName(), "UrbanConcrete.png");
    EXPECT_DOUBLE_EQ(restored->opacity(), 0.4);
    EXPECT_EQ(restored->blendMode().value(), QVUrbanBlendModeScreen);
    EXPECT_EQ(restored->urbanRotation().value(), QVUrbanRotation270);
}

// A preset's threshold follows its intensity alone: 0.3 + 0.4 t from the base 0; its opacity,
// listed before its texture, survives the texture's choice.
TEST_F(QVUrbanProcessorTest, PresetThresholdFollowsTheIntensity) {
    pf::Dictionary stored;
    stored.set("threshold", pf::Value(0.9));
    stored.set("opacity", pf::Value(0.6));
    stored.set("urbanTextureName", pf::Value("UrbanBricks.png"));
    qv_setPreset(*processor, QVFeaturePresetItem::presetWithKey("Bricks", stored, 1));
    for (auto [t, threshold] : {std::pair{0.25, 0.4}, {0.0, 0.3}, {1.0, 0.7}}) {
        qv_setPresetIntensity(*processor, t);
        EXPECT_NEAR(processor->threshold(), threshold, 1e-12) << t;
    }
    EXPECT_EQ(processor->urbanTextureName(), "UrbanBricks.png");
    EXPECT_DOUBLE_EQ(processor->opacity(), 0.6);
}

// The smooth texture: built once per input generation, at the size rule's size, red the
// luminance blurred by a 5 × 5 Gaussian (σ 1, reflect-101) and green that blurred again, checked
// against a direct convolution written here over the CPU luminance of a real photograph.
cv::Mat directGaussian(const cv::Mat& source) {
    double weights[5], sum = 0;
    for (int i = 0; i < 5; ++i) sum += weights[i] = std::exp(-(i - 2) * (i - 2) / 2.0);
    for (double& w : weights) w /= sum;
    auto reflect = [](int p, int n) {
        while (p < 0 || p >= n) p = p < 0 ? -p : 2 * n - 2 - p;
        return p;
    };
    cv::Mat out(source.size(), CV_8U);
    for (int y = 0; y < source.rows; ++y)
        for (int x = 0; x < source.cols; ++x) {
            double v = 0;
            for (int j = 0; j < 5; ++j)
                for (int i = 0; i < 5; ++i)
                    v += weights[j] * weights[i] *
                         source.at<std::uint8_t>(reflect(y + j - 2, source.rows), reflect(x + i - 2, source.cols));
            out.at<std::uint8_t>(y, x) = cv::saturate_cast<std::uint8_t>(v);
        }
    return out;
}

TEST_F(QVUrbanProcessorTest, SmoothTextureIsTheBlurredLuminanceRebuiltOnlyForANewInput) {
    const cv::Mat photo = vgrendertest::photo({240, 160}, "photos/building.jpg");
    input = MVMMTexture::makeWithImage(photo);
    output = MVMMTexture::makeWithPropertiesOf(*input);
    processor = std::make_shared<QVUrbanProcessor>(input, output, greyTexture({120, 80}, 128), greyTexture({4, 4}, 255));
    processor->process();
    processor->process();
    EXPECT_EQ(processor->smoothTextureBuildCount(), 1u);
    ASSERT_TRUE(processor->smoothTexture());
    EXPECT_EQ(processor->smoothTexture()->size(), cv::Size2d(240, 160));

    cv::Mat luminance(photo.size(), CV_8U);
    for (int y = 0; y < photo.rows; ++y)
        for (int x = 0; x < photo.cols; ++x) {
            const cv::Vec4b p = photo.at<cv::Vec4b>(y, x);
            luminance.at<std::uint8_t>(y, x) = cv::saturate_cast<std::uint8_t>(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]);
        }
    const cv::Mat once = directGaussian(luminance), twice = directGaussian(once);
    std::vector<cv::Mat> channels;
    cv::split(processor->smoothTexture()->image(), channels);
    double worstRed = 0, worstGreen = 0;
    cv::minMaxLoc(cv::abs(channels[0] - once) + cv::abs(once - channels[0]), nullptr, &worstRed);
    cv::minMaxLoc(cv::abs(channels[1] - twice) + cv::abs(twice - channels[1]), nullptr, &worstGreen);
    EXPECT_LE(worstRed, 2) << "one 8-bit level for the GPU luminance, one for the blur";
    EXPECT_LE(worstGreen, 3);

    // Writing the input renews its generation: the next call builds again, once.
    input->clearWithColor(MVVector4{0.2f, 0.4f, 0.6f, 1});
    processor->process();
    processor->process();
    EXPECT_EQ(processor->smoothTextureBuildCount(), 2u);

    // The size rule for a large photo.
    make({4032, 3024});
    processor->process();
    EXPECT_EQ(processor->smoothTexture()->size(), cv::Size2d(512, 384));
}

// ---- Pixels ----

class QVUrbanProcessorPixelsTest : public gputest::GPUTest {};
INSTANTIATE_GPU_TEST(QVUrbanProcessorPixelsTest);

// The backdrop as the shader forms it at realism 1 with a vanishing smoothness: the gradient from
// the lower to the upper colour at the pixel's luminance.
cv::Mat gradientBackdrop(const cv::Mat& photo, MVVector3 below, MVVector3 above) {
    cv::Mat out(photo.size(), CV_8UC4);
    for (int y = 0; y < photo.rows; ++y)
        for (int x = 0; x < photo.cols; ++x) {
            const cv::Vec4b p = photo.at<cv::Vec4b>(y, x);
            const double l = (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) / 255;
            out.at<cv::Vec4b>(y, x) =
                cv::Vec4b(cv::saturate_cast<std::uint8_t>(255 * (below.x + (above.x - below.x) * l)),
                          cv::saturate_cast<std::uint8_t>(255 * (below.y + (above.y - below.y) * l)),
                          cv::saturate_cast<std::uint8_t>(255 * (below.z + (above.z - below.z) * l)), 255);
        }
    return out;
}

struct UrbanModeCase {
    std::uint64_t mode;
    cairo_operator_t op;  // CAIRO_OPERATOR_CLEAR: by hand
};

// W3C Compositing and Blending over an opaque backdrop: Cairo's separable operators, and plus
// lighter and plus darker by hand as min(1, Cb + Cs) and max(0, Cb + Cs − 1) inside source-over.
cv::Mat w3cBlend(const UrbanModeCase& mode, const cv::Mat& back, const cv::Mat& source) {
    if (mode.op != CAIRO_OPERATOR_CLEAR) {
        auto target = vgrendertest::cairoSurfaceWithImage(back);
        auto layer = vgrendertest::cairoSurfaceWithImage(source);
        cairo_t* cr = cairo_create(target.get());
        cairo_set_operator(cr, mode.op);
        cairo_set_source_surface(cr, layer.get(), 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        return vgrendertest::imageWithCairoSurface(target.get());
    }
    cv::Mat out(back.size(), CV_8UC4);
    for (int y = 0; y < back.rows; ++y)
        for (int x = 0; x < back.cols; ++x) {
            const cv::Vec4b b = back.at<cv::Vec4b>(y, x), s = source.at<cv::Vec4b>(y, x);
            const double as = s[3] / 255.0;
            cv::Vec4b o;
            for (int c = 0; c < 3; ++c) {
                const double cb = b[c] / 255.0, cs = as > 0 ? s[c] / 255.0 / as : 0;
                const double blended =
                    mode.mode == QVUrbanBlendModePlusLighter ? std::min(1.0, cb + cs) : std::max(0.0, cb + cs - 1);
                o[c] = cv::saturate_cast<std::uint8_t>(255 * (as * blended + (1 - as) * cb));
            }
            o[3] = 255;
            out.at<cv::Vec4b>(y, x) = o;
        }
    return out;
}

// Each of the eleven blend modes over a real photograph, against the W3C formulas: a photo 1024
// wide puts every pixel on one texel of the tiling texture (at (x + 128, y + 128) modulo 256 for
// the 256-texel bricks), so the reference reads the texture directly.
TEST_P(QVUrbanProcessorPixelsTest, BlendModesFollowTheW3CFormulas) {
    QVToneFeaturesRegisterClasses();
    const cv::Size size(1024, 512);
    const cv::Mat photo = vgrendertest::photo(size, "photos/building.jpg");
    auto input = MVMMTexture::makeWithImage(photo);
    auto output = MVMMTexture::makeWithPropertiesOf(*input);
    auto processor = std::make_shared<QVUrbanProcessor>(input, output, greyTexture({512, 256}, 128),
                                                        greyTexture({4, 4}, 255));
    const MVVector3 below{0.9f, 0.2f, 0.1f}, above{0.1f, 0.6f, 1.0f};
    processor->setBelowThresholdColor(below);
    processor->setAboveThresholdColor(above);
    processor->setRealism(1);
    processor->setSmoothness(0.0001);
    processor->setUrbanTextureName(std::string("UrbanBricks.png"));
    const double opacity = 0.6;
    processor->setOpacity(opacity);

    const cv::Mat bricks = cv::imread(pf::Bundle::main().pathForResource("UrbanBricks.png")->string(), cv::IMREAD_COLOR);
    ASSERT_EQ(bricks.size(), cv::Size(256, 256));
    const cv::Rect area(300, 100, 200, 150);
    cv::Mat source(area.size(), CV_8UC4);
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x) {
            const cv::Vec3b t = bricks.at<cv::Vec3b>((area.y + y + 128) % 256, (area.x + x + 128) % 256);
            const auto a = [&](int c) { return cv::saturate_cast<std::uint8_t>(t[c] * opacity); };
            source.at<cv::Vec4b>(y, x) = cv::Vec4b(a(2), a(1), a(0), cv::saturate_cast<std::uint8_t>(255 * opacity));
        }
    const cv::Mat back = gradientBackdrop(photo(area), below, above);

    const UrbanModeCase modes[] = {
        {QVUrbanBlendModeNormal, CAIRO_OPERATOR_OVER},         {QVUrbanBlendModeDarken, CAIRO_OPERATOR_DARKEN},
        {QVUrbanBlendModeMultiply, CAIRO_OPERATOR_MULTIPLY},   {QVUrbanBlendModeHardLight, CAIRO_OPERATOR_HARD_LIGHT},
        {QVUrbanBlendModeSoftLight, CAIRO_OPERATOR_SOFT_LIGHT}, {QVUrbanBlendModeLighten, CAIRO_OPERATOR_LIGHTEN},
        {QVUrbanBlendModeScreen, CAIRO_OPERATOR_SCREEN},       {QVUrbanBlendModeColorBurn, CAIRO_OPERATOR_COLOR_BURN},
        {QVUrbanBlendModeOverlay, CAIRO_OPERATOR_OVERLAY},     {QVUrbanBlendModePlusLighter, CAIRO_OPERATOR_CLEAR},
        {QVUrbanBlendModePlusDarker, CAIRO_OPERATOR_CLEAR}};
    for (const auto& mode : modes) {
        processor->setBlendMode(QVUrbanBlendMode(mode.mode));
        processor->process();
        const cv::Mat got = output->image()(area);
        const auto d = vgrendertest::imageDifference(got, w3cBlend(mode, back, source), 4);
        EXPECT_LE(d.maximum, 8) << QVUrbanBlendMode(mode.mode).name().value_or("?");
        EXPECT_LE(d.pixelsAbove, area.area() / 100) << QVUrbanBlendMode(mode.mode).name().value_or("?");
    }
}

// The two colours split at the threshold, shifted by the threshold mask (white: all below, black:
// all above, mid grey: the luminance against the threshold); the user's mask keeps the photo; a
// sub-rectangle processed alone matches the whole.
TEST_P(QVUrbanProcessorPixelsTest, ThresholdMaskShiftsTheSplitAndTheMaskKeepsThePhoto) {
    QVToneFeaturesRegisterClasses();
    const cv::Size size(160, 120);
    const cv::Mat photo = vgrendertest::photo(size, "photos/fruits.jpg");
    auto input = MVMMTexture::makeWithImage(photo);
    auto output = MVMMTexture::makeWithPropertiesOf(*input);
    cv::Mat userMask(size, CV_8U, cv::Scalar(255));
    userMask(cv::Rect(0, 0, 40, 120)).setTo(0);
    auto thresholdMask = MVMMTexture::makeWithImage(cv::Mat(cv::Size(80, 60), CV_8U, cv::Scalar(128)));
    auto processor = std::make_shared<QVUrbanProcessor>(input, output, thresholdMask,
                                                        MVTexture::textureWithImage(userMask));
    const MVVector3 below{0.8f, 0.1f, 0.2f}, above{0.95f, 0.9f, 0.6f};
    processor->setBelowThresholdColor(below);
    processor->setAboveThresholdColor(above);
    processor->setSmoothness(0.0001);
    processor->process();
    const cv::Mat split = output->image();
    const cv::Vec4b belowPixel(204, 26, 51, 255), abovePixel(242, 230, 153, 255);
    int checked = 0;
    for (int y = 0; y < size.height; ++y)
        for (int x = 40; x < size.width; ++x) {
            const cv::Vec4b p = photo.at<cv::Vec4b>(y, x);
            const double l = (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) / 255;
            if (std::abs(l - 0.5) < 0.03) continue;
            const cv::Vec4b expected = l < 0.5 ? belowPixel : abovePixel;
            ASSERT_LE(cv::norm(split.at<cv::Vec4b>(y, x), expected, cv::NORM_INF), 2) << x << "," << y;
            ++checked;
        }
    EXPECT_GT(checked, size.area() / 2);
    EXPECT_LE(cv::norm(split(cv::Rect(0, 0, 40, 120)), photo(cv::Rect(0, 0, 40, 120)), cv::NORM_INF), 1)
        << "the user's mask keeps the photo";

    // A sub-rectangle alone gives the same pixels.
    output->clearWithColor(MVVector4{0, 0, 0, 0});
    const cv::Rect rect(50, 30, 70, 50);
    dynamic_cast<MVPartialProcessing&>(*processor).processInRect(rect);
    EXPECT_LE(cv::norm(output->image()(rect), split(rect), cv::NORM_INF), 1);

    for (auto [grey, expected] : {std::pair{255.0, belowPixel}, {0.0, abovePixel}}) {
        thresholdMask->clearWithColor(MVVector4{float(grey / 255), 0, 0, 1});
        processor->process();
        const cv::Mat shifted = output->image()(cv::Rect(40, 0, 120, 120));
        for (int y = 0; y < shifted.rows; y += 7)
            for (int x = 0; x < shifted.cols; x += 7) {
                // Only pure black and pure white sit on the shifted thresholds 0 and 1 themselves.
                const cv::Vec4b p = photo.at<cv::Vec4b>(y, x + 40);
                const double l = (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) / 255;
                if (l < 0.02 || l > 0.98) continue;
                ASSERT_LE(cv::norm(shifted.at<cv::Vec4b>(y, x), expected, cv::NORM_INF), 2) << grey;
            }
    }
}

// The look the screen opens with, the neutral preset as the presets provider makes it (no values,
// no intensity), over real photographs, one of them as mid-toned and dim as an indoor shot. A
// two-tone picture cannot keep a photo's tones, but a photo must stay recognisable: its mean
// luminance stays within half to one and a half times the input's (the light parts stay light,
// the picture is not swallowed by the lower colour), and its spread (standard deviation of the
// luminance) is at least 0.8 times the input's, so the picture is not flattened towards one tone.
// Near-black output (a threshold above most of the photo's tones) fails both.
TEST_P(QVUrbanProcessorPixelsTest, TheNeutralLookKeepsAnOrdinaryPhotoVisible) {
    QVToneFeaturesRegisterClasses();
    auto luminanceStatistics = [](const cv::Mat& rgba) {
        cv::Mat rgb, grey;
        cv::cvtColor(rgba, rgb, cv::COLOR_RGBA2RGB);
        cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
        cv::Scalar mean, deviation;
        cv::meanStdDev(grey, mean, deviation);
        return std::pair{mean[0] / 255, deviation[0] / 255};
    };
    for (const char* name : {"photos/fruits.jpg", "photos/leuvenA.jpg", "photos/building.jpg"}) {
        SCOPED_TRACE(name);
        const cv::Mat photo = vgrendertest::photo({480, 320}, name);
        auto input = MVMMTexture::makeWithImage(photo);
        auto output = MVMMTexture::makeWithPropertiesOf(*input);
        auto processor = std::make_shared<QVUrbanProcessor>(
            input, output, MVMMTexture::makeWithImage(cv::Mat(cv::Size(240, 160), CV_8U, cv::Scalar(128))),
            greyTexture({4, 4}, 255));
        auto neutral = QVFeaturePresetItem::presetWithKey("Neutral", pf::Dictionary(), 1);
        neutral->setIntensity(std::nullopt);
        qv_setPreset(*processor, neutral);
        EXPECT_DOUBLE_EQ(qv_presetIntensity(*processor), 0.5);
        EXPECT_DOUBLE_EQ(processor->valueForKey("defaultQv_presetIntensity")->doubleValue(), 0.5)
            << "the intensity slider goes back to where the preset opened";
        EXPECT_NEAR(processor->threshold(), 0.5, 1e-12);
        processor->process();

        const auto [inMean, inSpread] = luminanceStatistics(photo);
        const auto [outMean, outSpread] = luminanceStatistics(output->image());
        EXPECT_GE(outMean, 0.5 * inMean) << "input mean " << inMean;
        EXPECT_LE(outMean, 1.5 * inMean) << "input mean " << inMean;
        EXPECT_GE(outSpread, 0.8 * inSpread) << "input spread " << inSpread;
    }
}

}  // namespace QVUrbanProcessorTest_
}  // namespace
