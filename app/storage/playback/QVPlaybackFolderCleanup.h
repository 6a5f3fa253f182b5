#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/DispatchQueue.h"

// Removes the folders of playback storage that has gone, in the background: a feature screen's
// history went with its screen, and the file system's removals held up the frame that brought the
// main screen back. Removals run one after the other on a serial queue; one that fails is logged
// as "Error cleaning managed directory: ..." with its cause. Each queued removal holds a token of
// the work the program's end waits for, so a history is not left half removed when the program
// ends normally (one left by a kill is swept at the next launch). A folder about to be made again
// waits for a removal of it, of a folder inside it or of one around it that is still queued.
// A cleanup that goes waits for the removals queued on it first; the shared one is never
// destroyed.
class QVPlaybackFolderCleanup {
public:
    // Removals run on `queue` (a serial queue of its own by default).
    explicit QVPlaybackFolderCleanup(std::shared_ptr<pf::DispatchQueue> queue = nullptr);
    ~QVPlaybackFolderCleanup();
    QVPlaybackFolderCleanup(const QVPlaybackFolderCleanup&) = delete;
    QVPlaybackFolderCleanup& operator=(const QVPlaybackFolderCleanup&) = delete;

    // The cleanup of the process's playback folders.
    static const std::shared_ptr<QVPlaybackFolderCleanup>& shared();

    // Queues the removal of `folder` with everything in it. An empty path is ignored.
    void removeFolder(const std::string& folder);
    // Waits until every removal queued so far has run.
    void drain();
    // Waits until no queued removal is of `folder`, inside it or around it.
    void waitForRemovalsTouching(const std::string& folder);
    // The removals queued and not finished.
    std::size_t pendingCount() const;

private:
    struct State {
        std::mutex lock;
        std::condition_variable finished;
        std::vector<std::string> pending;
    };

    std::shared_ptr<pf::DispatchQueue> queue_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};
