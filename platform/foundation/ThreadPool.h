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
    // The process-wide pool; it lives until the process ends.
    static ThreadPool& shared();

    void post(std::function<void()> work);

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

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> work_;
    std::size_t width_;
    std::size_t threads_ = 0;
    std::size_t idle_ = 0;
    std::size_t blocked_ = 0;
};

}  // namespace pf
