/*
 * Runs timed sources and posted blocks on one thread. A pass fires the sources that are due in its
 * mode and then runs the queued blocks; when a pass finds nothing to do, the run methods sleep in
 * waitForWork until the next fire time or a wake. Other threads change the shared state under the
 * loop's mutex and then wake the sleeper, through the condition variable or a wake function
 * installed from outside. Callbacks run without the loop's lock, so they may call back into it.
 */
#include "platform/foundation/RunLoop.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <stdexcept>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoopSource.h"
#include "platform/foundation/Timer.h"

namespace pf {

namespace {

thread_local std::shared_ptr<RunLoop> threadLoop;

// How often runUntil looks at its condition while nothing wakes it: the condition may be set by a
// thread that never touches the loop.
constexpr double ConditionPollSeconds = 0.005;

bool isInitialThread() {
    return ::gettid() == ::getpid();
}

double realNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void checkMode(const std::string& mode) {
    if (mode.empty() || mode == RunLoop::CommonModes)
        throw std::invalid_argument("a run loop runs in one named mode, not in \"" + mode + "\"");
}

}  // namespace

RunLoop::RunLoop(Passkey) {}

RunLoop::~RunLoop() {
    Clock::removeMoveListener(clockListener_);
}

std::shared_ptr<RunLoop> RunLoop::make() {
    auto loop = std::make_shared<RunLoop>(Passkey{});
    // The listener must not own the loop: a shared pointer in it would keep the loop alive, and
    // the destructor, which removes the listener, would never run.
    std::weak_ptr<RunLoop> weak = loop;
    loop->clockListener_ = Clock::addMoveListener([weak] {
        if (auto alive = weak.lock()) alive->wakeUp();
    });
    return loop;
}

const std::shared_ptr<RunLoop>& RunLoop::main() {
    // Never destroyed: blocks may be performed on it while the process exits.
    static const auto* loop = new std::shared_ptr<RunLoop>(make());
    return *loop;
}

std::shared_ptr<RunLoop> RunLoop::current() {
    if (isMainThread()) return main();
    if (!threadLoop) {
        threadLoop = make();
        threadLoop->thread_.store(std::this_thread::get_id());
    }
    return threadLoop;
}

bool RunLoop::isMainThread() {
    auto& loop = *main();
    auto me = std::this_thread::get_id();
    auto bound = loop.thread_.load();
    // Until a thread is bound, only the process's initial thread may claim the role by asking;
    // another thread gets false and binds nothing. The exchange can lose to a declareMainThread
    // running at the same time, so the winner is read back.
    if (bound == std::thread::id() && isInitialThread()) {
        loop.thread_.compare_exchange_strong(bound, me);
        bound = loop.thread_.load();
    }
    return bound == me;
}

void RunLoop::declareMainThread() {
    auto me = std::this_thread::get_id();
    auto bound = std::thread::id();
    // On failure the exchange leaves the present holder in bound, so a repeated call from the same
    // thread passes and only a different thread throws.
    if (!main()->thread_.compare_exchange_strong(bound, me) && bound != me)
        throw std::logic_error("RunLoop::declareMainThread: another thread is the main thread already");
}

void RunLoop::addTimer(const std::shared_ptr<Timer>& timer, const std::string& mode) {
    if (!timer) throw std::invalid_argument("RunLoop::addTimer needs a timer");
    addSource(timer, mode);
}

void RunLoop::addSource(const std::shared_ptr<RunLoopSource>& source, const std::string& mode) {
    if (mode.empty()) throw std::invalid_argument("a source is added to a run loop in a named mode");
    {
        // This lock is released before the loop's is taken below: holding both here would reverse
        // the order used by removeSource and fireDueSources and could deadlock.
        std::lock_guard lock(source->mutex_);
        // An invalidated source stays out, as the platform's timers do.
        if (!source->valid_) return;
        auto owner = source->runLoop_.lock();
        if (owner && owner.get() != this)
            throw std::logic_error("a timer or display link belongs to one run loop only");
        source->runLoop_ = weak_from_this();
    }
    {
        std::lock_guard lock(mutex_);
        auto it =
            std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) { return entry.source == source; });
        if (it == entries_.end()) it = entries_.insert(entries_.end(), Entry{source, {}});
        it->modes.insert(mode);
    }
    wakeUp();
}

void RunLoop::removeSource(const RunLoopSource* source, const std::string* mode) {
    // Locals are destroyed in reverse order, so this must stay declared before the lock.
    std::shared_ptr<RunLoopSource> released;  // destroyed outside the lock
    std::lock_guard lock(mutex_);
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& entry) { return entry.source.get() == source; });
    if (it == entries_.end()) return;
    // A source added in CommonModes keeps that name in its set, so removing it from DefaultMode
    // alone takes nothing away.
    if (mode) it->modes.erase(*mode);
    if (!mode || it->modes.empty()) {
        released = std::move(it->source);
        entries_.erase(it);
        std::lock_guard sourceLock(released->mutex_);
        released->runLoop_.reset();  // free to join another loop
    }
}

bool RunLoop::entryRunsIn(const Entry& entry, const std::string& mode) const {
    if (entry.modes.count(mode)) return true;
    return entry.modes.count(CommonModes) && (mode == DefaultMode || mode == TrackingMode);
}

// Call it with mutex_ held and run the result after unlocking. The first caller during an outside
// wait gets the wake function; later ones get an empty one until the next wait begins.
std::function<void()> RunLoop::takeExternalWakeLocked() {
    if (!externalWaiting_) return {};
    // One wake is enough to end the wait; the pass that follows looks at everything.
    externalWaiting_ = false;
    return externalWake_;
}

void RunLoop::perform(std::function<void()> block) {
    if (!block) throw std::invalid_argument("RunLoop::perform needs a block");
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        performed_.push_back(std::move(block));
        ++generation_;
        wake_.notify_all();
        wake = takeExternalWakeLocked();
    }
    if (wake) wake();
}

void RunLoop::wakeUp() {
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        ++generation_;
        wake_.notify_all();
        wake = takeExternalWakeLocked();
    }
    if (wake) wake();
}

void RunLoop::setExternalWait(std::function<void(double)> wait, std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    const bool both = wait && wake;
    externalWait_ = both ? std::move(wait) : nullptr;
    externalWake_ = both ? std::move(wake) : nullptr;
}

bool RunLoop::hasExternalWait() const {
    std::lock_guard lock(mutex_);
    return bool(externalWait_);
}

void RunLoop::enterPass(const std::string& mode) {
    checkMode(mode);
    auto me = std::this_thread::get_id();
    auto bound = std::thread::id();
    if (!thread_.compare_exchange_strong(bound, me) && bound != me)
        throw std::logic_error("a run loop runs only on its own thread");
}

bool RunLoop::runOnce(const std::string& mode) {
    enterPass(mode);
    {
        std::lock_guard lock(mutex_);
        // A callback may run the loop again, perhaps in another mode, so the modes form a stack;
        // PopMode takes this one off even when a callback throws.
        modes_.push_back(mode);
    }
    struct PopMode {
        RunLoop* loop;
        ~PopMode() {
            std::lock_guard lock(loop->mutex_);
            loop->modes_.pop_back();
        }
    } popMode{this};
    bool worked = fireDueSources(mode);
    // runPerformed() stands first so that || cannot skip it after a source has fired. Blocks
    // posted by a source's callback run in this same pass.
    return runPerformed() || worked;
}

// Collects the due sources under the locks and fires them afterwards. The pointers in due keep a
// source alive until its turn even if an earlier callback removed it from the loop. Equal times
// fire in the order in which the sources were added.
bool RunLoop::fireDueSources(const std::string& mode) {
    std::vector<std::pair<double, std::shared_ptr<RunLoopSource>>> due;
    std::vector<std::shared_ptr<RunLoopSource>> dropped;  // released outside the lock
    {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end();) {
            auto& source = *it->source;
            std::lock_guard sourceLock(source.mutex_);
            if (!source.valid_) {
                dropped.push_back(std::move(it->source));
                it = entries_.erase(it);
                continue;
            }
            if (entryRunsIn(*it, mode)) {
                auto time = source.nextFireTimeLocked();
                if (time && source.clock_->now() + RunLoopSource::Tolerance >= *time)
                    due.emplace_back(*time, it->source);
            }
            ++it;
        }
    }
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    bool fired = false;
    for (auto& [time, source] : due) fired = source->fireFromRunLoop() || fired;
    return fired;
}

bool RunLoop::runPerformed() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        // Blocks posted from now on go to the emptied queue and wait for the next pass, so one
        // that posts itself again cannot hold this pass forever.
        batch.swap(performed_);
    }
    bool ran = !batch.empty();
    while (!batch.empty()) {
        auto block = std::move(batch.front());
        batch.pop_front();
        try {
            block();
        } catch (...) {
            // The blocks after the one that threw keep their place for the next pass.
            std::lock_guard lock(mutex_);
            // With A, B and C queued and D posted meanwhile, a throw from B leaves C, D.
            performed_.insert(performed_.begin(), std::make_move_iterator(batch.begin()),
                              std::make_move_iterator(batch.end()));
            throw;
        }
    }
    return ran;
}

void RunLoop::waitForWork(const std::string& mode, double seconds) {
    enterPass(mode);
    std::unique_lock lock(mutex_);
    if (!performed_.empty() || stopRequested_) return;
    double wait = seconds;
    for (const auto& entry : entries_) {
        if (!entryRunsIn(entry, mode)) continue;
        auto& source = *entry.source;
        std::lock_guard sourceLock(source.mutex_);
        auto time = source.valid_ ? source.nextFireTimeLocked() : std::nullopt;
        if (!time) continue;
        double left = *time - source.clock_->now();
        // The time left is in the source's own clock and is converted to real seconds before it
        // can shorten the wait; a source already due makes it 0.
        wait = std::min(wait, left <= RunLoopSource::Tolerance ? 0.0 : source.clock_->realSecondsFor(left));
    }
    if (!(wait > 0)) return;
    if (externalWait_) {
        // Whatever wakes the loop from here on also ends the outside wait (perform, wakeUp, stop).
        auto outside = externalWait_;
        // Set before the lock is released, so a perform that comes in at once sees it and calls
        // the wake function, possibly before the outside wait has begun to block.
        externalWaiting_ = true;
        waitingBegan_.notify_all();
        lock.unlock();
        outside(wait);
        lock.lock();
        externalWaiting_ = false;
        return;
    }
    auto generation = generation_;
    // wakeUp leaves no block or stop flag behind, so the changed generation is what ends the wait;
    // a spurious wake-up fails this test and sleeps on.
    auto woken = [&] { return generation_ != generation || !performed_.empty() || stopRequested_; };
    waiting_ = true;
    waitingBegan_.notify_all();
    // Very long waits, infinity among them, could overflow a clock's integer ticks, so from 1e6
    // seconds on the wait has no time limit.
    if (wait >= 1e6)
        wake_.wait(lock, woken);
    else
        wake_.wait_for(lock, std::chrono::duration<double>(wait), woken);
    waiting_ = false;
}

bool RunLoop::waitUntilWaiting(double seconds) const {
    std::unique_lock lock(mutex_);
    return waitingBegan_.wait_for(lock, std::chrono::duration<double>(seconds),
                                  [&] { return waiting_ || externalWaiting_; });
}

bool RunLoop::runUntil(const std::function<bool()>& condition, double seconds, const std::string& mode) {
    const double deadline = realNow() + seconds;
    for (;;) {
        if (condition()) return true;
        bool worked = runOnce(mode);
        // Tested again before the deadline, so a condition met by the pass returns true even when
        // time has run out; with seconds at 0 one pass still runs.
        if (condition()) return true;
        double left = deadline - realNow();
        if (left <= 0) return false;
        if (!worked) waitForWork(mode, std::min(left, ConditionPollSeconds));
    }
}

bool RunLoop::runUntilIdle(const std::string& mode, double seconds) {
    const double deadline = realNow() + seconds;
    // Work that keeps renewing itself would never let the loop fall idle, so the deadline is
    // tested after each pass that did something.
    while (runOnce(mode))
        if (realNow() > deadline) return false;
    return true;
}

void RunLoop::run(const std::string& mode) {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            // A stop requested before run() counts too: it returns without a pass. Clearing the
            // flag lets the loop be run again.
            if (stopRequested_) {
                stopRequested_ = false;
                return;
            }
        }
        if (!runOnce(mode)) waitForWork(mode);
    }
}

void RunLoop::stop() {
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
        wake_.notify_all();
        wake = takeExternalWakeLocked();
    }
    if (wake) wake();
}

bool RunLoop::isStopRequested() const {
    std::lock_guard lock(mutex_);
    return stopRequested_;
}

std::optional<std::string> RunLoop::currentMode() const {
    std::lock_guard lock(mutex_);
    if (modes_.empty()) return std::nullopt;
    return modes_.back();
}

// RunLoopSource's run-loop side lives here, beside the loop whose lock order it follows (the
// loop's lock before a source's).

RunLoopSource::RunLoopSource(std::shared_ptr<Clock> clock) : clock_(clock ? std::move(clock) : Clock::shared()) {}

void RunLoopSource::invalidate() {
    std::shared_ptr<RunLoop> loop;
    // Declared outside the locked block so that the callback, with whatever it captured, is
    // destroyed after the unlock.
    std::shared_ptr<void> callback;
    {
        std::lock_guard lock(mutex_);
        if (!valid_) return;
        valid_ = false;
        callback = takeCallbackLocked();
        loop = runLoop_.lock();
        runLoop_.reset();
    }
    // Called with the source's lock released, as removeSource takes the loop's lock and then the
    // source's. The loop may have held the last reference, so nothing here may touch this object
    // afterwards.
    if (loop) loop->removeSource(this, nullptr);
}

bool RunLoopSource::isValid() const {
    std::lock_guard lock(mutex_);
    return valid_;
}

std::shared_ptr<RunLoop> RunLoopSource::runLoop() const {
    std::lock_guard lock(mutex_);
    return runLoop_.lock();
}

void RunLoopSource::wakeRunLoop() const {
    // runLoop() has released the source's lock by the time it returns, so wakeUp can take the
    // loop's lock without reversing the order.
    if (auto loop = runLoop()) loop->wakeUp();
}

}  // namespace pf
