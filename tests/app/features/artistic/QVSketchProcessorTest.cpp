/*
 * Tests the sketch processor from its plain number mappings up to the finished GPU pass. The table
 * tests call static functions and need no textures, while the fixture tests build a processor over
 * a resized photo, change properties, and read back uniforms, derived textures or pixels. Derived
 * textures appear when a pass runs or a brush is configured, so tests do one of these before
 * reading them. The last test works the pass out again on the CPU from the same textures and
 * settings, so a change to the shaders' arithmetic has to be made in sketchReference as well.
 */
#include "app/features/artistic/QVSketchProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/painting/brushes/MVEdgeAvoidingBrush.h"
#include "MVKit/MVException.h"
#include "app/feature/items/QVFeaturePresetItem.h"
#include "app/feature/model/QVProcessorPresets.h"
#include "app/features/artistic/QVArtisticFeatureClasses.h"
#include "app/export/QVPresetThumbnailRenderer.h"
#include "app/features/brushes/models/QVBrushModel.h"
#include "platform/foundation/Json.h"
#include "platform/runtime/JsonModelAdapter.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVSketchProcessorTest_ {

// Looks for a part of the message in each captured line. The log is shared, so callers clear it
// first or an older line could match.
bool sketchLogged(CapturingLogTarget& log, const std::string& part) {
    for (const std::string& line : log.lines())
        if (line.find(part) != std::string::npos) return true;
    return false;
}

// Stretches the photo to the given size without keeping its proportions. OpenCV reads files as
// BGR, so the channels are swapped for the textures and an opaque alpha is added.
cv::Mat sketchPhoto(int width, int height) {
    cv::Mat bgr = cv::imread(qvtest::fixturePath("photos/building.jpg").string());
    EXPECT_FALSE(bgr.empty());
    cv::Mat resized, rgba;
    cv::resize(bgr, resized, cv::Size(width, height), 0, 0, cv::INTER_AREA);
    cv::cvtColor(resized, rgba, cv::COLOR_BGR2RGBA);
    return rgba;
}

// Gives null after recording a failure when the model does not read, because an ASSERT cannot be
// used in a function that returns a value.
std::shared_ptr<QVBrushModel> edgeAvoidingModel() {
    auto parsed = pf::Json::parse(R"j({"brushType": "QVBrushTypeEdgeAvoiding", "intensity": "(0, 0, 0, 1)",
                                      "sigma": 0.05, "baseDiameter": 20})j");
    EXPECT_TRUE(parsed.ok());
    auto model = pf::JsonModelAdapter::modelFromJson<QVBrushModel>(*parsed);
    EXPECT_TRUE(model.ok());
    return model.ok() ? *model : nullptr;
}

class QVSketchProcessorTest : public gputest::GPUTest3 {
protected:
    // The base sets up the GPU before make() creates textures on it.
    void SetUp() override {
        GPUTest3::SetUp();
        QVArtisticFeaturesRegisterClasses();
        make(96, 64);
    }
    // Replaces the textures and the processor together, so a test may call it again for another
    // size. The canvas takes half the size rounded up: 96 x 64 gives 48 x 32, and a width of 97
    // would give 49. A canvas of 0.5 leaves the tone as it is, and a mask of 255 shows the full
    // effect.
    void make(int width, int height) {
        input = MVMMTexture::makeWithImage(sketchPhoto(width, height));
        output = MVMMTexture::makeWithPropertiesOf(*input);
        canvas = MVTexture::textureWithSize(cv::Size2d((width + 1) / 2, (height + 1) / 2), MVGLPixelFormat(MVGLPixelFormatR16Float), true);
        canvas->clearWithColor(MVVector4{0.5f, 0.5f, 0.5f, 0.5f});
        mask = MVTexture::textureWithImage(cv::Mat(height, width, CV_8U, cv::Scalar(255)));
        processor = std::make_shared<QVSketchProcessor>(input, canvas, output, mask);
    }
    // Reads the value handed to the shader, which can differ from the property of the same name: a
    // contrast of 1 reads as 5 here.
    double uniform(const char* name) const { return processor->objectForKeyedSubscript(name).doubleValue(); }

    // Shared with the processor, so a test can write to the input, canvas or mask after
    // construction and the next pass sees it.
    std::shared_ptr<MVTexture> input, output, canvas, mask;
    std::shared_ptr<QVSketchProcessor> processor;
};

// ---- Tables ----

TEST(QVSketchMappingsTest, UniformMappingsStrokeScalingRotationsAndLuminanceSizes) {
    struct Mapping {
        double (*map)(double);
        double value, expected;
    };
    // The edge details points lie on 4x - 3 and the edge contrast points on 1.01 - x. The contrast
    // points lie on 5 to the power x, so -1 and 1 are opposite factors, 0.2 and 5.
    for (const Mapping& m : std::vector<Mapping>{{&QVSketchProcessor::transitionUniform, 0, 0.4995603},
                                                 {&QVSketchProcessor::transitionUniform, 1, 0},
                                                 {&QVSketchProcessor::contrastUniform, -1, 0.2},
                                                 {&QVSketchProcessor::contrastUniform, 0, 1},
                                                 {&QVSketchProcessor::contrastUniform, 1, 5},
                                                 {&QVSketchProcessor::edgeDetailsUniform, 0, -3},
                                                 {&QVSketchProcessor::edgeDetailsUniform, 0.5, -1},
                                                 {&QVSketchProcessor::edgeDetailsUniform, 1, 1},
                                                 {&QVSketchProcessor::edgeContrastUniform, 0, 1.01},
                                                 {&QVSketchProcessor::edgeContrastUniform, 1, 0.01}})
        EXPECT_NEAR(m.map(m.value), m.expected, 1e-7) << m.value << " -> " << m.expected;

    struct Scaling {
        double scaling, crossScaling;
        bool preset;
        MVVector2 expected;
    };
    // A 3:2 photo counts as 1536 x 1024 whatever its real size, so 512-pixel strokes repeat 3 x 2
    // times. Preset mode divides that by 5. A scaling of -1 doubles both numbers and 1 halves
    // them, while the cross scaling changes y alone, and in the other direction.
    for (const Scaling& s : std::vector<Scaling>{{0, 0, false, {3, 2}},
                                                 {0, 0, true, {0.6f, 0.4f}},
                                                 {-1, 0, false, {6, 4}},
                                                 {1, 0, false, {1.5f, 1}},
                                                 {0, -1, false, {3, 1}},
                                                 {0, 1, false, {3, 4}}}) {
        const MVVector2 got =
            QVSketchProcessor::sketchScalingFor({3000, 2000}, {512, 512}, s.scaling, s.crossScaling, s.preset);
        EXPECT_FLOAT_EQ(got.x, s.expected.x) << s.scaling << " " << s.crossScaling << " " << s.preset;
        EXPECT_FLOAT_EQ(got.y, s.expected.y) << s.scaling << " " << s.crossScaling << " " << s.preset;
    }

    // Values 1 and 3 see the photo turned: the inverted aspect ratio.
    const double r = 1.5;
    const std::vector<std::pair<double, double>> rotations{{0, r}, {M_PI / 2, 1 / r}, {M_PI, r}, {3 * M_PI / 2, 1 / r}};
    for (std::uint64_t v = 0; v < 4; ++v) {
        const auto [angle, ratio] = QVSketchProcessor::paperAngleAndRatio(QVSketchPaperRotation(v), r);
        // The tolerance leaves room for a quarter turn held in single precision, which is about
        // 4e-8 away from the double.
        EXPECT_NEAR(angle, rotations[v].first, 1e-6) << v;
        EXPECT_DOUBLE_EQ(ratio, rotations[v].second) << v;
        const glm::mat2 m = QVSketchProcessor::rotationMatrix(angle);
        // glm indexes the column first, so m[0] is (cos, -sin). Multiplying by this matrix at 90°
        // takes (1, 0) to (0, -1).
        EXPECT_FLOAT_EQ(m[0][0], std::cos(angle));
        EXPECT_FLOAT_EQ(m[0][1], -std::sin(angle));
        EXPECT_FLOAT_EQ(m[1][0], std::sin(angle));
        EXPECT_FLOAT_EQ(m[1][1], std::cos(angle));
    }

    struct SizeCase {
        cv::Size2d input;
        cv::Size expected;
    };
    // 4000 x 3000 is scaled by 1024 / 4000 = 0.256 to 1024 x 768, and the portrait photo the same
    // way by its height. 2000 x 1 keeps its size, so a long side above 1024 is not enough by
    // itself to shrink the image.
    for (const SizeCase& c : std::vector<SizeCase>{{{4000, 3000}, {1024, 768}},
                                                   {{800, 600}, {800, 600}},
                                                   {{2000, 1}, {2000, 1}},
                                                   // The short side would round to 0: kept at 1.
                                                   {{4000, 1}, {1024, 1}},
                                                   {{1, 4000}, {1, 1024}},
                                                   {{3000, 4000}, {768, 1024}}})
        EXPECT_EQ(QVSketchProcessor::luminanceSizeForInputSize(c.input), c.expected) << c.input;
}

TEST_F(QVSketchProcessorTest, SettersGiveTheirUniformsAndCheckTheirRanges) {
    EXPECT_FALSE(QVSketchProcessor::isPassthroughForDefaultInputModel());
    // Adding a property to the input model or removing one changes this number.
    EXPECT_EQ(QVSketchProcessor::inputModelPropertyKeys()->size(), 16u);
    // These are the mapped defaults: transition 0 gives 0.4995603, edge details 0.5 gives -1, edge
    // contrast 0.5 gives 1.01 - 0.5 = 0.51, and contrast 0 gives 1.
    EXPECT_NEAR(uniform("transition"), 0.4995603, 1e-7);
    EXPECT_DOUBLE_EQ(uniform("edgeDetails"), -1);
    EXPECT_NEAR(uniform("edgeContrast"), 0.51, 1e-7);
    EXPECT_DOUBLE_EQ(uniform("contrast"), 1);
    processor->setContrast(1);
    EXPECT_DOUBLE_EQ(uniform("contrast"), 5);
    processor->setTransition(1);
    EXPECT_DOUBLE_EQ(uniform("transition"), 0);
    // The paper opacity reaches the shader unmapped, unlike the contrast and transition above.
    processor->setPaperOpacity(0.25);
    EXPECT_DOUBLE_EQ(uniform("paperOpacity"), 0.25);
    // The range is checked before the value is stored, so the default 0.5 is still there after the
    // exception.
    EXPECT_THROW(processor->setEdgeDetails(1.5), MVException);
    EXPECT_DOUBLE_EQ(processor->edgeDetails(), 0.5) << "a refused value is not stored";
    EXPECT_THROW(processor->setLightness(-1.01), MVException);

    // A quarter turn of the strokes: column by column (cos, -sin, sin, cos) of -90°.
    processor->setRotation(1);
    // The comparison is exact, so the angle has to be the single-precision quarter turn; the
    // cosine of M_PI / 2 would differ in its last digits.
    EXPECT_EQ(processor->objectForKeyedSubscript("sketchRotation"),
              valueWithGLKMatrix2(QVSketchProcessor::rotationMatrix(-1.5707963705062866f)));

    // No stroke image: scaling (1, 1); a 256-pixel stroke over 96 x 64: 1536 x 1024 / 256.
    EXPECT_EQ(processor->sketchScaling(), (MVVector2{1, 1}));
    processor->setSketchTextureName(std::string("SketchStrokesPencil.png"));
    EXPECT_EQ(processor->sketchScaling(), (MVVector2{6, 4}));
    EXPECT_EQ(processor->sketchTexture()->wrap(), 0x2901u) << "power-of-two strokes repeat";
    processor->setScaling(-1);
    // The new scaling applies to the strokes already loaded: (6, 4) is doubled to (12, 8) without
    // setting the name again.
    EXPECT_EQ(processor->sketchScaling(), (MVVector2{12, 8}));
    processor->setSketchTextureName(std::nullopt);
    EXPECT_EQ(processor->sketchScaling(), (MVVector2{12, 8})) << "no name leaves the scaling";
    // The image itself does go back to the 1 x 1 placeholder, although the scaling stays.
    EXPECT_EQ(processor->sketchTexture()->size(), cv::Size2d(1, 1));
}

TEST_F(QVSketchProcessorTest, PaperRotationsAndAspectRatios) {
    processor->setPaperTextureName(std::string("SketchPaperCream.png"));  // 512 x 384
    const double photo = 96.0 / 64.0, paper = 512.0 / 384.0;
    // The photo's ratio is 1.5 and the paper's 1.333, so the upright cases give 1.125. A quarter
    // turn inverts the photo's ratio alone: 0.667 / 1.333 = 0.5.
    const std::vector<double> expected{photo / paper, 1 / photo / paper, photo / paper, 1 / photo / paper};
    for (std::uint64_t v = 0; v < 4; ++v) {
        processor->setPaperRotation(QVSketchPaperRotation(v));
        EXPECT_NEAR(processor->aspectRatio(), expected[v], 1e-12) << v;
        EXPECT_NEAR(uniform("aspectRatio"), expected[v], 1e-12) << v;
    }
    // Without a paper, white 1 x 1 and the (turned) photo's own ratio.
    processor->setPaperTextureName(std::nullopt);
    EXPECT_EQ(processor->paperTexture()->size(), cv::Size2d(1, 1));
    // The rotation is still 3 from the loop, so the photo counts as turned and the result is 64 /
    // 96.
    EXPECT_NEAR(processor->aspectRatio(), 1 / photo, 1e-12);
    // The values run from 0 to 3, and the setter throws on a number cast from outside them.
    EXPECT_THROW(processor->setPaperRotation(QVSketchPaperRotation(4)), MVException);
}

// Names arrive from presets, undo steps and projects: a missing or foreign one is white, logged.
TEST_F(QVSketchProcessorTest, MissingOrForeignImageNamesGiveWhiteWithALoggedError) {
    CapturingLogTarget& log = CapturingLogTarget::shared();
    const cv::Mat white(1, 1, CV_8UC4, cv::Scalar::all(255));
    struct NameCase {
        std::string name;
        const char* message;
    };
    // The first name is well formed but has no image behind it; the others are turned down as
    // names before that, with a different message.
    for (const NameCase& c : std::vector<NameCase>{{"SketchStrokesNone.png", "cannot be loaded"},
                                                   {"../resources/SketchStrokesInk.png", "is not the name"},
                                                   {"/etc/passwd", "is not the name"},
                                                   {"", "is not the name"}}) {
        log.clear();
        EXPECT_NO_THROW(processor->setSketchTextureName(c.name)) << c.name;
        // The name is kept as given even though the image falls back to white, so reading the
        // property does not tell whether the image loaded.
        EXPECT_EQ(processor->sketchTextureName(), c.name);
        EXPECT_EQ(cv::norm(processor->sketchTexture()->image(), white, cv::NORM_INF), 0) << c.name;
        EXPECT_TRUE(sketchLogged(log, c.message)) << c.name;
        // Cleared again between the two setters, or the stroke setter's line would satisfy the
        // check on the paper.
        log.clear();
        EXPECT_NO_THROW(processor->setPaperTextureName(c.name)) << c.name;
        EXPECT_EQ(cv::norm(processor->paperTexture()->image(), white, cv::NORM_INF), 0) << c.name;
        EXPECT_TRUE(sketchLogged(log, c.message)) << c.name;
    }
    // Stored input models go through the same setters.
    pf::Dictionary model = processor->inputModel();
    // Starts from the processor's current model and replaces one key, so the paper name is the one
    // thing that changes.
    model.set(pf::Value("paperTextureName"), pf::Value("NoSuchPaper.jpg"));
    EXPECT_NO_THROW(processor->setInputModel(model));
    EXPECT_EQ(processor->paperTextureName(), std::optional<std::string>("NoSuchPaper.jpg"));
    EXPECT_EQ(cv::norm(processor->paperTexture()->image(), white, cv::NORM_INF), 0);
    EXPECT_NO_THROW(processor->process());
}

// ---- Derived textures ----

TEST_F(QVSketchProcessorTest, LuminanceMatchesOpenCVAndTheBlursAreOpenCVsOverTheEdgeTexture) {
    // At this size the luminance is not scaled down, so it can be compared with OpenCV's grey
    // pixel by pixel.
    make(640, 480);
    processor->process();
    const cv::Mat rgba = input->image();
    cv::Mat grey;
    cv::cvtColor(rgba, grey, cv::COLOR_RGBA2GRAY);
    const cv::Mat luminance = processor->luminanceTexture()->image();
    // cv::norm throws on images of different size, so the sizes are settled first.
    ASSERT_EQ(luminance.size(), grey.size());
    EXPECT_LE(cv::norm(luminance, grey, cv::NORM_INF), 1);

    const cv::Mat edges = processor->edgeAvoidingTexture()->image();
    const cv::Mat smooth = processor->smoothTexture()->image();
    std::vector<cv::Mat> channels;
    // The first channel holds the fine blur, the second the coarse one and the third the flat
    // tone. The sketch takes its lines from the first two and its shading from the first and
    // third.
    cv::split(smooth, channels);
    cv::Mat fine, coarse;
    cv::GaussianBlur(edges, fine, {5, 5}, 1.0, 1.0, cv::BORDER_REFLECT_101);
    cv::GaussianBlur(edges, coarse, {7, 7}, 1.6, 1.6, cv::BORDER_REFLECT_101);
    // No tolerance: the kernel size, sigma and border mode all have to match, and the source has
    // to be the edge texture and not the luminance.
    EXPECT_EQ(cv::norm(channels[0], fine, cv::NORM_INF), 0);
    EXPECT_EQ(cv::norm(channels[1], coarse, cv::NORM_INF), 0);
    // The edge texture keeps edges but smooths: close to the luminance, not equal to it; the flat
    // one is smoother still.
    EXPECT_LT(cv::norm(edges, luminance, cv::NORM_L1) / luminance.total(), 6);
    EXPECT_GT(cv::norm(edges, luminance, cv::NORM_L1), 0);
    // Sums the strength of the horizontal slopes, which is lower in a smoother image. The float
    // output keeps negative slopes that an 8-bit result would cut to 0.
    cv::Mat dx1, dx15;
    cv::Sobel(edges, dx1, CV_32F, 1, 0);
    cv::Sobel(channels[2], dx15, CV_32F, 1, 0);
    EXPECT_LT(cv::norm(dx15, cv::NORM_L1), cv::norm(dx1, cv::NORM_L1));
}

TEST_F(QVSketchProcessorTest, DerivedTexturesAreBuiltOncePerInputGenerationAndReachTheBrush) {
    // The first brush is configured before any pass: the textures are built for it.
    ASSERT_TRUE(processor->configureBrushWithModel(edgeAvoidingModel()).ok());
    auto brush = std::dynamic_pointer_cast<MVEdgeAvoidingBrush>(processor->brush());
    ASSERT_TRUE(brush);
    ASSERT_TRUE(processor->edgeAvoidingTexture());
    // The brush has to read the same texture object as the processor, not a copy that would go
    // stale when the textures are rebuilt.
    EXPECT_EQ(brush->inputTexture(), processor->edgeAvoidingTexture());
    EXPECT_EQ(processor->smoothTextureBuildCount(), 1u);
    processor->process();
    processor->process();
    // Two passes over an unchanged input reuse what the brush set-up built, so the count stays at
    // 1.
    EXPECT_EQ(processor->smoothTextureBuildCount(), 1u);

    // A new generation of the input: rebuilt on the next pass, and the brush follows.
    const auto old = processor->edgeAvoidingTexture();
    // Writing through the texture gives it a new generation; the rebuild itself waits for the next
    // pass.
    input->mappedImageForWriting([](cv::Mat* image, bool) { (*image)(cv::Rect(0, 0, 20, 20)).setTo(cv::Scalar::all(0)); });
    processor->process();
    EXPECT_EQ(processor->smoothTextureBuildCount(), 2u);
    EXPECT_NE(processor->edgeAvoidingTexture(), old);
    EXPECT_EQ(brush->inputTexture(), processor->edgeAvoidingTexture());
}

TEST_F(QVSketchProcessorTest, ThinInputsProcess) {
    // One image per direction, because it is the short side that could be rounded down to 0 when
    // the luminance is scaled.
    for (const cv::Size size : {cv::Size(3000, 1), cv::Size(1, 2100)}) {
        auto in = MVMMTexture::makeWithImage(cv::Mat(size, CV_8UC4, cv::Scalar(200, 120, 40, 255)));
        auto out = MVMMTexture::makeWithPropertiesOf(*in);
        // One grey texel serves as both canvas and mask, so neither has to match the input's size.
        auto grey = MVTexture::byteRedTextureWithSize({1, 1});
        grey->clearWithColor(MVVector4{0.5f, 0.5f, 0.5f, 0.5f});
        QVSketchProcessor sketch(in, grey, out, grey);
        EXPECT_NO_THROW(sketch.process()) << size;
        EXPECT_GE(sketch.luminanceTexture()->size().width, 1);
        EXPECT_GE(sketch.luminanceTexture()->size().height, 1);
    }
}

TEST_F(QVSketchProcessorTest, MissingTexturesFailTheirAssertionsInOrder) {
    // Returns the exception's text, or an empty string when the constructor succeeds, in which
    // case the searches below find nothing and fail.
    auto call = [&](std::shared_ptr<MVTexture> i, std::shared_ptr<MVTexture> c, std::shared_ptr<MVTexture> o,
                    std::shared_ptr<MVTexture> m) -> std::string {
        try {
            QVSketchProcessor p(i, c, o, m);
        } catch (const MVException& e) {
            return e.what();
        }
        return "";
    };
    // With all four missing the message still names the input, so that is checked first. The other
    // calls leave out one texture each.
    EXPECT_NE(call(nullptr, nullptr, nullptr, nullptr).find("input"), std::string::npos);
    EXPECT_NE(call(input, nullptr, output, mask).find("canvas"), std::string::npos);
    EXPECT_NE(call(input, canvas, output, nullptr).find("mask"), std::string::npos);
    EXPECT_NE(call(input, canvas, nullptr, mask).find("output"), std::string::npos);
}

// ---- Presets ----

TEST_F(QVSketchProcessorTest, PresetIntensitySetsLightnessWhateverThePresetStores) {
    pf::Dictionary stored;
    stored.set(pf::Value("lightness"), pf::Value(0.7));
    stored.set(pf::Value("details"), pf::Value(0.8));
    stored.set(pf::Value("sketchTextureName"), pf::Value("SketchStrokesInk.png"));
    qv_setPreset(*processor, QVFeaturePresetItem::presetWithKey("Ink", stored, 1));
    // The lightness becomes the intensity less 0.5, so 0.3 gives -0.2 and 1 gives 0.5. The stored
    // 0.7 is overwritten, while the other stored values stay.
    qv_setPresetIntensity(*processor, 0.3);
    EXPECT_DOUBLE_EQ(processor->lightness(), -0.2);
    EXPECT_DOUBLE_EQ(processor->details(), 0.8);
    EXPECT_EQ(processor->sketchTextureName(), std::optional<std::string>("SketchStrokesInk.png"));
    qv_setPresetIntensity(*processor, 1);
    EXPECT_DOUBLE_EQ(processor->lightness(), 0.5);
}

TEST_F(QVSketchProcessorTest, PresetRenderingShrinksTheStrokesAndDrawsTheFullEffect) {
    auto thumbnail = MVMMTexture::makeWithPropertiesOf(*input);
    auto presets = QVSketchProcessor::processorForPresetRendering(input, thumbnail);
    EXPECT_TRUE(presets->inPresetRenderingMode());
    presets->setSketchTextureName(std::string("SketchStrokesPencil.png"));
    // The same strokes gave (6, 4) in the normal mode; a fifth of that is (1.2, 0.8).
    EXPECT_EQ(presets->sketchScaling(), (MVVector2{6 / 5.0f, 4 / 5.0f}));
    presets->process();
    // Full mask: the sketch is grey-ish, far from the colourful photo.
    EXPECT_GT(cv::norm(thumbnail->image(), input->image(), cv::NORM_L1) / (96 * 64 * 3), 10);
    // The class value acts as a factory that returns a general processor, so the cast is what
    // shows that the right kind was made.
    const auto kind = presets->presetRenderingClass();
    auto made = kind.initForPresetRendering(input, MVMMTexture::makeWithPropertiesOf(*input));
    EXPECT_TRUE(std::dynamic_pointer_cast<QVSketchProcessor>(made));
}

// ---- The GPU pass against the shaders' written definition ----

cv::Vec4d sketchSample(const cv::Mat& image, double u, double v, bool repeat) {
    // The remainder of a negative number is negative in C++, so n is added before the second one:
    // with 256 texels, index -1 becomes 255. Without repeat it becomes 0.
    auto wrap = [repeat](int i, int n) {
        if (repeat) return ((i % n) + n) % n;
        return std::clamp(i, 0, n - 1);
    };
    // Texel centres lie at half steps, so u = 0.5 / 96 on a 96-pixel row lands exactly on texel 0.
    const double x = u * image.cols - 0.5, y = v * image.rows - 0.5;
    // floor and not a plain cast, which would round -0.5 up to 0 and give a negative weight.
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    cv::Vec4d r;
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            const double w = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy);
            const cv::Vec4b p = image.at<cv::Vec4b>(wrap(y0 + dy, image.rows), wrap(x0 + dx, image.cols));
            for (int c = 0; c < 4; ++c) r[c] += w * p[c] / 255.0;
        }
    return r;
}

// Holds property values, not uniforms; sketchReference does the mapping. None of them is 0 or 1,
// so no term of the formula drops out. A field added here also has to be set on the processor in
// the test below.
struct SketchSettings {
    double transition = 0.3, details = 0.6, lightness = 0.1, contrast = 0.2, rotationThreshold = 0.6;
    double colorOverlay = 0.4, paperOpacity = 0.8, rotation = 0.3, edgeDetails = 0.7, edgeContrast = 0.4;
    double edgeIntensity = 0.7, canvas = 0.3;
};

// The holder's definition, in doubles.
cv::Vec3d sketchReference(const SketchSettings& s, const cv::Vec4d& color, const cv::Vec4d& smoothed, double along,
                          double across, const cv::Vec4d& paperSample) {
    // Colours arrive multiplied by their alpha; this divides it out, and a fully transparent one
    // becomes black instead of a division by zero.
    auto straight = [](const cv::Vec4d& c) {
        return c[3] > 0 ? cv::Vec3d(c[0] / c[3], c[1] / c[3], c[2] / c[3]) : cv::Vec3d();
    };
    const double w = QVSketchProcessor::transitionUniform(s.transition);
    // Turns a tone t and a stroke value x into ink. Tone 1 is white and tone 0 black whatever the
    // stroke, and x = 1 - t gives t itself: for t = 0.25 a stroke of 0.75 gives 0.25. The 1 / 255
    // keeps the divisor above 0 when w is 0.
    auto shade = [w](double t, double x) { return std::clamp((x - (1 - t)) / (2 * w + 1 / 255.0) + t, 0.0, 1.0); };
    // Details of 0 take the flat channel and 1 the fine one. Contrast then spreads the tone around
    // 0.5, and lightness moves it by at most half its value.
    double tone = smoothed[2] + (smoothed[0] - smoothed[2]) * s.details;
    tone = std::clamp((tone - 0.5) * QVSketchProcessor::contrastUniform(s.contrast) + 0.5 + 0.5 * s.lightness, 0.0, 1.0);
    // A canvas below 0.5 darkens and one above lightens: 0.3 gives k = -0.4 and a tone multiplied
    // by 0.6, while 0.75 goes halfway to white.
    const double k = std::clamp((s.canvas - 0.5) * 2, -1.0, 1.0);
    tone = k < 0 ? tone * (1 + k) : tone + (1 - tone) * k;
    // The crossing strokes use a raised tone, so they show only where the tone is below the
    // threshold. With 0.6, a tone of 0.7 becomes 1.1, is capped at 1 and adds no ink, while 0.3
    // becomes 0.7 and does.
    const double hatch = shade(tone, along) * shade(std::min(tone + 1 - s.rotationThreshold, 1.0), across);
    // Edges are the difference between the fine and the coarse blur, strongly amplified. At edge
    // details of 0.5 the factor is 2 to the power 4, so a difference of 0.03 becomes 0.48.
    double e = std::clamp(std::abs(smoothed[0] - smoothed[1]) *
                              std::exp2(QVSketchProcessor::edgeDetailsUniform(s.edgeDetails) + 5),
                          0.0, 1.0);
    // The exponent falls towards 0.01 as the edge contrast rises, which lifts faint edges close to
    // full strength. It stays above 0, so a flat area with e = 0 gets no line.
    e = std::pow(e, QVSketchProcessor::edgeContrastUniform(s.edgeContrast)) * s.edgeIntensity;
    const double grey = hatch * (1 - e);
    const cv::Vec3d photo = straight(color);
    const double luminance = photo[0] * 0.299 + photo[1] * 0.587 + photo[2] * 0.114;
    const cv::Vec3d paper = straight(paperSample);
    cv::Vec3d result;
    for (int c = 0; c < 3; ++c) {
        // Adds the photo's distance from its own luminance to the drawing: a channel of 0.8 with
        // luminance 0.5 over grey 0.4 gives 0.7, and an overlay of 0.4 then gives 0.52.
        const double colored = std::clamp(photo[c] - luminance + grey, 0.0, 1.0);
        const double drawing = grey + (colored - grey) * s.colorOverlay;
        // The paper multiplies the drawing, and an opacity of 0 would leave it unchanged. The
        // alpha goes back in last, since the output is multiplied by it.
        result[c] = drawing * (1 + (paper[c] - 1) * s.paperOpacity) * color[3];
    }
    return result;
}

TEST_F(QVSketchProcessorTest, GPUPassFollowsTheWrittenDefinitionTheMaskAndSubRectangles) {
    const SketchSettings s;
    processor->setSketchTextureName(std::string("SketchStrokesCharcoal.png"));
    processor->setPaperTextureName(std::string("SketchPaperGrey.png"));
    processor->setPaperRotation(QVSketchPaperRotation(QVSketchPaperRotation90));
    processor->setTransition(s.transition);
    processor->setDetails(s.details);
    processor->setLightness(s.lightness);
    processor->setContrast(s.contrast);
    processor->setRotationThreshold(s.rotationThreshold);
    processor->setColorOverlay(s.colorOverlay);
    processor->setPaperOpacity(s.paperOpacity);
    processor->setRotation(s.rotation);
    processor->setEdgeDetails(s.edgeDetails);
    processor->setEdgeContrast(s.edgeContrast);
    processor->setEdgeIntensity(s.edgeIntensity);
    // The canvas is a texture and not a property, so this value has to be kept equal to
    // SketchSettings::canvas by hand.
    canvas->clearWithColor(MVVector4{0.3f, 0.3f, 0.3f, 0.3f});
    // The left half keeps the photo.
    cv::Mat halfMask(64, 96, CV_8U, cv::Scalar(255));
    halfMask(cv::Rect(0, 0, 48, 64)).setTo(0);
    // Loads into the texture the processor already holds, so no new processor is needed.
    mask->load(halfMask);
    // A hostile ambient state: blending that adds, a scissor box and a colour mask left on by others.
    context->setBlendEnabled(true);
    context->setBlendFunc({1, 1, 1, 1});
    context->setScissorTestEnabled(true);
    context->setScissorBox({0, 0, 8, 8});
    context->setColorMask({true, false, true, false});
    processor->process();
    EXPECT_TRUE(context->blendEnabled()) << "the pass gives the ambient state back";
    // Put back before the output is cleared further down, because a GL clear obeys the scissor box
    // and the colour mask.
    context->setBlendEnabled(false);
    context->setScissorTestEnabled(false);
    context->setColorMask({true, true, true, true});

    const cv::Mat source = input->image(), result = output->image();
    const cv::Mat smooth = processor->smoothTexture()->image(), strokes = processor->sketchTexture()->image();
    const cv::Mat paper = processor->paperTexture()->image();
    ASSERT_EQ(smooth.size(), source.size());
    const MVVector2 scaling = processor->sketchScaling();
    // The same formula as the sketchRotation uniform: 0.3 of a quarter turn backwards, which is
    // -27°.
    const glm::mat2 strokeTurn = QVSketchProcessor::rotationMatrix(float(-s.rotation) * 1.5707963705062866f);
    const glm::mat2 paperTurn = QVSketchProcessor::rotationMatrix(1.5707963705062866f);
    const double aspect = processor->aspectRatio();

    double worst = 0;
    int sketched = 0;
    // Every fourth pixel from 1 gives 24 x 16 samples, of which the 12 columns from x = 49 are
    // sketched, 192 in all. The nearest columns to the mask's edge are 45 and 49, so its filtering
    // does not disturb the comparison.
    for (int y = 1; y < 64; y += 4)
        for (int x = 1; x < 96; x += 4) {
            const double u = (x + 0.5) / 96, v = (y + 0.5) / 64;
            const cv::Vec4d color = sketchSample(source, u, v, false);
            // The coordinates are scaled first and turned afterwards; the other order would skew
            // the strokes, since the two scales differ.
            const glm::vec2 st = strokeTurn * glm::vec2(u * scaling.x, v * scaling.y);
            const double along = sketchSample(strokes, st.x, st.y, true)[0];
            // The crossing strokes are the same image read a quarter turn further on, at (-y, x).
            const double across = sketchSample(strokes, -st.y, st.x, true)[0];
            glm::vec2 q = paperTurn * glm::vec2(u - 0.5, v - 0.5);
            // Shrinks one coordinate, never enlarges one, so the paper keeps its proportions and
            // covers the photo with part of it cut off. A ratio of 1.125 would take y from ±0.5 to
            // ±0.444.
            q = aspect > 1 ? glm::vec2(q.x, q.y / aspect) : glm::vec2(q.x * aspect, q.y);
            const cv::Vec4d paperSample = sketchSample(paper, q.x + 0.5, q.y + 0.5, false);
            const cv::Vec3d expected =
                sketchReference(s, color, sketchSample(smooth, u, v, false), along, across, paperSample);
            // The mask holds just 0 and 255, so a pixel is either the full sketch or the photo,
            // with no mix to work out.
            const bool masked = x >= 48;
            const cv::Vec4b got = result.at<cv::Vec4b>(y, x);
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(got[c] / 255.0 - (masked ? expected[c] : color[c])));
            sketched += masked;
        }
    // Makes sure the small error below was measured on sketched pixels and not just on the
    // untouched half.
    EXPECT_GT(sketched, 100);
    // Bilinear weights and float rounding differ a little between llvmpipe and doubles; the soft
    // band of the strokes amplifies them by 1 / (2 transition).
    EXPECT_LT(worst, 8 / 255.0);

    // A sub-rectangle draws what the whole pass drew there and nothing else.
    const cv::Mat whole = result.clone();
    // Starts from zero, so a pixel written outside the rectangle would show up.
    output->clearWithColor(MVVector4{0, 0, 0, 0});
    // Spans x from 30 to 69, so it takes in both sides of the mask's edge at 48.
    const cv::Rect part(30, 10, 40, 30);
    processor->processInRect(cv::Rect2d(part));
    const cv::Mat partial = output->image();
    EXPECT_LE(cv::norm(partial(part), whole(part), cv::NORM_INF), 1);
    // A copy, because blanking the rectangle would otherwise change partial as well.
    cv::Mat outside = partial.clone();
    outside(part).setTo(cv::Scalar::all(0));
    // countNonZero takes one channel, so the four are laid side by side; the alpha is counted too.
    EXPECT_EQ(cv::countNonZero(outside.reshape(1)), 0);
}

}  // namespace QVSketchProcessorTest_
}  // namespace
