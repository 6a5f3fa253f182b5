#include "MVEngine/view/MVViewReducedCopyRebuild.h"

#include <array>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include "MVEngine/gpu/MVBandedDraw.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLSync.h"
#include "MVEngine/gpu/MVGLTexture.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/gpu/MVTexture.h"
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

GLuint compileShader(GLenum type, const std::string& source) {
    const GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
        glDeleteShader(shader);
        throw std::runtime_error("a shader of the reduced copy did not compile");
    }
    return shader;
}

// A program of the vertex stage above and `fragmentSource`, made and deleted with the current
// context.
class Program {
public:
    explicit Program(const std::string& fragmentSource) {
        const GLuint vertex = compileShader(GL_VERTEX_SHADER, kVertexSource);
        GLuint fragment = 0;
        try {
            fragment = compileShader(GL_FRAGMENT_SHADER, fragmentSource);
        } catch (...) {  // the vertex shader goes too, then the failure passes on
            glDeleteShader(vertex);
            throw;
        }
        name_ = glCreateProgram();
        glAttachShader(name_, vertex);
        glAttachShader(name_, fragment);
        glBindAttribLocation(name_, 0, "position");
        glLinkProgram(name_);
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        GLint linked = 0;
        glGetProgramiv(name_, GL_LINK_STATUS, &linked);
        if (!linked) {
            glDeleteProgram(name_);
            throw std::runtime_error("a program of the reduced copy did not link");
        }
    }
    ~Program() { glDeleteProgram(name_); }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    GLuint name() const { return name_; }

private:
    GLuint name_ = 0;
};

// The state the passes change, put back afterwards whatever happens.
class SavedState {
public:
    SavedState() {
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer_);
        glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer_);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture_);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_);
        glGetIntegerv(GL_SAMPLER_BINDING, &sampler_);
        glGetIntegerv(GL_VIEWPORT, viewport_);
        for (std::size_t i = 0; i < kCapabilities.size(); ++i) enabled_[i] = glIsEnabled(kCapabilities[i]);
        for (const GLenum capability : kCapabilities) glDisable(capability);
    }
    ~SavedState() {
        for (std::size_t i = 0; i < kCapabilities.size(); ++i)
            if (enabled_[i]) glEnable(kCapabilities[i]);
        glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
        glBindSampler(0, static_cast<GLuint>(sampler_));
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture_));
        glActiveTexture(static_cast<GLenum>(activeTexture_));
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer_));
        glUseProgram(static_cast<GLuint>(program_));
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer_));
    }
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

private:
    static constexpr std::array<GLenum, 5> kCapabilities{GL_BLEND, GL_SCISSOR_TEST, GL_DEPTH_TEST, GL_STENCIL_TEST,
                                                         GL_CULL_FACE};
    GLint framebuffer_ = 0, program_ = 0, arrayBuffer_ = 0, activeTexture_ = 0, texture_ = 0, sampler_ = 0;
    GLint viewport_[4] = {0, 0, 0, 0};
    std::array<GLboolean, 5> enabled_{};
};

struct Pass {
    GLuint source;
    GLuint target;
    cv::Size size;
};

// Draws the passes in order into the bound framebuffer with `program`, whose "texelStep" is
// `step`; each pass's target is written whole and is never its own source.
void drawPasses(const Program& program, cv::Point2f step, const std::vector<Pass>& passes) {
    glUseProgram(program.name());
    glUniform1i(glGetUniformLocation(program.name(), "sourceTexture"), 0);
    glUniform2f(glGetUniformLocation(program.name(), "texelStep"), step.x, step.y);
    for (const Pass& pass : passes) {
        MVAssert(pass.source != pass.target, "A level of the reduced copy is drawn from another texture");
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, pass.target, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            throw std::runtime_error("a level of the reduced copy cannot be drawn into");
        glViewport(0, 0, pass.size.width, pass.size.height);
        glBindTexture(GL_TEXTURE_2D, pass.source);
        // A level of a 12-megapixel photo is a full-size pass: it takes turns with the window's frames.
        MVBandedDraw::drawClippedByGL(cv::Rect(0, 0, pass.size.width, pass.size.height),
                                      [] { glDrawArrays(GL_TRIANGLE_STRIP, 0, 4); });
    }
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
}

// The whole reduced copy of the texture named `content` into `levels`, with the current context.
void drawReducedCopy(GLuint content, cv::Size2d contentSize, const std::vector<std::shared_ptr<MVTexture>>& levels) {
    const SavedState saved;
    GLuint sampler = 0, framebuffer = 0, buffer = 0;
    glGenSamplers(1, &sampler);
    glGenFramebuffers(1, &framebuffer);
    glGenBuffers(1, &buffer);
    auto release = [&] {
        glBindSampler(0, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteSamplers(1, &sampler);
        glDeleteBuffers(1, &buffer);
    };
    try {
        // Smooth sampling whatever parameters the textures carry; the halvings' taps beyond the
        // edge take the edge's texels.
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindSampler(0, sampler);
        const GLfloat corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        auto size = [](const MVTexture& level) {
            return cv::Size(static_cast<int>(level.size().width), static_cast<int>(level.size().height));
        };
        const auto w = static_cast<float>(contentSize.width), h = static_cast<float>(contentSize.height);
        // The first level: four bilinear taps a step of one content texel apart.
        drawPasses(Program(MVHalvingPyramidFsh::source()), {1 / w, 1 / h},
                   {{content, levels[0]->name(), size(*levels[0])}});
        // The deeper levels: the second straight from the content, each after it from the one
        // before, with nine taps 1.75 content texels apart.
        if (levels.size() > 1) {
            std::vector<Pass> passes;
            GLuint source = content;
            for (std::size_t i = 1; i < levels.size(); ++i) {
                passes.push_back({source, levels[i]->name(), size(*levels[i])});
                source = levels[i]->name();
            }
            drawPasses(Program(MVSmoothPyramidFsh::source()), {1.75f / w, 1.75f / h}, passes);
        }
        glDisableVertexAttribArray(0);
        if (const GLenum error = glGetError(); error != GL_NO_ERROR)
            throw std::runtime_error("drawing the reduced copy failed with GL error " + std::to_string(error));
    } catch (...) {  // the objects of this context go, then the failure passes on
        glDisableVertexAttribArray(0);
        release();
        throw;
    }
    release();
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
    auto fence = MVGLSync::insert();
    glFlush();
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
