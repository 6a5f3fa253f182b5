/*
 * Packs a URL request, its sender and its outcome into an event, and words the outcome in the
 * description.
 */
#include "app/foundation/events/QVOpenURLRequestedEvent.h"

std::shared_ptr<QVOpenURLRequestedEvent> QVOpenURLRequestedEvent::eventWithURL(std::string url,
                                                                               std::string sourceApplication,
                                                                               bool completionStatus) {
    auto event = std::make_shared<QVOpenURLRequestedEvent>();
    event->setUrl(std::move(url));
    event->setSourceApplication(std::move(sourceApplication));
    event->setCompletionStatus(completionStatus);
    return event;
}

std::string QVOpenURLRequestedEvent::description() const {
    // True reads "received and was handled successfully", false "received but was not handled
    // successfully". The parentheses are needed because + binds tighter than ?:.
    return "Open URL " + url() + " request by " + sourceApplication() + " received " +
           (completionStatus() ? "and was" : "but was not") + " handled successfully";
}
