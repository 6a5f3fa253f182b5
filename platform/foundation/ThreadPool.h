#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace pf {

// The worker threads under every dispatch queue. It keeps about as many threads busy as the
// machine has cores; a worker that waits inside the dispatch layer (a synchronous dispatch, a
// group wait) says so through BlockingScope, and the pool lends another thread meanwhile, so work
// that waits for other queued work cannot starve the pool.
class ThreadPool {
public:
    // The process-wide pool; it lives until the process ends. The process's exit waits for its
    // work as shutDown() does, before statics that the work may use are destroyed; programs
    // call shutDown() themselves at the end of main() so that it comes before every static's end.
    static ThreadPool& shared();

    // Work posted after shutDown() is dropped unrun.
    void post(std::function<void()> work);

    // Waits until no work is queued and none runs (work that running work posts meanwhile runs
    // too), for at most `seconds`; true when the pool went idle in time.
    bool waitUntilIdle(double seconds);
    // For the end of the process: waits as waitUntilIdle() does, then takes no more work. Called
    // on one of the pool's threads, or in a child process that was forked from this one, it
    // waits for nothing. Returns whether nothing was left running.
    bool shutDown(double seconds = ExitWaitSeconds);
    static constexpr double ExitWaitSeconds = 60.0;

    // How many threads run work at once when none of them waits.
    std::size_t width() const { return width_; }

    // Marks the current thread as waiting for the life of the scope, when it is a worker.
    class BlockingScope {
    public:
        BlockingScope();
        ~BlockingScope();
        BlockingScope(const BlockingScope&) = delete;
        BlockingScope& operator=(const BlockingScope&) = delete;

    private:
        ThreadPool* pool_;
    };

private:
    ThreadPool();
    void wakeOrSpawnLocked();
    void spawnLocked();
    void workerLoop();

    bool idleLocked() const { return work_.empty() && idle_ == threads_; }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idleCondition_;
    bool closed_ = false;
    std::deque<std::function<void()>> work_;
    std::size_t width_;
    long ownerProcess_ = 0;
    std::size_t threads_ = 0;
    std::size_t idle_ = 0;
    std::size_t blocked_ = 0;
};

}  // namespace pf
