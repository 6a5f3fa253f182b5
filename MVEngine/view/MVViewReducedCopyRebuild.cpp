#include "MVEngine/view/MVViewReducedCopyRebuild.h"

#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "MVEngine/gpu/MVArrayBuffer.h"
#include "MVEngine/gpu/MVBandedDraw.h"
#include "MVEngine/gpu/MVDrawingContext.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLException.h"
#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/gpu/MVGLSync.h"
#include "MVEngine/gpu/MVGLTexture.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/gpu/MVGPUStruct.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVEngine/gpu/MVRenderState.h"
#include "MVEngine/gpu/MVSampler.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/gpu/MVVertexArray.h"
#include "MVEngine/processors/filters/MVHalvingPyramidFsh.h"
#include "MVEngine/processors/filters/MVSmoothPyramidFsh.h"
#include "MVKit/MVAssert.h"

struct MVViewReducedCopyRebuild::State {
    std::mutex lock;
    std::condition_variable changed;
    bool started = false;
    bool cancelled = false;
    bool finished = false;
    std::string failure;
    std::vector<std::shared_ptr<MVTexture>> levels;
};

namespace {

// The target's texture coordinate is the source's: every pass maps the whole source onto the whole
// target, as a pyramid's whole pass does with smooth sampling.
constexpr const char* kVertexSource = R"(attribute vec2 position;
varying highp vec2 vTexcoord;
void main() {
    vTexcoord = position * 0.5 + 0.5;
    gl_Position = vec4(position, 0.0, 1.0);
}
)";

// A corner of the whole target, in clip coordinates.
struct MVViewReducedCopyCorner {
    MVVector2 position;
};
MV_REGISTER_GPU_STRUCT(MVViewReducedCopyCorner, MV_GPU_STRUCT_FIELD(MVViewReducedCopyCorner, position, "MVVector2"));

struct Pass {
    unsigned source;
    std::shared_ptr<MVTexture> target;
};

// Draws the passes in order with the program of the vertex stage above and `fragmentSource`, whose
// "texelStep" is `step`, over the whole target from the whole source; each pass's target is
// written whole and is never its own source.
void drawPasses(MVGLContext& context, const MVSampler& sampler, const std::shared_ptr<MVArrayBuffer>& corners,
                const std::string& fragmentSource, cv::Point2f step, const std::vector<Pass>& passes) {
    auto program = MVProgram::programWithSources(kVertexSource, fragmentSource);
    program->setObjectForKeyedSubscript(pf::Value(0), "sourceTexture");
    program->setObjectForKeyedSubscript(valueWithMVVector2({step.x, step.y}), "texelStep");
    auto vertexArray = MVVertexArray::vertexArrayWithAttributes({"position"});
    vertexArray->addElement(std::make_shared<MVVertexArrayElement>(
        "MVViewReducedCopyCorner", corners, std::map<std::string, std::string>{{"position", "position"}}));
    MVDrawingContext drawing(program, vertexArray);
    for (const Pass& pass : passes) {
        MVAssert(pass.source != pass.target->name(), "A level of the reduced copy is drawn from another texture");
        // The framebuffer is checked complete as it is made.
        auto fbo = MVFbo::fboWithTexture(pass.target);
        sampler.sampleTextureNamed(pass.source, 0, [&] {
            fbo->bindAndExecute([&] {
                // A level of a 12-megapixel photo is a full-size pass: it takes turns with the window's frames.
                MVBandedDraw::draw(context, [&] { drawing.drawWithMode(GL_TRIANGLE_STRIP); });
            });
        });
    }
}

// The whole reduced copy of the texture named `content` into `levels`, with the current context,
// whose state is as before afterwards.
void drawReducedCopy(GLuint content, cv::Size2d contentSize, const std::vector<std::shared_ptr<MVTexture>>& levels) {
    auto context = MVGLContext::currentContext();
    MVAssert(context, "The reduced copy is drawn with a current context");
    MVRenderState::replace().executeInScope(*context, [&] {
        // Smooth sampling whatever parameters the textures carry; the halvings' taps beyond the
        // edge take the edge's texels.
        const auto sampler = MVSampler::make(MVTextureInterpolationLinear, MVTextureInterpolationLinear,
                                             GL_CLAMP_TO_EDGE);
        const std::vector<MVViewReducedCopyCorner> corners = {{{-1, -1}}, {{1, -1}}, {{-1, 1}}, {{1, 1}}};
        auto buffer = MVArrayBuffer::bufferWithType(MVArrayBufferTypeGeneric, GL_STATIC_DRAW);
        buffer->setData(corners);
        const auto w = static_cast<float>(contentSize.width), h = static_cast<float>(contentSize.height);
        // The first level: four bilinear taps a step of one content texel apart.
        drawPasses(*context, *sampler, buffer, MVHalvingPyramidFsh::source(), {1 / w, 1 / h},
                   {{content, levels[0]}});
        // The deeper levels: the second straight from the content, each after it from the one
        // before, with nine taps 1.75 content texels apart.
        if (levels.size() > 1) {
            std::vector<Pass> passes;
            GLuint source = content;
            for (std::size_t i = 1; i < levels.size(); ++i) {
                passes.push_back({source, levels[i]});
                source = levels[i]->name();
            }
            drawPasses(*context, *sampler, buffer, MVSmoothPyramidFsh::source(), {1.75f / w, 1.75f / h}, passes);
        }
        MVGLCheck("Drawing the reduced copy failed");
    });
}

}  // namespace

std::shared_ptr<MVViewReducedCopyRebuild> MVViewReducedCopyRebuild::start(std::shared_ptr<MVTexture> content,
                                                                          std::vector<cv::Size2d> levelSizes,
                                                                          MVGPUQueue& queue,
                                                                          std::function<void()> finished) {
    MVParameterAssert(content && !levelSizes.empty());
    std::shared_ptr<MVViewReducedCopyRebuild> rebuild(new MVViewReducedCopyRebuild());
    rebuild->state_ = std::make_shared<State>();
    rebuild->accountedGenerationID_ = content->generationID();
    // The bracket brings pixels the CPU wrote up to the GPU and orders the read after another
    // context's writes; the fence stands behind every command issued here so far, the content's
    // draws among them, and is sent at once for the queue to wait on.
    content->sampleWithGPUWithBlock([] {});
    auto fence = MVGLSync::insertAndFlush();
    const GLuint name = content->name();
    const cv::Size2d contentSize = content->size();
    const MVGLPixelFormat format = content->pixelFormat();
    rebuild->content_ = std::move(content);
    queue.runAsync(
        [state = rebuild->state_, fence, name, contentSize, format, levelSizes = std::move(levelSizes)] {
            {
                std::lock_guard guard(state->lock);
                if (state->cancelled) return;
                state->started = true;
            }
            std::vector<std::shared_ptr<MVTexture>> levels;
            std::string failure;
            // No exception leaves the block: a failed rebuild is its outcome.
            try {
                for (const cv::Size2d& size : levelSizes) levels.push_back(MVGLTexture::make(size, format, true));
                fence->clientWait();
                drawReducedCopy(name, contentSize, levels);
                // Complete before the levels are handed over: the canvas samples them without a
                // wait of its own.
                MVGLSync::insert()->clientWait();
            } catch (const std::exception& exception) {
                failure = exception.what();
            } catch (...) {  // a failure of the rebuild like the known ones
                failure = "an unknown failure";
            }
            if (!failure.empty()) levels.clear();
            {
                std::lock_guard guard(state->lock);
                state->failure = std::move(failure);
                state->levels = std::move(levels);
                state->finished = true;
            }
            state->changed.notify_all();
        },
        [state = rebuild->state_, finished = std::move(finished)] {
            bool cancelled = false;
            {
                std::lock_guard guard(state->lock);
                cancelled = state->cancelled;
            }
            if (!cancelled && finished) finished();
        });
    return rebuild;
}

MVViewReducedCopyRebuild::~MVViewReducedCopyRebuild() {
    std::unique_lock guard(state_->lock);
    state_->cancelled = true;
    if (state_->started) state_->changed.wait(guard, [&] { return state_->finished; });
    // Levels the queue made go here, with the owner's context of the same group current.
    state_->levels.clear();
}

bool MVViewReducedCopyRebuild::isFinished() const {
    std::lock_guard guard(state_->lock);
    return state_->finished;
}

pf::Result<std::vector<std::shared_ptr<MVTexture>>> MVViewReducedCopyRebuild::takeLevels() {
    std::lock_guard guard(state_->lock);
    MVAssert(state_->finished, "The reduced copy's levels are taken once drawn");
    if (!state_->failure.empty())
        return pf::Error("MVView", 1, "The reduced copy could not be drawn on the GPU queue: " + state_->failure);
    if (state_->levels.empty()) return pf::Error("MVView", 1, "The reduced copy's levels were taken already");
    return std::move(state_->levels);
}

void MVViewReducedCopyRebuild::addChangedRect(const cv::Rect2d& rect, const std::string& from, const std::string& to) {
    if (from != accountedGenerationID_) return;
    changedRect_ = changedRect_.empty() ? rect : (changedRect_ | rect);
    accountedGenerationID_ = to;
}
