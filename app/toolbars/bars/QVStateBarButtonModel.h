#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/Model.h"

// The buttons a state bar can show, by which screens address them. The value is also the
// button's view tag.
enum QVStateBarItem : std::uint64_t {
    QVStateBarItemUndo = 1,
    QVStateBarItemRedo = 2,
    QVStateBarItemTrash = 3,
    QVStateBarItemFlatten = 4,
    QVStateBarItemAdd = 5,
    QVStateBarItemCompare = 6,
    QVStateBarItemTutorial = 7,
};

// The two kinds of bar: the regular one (undo to compare) and the tutorial one (its single button).
enum QVStateBarGroup : std::uint64_t {
    QVStateBarGroupRegular = 0,
    QVStateBarGroupTutorial = 1,
};

class QVStateBarButtonModel;
// A group's buttons by item type; iterated in ascending type order, which fixes the order the
// bar creates its buttons in and meets equal-priority items in.
using QVStateBarButtonTable = std::map<std::uint64_t, std::shared_ptr<const QVStateBarButtonModel>>;

// How one state bar button looks and where it goes. Slots 1 to 3 count from the bar's left edge
// and 4 to 6 from its right edge; of several shown buttons that share a slot the one with the
// highest priority is visible.
class QVStateBarButtonModel : public pf::Model {
    PF_CLASS(QVStateBarButtonModel, pf::Model)
public:
    // Key of the events posted for the item.
    PF_READONLY_PROPERTY(std::string, name, Name)
    PF_READONLY_PROPERTY(std::string, imageName, ImageName)
    // For the highlighted and selected states; most items have none.
    PF_READONLY_PROPERTY(std::optional<std::string>, highlightedImageName, HighlightedImageName)
    PF_READONLY_PROPERTY(std::uint64_t, type, Type, 0)
    PF_READONLY_PROPERTY(std::uint64_t, defaultPosition, DefaultPosition, 0)
    PF_READONLY_PROPERTY(std::uint64_t, priority, Priority, 0)
    // Reports touch-down and touch-up instead of presses (the compare button, held to compare).
    PF_READONLY_PROPERTY(bool, capturesTouchEvents, CapturesTouchEvents, false)

    // The group tables, built once per process on first use and shared by every bar of the group.
    static const QVStateBarButtonTable& regularBarButtons();
    static const QVStateBarButtonTable& tutorialBarButtons();
    // Group 0 or 1; any other value raises (invalid argument).
    static const QVStateBarButtonTable& barButtonsForGroup(std::uint64_t group);
};
