#pragma once

#include "MVEngine/painting/brushes/MVMultiTextureBrush.h"
#include "app/features/brushes/brushes/QVBrushWithBlendMode.h"
#include "app/features/brushes/brushes/QVBrushWithTintColor.h"

// The multi-texture brush of the effects features: every dab, one of several RGBA tips picked at
// random, is combined with the colour already on the target by one of the eleven blend modes, and
// can be painted in one tint colour instead of the tip's own. The target's colour is read in the
// fragment stage through framebuffer fetch (GL_EXT_shader_framebuffer_fetch); on a context
// without it, from a working copy of the target refreshed under each dab before the dab is drawn.
// Either way the brush never samples the texture it draws into, each dab sees the dabs before it,
// and the dab's result is written as it is, whatever blending the context holds. Tips hold premultiplied colour, as every
// texture does (premultipliedAlpha has no effect on this brush). Like every multi-texture brush it
// draws one number per dab from its generator, so replays from a saved state paint the same.
class QVEffectsBrush : public MVMultiTextureBrush, public QVBrushWithBlendMode, public QVBrushWithTintColor {
    PF_CLASS(QVEffectsBrush, MVMultiTextureBrush)
public:
    static void describe(pf::ClassDescription<QVEffectsBrush>& d) {
        d.factory([] { return make<QVEffectsBrush>(); });
    }

    // Tested against [0, 1] per component; setting it refreshes the uniforms.
    PF_BOUNDED_PROPERTY(MVVector3, tintColor, TintColor, (MVVector3{0, 0, 0}), (MVVector3{1, 1, 1}),
                        (MVVector3{1, 1, 1}), updateProgramForCurrentProperties())

    // The program reading the target through framebuffer fetch where the current context offers
    // it, else through the working copy.
    std::shared_ptr<MVProgram> createProgram() override;
    // The multi-texture brush's dab drawing; without framebuffer fetch each dab's box of the
    // target is copied first (the target must then be a texture: assertion).
    void drawRects(const MVRotatedRects& targetRects, const std::shared_ptr<MVFbo>& fbo,
                   const MVRotatedRects& sourceRects) override;
    bool readsTargetThroughFetch() const { return readsTargetThroughFetch_; }
    // "flow", "opacity", "intensity", "blendMode", "tintColor", "useTintColor", in that order.
    void updateProgramForCurrentProperties() override;
    // The fragment stage composites the dab itself: blending off.
    MVRenderState dabRenderState() const override;

    // Reaches the program at the next refresh: the next stroke start, or a change of any other
    // uniform value.
    bool tinted() const override { return tinted_; }
    void setTinted(bool tinted) override { tinted_ = tinted; }

    QVBrushBlendMode blendMode() const override { return blendMode_; }
    // Refreshes the uniforms only when the mode differs by value.
    void setBlendMode(QVBrushBlendMode blendMode) override;

    // The name of the extension the fragment stage reads the target through.
    static constexpr const char* kFramebufferFetchExtension = "GL_EXT_shader_framebuffer_fetch";

protected:
    QVEffectsBrush() = default;

private:
    QVBrushBlendMode blendMode_{QVBrushBlendModeNormal};
    bool tinted_ = false;
    bool readsTargetThroughFetch_ = true;
    // The working copy of the target and what fills it, made for the target's size and format.
    std::shared_ptr<MVTexture> workingCopy_;
    std::shared_ptr<MVFbo> workingCopyFbo_;
    std::shared_ptr<MVRectDrawer> copyDrawer_;
};
