#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/feature/items/QVFeatureItem.h"

class MVFilmProcessor;
class MVView;

// What the black-and-white and analog screens read from their collections' items.

// The image name an item of a frame or light-leak collection stands for; none for the item of no
// image (an item without a value, or with the null marker).
std::optional<std::string> qv_itemImageName(const QVFeatureItemPtr& item);

// Starts building the film processor's details texture on the application's GPU queue, so that
// the screen opens without waiting for it; the canvas draws again once it is ready.
void qv_prepareFilmDetailsInBackground(MVFilmProcessor& processor, const std::shared_ptr<MVView>& canvas);
