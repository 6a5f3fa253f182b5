/*
 * Stores projects under their identifiers, counts the collections that list them and keeps the
 * loaded ones in a cache. While a project is cached, the writer set by addProjectToCache sends its
 * changes to updateProject; leaving the cache clears that writer. setProjects changes a collection
 * in one transaction: it retains the newcomers, disposes of the leavers and writes the list of
 * identifiers, and deletes files only after the commit. sweepSessionFolders compares the Sessions
 * folder with the stored records and removes what no record names.
 */
#include "app/storage/projects/QVProjectsManager.h"

#include <filesystem>
#include <set>

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/localization/QVError.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/library/assets/QVFilePath.h"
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

QVProjectsManager::~QVProjectsManager() {
    // Projects that outlive the store are stored nowhere any more.
    for (auto& [_, cached] : cache_) cached.project->setRecordWriter(nullptr);
}

// A missing record gives null without a log line; an unreadable one, one of another class and one
// that names another project are logged. Without the last check a request for X could bring a
// second object for Y into the cache, as addProjectToCache files a project by its own identifier.
std::shared_ptr<QVProject> QVProjectsManager::readProject(const std::string& identifier) {
    const auto key = qv_keyForProjectWithIdentifier(identifier);
    auto stored = storageManager_->objectForKeyWithError(key);
    if (!stored) {
        MVLogError("Skipping the unreadable project %s: %s", identifier.c_str(),
                   qv_errorCauseDescription(stored.error()).c_str());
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

// The cache is asked first so that callers share one object, and with it one undo stack, per
// identifier. A failed read is not remembered, so the next call tries again.
std::shared_ptr<QVProject> QVProjectsManager::projectForIdentifier(const std::string& identifier) {
    if (identifier.empty()) return nullptr;
    if (auto found = cache_.find(identifier); found != cache_.end()) return found->second.project;
    auto project = readProject(identifier);
    if (project) addProjectToCache(project);
    return project;
}

std::optional<std::vector<std::shared_ptr<QVProject>>> QVProjectsManager::projectsForCollectionKey(
    const std::string& collectionKey) {
    // No stored value gives nullopt, while a value of the wrong type gives an empty list, so a
    // caller can tell a collection that is not stored from one without usable entries.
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
        // insert answers false in `second` for an identifier already seen, so the first place in
        // the list wins.
        if (!seen.insert(identifier.string()).second) {
            MVLogError("Skipping the repeated project %s in %s", identifier.string().c_str(), collectionKey.c_str());
            continue;
        }
        // A project that cannot be read is left out, so the answer can be shorter than the stored
        // list.
        if (auto project = projectForIdentifier(identifier.string())) projects.push_back(std::move(project));
    }
    return projects;
}

std::uint64_t QVProjectsManager::refCountForProject(const QVProject& project) {
    const auto stored =
        storageManager_->objectForKeyedSubscript(qv_keyForProjectRefCountWithIdentifier(project.identifier()));
    if (stored.isNil()) return 0;
    // Only a signed value can be negative, so intValue is asked just for that type.
    if (!stored.isInteger() || (stored.type() == pf::Value::Type::Int && stored.intValue() < 0)) {
        MVLogError("The reference count of project %s is damaged: %s", project.identifier().c_str(),
                   stored.description().c_str());
        return 0;
    }
    return stored.uintValue();
}

// The record is written only when the store has none; otherwise just the count goes up. A new
// project goes from 0 to 1, and listing it in a second collection makes 2.
pf::Status QVProjectsManager::retainProject(const std::shared_ptr<QVProject>& project, QVStorageManager& storage) {
    const auto key = qv_keyForProjectWithIdentifier(project->identifier());
    if (!storage.keyExists(key)) {
        if (auto stored = storage.setObject(pf::Value(project), key); !stored) return stored;
        if (!isCached(project->identifier())) {
            addProjectToCache(project);
            // Noted so that setProjects can take the project out of the cache again if the
            // transaction fails.
            if (pendingAdditions_) pendingAdditions_->push_back(project->identifier());
        }
    }
    return storage.setObject(pf::Value(refCountForProject(*project) + 1),
                             qv_keyForProjectRefCountWithIdentifier(project->identifier()));
}

// Answers true only when the record itself was removed. A count of 2 or more goes down by one, say
// from 3 to 2; below that the record and its count both go.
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
    // During setProjects the cache and the files have to wait: the transaction can still fail, and
    // deleted files would not come back with it.
    if (pendingRemovals_) {
        pendingRemovals_->push_back(project);
    } else {
        removeProjectFromCache(project->identifier());
        if (auto files = project->removeProjectFiles(); !files)
            MVLogError("Failed removing project files from disk: %s", files.error().description().c_str());
    }
    return true;
}

pf::Status QVProjectsManager::setProjects(const std::optional<std::vector<std::shared_ptr<QVProject>>>& projects,
                                          const std::string& collectionKey) {
    // A set pendingRemovals_ also marks a change in progress. A nested call would point both lists
    // at its own locals and then clear them for the outer call.
    MVParameterAssert(!pendingRemovals_, "Collections are changed one at a time");
    const auto current = projectsForCollectionKey(collectionKey).value_or(std::vector<std::shared_ptr<QVProject>>{});
    // The two sets split the work: a project only in `next` is retained, one only in `now` is
    // disposed of, and one in both keeps its count. From P Q to Q R, R gains one, P loses one and
    // Q is untouched. Without `projects`, `next` stays empty and every current project loses one.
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
            // A project that appears twice in the new list is counted once.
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
            // An error noted inside the transaction is nearer to the cause, so it is not
            // overwritten.
            if (!failure) failure = error;
        });
    // Both members point to locals of this call and must not outlive it.
    pendingRemovals_ = nullptr;
    pendingAdditions_ = nullptr;
    // On failure `removals` is left unused, so the projects in it keep their cache entries,
    // writers and files.
    if (!committed) {
        // Projects first stored by the failed change are not stored: forget them again.
        for (const auto& identifier : additions) removeProjectFromCache(identifier);
        if (!failure) failure = qv_errorWithCode(QVErrorCodeSavingFailed, "The collection was not stored");
        MVLogError("Failed setting projects in storage: %s", qv_errorCauseDescription(*failure).c_str());
        return *failure;
    }
    for (const auto& project : removals) {
        // Leaving the cache comes first because it clears the record writer: no later change of
        // the project can then store the removed record again. Files that cannot be deleted are
        // only logged, as the collection is already stored.
        removeProjectFromCache(project->identifier());
        if (auto files = project->removeProjectFiles(); !files)
            MVLogError("Failed removing project files from disk: %s", files.error().description().c_str());
    }
    return {};
}

QVProjectsManager::SweepSummary QVProjectsManager::sweepSessionFolders() {
    namespace fs = std::filesystem;
    SweepSummary summary;
    auto sessions = QVFilePath::filePathWithPrefixPathType(QVFilePath::Documents, "Sessions")->path();
    if (!sessions) return summary;
    const fs::path root = *sessions;
    std::set<std::string> identifiers;
    std::set<std::string> folders;
    std::error_code error;
    // With the error_code forms a missing Sessions folder throws nothing: the loop does not run
    // and the names come from the stored keys alone.
    for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        folders.insert(name);
        // Folder names and stored identifiers share one set, so each is looked at once whether it
        // has a folder, a record or both.
        identifiers.insert(name);
    }
    const std::string prefix = "Projects.Data.", suffix = ".Project";
    for (const auto& key : storageManager_->keysWithPrefix(prefix))
        if (key.size() > prefix.size() + suffix.size() && key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0)
            identifiers.insert(key.substr(prefix.size(), key.size() - prefix.size() - suffix.size()));

    for (const auto& identifier : identifiers) {
        const fs::path folder = root / identifier;
        const bool hasFolder = folders.count(identifier) != 0;
        // A folder can have any name, so the form is checked before the name serves as part of a
        // key or a folder is deleted.
        if (!QVProject::isSessionIdentifier(identifier)) {
            if (hasFolder) MVLogWarning("Leaving %s alone: it is no session folder", folder.c_str());
            continue;
        }
        auto stored = storageManager_->objectForKeyWithError(qv_keyForProjectWithIdentifier(identifier));
        if (!stored) {
            MVLogError("Leaving the folder of project %s alone: its record cannot be read: %s", identifier.c_str(),
                       qv_errorCauseDescription(stored.error()).c_str());
            continue;
        }
        if (stored->isNil()) {
            // A cached project is still held here even if the store has no record of it, so its
            // folder stays.
            if (!hasFolder || isCached(identifier)) continue;
            std::error_code removal;
            fs::remove_all(folder, removal);
            if (removal) {
                MVLogError("Could not remove the orphan session folder %s: %s", folder.c_str(),
                           removal.message().c_str());
                continue;
            }
            MVLogError("Removed the session folder %s, which no project names", folder.c_str());
            ++summary.foldersRemoved;
            continue;
        }
        // The record read above is the one checked: a damaged one keeps its folder for a later look.
        auto project = stored->objectAs<QVProject>();
        if (!project || project->identifier() != identifier) {
            MVLogError("Leaving the folder of project %s alone: its record is damaged", identifier.c_str());
            continue;
        }
        // The steps are dropped in memory only, so the mended record has to be written here.
        if (const auto dropped = project->dropStepsWithMissingFiles()) {
            summary.stepsDropped += dropped;
            if (auto written = storageManager_->setObject(pf::Value(project), qv_keyForProjectWithIdentifier(identifier));
                !written) {
                // Nothing is deleted on the strength of a record that was not stored.
                MVLogError("Could not store project %s without its lost steps: %s", identifier.c_str(),
                           qv_errorCauseDescription(written.error()).c_str());
                continue;
            }
            ++summary.projectsRepaired;
        }
        // Without a folder there are no files to compare; mending the record was all there was to
        // do.
        if (!hasFolder) continue;
        const auto stack = project->undoStack();
        // The paths are gathered before anything is removed, because it is unspecified whether a
        // running directory_iterator notices entries that go away.
        std::vector<fs::path> entries;
        std::error_code listing;
        for (fs::directory_iterator it(folder, listing), end; !listing && it != end; it.increment(listing))
            entries.push_back(it->path());
        // A listing that broke off leaves the folder's entries as they are.
        if (listing) {
            MVLogError("Could not list %s: %s", folder.c_str(), listing.message().c_str());
            continue;
        }
        for (const auto& entry : entries) {
            // A project without a stack owns no files, so everything in its folder goes.
            if (stack && stack->ownsFileNamed(entry.filename().string())) continue;
            std::error_code removal;
            fs::remove_all(entry, removal);
            if (removal) {
                MVLogError("Could not remove %s: %s", entry.c_str(), removal.message().c_str());
                continue;
            }
            MVLogError("Removed %s, which the record of project %s does not name", entry.c_str(),
                       identifier.c_str());
            ++summary.filesRemoved;
        }
    }
    return summary;
}

void QVProjectsManager::addProjectToCache(const std::shared_ptr<QVProject>& project) {
    MVAssert(!isCached(project->identifier()), "Tried to add an existing project to cache: %s",
             project->description().c_str());
    // The cache holds the project and the project holds this writer, so a strong pointer would
    // close a cycle and keep the manager alive. If the manager is gone, or was not owned by a
    // shared_ptr, lock gives null and the change fails with an error.
    std::weak_ptr<QVProjectsManager> weakSelf = weak_from_this();
    // Every change of a held project stores its record before the project counts it as made.
    project->setRecordWriter([weakSelf](const std::shared_ptr<QVProject>& changed) -> pf::Status {
        auto self = weakSelf.lock();
        if (!self) return qv_errorWithCode(QVErrorCodeSavingFailed, "The project store is closed");
        return self->updateProject(changed);
    });
    cache_.emplace(project->identifier(), Cached{project});
}

// Others may still hold the project. With its writer cleared before the entry goes, its later
// changes stay in memory only. An identifier that is not cached is ignored.
void QVProjectsManager::removeProjectFromCache(const std::string& identifier) {
    auto found = cache_.find(identifier);
    if (found == cache_.end()) return;
    found->second.project->setRecordWriter(nullptr);
    cache_.erase(found);
}

// The error is logged and also returned, since recordModification needs it to take the change
// back.
pf::Status QVProjectsManager::updateProject(const std::shared_ptr<QVProject>& project) {
    auto stored = storageManager_->setObject(pf::Value(project), qv_keyForProjectWithIdentifier(project->identifier()));
    if (!stored)
        MVLogError("Failed storing project %s: %s", project->identifier().c_str(),
                   qv_errorCauseDescription(stored.error()).c_str());
    return stored;
}
