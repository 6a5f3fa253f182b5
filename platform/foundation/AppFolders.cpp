/*
 * Works out where the application keeps its files, creates the folders on request and tracks
 * whether they can be written. A root from setRootOverride or the environment holds all four
 * folders; without one they go below the XDG data and cache directories. checkWritable probes the
 * data folders and stores the answer with the root it was found for, and writesRefused and
 * writeFailureLevel read that answer without touching the disk. Static state is guarded by
 * separate mutexes for the root, the folder failures and the write answer.
 */
#include "platform/foundation/AppFolders.h"

#include "platform/foundation/LogSink.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <system_error>

namespace pf {

namespace {

constexpr const char* ApplicationFolderName = "Quarvel";

std::mutex& rootMutex() {
    static std::mutex mutex;
    return mutex;
}
std::optional<std::filesystem::path>& rootOverride() {
    static std::optional<std::filesystem::path> root;
    return root;
}

// Unset and empty count the same. A relative value is resolved against the working directory at
// the time of the call. Normalising works on the text alone: "/srv/app/../data" becomes
// "/srv/data" without links being followed.
std::optional<std::filesystem::path> absoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    std::error_code ec;
    auto path = std::filesystem::absolute(value, ec);
    if (ec) return std::nullopt;
    return path.lexically_normal();
}

std::filesystem::path homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
    // Reached when HOME is unset or relative; the account's entry in the password database is
    // asked next.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir == '/') return pw->pw_dir;
    // No home at all (a bare service account): keep the data somewhere writable rather than in "/".
    return std::filesystem::temp_directory_path();
}

// XDG base directories ignore relative values of their variables.
std::filesystem::path xdgBase(const char* variable, const char* fallbackBelowHome) {
    if (const char* value = std::getenv(variable); value && *value == '/') return value;
    return homeDirectory() / fallbackBelowHome;
}

// Folders are asked for all the time: one that cannot be made is said once, as is each new cause,
// until it can be made again.
void noteFolderCreation(const std::filesystem::path& path, const std::error_code& ec) {
    static std::mutex mutex;
    static std::map<std::filesystem::path, std::string> failing;
    std::lock_guard lock(mutex);
    // Forgetting the path on success lets a later failure be logged again, even with the same
    // cause.
    if (!ec) {
        failing.erase(path);
        return;
    }
    const std::string cause = ec.message();
    auto found = failing.find(path);
    if (found != failing.end() && found->second == cause) return;
    bool causeSaid = false;
    // Looks for the same cause under another path. If Documents and Caches both fail for lack of
    // space, the first is logged and the second just stored.
    for (const auto& [other, otherCause] : failing) causeSaid = causeSaid || (other != path && otherCause == cause);
    failing[path] = cause;
    if (causeSaid) return;
    log(AppFolders::writeFailureLevel(), "Cannot create the folder " + path.string() + ": " + cause);
}

enum class Folder { Documents, ApplicationSupport, Caches, Temporary };

std::filesystem::path unmadeFolderPath(Folder folder) {
    // Indexed by the enumerator's value, so the names must stay in the order of Folder.
    static constexpr const char* names[] = {"Documents", "Application Support", "Caches", "tmp"};
    const char* name = names[static_cast<int>(folder)];
    std::filesystem::path path;
    // A root takes the folder directly, as in "/r/Caches". Without one the application's name
    // comes between, as in "~/.cache/Quarvel/Caches".
    if (auto base = AppFolders::root()) {
        path = *base / name;
    } else if (folder == Folder::Documents || folder == Folder::ApplicationSupport) {
        path = xdgBase("XDG_DATA_HOME", ".local/share") / ApplicationFolderName / name;
    } else {
        path = xdgBase("XDG_CACHE_HOME", ".cache") / ApplicationFolderName / name;
    }
    return path;
}

std::filesystem::path folderPath(Folder folder) {
    const std::filesystem::path path = unmadeFolderPath(folder);
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    noteFolderCreation(path, ec);
    // The path is returned even if the folder could not be made; the caller meets the failure when
    // it uses the path.
    return path;
}

// A file in the folder that the file system must give room to: a full one refuses it even where
// an empty file could still be made. The room is asked for with fallocate, which the file system
// grants or refuses at once without a write reaching the disk; where it cannot be asked for that
// way, a block is written and flushed. The cause, in the system's words, or nothing when it succeeds.
std::optional<std::string> writeProbeFailure(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return ec.message();
    const std::filesystem::path probe = folder / ".quarvel-write-check";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return std::system_category().message(errno);
    constexpr std::size_t kProbeBytes = 16 * 1024;
    int failure = 0;
    int reserved = -1;
    do reserved = ::fallocate(fd, 0, 0, off_t(kProbeBytes));
    while (reserved != 0 && errno == EINTR);
    // These two codes mean that the request is not supported, which says nothing about room, so
    // the write below decides. Another code, such as ENOSPC, is the answer itself.
    if (reserved != 0 && errno != EOPNOTSUPP && errno != ENOSYS) failure = errno;
    if (reserved != 0 && !failure) {
        static const std::string block(kProbeBytes, '\0');
        for (std::size_t done = 0; done < block.size() && !failure;) {
            const ssize_t n = ::write(fd, block.data() + done, block.size() - done);
            if (n < 0 && errno != EINTR) failure = errno;
            if (n > 0) done += static_cast<std::size_t>(n);
        }
        // A write may succeed in memory alone; flushing brings out an error that appears when the
        // blocks are really stored.
        if (!failure && ::fsync(fd) != 0) failure = errno;
    }
    ::close(fd);
    std::filesystem::remove(probe, ec);
    // Built from the saved code, as close and remove may have changed errno since.
    if (failure) return std::system_category().message(failure);
    return std::nullopt;
}

// The last answer of checkWritable. Before the first check, or under another root, it says
// nothing.
struct WriteState {
    std::mutex mutex;
    std::optional<std::filesystem::path> root;  // the root the answer is for
    bool checked = false;
    std::optional<std::string> refused;
};
WriteState& writeState() {
    static WriteState state;
    return state;
}

}  // namespace

std::optional<std::string> AppFolders::checkWritable() {
    const auto currentRoot = root();
    std::optional<std::string> cause;
    std::filesystem::path refusing;
    for (Folder folder : {Folder::Documents, Folder::ApplicationSupport}) {
        refusing = unmadeFolderPath(folder);
        // Stopping at the first refusal leaves refusing on the folder that the cause belongs to.
        if ((cause = writeProbeFailure(refusing))) break;
    }
    bool sameRoot = false, changed = false;
    {
        auto& state = writeState();
        std::lock_guard lock(state.mutex);
        // Decides what is logged. A first check that succeeds is silent, a refusal is logged when
        // it is new or its cause or root changed, and a recovery is logged if the same root
        // refused before.
        sameRoot = state.checked && state.root == currentRoot;
        changed = !sameRoot || state.refused != cause;
        state.checked = true;
        state.root = currentRoot;
        state.refused = cause;
    }
    if (changed && cause)
        log(LogLevel::Error, "Quarvel cannot write in its data folder " + refusing.parent_path().string() + " (" +
                                 *cause + "): what is done in this run is not kept");
    else if (changed && sameRoot)
        log(LogLevel::Info, "Quarvel can write in its data folder again");
    return cause;
}

std::optional<std::string> AppFolders::writesRefused() {
    const auto currentRoot = root();
    auto& state = writeState();
    std::lock_guard lock(state.mutex);
    // Not checked yet and checked under another root both give nothing, the same result as a check
    // that succeeded.
    if (!state.checked || state.root != currentRoot) return std::nullopt;
    return state.refused;
}

LogLevel AppFolders::writeFailureLevel() {
    // Once a refusal is known, the failures that follow from it drop to the debug level.
    return writesRefused() ? LogLevel::Debug : LogLevel::Error;
}

std::filesystem::path AppFolders::documentsDirectory() {
    return folderPath(Folder::Documents);
}
std::filesystem::path AppFolders::applicationSupportDirectory() {
    return folderPath(Folder::ApplicationSupport);
}
std::filesystem::path AppFolders::cachesDirectory() {
    return folderPath(Folder::Caches);
}
std::filesystem::path AppFolders::temporaryDirectory() {
    return folderPath(Folder::Temporary);
}

void AppFolders::setRootOverride(std::optional<std::filesystem::path> root) {
    if (root) {
        std::error_code ec;
        // Made absolute when it is set, so a later change of working directory does not move the
        // root. An empty optional skips this and removes the override.
        auto absolute = std::filesystem::absolute(*root, ec);
        root = (ec ? *root : absolute).lexically_normal();
    }
    std::lock_guard lock(rootMutex());
    rootOverride() = std::move(root);
}

std::optional<std::filesystem::path> AppFolders::root() {
    {
        std::lock_guard lock(rootMutex());
        // The override wins over the environment variable, which is read afresh at each call that
        // gets past this line.
        if (rootOverride()) return rootOverride();
    }
    return absoluteFromEnvironment(RootEnvironmentVariable);
}

}  // namespace pf
