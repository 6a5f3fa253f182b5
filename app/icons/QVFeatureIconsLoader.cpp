#include "app/icons/QVFeatureIconsLoader.h"

#include "MVKit/MVAssert.h"
#include "app/icons/QVFeatureIcons.h"
#include "app/icons/QVPaintCodeLoader.h"
#include "platform/graphics/Image.h"

std::shared_ptr<QVFeatureIconsLoader> QVFeatureIconsLoader::withSize(pf::Size size,
                                                                     std::optional<pf::Color> regularColor,
                                                                     std::optional<pf::Color> highlightedColor,
                                                                     double lineWidth) {
    MVParameterAssert(size.width > 0 && size.height > 0, "size must be valid");
    MVParameterAssert(regularColor, "regularColor must be valid.");
    MVParameterAssert(highlightedColor, "highlightedColor must be valid.");
    MVParameterAssert(lineWidth > 0, "lineWidth must be valid.");
    auto inner =
        QVPaintCodeLoader::withPaintCodeModule(&QVFeatureIcons::paintCodeModule(), size, std::nullopt, lineWidth);
    return std::shared_ptr<QVFeatureIconsLoader>(
        new QVFeatureIconsLoader(std::move(inner), regularColor, highlightedColor));
}

std::shared_ptr<QVFeatureIconsLoader> QVFeatureIconsLoader::withPaintCodeLoader(
    std::shared_ptr<QVPaintCodeLoader> paintCodeLoader, std::optional<pf::Color> regularColor,
    std::optional<pf::Color> highlightedColor) {
    return std::shared_ptr<QVFeatureIconsLoader>(
        new QVFeatureIconsLoader(std::move(paintCodeLoader), regularColor, highlightedColor));
}

std::shared_ptr<pf::Image> QVFeatureIconsLoader::iconNamed(std::string_view name, bool highlighted) const {
    return paintCodeLoader_->iconNamed(name, highlighted ? highlightedColor_ : regularColor_);
}
