/*
 * Ties an interface item and an optional key to a shown or hidden state, and presents the change
 * as a duration event. Showing is the start and hiding is not, both under the item's name.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/foundation/events/QVDurationEvent.h"
#include "platform/runtime/ClassDescription.h"

// An element of the interface shown or hidden, with an optional detail chosen by the poster.
class QVVisibilityChangedEvent : public pf::Object, public QVDurationEvent {
    PF_CLASS(QVVisibilityChangedEvent, pf::Object)
public:
    // The values are positions in the item name table, so a new item needs its name at the same
    // place there.
    enum : std::uint64_t {
        ColorDrawer = 0,
        PhotoDrawer,
        Help,
        HelpFirstUse,
        MainMenu,
        ToolTip,
        StateBar,
        PresetsUserNew,
        Rating,
        Alert,
        TutorialMode
    };
    enum : std::uint64_t { Shown = 0, Hidden = 1 };

    PF_PROPERTY(std::uint64_t, item, Item, 0)
    PF_PROPERTY(std::optional<std::string>, key, Key)
    PF_PROPERTY(std::uint64_t, state, State, 0)

    static std::shared_ptr<QVVisibilityChangedEvent> screen(std::uint64_t item, std::optional<std::string> key,
                                                            std::uint64_t state);
    static std::shared_ptr<QVVisibilityChangedEvent> itemShown(std::uint64_t item);
    static std::shared_ptr<QVVisibilityChangedEvent> itemHidden(std::uint64_t item);
    // A key given here is kept even when empty; the overloads without one leave it unset.
    static std::shared_ptr<QVVisibilityChangedEvent> itemShown(std::uint64_t item, std::string key);
    static std::shared_ptr<QVVisibilityChangedEvent> itemHidden(std::uint64_t item, std::string key);

    std::optional<std::string> itemName() const;
    std::optional<std::string> stateName() const;
    std::string description() const override;
    std::string eventName() const override;
    // state defaults to 0, so an event with nothing set counts as the ColorDrawer being shown.
    bool isStart() const override { return state() == Shown; }
};
