/*
 * Pairs two icon loaders and sends each request to one of them, depending only on whether the
 * request carries a colour.
 */
#include "app/icons/QVMainMenuIconsLoader.h"

#include "MVKit/MVAssert.h"
#include "app/icons/QVMainMenuCategoryIcons.h"
#include "app/icons/QVMainMenuToolIcons.h"
#include "app/icons/QVPaintCodeLoader.h"
#include "platform/graphics/Image.h"

std::shared_ptr<QVMainMenuIconsLoader> QVMainMenuIconsLoader::withSize(pf::Size size, double lineWidth) {
    MVParameterAssert(size.width > 0 && size.height > 0, "size must be valid");
    // QVPaintCodeLoader accepts a width of 0 or below and then drops "lineWidth:" from the
    // selector, so without this check no tool icon would be found.
    MVParameterAssert(lineWidth > 0, "lineWidth must be valid.");
    auto category =
        QVPaintCodeLoader::withPaintCodeModule(&QVMainMenuCategoryIcons::paintCodeModule(), size, std::nullopt, -1);
    // No colour is stored here because iconNamed passes one with each tool request.
    auto tool =
        QVPaintCodeLoader::withPaintCodeModule(&QVMainMenuToolIcons::paintCodeModule(), size, std::nullopt, lineWidth);
    return std::shared_ptr<QVMainMenuIconsLoader>(new QVMainMenuIconsLoader(std::move(category), std::move(tool)));
}

std::shared_ptr<QVMainMenuIconsLoader> QVMainMenuIconsLoader::withCategoryPaintCodeLoader(
    std::shared_ptr<QVPaintCodeLoader> categoryIconLoader, std::shared_ptr<QVPaintCodeLoader> toolIconLoader) {
    return std::shared_ptr<QVMainMenuIconsLoader>(
        new QVMainMenuIconsLoader(std::move(categoryIconLoader), std::move(toolIconLoader)));
}

std::shared_ptr<pf::Image> QVMainMenuIconsLoader::iconNamed(std::string_view name,
                                                            const std::optional<pf::Color>& color) const {
    // There is no fallback between the loaders: a category name given with a colour is looked up
    // among the tool icons only.
    if (color) return toolIconLoader_->iconNamed(name, color);
    return categoryIconLoader_->iconNamed(name);
}
