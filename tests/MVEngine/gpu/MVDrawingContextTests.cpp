/*
 * Draws small quads through `MVDrawingContext` into 4x4 textures and compares the pixels read back
 * with sums worked out by hand. The tests also look at what a draw leaves behind: GL bindings, the
 * active unit, the sampling brackets of its textures and the errors for bad arguments. The
 * shaders, the quad and the solid textures are shared by the tests, each of which runs on ES 3 and
 * ES 2. One test draws on two threads, each with its own context of a common share group.
 */
#include "MVEngine/gpu/MVDrawingContext.h"

#include <future>
#include <latch>

#include "GPUTestSupport.h"
#include "MVEngine/gpu/MVArrayBuffer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLTexture.h"
#include "MVEngine/gpu/MVGPUStruct.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVVertexArray.h"
#include "MVKit/MVVector.h"

using namespace gputest;

namespace {

struct ContextTestVertex {
    MVVector2 position;
};
// The vertex array element in `quad()` finds this layout by the string "ContextTestVertex", so the
// two names must stay the same.
MV_REGISTER_GPU_STRUCT(ContextTestVertex, MV_GPU_STRUCT_FIELD(ContextTestVertex, position, "MVVector2"));

// Positions from -1 to 1 become texture coordinates from 0 to 1: -1 * 0.5 + 0.5 = 0 and 1 * 0.5 +
// 0.5 = 1.
const char* kVertex = R"(
attribute vec2 position;
varying highp vec2 vTexcoord;
void main() {
    vTexcoord = position * 0.5 + 0.5;
    gl_Position = vec4(position, 0.0, 1.0);
}
)";
// An 8-bit target clamps the sum at 255, so the tests pick colours whose sums stay at or below
// that in each channel.
const char* kSum = R"(
precision highp float;
uniform sampler2D first;
uniform sampler2D second;
varying highp vec2 vTexcoord;
void main() { gl_FragColor = texture2D(first, vTexcoord) + texture2D(second, vTexcoord); }
)";
// Has no uniforms at all, so any uniform name given with this program is an unknown one.
const char* kPlain = R"(
precision mediump float;
void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }
)";

// A GL texture that notes the order of its sampling brackets.
class RecordingTexture : public MVGLTexture {
public:
    // The log belongs to the caller and is held by plain pointer, so it must outlive the texture.
    static std::shared_ptr<RecordingTexture> make(std::vector<std::string>* log, std::string label) {
        auto texture =
            makeAndCreate<RecordingTexture>(true, cv::Size2d(2, 2), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
        texture->log_ = log;
        texture->label_ = std::move(label);
        return texture;
    }
    // Neither override calls the base class; the brackets only leave a line in the log.
    void beginSamplingWithGPU() override { log_->push_back("begin " + label_); }
    void endSamplingWithGPU() override { log_->push_back("end " + label_); }
    using MVGLTexture::MVGLTexture;

private:
    std::vector<std::string>* log_ = nullptr;
    std::string label_;
};

class MVDrawingContextTest : public GPUTest {
protected:
    // The corners are in triangle strip order and reach the edges of clip space, so a strip of all
    // four covers every pixel of the target.
    std::shared_ptr<MVVertexArray> quad() {
        auto buffer = MVArrayBuffer::bufferWithType(MVArrayBufferTypeGeneric, GL_STATIC_DRAW);
        buffer->setData(std::vector<ContextTestVertex>{{{-1, -1}}, {{1, -1}}, {{-1, 1}}, {{1, 1}}});
        auto vertexArray = MVVertexArray::vertexArrayWithAttributes({"position"});
        // The map ties the shader's attribute to the struct's field; here both are called
        // "position".
        vertexArray->addElement(std::make_shared<MVVertexArrayElement>(
            "ContextTestVertex", buffer, std::map<std::string, std::string>{{"position", "position"}}));
        return vertexArray;
    }
    std::shared_ptr<MVTexture> solid(cv::Scalar color) {
        auto texture = MVMMTexture::make({4, 4}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
        texture->load(cv::Mat(4, 4, CV_8UC4, color));
        return texture;
    }
    // The binding query answers for the active unit only, so the unit is switched for the question
    // and put back afterwards, leaving the state under test as it was.
    static GLuint boundOn(GLenum unit) {
        GLint active = 0, bound = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        glActiveTexture(unit);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glActiveTexture(static_cast<GLenum>(active));
        return static_cast<GLuint>(bound);
    }
};
INSTANTIATE_GPU_TEST(MVDrawingContextTest);

TEST_P(MVDrawingContextTest, DrawsWithItsTexturesAndRestoresEveryBinding) {
    auto program = MVProgram::programWithSources(kVertex, kSum);
    auto first = solid(cv::Scalar(100, 20, 0, 55));
    auto second = solid(cv::Scalar(50, 10, 200, 100));
    MVDrawingContext drawing(program, quad(), {{"first", first}, {"second", second}});
    auto target = MVMMTexture::make({4, 4}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    auto fbo = MVFbo::fboWithTexture(target);

    auto outsideTexture = MVGLTexture::make({2, 2}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), true);
    auto outsideProgram = MVProgram::programWithSources(kVertex, kPlain);
    // Gives each piece of state the draw may touch a recognisable value: a foreign texture on unit
    // 1, nothing on unit 0, unit 5 active although no sampler uses it, and a foreign program in
    // use.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, outsideTexture->name());
    glActiveTexture(GL_TEXTURE5);
    glUseProgram(outsideProgram->name());

    fbo->bindAndDraw([&] { drawing.drawWithMode(GL_TRIANGLE_STRIP); });

    GLint active = 0, current = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(active, GL_TEXTURE5);
    EXPECT_EQ(current, static_cast<GLint>(outsideProgram->name()));
    EXPECT_EQ(boundOn(GL_TEXTURE0), 0u);
    EXPECT_EQ(boundOn(GL_TEXTURE1), outsideTexture->name());
    glUseProgram(0);
    // The units the samplers were given are the ones the textures sat on.
    std::set<std::int64_t> units = {program->objectForKeyedSubscript("first").intValue(),
                           program->objectForKeyedSubscript("second").intValue()};
    // Compared as a set because either sampler may get either unit.
    EXPECT_EQ(units, (std::set<std::int64_t>{0, 1}));
    // Channel by channel: 100 + 50 = 150, 20 + 10 = 30, 0 + 200 = 200 and 55 + 100 = 155, with no
    // tolerance.
    EXPECT_TRUE(sameImages(target->image(), cv::Mat(4, 4, CV_8UC4, cv::Scalar(150, 30, 200, 155))));

    // A second texture under a name replaces the first; a detached one is no longer sampled.
    drawing.attachUniformToTexture("second", solid(cv::Scalar(1, 2, 3, 4)));
    // The first texture is still attached, so the sums are 100 + 1, 20 + 2, 0 + 3 and 55 + 4.
    fbo->bindAndDraw([&] { drawing.drawWithMode(GL_TRIANGLE_STRIP); });
    EXPECT_TRUE(sameImages(target->image(), cv::Mat(4, 4, CV_8UC4, cv::Scalar(101, 22, 3, 59))));
    drawing.detachUniformFromTexture("second");
    // Detaching a name that is no longer attached does nothing, and "first" stays as the one entry
    // left.
    drawing.detachUniformFromTexture("second");
    EXPECT_EQ(drawing.uniformToTexture().size(), 1u);
}

// Two contexts of one share group drawing the same sources on two threads at once, into targets
// of several formats and from textures of two (the renderer compiles a variant of a program for each):
// neither context may draw with a program the other linked, whose compiled variants the software
// renderer keeps in lists it edits without a lock (a crash in a later draw, one run in several,
// when the film screens built their details on the GPU queue while the screen drew).
TEST_P(MVDrawingContextTest, TwoContextsOfOneShareGroupDrawTheSameSourcesAtOnce) {
    // The first two formats are sampled and all three are written, which makes 2 * 3 = 6 draws a
    // round and 240 on each thread.
    const MVGLPixelFormat formats[] = {MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm),
                                       MVGLPixelFormat(MVGLPixelFormatRGBA16Float),
                                       MVGLPixelFormat(MVGLPixelFormatR8Unorm)};
    constexpr int kRounds = 40;
    // Holds on to the last program of a thread, so that both programs are alive when they are
    // compared; GL may hand out the name of a deleted program again.
    struct Outcome {
        std::shared_ptr<MVProgram> program;
        int wrongPixels = 0;
    };
    // Holds each thread until both have their context current, so that the rounds overlap.
    std::latch start(2);
    auto drawMany = [&](const std::shared_ptr<MVGLContext>& drawingContext) {
        // The current context belongs to the thread, so each thread has to set its own before any
        // GL call.
        MVGLContext::setCurrentContext(drawingContext);
        Outcome outcome;
        // Half floats travel as 16-bit unsigned elements.
        auto isHalf = [](const MVGLPixelFormat& format) { return CV_MAT_DEPTH(format.matType()) == CV_16U; };
        // A texture of the format holding `level` / 255 in every channel.
        auto filled = [&](const MVGLPixelFormat& format, double level) {
            auto texture = MVMMTexture::make({4, 4}, format);
            const int channels = CV_MAT_CN(format.matType());
            cv::Mat image(4, 4, format.matType(), cv::Scalar::all(level));
            if (isHalf(format)) {
                cv::Mat half;
                cv::Mat(4, 4, CV_32FC(channels), cv::Scalar::all(level / 255)).convertTo(half, CV_16FC(channels));
                // The inner `cv::Mat` only borrows the memory of `half`, which goes at the end of
                // this block, so the clone is what keeps the pixels. The 16-bit patterns are kept
                // as they are and only relabelled with the format's matrix type.
                image = cv::Mat(4, 4, format.matType(), half.data).clone();
            }
            texture->load(image);
            return texture;
        };
        // A texture's pixels in levels of 255.
        auto levelsOf = [&](const MVGLPixelFormat& format, const cv::Mat& image) {
            // Half floats hold 0 to 1 and are scaled by 255, while bytes are levels already; both
            // end as floats that can be compared with the same number.
            cv::Mat levels;
            if (isHalf(format))
                cv::Mat(image.size(), CV_16FC(image.channels()), image.data, image.step).convertTo(levels, CV_32F, 255);
            else
                image.convertTo(levels, CV_32F);
            return levels;
        };
        start.arrive_and_wait();
        for (int round = 0; round < kRounds; ++round) {
            for (const MVGLPixelFormat& sampled : {formats[0], formats[1]}) {
                for (const MVGLPixelFormat& written : formats) {
                    // Made afresh for every draw, so the two threads also compete in creating
                    // programs from the same sources and not just in drawing.
                    auto program = MVProgram::programWithSources(kVertex, kSum);
                    MVDrawingContext drawing(program, quad(),
                                             {{"first", filled(sampled, 40)}, {"second", filled(sampled, 60)}});
                    auto target = MVMMTexture::make({4, 4}, written);
                    auto fbo = MVFbo::fboWithTexture(target);
                    fbo->bindAndDraw([&] { drawing.drawWithMode(GL_TRIANGLE_STRIP); });
                    // 100 levels of 255 in every channel the target has.
                    cv::Mat off;
                    // 40 + 60 = 100 in each channel. `cv::Scalar(100)` sets only its first
                    // element, so `reshape(1)` lays the channels out as columns of a
                    // single-channel matrix, which `countNonZero` needs as well.
                    cv::absdiff(levelsOf(written, target->image()).reshape(1), cv::Scalar(100), off);
                    // The margin of 1.5 levels lets rounding in the 8-bit and half float formats
                    // pass. With several channels this counts channel values, so one bad pixel can
                    // add up to 4.
                    outcome.wrongPixels += cv::countNonZero(off > 1.5);
                    outcome.program = program;
                }
            }
        }
        // Waits for this thread's commands to finish before its context is let go.
        glFinish();
        MVGLContext::setCurrentContext(nullptr);
        return outcome;
    };
    auto sibling = makeContext(GetParam(), context->sharegroup());
    // `std::launch::async` is required: a deferred task would start only at `other.get()`, while
    // `drawMany(context)` would already be waiting at the latch for a second thread.
    auto other = std::async(std::launch::async, [&] { return drawMany(sibling); });
    Outcome here = drawMany(context);
    Outcome there = other.get();
    // `drawMany` left this thread without a context, and the remaining checks and the release of
    // the programs follow.
    MVGLContext::setCurrentContext(context);
    EXPECT_EQ(here.wrongPixels, 0);
    EXPECT_EQ(there.wrongPixels, 0);
    // Program names are common to a share group, so two different names mean two separate GL
    // programs.
    EXPECT_FALSE(here.program->sharesLinkedProgramWith(*there.program));
    EXPECT_NE(here.program->name(), there.program->name());
}

TEST_P(MVDrawingContextTest, IndexedDrawsAndChecks) {
    auto program = MVProgram::programWithSources(kVertex, kPlain);
    MVDrawingContext drawing(program, quad());
    auto target = MVMMTexture::make({4, 4}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    // Starts from transparent black, so a red pixel can only come from the draw below.
    target->clearWithColor({0, 0, 0, 0});
    auto indices = MVArrayBuffer::bufferWithType(MVArrayBufferTypeElement, GL_STATIC_DRAW);
    // The two triangles 0, 1, 2 and 2, 1, 3 share an edge and together cover the quad; if either
    // were not drawn, part of the target would stay clear.
    indices->setData(std::vector<std::uint32_t>{0, 1, 2, 2, 1, 3});
    MVIndicesArray indicesArray(GL_UNSIGNED_INT, indices);
    GLint activeBefore = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeBefore);
    MVFbo::fboWithTexture(target)->bindAndDraw([&] { drawing.drawElements(indicesArray, GL_TRIANGLES); });
    EXPECT_TRUE(sameImages(target->image(), cv::Mat(4, 4, CV_8UC4, cv::Scalar(255, 0, 0, 255))));
    GLint element = 0, active = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &element);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    // The index buffer is bound only for the draw, so the element target is empty again
    // afterwards.
    EXPECT_EQ(element, 0);
    EXPECT_EQ(active, activeBefore);

    std::string reason = reasonOf<MVInternalInconsistencyException>([&] {
        MVDrawingContext(program, quad(), {{"missing", target}});
    });
    EXPECT_CONTAINS(reason, "At least one uniform does not exist in the given program (given uniforms: {(missing)}");
    reason = reasonOf<MVInternalInconsistencyException>([&] { drawing.attachUniformToTexture("missing", target); });
    EXPECT_CONTAINS(reason, "Given uniform 'missing' is not one of the program's uniforms");
    // The name is unknown too, yet the missing texture decides which exception is thrown.
    EXPECT_THROW(drawing.attachUniformToTexture("missing", nullptr), MVInvalidArgumentException);
    EXPECT_THROW(MVDrawingContext(nullptr, quad()), MVInvalidArgumentException);
    EXPECT_THROW(drawing.drawUsingBlock(nullptr), MVInvalidArgumentException);
}

TEST_P(MVDrawingContextTest, SamplingBracketsCloseInReverseOrder) {
    // Declared before the drawing context, so it is destroyed after the textures that point to it.
    std::vector<std::string> log;
    auto program = MVProgram::programWithSources(kVertex, kSum);
    MVDrawingContext drawing(
        program, quad(),
        {{"first", RecordingTexture::make(&log, "first")}, {"second", RecordingTexture::make(&log, "second")}});
    // The block replaces the GL draw call, so the log shows what happens around it without needing
    // a framebuffer.
    drawing.drawUsingBlock([&] { log.push_back("draw"); });
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[2], "draw");
    // "begin " has 6 characters and "end " has 4, so only the labels are compared. A passing log
    // is: begin first, begin second, draw, end second, end first; the two textures may also swap
    // places.
    EXPECT_EQ(log[0].substr(6), log[4].substr(4));
    EXPECT_EQ(log[1].substr(6), log[3].substr(4));
    // A block that throws closes the brackets too.
    log.clear();
    EXPECT_THROW(drawing.drawUsingBlock([] { throw std::runtime_error("failed"); }), std::runtime_error);
    // Two begins and two ends; the block throws without logging, and its exception still reaches
    // the caller.
    EXPECT_EQ(log.size(), 4u);
}

}  // namespace
