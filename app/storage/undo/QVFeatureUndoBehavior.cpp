/*
 * Runs the undo history of a feature screen on a playback engine that gets a folder of its own, in
 * the data folder or, where that fails, in a memory folder. Creating the engine first sweeps away
 * folders left by ended processes, then makes this object the engine's delegate and observer.
 * Undo, redo and reset go down to the engine; its notices and availability changes come back up to
 * the delegate and observers here. An engine that cannot be made or reports an inconsistent state
 * is dropped, and setEnabled cannot turn the history on again without one.
 */
#include "app/storage/undo/QVFeatureUndoBehavior.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include <sys/types.h>
#include <unistd.h>

#include "MVKit/MVLogger.h"
#include "app/foundation/localization/QVError.h"
#include "app/library/assets/QVFilePath.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Uuid.h"

void QVFeatureUndoBehavior::describe(pf::ClassDescription<QVFeatureUndoBehavior>& d) {
    d.property("canUndo", &QVFeatureUndoBehavior::canUndo)
        .property("canRedo", &QVFeatureUndoBehavior::canRedo)
        .property("enabled", &QVFeatureUndoBehavior::enabled);
}

// The engine is created after construction, not in a constructor, because createPlaybackEngine
// calls shared_from_this, which needs an owning shared_ptr to exist.
std::shared_ptr<QVFeatureUndoBehavior> QVFeatureUndoBehavior::make() {
    auto behavior = std::make_shared<QVFeatureUndoBehavior>();
    behavior->createPlaybackEngine();
    return behavior;
}

template <class F>
void QVFeatureUndoBehavior::changeAvailability(F&& change) {
    // The calls are nested so that one change is announced under all three keys while it runs
    // once, in the innermost call.
    changeValue("canUndo", [&] { changeValue("canRedo", [&] { changeValue("enabled", std::forward<F>(change)); }); });
}

namespace {
// "<pid>-<uuid>": the pid of the process whose history the folder holds.
std::optional<pid_t> qvHistoryFolderOwner(const std::string& name) {
    // The first dash ends the pid, and the dashes inside the uuid stay in the second part: "4321-"
    // followed by a valid uuid gives 4321. A name with no digits before the dash, more than ten
    // characters there or an invalid uuid has no owner.
    const auto dash = name.find('-');
    if (dash == 0 || dash == std::string::npos || dash > 10) return std::nullopt;
    if (!pf::Uuid::fromString(name.substr(dash + 1))) return std::nullopt;
    pid_t pid = 0;
    for (std::size_t i = 0; i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9') return std::nullopt;
        pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

// Signal 0 delivers nothing and only tests whether the process can be signalled; EPERM means it
// exists but belongs to another user. The pid must be positive because kill takes 0 and negative
// values as process groups.
bool qvProcessIsRunning(pid_t pid) {
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}
}  // namespace

// Returns the first candidate in which the folder exists or can be made, and nothing when none
// will do. Both write and search permission are needed to create entries in a directory. The user
// id in the name keeps users who share /dev/shm apart.
std::optional<std::string> QVFeatureUndoBehavior::memoryHistoriesFolder() {
    std::vector<std::filesystem::path> candidates{"/dev/shm"};
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) candidates.emplace_back(runtime);
    for (const auto& candidate : candidates) {
        std::error_code error;
        if (!std::filesystem::is_directory(candidate, error) || ::access(candidate.c_str(), W_OK | X_OK) != 0) continue;
        const auto folder = candidate / ("quarvel-" + std::to_string(::getuid()) + "-" + playbackFolderName);
        std::filesystem::create_directories(folder, error);
        if (!error && ::access(folder.c_str(), W_OK | X_OK) == 0) return folder.string();
    }
    return std::nullopt;
}

namespace {
std::size_t qvSweepAbandonedHistoriesIn(const std::optional<std::string>& root);
}  // namespace

std::size_t QVFeatureUndoBehavior::sweepAbandonedHistories() {
    std::size_t removed =
        qvSweepAbandonedHistoriesIn(QVFilePath::filePathWithPrefixPathType(QVFilePath::Documents, playbackFolderName)->path());
    // The memory folder is only looked at where it is there already: a sweep makes none.
    std::error_code error;
    const auto memory = std::filesystem::path("/dev/shm") / ("quarvel-" + std::to_string(::getuid()) + "-" + playbackFolderName);
    if (std::filesystem::is_directory(memory, error)) removed += qvSweepAbandonedHistoriesIn(memory.string());
    return removed;
}

namespace {
std::size_t qvSweepAbandonedHistoriesIn(const std::optional<std::string>& root) {
    if (!root) return 0;
    // The paths are collected before anything is removed, since a directory iterator need not
    // reflect changes made to the directory during the walk.
    std::vector<std::filesystem::path> entries;
    std::error_code error;
    for (std::filesystem::directory_iterator it(*root, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path());
    std::size_t removed = 0;
    for (const auto& entry : entries) {
        const auto owner = qvHistoryFolderOwner(entry.filename().string());
        // Folders of running processes are spared, this one's included, so a sweep does not touch
        // the histories of other open screens. An entry whose name does not parse has no owner and
        // is removed too, so nothing else can be kept in this folder.
        if (owner && qvProcessIsRunning(*owner)) continue;
        std::error_code removal;
        std::filesystem::remove_all(entry, removal);
        if (removal) {
            MVLogWarning("Could not remove the abandoned in-feature history %s: %s", entry.c_str(),
                         removal.message().c_str());
            // A folder that cannot be removed is left out of the count and does not stop the
            // sweep.
            continue;
        }
        ++removed;
    }
    return removed;
}
}  // namespace

void QVFeatureUndoBehavior::createPlaybackEngine() {
    if (const auto removed = sweepAbandonedHistories())
        MVLogInfo("Removed %zu in-feature histories left by ended processes", removed);
    // The pid lets a later sweep tell whether the owner still runs; the uuid separates several
    // histories of one process.
    const std::string name = std::to_string(::getpid()) + "-" + pf::Uuid().string();
    auto path = QVFilePath::filePathWithPrefixPathType(QVFilePath::Documents,
                                                       std::string(playbackFolderName) + "/" + name);
    // A data folder that takes no writes would fail the history at its first step: it goes to
    // memory from the start, and also where its folder cannot be made in the data folder.
    const auto inMemory = [&]() -> std::shared_ptr<QVFilePath> {
        const auto folder = memoryHistoriesFolder();
        return folder ? QVFilePath::filePathWithPath(*folder + "/" + name) : nullptr;
    };
    const auto refused = pf::AppFolders::writesRefused();
    // Stays null when writes are accepted, and also when they are refused but no memory folder is
    // found; the data folder is then tried all the same.
    std::shared_ptr<QVFilePath> memory = refused ? inMemory() : nullptr;
    if (memory) {
        MVLogInfo("The data folder takes no writes (%s): this screen's undo history is kept in memory", refused->c_str());
        path = memory;
    }
    auto engine = QVPlaybackMultiProviderEngine::initWithPath(path, true, true);
    // Retries in memory only if the first attempt was not there already. The assignment inside the
    // condition means the branch is entered only with a memory path in hand.
    if (!engine && !memory && (memory = inMemory())) {
        MVLogInfo("The undo history cannot be made in the data folder (%s): it is kept in memory",
                  qv_errorCauseDescription(engine.error()).c_str());
        path = memory;
        engine = QVPlaybackMultiProviderEngine::initWithPath(path, true, true);
    }
    if (!engine) {
        MVLogError("In-feature undo and redo are off for this screen: its history cannot be made (%s)",
                   qv_errorCauseDescription(engine.error()).c_str());
        // Dropping the engine along with the flag matters: setEnabled refuses to enable without an
        // engine.
        changeAvailability([&] {
            playbackEngine_.reset();
            enabled_ = false;
        });
        return;
    }
    changeAvailability([&] {
        playbackEngine_ = std::move(engine).value();
        enabled_ = true;
    });
    historyPath_ = path;
    playbackEngine_->setDelegate(std::static_pointer_cast<QVFeatureUndoBehavior>(shared_from_this()));
    // The engine's availability reaches observers of this behaviour's.
    std::weak_ptr<QVFeatureUndoBehavior> weak = std::static_pointer_cast<QVFeatureUndoBehavior>(shared_from_this());
    // The value lives in the engine and has already changed, so the relay announces the key around
    // an empty change. It keeps the key as a bare pointer, which is valid because the callers
    // below pass string literals.
    auto relay = [weak](const char* key) {
        return [weak, key](const pf::KeyValueChange&) {
            if (auto self = weak.lock()) self->changeValue(key, [] {});
        };
    };
    undoObservation_ = playbackEngine_->observe("canUndo", pf::ObservingOptions::New, relay("canUndo"));
    redoObservation_ = playbackEngine_->observe("canRedo", pf::ObservingOptions::New, relay("canRedo"));
}

// Without an engine the provider is still handed the null pointer, so it does not go on using an
// earlier engine.
void QVFeatureUndoBehavior::registerProvider(const std::shared_ptr<QVUndoProvider>& provider) {
    if (playbackEngine_) playbackEngine_->registerProvider(provider);
    provider->setPlaybackEngine(playbackEngine_);
}

void QVFeatureUndoBehavior::unregisterProvider(const std::shared_ptr<QVUndoProvider>& provider) {
    if (!playbackEngine_) return;
    playbackEngine_->unregisterProvider(*provider);
    // A provider that has since been given another engine keeps it; only a link to this one is
    // cleared.
    if (provider->playbackEngine() == std::static_pointer_cast<QVPlaybackEngineProtocol>(playbackEngine_))
        provider->setPlaybackEngine(nullptr);
}

pf::Status QVFeatureUndoBehavior::undo() {
    if (!canUndo()) return {};
    // Held for the call: a failure drops the engine from inside it.
    auto engine = playbackEngine_;
    return engine->undo();
}

pf::Status QVFeatureUndoBehavior::redo() {
    if (!canRedo()) return {};
    // Held for the same reason as in undo.
    auto engine = playbackEngine_;
    return engine->redo();
}

void QVFeatureUndoBehavior::reset() {
    if (auto engine = playbackEngine_) engine->reset();
}

void QVFeatureUndoBehavior::setEnabled(bool enabled) {
    if (enabled && !playbackEngine_) return;  // a failed history stays off
    changeAvailability([&] { enabled_ = enabled; });
}

// This and the next three methods pass the engine's notices on with this behaviour as the sender;
// with no delegate they go no further.
void QVFeatureUndoBehavior::playbackEngineWillUndoWithDescription(QVPlaybackEngineProtocol&,
                                                                  const std::optional<std::string>& description) {
    if (auto d = delegate()) d->featureUndoBehaviorWillUndoWithDescription(*this, description);
}

void QVFeatureUndoBehavior::playbackEngineWillRedoWithDescription(QVPlaybackEngineProtocol&,
                                                                  const std::optional<std::string>& description) {
    if (auto d = delegate()) d->featureUndoBehaviorWillRedoWithDescription(*this, description);
}

void QVFeatureUndoBehavior::playbackEngineDidUndoWithDescription(QVPlaybackEngineProtocol&,
                                                                 const std::optional<std::string>& description) {
    if (auto d = delegate()) d->featureUndoBehaviorDidUndoWithDescription(*this, description);
}

void QVFeatureUndoBehavior::playbackEngineDidRedoWithDescription(QVPlaybackEngineProtocol&,
                                                                 const std::optional<std::string>& description) {
    if (auto d = delegate()) d->featureUndoBehaviorDidRedoWithDescription(*this, description);
}

void QVFeatureUndoBehavior::playbackEngineDidReachInconsistentState(QVPlaybackEngineProtocol&) {
    // Once the engine is dropped a further report ends here, so the delegate hears of its failure
    // once.
    if (!playbackEngine_) return;
    MVLogError("In-feature history failed; undo and redo are off for this screen");
    // The relays are cut before the engine is let go, so nothing it still announces while its call
    // unwinds reaches this behaviour's observers.
    undoObservation_.remove();
    redoObservation_.remove();
    // The engine is still running the call that failed; the caller keeps it alive until it returns.
    changeAvailability([&] {
        enabled_ = false;
        playbackEngine_.reset();
    });
    // The delegate is told last, when undo and redo are already off.
    if (auto d = delegate()) d->featureUndoBehaviorFailed(*this);
}
