#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/controllers/AlertAction.h"
#include "platform/ui/controllers/TransitioningDelegate.h"
#include "platform/ui/controllers/ViewController.h"

namespace pf {

class Button;
class Label;

// The platform's values.
enum class AlertControllerStyle { ActionSheet = 0, Alert = 1 };

// A message with buttons, presented modally over a dimmed screen: an alert is a card in the middle
// (two buttons side by side, more stacked), an action sheet a list of buttons at the bottom with
// the cancel button apart below it. A button dismisses the alert and then runs its action's
// handler; buttons of disabled actions take no touches.
class AlertController : public ViewController, public TransitioningDelegate {
public:
    static std::shared_ptr<AlertController> make(std::optional<std::string> title, std::optional<std::string> message,
                                                 AlertControllerStyle style);
    AlertController(std::optional<std::string> title, std::optional<std::string> message, AlertControllerStyle style);

    const std::optional<std::string>& alertTitle() const { return alertTitle_; }
    const std::optional<std::string>& message() const { return message_; }
    AlertControllerStyle preferredStyle() const { return style_; }

    // Actions show in the order added, a cancel action last (at the left of two side by side).
    // A second cancel action is a programming error (std::invalid_argument), as is adding an
    // action once the view has loaded.
    void addAction(const std::shared_ptr<AlertAction>& action);
    const std::vector<std::shared_ptr<AlertAction>>& actions() const { return actions_; }
    // The action whose title is bold; it must be one of the actions.
    const std::shared_ptr<AlertAction>& preferredAction() const { return preferred_; }
    void setPreferredAction(std::shared_ptr<AlertAction> action);

    // The button of an action (once the view has loaded), for the screen's own tests.
    std::shared_ptr<Button> buttonForAction(const AlertAction& action) const;
    // The part of the view that is drawn: the card of an alert, the group of a sheet's buttons.
    const std::shared_ptr<View>& cardView() const { return card_; }

    void loadView() override;
    void viewWillLayoutSubviews() override;

    // TransitioningDelegate: the alert presents itself.
    std::shared_ptr<AnimatedTransitioning> animationControllerForPresentedController(
        const std::shared_ptr<ViewController>& presented, const std::shared_ptr<ViewController>& presenting,
        const std::shared_ptr<ViewController>& source) override;
    std::shared_ptr<AnimatedTransitioning> animationControllerForDismissedController(
        const std::shared_ptr<ViewController>& dismissed) override;
    std::shared_ptr<PresentationController> presentationControllerForPresentedViewController(
        const std::shared_ptr<ViewController>& presented, const std::shared_ptr<ViewController>& presenting,
        const std::shared_ptr<ViewController>& source) override;

    static constexpr double AlertWidth = 270;
    static constexpr double ButtonHeight = 44;
    static constexpr double SheetButtonHeight = 57;
    static constexpr double SheetMargin = 8;

private:
    std::vector<std::shared_ptr<AlertAction>> orderedActions() const;
    void buttonTapped(const std::shared_ptr<AlertAction>& action);
    void layOutAlert(Size size);
    void layOutSheet(Size size);

    std::optional<std::string> alertTitle_, message_;
    AlertControllerStyle style_;
    std::vector<std::shared_ptr<AlertAction>> actions_;
    std::shared_ptr<AlertAction> preferred_;
    std::shared_ptr<View> card_, cancelCard_;
    std::shared_ptr<Label> titleLabel_, messageLabel_;
    std::vector<std::pair<std::shared_ptr<AlertAction>, std::shared_ptr<Button>>> buttons_;
    bool acted_ = false;
};

}  // namespace pf
