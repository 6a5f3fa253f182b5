/*
 * Builds the bar above the type editor's keyboard and routes its touches. A touch on an alignment
 * button runs the button's action, which tells its delegate, the toolbar; the toolbar moves the
 * selection and then tells its own alignment delegate. The confirm button skips the selection and
 * goes straight to the confirmation delegate. The toolbar owns the buttons, while the links back
 * to the toolbar and out to its delegates are weak. Toolbars have to come from the factory,
 * because the constructor creates no buttons and the other methods use them unchecked.
 */
#include "app/features/objects/text/QVTypeKeyboardToolbar.h"

#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVAssert.h"
#include "app/features/objects/text/QVTextKeyboardConfirmButton.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/foundation/views/QVTraitsConstraints.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/widgets/BarButtonItem.h"

// Shared by the toolbar and the text view as the precondition of their selection methods, so both
// accept the same three values. Any other alignment gives false.
bool qv_isTypeEditorAlignment(pf::TextAlignment alignment) {
    return alignment == pf::TextAlignment::Left || alignment == pf::TextAlignment::Center ||
           alignment == pf::TextAlignment::Right;
}

// --- QVTypeAlignmentButton

std::shared_ptr<QVTypeAlignmentButton> QVTypeAlignmentButton::make(const pf::Rect& frame) {
    // The action needs a weak pointer to the finished button, which exists only after make_shared
    // has returned, so it is added here and not in the constructor. A button constructed directly
    // has no action and reports nothing by itself. The capture is weak because a strong one, kept
    // in the button's own action, would hold the button alive through itself.
    auto button = std::make_shared<QVTypeAlignmentButton>(frame);
    std::weak_ptr<QVTypeAlignmentButton> weak = button;
    button->addAction(
        [weak](pf::Control&, pf::Event*) {
            if (auto self = weak.lock()) self->informDelegate();
        },
        pf::ControlEventTouchUpInside);
    return button;
}

QVTypeAlignmentButton::QVTypeAlignmentButton(const pf::Rect& frame) : pf::Button(pf::ButtonType::Custom, frame) {}

void QVTypeAlignmentButton::informDelegate() {
    // Locking the weak pointer keeps the delegate alive for the length of the call. With no
    // delegate set, or one already destroyed, the press is dropped silently.
    if (auto d = delegate()) d->alignmentButtonPressed(*this);
}

// --- QVTypeKeyboardToolbar

std::shared_ptr<QVTypeKeyboardToolbar> QVTypeKeyboardToolbar::make(
    const std::shared_ptr<QVTypeAlignmentDelegate>& alignmentDelegate,
    const std::shared_ptr<QVTypeConfirmationDelegate>& confirmationDelegate) {
    MVParameterAssert(alignmentDelegate != nullptr, "alignmentDelegate");
    MVParameterAssert(confirmationDelegate != nullptr, "confirmationDelegate");
    // The height has to be in the frame from the start, because setInitialLayoutConstraints
    // derives the buttons' top offset from the bounds. The width can stay 0, since the horizontal
    // constraints hang on the bar's edges and not on a measured width.
    const double height = qv_keyboardToolbarHeight(*pf::Screen::mainScreen());
    auto toolbar = std::make_shared<QVTypeKeyboardToolbar>(pf::Rect::make(0, 0, 0, height));
    toolbar->alignmentDelegate_ = alignmentDelegate;
    toolbar->confirmationDelegate_ = confirmationDelegate;
    // These calls hand the toolbar to each button through shared_from_this, which works only once
    // a shared_ptr owns the toolbar. That is why they stand here and not in the constructor.
    toolbar->leftAlignButton_ = toolbar->createAlignmentButtonWithAlignment("Left");
    toolbar->centerAlignButton_ = toolbar->createAlignmentButtonWithAlignment("Center");
    toolbar->rightAlignButton_ = toolbar->createAlignmentButtonWithAlignment("Right");
    toolbar->confirmButton_ = qv_confirmButtonWithSize(pf::Size{0, 0});
    std::weak_ptr<QVTypeKeyboardToolbar> weak = toolbar;
    toolbar->confirmButton_->addAction(
        [weak](pf::Control&, pf::Event*) {
            if (auto self = weak.lock()) self->typeConfirmButtonPressed();
        },
        pf::ControlEventTouchUpInside);
    toolbar->setBarStyle(pf::BarStyle::Black);
    // The items follow the order on screen, and they are set before the constraints that tie the
    // buttons to the bar's own anchors.
    toolbar->setItems({pf::BarButtonItem::withCustomView(toolbar->leftAlignButton_),
                       pf::BarButtonItem::withCustomView(toolbar->centerAlignButton_),
                       pf::BarButtonItem::withCustomView(toolbar->rightAlignButton_),
                       pf::BarButtonItem::withCustomView(toolbar->confirmButton_)});
    toolbar->setInitialLayoutConstraints();
    toolbar->setClipsToBounds(true);
    return toolbar;
}

QVTypeKeyboardToolbar::QVTypeKeyboardToolbar(const pf::Rect& frame) : QVToolbar(frame) {}

std::shared_ptr<pf::Image> QVTypeKeyboardToolbar::imageWithAlignment(const std::string& alignment,
                                                                     const std::string& suffix) {
    // For example, "Left" with "Highlighted" asks for "KeyboardIconLeftAlignHighlighted". The
    // alignment word is thus part of a resource name and must not be localized or change its case.
    return MVImageLoader::sharedInstance()->imageNamed("KeyboardIcon" + alignment + "Align" + suffix);
}

std::shared_ptr<QVTypeAlignmentButton> QVTypeKeyboardToolbar::createAlignmentButtonWithAlignment(
    const std::string& alignment) {
    auto button = QVTypeAlignmentButton::make(pf::Rect::zero());
    button->setBackgroundImage(imageWithAlignment(alignment, ""), pf::ControlStateNormal);
    // One image serves both the selected and the highlighted state, so a button under the finger
    // already looks the way it will once it is selected.
    auto highlighted = imageWithAlignment(alignment, "Highlighted");
    button->setBackgroundImage(highlighted, pf::ControlStateSelected);
    button->setBackgroundImage(highlighted, pf::ControlStateHighlighted);
    // The button keeps this pointer weakly, so the toolbar owning the button makes no ownership
    // cycle.
    button->setDelegate(std::static_pointer_cast<QVTypeKeyboardToolbar>(shared_from_this()));
    return button;
}

void QVTypeKeyboardToolbar::setInitialLayoutConstraints() {
    // Centres the buttons vertically: a bar 40 points high gives (40 - 30) / 2 = 5. The value is
    // computed once and copied into the blocks, so a later change of the bar's height does not
    // move the buttons.
    const double top = (bounds().height() - kAlignmentButtonSide) / 2;
    auto left = leftAlignButton_, center = centerAlignButton_, right = rightAlignButton_;
    auto confirm = confirmButton_;
    // Constraints generated from the autoresizing masks would pin the initial zero frames and
    // conflict with the ones made below. The list's type is spelled out because the confirm
    // button's pointer type differs from the others and could not be deduced.
    for (const auto& view : std::initializer_list<std::shared_ptr<pf::View>>{left, center, right, confirm})
        (void)view->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto buttonSize = [](QVConstraintMaker& make, pf::View& button) {
        make.add(button.widthAnchor().constraintEqualToConstant(kAlignmentButtonSide));
        make.add(button.heightAnchor().constraintEqualToConstant(kAlignmentButtonSide));
    };
    // The left and confirm buttons stand alike under every trait collection.
    auto leftBlock = [this, left, top, buttonSize](QVConstraintMaker& make) {
        make.add(left->leftAnchor().constraintEqualTo(leftAnchor(), kAlignmentButtonsLeftInset));
        make.add(left->topAnchor().constraintEqualTo(topAnchor(), top));
        buttonSize(make, *left);
    };
    (void)qv_makeDefaultConstraints(*left, leftBlock, leftBlock, leftBlock);
    // Top and bottom are pinned in place of a fixed height, so this button follows the bar's
    // height, unlike the alignment buttons.
    auto confirmBlock = [this, confirm](QVConstraintMaker& make) {
        make.add(confirm->rightAnchor().constraintEqualTo(rightAnchor()));
        make.add(confirm->topAnchor().constraintEqualTo(topAnchor()));
        make.add(confirm->bottomAnchor().constraintEqualTo(bottomAnchor()));
        make.add(confirm->widthAnchor().constraintEqualToConstant(kConfirmButtonWidth));
    };
    (void)qv_makeDefaultConstraints(*confirm, confirmBlock, confirmBlock, confirmBlock);
    // The centre and right buttons follow their left neighbour, further apart held sideways and
    // on a tablet.
    auto follow = [this, top, buttonSize](const std::shared_ptr<pf::View>& button,
                                          const std::shared_ptr<pf::View>& neighbour, double gap) {
        // The returned block captures copies, because references to the parameters of the
        // enclosing lambda would dangle once it returns. With the narrow gap the buttons span 10
        // to 40, 62 to 92 and 114 to 144 points from the left; with the wide gap 10 to 40, 74 to
        // 104 and 138 to 168.
        return [this, button, neighbour, gap, top, buttonSize](QVConstraintMaker& make) {
            make.add(button->leftAnchor().constraintEqualTo(neighbour->rightAnchor(), gap));
            make.add(button->topAnchor().constraintEqualTo(topAnchor(), top));
            buttonSize(make, *button);
        };
    };
    (void)qv_makeDefaultConstraints(*center, follow(center, left, kAlignmentButtonsGap),
                                    follow(center, left, kAlignmentButtonsWideGap),
                                    follow(center, left, kAlignmentButtonsWideGap));
    (void)qv_makeDefaultConstraints(*right, follow(right, center, kAlignmentButtonsGap),
                                    follow(right, center, kAlignmentButtonsWideGap),
                                    follow(right, center, kAlignmentButtonsWideGap));
}

void QVTypeKeyboardToolbar::enableAlignmentButtons() {
    for (const auto& button : {leftAlignButton_, centerAlignButton_, rightAlignButton_}) button->setEnabled(true);
}

void QVTypeKeyboardToolbar::disableAlignmentButtons() {
    for (const auto& button : {leftAlignButton_, centerAlignButton_, rightAlignButton_}) button->setEnabled(false);
}

void QVTypeKeyboardToolbar::selectButtonForAlignment(pf::TextAlignment alignment) {
    // Without this check an alignment outside the three would match no button below and leave all
    // of them deselected.
    MVParameterAssert(qv_isTypeEditorAlignment(alignment),
                      "alignment == NSTextAlignmentLeft || alignment == NSTextAlignmentCenter || alignment == "
                      "NSTextAlignmentRight");
    leftAlignButton_->setSelected(alignment == pf::TextAlignment::Left);
    centerAlignButton_->setSelected(alignment == pf::TextAlignment::Center);
    rightAlignButton_->setSelected(alignment == pf::TextAlignment::Right);
}

void QVTypeKeyboardToolbar::alignmentButtonPressed(QVTypeAlignmentButton& button) {
    // The sender is recognized by its address. The selection changes before the delegate is told,
    // so a delegate that looks at the toolbar during the call finds the new state.
    if (&button == leftAlignButton_.get()) {
        selectButtonForAlignment(pf::TextAlignment::Left);
        leftAlignButtonPressed();
    } else if (&button == centerAlignButton_.get()) {
        selectButtonForAlignment(pf::TextAlignment::Center);
        centerAlignButtonPressed();
    } else if (&button == rightAlignButton_.get()) {
        selectButtonForAlignment(pf::TextAlignment::Right);
        rightAlignButtonPressed();
    } else {
        // createAlignmentButtonWithAlignment is public and makes this toolbar the delegate of
        // whatever it creates, so a fourth button made with it would end up here when pressed.
        MVParameterAssert(false, "Received delegate call from unrecognized button.");
    }
}

void QVTypeKeyboardToolbar::leftAlignButtonPressed() {
    // Called directly, this only forwards: the highlighted button stays as it was. Go through
    // alignmentButtonPressed when the selection should move too.
    if (auto d = alignmentDelegate()) d->leftAlignButtonPressed();
}

void QVTypeKeyboardToolbar::centerAlignButtonPressed() {
    if (auto d = alignmentDelegate()) d->centerAlignButtonPressed();
}

void QVTypeKeyboardToolbar::rightAlignButtonPressed() {
    if (auto d = alignmentDelegate()) d->rightAlignButtonPressed();
}

void QVTypeKeyboardToolbar::typeConfirmButtonPressed() {
    if (auto d = confirmationDelegate()) d->typeConfirmButtonPressed();
}
