/*
 * Reduces one analytics report, a loosely typed dictionary, to a print event with a name, a text
 * about the order and an item count. dataToEvents drives the rest: it reads the three parts
 * through the small helpers, builds the event and passes it to attributionPrintAnalytics before
 * returning it. Nothing is kept here between reports.
 */
#include "app/export/sharers/QVPrintEventAdapter.h"

#include "MVKit/MVLogger.h"
#include "app/foundation/events/QVPrintEvent.h"
#include "platform/foundation/InstallAttribution.h"

namespace {

// A key holding nil or null counts as missing, which lets the callers below fall through to their
// next key. An empty text counts as present and ends the search.
const pf::Value* printInfoValue(const pf::Dictionary& info, const char* key) {
    const pf::Value* value = info.find(pf::Value(key));
    return value && !value->isNil() && !value->isNull() ? value : nullptr;
}

std::string printInfoText(const pf::Value& value) {
    if (const std::string* text = value.asString()) return *text;
    return value.description();
}

// Counts can arrive as numbers or as text. Text is read from its leading digits, so "12 photos"
// gives 12, while "many" makes stoull throw and gives 0.
std::uint64_t printInfoCount(const pf::Value& value) {
    if (const std::string* text = value.asString()) {
        try {
            return std::stoull(*text);
        } catch (...) {  // std::stoull throws for text that is no count
            return 0;
        }
    }
    return value.uintValue();
}

}  // namespace

std::string QVPrintEventAdapter::orderInfoPerData(const pf::Dictionary& info) {
    if (const pf::Value* category = printInfoValue(info, "Product Category")) return printInfoText(*category);
    if (const pf::Value* name = printInfoValue(info, "Product Name")) return printInfoText(*name);
    if (const pf::Value* items = printInfoValue(info, "Items In Order"))
        if (const pf::Array* list = items->asArray()) return listItemsInPrintOrder(*list);
    return {};
}

std::uint64_t QVPrintEventAdapter::numberOfItemsPerData(const pf::Dictionary& info) {
    if (const pf::Value* count = printInfoValue(info, "Number of Photos")) return printInfoCount(*count);
    // Reached only when the first key is missing: a "Number of Photos" of "many" has already
    // returned 0 above.
    if (const pf::Value* count = printInfoValue(info, "Number of Unique Photos in Order")) return printInfoCount(*count);
    return 0;
}

// Entries that are not dictionaries or have no usable name are left out, and the comma after the
// last name stays: Mug and Poster give "Mug,Poster,".
std::string QVPrintEventAdapter::listItemsInPrintOrder(const pf::Array& items) {
    std::string list;
    for (const pf::Value& item : items) {
        const pf::Dictionary* entry = item.asDictionary();
        if (!entry) continue;
        if (const pf::Value* name = printInfoValue(*entry, "Product Name")) list += printInfoText(*name) + ",";
    }
    if (list.empty()) MVLogWarning("Did not find any item name in print order");
    return list;
}

void QVPrintEventAdapter::attributionPrintAnalytics(const QVPrintEvent& event) {
    const std::string& name = event.eventName();
    const char* serviceEvent = pf::InstallAttribution::EventUpdate;
    if (name.find("Payment Completed") != std::string::npos)
        serviceEvent = pf::InstallAttribution::EventSpentCredits;
    else if (name.find("Payment Screen Viewed") != std::string::npos)
        serviceEvent = pf::InstallAttribution::EventInitiatedCheckout;
    pf::InstallAttribution::sharedTracker().trackEvent(
        serviceEvent, pf::Dictionary{{pf::InstallAttribution::ParameterContentType, pf::Value(name)},
                                     {pf::InstallAttribution::ParameterQuantity, pf::Value(event.numberOfItems())},
                                     {pf::InstallAttribution::ParameterContentList, pf::Value(event.orderInfo())}});
}

std::vector<std::shared_ptr<QVPrintEvent>> QVPrintEventAdapter::dataToEvents(const pf::Dictionary& info) {
    std::string eventName;
    if (const pf::Value* name = printInfoValue(info, "Event Name")) eventName = printInfoText(*name);
    auto event = QVPrintEvent::eventNamed(eventName, orderInfoPerData(info), numberOfItemsPerData(info));
    attributionPrintAnalytics(*event);
    return {event};
}
