#pragma once

#include <optional>
#include <string>

#include "app/feature/items/QVFeatureItem.h"

// What the black-and-white and analog screens read from their collections' items.

// The image name an item of a frame or light-leak collection stands for; none for the item of no
// image (an item without a value, or with the null marker).
std::optional<std::string> qv_itemImageName(const QVFeatureItemPtr& item);
