#pragma once

#include <memory>

#include "platform/foundation/Result.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

class QVProject;
class QVProjectsManager;

// The project shown on the main screen, stored as the collection "Active Project" so that it is
// reopened at the next start and never deleted while open.
class QVActiveProject : public pf::Object {
    PF_CLASS(QVActiveProject, pf::Object)
public:
    static constexpr const char* activeProjectCollectionName = "Active Project";

    QVActiveProject() = default;
    static std::shared_ptr<QVActiveProject> make(std::shared_ptr<QVProjectsManager> projectsManager);

    const std::shared_ptr<QVProject>& activeProject() const { return activeProject_; }
    // Stores nothing when the project is the active one already; a refused store keeps the old one.
    pf::Status setActiveProject(const std::shared_ptr<QVProject>& project);

private:
    std::shared_ptr<QVProjectsManager> projectsManager_;
    std::shared_ptr<QVProject> activeProject_;
};
