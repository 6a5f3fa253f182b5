#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/Value.h"

class QVEventBus;
class QVProject;
class QVProjectsManager;
class QVStorageManager;
namespace pf {
class Object;
}

// Which project stands for a photo: a map from photo assets to project identifiers, stored under
// "Projects.KeyProjects". Entries of vanished projects are dropped at start, and every change is
// announced with a key-project event. A stored map that cannot be read, and entries whose asset
// or identifier is of the wrong kind, are skipped with an ERROR log line.
class QVKeyProjects {
public:
    static std::shared_ptr<QVKeyProjects> make(std::shared_ptr<QVProjectsManager> projectsManager,
                                               std::shared_ptr<QVStorageManager> storageManager,
                                               std::shared_ptr<QVEventBus> bus = nullptr);

    // Raises (invalid argument) without a project or an asset.
    void setKeyProject(const std::shared_ptr<QVProject>& project, const std::shared_ptr<pf::Object>& asset);
    std::shared_ptr<QVProject> keyProjectForAsset(const std::shared_ptr<pf::Object>& asset);
    void removeKeyProjectForAsset(const std::shared_ptr<pf::Object>& asset);

    const pf::Dictionary& assetToKeyProject() const { return assetToKeyProject_; }

private:
    void loadMapping();
    void garbageCollect();
    void updateStorage();
    void post(const std::shared_ptr<pf::Object>& asset, const std::shared_ptr<QVProject>& project);

    std::shared_ptr<QVProjectsManager> projectsManager_;
    std::shared_ptr<QVStorageManager> storageManager_;
    std::shared_ptr<QVEventBus> bus_;
    pf::Dictionary assetToKeyProject_;
};
