/*
 * Checks a painting processor and its two JSON models against results worked out independently.
 * The models choose the stroke image, the oil parameters and the canvas relief; the processor
 * rescales the input, runs an oil pass and a smooth copy over it, and a last pass mixes paint,
 * light, realism and tone under a mask. Numpy, OpenCV and a double-precision copy of the shading
 * formula provide the references. Where the processor takes shortcuts, such as leaving stages out
 * or keeping textures during a drag, its frames are compared with those of a processor that takes
 * none. Most cases share one small input, output and mask, which they change in place to see
 * whether the processor notices.
 */
#include "app/features/artistic/QVPaintingProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <string>
#include <unistd.h>

#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/processors/effects/MVBasicOilPaintingProcessor.h"
#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVException.h"
#include "app/feature/items/QVFeaturePresetItem.h"
#include "app/feature/model/QVProcessorPresets.h"
#include "app/features/artistic/QVArtisticFeatureClasses.h"
#include "app/features/common/QVFeatureProcessor.h"
#include "platform/foundation/Json.h"
#include "platform/runtime/JsonModelAdapter.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVPaintingProcessorTest_ {

// Looks for the text anywhere in a captured line. The log target is shared between cases, so
// callers clear it before the step whose message they expect.
bool logged(CapturingLogTarget& log, const std::string& part) {
    for (const std::string& line : log.lines())
        if (line.find(part) != std::string::npos) return true;
    return false;
}

// Goes from text to parsed JSON to model, with a failure recorded at either stage. A model the
// adapter rejects comes back as null. Keys missing from the text take the model's defaults, so
// "{}" gives a default model.
std::shared_ptr<QVPaintingStylizationModel> stylizationFromJson(const std::string& json) {
    auto parsed = pf::Json::parse(json);
    EXPECT_TRUE(parsed.ok()) << json;
    auto model = pf::JsonModelAdapter::modelFromJson<QVPaintingStylizationModel>(*parsed);
    EXPECT_TRUE(model.ok()) << json;
    return model.ok() ? *model : nullptr;
}

std::shared_ptr<QVPaintingCanvasModel> canvasFromJson(const std::string& json) {
    auto parsed = pf::Json::parse(json);
    EXPECT_TRUE(parsed.ok()) << json;
    auto model = pf::JsonModelAdapter::modelFromJson<QVPaintingCanvasModel>(*parsed);
    EXPECT_TRUE(model.ok()) << json;
    return model.ok() ? *model : nullptr;
}

// The bundle's stroke image as the texture factory makes it (RGBA, opaque).
cv::Mat bundleStrokeImage(const std::string& name) {
    auto image = MVImageLoader::sharedInstance()->imageNamed(name);
    EXPECT_TRUE(image) << name;
    return MVTexture::textureWithUIImage(image)->image();
}

// The stroke image mirrored by a transform value: red inverted for bit 0,
// green for bit 1, then flipped.
cv::Mat mirroredReference(const cv::Mat& image, unsigned value) {
    // Value 0 means no mirroring. The clone gives the caller pixels of its own, as the other path
    // does.
    if (value == 0) return image.clone();
    std::vector<cv::Mat> channels;
    cv::split(image, channels);
    // Red and green hold the stroke's horizontal and vertical displacement, with the middle of the
    // range meaning none. Mirroring the picture must also reverse the direction: 255 - v turns red
    // 200 into 55, so about +0.57 becomes -0.57 once scaled to -1..1.
    if (value & 1) channels[0] = 255 - channels[0];
    if (value & 2) channels[1] = 255 - channels[1];
    cv::Mat merged, flipped;
    cv::merge(channels, merged);
    // OpenCV's flip code 1 mirrors left to right, 0 top to bottom and -1 both, matching values 1,
    // 2 and 3.
    cv::flip(merged, flipped, value == 1 ? 1 : (value == 2 ? 0 : -1));
    return flipped;
}

// Decodes the fixture photo anew on each call, so a caller may alter the pixels freely. imread
// delivers BGR, hence the conversion to RGBA at the end.
cv::Mat photo(int width, int height) {
    cv::Mat bgr = cv::imread(qvtest::fixturePath("photos/building.jpg").string());
    EXPECT_FALSE(bgr.empty());
    cv::Mat resized, rgba;
    cv::resize(bgr, resized, cv::Size(width, height), 0, 0, cv::INTER_AREA);
    cv::cvtColor(resized, rgba, cv::COLOR_BGR2RGBA);
    return rgba;
}

// The processor is built over the textures held here, so a case changes its input or mask by
// loading new pixels into them instead of making another processor.
class QVPaintingProcessorTest : public gputest::GPUTest3 {
protected:
    void SetUp() override {
        // The base set-up has to come before the textures below are created.
        GPUTest3::SetUp();
        QVArtisticFeaturesRegisterClasses();
        input = MVMMTexture::makeWithImage(photo(96, 64));
        output = MVMMTexture::makeWithPropertiesOf(*input);
        // Rows come first in cv::Mat: 64 rows by 96 columns matches the 96 by 64 photo. All 255
        // lets the painting through everywhere until a case loads another mask.
        mask = MVTexture::textureWithImage(cv::Mat(64, 96, CV_8U, cv::Scalar(255)));
        processor = std::make_shared<QVPaintingProcessor>(input, output, mask);
    }

    std::shared_ptr<MVTexture> input, output, mask;
    std::shared_ptr<QVPaintingProcessor> processor;
};

// ---- Models ----

TEST(QVPaintingModelsTest, JsonDefaultsEqualityAndTransformSteps) {
    // This case has no fixture to register the classes for it, so it does so before parsing its
    // first model.
    QVArtisticFeaturesRegisterClasses();
    auto named = stylizationFromJson(R"({"samplingTextureName": "PaintingStrokesFine.png"})");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->samplingTextureName(), "PaintingStrokesFine.png");
    EXPECT_DOUBLE_EQ(named->radius(), 3);
    EXPECT_DOUBLE_EQ(named->quantization(), 30);
    EXPECT_DOUBLE_EQ(named->samplingIntensityScaling(), 1);
    EXPECT_FALSE(named->nearestNeighborInterpolation());

    // An empty object must equal a default-constructed model, which ties the JSON defaults to
    // those of the constructor.
    EXPECT_TRUE(stylizationFromJson("{}")->isEqual(QVPaintingStylizationModel()));
    EXPECT_TRUE(canvasFromJson("{}")->isEqual(QVPaintingCanvasModel()));
    auto nearest = stylizationFromJson(R"({"samplingTextureName": "PaintingStrokesFine.png",
                                           "nearestNeighborInterpolation": true})");
    EXPECT_FALSE(nearest->isEqual(*named));
    auto scaled = canvasFromJson(R"({"normalTextureName": "PaintingCanvasLinen.png", "scale": 2})");
    EXPECT_DOUBLE_EQ(scaled->scale(), 2);
    EXPECT_FALSE(scaled->isEqual(QVPaintingCanvasModel()));

    std::vector<std::string> steps;
    // Starts at the lowest value and steps on until the optional comes back empty. The list below
    // thus fixes the names, their order and the end of the walk after the fourth value.
    std::optional<QVPaintingSamplingTransform> t = QVPaintingSamplingTransform::enumWithLowestValue();
    while (t) {
        steps.push_back(*t->name());
        t = t->enumWithNextValue();
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"QVPaintingSamplingTransformNone", "QVPaintingSamplingTransformFlipX",
                                               "QVPaintingSamplingTransformFlipY",
                                               "QVPaintingSamplingTransformFlipXY"}));
}

// ---- Tables from the edge cases ----

TEST(QVPaintingGeometryTest, DerivedSizesWindowsAndCanvasScaling) {
    // The longer side becomes 1024 and the other follows in proportion, also when that enlarges
    // the input: 4000 by 3000 gives 3000 * 1024 / 4000 = 768. The smooth size is an eighth of
    // that, 128 by 96. For 300 by 1 the short side is 3.41, taken as 3, and an eighth of 3 is
    // raised to 1.
    struct SizeCase {
        cv::Size2d input;
        cv::Size low, smooth;
    };
    for (const SizeCase& c : std::vector<SizeCase>{
             {{4000, 3000}, {1024, 768}, {128, 96}},
             {{500, 250}, {1024, 512}, {128, 64}},
             {{1024, 1024}, {1024, 1024}, {128, 128}},
             // Extreme proportions: every side stays at least 1.
             {{300, 1}, {1024, 3}, {128, 1}},
             {{5000, 1}, {1024, 1}, {128, 1}},
             {{1, 9000}, {1, 1024}, {1, 128}},
         }) {
        const cv::Size low = QVPaintingProcessor::lowResolutionSizeForInputSize(c.input);
        EXPECT_EQ(low, c.low) << c.input;
        EXPECT_EQ(QVPaintingProcessor::smoothSizeForLowResolutionSize(low), c.smooth) << c.input;
    }

    // The window is centred, and its width on each axis is that side divided by the longer one.
    // For 3000 by 4000 the x share is 0.75, so it runs from (1 - 0.75) / 2 = 0.125 to 0.875, while
    // y keeps 0 to 1.
    struct WindowCase {
        cv::Size2d input;
        MVVector2 x, y;
    };
    for (const WindowCase& c : std::vector<WindowCase>{{{100, 100}, {0, 1}, {0, 1}},
                                                       {{3000, 4000}, {0.125f, 0.875f}, {0, 1}},
                                                       {{4000, 3000}, {0, 1}, {0.125f, 0.875f}},
                                                       {{200, 100}, {0, 1}, {0.25f, 0.75f}}}) {
        const auto [x, y] = QVPaintingProcessor::samplingWindowForInputSize(c.input);
        EXPECT_FLOAT_EQ(x.x, c.x.x) << c.input;
        EXPECT_FLOAT_EQ(x.y, c.x.y) << c.input;
        EXPECT_FLOAT_EQ(y.x, c.y.x) << c.input;
        EXPECT_FLOAT_EQ(y.y, c.y.y) << c.input;
    }

    // The expected repeats correspond to an output whose longer side is brought to 2048 and then
    // divided by the normal image's size. For 96 by 64 the short side is 1365.33, rounded to 1365,
    // and 1365 / 128 = 10.6640625. The model's scale multiplies the result, so 2 doubles 4 to 8.
    struct CanvasCase {
        cv::Size2d output, normal;
        double scale;
        MVVector2 expected;
    };
    for (const CanvasCase& c : std::vector<CanvasCase>{{{4096, 4096}, {512, 512}, 1, {4, 4}},
                                                       {{4096, 4096}, {512, 512}, 2, {8, 8}},
                                                       {{1000, 500}, {512, 512}, 1, {4, 2}},
                                                       {{96, 64}, {128, 128}, 1, {16, 10.6640625f}}}) {
        const MVVector2 s = QVPaintingProcessor::canvasScalingForOutputSize(c.output, c.normal, c.scale);
        EXPECT_FLOAT_EQ(s.x, c.expected.x) << c.output;
        EXPECT_FLOAT_EQ(s.y, c.expected.y) << c.output;
    }
}

TEST(QVPaintingGeometryTest, LightVectorAndDegreesShown) {
    // The direction counts half turns: x follows sin(pi * d) and y follows -cos(pi * d), both
    // times 0.809, with z fixed at 0.588. At 0.5 this gives x = 0.809 and y = 0. Directions 1 and
    // -1 meet in the same vector, so the range closes without a jump.
    struct Case {
        double direction;
        MVVector3 light;
    };
    for (const Case& c : std::vector<Case>{{0, {0, -0.80901699f, 0.58778524f}},
                                           {0.5, {0.80901699f, 0, 0.58778524f}},
                                           {-0.5, {-0.80901699f, 0, 0.58778524f}},
                                           {1, {0, 0.80901699f, 0.58778524f}},
                                           {-1, {0, 0.80901699f, 0.58778524f}}}) {
        const MVVector3 v = QVPaintingProcessor::lightVectorForDirection(c.direction);
        EXPECT_NEAR(v.x, c.light.x, 1e-6) << c.direction;
        EXPECT_NEAR(v.y, c.light.y, 1e-6) << c.direction;
        EXPECT_NEAR(v.z, c.light.z, 1e-6) << c.direction;
        // Unit length matters because the shading takes dot products with this vector as cosines.
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 1, 1e-6);
    }
}

TEST_F(QVPaintingProcessorTest, DegreesShownFollowTheLightDirection) {
    // The text is the direction times 180 in whole degrees: 0.251 gives 45.18 and shows as 45. The
    // sign is kept, so -1 reads as -180 although its light equals that of +1.
    for (const auto& [direction, text] :
         std::vector<std::pair<double, std::string>>{{0, "0°"}, {0.5, "90°"}, {-1, "-180°"}, {0.251, "45°"}}) {
        processor->setLightDirection(direction);
        EXPECT_EQ(processor->presentableAngularDirection(), text);
        // The same text must also be reachable by key, and the key's name differs from the
        // method's.
        EXPECT_EQ(processor->valueForKey("presentableLightDirection").value(), pf::Value(text));
    }
}

// ---- The tone matrix against numpy ----

TEST(QVPaintingToneTest, ToneMatrixAgreesWithNumpy) {
    const std::string python = "/usr/bin/python3";
    // A non-zero exit means that python or numpy is missing, and the case is skipped instead of
    // failing.
    if (std::system((python + " -c 'import numpy' >/dev/null 2>&1").c_str()) != 0)
        QV_SKIP_WITHOUT_REFERENCE_TOOL("python3 with numpy is not installed");
    // brightness, exposure, contrast, offset, saturation, hue
    const std::vector<std::array<double, 6>> cases = {
        {0, 0, 0, 0, 0, 0},          {0.4, 0, -1, 0, 0, 0},        {-0.6, 0, -1, 0, 0, 0},
        {0, 0, 0, 0, -1, 0},         {0.2, 0.5, 0.7, -0.1, 0.4, 0.3}, {-1, -1, 1, 1, 1, -1},
        {0.3, -0.25, -0.5, 0.2, -0.3, 0.75},
    };
    std::ostringstream script;
    // Seventeen significant digits bring each double through decimal text unchanged, so python
    // works with the same parameters as the C++ call.
    script.precision(17);
    // The product applies right to left: into luma and chroma, exposure, contrast, offset,
    // saturation, hue, then back to RGB. Exposure 0.5 multiplies luma by 4^0.5 = 2. Contrast 0.7
    // gives the factor 1 + 2 * 0.7 = 2.4, and saturation 0.4 gives 1 + 2.5 * 0.4 = 2, while
    // negative values run down to 0 at -1. float32 keeps the arithmetic at the precision of the
    // matrix under test.
    script << "import numpy as np\n"
              "def t(b, e, c, o, s, h):\n"
              "    f = np.float32\n"
              "    I = lambda: np.eye(4, dtype=f)\n"
              "    m1 = I(); m1[:3,:3] = [[0.299,0.587,0.114],[0.596,-0.274,-0.322],[0.212,-0.523,0.311]]\n"
              "    m2 = I(); m2[:3,:3] = [[1,0.9563,0.621],[1,-0.2721,-0.6474],[1,-1.107,1.7046]]\n"
              "    E = I(); E[0,0] = 4.0**e\n"
              "    cc = 1 + c if c < 0 else 1 + 2*c\n"
              "    C = I(); C[0,0] = cc; C[0,3] = (1 - cc) * (b + 1) / 2\n"
              "    O = I(); O[0,3] = o\n"
              "    ss = 1 + s if s < 0 else 1 + 2.5*s\n"
              "    S = I(); S[1,1] = ss; S[2,2] = ss\n"
              "    p = np.float32(h * np.pi)\n"
              "    H = I(); H[1,1] = np.cos(p); H[1,2] = -np.sin(p); H[2,1] = np.sin(p); H[2,2] = np.cos(p)\n"
              "    return m2 @ H @ S @ O @ C @ E @ m1\n";
    // Prints one line of sixteen numbers per case, row by row. Nine significant digits are enough
    // to identify a float32.
    for (const auto& c : cases)
        script << "print(' '.join('%.9g' % v for v in t(" << c[0] << "," << c[1] << "," << c[2] << "," << c[3]
               << "," << c[4] << "," << c[5] << ").flatten()))\n";
    // A folder of its own, removed with the script and its output.
    const qvtest::TemporaryDirectory scratch("painting_tone");
    const std::string stem = (scratch.path() / "painting_tone").string();
    const std::string scriptPath = stem + ".py", outputPath = stem + ".out";
    std::ofstream(scriptPath) << script.str();
    // Error output goes into the same file, and a failing script stops the case here, before its
    // messages could be read as numbers.
    ASSERT_EQ(std::system((python + " " + scriptPath + " > " + outputPath + " 2>&1").c_str()), 0);
    std::ifstream out(outputPath);
    // Lines are matched to cases purely by order, so this loop has to run over the list the script
    // was written from.
    for (const auto& c : cases) {
        std::string line;
        ASSERT_TRUE(std::getline(out, line));
        std::istringstream values(line);
        const auto ours = QVPaintingProcessor::toneMatrix(c[0], c[1], c[2], c[3], c[4], c[5]);
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column) {
                double reference = 0;
                values >> reference;
                EXPECT_NEAR(ours[row][column], reference, 2e-5) << "case " << c[0] << "," << c[1] << "," << c[2]
                                                                << " at " << row << "," << column;
            }
    }
    // What the factors promise: the identity at the defaults (up to the coefficients' rounding),
    // contrast -1 puts every Y at (brightness + 1) / 2, saturation -1 gives grey.
    auto apply = [](const std::array<std::array<float, 4>, 4>& m, MVVector3 rgb) {
        // The fourth component is 1 so that the matrix's last column, which holds the shifts from
        // offset and contrast, is added to the colour.
        const float in[4] = {rgb.x, rgb.y, rgb.z, 1};
        std::array<float, 3> r{};
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 4; ++k) r[i] += m[i][k] * in[k];
        return r;
    };
    // The two colour matrices use rounded coefficients and are not exact inverses, hence a
    // tolerance of 2e-3 here against 2e-5 for the numpy comparison.
    const auto identity = QVPaintingProcessor::toneMatrix(0, 0, 0, 0, 0, 0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(identity[i][j], i == j ? 1 : 0, 2e-3);
    // Two unlike colours show that the result does not depend on the input. With brightness 0.4
    // both must land on a luma of (0.4 + 1) / 2 = 0.7.
    for (MVVector3 colour : {MVVector3{0.9f, 0.2f, 0.1f}, MVVector3{0.1f, 0.5f, 0.8f}}) {
        const auto flat = apply(QVPaintingProcessor::toneMatrix(0.4, 0, -1, 0, 0, 0), colour);
        const float y = 0.299f * flat[0] + 0.587f * flat[1] + 0.114f * flat[2];
        EXPECT_NEAR(y, 0.7f, 2e-3);
        // Saturation -1 gives a factor of 0, which removes both chroma parts. What remains is
        // luma, added equally to red, green and blue.
        const auto grey = apply(QVPaintingProcessor::toneMatrix(0, 0, 0, 0, -1, 0), colour);
        EXPECT_NEAR(grey[0], grey[1], 1e-5);
        EXPECT_NEAR(grey[1], grey[2], 1e-5);
    }
}

// ---- Stroke mirroring ----

// Every change of value, from each of the four to each of the four, leaves the texture equal to
// the stroke image mirrored by the new value (cv::flip and 255 - v composed on the CPU), and a
// new style loads already mirrored by the current value.
TEST_F(QVPaintingProcessorTest, SamplingTextureAlwaysEqualsTheStrokeImageMirroredByTheCurrentValue) {
    processor->setStylization(stylizationFromJson(R"({"samplingTextureName": "PaintingStrokesCross.png"})"));
    const cv::Mat stroke = bundleStrokeImage("PaintingStrokesCross.png");
    // The reference helper inverts channels by index after splitting, so the image must really
    // have four 8-bit channels.
    ASSERT_EQ(stroke.type(), CV_8UC4);
    // Going through all sixteen pairs covers jumps such as 1 to 2, where one mirroring must be
    // undone and the other applied. An error that builds up from change to change would also
    // appear, since one processor goes through the whole sequence.
    for (unsigned from = 0; from < 4; ++from)
        for (unsigned to = 0; to < 4; ++to) {
            processor->setSamplingTransform(QVPaintingSamplingTransform(from));
            processor->setSamplingTransform(QVPaintingSamplingTransform(to));
            const cv::Mat texture = processor->samplingTexture()->image();
            EXPECT_EQ(cv::norm(texture, mirroredReference(stroke, to), cv::NORM_INF), 0) << from << " -> " << to;
        }
    // Set before the new style on purpose: the image loaded next has to arrive mirrored by value 2
    // without a further call to the setter.
    processor->setSamplingTransform(QVPaintingSamplingTransform(QVPaintingSamplingTransformFlipY));
    processor->setStylization(stylizationFromJson(R"({"samplingTextureName": "PaintingStrokesFine.png"})"));
    EXPECT_EQ(cv::norm(processor->samplingTexture()->image(),
                       mirroredReference(bundleStrokeImage("PaintingStrokesFine.png"), 2), cv::NORM_INF),
              0);
    // Power-of-two stroke images repeat; nearest filtering when the model asks for it.
    EXPECT_EQ(processor->samplingTexture()->wrap(), 0x2901u);
    processor->setStylization(stylizationFromJson(
        R"({"samplingTextureName": "PaintingStrokesFine.png", "nearestNeighborInterpolation": true})"));
    EXPECT_EQ(processor->samplingTexture()->magFilterInterpolation(), MVTextureInterpolationNearest);
}

// ---- Noise ----

TEST_F(QVPaintingProcessorTest, NoiseHasItsDistributionAndTheSameBytesInEveryProcessor) {
    const cv::Mat noise = processor->noiseTexture()->image();
    ASSERT_EQ(noise.size(), cv::Size(512, 512));
    cv::Scalar mean, deviation;
    cv::meanStdDev(noise, mean, deviation);
    // Checks the four channels separately, so one with a shifted centre or another spread cannot
    // hide in an average.
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(mean[c], 128, 0.5) << c;
        EXPECT_NEAR(deviation[c], 25, 0.5) << c;
    }
    // A second processor must hold identical bytes. Other cases here compare frames of separate
    // processors within one level, which would fail if the noise differed from instance to
    // instance.
    auto other = std::make_shared<QVPaintingProcessor>(input, output, mask);
    EXPECT_EQ(cv::norm(noise, other->noiseTexture()->image(), cv::NORM_INF), 0);
}

// ---- Refused models ----

TEST_F(QVPaintingProcessorTest, BadStylizationsAndCanvasesAreRefusedWholeAndChangeNothing) {
    auto good = stylizationFromJson(R"({"samplingTextureName": "PaintingStrokesFine.png", "radius": 4})");
    processor->setStylization(good);
    // The oil parameters are read from the oil processor after a render, so this gives the checks
    // below a known starting radius of 4.
    processor->process();
    auto texture = processor->samplingTexture();
    const auto oil = processor->basicOilProcessor();
    ASSERT_EQ(oil->radius(), 4u);
    // Limits apply after truncation: radius 0.5 becomes 0 and is refused, 11 is above the largest
    // allowed 10, and quantization 1.9 becomes 1, below the smallest allowed 2. The names cover a
    // missing file, a relative path and an absolute path.
    for (const char* bad : {R"({"radius": 11})", R"({"radius": 0.5})", R"({"quantization": 1.9})",
                            R"({"quantization": 256})", R"({"samplingTextureName": "NoSuchStroke.png"})",
                            R"({"samplingTextureName": "../resources/PaintingStrokesFine.png"})",
                            R"({"samplingTextureName": "/etc/passwd"})"}) {
        CapturingLogTarget& log = CapturingLogTarget::shared();
        // Without this, the refusal logged for an earlier entry would satisfy the check for the
        // current one.
        log.clear();
        auto model = stylizationFromJson(bad);
        processor->setStylization(model);
        // Compares pointers, so the very model and texture from before must still be in place, not
        // equal replacements.
        EXPECT_EQ(processor->stylization(), good) << bad;
        EXPECT_EQ(processor->samplingTexture(), texture) << bad;
        EXPECT_EQ(oil->radius(), 4u) << bad;
        EXPECT_TRUE(logged(log, "stylization refused")) << bad;
        // As stored input models reach it: refused before anything is set.
        EXPECT_FALSE(processor->validateValueForKey(pf::Value(std::static_pointer_cast<pf::Object>(model)), "stylization")
                         .ok())
            << bad;
        // Starts from the processor's full current settings and replaces one key, so the bad
        // stylization is the sole reason for the refusal. On this path the refusal is an
        // exception, whereas the setter logs and returns.
        pf::Dictionary stored = processor->inputModel();
        stored.set(pf::Value("stylization"), pf::Value(std::static_pointer_cast<pf::Object>(model)));
        EXPECT_THROW(processor->setInputModel(stored), MVInvalidArgumentException) << bad;
        // Compared by content here, not by pointer, because restoring the settings may leave an
        // equal model in place of the same object.
        EXPECT_TRUE(processor->stylization()->isEqual(*good)) << bad;
        EXPECT_EQ(oil->radius(), 4u) << bad;
        // Putting the earlier keys back may apply the kept model again.
        texture = processor->samplingTexture();
    }
    // Truncated values at the ends of the ranges are fine.
    processor->setStylization(stylizationFromJson(R"({"radius": 10.9, "quantization": 255.5})"));
    // Rendering hands the accepted values to the oil processor: 10.9 arrives as 10 and 255.5 as
    // 255, the upper ends of both ranges.
    processor->process();
    EXPECT_EQ(oil->radius(), 10u);
    EXPECT_EQ(oil->quantization(), 255u);
    // Null is treated differently from a bad model: it throws instead of being logged and ignored.
    EXPECT_THROW(processor->setStylization(nullptr), MVInvalidArgumentException);

    const auto normal = processor->normalTexture();
    for (const char* bad : {R"({"normalTextureName": "NoSuchCanvas.png"})", R"({"normalTextureName": ".."})"}) {
        CapturingLogTarget& log = CapturingLogTarget::shared();
        log.clear();
        // No canvas was set earlier in this case, so after a refusal the processor must still hold
        // a default model and the same normal texture.
        processor->setCanvas(canvasFromJson(bad));
        EXPECT_TRUE(processor->canvas()->isEqual(QVPaintingCanvasModel())) << bad;
        EXPECT_EQ(processor->normalTexture(), normal) << bad;
        EXPECT_TRUE(logged(log, "canvas refused")) << bad;
    }
    EXPECT_THROW(processor->setCanvas(nullptr), MVInvalidArgumentException);
}

// A stroke image whose file is there but whose preset companion is not gives the neutral
// texture, with a logged error, instead of failing the texture factory.
TEST_F(QVPaintingProcessorTest, MissingPresetCompanionGivesTheNeutralTexture) {
    auto presets = QVPaintingProcessor::processorForPresetRendering(input, output);
    presets->setStylization(stylizationFromJson(R"({"samplingTextureName": "PaintingStrokesBroad.png"})"));
    // The companion's name is the stroke image's with "Preset" placed before the extension. A name
    // without an extension leads to the same file.
    EXPECT_EQ(presets->stylizationFilename("PaintingStrokesBroad.png"), "PaintingStrokesBroadPreset.png");
    EXPECT_EQ(presets->stylizationFilename("PaintingStrokesBroad"), "PaintingStrokesBroadPreset.png");
    EXPECT_EQ(presets->samplingTexture()->size(), cv::Size2d(64, 64));
    CapturingLogTarget& log = CapturingLogTarget::shared();
    log.clear();
    // The canvas images have no companions: as a stroke image in preset mode it has none either.
    presets->setStylization(stylizationFromJson(R"({"samplingTextureName": "PaintingCanvasLinen.png"})"));
    // A single pixel marks the neutral texture, against 64 by 64 for the companion loaded above.
    EXPECT_EQ(presets->samplingTexture()->size(), cv::Size2d(1, 1));
    EXPECT_TRUE(logged(log, "cannot be loaded"));
    // A render must still go through with the neutral texture in place.
    presets->process();
}

// ---- Work on the drag path ----

TEST_F(QVPaintingProcessorTest, OilPassRunsOnlyForNewInputOrNewOilParameters) {
    processor->process();
    ASSERT_EQ(processor->oilPassCount(), 1u);
    // For a 96 by 64 input the short side is 64 * 1024 / 96 = 682.67, rounded to 683. An eighth of
    // that is 85.4, which gives 85.
    EXPECT_EQ(processor->lowResolutionTexture()->size(), cv::Size2d(1024, 683));
    EXPECT_EQ(processor->smoothTexture()->size(), cv::Size2d(128, 85));
    // Keeps a reference to the texture so that its address cannot be reused. The later comparisons
    // then tell a kept texture from a rebuilt one.
    const auto smooth = processor->smoothTexture();
    // These three values act in the last pass alone, so neither the oil pass nor the smooth copy
    // may be redone for them.
    processor->setShininess(0.9);
    processor->setCanvasColor({0.2f, 0.3f, 0.4f});
    processor->setContrast(0.5);
    processor->process();
    EXPECT_EQ(processor->oilPassCount(), 1u);
    EXPECT_EQ(processor->smoothTexture(), smooth);
    // Another stroke image with the same radius and quantization: no new oil pass.
    processor->setStylization(stylizationFromJson(R"({"samplingTextureName": "PaintingStrokesFine.png"})"));
    processor->process();
    EXPECT_EQ(processor->oilPassCount(), 1u);
    // Same stroke image, but the radius goes from the default 3 to 6, which changes what the oil
    // filter computes.
    processor->setStylization(stylizationFromJson(R"({"samplingTextureName": "PaintingStrokesFine.png", "radius": 6})"));
    processor->process();
    EXPECT_EQ(processor->oilPassCount(), 2u);
    // New content in the input rebuilds the derived textures and runs the oil pass again.
    input->load(photo(96, 64) / 2);
    processor->process();
    EXPECT_EQ(processor->oilPassCount(), 3u);
    EXPECT_NE(processor->smoothTexture(), smooth);
}

TEST_F(QVPaintingProcessorTest, PresetThumbnailsShareOneOilPassAtRadiusNineQuantizationThirty) {
    auto thumbnail = MVMMTexture::makeWithPropertiesOf(*input);
    auto presets = QVPaintingProcessor::processorForPresetRendering(input, thumbnail);
    presets->setStylization(stylizationFromJson(R"({"samplingTextureName": "PaintingStrokesFine.png", "radius": 2})"));
    presets->process();
    // The model asks for radius 2, but preset rendering holds the oil filter at 9 and 30 whatever
    // the style says.
    EXPECT_EQ(presets->basicOilProcessor()->radius(), 9u);
    EXPECT_EQ(presets->basicOilProcessor()->quantization(), 30u);
    const cv::Mat first = presets->oilTexture()->image();
    // Changes both the stroke image and the radius. Since the oil parameters are fixed, the count
    // stays at 1 and the pixels stay the same.
    presets->setStylization(stylizationFromJson(R"({"samplingTextureName": "PaintingStrokesBroad.png", "radius": 7})"));
    presets->process();
    EXPECT_EQ(presets->oilPassCount(), 1u);
    EXPECT_EQ(cv::norm(first, presets->oilTexture()->image(), cv::NORM_INF), 0);
    // The oil texture is the engine's filter over the low-resolution copy at 9 and 30.
    const cv::Mat low = presets->lowResolutionTexture()->image();
    // Allocated with the size and type of the source before its address is handed to the filter as
    // the destination.
    cv::Mat reference(low.size(), low.type());
    MVBasicOilPainting(low, &reference, 9, 30);
    EXPECT_EQ(cv::norm(first, reference, cv::NORM_INF), 0);
}

TEST_F(QVPaintingProcessorTest, PresetIntensitySetsRealismAloneAndCanvasEqualReloadsNothing) {
    pf::Dictionary stored;
    stored.set(pf::Value("realism"), pf::Value(0.4));
    stored.set(pf::Value("depth"), pf::Value(0.8));
    qv_setPreset(*processor, QVFeaturePresetItem::presetWithKey("Study", stored, 1));
    // Realism becomes 1 - 0.25 = 0.75 and the preset's stored 0.4 plays no part. Depth is scaled
    // by the intensity instead: 0.8 * 0.25 = 0.2.
    qv_setPresetIntensity(*processor, 0.25);
    EXPECT_DOUBLE_EQ(processor->realism(), 0.75);
    EXPECT_DOUBLE_EQ(processor->depth(), 0.2);
    qv_setPresetIntensity(*processor, 1);
    EXPECT_DOUBLE_EQ(processor->realism(), 0);

    processor->setCanvas(canvasFromJson(R"({"normalTextureName": "PaintingCanvasLinen.png"})"));
    const auto normal = processor->normalTexture();
    const pf::Value scaling = processor->objectForKeyedSubscript("canvasScaling");
    EXPECT_EQ(normal->wrap(), 0x2901u);
    // Spells out the default scale, so this model equals the one already set. The setter must
    // notice that and keep both the loaded texture and the scaling.
    processor->setCanvas(canvasFromJson(R"({"normalTextureName": "PaintingCanvasLinen.png", "scale": 1})"));
    EXPECT_EQ(processor->normalTexture(), normal);
    EXPECT_EQ(processor->objectForKeyedSubscript("canvasScaling"), scaling);
}

// Inputs far longer than wide still process: every derived side is at least 1.
TEST_F(QVPaintingProcessorTest, ThinInputsProcess) {
    // For 3000 by 1 the short side would scale to about 0.34 and vanish without the lower bound of
    // 1. The second size tests the other axis.
    for (const cv::Size size : {cv::Size(3000, 1), cv::Size(1, 600)}) {
        auto in = MVMMTexture::makeWithImage(cv::Mat(size, CV_8UC4, cv::Scalar(200, 120, 40, 255)));
        auto out = MVMMTexture::makeWithPropertiesOf(*in);
        QVPaintingProcessor painting(in, out, qv_fullStrengthMaskTexture());
        EXPECT_NO_THROW(painting.process()) << size;
        EXPECT_GE(painting.smoothTexture()->size().width, 1);
        EXPECT_GE(painting.smoothTexture()->size().height, 1);
    }
}

// ---- The GPU pass against the shaders' written definition ----

struct PaintingV3 {
    // Double precision keeps the reference's own rounding far below the level differences being
    // measured.
    double x = 0, y = 0, z = 0;
};
PaintingV3 operator+(PaintingV3 a, PaintingV3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
PaintingV3 operator-(PaintingV3 a, PaintingV3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
PaintingV3 operator*(PaintingV3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
// Weight 0 gives a and weight 1 gives b, which fixes the order of arguments in the calls below.
PaintingV3 mixV(PaintingV3 a, PaintingV3 b, double t) { return a + (b - a) * t; }
double dotV(PaintingV3 a, PaintingV3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Divides by the length, so the vector must not be zero.
PaintingV3 normalizeV(PaintingV3 a) { return a * (1 / std::sqrt(dotV(a, a))); }

// GL's bilinear sampling of a byte RGBA image at (u, v), repeating or clamped to the edge.
cv::Vec4d sampleBilinear(const cv::Mat& image, double u, double v, bool repeat) {
    auto wrap = [repeat](int i, int n) {
        // The remainder of a negative number is negative in C++, so it is shifted up and reduced
        // again: for n = 64, index -1 gives -1, then 63.
        if (repeat) return ((i % n) + n) % n;
        return std::clamp(i, 0, n - 1);
    };
    // Texel centres lie at half positions. With 96 columns, u = 0.5 / 96 gives x = 0, which is
    // exactly the first texel.
    const double x = u * image.cols - 0.5, y = v * image.rows - 0.5;
    // Rounds down instead of truncating, so x = -0.5 starts at texel -1 with a fraction of 0.5,
    // and the wrap rule above then decides which pixel that is.
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    cv::Vec4d r;
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            // The four weights add up to 1, so a uniform area keeps its value.
            const double w = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy);
            const cv::Vec4b p = image.at<cv::Vec4b>(wrap(y0 + dy, image.rows), wrap(x0 + dx, image.cols));
            for (int c = 0; c < 4; ++c) r[c] += w * p[c] / 255.0;
        }
    return r;
}

PaintingV3 straightV(cv::Vec4d c) {
    // Colours are stored multiplied by alpha, and dividing gives the plain colour back. A fully
    // transparent pixel has none, so it yields black instead of a division by zero.
    return c[3] > 0 ? PaintingV3{c[0] / c[3], c[1] / c[3], c[2] / c[3]} : PaintingV3{};
}

TEST_F(QVPaintingProcessorTest, GPUPassFollowsTheWrittenDefinitionAndTheMask) {
    // The values set from here on keep the paint, relief, light, realism and main tone stages at
    // work, so a mistake in one of them shows in the comparison. They are repeated as literals in
    // the reference below and must be changed together.
    processor->setStylization(stylizationFromJson(
        R"({"samplingTextureName": "PaintingStrokesBroad.png", "samplingIntensityScaling": 1.5})"));
    processor->setCanvas(canvasFromJson(R"({"normalTextureName": "PaintingCanvasCoarse.png"})"));
    processor->setSamplingTransform(QVPaintingSamplingTransform(QVPaintingSamplingTransformFlipX));
    processor->setDepth(0.6);
    processor->setColorVariation(0.4);
    processor->setBalance(0.7);
    processor->setRealism(0.2);
    processor->setLightDirection(0.3);
    processor->setShininess(0.5);
    processor->setSamplingIntensity(0.8);
    processor->setCanvasColor({0.9f, 0.8f, 0.6f});
    processor->setBrightness(0.1);
    processor->setContrast(0.3);
    processor->setSaturation(0.2);
    processor->setHue(0.1);
    // The left half keeps the photo.
    cv::Mat halfMask(64, 96, CV_8U, cv::Scalar(255));
    // Columns 0 to 47 get strength 0 and columns 48 to 95 full strength.
    halfMask(cv::Rect(0, 0, 48, 64)).setTo(0);
    mask->load(halfMask);
    processor->process();

    const cv::Mat source = input->image(), result = output->image();
    const cv::Mat oil = processor->oilTexture()->image(), smooth = processor->smoothTexture()->image();
    const cv::Mat noise = processor->noiseTexture()->image(), strokes = processor->samplingTexture()->image();
    const cv::Mat normals = processor->normalTexture()->image();
    // The input is 96 by 64, so the x window is 0 to 1 and the y window is 1/6 to 5/6.
    const auto [xs, ys] = QVPaintingProcessor::samplingWindowForInputSize(input->size());
    const MVVector2 canvasScaling = QVPaintingProcessor::canvasScalingForOutputSize(output->size(), normals.size(), 1);
    const MVVector3 l = QVPaintingProcessor::lightVectorForDirection(0.3);
    const PaintingV3 light{l.x, l.y, l.z};
    // Arguments run brightness, exposure, contrast, offset, saturation, hue. Exposure and offset
    // are 0 because no setter above touched them.
    const auto tone = QVPaintingProcessor::toneMatrix(0.1, 0, 0.3, 0, 0.2, 0.1);
    const double aspect = 96.0 / 64.0, depth = 0.6, shininess = 0.5;

    double worst = 0;
    int painted = 0;
    // Takes each fifth pixel: 13 rows and 19 columns. The nearest columns to the mask's edge are
    // 46 and 51, so no sample falls on the boundary.
    for (int y = 1; y < 64; y += 5)
        for (int x = 1; x < 96; x += 5) {
            const double u = (x + 0.5) / 96, v = (y + 0.5) / 64;
            const cv::Vec4d color = sampleBilinear(source, u, v, false);
            // The window maps to 0..2, so the stroke image repeats twice across it. Above and
            // below the window sv leaves that range, at v = 0 it is -0.5, which is why the strokes
            // are sampled with repetition.
            const double su = (u - xs.x) / (xs.y - xs.x) * 2, sv = (v - ys.x) / (ys.y - ys.x) * 2;
            const cv::Vec4d stroke = sampleBilinear(strokes, su, sv, true);
            const double dx = (stroke[0] - 0.5) * 2, dy = (stroke[1] - 0.5) * 2;
            // Sampling intensity 0.8 times the style's scaling 1.5, over 128, makes the largest
            // shift along an axis about 0.0094 of the image, or 0.9 pixels across the width.
            const double reach = 0.8 * 1.5 / 128;
            const double pu = u + dx * reach, pv = v + dy * reach;
            // Balance 0.7 weighs the oil texture against the smooth one. Both are read at the
            // shifted position, so the strokes drag the two along together.
            PaintingV3 paint = mixV(straightV(sampleBilinear(smooth, pu, pv, false)),
                                    straightV(sampleBilinear(oil, pu, pv, false)), 0.7);
            // Multiplying u by the aspect 1.5 keeps the noise square: 6 repeats over 96 pixels and
            // 4 over 64 are both 16 pixels each.
            const cv::Vec4d n = sampleBilinear(noise, u * aspect * 4, v * 4, true);
            // Centred on zero, so the variation brightens as often as it darkens. At 0.4 a channel
            // moves by 0.1 at most.
            paint = paint + PaintingV3{n[0] - 0.5, n[1] - 0.5, n[2] - 0.5} * (0.4 * 0.5);
            // Where a stroke has no displacement the gap is 1 and the canvas colour shows through
            // by 0.6 * 0.5 = 0.3. A full displacement closes it, and the cap keeps diagonal ones
            // from making it negative.
            const double gap = 1 - std::min(std::sqrt(dx * dx + dy * dy), 1.0);
            const PaintingV3 surface = mixV(paint, PaintingV3{0.9f, 0.8f, 0.6f}, gap * depth * 0.5);
            const cv::Vec4d r = sampleBilinear(normals, u * canvasScaling.x, v * canvasScaling.y, true);
            // Blends from a flat normal towards the relief by depth, so depth 0 would leave a flat
            // canvas whatever the normal texture holds.
            const PaintingV3 normal =
                normalizeV(mixV({0, 0, 1}, PaintingV3{r[0] * 2 - 1, r[1] * 2 - 1, r[2] * 2 - 1}, depth));
            // Dividing by light.z makes a flat surface come out at exactly 1, so lighting alone
            // does not darken a canvas without relief. Surfaces turned away from the light are
            // held at 0.
            const double diffuse = std::max(dotV(normal, light), 0.0) / light.z;
            // The viewer looks straight down the z axis, so the halfway vector lies between the
            // light and (0, 0, 1). With shininess 0.5 the highlight's exponent is 4 + 60 * 0.5 =
            // 34.
            const PaintingV3 halfway = normalizeV(light + PaintingV3{0, 0, 1});
            const double specular =
                std::pow(std::max(dotV(normal, halfway), 0.0), 4 + 60 * shininess) * shininess * depth;
            const PaintingV3 lit = surface * (diffuse * (1 + 0.1 / 4)) + PaintingV3{specular, specular, specular};
            // Realism mixes the source photo back in after lighting but before tone, so the tone
            // matrix acts on the photo's share as well.
            const PaintingV3 painting = mixV(lit, straightV(color), 0.2);
            const double in[4] = {painting.x, painting.y, painting.z, 1};
            double expected[3];
            for (int c = 0; c < 3; ++c) {
                double t = 0;
                for (int k = 0; k < 4; ++k) t += tone[c][k] * in[k];
                // Clamped first and then multiplied by the source's alpha, the form in which the
                // output stores its colours.
                expected[c] = std::clamp(t, 0.0, 1.0) * color[3];
            }
            const bool masked = x >= 48;
            const cv::Vec4b got = result.at<cv::Vec4b>(y, x);
            for (int c = 0; c < 3; ++c) {
                // Outside the mask the expected value is the source pixel itself, with no tone or
                // light applied.
                const double want = masked ? expected[c] : color[c];
                worst = std::max(worst, std::abs(got[c] / 255.0 - want));
            }
            painted += masked;
        }
    // Guards against a loop that compares too little: 9 painted columns by 13 rows make 117
    // samples.
    EXPECT_GT(painted, 100);
    // Bilinear weights and float rounding differ a little between llvmpipe and doubles.
    EXPECT_LT(worst, 6 / 255.0);
    // The painting side differs visibly from the photo.
    EXPECT_GT(cv::norm(result(cv::Rect(48, 0, 48, 64)), source(cv::Rect(48, 0, 48, 64)), cv::NORM_L1) / (48 * 64 * 3),
              3.0);
}

// Values that make a stage neutral leave it out of the program (a slider frame then costs less):
// each such combination names the stages it leaves out and draws what the full program draws,
// within a level, into the output and on a screen.
TEST_F(QVPaintingProcessorTest, StagesLeftOutByNeutralValuesDrawAsTheFullProgram) {
    cv::Mat halfMask(64, 96, CV_8U, cv::Scalar(255));
    halfMask(cv::Rect(0, 0, 40, 64)).setTo(0);
    mask->load(halfMask);
    using Setter = std::function<void(QVPaintingProcessor&)>;
    // The defines are compared as a list, so both the names and their order have to match what the
    // processor reports.
    struct Case {
        const char* name;
        Setter set;
        std::vector<std::string> defines;
    };
    const Case cases[] = {
        {"defaults", [](QVPaintingProcessor&) {}, {"QV_NO_SMOOTH", "QV_NO_NOISE", "QV_FLAT_CANVAS", "QV_NO_REALISM"}},
        {"a relief canvas that shines",
         [](QVPaintingProcessor& p) {
             p.setDepth(0.5);
             p.setShininess(0.8);
             p.setLightDirection(0.3);
         },
         {"QV_NO_SMOOTH", "QV_NO_NOISE", "QV_NO_REALISM"}},
        {"smooth paint without strokes, brighter",
         [](QVPaintingProcessor& p) {
             // Balance 0 leaves the smooth texture alone in the mix, so here the oil stage drops
             // out, whereas the defaults drop the smooth one.
             p.setBalance(0);
             p.setSamplingIntensity(0);
             p.setBrightness(0.4);
             p.setContrast(0.2);
         },
         {"QV_NO_STROKE_OFFSET", "QV_NO_OIL", "QV_NO_NOISE", "QV_FLAT_CANVAS", "QV_NO_REALISM"}},
        {"no strokes on a relief canvas",
         [](QVPaintingProcessor& p) {
             p.setSamplingIntensity(0);
             p.setDepth(0.7);
             p.setColorVariation(0.5);
             p.setBalance(0.4);
             p.setRealism(0.3);
         },
         {"QV_NO_STROKE_OFFSET"}},
        {"every stage",
         [](QVPaintingProcessor& p) {
             // None of these values is neutral, so nothing may be left out and the list is empty.
             p.setDepth(0.3);
             p.setColorVariation(0.2);
             p.setBalance(0.6);
             p.setRealism(0.5);
             p.setSamplingIntensity(0.7);
         },
         {}},
    };
    // The screen shows a 60 by 40 part of the image at 70 by 45, starting at x = 12.5. The scale
    // is uneven and off the pixel grid, so this path interpolates where the full-size render need
    // not.
    const cv::Size screenSize(70, 45);
    const cv::Rect2d visible(12.5, 8, 60, 40);
    // Gives each processor an output texture of its own, so the specialised and the full result
    // can be held side by side. Specialisation is switched last, after the case's values are set.
    const auto made = [&](const Case& c, bool specialises) {
        auto p = std::make_shared<QVPaintingProcessor>(input, MVMMTexture::makeWithPropertiesOf(*input), mask);
        p->setStylization(stylizationFromJson(R"({"samplingTextureName": "PaintingStrokesBroad.png"})"));
        p->setCanvas(canvasFromJson(R"({"normalTextureName": "PaintingCanvasCoarse.png"})"));
        c.set(*p);
        p->setSpecializesProgram(specialises);
        return p;
    };
    const auto onScreen = [&](QVPaintingProcessor& p) {
        auto screen = MVMMTexture::make(cv::Size2d(screenSize), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
        MVFbo::fboWithTexture(screen)->bindAndDrawOnScreen(
            [&] { p.processToFramebufferWithSize(cv::Size2d(screenSize), visible); });
        return screen->image();
    };
    for (const Case& c : cases) {
        auto specialised = made(c, true), full = made(c, false);
        specialised->process();
        full->process();
        // Read after the render, so the list belongs to the program that drew the frame.
        EXPECT_EQ(specialised->programDefines(), c.defines) << c.name;
        EXPECT_LE(cv::norm(specialised->outputTexture()->image(), full->outputTexture()->image(), cv::NORM_INF), 1)
            << c.name;
        EXPECT_LE(cv::norm(onScreen(*specialised), onScreen(*full), cv::NORM_INF), 1) << c.name << " on screen";
    }
}

// A slider drag that leaves the paint as it is draws from a kept paint texture: its frames are the
// frames of a fresh processor drawing without one, and every input the paint depends on, changed
// mid-drag, drops it (the frame changes, and still equals a fresh one) until the next frame keeps
// the new paint. Lighting, realism and tone values reuse it; the full-size render ends it. On a
// relief canvas the second frame keeps the lit surface instead, which shininess, brightness,
// realism and tone values reuse, while a change of depth, light or canvas colour goes back to the
// paint at once.
TEST_F(QVPaintingProcessorTest, DragFramesFromTheKeptPaintEqualFreshFramesWhateverChangesMidDrag) {
    cv::Mat halfMask(64, 96, CV_8U, cv::Scalar(255));
    // The left part gets strength 60 instead of 0, so a change to the painting shows there too, at
    // reduced weight.
    halfMask(cv::Rect(0, 0, 40, 64)).setTo(60);
    mask->load(halfMask);
    using Setter = std::function<void(QVPaintingProcessor&)>;
    // Records the setters in the order applied. A fresh processor replays them and so reaches the
    // same settings as the long-lived one, including steps that override earlier ones.
    std::vector<Setter> applied;
    // Left mutable and captured by reference: one of the later changes moves this rectangle, and
    // both kinds of frame must then use the new one.
    cv::Rect2d visible(12.5, 8, 60, 40);
    const cv::Size screenSize(70, 45);
    const auto onScreen = [&](QVPaintingProcessor& p) {
        auto screen = MVMMTexture::make(cv::Size2d(screenSize), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
        MVFbo::fboWithTexture(screen)->bindAndDrawOnScreen(
            [&] { p.processToFramebufferWithSize(cv::Size2d(screenSize), visible); });
        return screen->image();
    };
    const auto fresh = [&] {
        QVPaintingProcessor p(input, MVMMTexture::makeWithPropertiesOf(*input), mask);
        for (const auto& set : applied) set(p);
        cv::Mat frame = onScreen(p);
        // The reference frame has to come from a direct draw. Had a single frame already kept a
        // texture, a fault in the kept path could appear on both sides and cancel out.
        EXPECT_FALSE(p.holdsPaintCache() || p.holdsLitCache());
        return frame;
    };
    // Use this instead of calling a setter directly, or fresh frames would miss the change.
    const auto apply = [&](const Setter& set) {
        applied.push_back(set);
        set(*processor);
    };
    apply([](QVPaintingProcessor& p) {
        p.setStylization(stylizationFromJson(R"({"samplingTextureName": "PaintingStrokesBroad.png"})"));
        p.setCanvas(canvasFromJson(R"({"normalTextureName": "PaintingCanvasCoarse.png"})"));
        p.setColorVariation(0.3);
    });

    cv::Mat frame = onScreen(*processor);
    // The first frame keeps nothing; the second, with unchanged paint, makes the paint texture
    // that later frames draw from.
    EXPECT_FALSE(processor->holdsPaintCache()) << "a single frame is no drag";
    EXPECT_LE(cv::norm(onScreen(*processor), frame, cv::NORM_INF), 1);
    ASSERT_TRUE(processor->holdsPaintCache());
    // This and the lit pointer serve for comparing identity and are not dereferenced, so they need
    // not keep the textures alive.
    const MVTexture* kept = processor->paintCacheTexture().get();

    const auto holdsKept = [](QVPaintingProcessor& p) { return p.holdsPaintCache() || p.holdsLitCache(); };
    const MVTexture* keptLit = nullptr;
    // keepsPaint: the frame right after the change draws from a kept texture; keepsLit: from the
    // lit surface kept before the change; keepsShine: from the toned surface made of it.
    struct Step {
        const char* name;
        Setter set;
        bool keepsPaint;
        bool keepsLit = false;
        bool keepsShine = false;
    };
    // Order matters, since each step starts from the state the one before left. Raising depth from
    // 0 to 0.6 changes the kind of canvas and holds nothing on its first frame, while 0.6 to 0.9
    // can return to the paint. From there to the last step the canvas stays in relief.
    const Step steps[] = {
        {"brightness", [](QVPaintingProcessor& p) { p.setBrightness(0.4); }, true},
        {"exposure", [](QVPaintingProcessor& p) { p.setExposure(0.3); }, true},
        {"realism", [](QVPaintingProcessor& p) { p.setRealism(0.4); }, true},
        {"depth from zero", [](QVPaintingProcessor& p) { p.setDepth(0.6); }, false},
        {"depth", [](QVPaintingProcessor& p) { p.setDepth(0.9); }, true},
        {"shininess", [](QVPaintingProcessor& p) { p.setShininess(0.9); }, true, true, true},
        {"brightness on relief", [](QVPaintingProcessor& p) { p.setBrightness(-0.3); }, true, true},
        {"realism on relief", [](QVPaintingProcessor& p) { p.setRealism(0.7); }, true, true},
        {"light direction", [](QVPaintingProcessor& p) { p.setLightDirection(0.5); }, true},
        {"canvas colour", [](QVPaintingProcessor& p) { p.setCanvasColor({0.9f, 0.2f, 0.1f}); }, true},
        {"saturation", [](QVPaintingProcessor& p) { p.setSaturation(-0.6); }, true, true},
        {"shininess under realism and tone", [](QVPaintingProcessor& p) { p.setShininess(0.2); }, true, true, true},
        {"sampling intensity", [](QVPaintingProcessor& p) { p.setSamplingIntensity(0.3); }, false},
        {"balance", [](QVPaintingProcessor& p) { p.setBalance(0.2); }, false},
        {"colour variation", [](QVPaintingProcessor& p) { p.setColorVariation(0.9); }, false},
        {"sampling transform",
         [](QVPaintingProcessor& p) { p.setSamplingTransform(QVPaintingSamplingTransform(QVPaintingSamplingTransformFlipXY)); }, false},
        {"stroke image",
         [](QVPaintingProcessor& p) {
             p.setStylization(stylizationFromJson(R"({"samplingTextureName": "PaintingStrokesFine.png"})"));
         },
         false},
        {"oil radius",
         [](QVPaintingProcessor& p) {
             // Keeps the stroke image of the step before and moves the radius from the default 3
             // to 8, so the change comes from the oil filter alone.
             p.setStylization(
                 stylizationFromJson(R"({"samplingTextureName": "PaintingStrokesFine.png", "radius": 8})"));
         },
         false},
        {"depth to zero", [](QVPaintingProcessor& p) { p.setDepth(0); }, false},
    };
    for (const Step& step : steps) {
        apply(step.set);
        const cv::Mat next = onScreen(*processor);
        // A step must move some pixel by more than 2 levels. Otherwise a stale texture would also
        // pass the next check, which allows 1.
        EXPECT_GT(cv::norm(next, frame, cv::NORM_INF), 2) << step.name << " changes nothing to see";
        EXPECT_LE(cv::norm(next, fresh(), cv::NORM_INF), 1) << step.name;
        // Looks at the state right after the first frame following the change, before a second
        // frame can keep new textures.
        EXPECT_EQ(holdsKept(*processor), step.keepsPaint) << step.name;
        EXPECT_EQ(processor->holdsLitCache(), step.keepsLit) << step.name;
        EXPECT_EQ(processor->holdsShineCache(), step.keepsShine) << step.name;
        if (step.keepsLit) {
            // The same address means that the lit surface was reused, not merely made again with
            // equal content.
            EXPECT_EQ(processor->litCacheTexture().get(), keptLit) << step.name;
        } else if (step.keepsPaint && kept) {
            // Skipped when the frame before left no paint texture to compare with.
            EXPECT_EQ(processor->paintCacheTexture().get(), kept) << step.name;
        }
        // The drag goes on: the paint (on a relief canvas the lit surface) is kept again, and the
        // frame stays the fresh one.
        EXPECT_LE(cv::norm(onScreen(*processor), next, cv::NORM_INF), 1) << step.name << ", kept";
        // Decides what the second frame should hold: the lit and shine textures on relief, the
        // paint on a flat canvas. The last step, depth 0, switches back to the flat case.
        const bool relief = processor->depth() > 0;
        EXPECT_EQ(processor->holdsLitCache(), relief) << step.name;
        EXPECT_EQ(processor->holdsShineCache(), relief) << step.name;
        if (!relief) {
            EXPECT_TRUE(processor->holdsPaintCache()) << step.name;
        }
        // Taken after the second frame, so the next step compares with the textures that were in
        // place before its change.
        kept = processor->paintCacheTexture().get();
        keptLit = processor->litCacheTexture().get();
        frame = next;
    }

    // What no setter changes: the input's pixels, the mask's, and the rectangle shown, on a relief
    // canvas, whose lit surface holds the mask's weight.
    apply([](QVPaintingProcessor& p) { p.setDepth(0.5); });
    // Two frames again: the first draws with the new depth, the second keeps the lit surface that
    // the changes below must invalidate.
    frame = onScreen(*processor);
    onScreen(*processor);
    ASSERT_TRUE(processor->holdsLitCache());
    // None of these goes through apply. The input and mask textures and the rectangle are shared
    // with the fresh processor, so it sees them without a replay.
    const struct {
        const char* name;
        std::function<void()> change;
    } others[] = {
        {"the input's pixels",
         [&] {
             cv::Mat flipped;
             // Mirroring left to right keeps the photo's size and colours, so the processor has to
             // notice new content and not new dimensions.
             cv::flip(photo(96, 64), flipped, 1);
             input->load(flipped);
         }},
        {"the mask", [&] { mask->load(cv::Mat(64, 96, CV_8U, cv::Scalar(20))); }},
        {"the rectangle shown", [&] { visible = cv::Rect2d(4, 2, 48, 32); }},
    };
    for (const auto& other : others) {
        other.change();
        const cv::Mat next = onScreen(*processor);
        EXPECT_GT(cv::norm(next, frame, cv::NORM_INF), 2) << other.name << " changes nothing to see";
        EXPECT_LE(cv::norm(next, fresh(), cv::NORM_INF), 1) << other.name;
        // After such a change the first frame may hold neither paint nor lit surface, since both
        // were drawn from the old pixels, mask or rectangle.
        EXPECT_FALSE(holdsKept(*processor)) << other.name;
        onScreen(*processor);
        EXPECT_TRUE(processor->holdsLitCache()) << other.name;
        frame = next;
    }

    processor->process();
    EXPECT_FALSE(holdsKept(*processor)) << "the full-size render ends the drag";
    // With specialisation off, two equal frames in a row, enough to keep a texture before, must
    // keep none.
    processor->setSpecializesProgram(false);
    onScreen(*processor);
    onScreen(*processor);
    EXPECT_FALSE(holdsKept(*processor)) << "the full program draws alone";
}

}  // namespace QVPaintingProcessorTest_
}  // namespace
