#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/library/collections/QVAssetCollection.h"
#include "platform/foundation/Result.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Observation.h"

class QVProject;
class QVProjectsManager;
class QVSessionsSettings;

// The unsaved projects, least recently edited first, stored as "Unsaved Sessions" and kept within
// the sessions settings' capacity. Only a change of the capacity (or setCapacity) trims the list;
// a push drops the oldest projects so that the list grows no longer than the capacity or than it
// was, and drops none while the capacity is a fallback (settings that could not be read). A list
// read at start is kept whole whatever the capacity. Dropped projects are deleted by the projects
// manager unless another collection lists them.
class QVUnsavedProjects : public pf::Object, public QVAssetCollection {
    PF_CLASS(QVUnsavedProjects, pf::Object)
public:
    static constexpr const char* collectionKey = "Unsaved Sessions";

    QVUnsavedProjects() = default;
    static std::shared_ptr<QVUnsavedProjects> make(std::shared_ptr<QVProjectsManager> projectsManager,
                                                   std::shared_ptr<QVSessionsSettings> sessionsSettings);

    const std::vector<std::shared_ptr<QVProject>>& projects() const { return assets_; }
    std::string identifier() const { return collectionKey; }
    // As an asset collection: the projects as assets, under the collection key, with no album
    // entries. "assets" changes as one removal and then one insertion at the end.
    pf::Value collectionIdentifier() const override { return pf::Value(collectionKey); }
    pf::Array assets() const override;
    pf::Array subcollections() const override { return {}; }
    std::string name() const override;
    std::uint64_t capacity() const { return capacity_; }
    std::uint64_t size() const;

    pf::Status pushProject(const std::shared_ptr<QVProject>& project);
    pf::Status setCapacity(std::uint64_t capacity);
    pf::Status removeProject(const std::shared_ptr<QVProject>& project);
    pf::Status removeAllProjects();

    static void describe(pf::ClassDescription<QVUnsavedProjects>& d);

private:
    pf::Status store(std::vector<std::shared_ptr<QVProject>> assets);
    void removeOverCapacityProjects(std::vector<std::shared_ptr<QVProject>>& assets) const;

    std::shared_ptr<QVProjectsManager> projectsManager_;
    std::shared_ptr<QVSessionsSettings> sessionsSettings_;
    std::vector<std::shared_ptr<QVProject>> assets_;
    std::uint64_t capacity_ = 10;
    // False while the capacity is a fallback nobody chose.
    bool capacityChosen_ = true;
    pf::Observation capacityObservation_;
};
