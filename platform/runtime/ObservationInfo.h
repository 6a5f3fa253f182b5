#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/IndexSet.h"
#include "platform/runtime/KeyValueChange.h"

namespace pf {

class Object;
struct Property;

namespace detail {
// A few elements in place, more on the heap: a change usually has one or two observers, and
// telling them should not allocate.
template <class T, std::size_t N>
class SmallVector {
public:
    void push_back(T value) {
        if (size_ < N)
            inline_[size_] = std::move(value);
        else
            more_.push_back(std::move(value));
        ++size_;
    }
    T& operator[](std::size_t i) { return i < N ? inline_[i] : more_[i - N]; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    std::array<T, N> inline_{};
    std::vector<T> more_;
    std::size_t size_ = 0;
};
} // namespace detail

// The observers of one object, made when the object is first observed and gone with it. Observers
// are told synchronously, outside the list's lock, on the thread that makes the change; an
// observation removed while a change is being told is not called any more. Removing an
// observation waits until no other thread is inside its callback, so what the callback uses may be
// destroyed once the removal returns; a callback that removes its own observation does not wait
// for itself, and a removal never waits for a thread that is itself waiting in a removal.
class ObservationInfo {
public:
    struct Registration {
        std::uint64_t id = 0;
        std::string key;      // the key of this object that is watched
        const Property* property = nullptr;  // its property (null when the class has no such key)
        std::string keyPath;  // what the observer asked for (the key, or a dotted path starting with it)
        ObservingOptions options = ObservingOptions::None;
        ChangeHandler callback;
        // Set for observers held weakly: the registration lapses when the owner is gone.
        std::weak_ptr<const void> owner;
        const void* ownerId = nullptr;
        // Whatever must live exactly as long as the registration (the links of a key-path observation).
        std::shared_ptr<void> keepAlive;
        std::atomic<bool> removed{false};
        // Threads inside the callback now (guarded by the process-wide call lock, see the .cpp).
        std::vector<std::thread::id> callingOn;

        bool lapsed() const { return ownerId && owner.expired(); }
    };

    // A change announced by willChange and completed by didChange. Empty (false) when nobody
    // watches the key, or when a change of the same key is already under way on this object on
    // this thread (a setter that calls another notifying setter of the same key is told once, by
    // the outer one). Changes made on other threads meanwhile are told each on their own.
    class PendingChange {
    public:
        PendingChange() = default;
        PendingChange(PendingChange&& other) noexcept;
        PendingChange& operator=(PendingChange&&) = delete;
        ~PendingChange();
        explicit operator bool() const { return info_ != nullptr; }

    private:
        friend class ObservationInfo;
        struct Entry {
            std::shared_ptr<Registration> registration;
            KeyValueChange::Kind kind = KeyValueChange::Kind::Setting;
            Value oldValue;
        };
        // The changed object owns the list; an observer may drop the last reference to the
        // object, which is kept (when it is shared) until every observer has been told.
        ObservationInfo* info_ = nullptr;
        std::shared_ptr<const Object> object_;
        std::string key_;
        IndexSet indexes_;
        detail::SmallVector<Entry, 4> entries_;
    };

    ObservationInfo() = default;
    ObservationInfo(const ObservationInfo&) = delete;
    ObservationInfo& operator=(const ObservationInfo&) = delete;
    ~ObservationInfo();

    std::uint64_t add(std::shared_ptr<Registration> registration);
    void remove(std::uint64_t id);
    // Removes the registrations of an owner, for one key path or (keyPath null) all of them.
    void removeOwned(const void* ownerId, const std::string_view* keyPath);
    bool contains(std::uint64_t id) const;

    // `indexes` is given for the indexed kinds of array properties and null for a setting.
    PendingChange willChange(Object& object, std::string_view key, KeyValueChange::Kind kind, const IndexSet* indexes);
    void didChange(Object& object, PendingChange& pending);

private:
    void finishChange(const std::string& key);
    static void waitForCalls(Registration& registration);
    static void call(Registration& registration, const KeyValueChange& change);

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Registration>> registrations_;
    std::vector<std::pair<std::thread::id, std::string>> changing_;  // keys being changed, by thread
    std::uint64_t nextId_ = 1;
};

} // namespace pf
