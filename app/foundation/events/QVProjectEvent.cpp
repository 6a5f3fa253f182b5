/*
 * Builds events for a project joining or leaving an asset collection and words them. Both public
 * factories go through make with a fixed type, and description puts the type's phrase between the
 * identifiers of the two objects. QVKeyProjectEvent uses the same identifier lookup for its own
 * text.
 */
#include "app/foundation/events/QVProjectEvent.h"

#include "app/foundation/events/QVEventNames.h"

namespace {
// The position is the type: 0 for Added, 1 for Removed. Project p1 and collection c1 give "Project
// p1 added to c1".
const char* const kProjectEventTypeNames[] = {"added to", "removed from"};

std::shared_ptr<QVProjectEvent> make(std::uint64_t type, std::shared_ptr<pf::Object> project,
                                     std::shared_ptr<pf::Object> collection) {
    auto event = std::make_shared<QVProjectEvent>();
    event->setType(type);
    event->setProject(std::move(project));
    event->setAssetCollection(std::move(collection));
    return event;
}
}  // namespace

std::string qv_identifierText(const std::shared_ptr<pf::Object>& object) {
    if (!object) return "(null)";
    auto identifier = object->valueForKey("identifier");
    // A missing value and one that is not a string end alike, so string() is called only on a
    // string.
    if (!identifier || !identifier->isString()) return "(null)";
    return identifier->string();
}

std::shared_ptr<QVProjectEvent> QVProjectEvent::projectAdded(std::shared_ptr<pf::Object> project,
                                                             std::shared_ptr<pf::Object> toAssetCollection) {
    return make(Added, std::move(project), std::move(toAssetCollection));
}

std::shared_ptr<QVProjectEvent> QVProjectEvent::projectRemoved(std::shared_ptr<pf::Object> project,
                                                               std::shared_ptr<pf::Object> fromAssetCollection) {
    return make(Removed, std::move(project), std::move(fromAssetCollection));
}

std::optional<std::string> QVProjectEvent::typeName() const {
    return qv_eventName(kProjectEventTypeNames, type());
}

std::string QVProjectEvent::description() const {
    return "Project " + qv_identifierText(project()) + " " + qv_textOrNull(typeName()) + " " +
           qv_identifierText(assetCollection());
}
