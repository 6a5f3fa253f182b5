/*
 * Keeps a stack of view controllers and shows the last one between a navigation bar and a toolbar.
 * Pushes, pops and stack replacements change stack_ first and then run transition, which slides
 * the two screens and ends in finishTransition. The left edge pan moves the same two views by hand
 * and changes stack_ only once the pop is decided and its animation is over. showing_ is the
 * screen on display, which during a transition can differ from the top of the stack, and
 * transitioning_ keeps a second change from starting meanwhile.
 */
#include "platform/ui/containers/NavigationController.h"

#include <algorithm>
#include <stdexcept>

#include "platform/foundation/LogSink.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/containers/NavigationItem.h"
#include "platform/ui/input/ScreenEdgePanGestureRecognizer.h"

namespace pf {

// With nothing to pop (or a transition under way) the edge pan fails at once, and the content
// keeps its touches.
class NavigationController::EdgePanGate final : public GestureRecognizerDelegate {
public:
    explicit EdgePanGate(std::weak_ptr<NavigationController> owner) : owner_(std::move(owner)) {}
    bool gestureRecognizerShouldBegin(GestureRecognizer&) override {
        auto owner = owner_.lock();
        return owner && owner->stack_.size() >= 2 && !owner->transitioning_;
    }

private:
    // Weak because the controller owns the gate through edgePanGate_; a shared pointer here would
    // keep both alive for good.
    std::weak_ptr<NavigationController> owner_;
};

std::shared_ptr<NavigationController> NavigationController::make(std::shared_ptr<ViewController> root,
                                                                 std::shared_ptr<Toolbar> toolbar) {
    return std::make_shared<NavigationController>(std::move(root), std::move(toolbar));
}

NavigationController::NavigationController(std::shared_ptr<ViewController> root, std::shared_ptr<Toolbar> toolbar)
    : bar_(NavigationBar::make()), toolbar_(toolbar ? std::move(toolbar) : Toolbar::make()) {
    if (!root) throw std::invalid_argument("NavigationController: a root controller is needed");
    // The root is only stored here and becomes a child in loadView. From now on the stack is never
    // empty, which popToRootViewController relies on when it reads the front.
    stack_.push_back(std::move(root));
}

void NavigationController::adopt(const std::shared_ptr<ViewController>& controller) {
    // Makes repeated calls harmless, so loadView and setViewControllers can run over the whole
    // stack.
    if (controller->parentViewController().get() == this) return;
    addChildViewController(controller);
    controller->didMoveToParentViewController(this);
}

void NavigationController::dismiss(const std::shared_ptr<ViewController>& controller) {
    if (controller->parentViewController().get() != this) return;
    controller->willMoveToParentViewController(nullptr);
    // A view that was placed elsewhere in the meantime is not pulled out of its new parent.
    if (controller->isViewLoaded() && controller->viewIfLoaded()->superview() == container_)
        controller->viewIfLoaded()->removeFromSuperview();
    controller->removeFromParentViewController();
}

Rect NavigationController::contentFrame() const {
    if (!isViewLoaded()) return Rect::zero();
    const Rect b = viewIfLoaded()->bounds();
    const double top = barHidden_ ? 0 : NavigationBar::Height;
    const double bottom = toolbarHidden_ ? 0 : Toolbar::DefaultHeight;
    // With the bar shown and the toolbar hidden, a 320 by 480 view leaves 320 by 436 starting at y
    // 44. The height stops at 0 when the view is shorter than its bars.
    return Rect::make(0, top, b.width(), std::max(0.0, b.height() - top - bottom));
}

double NavigationController::barsCoveringTop() const {
    return barHidden_ ? 0 : NavigationBar::Height;
}

double NavigationController::barsCoveringBottom() const {
    return toolbarHidden_ ? 0 : Toolbar::DefaultHeight;
}

void NavigationController::loadView() {
    auto root = View::make(Screen::mainScreen()->bounds());
    root->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    root->setClipsToBounds(true);
    root->setBackgroundColor(Color::white());
    container_ = View::make(root->bounds());
    container_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    // The container goes in first so that both bars lie above the sliding screens.
    root->addSubview(container_);
    root->addSubview(bar_);
    root->addSubview(toolbar_);
    // The closures below are held by objects this controller owns, so they capture it weakly to
    // avoid a cycle.
    std::weak_ptr<NavigationController> weak = std::static_pointer_cast<NavigationController>(shared_from_this());
    edgePan_ = ScreenEdgePanGestureRecognizer::make(RectEdgeLeft, [weak](GestureRecognizer&) {
        if (auto self = weak.lock()) self->handleEdgePan();
    });
    edgePanGate_ = std::make_shared<EdgePanGate>(weak);
    edgePan_->setDelegate(edgePanGate_);
    root->addGestureRecognizer(edgePan_);
    bar_->setBackAction([weak] {
        if (auto self = weak.lock()) self->popViewController(true);
    });
    // Must come before the top screen is placed: contentFrame answers a zero rectangle until the
    // view is loaded.
    setView(root);
    // Controllers pushed before the view was loaded are children already and are skipped by adopt;
    // the root given to the constructor is taken in here.
    for (const auto& c : stack_) adopt(c);
    auto top = topViewController();
    top->view()->setFrame(contentFrame());
    container_->addSubview(top->view());
    showing_ = top;
    showTopItems();
}

void NavigationController::viewDidLayoutSubviews() {
    const Rect b = view()->bounds();
    bar_->setFrame(Rect::make(0, 0, b.width(), NavigationBar::Height));
    bar_->setHidden(barHidden_);
    toolbar_->setFrame(Rect::make(0, b.height() - Toolbar::DefaultHeight, b.width(), Toolbar::DefaultHeight));
    toolbar_->setHidden(toolbarHidden_);
    // During a transition the frames belong to the slide or to the finger, and a layout pass would
    // make the top screen jump; finishTransition sets the final frame from the bars as they are
    // then.
    if (!transitioning_)
        if (auto top = topViewController(); top && top->isViewLoaded()) top->viewIfLoaded()->setFrame(contentFrame());
}

void NavigationController::showTopItems() {
    auto top = topViewController();
    std::shared_ptr<NavigationItem> below;
    // The root has nothing below it, and the null item keeps the bar from showing a back button.
    if (stack_.size() > 1) below = stack_[stack_.size() - 2]->navigationItem();
    bar_->showItems(top ? top->navigationItem() : nullptr, below);
    toolbar_->setItems(top ? top->toolbarItems() : std::vector<std::shared_ptr<BarButtonItem>>{});
}

void NavigationController::topItemsChanged() {
    showTopItems();
}

void NavigationController::setNavigationBarHidden(bool hidden, bool) {
    barHidden_ = hidden;
    if (isViewLoaded()) view()->setNeedsLayout();
}

void NavigationController::setToolbarHidden(bool hidden, bool) {
    toolbarHidden_ = hidden;
    if (isViewLoaded()) view()->setNeedsLayout();
}

// Appearance reaches the top screen only.
void NavigationController::viewWillAppear(bool animated) {
    // Begun here and ended in viewDidAppear, so that the top screen goes through its appearance in
    // step with this controller; the disappearance pair works likewise.
    if (auto top = topViewController()) top->beginAppearanceTransition(true, animated);
}
void NavigationController::viewDidAppear(bool) {
    if (auto top = topViewController()) top->endAppearanceTransition();
}
void NavigationController::viewWillDisappear(bool animated) {
    if (auto top = topViewController()) top->beginAppearanceTransition(false, animated);
}
void NavigationController::viewDidDisappear(bool) {
    if (auto top = topViewController()) top->endAppearanceTransition();
}

// Pushing and popping --------------------------------------------------------------------------------

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller, bool animated) {
    if (!controller) throw std::invalid_argument("NavigationController: cannot push a null controller");
    // Checked ahead of the transition test, so a misplaced controller throws even when the push
    // would have been refused anyway.
    if (std::find(stack_.begin(), stack_.end(), controller) != stack_.end() ||
        (controller->parentViewController() && controller->parentViewController().get() != this))
        throw std::invalid_argument("NavigationController: the controller is in a stack already");
    if (transitioning_) {
        log(LogLevel::Warning, "A controller is not pushed: the navigation controller is in a transition.");
        return;
    }
    adopt(controller);
    // The stack has to change before transition, which reads the bar's items from its top two
    // entries. Without a loaded view this is all, and loadView shows the top later.
    stack_.push_back(controller);
    if (isViewLoaded()) transition(controller, true, animated);
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
    if (stack_.size() < 2) return nullptr;
    // Names the controller under the top as the target, so exactly one is popped; an empty result
    // means a transition was under way.
    auto popped = popToViewController(*stack_[stack_.size() - 2], animated);
    return popped.empty() ? nullptr : popped.back();
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated) {
    return popToViewController(*stack_.front(), animated);
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(const ViewController& target,
                                                                                       bool animated) {
    auto it = std::find_if(stack_.begin(), stack_.end(), [&](auto& c) { return c.get() == &target; });
    // An unknown target, or one that is on top already, is no error: nothing is popped and no
    // warning is logged.
    if (it == stack_.end() || it + 1 == stack_.end()) return {};
    if (transitioning_) {
        log(LogLevel::Warning, "A controller is not popped: the navigation controller is in a transition.");
        return {};
    }
    // In stack order, the old top last. Popping A, B, C, D to B gives C and D: C is dismissed at
    // once, while D is still on screen and is dismissed by finishTransition.
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
    stack_.erase(it + 1, stack_.end());
    // Those between never showed: they go at once; the top one leaves with the transition.
    for (std::size_t i = 0; i + 1 < popped.size(); ++i) dismiss(popped[i]);
    if (isViewLoaded())
        transition(stack_.back(), false, animated);
    else
        dismiss(popped.back());
    return popped;
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated) {
    if (controllers.empty()) throw std::invalid_argument("NavigationController: the stack cannot be empty");
    if (transitioning_) {
        log(LogLevel::Warning, "The stack is not replaced: the navigation controller is in a transition.");
        return;
    }
    auto oldTop = topViewController();
    // Decides the direction, and has to be read before the stack is replaced. From A, B, C to A, B
    // the screen slides like a pop; to A, D it slides like a push.
    const bool newTopWasThere = std::find(stack_.begin(), stack_.end(), controllers.back()) != stack_.end();
    // The old top is spared even if the new list leaves it out, because its view is still needed
    // for the slide.
    for (auto& c : stack_)
        if (c != oldTop && std::find(controllers.begin(), controllers.end(), c) == controllers.end()) dismiss(c);
    stack_ = std::move(controllers);
    for (auto& c : stack_) adopt(c);
    if (!isViewLoaded()) return;
    // The same screen stays on top, so nothing slides, but the item below may be another one and
    // the back button must follow.
    if (stack_.back() == oldTop) {
        showTopItems();
        return;
    }
    transition(stack_.back(), !newTopWasThere, animated);
}

// From the screen showing now to `to`, the new top of the stack.
void NavigationController::transition(const std::shared_ptr<ViewController>& to, bool push, bool animated) {
    auto from = showing_;
    // Set before the delegate and the appearance calls, so a push or pop made from them is refused
    // with a warning instead of nesting.
    transitioning_ = true;
    // Screens are told of appearing only while this controller itself is on screen or coming onto
    // it.
    const bool shown = appearance() == Appearance::Appeared || appearance() == Appearance::Appearing;
    const Rect frame = contentFrame();
    const double w = frame.width();
    View::performWithoutAnimation([&] {
        // A pushed screen starts one full width to the right; one uncovered by a pop starts a
        // ParallaxShare of the width to the left, beneath the leaving one. No animation may catch
        // this starting position.
        to->view()->setFrame(push ? frame.offsetBy(w, 0) : frame.offsetBy(-w * ParallaxShare, 0));
        if (push || !from)
            container_->addSubview(to->view());
        else
            container_->insertSubviewBelow(to->view(), from->view().get());
    });
    if (auto d = delegate()) d->willShowViewController(*this, *to, animated);
    if (shown) {
        to->beginAppearanceTransition(true, animated);
        if (from) from->beginAppearanceTransition(false, animated);
    }
    showTopItems();
    // Without a screen to leave there is nothing to slide against, so an animated request also
    // finishes at once, within this call.
    if (!animated || !from) {
        View::performWithoutAnimation([&] { to->view()->setFrame(frame); });
        finishTransition(from, to, push, true, false);
        return;
    }
    // Held until finishTransition resets it, so that touches do not reach the moving screens.
    ignoring_ = Application::shared().ignoreInteractionEvents();
    std::weak_ptr<NavigationController> weak = std::static_pointer_cast<NavigationController>(shared_from_this());
    View::animateWithDuration(
        TransitionDuration,
        [&] {
            to->view()->setFrame(frame);
            from->view()->setFrame(push ? frame.offsetBy(-w * ParallaxShare, 0) : frame.offsetBy(w, 0));
        },
        [weak, from, to, push](bool) {
            // The animation may outlast the controller; then there is nothing left to finish.
            if (auto self = weak.lock()) self->finishTransition(from, to, push, true, true);
        });
}

void NavigationController::finishTransition(const std::shared_ptr<ViewController>& from,
                                            const std::shared_ptr<ViewController>& to, bool push, bool completed,
                                            bool animated) {
    // Read before the appearance calls below change it. It matters when a pop is abandoned: a
    // screen that had not been showing is not told that it appears again.
    const bool shown = from && from->appearance() != Appearance::Disappeared;
    const Rect frame = contentFrame();
    View::performWithoutAnimation([&] {
        if (completed) {
            if (from) {
                // Both views get the resting frame, the removed one too, so that no slide offset
                // remains when it is shown again.
                from->view()->removeFromSuperview();
                from->view()->setFrame(frame);
            }
            to->view()->setFrame(frame);
        } else {
            to->view()->removeFromSuperview();
            to->view()->setFrame(frame);
            if (from) from->view()->setFrame(frame);
        }
    });
    if (completed) {
        if (from) from->endAppearanceTransition();
        to->endAppearanceTransition();
        // A popped screen, or an old top that a new stack left out, is let go.
        if (from && (!push || std::find(stack_.begin(), stack_.end(), from) == stack_.end())) dismiss(from);
    } else {
        // The pop went back: the screens return to where they were.
        to->beginAppearanceTransition(false, animated);
        to->endAppearanceTransition();
        // The screen had begun to disappear when the pan started, so it needs a full appearance to
        // get back to the appeared state.
        if (from && shown) {
            from->beginAppearanceTransition(true, animated);
            from->endAppearanceTransition();
        }
        showTopItems();
    }
    showing_ = completed ? to : from;
    // Cleared before the delegate is told, so that it can start the next push or pop from
    // didShowViewController.
    transitioning_ = false;
    interactiveTarget_.reset();
    ignoring_.reset();
    if (completed)
        if (auto d = delegate()) d->didShowViewController(*this, *to, animated);
}

void NavigationController::handleEdgePan() {
    const auto state = edgePan_->state();
    const Rect frame = contentFrame();
    const double w = frame.width();
    if (state == GestureRecognizerState::Began) {
        // Leaves interactiveTarget_ empty, which makes the later states of this pan return without
        // touching the screens.
        if (stack_.size() < 2 || transitioning_) return;
        auto from = stack_.back();
        auto to = stack_[stack_.size() - 2];
        interactiveTarget_ = to;
        transitioning_ = true;
        View::performWithoutAnimation([&] {
            to->view()->setFrame(frame.offsetBy(-w * ParallaxShare, 0));
            container_->insertSubviewBelow(to->view(), from->view().get());
        });
        if (auto d = delegate()) d->willShowViewController(*this, *to, true);
        // The calls opened here are closed by finishTransition, whichever way the pan ends.
        if (appearance() == Appearance::Appeared) {
            to->beginAppearanceTransition(true, true);
            from->beginAppearanceTransition(false, true);
        }
        return;
    }
    if (!interactiveTarget_) return;
    // The stack is untouched while the finger moves, so its top is still the leaving screen and an
    // abandoned pan has no stack change to undo.
    auto from = stack_.back();
    auto to = interactiveTarget_;
    // A pan back past its starting point counts as 0, so the screen cannot be dragged left of its
    // place.
    const double tx = std::clamp(edgePan_->translationInView(view().get()).x, 0.0, w);
    if (state == GestureRecognizerState::Changed) {
        View::performWithoutAnimation([&] {
            from->view()->setFrame(frame.offsetBy(tx, 0));
            // The lower screen closes its gap in proportion to the drag: at 160 of 320 half the
            // initial offset is left, at 320 none. The max keeps a zero width from dividing by
            // zero.
            to->view()->setFrame(frame.offsetBy(-w * ParallaxShare * (1 - tx / std::max(1.0, w)), 0));
        });
        return;
    }
    // Ended, cancelled or failed: finish or go back for the rest of the way.
    const double velocity = edgePan_->velocityInView(view().get()).x;
    // A quick flick decides the way whatever the distance; otherwise past half-way pops.
    const bool finish =
        state == GestureRecognizerState::Ended && (velocity > PopVelocity || (tx > w / 2 && velocity >= -PopVelocity));
    // The share of the width still to travel, which scales the duration. At 320 wide, a slow
    // release at 240 finishes with 80 to go, and one at 80 goes back over 80: both take a quarter
    // of TransitionDuration, though not less than 0.05. Exactly 160 goes back unless the pan is a
    // quick flick.
    const double rest = finish ? (w - tx) / std::max(1.0, w) : tx / std::max(1.0, w);
    ignoring_ = Application::shared().ignoreInteractionEvents();
    std::weak_ptr<NavigationController> weak = std::static_pointer_cast<NavigationController>(shared_from_this());
    View::animateWithDuration(
        std::max(0.05, TransitionDuration * rest), 0, ViewAnimationOptionCurveEaseOut,
        [&] {
            from->view()->setFrame(finish ? frame.offsetBy(w, 0) : frame);
            to->view()->setFrame(finish ? frame : frame.offsetBy(-w * ParallaxShare, 0));
        },
        [weak, from, to, finish](bool) {
            auto self = weak.lock();
            if (!self) return;
            if (finish) {
                // The pop takes effect only now. It comes before showTopItems, which reads the new
                // top, and before finishTransition, which dismisses the popped screen and tells
                // the delegate.
                self->stack_.pop_back();
                self->showTopItems();
                self->finishTransition(from, to, false, true, true);
            } else {
                // Going back: `to` was coming in and `from` stays.
                self->finishTransition(from, to, false, false, true);
            }
        });
}

}  // namespace pf
