#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/library/collections/QVAssetCollection.h"
#include "platform/foundation/Result.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

class QVEventBus;
class QVProject;
class QVProjectsManager;

// The saved projects, least recently filed first, stored as the collection "Saved Sessions".
// Adding a project posts a project-added event, removing one a project-removed event. A change
// that the store refuses is returned and the list stays as it was, so memory never runs ahead of
// the store.
class QVSavedProjects : public pf::Object, public QVAssetCollection {
    PF_CLASS(QVSavedProjects, pf::Object)
public:
    static constexpr const char* collectionKey = "Saved Sessions";

    QVSavedProjects() = default;
    static std::shared_ptr<QVSavedProjects> make(std::shared_ptr<QVProjectsManager> projectsManager,
                                                 std::shared_ptr<QVEventBus> bus = nullptr);

    const std::vector<std::shared_ptr<QVProject>>& projects() const { return assets_; }
    std::string identifier() const { return collectionKey; }
    // As an asset collection: the projects as assets, under the collection key, with no album
    // entries. "assets" changes as one removal and then one insertion at the end.
    pf::Value collectionIdentifier() const override { return pf::Value(collectionKey); }
    pf::Array assets() const override;
    pf::Array subcollections() const override { return {}; }
    std::string name() const override;
    std::uint64_t size() const;
    bool contains(const QVProject& project) const;

    pf::Status addProject(const std::shared_ptr<QVProject>& project);
    pf::Status removeProject(const std::shared_ptr<QVProject>& project);
    pf::Status removeAllProjects();

    static void describe(pf::ClassDescription<QVSavedProjects>& d);

private:
    pf::Status store(std::vector<std::shared_ptr<QVProject>> assets);
    void post(const std::shared_ptr<pf::Object>& event);

    std::shared_ptr<QVProjectsManager> projectsManager_;
    std::shared_ptr<QVEventBus> bus_;
    std::vector<std::shared_ptr<QVProject>> assets_;
};
