/*
 * Picks a paint colour for each dab by taking a base colour, from a texture under the dab's centre
 * or from the caller, and shifting it at random in hue, saturation and brightness. Rects must
 * arrive normalised to 0..1, as their centres are used directly as texture fractions.
 */
#include "MVEngine/painting/MVBrushColorDynamicsEffect.h"

#include <algorithm>
#include <cmath>

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVColorVector.h"

void MVBrushColorDynamicsEffect::setBaseColorTexture(std::shared_ptr<MVTexture> texture) {
    MVParameterAssert(!texture || texture->components() == MVGLPixelComponentsRGBA);
    baseColorTexture_ = std::move(texture);
}

std::vector<pf::Color> MVBrushColorDynamicsEffect::colorsFromRects(const MVRotatedRects& rects,
                                                                   const pf::Color& baseColor) {
    auto textureColors = baseColorsFromTextureForRects(rects);
    std::vector<pf::Color> colors;
    colors.reserve(rects.size());
    // A texture, when set, replaces the caller's base colour for all rects.
    for (std::size_t i = 0; i < rects.size(); ++i)
        colors.push_back(randomColorFromRect(*rects[i], textureColors ? (*textureColors)[i] : baseColor));
    return colors;
}

// The order and number of draws are part of the result: changing them gives other colours from the
// same saved generator state. The fourth draw happens only with a secondary colour set.
pf::Color MVBrushColorDynamicsEffect::randomColorFromRect(const MVRotatedRect&, const pf::Color& baseColor) {
    const double dh = random()->randomDoubleBetween(-hueJitter(), hueJitter());
    const double ds = random()->randomDoubleBetween(-saturationJitter(), saturationJitter());
    const double db = random()->randomDoubleBetween(-brightnessJitter(), brightnessJitter());
    pf::Color color = baseColor;
    if (secondaryColor_) {
        const double u = random()->randomDouble();
        // At most half of the dabs switch on average: a jitter of 1 gives a chance of 0.5, 0.4
        // gives 0.2, and 0 none. The shifts drawn above then apply to the secondary colour too.
        if (u < secondaryColorJitter() * 0.5) color = *secondaryColor_;
    }
    const pf::Color::HSB hsb = color.hsb();
    double hue = hsb.hue + dh;
    // Hue is a circle, so it wraps where the other two clamp: 1.05 becomes 0.05 and -0.05 becomes
    // 0.95.
    hue = hue < 0 ? hue + 1 : hue - std::floor(hue);
    const double saturation = std::clamp(hsb.saturation + ds, 0.0, 1.0);
    const double brightness = std::clamp(hsb.brightness + db, 0.0, 1.0);
    return pf::Color::fromHSB(hue, saturation, brightness, hsb.alpha);
}

std::optional<std::vector<pf::Color>> MVBrushColorDynamicsEffect::baseColorsFromTextureForRects(
    const MVRotatedRects& rects) const {
    if (!baseColorTexture_) return std::nullopt;
    const cv::Size2d size = baseColorTexture_->size();
    std::vector<cv::Point2d> positions;
    positions.reserve(rects.size());
    for (const auto& rect : rects) {
        // A centre that is no number reads the first pixel rather than an undefined place.
        auto unit = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); };
        const double x = unit(rect->center().x);
        const double y = unit(rect->center().y);
        // Scaling by size minus one maps 1.0 to the last pixel instead of one past it: at width
        // 101, 0.25 gives column 25 and 1.0 gives column 100. Dabs beyond the edge take the edge
        // pixel.
        positions.emplace_back(std::round((size.width - 1) * x), std::round((size.height - 1) * y));
    }
    // An empty list, unlike nullopt, still means that a texture is set, and no pixels are read.
    if (positions.empty()) return std::vector<pf::Color>{};
    return colorsFromGLKColors(baseColorTexture_->pixelValues(positions));
}

std::vector<pf::Color> MVBrushColorDynamicsEffect::colorsFromGLKColors(const std::vector<MVVector4>& colors) {
    std::vector<pf::Color> result;
    result.reserve(colors.size());
    for (const auto& c : colors) result.push_back(mv_colorWithMVVector(c));
    return result;
}
