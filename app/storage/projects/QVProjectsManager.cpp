#include "app/storage/projects/QVProjectsManager.h"

#include <set>

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/localization/QVError.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/library/assets/QVPhotosAsset.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/database/QVStorageKeys.h"
#include "app/storage/database/QVStorageManager.h"
#include "platform/runtime/ClassRegistry.h"

QVProjectsManager::QVProjectsManager(std::shared_ptr<QVStorageManager> storageManager)
    : storageManager_(std::move(storageManager)) {
    MVParameterAssert(storageManager_ != nullptr, "storageManager");
    // Stored records name their classes; a fresh process must know them before the first read.
    pf::registerClasses<QVProject, QVUndoStack, QVUndoStackObject, QVFilePath, QVFileAsset, QVPhotosAsset,
                        QVAssetFront>();
}

QVProjectsManager::~QVProjectsManager() = default;

std::shared_ptr<QVProject> QVProjectsManager::readProject(const std::string& identifier) {
    const auto key = qv_keyForProjectWithIdentifier(identifier);
    auto stored = storageManager_->objectForKeyWithError(key);
    if (!stored) {
        MVLogError("Skipping the unreadable project %s: %s", identifier.c_str(),
                   stored.error().debugDescription().c_str());
        return nullptr;
    }
    if (stored->isNil()) return nullptr;
    auto project = stored->objectAs<QVProject>();
    if (!project) {
        MVLogError("Skipping the record of project %s: not a project but %s", identifier.c_str(),
                   stored->description().c_str());
        return nullptr;
    }
    if (project->identifier() != identifier) {
        MVLogError("Skipping the record of project %s: it names project %s", identifier.c_str(),
                   project->identifier().c_str());
        return nullptr;
    }
    return project;
}

std::shared_ptr<QVProject> QVProjectsManager::projectForIdentifier(const std::string& identifier) {
    if (identifier.empty()) return nullptr;
    if (auto found = cache_.find(identifier); found != cache_.end()) return found->second.project;
    auto project = readProject(identifier);
    if (project) addProjectToCache(project);
    return project;
}

std::optional<std::vector<std::shared_ptr<QVProject>>> QVProjectsManager::projectsForCollectionKey(
    const std::string& collectionKey) {
    const auto stored = storageManager_->objectForKeyedSubscript(qv_keyForProjectCollectionWithKey(collectionKey));
    if (stored.isNil()) return std::nullopt;
    std::vector<std::shared_ptr<QVProject>> projects;
    if (!stored.isArray()) {
        MVLogError("The project collection %s is no list: %s", collectionKey.c_str(), stored.description().c_str());
        return projects;
    }
    std::set<std::string> seen;
    for (const auto& identifier : stored.array()) {
        if (!identifier.isString()) {
            MVLogError("Skipping a project identifier of the wrong type in %s: %s", collectionKey.c_str(),
                       identifier.description().c_str());
            continue;
        }
        if (!seen.insert(identifier.string()).second) {
            MVLogError("Skipping the repeated project %s in %s", identifier.string().c_str(), collectionKey.c_str());
            continue;
        }
        if (auto project = projectForIdentifier(identifier.string())) projects.push_back(std::move(project));
    }
    return projects;
}

std::uint64_t QVProjectsManager::refCountForProject(const QVProject& project) {
    const auto stored =
        storageManager_->objectForKeyedSubscript(qv_keyForProjectRefCountWithIdentifier(project.identifier()));
    if (stored.isNil()) return 0;
    if (!stored.isInteger() || (stored.type() == pf::Value::Type::Int && stored.intValue() < 0)) {
        MVLogError("The reference count of project %s is damaged: %s", project.identifier().c_str(),
                   stored.description().c_str());
        return 0;
    }
    return stored.uintValue();
}

pf::Status QVProjectsManager::retainProject(const std::shared_ptr<QVProject>& project, QVStorageManager& storage) {
    const auto key = qv_keyForProjectWithIdentifier(project->identifier());
    if (!storage.keyExists(key)) {
        if (auto stored = storage.setObject(pf::Value(project), key); !stored) return stored;
        if (!isCached(project->identifier())) {
            addProjectToCache(project);
            if (pendingAdditions_) pendingAdditions_->push_back(project->identifier());
        }
    }
    return storage.setObject(pf::Value(refCountForProject(*project) + 1),
                             qv_keyForProjectRefCountWithIdentifier(project->identifier()));
}

pf::Result<bool> QVProjectsManager::disposeProject(const std::shared_ptr<QVProject>& project,
                                                   QVStorageManager& storage) {
    const auto key = qv_keyForProjectWithIdentifier(project->identifier());
    if (!storage.keyExists(key)) return false;
    const auto count = refCountForProject(*project);
    const auto countKey = qv_keyForProjectRefCountWithIdentifier(project->identifier());
    if (count >= 2) {
        if (auto stored = storage.setObject(pf::Value(count - 1), countKey); !stored) return stored.error();
        return false;
    }
    if (auto removed = storage.removeObjectForKey(key); !removed) return removed.error();
    if (auto removed = storage.removeObjectForKey(countKey); !removed) return removed.error();
    if (pendingRemovals_) {
        pendingRemovals_->push_back(project);
    } else {
        removeProjectFromCache(project->identifier());
        if (auto files = project->removeProjectFiles(); !files)
            MVLogError("Failed removing project files from disk: %s", files.error().debugDescription().c_str());
    }
    return true;
}

pf::Status QVProjectsManager::setProjects(const std::optional<std::vector<std::shared_ptr<QVProject>>>& projects,
                                          const std::string& collectionKey) {
    MVParameterAssert(!pendingRemovals_, "Collections are changed one at a time");
    const auto current = projectsForCollectionKey(collectionKey).value_or(std::vector<std::shared_ptr<QVProject>>{});
    std::set<std::string> now, next;
    for (const auto& project : current) now.insert(project->identifier());
    if (projects)
        for (const auto& project : *projects) next.insert(project->identifier());

    std::vector<std::shared_ptr<QVProject>> removals;
    std::vector<std::string> additions;
    pendingRemovals_ = &removals;
    pendingAdditions_ = &additions;
    std::optional<pf::Error> failure;
    const bool committed = storageManager_->transaction(
        [&](QVStorageManager& storage) {
            std::set<std::string> retained;
            if (projects)
                for (const auto& project : *projects)
                    if (!now.count(project->identifier()) && retained.insert(project->identifier()).second)
                        if (auto done = retainProject(project, storage); !done) {
                            failure = done.error();
                            return false;
                        }
            for (const auto& project : current)
                if (!next.count(project->identifier()))
                    if (auto done = disposeProject(project, storage); !done) {
                        failure = done.error();
                        return false;
                    }
            const auto key = qv_keyForProjectCollectionWithKey(collectionKey);
            pf::Status written;
            if (projects) {
                pf::Array identifiers;
                for (const auto& project : *projects) identifiers.emplace_back(project->identifier());
                written = storage.setObject(pf::Value(std::move(identifiers)), key);
            } else {
                written = storage.removeObjectForKey(key);
            }
            if (!written) failure = written.error();
            return written.ok();
        },
        [&](const pf::Error& error) {
            if (!failure) failure = error;
        });
    pendingRemovals_ = nullptr;
    pendingAdditions_ = nullptr;
    if (!committed) {
        // Projects first stored by the failed change are not stored: forget them again.
        for (const auto& identifier : additions) removeProjectFromCache(identifier);
        if (!failure) failure = qv_errorWithCode(QVErrorCodeSavingFailed, "The collection was not stored");
        MVLogError("Failed setting projects in storage: %s", failure->debugDescription().c_str());
        return *failure;
    }
    for (const auto& project : removals) {
        removeProjectFromCache(project->identifier());
        if (auto files = project->removeProjectFiles(); !files)
            MVLogError("Failed removing project files from disk: %s", files.error().debugDescription().c_str());
    }
    return {};
}

void QVProjectsManager::addProjectToCache(const std::shared_ptr<QVProject>& project) {
    MVAssert(!isCached(project->identifier()), "Tried to add an existing project to cache: %s",
             project->description().c_str());
    std::weak_ptr<QVProjectsManager> weakSelf = weak_from_this();
    std::weak_ptr<QVProject> weakProject = project;
    auto observation = project->observe("version", pf::ObservingOptions::New | pf::ObservingOptions::Old,
                                        [weakSelf, weakProject](const pf::KeyValueChange& change) {
                                            if (change.oldValue == change.newValue) return;
                                            auto self = weakSelf.lock();
                                            auto observed = weakProject.lock();
                                            if (self && observed) self->updateProject(observed);
                                        });
    cache_.emplace(project->identifier(), Cached{project, std::move(observation)});
}

void QVProjectsManager::removeProjectFromCache(const std::string& identifier) {
    cache_.erase(identifier);
}

void QVProjectsManager::updateProject(const std::shared_ptr<QVProject>& project) {
    if (projectForIdentifier(project->identifier())) {
        if (auto stored =
                storageManager_->setObject(pf::Value(project), qv_keyForProjectWithIdentifier(project->identifier()));
            !stored)
            MVLogError("Failed storing project %s: %s", project->identifier().c_str(),
                       stored.error().debugDescription().c_str());
        return;
    }
    if (auto retained = retainProject(project, *storageManager_); !retained)
        MVLogError("Failed storing project %s: %s", project->identifier().c_str(),
                   retained.error().debugDescription().c_str());
}
