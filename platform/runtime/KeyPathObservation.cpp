/*
 * Keeps a chain of links along a key path, each reacting to a change of one key. A change of an
 * inner key first rebuilds the links below it from the new value, then reaches the handler as a
 * change of the whole path; a change of the last key is passed on as it is. The object must be
 * owned by a shared_ptr, since it takes weak and shared references to itself.
 */
#include "platform/runtime/KeyPathObservation.h"

#include "platform/runtime/Object.h"

namespace pf {

KeyPathObservation::KeyPathObservation(std::vector<std::string> keys, ObservingOptions options, ChangeHandler handler)
    : keys_(std::move(keys)), options_(options), handler_(std::move(handler)) {}

// Initial is never asked of a link, so linking to a replaced object sends no extra notification.
ObservingOptions KeyPathObservation::linkOptions(std::size_t level) const {
    if (level + 1 == keys_.size()) {
        // The last link's changes are the path's changes.
        return static_cast<ObservingOptions>(static_cast<unsigned>(options_) &
                                             ~static_cast<unsigned>(ObservingOptions::Initial));
    }
    // An inner link needs the new object to move the links, and the old one to read the old value.
    ObservingOptions o = ObservingOptions::New | (options_ & ObservingOptions::Old);
    if (has(options_, ObservingOptions::Prior)) o = o | ObservingOptions::Prior;
    return o;
}

void KeyPathObservation::attach(std::size_t level, const Value& value) {
    // With three keys, a change of key 1 calls attach(2): links_[0], the link now firing, is kept
    // and the one on key 2 dropped.
    links_.resize(level - 1);
    Value current = value;
    std::weak_ptr<KeyPathObservation> weak = weak_from_this();
    for (std::size_t j = level; j < keys_.size(); ++j) {
        auto object = current.asObject();
        if (!object) break;
        // A strong reference here would let a link's handler keep its own owner alive.
        links_.push_back(object->observe(keys_[j], linkOptions(j), [weak, j](const KeyValueChange& change) {
            if (auto self = weak.lock()) self->linkChanged(j, change);
        }));
        if (j + 1 < keys_.size()) {
            auto next = object->valueForKey(keys_[j]);
            current = next ? *next : Value();
        }
    }
}

void KeyPathObservation::linkChanged(std::size_t level, const KeyValueChange& change) {
    // The handler may end this observation; keep it whole until the call returns.
    auto self = shared_from_this();
    if (level + 1 == keys_.size()) {
        handler_(change);
        return;
    }
    KeyValueChange pathChange;
    pathChange.isPrior = change.isPrior;
    if (has(options_, ObservingOptions::Old)) pathChange.oldValue = valueFrom(level + 1, change.oldValue);
    // A prior notice comes before the change, so the links stay where they are.
    if (!change.isPrior) {
        attach(level + 1, change.newValue);
        if (has(options_, ObservingOptions::New)) pathChange.newValue = valueFrom(level + 1, change.newValue);
    }
    handler_(pathChange);
}

Value KeyPathObservation::valueFrom(std::size_t level, Value value) const {
    for (std::size_t j = level; j < keys_.size(); ++j) {
        // Dictionaries are read through here, though attach() stops at them; a failed lookup gives
        // nil.
        if (auto object = value.asObject()) {
            auto next = object->valueForKey(keys_[j]);
            value = next ? *next : Value();
        } else if (auto dictionary = value.asDictionary()) {
            value = dictionary->get(Value(keys_[j]));
        } else {
            return Value();
        }
    }
    return value;
}

} // namespace pf
