/*
 * Tells the observers of one object about a change in two halves: willChange picks the matching
 * registrations, reads old values and makes the prior calls; didChange, run after the mutation,
 * reads new values and makes the final calls. Two locks are in play: mutex_ guards one object's
 * lists, and the process-wide lock from calls() guards who is inside which callback. Neither is
 * held by this code while a callback runs or a removal waits, so callbacks may change, observe or
 * remove again. A removal first marks the registration under mutex_, then waits in waitForCalls.
 */
#include "platform/runtime/ObservationInfo.h"

#include <algorithm>
#include <condition_variable>
#include <stdexcept>
#include <utility>

#include "platform/runtime/Class.h"
#include "platform/runtime/Object.h"

namespace pf {

namespace {
using Kind = KeyValueChange::Kind;

bool isIndexed(Kind kind) { return kind != Kind::Setting; }

// Gives nil instead of a partial result when the value is no array or the highest index is past
// its end: indexes 1 and 3 of a three-element array give nil, since 3 >= 3.
Value elementsAt(const Value& array, const IndexSet& indexes) {
    auto a = array.asArray();
    if (!a || (!indexes.empty() && indexes.lastIndex() >= a->size())) return Value();
    return Value(elementsAtIndexes(*a, indexes));
}

// Values of keys read once per change, however many observers want them.
class ValueCache {
public:
    explicit ValueCache(Object& object) : object_(object) {}
    const Value& operator()(const Property* property) {
        for (std::size_t i = 0; i < values_.size(); ++i)
            if (values_[i].first == property) return values_[i].second;
        // A null property caches nil. The reference handed back may be invalidated when a later
        // read grows the heap part, so callers use it at once.
        values_.push_back({property, property ? property->get(object_) : Value()});
        return values_[values_.size() - 1].second;
    }

private:
    Object& object_;
    detail::SmallVector<std::pair<const Property*, Value>, 2> values_;
};
// Which threads are inside which callbacks, for every object: one lock for the whole process, so
// that a removal can see whether the thread it would wait for is itself waiting in a removal
// (of any object's observation), which would never end otherwise.
struct Calls {
    std::mutex mutex;
    std::condition_variable left;
    std::vector<std::thread::id> removing;  // threads waiting in waitForCalls
};

Calls& calls() {
    static auto* c = new Calls;  // never destroyed: observations may end while the process exits
    return *c;
}
} // namespace

void ObservationInfo::call(Registration& registration, const KeyValueChange& change) {
    Calls& c = calls();
    const auto me = std::this_thread::get_id();
    {
        // Testing the flag and entering callingOn under one lock pairs with removal, which sets
        // the flag before taking this lock: either this thread sees the flag and skips, or
        // waitForCalls sees the thread and waits.
        std::lock_guard lock(c.mutex);
        if (registration.removed || registration.lapsed()) return;
        registration.callingOn.push_back(me);
    }
    struct Leave {
        Calls& c;
        Registration& r;
        std::thread::id me;
        // Runs also when the callback throws, so a removal is not left waiting. One entry is
        // erased, since a nested change can put the same thread in the list twice.
        ~Leave() {
            std::lock_guard lock(c.mutex);
            r.callingOn.erase(std::find(r.callingOn.begin(), r.callingOn.end(), me));
            c.left.notify_all();
        }
    } leave{c, registration, me};
    registration.callback(change);
}

void ObservationInfo::waitForCalls(Registration& registration) {
    Calls& c = calls();
    const auto me = std::this_thread::get_id();
    std::unique_lock lock(c.mutex);
    if (registration.callingOn.empty()) return;
    c.removing.push_back(me);
    c.left.notify_all();  // a thread waiting for this one may go on now
    // Own entries are skipped, so a callback can remove itself. Example: thread A, inside callback
    // x, removes y while thread B, inside y, removes x; the second to arrive finds the first in
    // `removing` and goes on instead of waiting forever.
    c.left.wait(lock, [&] {
        return std::all_of(registration.callingOn.begin(), registration.callingOn.end(), [&](std::thread::id t) {
            return t == me || std::find(c.removing.begin(), c.removing.end(), t) != c.removing.end();
        });
    });
    c.removing.erase(std::find(c.removing.begin(), c.removing.end(), me));
}

ObservationInfo::PendingChange::PendingChange(PendingChange&& other) noexcept
    : info_(std::exchange(other.info_, nullptr)),
      object_(std::move(other.object_)),
      key_(std::move(other.key_)),
      indexes_(std::move(other.indexes_)),
      entries_(std::move(other.entries_)) {}

ObservationInfo::PendingChange::~PendingChange() {
    // Still set when didChange did not complete the change, for instance because the mutation
    // threw; without this the key would stay marked and later changes of it on this thread would
    // go untold.
    if (info_) info_->finishChange(key_);
}

ObservationInfo::~ObservationInfo() {
    for (auto& r : registrations_) r->removed = true;
}

std::uint64_t ObservationInfo::add(std::shared_ptr<Registration> registration) {
    // Declared before the lock and so destroyed after it: dropping a lapsed registration may
    // release objects that reach back into this list.
    std::vector<std::shared_ptr<Registration>> lapsed;
    std::lock_guard lock(mutex_);
    // Ids start at 1, which leaves 0 free as the handle's mark for no observation.
    registration->id = nextId_++;
    for (auto it = registrations_.begin(); it != registrations_.end();) {
        if ((*it)->lapsed()) {
            (*it)->removed = true;
            lapsed.push_back(std::move(*it));
            it = registrations_.erase(it);
        } else {
            ++it;
        }
    }
    registrations_.push_back(registration);
    return registration->id;
}

void ObservationInfo::remove(std::uint64_t id) {
    // Whatever the registration keeps alive (links of a key path into other objects) is released
    // after the lock, since releasing it may reach back into this list.
    std::shared_ptr<Registration> removed;
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(registrations_.begin(), registrations_.end(), [&](const auto& r) { return r->id == id; });
        if (it == registrations_.end()) return;
        removed = std::move(*it);
        removed->removed = true;
        registrations_.erase(it);
    }
    // Waits without mutex_, because the callback being waited for may itself need that lock to
    // change this object.
    waitForCalls(*removed);
}

void ObservationInfo::removeOwned(const void* ownerId, const std::string_view* keyPath) {
    std::vector<std::shared_ptr<Registration>> removed;
    {
        std::lock_guard lock(mutex_);
        for (auto it = registrations_.begin(); it != registrations_.end();) {
            auto& r = *it;
            // Lapsed registrations of other owners are swept on the way, and a null ownerId
            // matches nothing but those.
            if (r->lapsed() || (ownerId && r->ownerId == ownerId && (!keyPath || r->keyPath == *keyPath))) {
                r->removed = true;
                removed.push_back(std::move(r));
                it = registrations_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& r : removed) waitForCalls(*r);
}

bool ObservationInfo::contains(std::uint64_t id) const {
    std::lock_guard lock(mutex_);
    return std::any_of(registrations_.begin(), registrations_.end(),
                       [&](const auto& r) { return r->id == id && !r->lapsed(); });
}

void ObservationInfo::finishChange(const std::string& key) {
    const auto me = std::this_thread::get_id();
    std::lock_guard lock(mutex_);
    auto it = std::find_if(changing_.begin(), changing_.end(),
                           [&](const auto& c) { return c.first == me && c.second == key; });
    if (it != changing_.end()) changing_.erase(it);
}

ObservationInfo::PendingChange ObservationInfo::willChange(Object& object, std::string_view key, Kind kind,
                                                           const IndexSet* indexes) {
    PendingChange pending;
    std::vector<std::shared_ptr<Registration>> lapsed;
    {
        std::lock_guard lock(mutex_);
        if (registrations_.empty()) return pending;
        const auto me = std::this_thread::get_id();
        // Thread and key together make the test, so a nested setter of another key, or the same
        // key on another thread, is still announced.
        if (std::any_of(changing_.begin(), changing_.end(),
                        [&](const auto& c) { return c.first == me && c.second == key; }))
            return pending;
        const std::vector<std::string>* affected = object.objectClass().keysAffectedBy(key);
        for (auto it = registrations_.begin(); it != registrations_.end();) {
            auto& r = *it;
            if (r->lapsed()) {
                r->removed = true;
                lapsed.push_back(std::move(r));
                it = registrations_.erase(it);
                continue;
            }
            bool direct = r->key == key;
            bool derived = !direct && affected && std::find(affected->begin(), affected->end(), r->key) != affected->end();
            // Keys that derive from an array see a setting, whatever the array's own change.
            if (direct || derived) pending.entries_.push_back({r, direct ? kind : Kind::Setting, Value()});
            ++it;
        }
        if (pending.entries_.empty()) return pending;
        // Marked only once a matching registration is found; the early returns above leave info_
        // null, so their destructor has nothing to undo.
        changing_.emplace_back(me, std::string(key));
    }
    pending.info_ = this;
    pending.object_ = object.weak_from_this().lock();
    pending.key_ = std::string(key);
    if (indexes && isIndexed(kind)) pending.indexes_ = *indexes;

    // All old values are read before the first prior call, since an observer may alter the object.
    // Replacing index 1 of [a, b, c] gives the old value [b]; an insertion has none.
    ValueCache current(object);
    for (std::size_t i = 0; i < pending.entries_.size(); ++i) {
        auto& e = pending.entries_[i];
        if (!has(e.registration->options, ObservingOptions::Old)) continue;
        if (e.kind == Kind::Setting)
            e.oldValue = current(e.registration->property);
        else if (e.kind != Kind::Insertion)
            e.oldValue = elementsAt(current(e.registration->property), pending.indexes_);
    }
    for (std::size_t i = 0; i < pending.entries_.size(); ++i) {
        auto& e = pending.entries_[i];
        Registration& r = *e.registration;
        if (!has(r.options, ObservingOptions::Prior) || r.removed || r.lapsed()) continue;
        KeyValueChange change;
        change.kind = e.kind;
        change.oldValue = e.oldValue;
        if (isIndexed(e.kind)) change.indexes = pending.indexes_;
        change.isPrior = true;
        call(r, change);
    }
    return pending;
}

void ObservationInfo::didChange(Object& object, PendingChange& pending) {
    // The change is over before observers hear of it, so that one of them may change the key
    // again and be heard.
    auto entries = std::move(pending.entries_);
    IndexSet indexes = std::move(pending.indexes_);
    finishChange(pending.key_);
    pending.info_ = nullptr;
    auto keepObject = std::move(pending.object_);

    ValueCache current(object);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto& e = entries[i];
        Registration& r = *e.registration;
        if (r.removed || r.lapsed()) continue;
        KeyValueChange change;
        change.kind = e.kind;
        change.oldValue = std::move(e.oldValue);
        // Read from the property as it stands after the mutation: inserting b at index 1 of [a, c]
        // gives the new value [b]. A removal carries no new value.
        if (has(r.options, ObservingOptions::New)) {
            if (e.kind == Kind::Setting)
                change.newValue = current(r.property);
            else if (e.kind != Kind::Removal)
                change.newValue = elementsAt(current(r.property), indexes);
        }
        if (isIndexed(e.kind)) change.indexes = indexes;
        call(r, change);
    }
}

} // namespace pf
