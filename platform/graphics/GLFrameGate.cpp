/*
 * Counts the frames being drawn under one mutex and lets other threads sleep, for a limited time,
 * until that count is zero.
 */
#include "platform/graphics/GLFrameGate.h"

#include <condition_variable>
#include <mutex>

namespace pf {

namespace {

struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    int frames = 0;
    int waiting = 0;
};

Gate& gate() {
    // Never destroyed: work on other threads may still pass it while the process exits.
    static Gate* shared = new Gate;
    return *shared;
}

}  // namespace

GLFrameGate::Frame::Frame() {
    Gate& g = gate();
    std::lock_guard lock(g.mutex);
    ++g.frames;
}

GLFrameGate::Frame::~Frame() {
    Gate& g = gate();
    bool open = false;
    {
        std::lock_guard lock(g.mutex);
        // Two nested frames count 2, 1, 0, and just the step to 0 wakes the waiters.
        open = --g.frames == 0;
    }
    if (open) g.opened.notify_all();
}

bool GLFrameGate::isDrawingFrame() {
    Gate& g = gate();
    std::lock_guard lock(g.mutex);
    return g.frames > 0;
}

bool GLFrameGate::waitForFrames(std::chrono::milliseconds longest) {
    Gate& g = gate();
    std::unique_lock lock(g.mutex);
    ++g.waiting;
    // The count is tested before sleeping and again after waking, so an open gate passes at once,
    // and a frame begun meanwhile sends the thread back to wait out its remaining time.
    const bool opened = g.opened.wait_for(lock, longest, [&] { return g.frames == 0; });
    --g.waiting;
    return opened;
}

int GLFrameGate::waitingThreads() {
    Gate& g = gate();
    std::lock_guard lock(g.mutex);
    return g.waiting;
}

}  // namespace pf
