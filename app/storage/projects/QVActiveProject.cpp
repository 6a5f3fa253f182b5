/*
 * Keeps the active project in memory in step with a stored collection that holds one project or
 * none. Loading takes the first stored project; a change is written first and announced to
 * observers after that.
 */
#include "app/storage/projects/QVActiveProject.h"

#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVProjectsManager.h"

std::shared_ptr<QVActiveProject> QVActiveProject::make(std::shared_ptr<QVProjectsManager> projectsManager) {
    auto active = std::make_shared<QVActiveProject>();
    active->projectsManager_ = std::move(projectsManager);
    if (auto stored = active->projectsManager_->projectsForCollectionKey(activeProjectCollectionName);
        stored && !stored->empty())
        active->activeProject_ = stored->front();
    return active;
}

pf::Status QVActiveProject::setActiveProject(const std::shared_ptr<QVProject>& project) {
    if (activeProject_ && project && activeProject_->isEqual(*project)) return {};
    // For a null project the list stays without a value, which differs from an empty list.
    std::optional<std::vector<std::shared_ptr<QVProject>>> list;
    if (project) list = std::vector<std::shared_ptr<QVProject>>{project};
    if (auto stored = projectsManager_->setProjects(list, activeProjectCollectionName); !stored) return stored;
    changeValue("activeProject", [&] { activeProject_ = project; });
    return {};
}
