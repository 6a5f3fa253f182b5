/*
 * Fills a print event from a name, an order text and an item count, and formats the three into one
 * line.
 */
#include "app/foundation/events/QVPrintEvent.h"

#include "MVKit/MVStringWithFormat.h"

std::shared_ptr<QVPrintEvent> QVPrintEvent::eventNamed(std::string name, std::string orderInfo,
                                                       std::uint64_t numberOfItems) {
    auto event = std::make_shared<QVPrintEvent>();
    event->setEventName(std::move(name));
    event->setOrderInfo(std::move(orderInfo));
    event->setNumberOfItems(numberOfItems);
    return event;
}

std::string QVPrintEvent::description() const {
    // %lu takes an unsigned long, which std::uint64_t is not on every platform, hence the cast.
    return MVStringWithFormat("%s, with order info: %s , number of items: %lu", eventName().c_str(),
                              orderInfo().c_str(), static_cast<unsigned long>(numberOfItems()));
}
