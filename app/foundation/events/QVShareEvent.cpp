/*
 * Makes the start and end events of a share and formats them. shareStarted and shareEnded fix the
 * action and forward to shareAction, the one place where the fields are set.
 */
#include "app/foundation/events/QVShareEvent.h"

#include "MVKit/MVStringWithFormat.h"
#include "app/foundation/events/QVEventNames.h"

namespace {
// Looked up by action, so keep the order of the enum.
const char* const kShareEventShareActionNames[] = {"Share started", "Share ended"};
}

std::shared_ptr<QVShareEvent> QVShareEvent::shareAction(std::uint64_t action, std::string forSharer,
                                                        std::uint64_t numberOfSharedImages) {
    auto event = std::make_shared<QVShareEvent>();
    event->setAction(action);
    event->setSharerName(std::move(forSharer));
    event->setNumberOfSharedImages(numberOfSharedImages);
    return event;
}

std::shared_ptr<QVShareEvent> QVShareEvent::shareStarted(std::string sharer, std::uint64_t numberOfSharedImages) {
    return shareAction(Started, std::move(sharer), numberOfSharedImages);
}

std::shared_ptr<QVShareEvent> QVShareEvent::shareEnded(std::string sharer, std::uint64_t numberOfSharedImages) {
    return shareAction(Ended, std::move(sharer), numberOfSharedImages);
}

std::optional<std::string> QVShareEvent::actionName() const {
    return qv_eventName(kShareEventShareActionNames, action());
}

std::string QVShareEvent::description() const {
    // Ended, sharer x and 3 images give "Share ended for x sharer with 3 shared images". The
    // temporary string behind the first c_str() lives until the call has returned.
    return MVStringWithFormat("%s for %s sharer with %lu shared images", qv_textOrNull(actionName()).c_str(),
                              sharerName().c_str(), static_cast<unsigned long>(numberOfSharedImages()));
}
