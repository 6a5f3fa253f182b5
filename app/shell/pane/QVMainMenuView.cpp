/*
 * Slides a container view sideways between three resting centres and decides which one it heads
 * for. The shared fact is state_: a call or a finished pan records the new state first, then an
 * animation reads it through targetPoint, as layoutSubviews does when nothing else moves the pane.
 * Calls from code use a timed animation, while the release of a pan uses a physics behavior on
 * animator_. A timed slide and a new pan both remove running behaviors first, so two movers don't
 * compete for the centre. The animator exists only while the view has a superview, hence the null
 * checks.
 */
#include "app/shell/pane/QVMainMenuView.h"

#include <cmath>

#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVVisibilityChangedEvent.h"
#include "app/foundation/views/QVView.h"
#include "app/toolbars/panes/QVPaneBehavior.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/animation/DynamicAnimator.h"
#include "platform/ui/input/PanGestureRecognizer.h"

// Setup is a separate step because it calls shared_from_this, which needs a shared_ptr to own the
// object already. A view built with the constructor alone has no container, and layoutSubviews
// would dereference null.
std::shared_ptr<QVMainMenuView> QVMainMenuView::make(const pf::Rect& frame, std::optional<pf::Bundle> bundle) {
    auto view = std::make_shared<QVMainMenuView>(frame);
    view->setup(std::move(bundle));
    return view;
}

QVMainMenuView::QVMainMenuView(const pf::Rect& frame) : QVTransparentView(frame) {}

QVMainMenuView::~QVMainMenuView() {
    if (animator_) animator_->removeAllBehaviors();
}

// The container comes first, since the pan recognizer is attached to it.
void QVMainMenuView::setup(std::optional<pf::Bundle> bundle) {
    createMenuContainerView(std::move(bundle));
    createPanGestureRecognizer();
}

void QVMainMenuView::createMenuContainerView(std::optional<pf::Bundle> bundle) {
    containerView_ = QVMainMenuContainerView::make(bounds(), std::move(bundle));
    containerView_->setDelegate(std::static_pointer_cast<QVMainMenuView>(shared_from_this()));
    addSubview(containerView_);
    containerView_->setAutoresizingMask(pf::AutoresizingFlexibleLeftMargin | pf::AutoresizingFlexibleWidth |
                                        pf::AutoresizingFlexibleRightMargin | pf::AutoresizingFlexibleTopMargin |
                                        pf::AutoresizingFlexibleHeight | pf::AutoresizingFlexibleBottomMargin);
}

void QVMainMenuView::createPanGestureRecognizer() {
    panGestureRecognizer_ = pf::PanGestureRecognizer::make();
    panGestureRecognizer_->addTarget(shared_from_this(), [this](pf::GestureRecognizer& pan) { didPan(pan); });
    containerView_->addGestureRecognizer(panGestureRecognizer_);
}

void QVMainMenuView::setState(QVMainMenuViewState state) {
    if (state == state_) return;
    switch (state) {
        case QVMainMenuViewStateClosed:
            // Must run before state_ is overwritten. The early return has ruled out Closed as the
            // old value, so lastOpenState_ is Wide or Narrow and a toggle from Closed does open
            // the pane.
            lastOpenState_ = state_;
            state_ = state;
            QVEventBus::post(QVVisibilityChangedEvent::itemHidden(QVVisibilityChangedEvent::MainMenu));
            break;
        case QVMainMenuViewStateWide:
            state_ = state;
            QVEventBus::post(QVVisibilityChangedEvent::itemShown(QVVisibilityChangedEvent::MainMenu, "Wide"));
            break;
        case QVMainMenuViewStateNarrow:
            state_ = state;
            QVEventBus::post(QVVisibilityChangedEvent::itemShown(QVVisibilityChangedEvent::MainMenu, "Narrow"));
            break;
    }
}

void QVMainMenuView::toggleStateWithCompletion(Completion completion) {
    // The state changes before the animation starts, because the animation takes its target from
    // state_. Narrow toggled twice closes, then comes back to Narrow through lastOpenState_.
    setState(state_ == QVMainMenuViewStateClosed ? lastOpenState_ : QVMainMenuViewStateClosed);
    animatePaneWithCompletion(std::move(completion));
}

void QVMainMenuView::closeMenuWithCompletion(Completion completion) {
    setState(QVMainMenuViewStateClosed);
    animatePaneWithCompletion(std::move(completion));
}

void QVMainMenuView::closeMenuAndSaveStateWithCompletion(Completion completion) {
    // Closed is pushed too, so each save pairs with one restore: a pane that was already closed
    // stays closed on restore instead of using up an older entry.
    stateStack_.push_back(state_);
    closeMenuWithCompletion(std::move(completion));
}

void QVMainMenuView::restoreLastState() {
    if (stateStack_.empty()) return;
    setState(stateStack_.back());
    animatePaneWithCompletion({});
    stateStack_.pop_back();
}

void QVMainMenuView::stopAnimations() {
    if (animator_) animator_->removeAllBehaviors();
    // While this flag is set, layoutSubviews leaves the centre alone; clearing it lets the layout
    // requested below put the container back.
    currentlyPanning_ = false;
    setNeedsLayout();
}

void QVMainMenuView::animatePaneWithCompletion(Completion completion) {
    // A behavior left running would go on moving the centre against the timed slide.
    if (animator_) animator_->removeAllBehaviors();
    const pf::Point target = targetPoint();
    auto container = containerView_;
    // The rows take touches while the pane slides: a row tapped as the pane comes back with the
    // main screen opens its feature rather than the tap being lost.
    pf::View::animateWithDuration(
        qv_mainMenuAnimationDuration(), 0, pf::ViewAnimationOptionAllowUserInteraction,
        [container, target] { container->setCenter(target); },
        [completion = std::move(completion)](bool finished) {
            if (completion) completion(finished);
        });
}

void QVMainMenuView::animatePaneWithInitialVelocity(pf::Point velocity) {
    // One behavior is made on first use and then reused, so its target and velocity must be set
    // anew before each run. The vertical speed is dropped because the pane only moves sideways.
    // Without an animator nothing runs, and the next layout places the container.
    if (!behavior_) behavior_ = QVPaneBehavior::make(containerView_);
    behavior_->setTargetPoint(targetPoint());
    behavior_->setVelocity({velocity.x, 0});
    if (animator_) animator_->addBehavior(behavior_);
}

// The shift is the part of the pane pushed off the edge. With a width of 320 and a narrow width of
// 60, opening from the right, Wide centres at 160, Narrow at 160 + 260 = 420 (left edge at 260, so
// 60 show) and Closed at 480. From the left the shift is negative, and Narrow centres at -100.
pf::Point QVMainMenuView::targetPointForState(QVMainMenuViewState state) const {
    const pf::Rect b = bounds();
    const double width = frame().size.width;
    double shift = 0;
    if (state == QVMainMenuViewStateNarrow) shift = width - narrowStateWidth();
    if (state == QVMainMenuViewStateClosed) shift = width;
    return {b.midX() + shift * directionFactor(), b.midY()};
}

double QVMainMenuView::narrowStateWidth() const {
    return qv_mainMenuNarrowWidth(*pf::Screen::mainScreen());
}

// Measured from the docked edge to the container's inner edge, so it exceeds the pane's width
// while the rubber band is stretched.
double QVMainMenuView::currentWidth() const {
    const pf::Rect b = bounds();
    const pf::Rect c = containerView_->frame();
    return openDirection_ == QVMainMenuOpenDirectionFromRight ? b.maxX() - c.minX() : c.maxX() - b.minX();
}

void QVMainMenuView::didPan(pf::GestureRecognizer& recognizer) {
    auto* pan = dynamic_cast<pf::PanGestureRecognizer*>(&recognizer);
    if (!pan) return;
    if (pan->state() == pf::GestureRecognizerState::Began) {
        currentlyPanning_ = true;
        if (animator_) animator_->removeAllBehaviors();
        // A drag that catches the pane sliding takes it from where it shows.
        const auto& layer = containerView_->layer();
        if (layer->animationForKey("position")) {
            const pf::Point shown = layer->presentationLayer()->position();
            // The centre already holds the slide's end value, so the animation is removed and the
            // shown position written back; otherwise the pane would jump to its target under the
            // finger.
            layer->removeAnimationForKey("position");
            containerView_->setCenter(shown);
        }
    }
    if (!snapToNarrowWidthWithGestureRecognizer(*pan)) {
        const pf::Point translation = pan->translationInView(containerView_.get());
        // Resetting makes each translation the distance since the last callback. During the narrow
        // hold this branch is skipped, so the translation adds up there.
        pan->setTranslation({0, 0}, containerView_.get());
        containerView_->setCenter(dampCenterWithTranslation(translation.x));
    }
    // A pan the system cancels settles like a release, so the pane never stays where it was left.
    if (pan->state() == pf::GestureRecognizerState::Ended || pan->state() == pf::GestureRecognizerState::Cancelled) {
        const pf::Point velocity = pan->velocityInView(containerView_.get());
        const bool narrowerThanNarrow = currentWidth() < narrowStateWidth();
        QVMainMenuViewState next;
        // A negative product means the finger moves in the opening direction. With a narrow width
        // of 60 and 200 showing, an opening release goes Wide and a closing one Narrow; with 40
        // showing they go to Narrow and Closed. Zero velocity counts as closing.
        if (velocity.x * directionFactor() < 0)
            next = narrowerThanNarrow ? QVMainMenuViewStateNarrow : QVMainMenuViewStateWide;
        else
            next = narrowerThanNarrow ? QVMainMenuViewStateClosed : QVMainMenuViewStateNarrow;
        setState(next);
        animatePaneWithInitialVelocity(velocity);
        // Cleared only after the behavior is added, so a layout triggered in between, for example
        // by a listener to the state event, doesn't snap the container to its target.
        currentlyPanning_ = false;
    }
}

bool QVMainMenuView::snapToNarrowWidthWithGestureRecognizer(pf::PanGestureRecognizer& recognizer) {
    const double w = currentWidth();
    const double n = narrowStateWidth();
    const double vx = recognizer.velocityInView(containerView_.get()).x;
    // The catch zone is open at both ends: a narrow width of 60 holds widths above 45 and below
    // 75, and only while the finger has horizontal speed.
    const bool engaged = n - w < kNarrowCatchDistance && w - n < kNarrowCatchDistance && vx * directionFactor() != 0;
    if (!engaged) return false;
    const pf::Point translation = recognizer.translationInView(containerView_.get());
    // The finger has pulled more than the catch distance since the last reset, so the whole
    // distance is applied at once. From a held width of 60, a pull of 16 lands on 76 or 44,
    // outside the zone, and the hold doesn't grip again at once.
    if (std::abs(translation.x) > kNarrowCatchDistance) {
        recognizer.setTranslation({0, 0}, containerView_.get());
        const pf::Point center = containerView_->center();
        containerView_->setCenter({center.x + translation.x, center.y});
        return false;
    }
    const pf::Rect b = bounds();
    const double half = containerView_->frame().size.width / 2;
    // Gives the same centre as targetPointForState for Narrow, so releasing into that state needs
    // no further move.
    const double x = openDirection_ == QVMainMenuOpenDirectionFromRight ? b.maxX() - n + half : b.minX() + n - half;
    containerView_->setCenter({x, containerView_->center().y});
    return true;
}

pf::Point QVMainMenuView::dampCenterWithTranslation(double tx) const {
    const pf::Rect b = bounds();
    const pf::Rect c = containerView_->frame();
    const double overshoot =
        openDirection_ == QVMainMenuOpenDirectionFromRight ? b.minX() - (c.minX() + tx) : (c.maxX() + tx) - b.maxX();
    const pf::Point center = containerView_->center();
    // Only movement further past Wide is damped; dragging back follows the finger fully. With a
    // width of 320 and the pane at Wide, a step of 32 overshoots by a ratio of 0.1, and exp(-0.01
    // / 0.02) is about 0.61, so the pane moves about 19.
    if (overshoot > 0 && tx * directionFactor() < 0) {
        const double ratio = overshoot / b.size.width;
        return {center.x + std::exp(-ratio * ratio / kRubberBandStiffness) * tx, center.y};
    }
    return {center.x + tx, center.y};
}

void QVMainMenuView::mainMenuContainer(QVMainMenuContainerView&, QVFeatureType featurePressed) {
    if (auto delegate = delegate_.lock()) delegate->mainMenu(*this, featurePressed);
}

void QVMainMenuView::layoutSubviews() {
    QVTransparentView::layoutSubviews();
    // The pane's list is as large as the pane; only its centre moves as it opens and closes. The
    // margins of its resizing mask would otherwise share out a change of the pane's size (as when
    // the screen turns to the compact height) between the list and the space around it.
    const pf::Rect inner = containerView_->bounds();
    if (inner.size != bounds().size) containerView_->setBounds(pf::Rect{inner.origin, bounds().size});
    // A drag or a physics settle owns the centre until it ends; placing it here would cut the
    // motion short.
    if (!currentlyPanning_ && (!animator_ || animator_->behaviors().empty())) containerView_->setCenter(targetPoint());
}

void QVMainMenuView::updateOpenDirection() {
    openDirection_ = traitCollection().verticalSizeClass == pf::UserInterfaceSizeClass::Compact
                         ? QVMainMenuOpenDirectionFromLeft
                         : QVMainMenuOpenDirectionFromRight;
}

void QVMainMenuView::traitCollectionDidChange(const pf::TraitCollection& previous) {
    QVTransparentView::traitCollectionDidChange(previous);
    updateOpenDirection();
    // The target depends on the direction, so a change of side needs a new layout to move the
    // container across.
    setNeedsLayout();
}

void QVMainMenuView::willMoveToSuperview(pf::View* superview) {
    QVTransparentView::willMoveToSuperview(superview);
    // The animator is tied to one stay in a hierarchy: it is emptied and dropped here, and
    // didMoveToSuperview makes a new one if there is a new superview.
    if (animator_) animator_->removeAllBehaviors();
    animator_.reset();
}

void QVMainMenuView::didMoveToSuperview() {
    QVTransparentView::didMoveToSuperview();
    if (superview()) {
        animator_ = pf::DynamicAnimator::make(std::static_pointer_cast<pf::View>(shared_from_this()));
        updateOpenDirection();
    }
}
