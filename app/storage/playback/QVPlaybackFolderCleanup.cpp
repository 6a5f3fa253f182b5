#include "app/storage/playback/QVPlaybackFolderCleanup.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "MVKit/MVLogger.h"
#include "app/foundation/utilities/QVWorkInFlight.h"
#include "app/storage/playback/QVPlaybackStorageFolderManager.h"

namespace fs = std::filesystem;

namespace {
// The longest the program's end waits for a history's removal.
constexpr double kSecondsAtExit = 10;

// Whether one path is the other or lies inside it, component by component.
bool nested(const fs::path& a, const fs::path& b) {
    const fs::path x = a.lexically_normal(), y = b.lexically_normal();
    auto i = x.begin(), j = y.begin();
    for (; i != x.end() && j != y.end(); ++i, ++j) {
        // A trailing separator leaves an empty last component.
        if (i->empty() || j->empty()) return true;
        if (*i != *j) return false;
    }
    return true;
}
}  // namespace

QVPlaybackFolderCleanup::QVPlaybackFolderCleanup(std::shared_ptr<pf::DispatchQueue> queue)
    : queue_(queue ? std::move(queue) : pf::DispatchQueue::makeSerial("com.quarvel.playback.cleanup")) {}

QVPlaybackFolderCleanup::~QVPlaybackFolderCleanup() {
    drain();
}

const std::shared_ptr<QVPlaybackFolderCleanup>& QVPlaybackFolderCleanup::shared() {
    // Never destroyed: a removal still queued when the program exits finds it alive.
    static auto* cleanup = new std::shared_ptr<QVPlaybackFolderCleanup>(std::make_shared<QVPlaybackFolderCleanup>());
    return *cleanup;
}

void QVPlaybackFolderCleanup::removeFolder(const std::string& folder) {
    if (folder.empty()) return;
    {
        std::lock_guard guard(state_->lock);
        state_->pending.push_back(folder);
    }
    auto work = QVWorkInFlight::begin("removing a closed screen's undo history", kSecondsAtExit);
    // The block holds what it uses: the state it reports to and the folder's path.
    queue_->async([state = state_, folder, work]() mutable {
        try {
            if (auto cleaned = QVPlaybackStorageFolderManager::cleanDirectoryAtPath(folder); !cleaned)
                MVLogError("Error cleaning managed directory: %s", cleaned.error().description().c_str());
        } catch (const std::exception& error) {
            MVLogError("Error cleaning managed directory: %s", error.what());
        } catch (...) {
            MVLogError("Error cleaning managed directory %s", folder.c_str());
        }
        {
            std::lock_guard guard(state->lock);
            auto& pending = state->pending;
            if (auto it = std::find(pending.begin(), pending.end(), folder); it != pending.end()) pending.erase(it);
        }
        state->finished.notify_all();
        work.reset();
    });
}

void QVPlaybackFolderCleanup::drain() {
    std::unique_lock guard(state_->lock);
    state_->finished.wait(guard, [&] { return state_->pending.empty(); });
}

void QVPlaybackFolderCleanup::waitForRemovalsTouching(const std::string& folder) {
    std::unique_lock guard(state_->lock);
    state_->finished.wait(guard, [&] {
        return std::none_of(state_->pending.begin(), state_->pending.end(),
                            [&](const std::string& queued) { return nested(queued, folder) || nested(folder, queued); });
    });
}

std::size_t QVPlaybackFolderCleanup::pendingCount() const {
    std::lock_guard guard(state_->lock);
    return state_->pending.size();
}
