/*
 * Pairs a key path with an action number, both settable after construction; the factories fill
 * them in one call.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/ClassDescription.h"

// A button or item action, named by its key path.
class QVButtonPressedEvent : public pf::Object {
    PF_CLASS(QVButtonPressedEvent, pf::Object)
public:
    // Written out because each number is also the position of the action's name in the source
    // file's table.
    enum : std::uint64_t { Selected = 0, Reset = 1, Toggled = 2, Deselected = 3 };

    PF_PROPERTY(std::string, keyPath, KeyPath)
    PF_PROPERTY(std::uint64_t, action, Action, 0)

    static std::shared_ptr<QVButtonPressedEvent> button(std::string keyPath, std::uint64_t action);
    // Shorthand for button() with Selected.
    static std::shared_ptr<QVButtonPressedEvent> buttonSelected(std::string keyPath);

    std::optional<std::string> actionName() const;
    std::string description() const override;
};
