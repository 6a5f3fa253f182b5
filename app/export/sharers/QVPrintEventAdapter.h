#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

class QVPrintEvent;

// Turns the print-ordering service's analytics reports into print events, and reports each to the
// install-attribution service on the way: "Payment Completed" as spent credits, "Payment Screen
// Viewed" as an initiated checkout (tested in that order, as substrings), anything else as an
// update. Missing keys give an empty order info and 0 items; a report without "Event Name" gives
// an event with an empty name.
class QVPrintEventAdapter {
public:
    static std::vector<std::shared_ptr<QVPrintEvent>> dataToEvents(const pf::Dictionary& info);
    // "Product Category", else "Product Name", else the names of "Items In Order", else "".
    static std::string orderInfoPerData(const pf::Dictionary& info);
    // "Number of Photos", else "Number of Unique Photos in Order", else 0.
    static std::uint64_t numberOfItemsPerData(const pf::Dictionary& info);
    // Each item's "Product Name" followed by a comma.
    static std::string listItemsInPrintOrder(const pf::Array& items);
    static void attributionPrintAnalytics(const QVPrintEvent& event);
};
