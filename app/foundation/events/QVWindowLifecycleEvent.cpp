/*
 * Creates window lifecycle events, describes them and compares them. An event is a type plus, for
 * three of the types, a payload: a frame, a trait collection or a split-screen mode. The type
 * decides which payload description and equality look at, while hash mixes in whatever is set. A
 * new type with a payload therefore needs a factory, a name and a case in both switches.
 */
#include "app/foundation/events/QVWindowLifecycleEvent.h"

#include <cstring>
#include <functional>
#include <string_view>

#include "app/foundation/events/QVEventNames.h"

namespace {
// Looked up by type, so the order must follow the numbering of the lifecycle types.
const char* const kWindowLifecycleEventLifecycleTypeNames[] = {"Window created",
                                  "Window destroyed",
                                  "Window became key",
                                  "Window resign key",
                                  "Window frame changed",
                                  "Window trait collection changed",
                                  "Window split-screen mode changed"};

// A hash of the frame's 32 bytes: x, y, width and height, in that order.
std::uint64_t hashOfFrame(const pf::Rect& frame) {
    const double parts[4] = {frame.origin.x, frame.origin.y, frame.size.width, frame.size.height};
    char bytes[sizeof parts];
    std::memcpy(bytes, parts, sizeof parts);
    // The length is passed explicitly because a double such as 1.0 contains zero bytes, where a C
    // string would end.
    return std::hash<std::string_view>()(std::string_view(bytes, sizeof bytes));
}

std::size_t hashOfTraits(const pf::TraitCollection& t) {
    // Traits are hashed through their text, so collections that compare equal must also describe
    // themselves alike.
    return std::hash<std::string>()(t.description());
}
}  // namespace

std::shared_ptr<QVWindowLifecycleEvent> QVWindowLifecycleEvent::event(std::uint64_t type) {
    // Only the type is set; the factories with a payload add theirs afterwards.
    auto event = std::make_shared<QVWindowLifecycleEvent>();
    event->setType(type);
    return event;
}

std::shared_ptr<QVWindowLifecycleEvent> QVWindowLifecycleEvent::frameChangedEvent(const pf::Rect& frame) {
    auto e = event(FrameChanged);
    e->setFrame(frame);
    // The hash is stored beside the frame and not worked out again in hash(), so code that sets
    // another frame must set this too.
    e->setFrameHash(hashOfFrame(frame));
    return e;
}

std::shared_ptr<QVWindowLifecycleEvent> QVWindowLifecycleEvent::traitCollectionChangedEvent(
    pf::TraitCollection traits) {
    auto e = event(TraitCollectionChanged);
    e->setTraitCollection(std::move(traits));
    return e;
}

std::shared_ptr<QVWindowLifecycleEvent> QVWindowLifecycleEvent::splitScreenModeChangedEvent(QVSplitScreenMode mode) {
    auto e = event(SplitScreenModeChanged);
    e->setSplitScreenMode(mode);
    return e;
}

std::optional<std::string> QVWindowLifecycleEvent::typeName() const {
    return qv_eventName(kWindowLifecycleEventLifecycleTypeNames, type());
}

std::string QVWindowLifecycleEvent::description() const {
    const std::string name = qv_textOrNull(typeName());
    switch (type()) {
        case FrameChanged:
            return name + " to " + qv_stringFromRect(frame());
        case TraitCollectionChanged:
            return name + " to " + (traitCollection_ ? traitCollection_->description() : "(null)");
        case SplitScreenModeChanged:
            return name + " to " + (splitScreenMode_ ? splitScreenMode_->description() : "(null)");
        default:
            return name;
    }
}

bool QVWindowLifecycleEvent::isEqual(const pf::Object& other) const {
    if (this == &other) return true;
    // The cast below is valid only once the class is known, so this check has to come first.
    if (!other.isKindOfClass(QVWindowLifecycleEvent::staticClass())) return false;
    return isEqualToWindowLifecycleEvent(static_cast<const QVWindowLifecycleEvent&>(other));
}

bool QVWindowLifecycleEvent::isEqualToWindowLifecycleEvent(const QVWindowLifecycleEvent& other) const {
    if (this == &other) return true;
    if (type() != other.type()) return false;
    switch (type()) {
        case FrameChanged:
            return frame() == other.frame();
        case TraitCollectionChanged:
            return traitCollection_ == other.traitCollection_;
        case SplitScreenModeChanged:
            return splitScreenMode_ == other.splitScreenMode_;
        default:
            // The other types carry no payload to compare, so two events of the same such type are
            // equal.
            return true;
    }
}

std::size_t QVWindowLifecycleEvent::hash() const {
    // Starts from the type and folds in each payload by XOR, so the order does not matter.
    // Equality ignores payloads foreign to the type but this does not, so an event should carry
    // only its own.
    std::size_t h = static_cast<std::size_t>(type()) ^ static_cast<std::size_t>(frameHash());
    if (traitCollection_) h ^= hashOfTraits(*traitCollection_);
    if (splitScreenMode_) h ^= splitScreenMode_->hash();
    return h;
}
