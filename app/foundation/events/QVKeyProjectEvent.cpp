/*
 * Records the link between an asset and its key project as one event with a readable text.
 */
#include "app/foundation/events/QVKeyProjectEvent.h"

#include "app/foundation/events/QVProjectEvent.h"

std::shared_ptr<QVKeyProjectEvent> QVKeyProjectEvent::assetAssociatedWithKeyProject(
    std::shared_ptr<pf::Object> asset, std::shared_ptr<pf::Object> keyProject) {
    auto event = std::make_shared<QVKeyProjectEvent>();
    event->setAsset(std::move(asset));
    event->setProject(std::move(keyProject));
    return event;
}

std::string QVKeyProjectEvent::description() const {
    // A null project is worded as (null), so a lost link still begins with Associated project.
    return "Associated project " + qv_identifierText(project()) + " as key project of " + qv_identifierText(asset());
}
