#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/runtime/Object.h"

// Values kept beside objects of a class the application cannot add members to (processors of the
// engine, views of the toolkit), by the object's address. An entry lives while its object does:
// an object made later at the same address starts afresh, and entries whose objects have gone are
// swept out as the table grows. Objects not held by a shared_ptr are kept by address alone.
template <class State>
class QVAssociatedTable {
public:
    // The state of the object, made on first use.
    std::shared_ptr<State> stateFor(const pf::Object& object) {
        std::lock_guard lock(mutex_);
        auto found = states_.find(&object);
        if (found != states_.end()) {
            // Two live objects never share an address: a tracked entry whose owner has gone was
            // made for an earlier object.
            if (!(found->second.tracked && found->second.owner.expired())) return found->second.state;
            states_.erase(found);
        }
        if (states_.size() >= sweepAt_) {
            std::erase_if(states_, [](const auto& kv) { return kv.second.tracked && kv.second.owner.expired(); });
            sweepAt_ = std::max<std::size_t>(64, states_.size() * 2);
        }
        std::weak_ptr<const pf::Object> owner = object.weak_from_this();
        Entry entry{owner, !owner.expired(), std::make_shared<State>()};
        auto state = entry.state;
        states_.emplace(&object, std::move(entry));
        return state;
    }
    // The state if one was made, else null.
    std::shared_ptr<State> existingStateFor(const pf::Object& object) {
        std::lock_guard lock(mutex_);
        auto found = states_.find(&object);
        if (found == states_.end() || (found->second.tracked && found->second.owner.expired())) return nullptr;
        return found->second.state;
    }

private:
    struct Entry {
        std::weak_ptr<const pf::Object> owner;
        bool tracked = false;
        std::shared_ptr<State> state;
    };
    std::mutex mutex_;
    std::unordered_map<const void*, Entry> states_;
    std::size_t sweepAt_ = 64;
};
