#pragma once

#include "MVEngine/painting/brushes/MVMultiTextureBrush.h"
#include "app/features/brushes/brushes/QVBrushWithBlendMode.h"
#include "app/features/brushes/brushes/QVBrushWithTintColor.h"

// The multi-texture brush of the effects features: every dab, one of several RGBA tips picked at
// random, is combined with the colour already on the target by one of the eleven blend modes, and
// can be painted in one tint colour instead of the tip's own. The target's colour is read in the
// fragment stage through framebuffer fetch (GL_EXT_shader_framebuffer_fetch), so the brush never
// samples the texture it draws into and each dab sees the dabs before it; the dab's result is
// written as it is, whatever blending the context holds. Tips hold premultiplied colour, as every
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

    // The engine's construction; the context must offer framebuffer fetch (assertion otherwise).
    std::shared_ptr<MVProgram> createProgram() override;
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
};
