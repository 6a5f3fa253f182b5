#include "platform/foundation/ThreadPool.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <unistd.h>

namespace pf {

namespace {
// Set on worker threads to their pool, so BlockingScope knows whom to tell.
thread_local ThreadPool* currentPool = nullptr;

// Extra threads lent to waiting workers go away after this long without work.
constexpr auto IdleRetirement = std::chrono::seconds(10);
// A floor for small machines: work that blocks outside the dispatch layer (file or GL waits)
// should not stall everything on a two-core host.
constexpr std::size_t MinimumWidth = 4;
}  // namespace

ThreadPool& ThreadPool::shared() {
    // Never destroyed: detached workers may still be parked on its condition at process exit.
    static ThreadPool* pool = [] {
        auto* made = new ThreadPool;
        // Statics made before the pool are destroyed after this runs; main() calls shutDown()
        // itself for those made later.
        std::atexit([] { ThreadPool::shared().shutDown(); });
        return made;
    }();
    return *pool;
}

ThreadPool::ThreadPool()
    : width_(std::max<std::size_t>(MinimumWidth, std::thread::hardware_concurrency())),
      ownerProcess_(static_cast<long>(::getpid())) {}

void ThreadPool::post(std::function<void()> work) {
    std::unique_lock lock(mutex_);
    if (closed_) {
        // Released outside the lock: its captures may post again.
        lock.unlock();
        work = nullptr;
        return;
    }
    work_.push_back(std::move(work));
    wakeOrSpawnLocked();
}

bool ThreadPool::waitUntilIdle(double seconds) {
    std::unique_lock lock(mutex_);
    return idleCondition_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return idleLocked(); });
}

bool ThreadPool::shutDown(double seconds) {
    const bool waits = currentPool != this && static_cast<long>(::getpid()) == ownerProcess_;
    const bool idle = waits && waitUntilIdle(seconds);
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        if (waits) dropped = std::move(work_);
    }
    if (waits && !idle) {
        std::fprintf(stderr, "pf::ThreadPool: work still running after %.0f s at shut-down\n", seconds);
        std::fflush(stderr);
    }
    return idle;
}

void ThreadPool::wakeOrSpawnLocked() {
    if (idle_ > 0) wake_.notify_one();
    // An idle thread that was woken but has not taken its work yet still counts as idle, so
    // compare the waiting work with the idle threads rather than trusting one wake-up per item.
    if (work_.size() > idle_ && threads_ - blocked_ < width_) spawnLocked();
}

void ThreadPool::spawnLocked() {
    ++threads_;
    std::thread([this] { workerLoop(); }).detach();
}

void ThreadPool::workerLoop() {
    currentPool = this;
    std::unique_lock lock(mutex_);
    for (;;) {
        if (work_.empty()) {
            ++idle_;
            if (idle_ == threads_) idleCondition_.notify_all();
            bool woke = wake_.wait_for(lock, IdleRetirement, [this] { return !work_.empty(); });
            --idle_;
            if (!woke && threads_ > width_) {
                --threads_;
                if (idleLocked()) idleCondition_.notify_all();
                return;
            }
            continue;
        }
        auto work = std::move(work_.front());
        work_.pop_front();
        lock.unlock();
        work();
        // The work's captures are released here, outside the lock.
        work = nullptr;
        lock.lock();
    }
}

ThreadPool::BlockingScope::BlockingScope() : pool_(currentPool) {
    if (!pool_) return;
    std::lock_guard lock(pool_->mutex_);
    ++pool_->blocked_;
    if (!pool_->work_.empty()) pool_->wakeOrSpawnLocked();
}

ThreadPool::BlockingScope::~BlockingScope() {
    if (!pool_) return;
    std::lock_guard lock(pool_->mutex_);
    --pool_->blocked_;
}

}  // namespace pf
