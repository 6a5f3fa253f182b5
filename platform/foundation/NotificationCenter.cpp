/*
 * Matches posted notifications to registered observers and runs their blocks, directly or through
 * an operation queue. A post copies the matching observers under the mutex and then calls
 * deliver() for each without it, so blocks may post, add or remove. deliver() records the thread
 * it runs on, and remove() uses those records to wait until the block is no longer in use. Tokens
 * hold the center weakly and end their observation through remove().
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>
#include <stdexcept>

#include "platform/foundation/OperationQueue.h"
#include "platform/runtime/Object.h"

namespace pf {

Notification::Notification(std::string name, std::shared_ptr<Object> object, Value userInfo)
    : name_(std::move(name)), object_(std::move(object)), userInfo_(std::move(userInfo)) {}

NotificationToken& NotificationToken::operator=(NotificationToken&& other) noexcept {
    if (this != &other) {
        // The observation held so far ends first, which may wait for its block to return, before
        // the other one is taken over.
        reset();
        center_ = std::move(other.center_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void NotificationToken::reset() {
    // Clearing the id first makes a second reset harmless; ids start at 1, so 0 can mean no
    // observation.
    auto id = std::exchange(id_, 0);
    auto center = center_.lock();
    center_.reset();
    if (center && id) center->remove(id);
}

bool NotificationToken::isActive() const {
    return id_ != 0 && !center_.expired();
}

const std::shared_ptr<NotificationCenter>& NotificationCenter::defaultCenter() {
    // Never destroyed: observers may be removed while the process exits.
    static const auto* center = new std::shared_ptr<NotificationCenter>(make());
    return *center;
}

std::shared_ptr<NotificationCenter> NotificationCenter::make() {
    return std::make_shared<NotificationCenter>(Passkey{});
}

NotificationToken NotificationCenter::addObserver(std::string name, const std::shared_ptr<Object>& sender,
                                                  Block block) {
    return addObserver(std::move(name), sender, nullptr, std::move(block));
}

NotificationToken NotificationCenter::addObserver(std::string name, const std::shared_ptr<Object>& sender,
                                                  std::shared_ptr<OperationQueue> queue, Block block) {
    if (!block) throw std::invalid_argument("NotificationCenter::addObserver needs a block");
    auto observer = std::make_shared<Observer>();
    observer->name = std::move(name);
    // Kept as a flag because an expired weak sender looks much like one that was never given, and
    // must match nothing rather than everything.
    observer->anySender = !sender;
    observer->sender = sender;
    // Shared so that a delivery in progress keeps the function alive even when its own observation
    // is removed from inside it.
    observer->block = std::make_shared<Block>(std::move(block));
    observer->queue = std::move(queue);
    std::lock_guard lock(mutex_);
    observer->id = nextId_++;
    observers_.push_back(observer);
    return NotificationToken(weak_from_this(), observer->id);
}

void NotificationCenter::removeObserver(NotificationToken& token) {
    // An empty token, with id 0, passes this check and resetting it does nothing.
    if (token.center_.lock().get() != this && token.id_ != 0)
        throw std::invalid_argument("NotificationCenter::removeObserver: the token belongs to another centre");
    token.reset();
}

void NotificationCenter::remove(std::uint64_t id) {
    std::shared_ptr<Block> block;  // released outside the lock
    std::unique_lock lock(mutex_);
    auto it = std::find_if(observers_.begin(), observers_.end(), [id](const auto& o) { return o->id == id; });
    if (it == observers_.end()) return;
    auto observer = *it;
    observers_.erase(it);
    // Erasing is not enough: a post may hold this observer in its snapshot, or a queue in a
    // waiting operation. deliver() checks the flag before calling the block.
    observer->removed = true;
    auto me = std::this_thread::get_id();
    // Threads inside the block are waited for, except this one and those that are themselves
    // waiting in a removal: two blocks that remove each other's observations on two threads
    // would otherwise wait for each other for ever.
    auto waitable = [&](std::thread::id t) {
        return t != me && std::find(removing_.begin(), removing_.end(), t) == removing_.end();
    };
    if (std::any_of(observer->deliveringOn.begin(), observer->deliveringOn.end(), waitable)) {
        removing_.push_back(me);
        // Joining removing_ changes what other removers have to wait for, so they are woken to
        // test their condition again. If A waits for B and B now begins a removal, A can go on.
        delivered_.notify_all();
        delivered_.wait(lock, [&] {
            return std::none_of(observer->deliveringOn.begin(), observer->deliveringOn.end(), waitable);
        });
        removing_.erase(std::find(removing_.begin(), removing_.end(), me));
    }
    block = std::move(observer->block);
}

bool NotificationCenter::matches(const Observer& observer, const Notification& notification) const {
    if (!observer.name.empty() && observer.name != notification.name()) return false;
    if (observer.anySender) return true;
    // By owner: an expired weak reference never equals a live sender, even at a reused address.
    const auto& sender = notification.object();
    return sender && !observer.sender.owner_before(sender) && !sender.owner_before(observer.sender) &&
           !observer.sender.expired();
}

void NotificationCenter::post(const Notification& notification) {
    // Sharing ownership keeps each observer valid if a block removes it during the loop, and
    // blocks that add observers cannot disturb the iteration.
    std::vector<std::shared_ptr<Observer>> snapshot;
    {
        std::lock_guard lock(mutex_);
        for (const auto& observer : observers_)
            if (matches(*observer, notification)) snapshot.push_back(observer);
    }
    for (const auto& observer : snapshot) {
        if (observer->queue) {
            // The operation owns the center, the observer and a copy of the notification, since it
            // may run after post() has returned.
            observer->queue->addOperation([center = shared_from_this(), observer, notification] {
                center->deliver(*observer, notification);
            });
        } else {
            deliver(*observer, notification);
        }
    }
}

void NotificationCenter::deliver(Observer& observer, const Notification& notification) {
    const auto me = std::this_thread::get_id();
    std::shared_ptr<Block> block;
    {
        std::lock_guard lock(mutex_);
        // Tested under the same lock that records the thread, so a removal either stops this
        // delivery or sees it in deliveringOn and can wait for it.
        if (observer.removed) return;
        block = observer.block;
        observer.deliveringOn.push_back(me);
    }
    // The destructor takes the thread off the list even when the block throws; otherwise a later
    // removal could wait for ever. A nested post on one thread lists its id twice, and each exit
    // erases one entry.
    struct Delivered {
        NotificationCenter* center;
        Observer* observer;
        std::thread::id thread;
        ~Delivered() {
            std::lock_guard lock(center->mutex_);
            auto& on = observer->deliveringOn;
            on.erase(std::find(on.begin(), on.end(), thread));
            center->delivered_.notify_all();
        }
    } delivered{this, &observer, me};
    (*block)(notification);
}

void NotificationCenter::post(std::string name, std::shared_ptr<Object> object, Value userInfo) {
    post(Notification(std::move(name), std::move(object), std::move(userInfo)));
}

std::size_t NotificationCenter::observerCount() const {
    std::lock_guard lock(mutex_);
    return observers_.size();
}

}  // namespace pf
