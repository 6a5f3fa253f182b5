#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/feature/items/QVFeatureItem.h"
#include "platform/runtime/ClassDescription.h"

class MVFilmProcessor;
class MVView;
class QVNavigationState;
class QVSession;

// What the black-and-white and analog screens share: reading their collections' items, choosing
// a frame, building the film details in the background, and their class descriptions' common
// entries.

// The image name an item of a frame or light-leak collection stands for; none for the item of no
// image (an item without a value, or with the null marker).
std::optional<std::string> qv_itemImageName(const QVFeatureItemPtr& item);

// Chooses the frame `item` stands for (none for no frame) on a processor with a frame texture
// name and a frame width, and starts it at the default width. The frame in use chosen again
// changes nothing; no frame never counts as the frame in use, so choosing it again applies it
// again. Answers whether the processor changed.
template <class Processor>
bool qv_chooseFrameItem(Processor& processor, const QVFeatureItemPtr& item) {
    const std::optional<std::string> name = qv_itemImageName(item);
    if (processor.frameTextureName() && processor.frameTextureName() == name) return false;
    processor.setFrameTextureName(name);
    processor.setFrameWidth(processor.defaultFrameWidth());
    return true;
}

// The entries every film-look screen's class description has: the initialiser over a session and
// a navigation state, and the "borderItemSelected:" handler.
template <class Screen>
void qv_describeFilmLookScreen(pf::ClassDescription<Screen>& d) {
    d.initializer(
        [](const std::shared_ptr<QVSession>& session, const std::shared_ptr<QVNavigationState>& navigationState) {
            return std::make_shared<Screen>(session, navigationState);
        });
    d.handler("borderItemSelected:", [](Screen& c, const std::shared_ptr<pf::Object>& item) {
        c.borderItemSelected(std::dynamic_pointer_cast<QVFeatureItem>(item));
    });
}

// Starts building the film processor's details texture on the application's GPU queue, so that
// the screen opens without waiting for it; the canvas draws again once it is ready.
void qv_prepareFilmDetailsInBackground(MVFilmProcessor& processor, const std::shared_ptr<MVView>& canvas);
