#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/feature/collections/QVCategory.h"
#include "platform/graphics/Color.h"
#include "platform/ui/widgets/Button.h"

// The button row of an alert card. Each arrangement knows its own buttons; texts and actions for
// identifiers it does not have are ignored, and it has no text for them.
class QVAlertViewButtonView {
public:
    static constexpr double kButtonHeight = 40;

    virtual ~QVAlertViewButtonView() = default;
    virtual std::optional<std::string> textForButton(std::uint64_t button) const = 0;
    virtual void setTextForButton(std::optional<std::string> text, std::uint64_t button) = 0;
    // Runs the action on touch-up-inside of the button.
    virtual void addActionToButton(std::function<void()> action, std::uint64_t button) = 0;
    // The height the arrangement takes.
    virtual double preferredHeight() const = 0;
};

// A button of an alert card: centred title in the alert button font, one background colour
// normally and another while highlighted or selected.
std::shared_ptr<pf::Button> qv_makeAlertButton(const pf::Color& normal, const pf::Color& highlighted);
// The background colour a button shows in the state (none without a background).
std::optional<pf::Color> qv_alertButtonBackgroundColor(const pf::Button& button, std::uint32_t state);
