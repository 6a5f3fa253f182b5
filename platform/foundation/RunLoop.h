#pragma once

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace pf {

class RunLoopSource;
class Timer;

// The event loop of one thread. A pass fires the timers and display links of the mode it runs in
// whose time has come (on their own clocks) and runs the blocks performed on the loop; the main
// run loop's performed blocks include the turns of the main dispatch queue.
//
// The main thread is the one declared main, or else the first to run the main run loop, or else
// the process's initial thread once it asks. Performing blocks, adding sources, waking and
// stopping work from any thread; running a loop only on its own thread.
class RunLoop : public std::enable_shared_from_this<RunLoop> {
    struct Passkey {};

public:
    // Timers of the default mode wait while the loop runs in the tracking mode (a touch being
    // tracked); sources added in the common modes fire in both.
    static constexpr const char* DefaultMode = "default";
    static constexpr const char* TrackingMode = "tracking";
    static constexpr const char* CommonModes = "common";

    static const std::shared_ptr<RunLoop>& main();
    // The loop of the calling thread (the main loop on the main thread), made on first use.
    static std::shared_ptr<RunLoop> current();
    static bool isMainThread();
    // Makes the calling thread the main thread; a programming error once another one is.
    static void declareMainThread();

    explicit RunLoop(Passkey);
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // Adds the timer in `mode` (a mode name or CommonModes). A timer belongs to one run loop.
    void addTimer(const std::shared_ptr<Timer>& timer, const std::string& mode = DefaultMode);

    // Runs `block` on the loop's thread in its next pass, whatever the mode.
    void perform(std::function<void()> block);
    // Makes a waiting pass look again.
    void wakeUp();

    // One pass in `mode` without waiting; true when it fired a source or ran a block.
    bool runOnce(const std::string& mode = DefaultMode);
    // Blocks until the loop may have work in `mode`: a block was performed, a source's time may
    // have come, the loop was woken, or `seconds` of real time have passed.
    void waitForWork(const std::string& mode = DefaultMode, double seconds = INFINITY);
    // Runs passes until `condition` holds (checked between passes) or `seconds` of real time have
    // passed; returns whether the condition held. Tests pump the main loop with it.
    bool runUntil(const std::function<bool()>& condition, double seconds = 10.0, const std::string& mode = DefaultMode);
    // Runs passes until one finds nothing to do; false when `seconds` of real time ran out first.
    bool runUntilIdle(const std::string& mode = DefaultMode, double seconds = 10.0);
    // Runs passes, waiting between them, until stop() is called.
    void run(const std::string& mode = DefaultMode);
    // Ends the innermost run() of this loop.
    void stop();
    // Whether stop() was called and no run() has returned for it yet.
    bool isStopRequested() const;

    // Called on another thread: waits until a pass of the loop is waiting for work (in its own
    // wait or outside it), for at most `seconds` of real time; false when none was in time. Lets
    // that thread act on a loop it knows to be waiting.
    bool waitUntilWaiting(double seconds) const;

    // The mode of the pass running now, if any.
    std::optional<std::string> currentMode() const;

    // Hands the loop's waits to `wait`, for a thread that also waits on something outside the
    // loop (the desktop's input): `wait` is given the longest time to wait in real seconds
    // (infinite when no source is due) and returns early when `wake` is called, which any thread
    // may do. The loop calls `wake` whenever a waiting pass must look again (a block performed, a
    // wake-up, a stop). Null functions give the loop its own wait back. Set on the loop's thread.
    void setExternalWait(std::function<void(double seconds)> wait, std::function<void()> wake);
    bool hasExternalWait() const;

private:
    friend class RunLoopSource;
    friend class DisplayLink;
    struct Entry {
        std::shared_ptr<RunLoopSource> source;
        std::set<std::string> modes;
    };

    static std::shared_ptr<RunLoop> make();
    void addSource(const std::shared_ptr<RunLoopSource>& source, const std::string& mode);
    void removeSource(const RunLoopSource* source, const std::string* mode);
    bool entryRunsIn(const Entry& entry, const std::string& mode) const;
    void enterPass(const std::string& mode);
    bool fireDueSources(const std::string& mode);
    bool runPerformed();
    // The external wake to call after the lock is let go, when a pass waits outside the loop.
    std::function<void()> takeExternalWakeLocked();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    mutable std::condition_variable waitingBegan_;
    bool waiting_ = false;  // a pass waits in wake_
    std::vector<Entry> entries_;
    std::deque<std::function<void()>> performed_;
    std::uint64_t generation_ = 0;
    bool stopRequested_ = false;
    std::vector<std::string> modes_;  // of the passes running now, innermost last
    std::atomic<std::thread::id> thread_{};
    std::uint64_t clockListener_ = 0;
    std::function<void(double)> externalWait_;
    std::function<void()> externalWake_;
    bool externalWaiting_ = false;
};

}  // namespace pf
