/*
 * Runs units of work once and announces their state through key-value observation. start() drives
 * the executing and finished states around main(), and each operation observes its own
 * "isFinished" to run the completion block and wake waiters. Dependencies are observed the same
 * way: when one finishes, its dependents announce "isReady", whose value is computed on demand.
 * Mutexes guard the plain members, while the state flags are atomic.
 */
#include "platform/foundation/Operation.h"

#include <algorithm>
#include <stdexcept>

namespace pf {

void Operation::describe(ClassDescription<Operation>& d) {
    d.property("isReady", &Operation::isReady)
        .property("isExecuting", &Operation::isExecuting)
        .property("isFinished", &Operation::isFinished)
        .property("isCancelled", &Operation::isCancelled)
        .property("name", &Operation::name);
}

Operation::Operation() {
    // The operation watches its own announcements, so that subclasses that manage their own state
    // get the completion block and the waiters woken by announcing "isFinished" alone.
    finishWatch_ = observe("isFinished", ObservingOptions::None, [this](const KeyValueChange&) { finishAnnounced(); });
}

Operation::~Operation() {
    // Ended first because its callback uses this object's members.
    finishWatch_.remove();
    std::vector<std::pair<std::shared_ptr<Operation>, Observation>> dependencies;
    {
        std::lock_guard lock(mutex_);
        // Moved out so that the observations end after the lock is released. Ending one waits for
        // a callback in progress, and that callback may need this mutex to read isReady().
        dependencies = std::move(dependencies_);
    }
}

void Operation::start() {
    // The atomic exchange lets just one of several concurrent callers through.
    if (started_.exchange(true)) throw std::logic_error("An operation can be started only once");
    if (cancelled_) {
        changeValue("isFinished", [&] { finished_ = true; });
        return;
    }
    if (!isReady()) {
        // Taken back so that the operation can still be started once its dependencies have
        // finished.
        started_ = false;
        throw std::logic_error("An operation was started before it was ready");
    }
    // Ends the executing state even when the work throws.
    struct Finish {
        Operation& operation;
        ~Finish() {
            // Executing ends before finished is announced, so observers of "isFinished" do not
            // find both true.
            operation.changeValue("isExecuting", [&] { operation.executing_ = false; });
            operation.changeValue("isFinished", [&] { operation.finished_ = true; });
        }
    };
    changeValue("isExecuting", [&] { executing_ = true; });
    Finish finish{*this};
    main();
}

void Operation::cancel() {
    if (cancelled_) return;
    // Nested because one store changes both keys: a cancelled operation reads as ready whatever
    // its dependencies.
    changeValue("isReady", [&] { changeValue("isCancelled", [&] { cancelled_ = true; }); });
}

bool Operation::isReady() const {
    if (cancelled_) return true;
    std::lock_guard lock(mutex_);
    // With no dependencies all_of is true, so the operation is ready at once.
    return std::all_of(dependencies_.begin(), dependencies_.end(),
                       [](const auto& d) { return d.first->isFinished(); });
}

void Operation::addDependency(const std::shared_ptr<Operation>& operation) {
    if (!operation || operation.get() == this)
        throw std::invalid_argument("An operation cannot depend on itself or on nothing");
    {
        std::lock_guard lock(mutex_);
        for (const auto& d : dependencies_)
            if (d.first == operation) return;
    }
    // When the dependency finishes, this operation's readiness may change.
    // The watch ends (waiting for a call in progress) before this operation is gone.
    Operation* self = this;
    // The watch begins before the dependency is listed, so a finish in between is not lost:
    // isReady() reads the dependency's current state. The empty change only announces, as there is
    // no stored value to set.
    auto watch = operation->observe("isFinished", ObservingOptions::None,
                                    [self](const KeyValueChange&) { self->changeValue("isReady", [] {}); });
    changeValue("isReady", [&] {
        std::lock_guard lock(mutex_);
        dependencies_.emplace_back(operation, std::move(watch));
    });
}

void Operation::removeDependency(const std::shared_ptr<Operation>& operation) {
    // Declared outside the change so that the observation is destroyed after the mutex is
    // released.
    std::pair<std::shared_ptr<Operation>, Observation> removed;
    changeValue("isReady", [&] {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(dependencies_.begin(), dependencies_.end(),
                               [&](const auto& d) { return d.first == operation; });
        if (it == dependencies_.end()) return;
        removed = std::move(*it);
        dependencies_.erase(it);
    });
}

std::vector<std::shared_ptr<Operation>> Operation::dependencies() const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<Operation>> out;
    for (const auto& d : dependencies_) out.push_back(d.first);
    return out;
}

void Operation::setCompletionBlock(std::function<void()> block) {
    std::lock_guard lock(mutex_);
    completion_ = std::move(block);
}

std::function<void()> Operation::completionBlock() const {
    std::lock_guard lock(mutex_);
    return completion_;
}

void Operation::finishAnnounced() {
    // A subclass may announce "isFinished" while it still reads false; such a call is ignored.
    if (!isFinished()) return;
    std::function<void()> completion;
    {
        std::lock_guard lock(mutex_);
        // Repeated announcements stop here, so the completion block runs at most once.
        if (finishHandled_) return;
        finishHandled_ = true;
        completion = std::move(completion_);
        completion_ = nullptr;
        finishedCondition_.notify_all();
    }
    // Run without the lock, so the block may call members that take it, such as name() or
    // dependencies().
    if (completion) completion();
}

void Operation::waitUntilFinished() {
    std::unique_lock lock(mutex_);
    // Testing the condition under the lock covers a finish that was handled before the wait began.
    finishedCondition_.wait(lock, [&] { return finishHandled_ || isFinished(); });
}

std::string Operation::name() const {
    std::lock_guard lock(mutex_);
    return name_;
}

void Operation::setName(std::string name) {
    changeValue("name", [&] {
        std::lock_guard lock(mutex_);
        name_ = std::move(name);
    });
}

BlockOperation::BlockOperation(std::function<void()> block) {
    addExecutionBlock(std::move(block));
}

void BlockOperation::addExecutionBlock(std::function<void()> block) {
    if (!block) throw std::invalid_argument("A block operation needs a block");
    if (isExecuting() || isFinished()) throw std::logic_error("Blocks cannot be added to a started operation");
    std::lock_guard lock(mutex_);
    blocks_.push_back(std::move(block));
}

std::vector<std::function<void()>> BlockOperation::executionBlocks() const {
    std::lock_guard lock(mutex_);
    return blocks_;
}

void BlockOperation::main() {
    // Works on a copy, so no lock is held while blocks run. A block that throws skips the rest,
    // and start() still announces the finish.
    for (const auto& block : executionBlocks()) block();
}

}  // namespace pf
