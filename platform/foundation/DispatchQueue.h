#pragma once

#include <any>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace pf {

class DispatchGroup;

// A key for values attached to dispatch queues. The key's address is its identity, so a key is
// made once (a static or a member of the object that owns the queue) and never copied.
template <class T>
class DispatchSpecificKey {
public:
    DispatchSpecificKey() = default;
    DispatchSpecificKey(const DispatchSpecificKey&) = delete;
    DispatchSpecificKey& operator=(const DispatchSpecificKey&) = delete;
};

// A queue of blocks run on the shared thread pool: a serial queue runs one block at a time in
// submission order, a concurrent queue starts them in order and runs them side by side.
//
// Every queue but the two roots runs its blocks through a target queue (the global concurrent
// queue unless another is set): a serial queue that targets another serial queue takes that
// queue's turn while it runs, so suspending the target holds both back. The main queue is a
// serial queue drained by the main thread's run loop.
//
// All members may be called from any thread.
class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
    struct Passkey {};

public:
    using Block = std::function<void()>;
    enum class Kind { Serial, Concurrent };

    static std::shared_ptr<DispatchQueue> makeSerial(std::string label,
                                                     std::shared_ptr<DispatchQueue> target = nullptr);
    static std::shared_ptr<DispatchQueue> makeConcurrent(std::string label,
                                                         std::shared_ptr<DispatchQueue> target = nullptr);
    // The queue of the main thread, drained by the main run loop (RunLoop::main()).
    static const std::shared_ptr<DispatchQueue>& main();
    // The root concurrent queue over the thread pool; the default target of every new queue.
    static const std::shared_ptr<DispatchQueue>& global();

    DispatchQueue(Passkey, std::string label, Kind kind);
    ~DispatchQueue();
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    const std::string& label() const { return label_; }
    Kind kind() const { return kind_; }

    // Submits the block and returns at once. An empty block is a programming error.
    void async(Block block);
    // The same, with the block counted in the group until it has finished.
    void async(const std::shared_ptr<DispatchGroup>& group, Block block);
    // Submits the block and waits until it has run (on one of the queue's threads); an exception
    // it throws is rethrown here. Waiting on a serial queue that the calling thread is itself
    // draining, or on the main queue from the main thread, could never return and throws instead.
    void sync(const Block& block);
    // Submits the block once `seconds` of the shared clock have passed.
    void after(double seconds, Block block);

    // Barrier blocks: on a concurrent queue the block starts once every block submitted before it
    // has finished, and runs alone; blocks submitted after it wait until it has finished. On a
    // serial queue they are plain blocks. A barrier on the global queue is a programming error
    // (it would hold back the whole pool).
    void asyncBarrier(Block block);
    void syncBarrier(const Block& block);

    // Suspension counts: no block of the queue starts while it is suspended; the block that is
    // running goes on. A queue destroyed while it still holds blocks drops them unrun, and their
    // groups count them as finished. Resuming more often than suspending is a programming error, and so is
    // suspending the global queue.
    void suspend();
    void resume();
    bool isSuspended() const;

    // Makes the queue run its blocks through `target` (the global queue when empty) from its next
    // turn on. The roots cannot be retargeted, and a target that runs through this queue is refused.
    void setTarget(std::shared_ptr<DispatchQueue> target);
    std::shared_ptr<DispatchQueue> target() const;

    // A value stored on this queue under the key; an empty value removes it.
    template <class T>
    void setSpecific(const DispatchSpecificKey<T>& key, std::optional<T> value) {
        setSpecificAny(&key, value ? std::any(std::move(*value)) : std::any());
    }
    // This queue's own value under the key.
    template <class T>
    std::optional<T> specific(const DispatchSpecificKey<T>& key) const {
        return cast<T>(specificAny(&key));
    }
    // The value under the key of the queue whose block is running on this thread, or else of the
    // nearest of its targets that has one; nothing outside a block.
    template <class T>
    static std::optional<T> getSpecific(const DispatchSpecificKey<T>& key) {
        return cast<T>(currentSpecificAny(&key));
    }

private:
    enum class Root { None, Pool, MainRunLoop };
    struct Item {
        Block block;
        std::shared_ptr<DispatchGroup> group;
        bool barrier = false;
    };

    template <class T>
    static std::optional<T> cast(const std::any& value) {
        if (const T* v = std::any_cast<T>(&value)) return *v;
        return std::nullopt;
    }

    static std::shared_ptr<DispatchQueue> make(std::string label, Kind kind, std::shared_ptr<DispatchQueue> target);
    void enqueue(Item item);
    void postTurn();
    void drain();
    void runItem(Item& item);
    void drainConcurrent();
    void submitAndWait(const Block& block, bool barrier);
    bool waitWouldDeadlock() const;
    void setSpecificAny(const void* key, std::any value);
    std::any specificAny(const void* key) const;
    static std::any currentSpecificAny(const void* key);

    const std::string label_;
    const Kind kind_;
    Root root_ = Root::None;

    mutable std::mutex mutex_;
    std::shared_ptr<DispatchQueue> target_;
    std::deque<Item> items_;
    std::size_t suspendCount_ = 0;
    // Turns handed to the target (or root) and not yet started: at most one for a serial queue,
    // one per waiting block for a concurrent queue while it is not suspended.
    std::size_t turns_ = 0;
    // Of a concurrent queue: blocks running now, and whether one of them is a barrier.
    std::size_t running_ = 0;
    bool barrierRunning_ = false;
    std::map<const void*, std::any> specifics_;
};

}  // namespace pf
