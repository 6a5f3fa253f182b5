#include "MVEngine/gpu/MVImportedStorage.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVKit/MVLogger.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GLContext.h"
#include "platform/graphics/GLDisplay.h"
#include "platform/graphics/GLFence.h"
#include "platform/graphics/GLImage.h"

namespace {

std::atomic<bool> importing{true};
std::atomic<std::size_t> imported{0};

// Held while a storage context is current, so that one thread at a time allocates in it.
std::mutex& storageLock() {
    static std::mutex lock;
    return lock;
}

PFNGLEGLIMAGETARGETTEXTURE2DOESPROC imageTargetTexture() {
    static const auto function = reinterpret_cast<PFNGLEGLIMAGETARGETTEXTURE2DOESPROC>(
        pf::GLDisplay::procAddress("glEGLImageTargetTexture2DOES"));
    return function;
}

// The storage context of the version, made on first use; null when the platform cannot make one
// (then it is not tried again). Called under the storage lock. Never destroyed: the display
// outlives every static.
std::shared_ptr<pf::GLContext> storageContext(unsigned version) {
    struct Slot {
        std::shared_ptr<pf::GLContext> context;
        bool tried = false;
    };
    static auto* slots = new std::array<Slot, 2>();
    Slot& slot = (*slots)[version == 2 ? 0 : 1];
    if (!slot.tried) {
        slot.tried = true;
        auto made =
            pf::GLContext::withAPI(version == 2 ? pf::GLRenderingAPI::OpenGLES2 : pf::GLRenderingAPI::OpenGLES3);
        if (made)
            slot.context = std::move(*made);
        else
            MVLogWarning("Large textures are allocated where they are used: %s",
                         made.error().debugDescription().c_str());
    }
    return slot.context;
}

void clearGLErrors() {
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// In the storage context, current on this thread: a texture of the size and format, an image of
// its level 0, and the texture deleted again (the image holds its storage). Every command of the
// context has completed before this returns: the storage is used in another context next.
std::unique_ptr<pf::GLImage> allocateImage(const pf::GLContext& storage, cv::Size size, MVGLPixelFormat pixelFormat,
                                           unsigned version) {
    clearGLErrors();
    GLuint source = 0;
    glGenTextures(1, &source);
    glBindTexture(GL_TEXTURE_2D, source);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(pixelFormat.textureInternalFormatForVersion(version)), size.width,
                 size.height, 0, pixelFormat.formatForVersion(version), pixelFormat.precisionForVersion(version),
                 nullptr);
    // Level 0 alone makes the texture complete with nearest sampling, as an image's source needs.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    std::unique_ptr<pf::GLImage> image;
    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
        MVLogError("Allocating a texture outside its share group failed (GL error 0x%x)", error);
    } else if (auto made = pf::GLImage::fromTexture(storage, source); !made) {
        MVLogError("%s", made.error().description().c_str());
    } else {
        image = std::move(*made);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    // Deleted at once in its own group, the one current here; the name is this context's alone.
    glDeleteTextures(1, &source);
    auto fence = pf::GLFence::insert();
    if (!fence || !(*fence)->wait()) {
        MVLogError("Allocating a texture outside its share group did not finish");
        image.reset();
    }
    return image;
}

}  // namespace

bool MVImportedStorage::isAvailable() {
    auto context = MVGLContext::currentContext();
    return context && pf::GLImage::isSupported() && imageTargetTexture() &&
           context->supportedExtensions().count("GL_OES_EGL_image") > 0;
}

bool MVImportedStorage::isWorthwhile(std::size_t bytes) {
    return importing.load() && bytes >= minimumBytes && !pf::RunLoop::isMainThread() && isAvailable();
}

void MVImportedStorage::setEnabled(bool enabled) {
    importing.store(enabled);
}

bool MVImportedStorage::allocate(unsigned name, cv::Size size, MVGLPixelFormat pixelFormat) {
    auto target = MVGLContext::currentContext();
    if (name == 0 || size.width <= 0 || size.height <= 0 || !isAvailable()) return false;
    const unsigned version = target->version();
    std::unique_ptr<pf::GLImage> image;
    {
        std::lock_guard guard(storageLock());
        auto storage = storageContext(version);
        if (!storage) return false;
        // The texture's context (and surface) current again afterwards, the engine's record of
        // it untouched: nothing of its state changes meanwhile.
        MVGLContextGuard restore(pf::GLContext::currentContext(), pf::GLContext::currentSurface());
        if (auto made = pf::GLContext::setCurrentContext(storage); !made) {
            MVLogError("%s", made.error().description().c_str());
            return false;
        }
        image = allocateImage(*storage, size, pixelFormat, version);
        // The storage context is released by the guard, before another thread may take it.
    }
    if (!image) return false;
    clearGLErrors();
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, name);
    imageTargetTexture()(GL_TEXTURE_2D, static_cast<GLeglImageOES>(image->handle()));
    const GLenum error = glGetError();
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    // The texture holds the storage now (or, failing, never took it): the image goes.
    image.reset();
    if (error != GL_NO_ERROR) {
        MVLogError("A texture could not take storage allocated outside its share group (GL error 0x%x)", error);
        return false;
    }
    ++imported;
    return true;
}

std::size_t MVImportedStorage::importedCount() {
    return imported.load();
}

bool MVImportedStorage::allocateIfWorthwhile(unsigned name, cv::Size size, MVGLPixelFormat pixelFormat) {
    if (size.width <= 0 || size.height <= 0) return false;
    const std::size_t bytes =
        static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * pixelFormat.bytesPerPixel();
    return isWorthwhile(bytes) && allocate(name, size, pixelFormat);
}
