/*
 * Wraps GL textures as EGL images through two extension functions that are looked up at run time.
 * The lookup runs once and its outcome decides both isSupported() and whether fromTexture() goes
 * ahead; the destructor uses the same table. An atomic count follows the images from creation to
 * destruction on whatever thread that happens.
 */
#include "platform/graphics/GLImage.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <atomic>
#include <cstdint>

#include "platform/graphics/GLContext.h"
#include "platform/graphics/GLDisplay.h"

namespace pf {

namespace {

std::atomic<int> liveImages{0};

Error imageError(const std::string& what) {
    return Error(GLErrorDomain, GLErrorImageFailed, what);
}

struct ImageFunctions {
    PFNEGLCREATEIMAGEKHRPROC create = nullptr;
    PFNEGLDESTROYIMAGEKHRPROC destroy = nullptr;
};

// Looked up once: the entry points are the display's, and the display is the process's.
const ImageFunctions& imageFunctions() {
    // Initialised once even when several threads arrive together. A failed lookup is kept too, so
    // support does not change later.
    static const ImageFunctions functions = [] {
        ImageFunctions found;
        auto display = GLDisplay::shared();
        if (!display || !(*display)->hasExtension("EGL_KHR_image_base") ||
            !(*display)->hasExtension("EGL_KHR_gl_texture_2D_image"))
            return found;
        found.create = reinterpret_cast<PFNEGLCREATEIMAGEKHRPROC>(GLDisplay::procAddress("eglCreateImageKHR"));
        found.destroy = reinterpret_cast<PFNEGLDESTROYIMAGEKHRPROC>(GLDisplay::procAddress("eglDestroyImageKHR"));
        // Both or neither: callers test create alone, so it has to vouch for destroy as well.
        if (!found.create || !found.destroy) found = {};
        return found;
    }();
    return functions;
}

}  // namespace

bool GLImage::isSupported() {
    return imageFunctions().create != nullptr;
}

Result<std::unique_ptr<GLImage>> GLImage::fromTexture(const GLContext& context, unsigned texture) {
    const ImageFunctions& functions = imageFunctions();
    if (!functions.create) return imageError("The EGL display makes no images of GL textures");
    auto display = GLDisplay::shared();
    if (!display) return display.error();
    // Without EGL_IMAGE_PRESERVED_KHR the texture's pixels may become undefined when the image is
    // made.
    const EGLint attributes[] = {EGL_GL_TEXTURE_LEVEL_KHR, 0, EGL_IMAGE_PRESERVED_KHR, EGL_TRUE, EGL_NONE};
    // The texture's name travels as a number inside a pointer-typed argument; it is not an
    // address.
    EGLImageKHR image =
        functions.create((*display)->handle(), static_cast<EGLContext>(context.handle()), EGL_GL_TEXTURE_2D_KHR,
                         reinterpret_cast<EGLClientBuffer>(static_cast<std::uintptr_t>(texture)), attributes);
    if (image == EGL_NO_IMAGE_KHR)
        return imageError("Failed making an image of a texture (" + GLDisplay::lastErrorName() + ")");
    // Counted after EGL has succeeded, to match the one decrement in the destructor.
    ++liveImages;
    return std::unique_ptr<GLImage>(new GLImage(image));
}

GLImage::~GLImage() {
    auto display = GLDisplay::shared();
    if (display && imageFunctions().destroy) imageFunctions().destroy((*display)->handle(), image_);
    --liveImages;
}

int GLImage::liveCount() {
    return liveImages.load();
}

}  // namespace pf
