#pragma once

#include <functional>
#include <memory>
#include <vector>

// Objects whose going costs the main thread long, let go of one at a time, a frame's time apart,
// so that the window draws between them: a feature screen that goes frees a photo's memory several
// times over (its processor's textures, its view's render target), and freed at once that held
// the main thread for over 100 ms. Releases and the blocks queued after them keep their order,
// and wait while a context is lent to the GPU queue (MVContextLoan): what they free may be of it.
// Off the main thread objects go at once and blocks are queued on the main queue.
class QVTurnByTurnRelease {
public:
    // Keeps `objects` and lets go of them in order, a frame's time apart; empty ones are skipped.
    static void release(std::vector<std::shared_ptr<void>> objects);
    // Runs `block` in a later turn, once everything handed to release() before this call has
    // gone.
    static void afterReleases(std::function<void()> block);
    // The objects and blocks still waiting for their turn.
    static std::size_t pendingCount();
};
