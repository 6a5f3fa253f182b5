#pragma once

#include <memory>

#include "MVEngine/painting/MVBrush.h"

// Base of the brushes that stamp a picture: the dab is an RGBA tip texture, drawn rotated and
// scaled at every dab. The tip's colour is taken as straight unless premultipliedAlpha says it
// is premultiplied already; the dabs leave the shader premultiplied either way. A one-channel
// target (a mask) receives the tip's coverage. Not used by itself: kinds say how a single tip is
// set.
class MVTextureBrush : public MVBrush {
    PF_CLASS(MVTextureBrush, MVBrush)
public:
    // The initial tip: 1×1 opaque white.
    std::shared_ptr<MVTexture> createTexture() override;
    std::shared_ptr<MVProgram> createProgram() override;
    void updateProgramForCurrentProperties() override;
    // "singleChannelTarget" from the framebuffer, then the base's drawing (batched unless coloured).
    void drawRects(const MVRotatedRects& targetRects, const std::shared_ptr<MVFbo>& fbo,
                   const MVRotatedRects& sourceRects) override;
    double defaultSpacing() const override { return 2; }
    // The tip must have RGBA components (parameter assertion); nothing is stored otherwise.
    void setTexture(std::shared_ptr<MVTexture> texture) override;
    // Abstract here.
    virtual void setSingleTexture(std::shared_ptr<MVTexture> texture);
    std::vector<std::string> adjustableProperties() const override;

    bool premultipliedAlpha() const { return premultipliedAlpha_; }
    // Refreshes the uniforms only when the value changes.
    void setPremultipliedAlpha(bool premultipliedAlpha);

protected:
    MVTextureBrush() = default;
    // Sets "singleChannelTarget" for drawing into the framebuffer.
    void updateSingleChannelTargetForFramebuffer(const MVFbo& fbo);

private:
    bool premultipliedAlpha_ = false;
};
