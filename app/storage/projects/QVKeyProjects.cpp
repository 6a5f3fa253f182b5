/*
 * Keeps a map from assets to project identifiers in memory, with a copy in the key/value store.
 * Making the object loads the map and then drops entries whose project is gone. Later changes
 * alter the map first, then post an event, so a listener that asks back sees the new state.
 * Projects are held by identifier and looked up through the projects manager on each query.
 */
#include "app/storage/projects/QVKeyProjects.h"

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVKeyProjectEvent.h"
#include "app/library/assets/QVAsset.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVProjectsManager.h"
#include "app/storage/database/QVStorageKeys.h"
#include "app/storage/database/QVStorageManager.h"

std::shared_ptr<QVKeyProjects> QVKeyProjects::make(std::shared_ptr<QVProjectsManager> projectsManager,
                                                   std::shared_ptr<QVStorageManager> storageManager,
                                                   std::shared_ptr<QVEventBus> bus) {
    auto keyProjects = std::make_shared<QVKeyProjects>();
    keyProjects->projectsManager_ = std::move(projectsManager);
    keyProjects->storageManager_ = std::move(storageManager);
    keyProjects->bus_ = std::move(bus);
    // Both calls need the manager, store and bus set above, and loading must precede collecting.
    // Events for vanished projects are posted before the caller receives the object.
    keyProjects->loadMapping();
    keyProjects->garbageCollect();
    return keyProjects;
}

void QVKeyProjects::loadMapping() {
    // Clearing first means that a failed or malformed read leaves an empty map and no stale
    // entries.
    assetToKeyProject_.clear();
    auto stored = storageManager_->objectForKeyWithError(qv_keyForKeyProjects());
    if (!stored) {
        MVLogError("The key projects cannot be read: %s", stored.error().description().c_str());
        return;
    }
    // Nothing stored yet is the normal first start and is not logged.
    if (stored->isNil()) return;
    if (!stored->isDictionary()) {
        MVLogError("The key projects are no map: %s", stored->description().c_str());
        return;
    }
    for (const auto& [asset, identifier] : stored->dictionary()) {
        if (!dynamic_cast<const QVAsset*>(asset.asObject().get()) || !identifier.isString()) {
            MVLogError("Skipping a key-project entry of the wrong kind: %s -> %s", asset.description().c_str(),
                       identifier.description().c_str());
            // A skipped entry stays in the store until the next updateStorage overwrites it with
            // the loaded map.
            continue;
        }
        assetToKeyProject_.set(asset, identifier);
    }
}

// The assets are gathered first because removing entries while iterating over the map would
// disturb the iteration.
void QVKeyProjects::garbageCollect() {
    std::vector<pf::Value> vanished;
    for (const auto& [asset, identifier] : assetToKeyProject_)
        if (!projectsManager_->projectForIdentifier(identifier.string())) vanished.push_back(asset);
    if (vanished.empty()) return;
    for (const auto& asset : vanished) assetToKeyProject_.remove(asset);
    // Posting waits until all entries are removed, so a listener does not meet a half-cleaned map.
    // Three vanished projects give three events but a single write.
    for (const auto& asset : vanished) post(asset.asObject(), nullptr);
    updateStorage();
}

// Writes the whole map. A failure is logged, and the map in memory stays as it is.
void QVKeyProjects::updateStorage() {
    if (auto stored = storageManager_->setObject(pf::Value(assetToKeyProject_), qv_keyForKeyProjects()); !stored)
        MVLogError("Failed storing the key projects: %s", stored.error().description().c_str());
}

// A null project announces that the asset no longer has a key project. Without a bus of its own
// the event goes through the static QVEventBus::post.
void QVKeyProjects::post(const std::shared_ptr<pf::Object>& asset, const std::shared_ptr<QVProject>& project) {
    auto event = QVKeyProjectEvent::assetAssociatedWithKeyProject(asset, project);
    if (bus_)
        bus_->postEvent(event);
    else
        QVEventBus::post(event);
}

void QVKeyProjects::setKeyProject(const std::shared_ptr<QVProject>& project, const std::shared_ptr<pf::Object>& asset) {
    MVParameterAssert(project != nullptr, "project");
    MVParameterAssert(asset != nullptr, "asset");
    // An earlier entry for the same asset is replaced, so an asset has one key project at most.
    assetToKeyProject_.set(pf::Value(asset), project->identifier());
    post(asset, project);
    updateStorage();
}

// A lookup can change the map: when the project exists but has no source asset, its entry is
// removed and the removal announced. When the identifier finds no project, the answer is null and
// the entry stays.
std::shared_ptr<QVProject> QVKeyProjects::keyProjectForAsset(const std::shared_ptr<pf::Object>& asset) {
    if (!asset) return nullptr;
    const pf::Value& identifier = assetToKeyProject_.get(pf::Value(asset));
    if (!identifier.isString()) return nullptr;
    auto project = projectsManager_->projectForIdentifier(identifier.string());
    if (!project) return nullptr;
    if (project->sourceAsset()) return project;
    assetToKeyProject_.remove(pf::Value(asset));
    post(asset, nullptr);
    return nullptr;
}

void QVKeyProjects::removeKeyProjectForAsset(const std::shared_ptr<pf::Object>& asset) {
    // The result of remove tells whether there was an entry, so an asset without one causes
    // neither an event nor a write.
    if (!asset || !assetToKeyProject_.remove(pf::Value(asset))) return;
    post(asset, nullptr);
    updateStorage();
}
