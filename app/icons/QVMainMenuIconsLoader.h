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

// The main menu's loader: with a colour it draws a tool icon (QVMainMenuToolIcons) stroked in
// that colour, without one a category icon (QVMainMenuCategoryIcons) in the icon's own colours.
class QVMainMenuIconsLoader {
public:
    // Checks the size and then the line width (MVInvalidArgumentException for the first that
    // fails). The category loader is made with line width −1, which leaves "lineWidth:" out of its
    // selectors.
    static std::shared_ptr<QVMainMenuIconsLoader> withSize(pf::Size size, double lineWidth);
    // Takes the two loaders as they are, without a check.
    static std::shared_ptr<QVMainMenuIconsLoader> withCategoryPaintCodeLoader(
        std::shared_ptr<QVPaintCodeLoader> categoryIconLoader, std::shared_ptr<QVPaintCodeLoader> toolIconLoader);

    QVMainMenuIconsLoader(const QVMainMenuIconsLoader&) = delete;
    QVMainMenuIconsLoader& operator=(const QVMainMenuIconsLoader&) = delete;

    const std::shared_ptr<QVPaintCodeLoader>& categoryIconLoader() const { return categoryIconLoader_; }
    const std::shared_ptr<QVPaintCodeLoader>& toolIconLoader() const { return toolIconLoader_; }

    std::shared_ptr<pf::Image> iconNamed(std::string_view name, const std::optional<pf::Color>& color) const;

private:
    QVMainMenuIconsLoader(std::shared_ptr<QVPaintCodeLoader> categoryIconLoader,
                          std::shared_ptr<QVPaintCodeLoader> toolIconLoader)
        : categoryIconLoader_(std::move(categoryIconLoader)), toolIconLoader_(std::move(toolIconLoader)) {}

    std::shared_ptr<QVPaintCodeLoader> categoryIconLoader_;
    std::shared_ptr<QVPaintCodeLoader> toolIconLoader_;
};
