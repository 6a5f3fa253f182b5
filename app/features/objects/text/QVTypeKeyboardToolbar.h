#pragma once

#include <memory>
#include <string>

#include "app/toolbars/bars/QVToolbar.h"
#include "platform/graphics/TextAttributes.h"
#include "platform/ui/widgets/Button.h"

namespace pf {
class Image;
}
class QVTypeAlignmentButton;

// Told which alignment button was pressed.
class QVTypeAlignmentButtonDelegate {
public:
    virtual ~QVTypeAlignmentButtonDelegate() = default;
    virtual void alignmentButtonPressed(QVTypeAlignmentButton& button) = 0;
};

// Told which alignment the user chose.
class QVTypeAlignmentDelegate {
public:
    virtual ~QVTypeAlignmentDelegate() = default;
    virtual void leftAlignButtonPressed() = 0;
    virtual void centerAlignButtonPressed() = 0;
    virtual void rightAlignButtonPressed() = 0;
};

// Told that editing is finished.
class QVTypeConfirmationDelegate {
public:
    virtual ~QVTypeConfirmationDelegate() = default;
    virtual void typeConfirmButtonPressed() = 0;
};

// Whether the alignment is one the type editor offers: left, centre or right.
bool qv_isTypeEditorAlignment(pf::TextAlignment alignment);

// A button that reports its touch-up-inside to its delegate (held weakly). A disabled button
// reports nothing.
class QVTypeAlignmentButton : public pf::Button {
public:
    static std::shared_ptr<QVTypeAlignmentButton> make(const pf::Rect& frame = pf::Rect::zero());
    explicit QVTypeAlignmentButton(const pf::Rect& frame = pf::Rect::zero());

    std::shared_ptr<QVTypeAlignmentButtonDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVTypeAlignmentButtonDelegate>& delegate) { delegate_ = delegate; }
    void informDelegate();

private:
    std::weak_ptr<QVTypeAlignmentButtonDelegate> delegate_;
};

// The keyboard's accessory bar of the type editor, as high as the keyboard toolbar metric (40
// points), black: three 30-point alignment buttons at its left end (left, centre, right; 10 points
// in, 22 points apart, 34 under vertical-compact and regular/regular traits) and the confirm
// button, 106 points wide and as high as the bar, at its right end. Pressing an alignment button
// selects it alone and tells the alignment delegate; the confirm button tells the confirmation
// delegate. Both delegates are held weakly. Right after creation all three alignment buttons are
// enabled and none is selected. Main thread only.
class QVTypeKeyboardToolbar : public QVToolbar,
                              public QVTypeAlignmentButtonDelegate,
                              public QVTypeAlignmentDelegate,
                              public QVTypeConfirmationDelegate {
public:
    static constexpr double kAlignmentButtonSide = 30;
    static constexpr double kAlignmentButtonsLeftInset = 10;
    static constexpr double kAlignmentButtonsGap = 22;
    static constexpr double kAlignmentButtonsWideGap = 34;
    static constexpr double kConfirmButtonWidth = 106;

    // Both delegates are required (parameter assertions "alignmentDelegate" and
    // "confirmationDelegate").
    static std::shared_ptr<QVTypeKeyboardToolbar> make(const std::shared_ptr<QVTypeAlignmentDelegate>& alignmentDelegate,
                                                       const std::shared_ptr<QVTypeConfirmationDelegate>& confirmationDelegate);
    explicit QVTypeKeyboardToolbar(const pf::Rect& frame);

    std::shared_ptr<QVTypeAlignmentDelegate> alignmentDelegate() const { return alignmentDelegate_.lock(); }
    std::shared_ptr<QVTypeConfirmationDelegate> confirmationDelegate() const { return confirmationDelegate_.lock(); }
    const std::shared_ptr<QVTypeAlignmentButton>& leftAlignButton() const { return leftAlignButton_; }
    const std::shared_ptr<QVTypeAlignmentButton>& centerAlignButton() const { return centerAlignButton_; }
    const std::shared_ptr<QVTypeAlignmentButton>& rightAlignButton() const { return rightAlignButton_; }
    const std::shared_ptr<pf::Button>& confirmButton() const { return confirmButton_; }

    // The bundle image "KeyboardIcon" + alignment word + "Align" + suffix.
    static std::shared_ptr<pf::Image> imageWithAlignment(const std::string& alignment, const std::string& suffix);
    std::shared_ptr<QVTypeAlignmentButton> createAlignmentButtonWithAlignment(const std::string& alignment);

    void enableAlignmentButtons();
    void disableAlignmentButtons();
    // Exactly the button of the alignment is selected afterwards; left, centre or right only
    // (parameter assertion).
    void selectButtonForAlignment(pf::TextAlignment alignment);

    // QVTypeAlignmentButtonDelegate: selects the pressed button, then tells the alignment
    // delegate. A button that is none of the three is a parameter assertion.
    void alignmentButtonPressed(QVTypeAlignmentButton& button) override;
    // QVTypeAlignmentDelegate: passed on without changing the selection.
    void leftAlignButtonPressed() override;
    void centerAlignButtonPressed() override;
    void rightAlignButtonPressed() override;
    // QVTypeConfirmationDelegate: passed on.
    void typeConfirmButtonPressed() override;

private:
    void setInitialLayoutConstraints();

    std::weak_ptr<QVTypeAlignmentDelegate> alignmentDelegate_;
    std::weak_ptr<QVTypeConfirmationDelegate> confirmationDelegate_;
    std::shared_ptr<QVTypeAlignmentButton> leftAlignButton_, centerAlignButton_, rightAlignButton_;
    std::shared_ptr<pf::Button> confirmButton_;
};
