#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/runtime/Observation.h"

class QVProject;
class QVStorageManager;

// The store of projects: each project's record and reference count, and the project collections,
// in the key/value store. One project object per identifier is handed out from a cache, and a
// project's record is written with each change it makes. A collection holds one reference to
// each project it lists; a project that no collection lists any more is deleted, record, count
// and files. A held project stores its own record through the writer the manager gives it, so a
// change whose record could not be stored fails where it is made.
//
// Memory never runs ahead of the store: a collection change runs in one storage transaction, and
// only after it committed are the deleted projects dropped from the cache and their folders
// removed. A refused or failed transaction changes nothing and is returned to the caller.
// Damaged records (undecodable, of the wrong type, naming another identifier) read as absent with
// an ERROR log line, so the remaining projects still open.
class QVProjectsManager : public std::enable_shared_from_this<QVProjectsManager> {
public:
    explicit QVProjectsManager(std::shared_ptr<QVStorageManager> storageManager);
    ~QVProjectsManager();
    QVProjectsManager(const QVProjectsManager&) = delete;
    QVProjectsManager& operator=(const QVProjectsManager&) = delete;

    const std::shared_ptr<QVStorageManager>& storageManager() const { return storageManager_; }

    // Makes the stored collection equal to `projects` (nothing removes the collection).
    pf::Status setProjects(const std::optional<std::vector<std::shared_ptr<QVProject>>>& projects,
                           const std::string& collectionKey);
    // In stored order, without identifiers whose project is gone or unreadable and without repeats;
    // nothing when the collection was never stored.
    std::optional<std::vector<std::shared_ptr<QVProject>>> projectsForCollectionKey(const std::string& collectionKey);
    std::shared_ptr<QVProject> projectForIdentifier(const std::string& identifier);
    std::uint64_t refCountForProject(const QVProject& project);

    // The reference operations of a collection change, given the storage inside the transaction.
    pf::Status retainProject(const std::shared_ptr<QVProject>& project, QVStorageManager& storage);
    // True when the project's last reference went (it is deleted once the transaction commits).
    pf::Result<bool> disposeProject(const std::shared_ptr<QVProject>& project, QVStorageManager& storage);

    bool isCached(const std::string& identifier) const { return cache_.count(identifier) != 0; }

    // What a launch sweep found and mended.
    struct SweepSummary {
        std::size_t foldersRemoved = 0;
        std::size_t filesRemoved = 0;
        std::size_t stepsDropped = 0;
        std::size_t projectsRepaired = 0;
    };
    // Run once at launch, before any project is read, on the store that owns Documents/"Sessions":
    // removes session folders that no record names, files in a project's folder that its record
    // does not name (a step whose record was never stored, a step the record dropped, the hidden
    // temporaries of interrupted writes), and drops from each record the steps whose files are
    // missing, so that every project opens (at its nearest intact step). A record that cannot be
    // read keeps its folder untouched. Everything removed or dropped is logged.
    SweepSummary sweepSessionFolders();

private:
    struct Cached {
        std::shared_ptr<QVProject> project;
    };
    void addProjectToCache(const std::shared_ptr<QVProject>& project);
    void removeProjectFromCache(const std::string& identifier);
    pf::Status updateProject(const std::shared_ptr<QVProject>& project);
    std::shared_ptr<QVProject> readProject(const std::string& identifier);

    std::shared_ptr<QVStorageManager> storageManager_;
    std::map<std::string, Cached> cache_;
    // Set while a collection change runs: projects to delete once it commits, and projects first
    // stored by it (dropped from the cache again when it does not commit).
    std::vector<std::shared_ptr<QVProject>>* pendingRemovals_ = nullptr;
    std::vector<std::string>* pendingAdditions_ = nullptr;
};
