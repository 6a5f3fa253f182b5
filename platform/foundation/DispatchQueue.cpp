#include "platform/foundation/DispatchQueue.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayScheduler.h"
#include "platform/foundation/DispatchGroup.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadPool.h"

namespace pf {

namespace {

// The queues whose turns are running on this thread, outermost first. A queue is on it while its
// drain runs, and the drain holds the queue alive.
thread_local std::vector<const DispatchQueue*> draining;

struct DrainingScope {
    explicit DrainingScope(const DispatchQueue* queue) { draining.push_back(queue); }
    ~DrainingScope() { draining.pop_back(); }
};

// A serial queue gives its target's turn back after this many blocks, so one busy queue cannot
// hold a worker (or the main run loop's pass) for ever.
constexpr int SerialBatch = 32;

// Called inside a catch block. A block that throws loses the rest of its own work, but the
// worker, the queue and the process go on.
void reportEscapedException(const std::string& label) {
    try {
        throw;
    } catch (const std::exception& e) {  // names the exception that escaped a block, to report it
        std::fprintf(stderr, "pf::DispatchQueue: a block of \"%s\" threw an exception that nothing caught: %s\n",
                     label.c_str(), e.what());
    } catch (...) {
        std::fprintf(stderr, "pf::DispatchQueue: a block of \"%s\" threw an exception that nothing caught\n",
                     label.c_str());
    }
    std::fflush(stderr);
}

}  // namespace

DispatchQueue::DispatchQueue(Passkey, std::string label, Kind kind) : label_(std::move(label)), kind_(kind) {}

DispatchQueue::~DispatchQueue() {
    // Blocks still held here (the queue was suspended, or its target was, when it went) never
    // run; their groups hear that they are done, so that nobody waits on them for ever. Each
    // block is released before its group is left, as after a run.
    for (auto& item : items_) {
        item.block = nullptr;
        if (item.group) item.group->leave();
    }
}

std::shared_ptr<DispatchQueue> DispatchQueue::make(std::string label, Kind kind,
                                                   std::shared_ptr<DispatchQueue> target) {
    auto queue = std::make_shared<DispatchQueue>(Passkey{}, std::move(label), kind);
    queue->setTarget(std::move(target));
    return queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::makeSerial(std::string label, std::shared_ptr<DispatchQueue> target) {
    return make(std::move(label), Kind::Serial, std::move(target));
}

std::shared_ptr<DispatchQueue> DispatchQueue::makeConcurrent(std::string label, std::shared_ptr<DispatchQueue> target) {
    return make(std::move(label), Kind::Concurrent, std::move(target));
}

// The roots are never destroyed: blocks may still be submitted to them while the process exits.
const std::shared_ptr<DispatchQueue>& DispatchQueue::main() {
    static const auto* queue = [] {
        auto q = std::make_shared<DispatchQueue>(Passkey{}, "main", Kind::Serial);
        q->root_ = Root::MainRunLoop;
        return new std::shared_ptr<DispatchQueue>(std::move(q));
    }();
    return *queue;
}

const std::shared_ptr<DispatchQueue>& DispatchQueue::global() {
    static const auto* queue = [] {
        auto q = std::make_shared<DispatchQueue>(Passkey{}, "global", Kind::Concurrent);
        q->root_ = Root::Pool;
        return new std::shared_ptr<DispatchQueue>(std::move(q));
    }();
    return *queue;
}

void DispatchQueue::async(Block block) {
    async(nullptr, std::move(block));
}

void DispatchQueue::async(const std::shared_ptr<DispatchGroup>& group, Block block) {
    if (!block) throw std::invalid_argument("DispatchQueue::async needs a block");
    if (group) group->enter();
    enqueue(Item{std::move(block), group, false});
}

void DispatchQueue::enqueue(Item item) {
    bool post = false;
    {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(item));
        if (suspendCount_ == 0 && (kind_ == Kind::Concurrent || turns_ == 0)) {
            ++turns_;
            post = true;
        }
    }
    if (post) postTurn();
}

void DispatchQueue::postTurn() {
    auto self = shared_from_this();
    switch (root_) {
        case Root::Pool:
            ThreadPool::shared().post([self] {
                try {
                    self->drain();
                } catch (...) {  // draining runs on the thread pool: nothing may escape it
                    reportEscapedException(self->label());
                }
            });
            break;
        case Root::MainRunLoop:
            // An exception from a main-queue block leaves the run loop's pass to its caller.
            RunLoop::main()->perform([self] { self->drain(); });
            break;
        case Root::None:
            target()->enqueue(Item{[self] { self->drain(); }, nullptr, false});
            break;
    }
}

void DispatchQueue::drainConcurrent() {
    Item item;
    {
        std::lock_guard lock(mutex_);
        --turns_;
        // A turn that finds the queue suspended lapses; resume() hands out new ones. So does one
        // that finds a barrier running, or a barrier first in line while other blocks still run:
        // the block that ends last hands out new turns.
        if (suspendCount_ > 0 || items_.empty() || barrierRunning_) return;
        if (items_.front().barrier && running_ > 0) return;
        item = std::move(items_.front());
        items_.pop_front();
        ++running_;
        barrierRunning_ = item.barrier;
    }
    struct Done {
        DispatchQueue& queue;
        ~Done() {
            std::size_t post = 0;
            {
                std::lock_guard lock(queue.mutex_);
                --queue.running_;
                queue.barrierRunning_ = false;
                if (queue.suspendCount_ == 0 && queue.items_.size() > queue.turns_) {
                    post = queue.items_.size() - queue.turns_;
                    queue.turns_ += post;
                }
            }
            for (std::size_t i = 0; i < post; ++i) queue.postTurn();
        }
    } done{*this};
    runItem(item);
}

void DispatchQueue::drain() {
    DrainingScope scope(this);
    if (kind_ == Kind::Concurrent) return drainConcurrent();

    // Serial: this drain owns the queue's one turn until it gives it back.
    auto handOn = [this] {
        bool post = false;
        {
            std::lock_guard lock(mutex_);
            post = suspendCount_ == 0 && !items_.empty();
            turns_ = post ? 1 : 0;
        }
        if (post) postTurn();
    };
    for (int n = 0; n < SerialBatch; ++n) {
        Item item;
        {
            std::lock_guard lock(mutex_);
            if (suspendCount_ > 0 || items_.empty()) {
                turns_ = 0;
                return;
            }
            item = std::move(items_.front());
            items_.pop_front();
        }
        try {
            runItem(item);
        } catch (...) {  // hands the queue on, then passes the exception on
            handOn();
            throw;
        }
    }
    handOn();
}

void DispatchQueue::runItem(Item& item) {
    // The block and what it holds are released before the group hears that it has finished.
    struct Leave {
        std::shared_ptr<DispatchGroup> group;
        ~Leave() {
            if (group) group->leave();
        }
    } leave{std::move(item.group)};
    Block block = std::move(item.block);
    block();
}

void DispatchQueue::sync(const Block& block) {
    if (!block) throw std::invalid_argument("DispatchQueue::sync needs a block");
    submitAndWait(block, false);
}

void DispatchQueue::asyncBarrier(Block block) {
    if (!block) throw std::invalid_argument("DispatchQueue::asyncBarrier needs a block");
    if (root_ == Root::Pool) throw std::logic_error("the global queue takes no barrier blocks");
    enqueue(Item{std::move(block), nullptr, true});
}

void DispatchQueue::syncBarrier(const Block& block) {
    if (!block) throw std::invalid_argument("DispatchQueue::syncBarrier needs a block");
    if (root_ == Root::Pool) throw std::logic_error("the global queue takes no barrier blocks");
    submitAndWait(block, true);
}

void DispatchQueue::submitAndWait(const Block& block, bool barrier) {
    // A barrier waits for the running blocks, among them the caller's own if it runs here.
    if (waitWouldDeadlock() || (barrier && std::find(draining.begin(), draining.end(), this) != draining.end()))
        throw std::logic_error("DispatchQueue::sync onto \"" + label_ +
                               "\" from a thread that queue waits for would never return");
    struct Waiter {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::exception_ptr error;
    };
    auto waiter = std::make_shared<Waiter>();
    enqueue(Item{[waiter, &block] {
                     std::exception_ptr error;
                     try {
                         block();
                     } catch (...) {  // hands the exception to the thread waiting in sync
                         error = std::current_exception();
                     }
                     std::lock_guard lock(waiter->mutex);
                     waiter->error = std::move(error);
                     waiter->finished = true;
                     waiter->done.notify_all();
                 },
                 nullptr, barrier});
    {
        ThreadPool::BlockingScope blocking;
        std::unique_lock lock(waiter->mutex);
        waiter->done.wait(lock, [&] { return waiter->finished; });
    }
    if (waiter->error) std::rethrow_exception(waiter->error);
}

bool DispatchQueue::waitWouldDeadlock() const {
    std::shared_ptr<const DispatchQueue> hold;
    for (const DispatchQueue* queue = this; queue; queue = hold.get()) {
        if (queue->root_ == Root::MainRunLoop && RunLoop::isMainThread()) return true;
        if (queue->kind_ == Kind::Serial && std::find(draining.begin(), draining.end(), queue) != draining.end())
            return true;
        hold = queue->target();
    }
    return false;
}

void DispatchQueue::after(double seconds, Block block) {
    if (!block) throw std::invalid_argument("DispatchQueue::after needs a block");
    auto clock = Clock::shared();
    double deadline = clock->now() + (seconds > 0 ? seconds : 0.0);
    DelayScheduler::shared().schedule(
        std::move(clock), deadline,
        [self = shared_from_this(), block = std::move(block)]() mutable { self->async(std::move(block)); });
}

void DispatchQueue::suspend() {
    if (root_ == Root::Pool) throw std::logic_error("the global queue cannot be suspended");
    std::lock_guard lock(mutex_);
    ++suspendCount_;
}

void DispatchQueue::resume() {
    std::size_t post = 0;
    {
        std::lock_guard lock(mutex_);
        if (suspendCount_ == 0)
            throw std::logic_error("DispatchQueue::resume() of \"" + label_ + "\" without a matching suspend()");
        if (--suspendCount_ > 0) return;
        if (kind_ == Kind::Serial) {
            post = turns_ == 0 && !items_.empty() ? 1 : 0;
        } else if (items_.size() > turns_) {
            post = items_.size() - turns_;
        }
        turns_ += post;
    }
    for (std::size_t i = 0; i < post; ++i) postTurn();
}

bool DispatchQueue::isSuspended() const {
    std::lock_guard lock(mutex_);
    return suspendCount_ > 0;
}

void DispatchQueue::setTarget(std::shared_ptr<DispatchQueue> target) {
    if (root_ != Root::None) throw std::logic_error("the main and global queues cannot be retargeted");
    if (!target) target = global();
    for (auto queue = target; queue; queue = queue->target())
        if (queue.get() == this) throw std::logic_error("DispatchQueue::setTarget would make a cycle of targets");
    std::lock_guard lock(mutex_);
    target_ = std::move(target);
}

std::shared_ptr<DispatchQueue> DispatchQueue::target() const {
    std::lock_guard lock(mutex_);
    return target_;
}

void DispatchQueue::setSpecificAny(const void* key, std::any value) {
    std::lock_guard lock(mutex_);
    if (value.has_value())
        specifics_[key] = std::move(value);
    else
        specifics_.erase(key);
}

std::any DispatchQueue::specificAny(const void* key) const {
    std::lock_guard lock(mutex_);
    auto it = specifics_.find(key);
    return it == specifics_.end() ? std::any() : it->second;
}

std::any DispatchQueue::currentSpecificAny(const void* key) {
    if (draining.empty()) return {};
    std::shared_ptr<const DispatchQueue> hold;
    for (const DispatchQueue* queue = draining.back(); queue; queue = hold.get()) {
        auto value = queue->specificAny(key);
        if (value.has_value()) return value;
        hold = queue->target();
    }
    return {};
}

}  // namespace pf
