#pragma once

#include <array>
#include <functional>
#include <memory>
#include <opencv2/core/types.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "MVKit/MVVector.h"
#include "platform/graphics/GLContext.h"
#include "platform/runtime/Object.h"

class MVFboPool;
class MVGLSync;

struct MVGLContextBlendFunc {
    unsigned sourceRGB = 0;
    unsigned sourceAlpha = 0;
    unsigned destinationRGB = 0;
    unsigned destinationAlpha = 0;
    bool operator==(const MVGLContextBlendFunc&) const = default;
};

struct MVGLContextBlendEquation {
    int equationRGB = 0;
    int equationAlpha = 0;
    bool operator==(const MVGLContextBlendEquation&) const = default;
};

// Which of red, green, blue and alpha draws and clears write.
using MVGLContextColorMask = std::array<bool, 4>;

// One snapshot of the cached state (limits, extensions and the platform context are not part of it).
struct MVGLContextValues {
    MVGLContextBlendFunc blendFunc;
    MVGLContextBlendEquation blendEquation;
    cv::Rect2d scissorBox;
    MVGLContextColorMask colorMask{true, true, true, true};
    bool renderingToScreen = false;
    bool blendEnabled = false;
    bool faceCullingEnabled = false;
    bool depthTestEnabled = false;
    bool scissorTestEnabled = false;
    bool stencilTestEnabled = false;
    bool ditheringEnabled = false;
    bool clockwiseFrontFacingPolygons = false;
    int packAlignment = 0;
    int unpackAlignment = 0;
};

// An OpenGL ES context of the platform with the engine's cache of the fixed-function state it
// changes, current per thread. Every GPU operation works on the calling thread's current context;
// a thread without one cannot do GPU work.
//
// The cached setters skip GL calls that would change nothing, and executeAndPreserveState() puts
// every cached value back after a block, nested to any depth. State changed by direct GL calls is
// not seen by the cache until the context is made current again (which reloads it from GL).
class MVGLContext : public pf::Object {
public:
    // OpenGL ES 3, else 2, in the given sharegroup or a new one; fails an assertion when neither
    // version can be created.
    static std::shared_ptr<MVGLContext> make(std::shared_ptr<pf::GLSharegroup> sharegroup = nullptr);
    // Exactly the given API version (2 or 3); nullptr when the platform cannot create it.
    static std::shared_ptr<MVGLContext> makeWithVersion(std::shared_ptr<pf::GLSharegroup> sharegroup, unsigned version);

    // The calling thread's context, or nullptr. The thread holds it strongly.
    static std::shared_ptr<MVGLContext> currentContext();
    // Makes the context current on the calling thread and reloads its cache from GL; nullptr leaves
    // the thread without a context.
    static void setCurrentContext(const std::shared_ptr<MVGLContext>& context);

    const std::shared_ptr<pf::GLContext>& context() const { return context_; }
    const std::shared_ptr<pf::GLSharegroup>& sharegroup() const { return context_->sharegroup(); }
    const std::shared_ptr<MVFboPool>& fboPool() const { return fboPool_; }

    bool isSetAsCurrentContext() const;
    // 2 or 3, as the platform context reports it.
    unsigned version() const;

    void executeAndPreserveState(const std::function<void(MVGLContext&)>& execute);
    void executeForOpenGLES2(const std::function<void()>& openGLES2, const std::function<void()>& openGLES3) const;

    // Clears the colour buffer of the bound framebuffer and puts the previous clear colour back.
    void clearWithColor(MVVector4 color);

    const MVGLContextBlendFunc& blendFunc() const { return values_.blendFunc; }
    void setBlendFunc(const MVGLContextBlendFunc& blendFunc);
    const MVGLContextBlendEquation& blendEquation() const { return values_.blendEquation; }
    void setBlendEquation(const MVGLContextBlendEquation& blendEquation);
    const cv::Rect2d& scissorBox() const { return values_.scissorBox; }
    // The viewport as GL holds it now (framebuffers set it on binding, outside this cache).
    cv::Rect2d currentViewport() const;
    // Stored with integral edges (halves rounded away from zero).
    void setScissorBox(const cv::Rect2d& scissorBox);
    const MVGLContextColorMask& colorMask() const { return values_.colorMask; }
    void setColorMask(const MVGLContextColorMask& mask);
    bool renderingToScreen() const { return values_.renderingToScreen; }
    void setRenderingToScreen(bool renderingToScreen) { values_.renderingToScreen = renderingToScreen; }
    bool blendEnabled() const { return values_.blendEnabled; }
    void setBlendEnabled(bool enabled);
    bool faceCullingEnabled() const { return values_.faceCullingEnabled; }
    void setFaceCullingEnabled(bool enabled);
    bool depthTestEnabled() const { return values_.depthTestEnabled; }
    void setDepthTestEnabled(bool enabled);
    bool scissorTestEnabled() const { return values_.scissorTestEnabled; }
    void setScissorTestEnabled(bool enabled);
    bool stencilTestEnabled() const { return values_.stencilTestEnabled; }
    void setStencilTestEnabled(bool enabled);
    bool ditheringEnabled() const { return values_.ditheringEnabled; }
    void setDitheringEnabled(bool enabled);
    bool clockwiseFrontFacingPolygons() const { return values_.clockwiseFrontFacingPolygons; }
    void setClockwiseFrontFacingPolygons(bool clockwise);
    int packAlignment() const { return values_.packAlignment; }
    void setPackAlignment(int alignment);
    int unpackAlignment() const { return values_.unpackAlignment; }
    void setUnpackAlignment(int alignment);

    // Asked from GL once and cached; storing none (or 0) makes the next read ask again.
    const std::set<std::string>& supportedExtensions();
    void setSupportedExtensions(std::optional<std::set<std::string>> extensions);
    int maxTextureSize();
    void setMaxTextureSize(int size) { maxTextureSize_ = size; }
    int maxTextureUnits();
    void setMaxTextureUnits(int units) { maxTextureUnits_ = units; }
    bool canRenderToHalfFloatTextures();
    bool canRenderToFloatTextures();
    bool supportsRGTextures();

    MVGLContextValues valuesForCurrentState() const { return values_; }
    void setCurrentStateFromValues(const MVGLContextValues& values);
    // Depth of executeAndPreserveState() calls running now.
    std::size_t contextStackDepth() const { return contextStack_.size(); }

    // Reloads the cache from GL; the context must be current.
    void fetchState();

    // GPU reads of memory-backed textures need a fence behind them (a later CPU write waits for
    // it). A read made while a GPU write bracket is open in this context is covered by the fence
    // that closes the outermost bracket, so it hands its receiver over instead of inserting a fence
    // of its own; deferSamplingFence() answers whether it took the receiver.
    using FenceReceiver = std::function<void(const std::shared_ptr<MVGLSync>&)>;
    void beginGPUWriteBracket() { ++gpuWriteDepth_; }
    // Closes a bracket; the outermost one hands `fence` (or a new fence when it is null and reads are
    // waiting) to every deferred receiver.
    void endGPUWriteBracket(const std::shared_ptr<MVGLSync>& fence);
    bool deferSamplingFence(FenceReceiver receiver);
    // Whether a GPU write bracket is open; a fence inserted now is flushed when the outermost closes.
    bool insideGPUWriteBracket() const { return gpuWriteDepth_ > 0; }
    void noteUnflushedFence() { unflushedFence_ = true; }

    std::string description() const override;

    explicit MVGLContext(std::shared_ptr<pf::GLContext> context);

private:
    void updateBlendFunc();
    void updateBlendEquation();
    void updateScissorBox();
    void updateColorMask();
    void updateCapability(unsigned capability, bool value);
    void updateFrontFace();
    void assertContextIsCurrentContext() const;

    std::shared_ptr<pf::GLContext> context_;
    std::shared_ptr<MVFboPool> fboPool_;
    std::vector<MVGLContextValues> contextStack_;
    MVGLContextValues values_;
    std::optional<std::set<std::string>> supportedExtensions_;
    int maxTextureSize_ = 0;
    int maxTextureUnits_ = 0;
    int gpuWriteDepth_ = 0;
    bool unflushedFence_ = false;
    std::vector<FenceReceiver> deferredFenceReceivers_;
};

// Restores the platform's current context (and surface) of the thread it was made on when it goes
// away, leaving the per-thread engine record alone.
class MVGLContextGuard {
public:
    explicit MVGLContextGuard(std::shared_ptr<pf::GLContext> context,
                              std::shared_ptr<pf::GLWindowSurface> surface = nullptr)
        : guardedContext_(std::move(context)), guardedSurface_(std::move(surface)) {}
    static std::unique_ptr<MVGLContextGuard> contextGuardForCurrentContext();
    ~MVGLContextGuard();
    MVGLContextGuard(const MVGLContextGuard&) = delete;
    MVGLContextGuard& operator=(const MVGLContextGuard&) = delete;

    const std::shared_ptr<pf::GLContext>& guardedContext() const { return guardedContext_; }

private:
    std::shared_ptr<pf::GLContext> guardedContext_;
    std::shared_ptr<pf::GLWindowSurface> guardedSurface_;
};
