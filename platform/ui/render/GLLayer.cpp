/*
 * Manages the GL texture that serves as a layer's drawable: making or adopting it, handing it over
 * and deleting it. Deleting needs a current context of the texture's sharegroup, so a texture
 * released elsewhere goes onto a locked list shared by the GL layers, which
 * deleteReleasedTextures() clears for a given group. Presentation copies hold the same texture
 * name without owning it, which leaves the freeing to the model layer.
 */
#include "platform/ui/render/GLLayer.h"

#include <GLES2/gl2.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/GLContext.h"
#include "platform/ui/views/UIError.h"

namespace pf {

namespace {

std::mutex gReleasedMutex;
// The sharegroup is held weakly: a waiting texture must not keep alive a group that would take its
// objects with it anyway.
std::vector<std::pair<std::weak_ptr<GLSharegroup>, unsigned>> gReleased;

Error glError(std::string message) {
    return Error(UIErrorDomain, UIErrorInvalidDrawable, std::move(message));
}

}  // namespace

std::shared_ptr<GLLayer> GLLayer::make() {
    return std::make_shared<GLLayer>();
}

GLLayer::~GLLayer() {
    if (owner_) releaseDrawable();
}

Result<unsigned> GLLayer::makeDrawableTexture(int width, int height) {
    if (!GLContext::currentContext()) return glError("A GL layer's drawable needs a current GL context.");
    if (width <= 0 || height <= 0) return glError("A GL layer's drawable needs a positive size.");
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (width > maxSize || height > maxSize)
        return glError("A GL layer's drawable of " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels exceeds the GL limit of " + std::to_string(maxSize) + ".");
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // The caller's texture binding is put back below, so that making a drawable does not disturb
    // drawing in progress.
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &texture);
        return glError("GL could not make a drawable texture.");
    }
    return unsigned(texture);
}

Status GLLayer::allocateDrawable(int width, int height) {
    auto context = GLContext::currentContext();
    if (!context) return glError("A GL layer's drawable needs a current GL context.");
    // Made before the old drawable is released, so that a failure leaves the layer as it was.
    auto texture = makeDrawableTexture(width, height);
    if (!texture) return texture.error();
    releaseDrawable();
    texture_ = *texture;
    width_ = width;
    height_ = height;
    sharegroup_ = context->sharegroup();
    owner_ = true;
    didChange(false);
    return {};
}

Status GLLayer::adoptDrawable(unsigned texture, int width, int height, std::shared_ptr<GLSharegroup> sharegroup) {
    if (!texture || !sharegroup) return glError("A GL layer adopts a drawable texture of a sharegroup.");
    if (width <= 0 || height <= 0) return glError("A GL layer's drawable needs a positive size.");
    // The checks come before this, so a refused texture does not cost the layer the drawable it
    // has.
    releaseDrawable();
    texture_ = texture;
    width_ = width;
    height_ = height;
    sharegroup_ = std::move(sharegroup);
    owner_ = true;
    didChange(false);
    return {};
}

unsigned GLLayer::takeDrawable() {
    if (!texture_ || !owner_) return 0;
    const unsigned texture = texture_;
    texture_ = 0;
    width_ = height_ = 0;
    // The layer drops its hold on the sharegroup too; a caller that needs the group alive must
    // keep its own reference.
    sharegroup_.reset();
    didChange(false);
    return texture;
}

void GLLayer::releaseDrawable() {
    if (!texture_) return;
    if (owner_) {
        auto context = GLContext::currentContext();
        // Texture names mean something only within their sharegroup: deleting this one under
        // another group's context could delete an unrelated texture of the same number.
        if (context && context->sharegroup() == sharegroup_) {
            GLuint t = texture_;
            glDeleteTextures(1, &t);
        } else {
            std::lock_guard lock(gReleasedMutex);
            gReleased.emplace_back(sharegroup_, texture_);
        }
    }
    texture_ = 0;
    width_ = height_ = 0;
    sharegroup_.reset();
    didChange(false);
}

Status GLLayer::presentDrawable() {
    if (!texture_) return glError("A GL layer without a drawable has nothing to present.");
    if (GLContext::currentContext()) glFlush();
    // The drawable is shown as it is each frame: what the layer draws with Cairo (its background,
    // its border) has not changed and is not drawn again.
    didChange(false);
    return {};
}

// Must run with a context of `sharegroup` current, because the collected names are deleted in
// whatever context is current.
void GLLayer::deleteReleasedTextures(const GLSharegroup& sharegroup) {
    std::vector<GLuint> names;
    {
        std::lock_guard lock(gReleasedMutex);
        for (auto it = gReleased.begin(); it != gReleased.end();) {
            auto group = it->first.lock();
            if (!group) {
                // The sharegroup is gone, and its objects with it.
                it = gReleased.erase(it);
            } else if (group.get() == &sharegroup) {
                names.push_back(it->second);
                it = gReleased.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Deleted after the lock is given up, so that other threads releasing drawables do not wait on
    // GL.
    if (!names.empty()) glDeleteTextures(GLsizei(names.size()), names.data());
}

std::shared_ptr<Layer> GLLayer::makeEmptyCopy() const {
    return std::make_shared<GLLayer>();
}

void GLLayer::copyPropertiesTo(Layer& other) const {
    Layer::copyPropertiesTo(other);
    // The cast relies on makeEmptyCopy() having made a GLLayer.
    auto& o = static_cast<GLLayer&>(other);
    o.texture_ = texture_;
    o.width_ = width_;
    o.height_ = height_;
    o.sharegroup_ = sharegroup_;
    // A new layer starts as an owner; without this the copy's destructor would release the model's
    // texture.
    o.owner_ = false;
}

}  // namespace pf
