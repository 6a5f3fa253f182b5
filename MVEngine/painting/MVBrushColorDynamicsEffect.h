#pragma once

#include <optional>

#include "MVEngine/painting/MVBrushEffect.h"
#include "MVKit/MVVector.h"
#include "platform/graphics/Color.h"

class MVTexture;

// Gives every dab a colour of its own: the base colour (or the base-colour texture's colour at
// the dab's place), sometimes the secondary colour instead, with hue, saturation and brightness
// moved by random amounts. Works on rects normalised to the framebuffer's size.
class MVBrushColorDynamicsEffect : public MVBrushEffect {
    PF_CLASS(MVBrushColorDynamicsEffect, MVBrushEffect)
public:
    using MVBrushEffect::MVBrushEffect;

    // Largest random turn of a dab's hue, either way.
    PF_BOUNDED_PROPERTY(double, hueJitter, HueJitter, 0.0, 1.0, 0.0)
    // Largest random change of a dab's saturation, either way.
    PF_BOUNDED_PROPERTY(double, saturationJitter, SaturationJitter, 0.0, 1.0, 0.0)
    // Largest random change of a dab's brightness, either way.
    PF_BOUNDED_PROPERTY(double, brightnessJitter, BrightnessJitter, 0.0, 1.0, 0.0)
    // A dab takes the secondary colour with probability secondaryColorJitter / 2.
    PF_BOUNDED_PROPERTY(double, secondaryColorJitter, SecondaryColorJitter, 0.0, 1.0, 0.0)

    const std::optional<pf::Color>& secondaryColor() const { return secondaryColor_; }
    void setSecondaryColor(std::optional<pf::Color> color) { secondaryColor_ = color; }
    // A texture of four components, or none (parameter assertion).
    const std::shared_ptr<MVTexture>& baseColorTexture() const { return baseColorTexture_; }
    void setBaseColorTexture(std::shared_ptr<MVTexture> texture);

    // One colour per rect, in order. With a base-colour texture the given base is not used.
    std::vector<pf::Color> colorsFromRects(const MVRotatedRects& rects, const pf::Color& baseColor);
    // Draws dh, ds, db and, when a secondary colour is set, the choice of base; the rect is not
    // consulted.
    pf::Color randomColorFromRect(const MVRotatedRect& rect, const pf::Color& baseColor);
    // The texture's colours at the rects' centres (clamped into the unit square), read in one
    // call; nothing without a texture. Needs the GL context current.
    std::optional<std::vector<pf::Color>> baseColorsFromTextureForRects(const MVRotatedRects& rects) const;
    static std::vector<pf::Color> colorsFromGLKColors(const std::vector<MVVector4>& colors);

private:
    std::optional<pf::Color> secondaryColor_;
    std::shared_ptr<MVTexture> baseColorTexture_;
};
