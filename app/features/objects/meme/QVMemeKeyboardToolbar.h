#pragma once

#include <memory>
#include <string>

#include "app/toolbars/bars/QVToolbar.h"
#include "platform/ui/widgets/Button.h"

// Told which of the meme keyboard's buttons was pressed.
class QVMemeDelegate {
public:
    virtual ~QVMemeDelegate() = default;
    virtual void memeTopButtonPressed() = 0;
    virtual void memeBottomButtonPressed() = 0;
    virtual void memeConfirmButtonPressed() = 0;
};

// The caption editor's keyboard bar, as high as the keyboard toolbar metric (40 points), black:
// "Top" 14 points in from the left, "Bottom" 29 points right of it (40 under vertical-compact
// and regular/regular traits), and the confirm button, 106 points wide and as high as the bar, at
// its right end. Top and Bottom are titled in the meme button font, in the meme button colour and,
// when selected, the highlighted one; exactly one of them is selected, Top after construction.
// A press of Top or Bottom tells the delegate (held weakly) first and then selects the button.
// Main thread only.
class QVMemeKeyboardToolbar : public QVToolbar, public QVMemeDelegate {
public:
    static constexpr double kTopButtonLeftInset = 14;
    static constexpr double kBottomButtonGap = 29;
    static constexpr double kBottomButtonWideGap = 40;
    static constexpr double kConfirmButtonWidth = 106;

    // The delegate is required (parameter assertion "buttonPressDelegate").
    static std::shared_ptr<QVMemeKeyboardToolbar> make(const std::shared_ptr<QVMemeDelegate>& buttonPressDelegate);
    explicit QVMemeKeyboardToolbar(const pf::Rect& frame);

    std::shared_ptr<QVMemeDelegate> buttonPressDelegate() const { return buttonPressDelegate_.lock(); }
    const std::shared_ptr<pf::Button>& topButton() const { return topButton_; }
    const std::shared_ptr<pf::Button>& bottomButton() const { return bottomButton_; }
    const std::shared_ptr<pf::Button>& confirmButton() const { return confirmButton_; }

    bool topButtonSelected() const { return topButtonSelected_; }
    void setTopButtonSelected(bool selected);

    // A custom button titled in the two colours, as wide as its title and as high as the bar, that
    // runs the action on touch up inside.
    std::shared_ptr<pf::Button> createButtonWithTitle(const std::string& title, void (QVMemeKeyboardToolbar::*action)());

    // QVMemeDelegate.
    void memeTopButtonPressed() override;
    void memeBottomButtonPressed() override;
    void memeConfirmButtonPressed() override;

private:
    void setInitialLayoutConstraints();

    std::weak_ptr<QVMemeDelegate> buttonPressDelegate_;
    bool topButtonSelected_ = true;
    std::shared_ptr<pf::Button> topButton_, bottomButton_, confirmButton_;
};
