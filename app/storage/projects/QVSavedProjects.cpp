/*
 * Keeps a list of projects in memory in step with one stored collection, which is read once on
 * creation. Each change is made on a copy of the list, written through the projects manager and
 * put in place only when the write succeeded. Events are posted last, so a listener meets a list
 * that is already stored. Projects are matched with isEqual, not by pointer.
 */
#include "app/storage/projects/QVSavedProjects.h"

#include <algorithm>

#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVProjectEvent.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVProjectListChange.h"
#include "app/storage/projects/QVProjectsManager.h"
#include "platform/runtime/Injector.h"

// The manager is used at once and must not be null. The bus may be null: post() then goes through
// the event bus's static call. A collection that was never stored opens as an empty list.
std::shared_ptr<QVSavedProjects> QVSavedProjects::make(std::shared_ptr<QVProjectsManager> projectsManager,
                                                       std::shared_ptr<QVEventBus> bus) {
    auto saved = std::make_shared<QVSavedProjects>();
    saved->projectsManager_ = std::move(projectsManager);
    saved->bus_ = std::move(bus);
    saved->assets_ = saved->projectsManager_->projectsForCollectionKey(collectionKey)
                         .value_or(std::vector<std::shared_ptr<QVProject>>{});
    return saved;
}

std::string QVSavedProjects::name() const {
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    return tables ? (*tables->defaultTable())[collectionKey] : collectionKey;
}

std::uint64_t QVSavedProjects::size() const {
    std::uint64_t total = 0;
    for (const auto& project : assets_) total += project->size();
    return total;
}

bool QVSavedProjects::contains(const QVProject& project) const {
    return std::any_of(assets_.begin(), assets_.end(), [&](const auto& p) { return p->isEqual(project); });
}

void QVSavedProjects::post(const std::shared_ptr<pf::Object>& event) {
    if (bus_)
        bus_->postEvent(event);
    else
        QVEventBus::post(event);
}

pf::Status QVSavedProjects::store(std::vector<std::shared_ptr<QVProject>> assets) {
    // The manager gets its own copy of the list, so assets is still whole when it is moved into
    // the member below.
    if (auto stored = projectsManager_->setProjects(assets, collectionKey); !stored) return stored;
    qv_replaceProjectList(*this, "assets", assets_, std::move(assets));
    return {};
}

pf::Status QVSavedProjects::addProject(const std::shared_ptr<QVProject>& project) {
    auto found = std::find_if(assets_.begin(), assets_.end(), [&](const auto& p) { return p->isEqual(*project); });
    // Already last, so the order would not change and nothing is written. With A, B, C listed,
    // adding C returns here, while adding B stores A, C, B.
    if (found != assets_.end() && found + 1 == assets_.end()) return {};
    auto assets = assets_;
    const bool listed = found != assets_.end();
    // The iterator belongs to assets_, so its offset is carried over to the copy.
    if (listed) assets.erase(assets.begin() + (found - assets_.begin()));
    assets.push_back(project);
    if (auto stored = store(std::move(assets)); !stored) return stored;
    if (!listed) post(QVProjectEvent::projectAdded(project, shared_from_this()));
    return {};
}

pf::Status QVSavedProjects::removeProject(const std::shared_ptr<QVProject>& project) {
    auto assets = assets_;
    std::erase_if(assets, [&](const auto& p) { return p->isEqual(*project); });
    if (auto stored = store(std::move(assets)); !stored) return stored;
    post(QVProjectEvent::projectRemoved(project, shared_from_this()));
    return {};
}

pf::Status QVSavedProjects::removeAllProjects() {
    // An empty list is stored, not nothing, so the collection itself stays in the store.
    return store({});
}

void QVSavedProjects::describe(pf::ClassDescription<QVSavedProjects>& d) {
    d.property("name", &QVSavedProjects::name)
        .property("identifier", &QVSavedProjects::collectionIdentifier)
        .property("subcollections", &QVSavedProjects::subcollections)
        .property("assets", &QVSavedProjects::assets);
}

pf::Array QVSavedProjects::assets() const {
    pf::Array assets;
    assets.reserve(assets_.size());
    for (const auto& project : assets_) assets.push_back(pf::Value(project));
    return assets;
}
