/*
 * Pins down how shader sources are stored, rewritten and turned into programs. The storage and
 * text-insertion tests only compare strings and bytes, so they run as plain tests; the rest
 * compile real programs and therefore use the GPU fixture. The masking factory edits a fragment
 * source in two places, declarations after the leading directives and the blend before the last
 * closing brace. The last test draws with such an edited program and compares the picture with the
 * same blend worked out on the CPU.
 */
#include "MVEngine/gpu/MVProgramFactory.h"

#include <fstream>
#include <sstream>

#include "GPUTestSupport.h"
#include "MVEngine/drawers/MVPassthroughShaderFsh.h"
#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVBasicProgramFactory.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/gpu/MVMaskableProgramFactory.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVShaderStorage.h"
#include "MVEngine/gpu/MVVerifierProgramFactory.h"
#include "tests/support/TestSupport.h"

using namespace gputest;

namespace {

// An effect that inverts the colour and keeps the unprocessed colour in `color`.
const char* kInvertFragment = R"(#define STRENGTH 1.0
precision highp float;
uniform sampler2D sourceTexture;
varying highp vec2 vTexcoord;
void main() {
    lowp vec4 color = texture2D(sourceTexture, vTexcoord);
    gl_FragColor = vec4(vec3(STRENGTH) - color.rgb, color.a);
}
)";

TEST(MVShaderStorage, HoldersGiveTheirFilesText) {
    std::ifstream file(qvtest::sourceDir() / "MVEngine" / "shaders" / "MVPassthroughShaderFsh.glsl");
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(MVPassthroughShaderFsh::source(), text.str());
    // The built-in bytes are not the text itself.
    EXPECT_NE(std::string(reinterpret_cast<const char*>(kMVPassthroughShaderFshBuffer), kMVPassthroughShaderFshLength),
              text.str());
    EXPECT_EQ(std::string(MVPassthroughShaderFsh::sourceTexture()), "sourceTexture");
    EXPECT_EQ(std::string(MVPassthroughShaderVsh::position()), "position");
    EXPECT_EQ(std::string(MVPassthroughShaderVsh::projection()), "projection");
    // Unpacking plain bytes gives their packed form, because the transform undoes itself when
    // applied twice with the same key. That is why one function serves for both directions here.
    std::vector<std::uint8_t> packed =
        MVShaderStorage::unpackData(reinterpret_cast<const unsigned char*>("abc"), 3, "k");
    EXPECT_EQ(MVShaderStorage::unpackData(packed.data(), packed.size(), "k"),
              (std::vector<std::uint8_t>{'a', 'b', 'c'}));
}

// The insert location is a character offset into the source. It has to lie behind directives such
// as #version and #extension, which GLSL wants ahead of other code, yet before the first
// declaration or function.
TEST(MVMaskableProgramFactory, InsertsAfterTheLeadingDirectives) {
    using Factory = MVMaskableProgramFactory;
    // 11 characters for the first line and 13 for the second, newlines included, give 24, the
    // offset of "void".
    EXPECT_EQ(Factory::uniformInsertLocationForFragmentSource("#define AB\n#define ABCD\nvoid main() {}"), 24u);
    EXPECT_EQ(Factory::uniformInsertLocationForFragmentSource("precision mediump float;\nvoid main() {}"), 0u);
    // A directive that merely appears in a comment behind code does not count, so the offset stays
    // at the start.
    EXPECT_EQ(Factory::uniformInsertLocationForFragmentSource("float x; // #define A\nvoid main() {}"), 0u);
    // The comment line between the directives is passed over: 13 + 8 + 48 = 69. The empty line
    // that follows is not counted in, otherwise the offset would be 70.
    EXPECT_EQ(Factory::uniformInsertLocationForFragmentSource(
                  "#version 100\n// note\n#extension GL_OES_standard_derivatives : enable\n\nvoid main() {}"),
              69u);
    // A directive further down is not in the leading lines: nothing goes into the middle of the source.
    EXPECT_EQ(Factory::uniformInsertLocationForFragmentSource(
                  "#define A 1\nprecision highp float;\n#define B 2\nvoid main() {}"),
              12u);

    // With no variable name given, the factory cannot know where the unprocessed colour is, so it
    // declares a second sampler, _input, and reads the colour from there.
    Factory sampled;
    std::string masked = sampled.addMaskingToFragmentSource(
        "#extension GL_EXT_x : enable\nvoid main() {\n    gl_FragColor = vec4(1.0);\n}\n");
    EXPECT_EQ(masked,
              "#extension GL_EXT_x : enable\n"
              "uniform sampler2D _mask;\n"
              "uniform sampler2D _input;\n"
              "void main() {\n    gl_FragColor = vec4(1.0);\n"
              "mediump float _maskColor = texture2D(_mask, vTexcoord).r;\n\n"
              "lowp vec4 _inputColor = texture2D(_input, vTexcoord);\n\n"
              "gl_FragColor = mix(_inputColor, gl_FragColor, _maskColor);\n"
              "}\n");
    // Naming a variable that already holds the unprocessed colour saves the _input sampler and its
    // texture read. The source also has a helper function ahead of main, which shows that the
    // blend goes before the last brace and not the first.
    Factory withColor("color");
    masked =
        withColor.addMaskingToFragmentSource("float f() { return 1.0; }\nvoid main() { gl_FragColor = vec4(f()); }");
    EXPECT_EQ(masked,
              "uniform sampler2D _mask;\n"
              "float f() { return 1.0; }\nvoid main() { gl_FragColor = vec4(f()); "
              "mediump float _maskColor = texture2D(_mask, vTexcoord).r;\n\n"
              "gl_FragColor = mix(color, gl_FragColor, _maskColor);\n}");
    // Without a closing brace there is no place for the blend, and the factory raises instead of
    // returning a half-edited source.
    std::string reason =
        reasonOf<MVInternalInconsistencyException>([&] { withColor.addMaskingToFragmentSource("void main() {"); });
    EXPECT_CONTAINS(reason, "'}' not found in shader");
}

class MVProgramFactoryTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVProgramFactoryTest);

TEST_P(MVProgramFactoryTest, VerifyingFactoriesDemandActiveUniforms) {
    const char* used =
        "precision mediump float; uniform vec2 texelOffset; void main() { gl_FragColor = vec4(texelOffset, 0.0, 1.0); "
        "}";
    // Declares the uniform but never reads it, so it is not active after linking. The verifier
    // looks at the linked program, not at the text, and must refuse this one.
    const char* unused = "precision mediump float; uniform vec2 texelOffset; void main() { gl_FragColor = vec4(1.0); }";
    const char* vertex = "attribute vec4 position; void main() { gl_Position = position; }";
    MVVerifierProgramFactory factory({"texelOffset"});
    EXPECT_TRUE(factory.programWithSources(vertex, used)->containsUniform("texelOffset"));
    std::string reason = reasonOf<MVInvalidArgumentException>([&] { factory.programWithSources(vertex, unused); });
    EXPECT_CONTAINS(reason, "Program must contain the uniform 'texelOffset'");
    // The same pair compiles and links without the verifier, so the refusal above comes from the
    // uniform check alone.
    EXPECT_NE(MVBasicProgramFactory().programWithSources(vertex, unused), nullptr);
}

// in · (1 − m) + out · m, with out the inverted colour, in OpenCV.
cv::Mat expectedBlend(const cv::Mat& input, const cv::Mat& mask) {
    cv::Mat in, m;
    input.convertTo(in, CV_32FC4, 1 / 255.0);
    mask.convertTo(m, CV_32FC1, 1 / 255.0);
    std::vector<cv::Mat> channels;
    cv::split(in, channels);
    // Only the three colour channels are inverted; alpha passes through, as in the fragment
    // shader. For a channel of 200 under a mask of 51 (weight 0.2) the result is 200 · 0.8 + 55 ·
    // 0.2 = 171.
    for (int c = 0; c < 3; ++c) channels[c] = 1.0 - channels[c];
    cv::Mat out;
    cv::merge(channels, out);
    cv::Mat m4;
    // The weight is repeated in four channels because an element-wise product needs both matrices
    // to have the same channel count.
    cv::merge(std::vector<cv::Mat>(4, m), m4);
    // A plain number would stand for (n, 0, 0, 0) beside a four-channel matrix.
    cv::Mat blended = in.mul(cv::Scalar::all(1.0) - m4) + out.mul(m4);
    cv::Mat bytes;
    blended.convertTo(bytes, CV_8UC4, 255.0);
    return bytes;
}

TEST_P(MVProgramFactoryTest, AMaskedProgramBlendsInputAndOutputThroughTheMask) {
    const cv::Size size(32, 24);
    cv::Mat input = randomImage(CV_8UC4, size, 3);
    cv::Mat mask = randomImage(CV_8UC1, size, 5);
    // Whole regions of no and full effect, beside the random weights.
    mask(cv::Rect(0, 0, 8, 8)).setTo(0);
    mask(cv::Rect(24, 16, 8, 8)).setTo(255);
    auto inputTexture = MVMMTexture::makeWithImage(input);
    auto maskTexture = MVMMTexture::makeWithImage(mask);
    cv::Mat expected = expectedBlend(input, mask);

    struct Variant {
        const char* name;
        MVMaskableProgramFactory factory;
    } variants[] = {{"sampled input", MVMaskableProgramFactory()},
                    {"input variable", MVMaskableProgramFactory("color")}};
    for (const Variant& variant : variants) {
        SCOPED_TRACE(variant.name);
        auto program = variant.factory.programWithSources(MVPassthroughShaderVsh::source(), kInvertFragment);
        EXPECT_TRUE(program->containsUniform(kMVMaskableProgramMaskUniformName));
        MVTextureDrawer::UniformToTexture auxiliary = {{kMVMaskableProgramMaskUniformName, maskTexture}};
        // Only the variant that samples its input has the _input uniform, so only there is the
        // texture handed over; the other finds the colour in its own variable.
        if (!variant.factory.inputColorVariableName()) auxiliary[kMVMaskableProgramInputUniformName] = inputTexture;
        auto drawer = MVRectDrawer::drawerWithProgram(program, inputTexture, auxiliary);
        auto output = MVMMTexture::make(cv::Size2d(size), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
        cv::Rect2d whole(0, 0, size.width, size.height);
        drawer->drawRect(whole, MVFbo::fboWithTexture(output), whole);
        cv::Mat result = output->image();
        cv::Mat difference;
        cv::absdiff(result, expected, difference);
        double largest = 0;
        // minMaxLoc finds a maximum only in single-channel data, hence the reshape, which lines
        // the channels up side by side.
        cv::minMaxLoc(difference.reshape(1), nullptr, &largest);
        // One level of difference is allowed, since the GPU and OpenCV may round a fractional
        // weight to neighbouring bytes. The regions of weight 0 and 1 below leave nothing to round
        // and must match exactly.
        EXPECT_LE(largest, 1.0);
        // Where the mask is 0 the input stays; where it is 255 the effect replaces it.
        EXPECT_TRUE(sameImages(result(cv::Rect(0, 0, 8, 8)), input(cv::Rect(0, 0, 8, 8))));
        EXPECT_TRUE(sameImages(result(cv::Rect(24, 16, 8, 8)), expected(cv::Rect(24, 16, 8, 8))));
    }
}

}  // namespace
