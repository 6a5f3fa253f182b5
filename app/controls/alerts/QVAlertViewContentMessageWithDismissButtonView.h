#pragma once

#include <functional>
#include <memory>

#include "app/controls/alerts/QVAlertViewContentMessageView.h"
#include "platform/graphics/Image.h"
#include "platform/ui/widgets/Button.h"

// The message of an alert card with a close button in its top-left corner; the message sits
// lower to leave room for it.
class QVAlertViewContentMessageWithDismissButtonView : public QVAlertViewContentMessageView {
public:
    static constexpr double kTopInset = 48;
    static constexpr double kButtonSide = 30;
    static constexpr double kButtonOffset = 7;

    static std::shared_ptr<QVAlertViewContentMessageWithDismissButtonView> make();
    QVAlertViewContentMessageWithDismissButtonView();

    const std::shared_ptr<pf::Button>& button() const { return button_; }
    // Runs the action on touch-up-inside of the close button.
    void addAction(std::function<void()> action);
    void layoutSubviews() override;

    // The close button's cross, white on transparent, before it is tinted.
    static std::shared_ptr<pf::Image> rejectImage();

protected:
    double topInset() const override { return kTopInset; }

private:
    std::shared_ptr<pf::Button> button_;
};
