#pragma once

#include <memory>

#include "platform/foundation/Result.h"

namespace pf {

class GLContext;

// An EGL image of level 0 of a GL texture: the texture's storage, which a context of any share
// group of the display can take as the storage of a texture of its own. The storage lives as long
// as the image or any texture made from it: the source texture may be deleted (in its own context)
// as soon as the image is made, and the image destroyed (on any thread) as soon as the textures
// that need it are made.
class GLImage {
public:
    ~GLImage();
    GLImage(const GLImage&) = delete;
    GLImage& operator=(const GLImage&) = delete;

    // Whether the display makes images of GL textures (EGL_KHR_image_base and
    // EGL_KHR_gl_texture_2D_image).
    static bool isSupported();
    // An image of level 0 of the texture named `texture` of `context`, which is current on the
    // calling thread. An error in words when the display cannot make one or refuses the texture
    // (it has no level 0, or levels above it that are not complete).
    static Result<std::unique_ptr<GLImage>> fromTexture(const GLContext& context, unsigned texture);
    // The images alive now, for the tests of who destroys them.
    static int liveCount();

    // The EGLImage, for the GL call that takes it as a texture's storage.
    void* handle() const { return image_; }

private:
    explicit GLImage(void* image) : image_(image) {}
    void* image_;
};

}  // namespace pf
