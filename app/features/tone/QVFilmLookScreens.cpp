#include "app/features/tone/QVFilmLookScreens.h"

#include "app/feature/items/QVFeatureSelectableItem.h"

std::optional<std::string> qv_itemImageName(const QVFeatureItemPtr& item) {
    auto selectable = std::dynamic_pointer_cast<QVFeatureSelectableItem>(item);
    if (!selectable) return std::nullopt;
    const std::string* name = selectable->value().asString();
    return name ? std::optional<std::string>(*name) : std::nullopt;
}
