/*
 * Builds an alert or action sheet from a list of actions, shows it through its own transition and
 * runs the chosen action once it has left. Actions are collected first; loadView then turns them
 * into buttons once, and buttons_ keeps the pairs in display order for the layout passes. An alert
 * from make is its own transitioning delegate, so it supplies the dimming controller and the
 * animators defined here. A tap goes from the button to buttonTapped, which performs the action in
 * the dismissal's completion. Add the actions, then choose the preferred one, then present.
 */
#include "platform/ui/controllers/AlertController.h"

#include <algorithm>
#include <stdexcept>

#include "platform/ui/controllers/AnimatedTransitioning.h"
#include "platform/ui/widgets/Button.h"
#include "platform/ui/widgets/Label.h"
#include "platform/ui/controllers/PresentationController.h"
#include "platform/ui/controllers/TransitionContext.h"
#include "platform/ui/controllers/TransitionCoordinator.h"
#include "platform/ui/views/View.h"

namespace pf {

namespace {

constexpr double kPadding = 16;
constexpr double kCornerRadius = 13;
const Color kCardColor = Color::grey(0.97);
const Color kSeparatorColor = Color::grey(0.8);
const Color kTintColor = Color::rgba(0, 0.478, 1);
const Color kDestructiveColor = Color::rgba(1, 0.231, 0.188);
const Color kDimmingColor = Color::grey(0, 0.4);

// Dims what lies under the alert while it shows.
class AlertPresentationController final : public PresentationController {
public:
    using PresentationController::PresentationController;

    // The dimming view goes in at index 0 so that it lies beneath the presented view. It starts at
    // alpha 0 and is raised alongside the transition, so the screen darkens in step with the card.
    void presentationTransitionWillBegin() override {
        const auto& container = containerView();
        dimming_ = View::make(container->bounds());
        dimming_->setBackgroundColor(kDimmingColor);
        dimming_->setAlpha(0);
        container->insertSubview(dimming_, 0);
        alongside([this] { dimming_->setAlpha(1); });
    }
    // A cancelled presentation leaves no alert to dim for; after a completed one the view stays
    // until the dismissal ends.
    void presentationTransitionDidEnd(bool completed) override {
        if (!completed && dimming_) dimming_->removeFromSuperview();
    }
    // Relies on presentationTransitionWillBegin having made the dimming view.
    void dismissalTransitionWillBegin() override {
        alongside([this] { dimming_->setAlpha(0); });
    }
    // A cancelled dismissal keeps the view, since the alert is still on screen.
    void dismissalTransitionDidEnd(bool completed) override {
        if (completed && dimming_) dimming_->removeFromSuperview();
    }
    // Replaces the base class's version, so the frame is kept during a dismissal too; the animator
    // then changes only alpha and is not disturbed. The superview test leaves the presented view
    // alone until it is in the container.
    void containerViewWillLayoutSubviews() override {
        if (dimming_) dimming_->setFrame(containerView()->bounds());
        if (auto view = presentedView(); view && view->superview() == containerView())
            view->setFrame(frameOfPresentedViewInContainerView());
    }

private:
    // Runs the change within the presented controller's transition if a coordinator accepts it.
    // With no controller, no coordinator or a refusal it is applied at once, so the dimming still
    // reaches its end value.
    void alongside(std::function<void()> change) {
        auto presented = presentedViewController();
        auto coordinator = presented ? presented->transitionCoordinator() : nullptr;
        if (!coordinator || !coordinator->animateAlongsideTransition([change](TransitionContext&) { change(); }))
            View::performWithoutAnimation(change);
    }

    std::shared_ptr<View> dimming_;
};

// An alert fades in while its card settles from a little larger; an action sheet rises from the
// bottom edge. Both fade out when dismissed.
class AlertAnimator final : public AnimatedTransitioning {
public:
    AlertAnimator(bool presenting, bool sheet) : presenting_(presenting), sheet_(sheet) {}

    double transitionDuration(const TransitionContext*) const override { return presenting_ ? 0.25 : 0.2; }

    void animateTransition(const std::shared_ptr<TransitionContext>& context) override {
        // The block holds the context until the animation is over. It ignores the animation's own
        // flag: the context's cancelled state decides what is reported.
        auto done = [context](bool) { context->completeTransition(!context->transitionWasCancelled()); };
        // An unanimated transition takes the same path with a duration of 0, so it too ends
        // through the completion block.
        const double duration = context->isAnimated() ? transitionDuration(context.get()) : 0;
        if (!presenting_) {
            auto from = context->viewForKey(TransitionKey::From);
            View::animateWithDuration(
                duration, [&] { from->setAlpha(0); }, done);
            return;
        }
        auto controller = std::dynamic_pointer_cast<AlertController>(context->viewControllerForKey(TransitionKey::To));
        auto to = context->viewForKey(TransitionKey::To);
        const auto& container = context->containerView();
        std::shared_ptr<View> card = controller ? controller->cardView() : nullptr;
        const double height = container->bounds().height();
        // Sets the starting state with animation off. Layout comes before the transforms, so that
        // the card has its size and centre before the animation starts and its contents do not
        // slide into place during it.
        View::performWithoutAnimation([&] {
            to->setFrame(context->finalFrameForViewController(controller.get()));
            container->addSubview(to);
            to->layoutIfNeeded();
            // A sheet starts one container height lower, 844 points down in a container 844 high,
            // so it begins out of sight and needs no fade.
            if (sheet_)
                to->setTransform(AffineTransform::makeTranslation(0, height));
            else
                to->setAlpha(0);
            // At 1.15 a card 270 wide starts out 310.5 wide.
            if (card && !sheet_) card->setTransform(AffineTransform::makeScale(1.15, 1.15));
        });
        View::animateWithDuration(
            duration,
            [&] {
                // Set for both styles: a property that the starting state left alone already has
                // its end value and does not move.
                to->setAlpha(1);
                to->setTransform(AffineTransform::identity());
                if (card) card->setTransform(AffineTransform::identity());
            },
            done);
    }

private:
    bool presenting_, sheet_;
};

std::shared_ptr<Label> makeLabel(const std::string& text, const Font& font) {
    auto label = Label::make();
    label->setText(text);
    label->setFont(font);
    // Zero means no limit on lines, so long text wraps and layOutHeader can measure its full
    // height.
    label->setNumberOfLines(0);
    label->setTextAlignment(TextAlignment::Center);
    return label;
}

// Must stay a plain view: the layout passes find old separators by their being neither a label nor
// a button.
std::shared_ptr<View> separator(const Rect& frame) {
    auto line = View::make(frame);
    line->setBackgroundColor(kSeparatorColor);
    return line;
}

}  // namespace

std::shared_ptr<AlertController> AlertController::make(std::optional<std::string> title,
                                                       std::optional<std::string> message, AlertControllerStyle style) {
    auto alert = std::make_shared<AlertController>(std::move(title), std::move(message), style);
    // Set here and not in the constructor because it needs the shared pointer, which exists only
    // after construction.
    alert->setTransitioningDelegate(alert);
    return alert;
}

AlertController::AlertController(std::optional<std::string> title, std::optional<std::string> message,
                                 AlertControllerStyle style)
    : alertTitle_(std::move(title)), message_(std::move(message)), style_(style) {
    setModalPresentationStyle(ModalPresentationStyle::Custom);
}

void AlertController::addAction(const std::shared_ptr<AlertAction>& action) {
    if (!action) throw std::invalid_argument("AlertController: cannot add a null action");
    // loadView makes the buttons once, so an action added later would get none.
    if (isViewLoaded()) throw std::invalid_argument("AlertController: actions are added before the alert shows");
    // orderedActions has a single slot for the cancel action; a second would overwrite the first,
    // which would then have no button.
    if (action->style() == AlertActionStyle::Cancel &&
        std::any_of(actions_.begin(), actions_.end(), [](auto& a) { return a->style() == AlertActionStyle::Cancel; }))
        throw std::invalid_argument("AlertController: an alert has at most one cancel action");
    actions_.push_back(action);
}

// Null clears the preference. Any other action must have been added before; it is matched by
// identity, so an equal title is not enough.
void AlertController::setPreferredAction(std::shared_ptr<AlertAction> action) {
    if (action && std::find(actions_.begin(), actions_.end(), action) == actions_.end())
        throw std::invalid_argument("AlertController: the preferred action must be one of the alert's actions");
    preferred_ = std::move(action);
}

// Takes the cancel action out and puts it back in its place, while the others keep the order in
// which they were added. In an alert, Save and Cancel become Cancel, Save; Cancel, Delete and Save
// become Delete, Save, Cancel.
std::vector<std::shared_ptr<AlertAction>> AlertController::orderedActions() const {
    std::vector<std::shared_ptr<AlertAction>> ordered;
    std::shared_ptr<AlertAction> cancel;
    // The conditional picks the target of the assignment: the cancel slot or a new element at the
    // end. Only the chosen side is evaluated, so a cancel action leaves no empty element behind.
    for (const auto& a : actions_) (a->style() == AlertActionStyle::Cancel ? cancel : ordered.emplace_back()) = a;
    if (cancel) {
        // Two buttons side by side put cancel on the left; everywhere else it comes last.
        if (style_ == AlertControllerStyle::Alert && actions_.size() == 2)
            ordered.insert(ordered.begin(), cancel);
        else
            ordered.push_back(cancel);
    }
    return ordered;
}

// Compares addresses. Before loadView the list is empty and the answer is null.
std::shared_ptr<Button> AlertController::buttonForAction(const AlertAction& action) const {
    for (const auto& [a, button] : buttons_)
        if (a.get() == &action) return button;
    return nullptr;
}

void AlertController::loadView() {
    // Only a starting size: the animator sets the real frame and the mask lets the root follow its
    // container.
    auto root = View::make(Rect::make(0, 0, 320, 480));
    root->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    card_ = View::make();
    card_->setBackgroundColor(kCardColor);
    card_->layer()->setCornerRadius(kCornerRadius);
    card_->setClipsToBounds(true);
    root->addSubview(card_);
    // Without a title or message the label stays null, and layOutHeader leaves no room for it.
    if (alertTitle_) card_->addSubview(titleLabel_ = makeLabel(*alertTitle_, Font::withName("DejaVuSans-Bold", 17)));
    if (message_) card_->addSubview(messageLabel_ = makeLabel(*message_, Font::defaultFont(13)));

    for (const auto& action : orderedActions()) {
        auto button = Button::make(ButtonType::Custom);
        button->setTitle(action->title(), ControlStateNormal);
        // The cancel action is bold only while no action is preferred. The choice is made once,
        // here.
        const bool bold = action == preferred_ || (action->style() == AlertActionStyle::Cancel && !preferred_);
        button->titleLabel()->setFont(bold ? Font::withName("DejaVuSans-Bold", 17) : Font::defaultFont(17));
        button->setTitleColor(action->style() == AlertActionStyle::Destructive ? kDestructiveColor : kTintColor,
                              ControlStateNormal);
        button->setTitleColor(Color::grey(0.6), ControlStateDisabled);
        button->setEnabled(action->isEnabled());
        // The button keeps this block and the alert keeps the button, so a strong pointer back to
        // the alert would form a cycle and neither would be freed.
        std::weak_ptr<AlertController> weakSelf = std::static_pointer_cast<AlertController>(shared_from_this());
        button->addAction(
            [weakSelf, action](Control&, Event*) {
                if (auto alert = weakSelf.lock()) alert->buttonTapped(action);
            },
            ControlEventTouchUpInside);
        // The action stores this observer, and the button's block holds the action. Strong
        // pointers here would therefore keep action and button alive through each other.
        std::weak_ptr<Button> weakButton = button;
        std::weak_ptr<AlertAction> weakAction = action;
        action->setEnabledObserver([weakButton, weakAction] {
            auto b = weakButton.lock();
            auto a = weakAction.lock();
            if (b && a) b->setEnabled(a->isEnabled());
        });
        // The cancel button of a sheet gets a card of its own. layOutSheet relies on the button
        // being that card's first subview, and on its superview to leave it out of the main card.
        const bool apart = style_ == AlertControllerStyle::ActionSheet && action->style() == AlertActionStyle::Cancel;
        if (apart) {
            cancelCard_ = View::make();
            cancelCard_->setBackgroundColor(Color::white());
            cancelCard_->layer()->setCornerRadius(kCornerRadius);
            cancelCard_->setClipsToBounds(true);
            cancelCard_->addSubview(button);
            root->addSubview(cancelCard_);
        } else {
            card_->addSubview(button);
        }
        buttons_.emplace_back(action, button);
    }
    setView(root);
}

void AlertController::viewWillLayoutSubviews() {
    const Size size = view()->bounds().size;
    if (style_ == AlertControllerStyle::Alert)
        layOutAlert(size);
    else
        layOutSheet(size);
}

namespace {

// Stacks the title and message from the top of a card of the width; the height they take.
double layOutHeader(const std::shared_ptr<Label>& title, const std::shared_ptr<Label>& message, double width) {
    // With a title 21 high and a message 16 high, the title spans 20 to 41, the message 45 to 61,
    // and the result is 81. With neither, the result is 0 and the buttons start at the top.
    double y = 0;
    const double textWidth = width - 2 * kPadding;
    for (const auto& label : {title, message}) {
        if (!label) continue;
        y += y == 0 ? kPadding + 4 : 4;
        // The huge height leaves the width alone to decide the wrapping; rounding up keeps a
        // fraction of a point from cutting off the last line.
        const Size s = label->sizeThatFits({textWidth, 1e6});
        label->setFrame(Rect::make(kPadding, y, textWidth, std::ceil(s.height)));
        y += std::ceil(s.height);
    }
    return y == 0 ? 0 : y + kPadding + 4;
}

}  // namespace

void AlertController::layOutAlert(Size size) {
    const double width = AlertWidth;
    double y = layOutHeader(titleLabel_, messageLabel_, width);
    // Separators are rebuilt on each pass; they are the card's only plain views besides the labels.
    for (const auto& sub : std::vector(card_->subviews()))
        if (sub != titleLabel_ && sub != messageLabel_ && !dynamic_cast<Button*>(sub.get())) sub->removeFromSuperview();
    // Two buttons share a row, 135 wide each, so under a header of 81 the card is 125 high. Any
    // other number is stacked: three give 81 + 3 * 44 = 213.
    if (buttons_.size() == 2) {
        card_->addSubview(separator(Rect::make(0, y, width, 0.5)));
        for (std::size_t i = 0; i < 2; ++i)
            buttons_[i].second->setFrame(Rect::make(i * width / 2, y, width / 2, ButtonHeight));
        card_->addSubview(separator(Rect::make(width / 2, y, 0.5, ButtonHeight)));
        y += ButtonHeight;
    } else {
        for (auto& [action, button] : buttons_) {
            card_->addSubview(separator(Rect::make(0, y, width, 0.5)));
            button->setFrame(Rect::make(0, y, width, ButtonHeight));
            y += ButtonHeight;
        }
    }
    // Bounds and centre are independent of the transform, so a layout pass is right even while the
    // animator has the card scaled; setting the frame would not be.
    card_->setBounds(Rect::make(0, 0, width, y));
    card_->setCenter({size.width / 2, size.height / 2});
}

// Works upwards from the bottom edge. In 390 by 844 the width is 374 and the cancel card spans 779
// to 836, which leaves bottom at 771; two more buttons without a header take 114, so the main card
// starts at 657.
void AlertController::layOutSheet(Size size) {
    const double width = std::max(0.0, size.width - 2 * SheetMargin);
    double bottom = size.height - SheetMargin;
    if (cancelCard_) {
        cancelCard_->setFrame(Rect::make(SheetMargin, bottom - SheetButtonHeight, width, SheetButtonHeight));
        cancelCard_->subviews().front()->setFrame(Rect::make(0, 0, width, SheetButtonHeight));
        bottom -= SheetButtonHeight + SheetMargin;
    }
    for (const auto& sub : std::vector(card_->subviews()))
        if (sub != titleLabel_ && sub != messageLabel_ && !dynamic_cast<Button*>(sub.get())) sub->removeFromSuperview();
    double y = layOutHeader(titleLabel_, messageLabel_, width);
    for (auto& [action, button] : buttons_) {
        if (button->superview() != card_) continue;
        // No line at the very top of the card when there is no header.
        if (y > 0) card_->addSubview(separator(Rect::make(0, y, width, 0.5)));
        button->setFrame(Rect::make(0, y, width, SheetButtonHeight));
        y += SheetButtonHeight;
    }
    // With only a cancel action and no text the main card would be empty, so it is hidden.
    card_->setHidden(y == 0);
    card_->setFrame(Rect::make(SheetMargin, bottom - y, width, y));
}

void AlertController::buttonTapped(const std::shared_ptr<AlertAction>& action) {
    // acted_ is set before the dismissal starts, so a second tap while the alert fades does
    // nothing. A tap on a disabled action returns before that and leaves the other buttons
    // working.
    if (acted_ || !action->isEnabled()) return;
    acted_ = true;
    auto keep = std::static_pointer_cast<AlertController>(shared_from_this());
    // The completion holds the alert, which therefore lives until the handler has run. An alert
    // that nobody presented has nothing to dismiss and performs the action directly.
    if (presentingViewController())
        dismissViewController(true, [keep, action] { action->perform(); });
    else
        action->perform();
}

std::shared_ptr<AnimatedTransitioning> AlertController::animationControllerForPresentedController(
    const std::shared_ptr<ViewController>&, const std::shared_ptr<ViewController>&,
    const std::shared_ptr<ViewController>&) {
    return std::make_shared<AlertAnimator>(true, style_ == AlertControllerStyle::ActionSheet);
}

std::shared_ptr<AnimatedTransitioning> AlertController::animationControllerForDismissedController(
    const std::shared_ptr<ViewController>&) {
    return std::make_shared<AlertAnimator>(false, style_ == AlertControllerStyle::ActionSheet);
}

std::shared_ptr<PresentationController> AlertController::presentationControllerForPresentedViewController(
    const std::shared_ptr<ViewController>& presented, const std::shared_ptr<ViewController>& presenting,
    const std::shared_ptr<ViewController>&) {
    return std::make_shared<AlertPresentationController>(presented, presenting);
}

}  // namespace pf
