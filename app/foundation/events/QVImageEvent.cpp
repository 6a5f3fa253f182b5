/*
 * Makes load and save events through one shared factory and turns their action number into text.
 */
#include "app/foundation/events/QVImageEvent.h"

#include "app/foundation/events/QVEventNames.h"

namespace {
// Indexed by action, so the order must match the enum: Loaded is 0, Saved is 1.
const char* const kImageEventActionNames[] = {"Loaded", "Saved"};
}

std::shared_ptr<QVImageEvent> QVImageEvent::imageAction(std::uint64_t action, pf::Size withSize) {
    auto event = std::make_shared<QVImageEvent>();
    event->setAction(action);
    event->setSize(withSize);
    return event;
}

std::shared_ptr<QVImageEvent> QVImageEvent::imageLoadedWithSize(pf::Size size) {
    return imageAction(Loaded, size);
}

std::shared_ptr<QVImageEvent> QVImageEvent::imageSavedWithSize(pf::Size size) {
    return imageAction(Saved, size);
}

std::optional<std::string> QVImageEvent::actionName() const {
    return qv_eventName(kImageEventActionNames, action());
}

std::string QVImageEvent::description() const {
    // The name is optional, so it goes through qv_textOrNull before it is joined.
    return qv_textOrNull(actionName()) + " image with size " + qv_stringFromSize(size());
}
