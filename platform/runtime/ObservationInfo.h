#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/IndexSet.h"
#include "platform/runtime/KeyValueChange.h"

namespace pf {

class Object;

// The observers of one object, made when the object is first observed and gone with it. Observers
// are told synchronously, outside the list's lock, on the thread that makes the change; an
// observation removed while a change is being told is not called any more.
class ObservationInfo : public std::enable_shared_from_this<ObservationInfo> {
public:
    struct Registration {
        std::uint64_t id = 0;
        std::string key;      // the key of this object that is watched
        std::string keyPath;  // what the observer asked for (the key, or a dotted path starting with it)
        ObservingOptions options = ObservingOptions::None;
        ChangeHandler callback;
        // Set for observers held weakly: the registration lapses when the owner is gone.
        std::weak_ptr<const void> owner;
        const void* ownerId = nullptr;
        // Whatever must live exactly as long as the registration (the links of a key-path observation).
        std::shared_ptr<void> keepAlive;
        std::atomic<bool> removed{false};

        bool lapsed() const { return ownerId && owner.expired(); }
    };

    // A change announced by willChange and completed by didChange. Empty (false) when nobody
    // watches the key, or when a change of the same key is already under way on this object (a
    // setter that calls another notifying setter of the same key is told once, by the outer one).
    class PendingChange {
    public:
        PendingChange() = default;
        PendingChange(PendingChange&&) noexcept = default;
        PendingChange& operator=(PendingChange&&) noexcept = default;
        ~PendingChange();
        explicit operator bool() const { return info_ != nullptr; }

    private:
        friend class ObservationInfo;
        struct Entry {
            std::shared_ptr<Registration> registration;
            KeyValueChange::Kind kind;
            Value oldValue;
        };
        std::shared_ptr<ObservationInfo> info_;
        std::string key_;
        IndexSet indexes_;
        std::vector<Entry> entries_;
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

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Registration>> registrations_;
    std::vector<std::string> changing_;
    std::uint64_t nextId_ = 1;
};

} // namespace pf
