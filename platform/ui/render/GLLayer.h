#pragma once

#include <memory>

#include "platform/foundation/Result.h"
#include "platform/graphics/GLSharegroup.h"
#include "platform/ui/render/Layer.h"

namespace pf {

// A layer whose content is drawn with GL by its owner. The layer hands out a drawable: an RGBA
// texture of the sharegroup of the context that is current when it is allocated (the toolkit's
// sharegroup, see Compositor::sharegroup(), so that the compositor can draw it). The owner
// attaches the texture to a framebuffer of its own, draws, and presents; the compositor then shows
// the texture over the layer's bounds the way a window shows its default framebuffer (GL's row 0
// at the bottom), above the layer's background and below its sublayers. Its pixels count as
// premultiplied; an opaque layer's alpha is ignored.
class GLLayer : public Layer {
public:
    static std::shared_ptr<GLLayer> make();
    ~GLLayer() override;

    // Makes a new drawable of the size in pixels (replacing any earlier one), with the calling
    // thread's current context; an error without a current context or for a size that is not
    // positive or above the GL limit.
    Status allocateDrawable(int width, int height);
    // A texture as allocateDrawable() makes it, in the current context's sharegroup, for a layer
    // to adopt later (possibly made on another thread ahead of the layer); the caller owns it.
    static Result<unsigned> makeDrawableTexture(int width, int height);
    // Makes `texture`, an RGBA texture of the size in pixels made in `sharegroup` (which must be
    // the toolkit's), the drawable in place of a new one; the layer owns it from then on and
    // shows it as it is. An error, and the texture left to the caller, without a texture, a group
    // or a positive size.
    Status adoptDrawable(unsigned texture, int width, int height, std::shared_ptr<GLSharegroup> sharegroup);
    // Hands the drawable's texture to the caller instead of deleting it: the layer has no drawable
    // afterwards. 0 without a drawable, or for a presentation copy, which only borrows it.
    unsigned takeDrawable();
    void releaseDrawable();
    bool hasDrawable() const { return texture_ != 0; }
    // The GL texture name, 0 without a drawable.
    unsigned drawableTexture() const { return texture_; }
    int drawableWidth() const { return width_; }
    int drawableHeight() const { return height_; }
    const std::shared_ptr<GLSharegroup>& drawableSharegroup() const { return sharegroup_; }

    // Makes what was drawn so far the content: the commands are flushed and the next frame shows
    // them. An error without a drawable.
    Status presentDrawable();

    // Textures of released drawables wait until a context of their sharegroup is current; the
    // compositor deletes them there.
    static void deleteReleasedTextures(const GLSharegroup& sharegroup);

    bool hasOwnContent() const override { return false; }

protected:
    std::shared_ptr<Layer> makeEmptyCopy() const override;
    void copyPropertiesTo(Layer& other) const override;
    bool drawsWithCairo() const override { return false; }

private:
    unsigned texture_ = 0;
    int width_ = 0, height_ = 0;
    std::shared_ptr<GLSharegroup> sharegroup_;
    bool owner_ = true;  // presentation copies only borrow the texture
};

}  // namespace pf
