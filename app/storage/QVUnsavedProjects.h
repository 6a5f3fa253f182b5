#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Observation.h"

class QVProject;
class QVProjectsManager;
class QVSessionsSettings;

// The unsaved projects, least recently edited first, stored as "Unsaved Sessions" and kept within
// the sessions settings' capacity (followed from the start, so a lowered capacity trims at once).
// Dropped projects are deleted by the projects manager unless another collection lists them.
class QVUnsavedProjects : public pf::Object {
    PF_CLASS(QVUnsavedProjects, pf::Object)
public:
    static constexpr const char* collectionKey = "Unsaved Sessions";

    QVUnsavedProjects() = default;
    static std::shared_ptr<QVUnsavedProjects> make(std::shared_ptr<QVProjectsManager> projectsManager,
                                                   std::shared_ptr<QVSessionsSettings> sessionsSettings);

    const std::vector<std::shared_ptr<QVProject>>& assets() const { return assets_; }
    std::string identifier() const { return collectionKey; }
    std::uint64_t capacity() const { return capacity_; }
    std::uint64_t size() const;

    pf::Status pushProject(const std::shared_ptr<QVProject>& project);
    pf::Status setCapacity(std::uint64_t capacity);
    pf::Status removeProject(const std::shared_ptr<QVProject>& project);
    pf::Status removeAllProjects();

private:
    pf::Status store(std::vector<std::shared_ptr<QVProject>> assets);
    void removeOverCapacityProjects(std::vector<std::shared_ptr<QVProject>>& assets) const;

    std::shared_ptr<QVProjectsManager> projectsManager_;
    std::shared_ptr<QVSessionsSettings> sessionsSettings_;
    std::vector<std::shared_ptr<QVProject>> assets_;
    std::uint64_t capacity_ = 10;
    pf::Observation capacityObservation_;
};
