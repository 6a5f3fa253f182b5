#include "app/foundation/utilities/QVTurnByTurnRelease.h"

#include <deque>
#include <exception>
#include <utility>

#include "MVEngine/gpu/MVContextLoan.h"
#include "MVKit/MVLogger.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"

namespace {

// The time between two releases, and between looks while a context is lent: a frame's, so that
// the loop waits between them and the window draws.
constexpr double kStepSpacingSeconds = 1.0 / 60;

struct QVTurnByTurnReleaseQueue {
    std::deque<std::function<void()>> steps;
    bool scheduled = false;
};

// Never destroyed: what waits when the program exits goes with it.
QVTurnByTurnReleaseQueue& releaseQueue() {
    static auto* queue = new QVTurnByTurnReleaseQueue;
    return *queue;
}

void scheduleNextStep();

void runNextStep() {
    auto& queue = releaseQueue();
    queue.scheduled = false;
    if (queue.steps.empty()) return;
    // A screen's objects may be of a context that is out on the GPU queue (the next screen
    // prepares its first picture there): they wait until it is back.
    if (MVContextLoan::isAnyContextLent()) {
        scheduleNextStep();
        return;
    }
    std::function<void()> step = std::move(queue.steps.front());
    queue.steps.pop_front();
    // Scheduled first: a step that releases more, or fails, leaves the rest their turns.
    scheduleNextStep();
    try {
        step();
    } catch (const std::exception& error) {
        MVLogError("A block after a turn-by-turn release failed: %s", error.what());
    } catch (...) {
        MVLogError("A block after a turn-by-turn release failed");
    }
}

void scheduleNextStep() {
    auto& queue = releaseQueue();
    if (queue.scheduled || queue.steps.empty()) return;
    queue.scheduled = true;
    // A frame's time later, not the loop's next pass: that may follow at once, before the window
    // has drawn, and run the release along with the work that made it.
    pf::DispatchQueue::main()->after(kStepSpacingSeconds, runNextStep);
}

}  // namespace

void QVTurnByTurnRelease::release(std::vector<std::shared_ptr<void>> objects) {
    // Off the main thread nothing draws the window: they go at once.
    if (!pf::RunLoop::isMainThread()) return;
    auto& queue = releaseQueue();
    for (auto& object : objects)
        if (object) queue.steps.push_back([held = std::move(object)]() mutable { held.reset(); });
    scheduleNextStep();
}

void QVTurnByTurnRelease::afterReleases(std::function<void()> block) {
    if (!block) return;
    if (!pf::RunLoop::isMainThread()) {
        pf::DispatchQueue::main()->async([block = std::move(block)] { block(); });
        return;
    }
    releaseQueue().steps.push_back(std::move(block));
    scheduleNextStep();
}

std::size_t QVTurnByTurnRelease::pendingCount() {
    return releaseQueue().steps.size();
}
