#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/foundation/appearance/QVSplitScreenMode.h"
#include "platform/graphics/Rect.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/ui/layout/TraitCollection.h"

// The application window's life: created, destroyed, key or not, and changes of its frame, its
// traits and its split-screen mode. Unlike the other events these compare by value, so that a
// poster can tell a change from a repeat.
class QVWindowLifecycleEvent : public pf::Object {
    PF_CLASS(QVWindowLifecycleEvent, pf::Object)
public:
    enum : std::uint64_t {
        Created = 0,
        Destroyed,
        BecameKey,
        ResignKey,
        FrameChanged,
        TraitCollectionChanged,
        SplitScreenModeChanged
    };

    PF_PROPERTY(std::uint64_t, type, Type, 0)
    PF_PROPERTY(pf::Rect, frame, Frame)
    PF_PROPERTY(std::uint64_t, frameHash, FrameHash, 0)

    const std::optional<pf::TraitCollection>& traitCollection() const { return traitCollection_; }
    void setTraitCollection(std::optional<pf::TraitCollection> traits) { traitCollection_ = std::move(traits); }
    const std::optional<QVSplitScreenMode>& splitScreenMode() const { return splitScreenMode_; }
    void setSplitScreenMode(std::optional<QVSplitScreenMode> mode) { splitScreenMode_ = mode; }

    static std::shared_ptr<QVWindowLifecycleEvent> event(std::uint64_t type);
    static std::shared_ptr<QVWindowLifecycleEvent> frameChangedEvent(const pf::Rect& frame);
    static std::shared_ptr<QVWindowLifecycleEvent> traitCollectionChangedEvent(pf::TraitCollection traits);
    static std::shared_ptr<QVWindowLifecycleEvent> splitScreenModeChangedEvent(QVSplitScreenMode mode);

    std::optional<std::string> typeName() const;
    std::string description() const override;
    bool isEqual(const pf::Object& other) const override;
    bool isEqualToWindowLifecycleEvent(const QVWindowLifecycleEvent& other) const;
    std::size_t hash() const override;

private:
    std::optional<pf::TraitCollection> traitCollection_;
    std::optional<QVSplitScreenMode> splitScreenMode_;
};
