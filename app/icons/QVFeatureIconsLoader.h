#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "platform/graphics/Color.h"
#include "platform/graphics/Size.h"

namespace pf {
class Image;
}

class QVPaintCodeLoader;

// The option cells' loader of feature icons: an icon of QVFeatureIcons at the toolbar icon size
// and line width, in the regular colour or, highlighted, in the highlighted colour of the
// feature's category. A name that QVFeatureIcons does not draw is looked up among the bundle's
// drawn icon images (white line art on transparent, "<name>.png"): the image's coverage, scaled
// to the icon size, is filled with the same colour, so both kinds look alike in a cell. A name
// found in neither is logged and gives no image.
class QVFeatureIconsLoader {
public:
    // Checks, in this order, the size, the regular colour, the highlighted colour and the line
    // width (MVInvalidArgumentException for the first that fails).
    static std::shared_ptr<QVFeatureIconsLoader> withSize(pf::Size size, std::optional<pf::Color> regularColor,
                                                          std::optional<pf::Color> highlightedColor, double lineWidth);
    // Takes the inner loader and the colours as they are, without a check.
    static std::shared_ptr<QVFeatureIconsLoader> withPaintCodeLoader(std::shared_ptr<QVPaintCodeLoader> paintCodeLoader,
                                                                     std::optional<pf::Color> regularColor,
                                                                     std::optional<pf::Color> highlightedColor);

    QVFeatureIconsLoader(const QVFeatureIconsLoader&) = delete;
    QVFeatureIconsLoader& operator=(const QVFeatureIconsLoader&) = delete;

    const std::optional<pf::Color>& regularColor() const { return regularColor_; }
    const std::optional<pf::Color>& highlightedColor() const { return highlightedColor_; }
    const std::shared_ptr<QVPaintCodeLoader>& paintCodeLoader() const { return paintCodeLoader_; }

    std::shared_ptr<pf::Image> iconNamed(std::string_view name, bool highlighted) const;

private:
    // The drawn icon file of that name at the loader's size, in the colour (none: as drawn).
    std::shared_ptr<pf::Image> drawnIconNamed(std::string_view name, const std::optional<pf::Color>& color) const;

    QVFeatureIconsLoader(std::shared_ptr<QVPaintCodeLoader> paintCodeLoader, std::optional<pf::Color> regularColor,
                         std::optional<pf::Color> highlightedColor)
        : regularColor_(regularColor),
          highlightedColor_(highlightedColor),
          paintCodeLoader_(std::move(paintCodeLoader)) {}

    std::optional<pf::Color> regularColor_;
    std::optional<pf::Color> highlightedColor_;
    std::shared_ptr<QVPaintCodeLoader> paintCodeLoader_;
};
