#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/graphics/Color.h"
#include "platform/graphics/Rect.h"
#include "platform/graphics/Size.h"

namespace pf {
class Image;
}

class QVPaintCodeModule;

// Turns an icon name into an image of a fixed size by running the drawing class's operation for
// that name in an offscreen bitmap at the main screen's scale. The operation is found by its
// selector text, built from the name and from which of the colour and the line width are valid,
// so the loader knows no icon in advance. An icon that the class lacks is logged and gives no
// image. Unchangeable once made, so one loader is shared by every cell that holds it.
class QVPaintCodeLoader {
public:
    // The drawing class must be given and the size valid (MVInvalidArgumentException otherwise).
    // No colour and a line width of 0 or below are meaningful: they leave "color:" and
    // "lineWidth:" out of the selectors.
    static std::shared_ptr<QVPaintCodeLoader> withPaintCodeModule(const QVPaintCodeModule* paintCodeModule,
                                                                  pf::Size size, std::optional<pf::Color> color,
                                                                  double lineWidth);

    QVPaintCodeLoader(const QVPaintCodeLoader&) = delete;
    QVPaintCodeLoader& operator=(const QVPaintCodeLoader&) = delete;

    const QVPaintCodeModule* paintCodeModule() const { return paintCodeModule_; }
    pf::Size size() const { return size_; }
    const std::optional<pf::Color>& color() const { return color_; }
    double lineWidth() const { return lineWidth_; }

    // Strict greater-than-zero tests, so 0, negative values and NaN are invalid.
    static bool isValidSize(pf::Size size);
    static bool isValidColor(const std::optional<pf::Color>& color);
    static bool isValidLineWidth(double lineWidth);

    // The icon in the loader's own colour.
    std::shared_ptr<pf::Image> iconNamed(std::string_view name) const;
    // The icon in the colour given (none means none, not the loader's own), filling the whole
    // image. An empty name is a caller error (MVInvalidArgumentException).
    std::shared_ptr<pf::Image> iconNamed(std::string_view name, const std::optional<pf::Color>& color) const;
    // The general form: the drawing placed at `frame` inside an image of the loader's size, cut
    // off at the image's edge. The name is not checked; an empty one is a missing icon.
    std::shared_ptr<pf::Image> iconNamed(std::string_view name, const pf::Rect& frame,
                                         const std::optional<pf::Color>& color, double lineWidth) const;

    // Whether the drawing class has an operation for the icon in that colour at the loader's line
    // width; asking logs nothing.
    bool hasIconNamed(std::string_view name, const std::optional<pf::Color>& color) const;

    static std::string selectorForIconNamed(std::string_view name, const std::optional<pf::Color>& color,
                                            double lineWidth);

private:
    QVPaintCodeLoader(const QVPaintCodeModule* paintCodeModule, pf::Size size, std::optional<pf::Color> color,
                      double lineWidth)
        : paintCodeModule_(paintCodeModule), size_(size), color_(color), lineWidth_(lineWidth) {}

    const QVPaintCodeModule* paintCodeModule_;
    pf::Size size_;
    std::optional<pf::Color> color_;
    double lineWidth_;
};
