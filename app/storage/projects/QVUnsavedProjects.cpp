/*
 * Holds a list of projects ordered oldest first and writes it through the projects manager under
 * one key. Pushes, removals and capacity changes take the same path: they build a new list and
 * hand it to store, which replaces the held one only after the manager has accepted it. A flag
 * tells whether the capacity was chosen, and a push trims only while it is set. An observation of
 * the settings feeds later capacity changes into that path.
 */
#include "app/storage/projects/QVUnsavedProjects.h"

#include <algorithm>

#include "MVKit/MVLogger.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/foundation/settings/QVSessionsSettings.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVProjectListChange.h"
#include "app/storage/projects/QVProjectsManager.h"
#include "platform/runtime/Injector.h"

std::shared_ptr<QVUnsavedProjects> QVUnsavedProjects::make(std::shared_ptr<QVProjectsManager> projectsManager,
                                                           std::shared_ptr<QVSessionsSettings> sessionsSettings) {
    auto unsaved = std::make_shared<QVUnsavedProjects>();
    unsaved->projectsManager_ = std::move(projectsManager);
    unsaved->sessionsSettings_ = std::move(sessionsSettings);
    unsaved->assets_ = unsaved->projectsManager_->projectsForCollectionKey(collectionKey)
                           .value_or(std::vector<std::shared_ptr<QVProject>>{});
    // The capacity at start trims nothing: it may be a default standing in for unreadable settings,
    // and the list read back is what the user had.
    unsaved->capacity_ = unsaved->sessionsSettings_->unsavedSessionsCapacity();
    unsaved->capacityChosen_ = !unsaved->sessionsSettings_->isFallback();
    // The list owns the observation, so its handler refers back weakly; a strong pointer here
    // would keep the list alive through its own member.
    std::weak_ptr<QVUnsavedProjects> weak = unsaved;
    unsaved->capacityObservation_ = unsaved->sessionsSettings_->observe(
        "unsavedSessionsCapacity", pf::ObservingOptions::New,
        [weak](const pf::KeyValueChange& change) {
            auto self = weak.lock();
            if (!self) return;
            // Set to the value it holds, a stand-in capacity is still nobody's choice.
            if (self->sessionsSettings_->isFallback()) return;
            self->capacityChosen_ = true;
            if (auto set = self->setCapacity(change.newValue.uintValue()); !set)
                MVLogError("Failed applying the unsaved sessions capacity: %s", set.error().description().c_str());
        });
    return unsaved;
}

// Adds up the sizes the projects report; it is not the number of projects.
std::uint64_t QVUnsavedProjects::size() const {
    std::uint64_t total = 0;
    for (const auto& project : assets_) total += project->size();
    return total;
}

// Erases from the front, where the oldest are: with a capacity of 3 and five projects the first
// two go. A capacity of 0 empties the list.
void QVUnsavedProjects::removeOverCapacityProjects(std::vector<std::shared_ptr<QVProject>>& assets) const {
    if (assets.size() > capacity_)
        assets.erase(assets.begin(), assets.begin() + static_cast<std::ptrdiff_t>(assets.size() - capacity_));
}

pf::Status QVUnsavedProjects::store(std::vector<std::shared_ptr<QVProject>> assets) {
    // Storing comes first, so an error returns with assets_ unchanged and no change announced to
    // observers.
    if (auto stored = projectsManager_->setProjects(assets, collectionKey); !stored) return stored;
    qv_replaceProjectList(*this, "assets", assets_, std::move(assets));
    return {};
}

pf::Status QVUnsavedProjects::pushProject(const std::shared_ptr<QVProject>& project) {
    auto found = std::find_if(assets_.begin(), assets_.end(), [&](const auto& p) { return p->isEqual(*project); });
    // A project already at the end is in its place, so repeated pushes of the same one write
    // nothing.
    if (found != assets_.end() && found + 1 == assets_.end()) return {};
    auto assets = assets_;
    if (found != assets_.end()) assets.erase(assets.begin() + (found - assets_.begin()));
    const std::uint64_t before = assets_.size();
    assets.push_back(project);
    if (capacityChosen_) {
        // A list already over the capacity (kept from an earlier run) is not cut down by a push.
        const std::uint64_t limit = std::max<std::uint64_t>(capacity_, before);
        // With a capacity of 10 and 15 projects held, a new one makes 16, the limit is 15 and the
        // oldest goes. With 4 held the limit is 10 and nothing goes. Pushing a project already
        // listed leaves the count as it was, so it drops none.
        if (assets.size() > limit)
            assets.erase(assets.begin(), assets.begin() + static_cast<std::ptrdiff_t>(assets.size() - limit));
    }
    return store(std::move(assets));
}

// Changes this list only and does not write the settings. It also marks the capacity as chosen, so
// pushes trim from now on.
pf::Status QVUnsavedProjects::setCapacity(std::uint64_t capacity) {
    capacity_ = capacity;
    capacityChosen_ = true;
    auto assets = assets_;
    removeOverCapacityProjects(assets);
    return store(std::move(assets));
}

pf::Status QVUnsavedProjects::removeProject(const std::shared_ptr<QVProject>& project) {
    auto assets = assets_;
    std::erase_if(assets, [&](const auto& p) { return p->isEqual(*project); });
    return store(std::move(assets));
}

pf::Status QVUnsavedProjects::removeAllProjects() {
    return store({});
}

void QVUnsavedProjects::describe(pf::ClassDescription<QVUnsavedProjects>& d) {
    d.property("name", &QVUnsavedProjects::name)
        .property("identifier", &QVUnsavedProjects::collectionIdentifier)
        .property("subcollections", &QVUnsavedProjects::subcollections)
        .property("assets", &QVUnsavedProjects::assets);
}

pf::Array QVUnsavedProjects::assets() const {
    pf::Array assets;
    assets.reserve(assets_.size());
    for (const auto& project : assets_) assets.push_back(pf::Value(project));
    return assets;
}

// Without an injector or localization tables the collection key itself serves as the name.
std::string QVUnsavedProjects::name() const {
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    return tables ? (*tables->defaultTable())[collectionKey] : collectionKey;
}
