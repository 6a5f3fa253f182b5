/*
 * Takes an exclusive advisory lock on a lock file and keeps it for the life of the process. A
 * process-wide map from lock path to open descriptor, guarded by one mutex, remembers what is
 * held. A request first checks that map, then opens the file (making its folder if missing) and
 * tries the lock without waiting.
 */
#include "app/storage/database/QVStoreLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include "app/foundation/localization/QVError.h"
#include "platform/foundation/Value.h"

namespace {

struct HeldStoreLock {
    // The open descriptor carries the lock; device and inode identify the file that was locked.
    int descriptor = -1;
    dev_t device = 0;
    ino_t inode = 0;
};

std::mutex& heldStoreLocksMutex() {
    static std::mutex mutex;
    return mutex;
}

// Descriptors stay open until the process ends: closing one would drop the lock.
std::map<std::string, HeldStoreLock>& heldStoreLocks() {
    // Never deleted, so no static destructor takes the map away while other code still runs at
    // exit.
    static auto* locks = new std::map<std::string, HeldStoreLock>();
    return *locks;
}

// Takes the error number as an argument because a later call such as close may overwrite errno.
pf::Error storeLockError(const std::string& what, const std::string& path, int number) {
    pf::Dictionary info{{pf::Error::DescriptionKey, what + ": " + std::strerror(number)}, {QVFailingItemKey, path}};
    return pf::Error(QVErrorDomain, QVErrorCodeLoadingFailed, pf::Value(std::move(info)));
}

}  // namespace

std::string QVStoreLock::lockPathForDatabase(const std::string& databasePath) {
    return databasePath + ".lock";
}

pf::Result<QVStoreLock::Outcome> QVStoreLock::acquire(const std::string& lockPath) {
    // Held for the whole call: flock treats two descriptors opened separately as rivals even in
    // one process, so two threads racing here would make one of them report another process.
    std::lock_guard<std::mutex> guard(heldStoreLocksMutex());
    auto& held = heldStoreLocks();
    if (auto found = held.find(lockPath); found != held.end()) {
        // Still held when the file at the path is the one locked (a folder removed and made anew
        // holds another file).
        struct stat now {};
        if (::stat(lockPath.c_str(), &now) == 0 && now.st_dev == found->second.device &&
            now.st_ino == found->second.inode)
            return Outcome::Held;
        ::close(found->second.descriptor);
        held.erase(found);
    }
    // With O_CLOEXEC a program started by exec does not inherit the descriptor, which would keep
    // the lock alive after this process ends.
    int descriptor = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor < 0 && errno == ENOENT) {
        // The store's folder is missing: why it cannot be made (a read-only disk, no permission)
        // is the cause to give.
        const std::filesystem::path folder = std::filesystem::path(lockPath).parent_path();
        std::error_code made;
        std::filesystem::create_directories(folder, made);
        if (made) {
            pf::Dictionary info{{pf::Error::DescriptionKey,
                                 "The store's folder " + folder.string() + " cannot be made: " + made.message()},
                                {QVFailingItemKey, folder.string()}};
            return pf::Error(QVErrorDomain, QVErrorCodeLoadingFailed, pf::Value(std::move(info)));
        }
        descriptor = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    }
    if (descriptor < 0) return storeLockError("The store's lock file cannot be opened", lockPath, errno);
    int locked;
    do {
        // LOCK_NB makes a taken lock fail at once with EWOULDBLOCK; only an interrupted call is
        // repeated.
        locked = ::flock(descriptor, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int number = errno;
        ::close(descriptor);
        if (number == EWOULDBLOCK) return Outcome::HeldByAnotherProcess;
        return storeLockError("The store's lock file cannot be locked", lockPath, number);
    }
    struct stat status {};
    ::fstat(descriptor, &status);
    // Recorded only after the lock is won, so an entry in the map stands for a lock taken here.
    held[lockPath] = HeldStoreLock{descriptor, status.st_dev, status.st_ino};
    return Outcome::Held;
}
