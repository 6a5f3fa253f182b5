#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/Value.h"

namespace pf {

class Object;
class NotificationCenter;
class OperationQueue;

// What is posted: a name, the object that posts it (if any) and a dictionary of details.
class Notification {
public:
    Notification(std::string name, std::shared_ptr<Object> object = nullptr, Value userInfo = Value());

    const std::string& name() const { return name_; }
    const std::shared_ptr<Object>& object() const { return object_; }
    const Value& userInfo() const { return userInfo_; }

private:
    std::string name_;
    std::shared_ptr<Object> object_;
    Value userInfo_;
};

// The handle of one observation. It ends the observation when it is destroyed or reset, so an
// observer that keeps its token as a member stops observing when it goes away.
class [[nodiscard]] NotificationToken {
public:
    NotificationToken() = default;
    ~NotificationToken() { reset(); }
    NotificationToken(NotificationToken&& other) noexcept
        : center_(std::move(other.center_)), id_(std::exchange(other.id_, 0)) {}
    NotificationToken& operator=(NotificationToken&& other) noexcept;
    NotificationToken(const NotificationToken&) = delete;
    NotificationToken& operator=(const NotificationToken&) = delete;

    // Ends the observation (see NotificationCenter::removeObserver).
    void reset();
    bool isActive() const;

private:
    friend class NotificationCenter;
    NotificationToken(std::weak_ptr<NotificationCenter> center, std::uint64_t id)
        : center_(std::move(center)), id_(id) {}

    std::weak_ptr<NotificationCenter> center_;
    std::uint64_t id_ = 0;
};

// Delivers notifications synchronously, on the posting thread, to the observers of their name
// (and, when an observer asked for one, of their sender). A post calls the observers that were
// registered when it began, in the order they were added, except those removed meanwhile; one
// added during a post first hears the next post. All members may be called from any thread.
class NotificationCenter : public std::enable_shared_from_this<NotificationCenter> {
    struct Passkey {};

public:
    using Block = std::function<void(const Notification&)>;

    static const std::shared_ptr<NotificationCenter>& defaultCenter();
    static std::shared_ptr<NotificationCenter> make();
    explicit NotificationCenter(Passkey) {}
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Observes notifications named `name` (every name when empty) posted by `sender` (any sender
    // when empty). The sender is held weakly: once it is gone the observation matches nothing.
    NotificationToken addObserver(std::string name, const std::shared_ptr<Object>& sender, Block block);
    NotificationToken addObserver(std::string name, Block block) {
        return addObserver(std::move(name), nullptr, std::move(block));
    }
    // The same, with the block run on `queue` (as an operation added to it for each post) rather
    // than on the posting thread; the post returns without waiting for it. A null queue is the
    // posting thread. A delivery still waiting when the observation ends is dropped.
    NotificationToken addObserver(std::string name, const std::shared_ptr<Object>& sender,
                                  std::shared_ptr<OperationQueue> queue, Block block);

    // Ends the observation: its block is not called again once this returns. If another thread is
    // inside the block right now, this waits for it to come out, so what the block uses may be
    // destroyed afterwards; a block that removes its own observation does not wait for itself, and
    // a removal does not wait for a thread that is itself waiting in a removal (two blocks that
    // remove each other's observations on two threads both go on).
    void removeObserver(NotificationToken& token);

    void post(const Notification& notification);
    void post(std::string name, std::shared_ptr<Object> object = nullptr, Value userInfo = Value());

    std::size_t observerCount() const;

private:
    friend class NotificationToken;
    struct Observer {
        std::uint64_t id;
        std::string name;
        bool anySender;
        std::weak_ptr<Object> sender;
        std::shared_ptr<Block> block;
        std::shared_ptr<OperationQueue> queue;  // null: delivered on the posting thread
        bool removed = false;
        std::vector<std::thread::id> deliveringOn;  // threads inside the block now
    };

    void remove(std::uint64_t id);
    void deliver(Observer& observer, const Notification& notification);
    bool matches(const Observer& observer, const Notification& notification) const;

    mutable std::mutex mutex_;
    std::condition_variable delivered_;
    std::vector<std::shared_ptr<Observer>> observers_;
    std::vector<std::thread::id> removing_;  // threads waiting in remove() for a block to end
    std::uint64_t nextId_ = 1;
};

}  // namespace pf
