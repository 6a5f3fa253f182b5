#include "platform/foundation/OperationQueue.h"

#include <algorithm>
#include <stdexcept>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadPool.h"

namespace pf {

void OperationQueue::describe(ClassDescription<OperationQueue>& d) {
    d.property("operationCount", &OperationQueue::operationCount)
        .property("suspended", &OperationQueue::isSuspended, &OperationQueue::setSuspended)
        .property("maxConcurrentOperationCount", &OperationQueue::maxConcurrentOperationCount,
                  &OperationQueue::setMaxConcurrentOperationCount)
        .property("name", &OperationQueue::name, &OperationQueue::setName);
}

OperationQueue::OperationQueue(Passkey, std::string name, std::shared_ptr<DispatchQueue> runOn, long maxConcurrent)
    : runOn_(std::move(runOn)),
      isMain_(runOn_ == DispatchQueue::main()),
      maxConcurrent_(maxConcurrent),
      name_(std::move(name)) {}

OperationQueue::~OperationQueue() {
    std::vector<Entry> entries;
    {
        std::lock_guard lock(mutex_);
        entries = std::move(entries_);
    }
    // The observations end (each waiting for a call in progress) before the queue is gone.
    for (auto& entry : entries) {
        entry.readiness.remove();
        entry.finish.remove();
    }
    // Nobody else may start an operation of this queue, so one it has not started yet (waiting for
    // a dependency, held back by suspension or by the maximum) would never run and never finish,
    // and its waiters would wait for ever: it is cancelled and finished here, unrun.
    for (auto& entry : entries) {
        if (entry.started) continue;
        entry.operation->cancel();
        if (!entry.operation->isFinished()) entry.operation->start();
    }
}

const std::shared_ptr<OperationQueue>& OperationQueue::main() {
    // Never destroyed: operations may still be added while the process exits.
    static const auto* queue =
        new std::shared_ptr<OperationQueue>(std::make_shared<OperationQueue>(Passkey{}, "main", DispatchQueue::main(), 1));
    return *queue;
}

std::shared_ptr<OperationQueue> OperationQueue::make(std::string name) {
    return std::make_shared<OperationQueue>(Passkey{}, std::move(name), DispatchQueue::global(),
                                            DefaultMaxConcurrentOperationCount);
}

void OperationQueue::addOperation(const std::shared_ptr<Operation>& operation) {
    if (!operation) throw std::invalid_argument("OperationQueue::addOperation needs an operation");
    if (operation->isExecuting() || operation->isFinished())
        throw std::logic_error("An operation that has started cannot be added to a queue");
    // Each queue starts what it holds, so an operation in two queues would be started twice.
    if (operation->enqueued_.exchange(true)) throw std::logic_error("The operation is in a queue already");
    Entry entry;
    entry.operation = operation;
    Operation* raw = operation.get();
    // The observations hold the queue for the length of a call: the last operation's finish may
    // let a waiter go on and drop the queue while the call is still under way.
    std::weak_ptr<Object> weak = weak_from_this();
    auto queue = [weak] { return std::static_pointer_cast<OperationQueue>(weak.lock()); };
    entry.readiness = operation->observe("isReady", ObservingOptions::None, [queue](const KeyValueChange&) {
        if (auto q = queue()) q->startReady();
    });
    entry.finish = operation->observe("isFinished", ObservingOptions::None, [queue, raw](const KeyValueChange&) {
        if (auto q = queue()) q->finished(raw);
    });
    changeValue("operationCount", [&] {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    });
    startReady();
}

std::shared_ptr<BlockOperation> OperationQueue::addOperation(std::function<void()> block) {
    auto operation = BlockOperation::withBlock(std::move(block));
    addOperation(operation);
    return operation;
}

void OperationQueue::addOperations(const std::vector<std::shared_ptr<Operation>>& operations, bool waitUntilFinished) {
    for (const auto& operation : operations) addOperation(operation);
    if (!waitUntilFinished) return;
    if (isMain_ && RunLoop::isMainThread())
        throw std::logic_error("Waiting on the main operation queue from the main thread would never return");
    ThreadPool::BlockingScope blocking;
    for (const auto& operation : operations) operation->waitUntilFinished();
}

void OperationQueue::startReady() {
    std::vector<std::shared_ptr<Operation>> toStart;
    {
        std::lock_guard lock(mutex_);
        if (suspended_) return;
        for (auto& entry : entries_) {
            if (maxConcurrent_ >= 0 && running_ >= static_cast<std::size_t>(maxConcurrent_)) break;
            if (entry.started || !entry.operation->isReady()) continue;
            entry.started = true;
            ++running_;
            toStart.push_back(entry.operation);
        }
    }
    for (auto& operation : toStart) runOn_->async([operation] { operation->start(); });
}

void OperationQueue::finished(Operation* operation) {
    if (!operation->isFinished()) return;
    Entry removed;
    bool removedHere = false;
    changeValue("operationCount", [&] {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const Entry& e) { return e.operation.get() == operation; });
        if (it == entries_.end()) return;
        if (it->started) --running_;
        removed = std::move(*it);
        entries_.erase(it);
        ++announcing_;
        removedHere = true;
    });
    // Waiters go on once the observers of "operationCount" have heard of the last one: until
    // then the removal counts as still in progress, even though the entry is gone.
    if (removedHere) {
        std::lock_guard lock(mutex_);
        --announcing_;
        if (entries_.empty() && announcing_ == 0) emptied_.notify_all();
    }
    startReady();
}

void OperationQueue::cancelAllOperations() {
    for (const auto& operation : operations()) operation->cancel();
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    if (isMain_ && RunLoop::isMainThread())
        throw std::logic_error("Waiting on the main operation queue from the main thread would never return");
    ThreadPool::BlockingScope blocking;
    std::unique_lock lock(mutex_);
    emptied_.wait(lock, [&] { return entries_.empty() && announcing_ == 0; });
}

std::vector<std::shared_ptr<Operation>> OperationQueue::operations() const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<Operation>> out;
    out.reserve(entries_.size());
    for (const auto& entry : entries_) out.push_back(entry.operation);
    return out;
}

std::size_t OperationQueue::operationCount() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

long OperationQueue::maxConcurrentOperationCount() const {
    std::lock_guard lock(mutex_);
    return maxConcurrent_;
}

void OperationQueue::setMaxConcurrentOperationCount(long count) {
    if (count < 1 && count != DefaultMaxConcurrentOperationCount)
        throw std::invalid_argument("An operation queue runs at least one operation at a time");
    if (isMain_) return;
    changeValue("maxConcurrentOperationCount", [&] {
        std::lock_guard lock(mutex_);
        maxConcurrent_ = count;
    });
    startReady();
}

bool OperationQueue::isSuspended() const {
    std::lock_guard lock(mutex_);
    return suspended_;
}

void OperationQueue::setSuspended(bool suspended) {
    changeValue("suspended", [&] {
        std::lock_guard lock(mutex_);
        suspended_ = suspended;
    });
    if (!suspended) startReady();
}

std::string OperationQueue::name() const {
    std::lock_guard lock(mutex_);
    return name_;
}

void OperationQueue::setName(std::string name) {
    changeValue("name", [&] {
        std::lock_guard lock(mutex_);
        name_ = std::move(name);
    });
}

}  // namespace pf
