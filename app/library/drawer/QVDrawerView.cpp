/*
 * Slides a body as large as the drawer itself between an opened place, where it fills the bounds,
 * and a closed one, where its handle strip alone stays inside. The layout names the edge it closes
 * towards, and the geometry methods derive both places from the bounds and the handle height.
 * draggableViewCenter_ is the shared position: the body's moves write it, layout and the open
 * percentage read it. Taps are passed to the delegate, drags end in a flick run by the animator,
 * and open or close calls slide directly. The state has to be set before a slide, since it selects
 * the target.
 */
#include "app/library/drawer/QVDrawerView.h"

#include <algorithm>
#include <cmath>

#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/toolbars/panes/QVPaneBehavior.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/animation/DynamicAnimator.h"
#include "platform/ui/input/PanGestureRecognizer.h"
#include "platform/ui/input/TapGestureRecognizer.h"

// Setup hands out shared pointers to the drawer, which do not exist yet while the constructor
// runs, hence the second step.
std::shared_ptr<QVDrawerView> QVDrawerView::make(const pf::Rect& frame) {
    auto drawer = std::make_shared<QVDrawerView>(frame);
    drawer->setup();
    return drawer;
}

QVDrawerView::~QVDrawerView() {
    // The handle may be lent out; it must not try to come back to a drawer being taken apart.
    if (handleView_) handleView_->setDelegate(nullptr);
    if (animator_) animator_->removeAllBehaviors();
}

// The body comes first because the handle and the content are placed inside it, and the
// recognizers are switched on last because they hang on the handle.
void QVDrawerView::setup() {
    buildDraggableView();
    buildHandleView();
    buildContentView();
    setLayout(QVDrawerViewLayoutBottom);
    setInternalRecognizersEnabled(true);
}

void QVDrawerView::buildDraggableView() {
    // The drawer routes the pans of its handle (and of any view an owner chooses) to the body.
    draggableView_ = QVDraggableView::make();
    draggableView_->setInternalPanRecognizerEnabled(false);
    draggableView_->setDelegate(std::static_pointer_cast<QVDrawerView>(shared_from_this()));
    addSubview(draggableView_);
}

void QVDrawerView::buildHandleView() {
    auto self = std::static_pointer_cast<QVDrawerView>(shared_from_this());
    handleView_ = QVDrawerHandleView::make();
    handleView_->setDelegate(self);
    handleView_->setBackgroundColor(drawerColor_);
    handleView_->setHandleColor(handleColor_);
    draggableView_->addSubview(handleView_);
    auto tap = pf::TapGestureRecognizer::make();
    tap->addTarget(self, [this](pf::GestureRecognizer&) { handleTapped(); });
    handleView_->addGestureRecognizer(tap);
    auto pan = pf::PanGestureRecognizer::make();
    pan->addTarget(self, [this](pf::GestureRecognizer& recognizer) { didPan(recognizer); });
    handleView_->addGestureRecognizer(pan);
}

void QVDrawerView::buildContentView() {
    contentView_ = QVView::make();
    // Touches in the content stay off until setState reports the drawer opened.
    contentView_->setUserInteractionEnabled(false);
    draggableView_->insertSubviewAbove(contentView_, handleView_.get());
}

void QVDrawerView::setLayout(QVDrawerViewLayout layout) {
    layout_ = layout;
    // The null rectangle differs from the real bounds, so the next layout pass moves the body to
    // its resting place in the new layout. A running slide is dropped because it aims at a place
    // of the old one.
    boundsFittingCurrentLayout_ = pf::Rect::null();
    if (animator_) animator_->removeAllBehaviors();
    if (pf::Status s = invalidateIntrinsicContentSize(); !s) pf::logLayoutFailure(s, "the drawer's layout changed");
    setNeedsLayout();
}

// Repeating the current state is ignored, so the delegate hears of real changes. This does not
// move the body; the callers start the slide afterwards.
void QVDrawerView::setState(QVDrawerViewState state) {
    if (state == state_) return;
    state_ = state;
    contentView_->setUserInteractionEnabled(state == QVDrawerViewStateOpened);
    if (auto d = delegate_.lock()) d->drawerViewStateChanged(*this);
}

// Geometry.

double QVDrawerView::handleHeight() {
    return qv_drawerHandleHeight(*pf::Screen::mainScreen());
}

pf::Size QVDrawerView::draggableViewSize() const {
    return bounds().size;
}

// In a vertical layout of 320 by 400 with a handle height of 20, the strip is 320 by 20 and
// contentSize gives the remaining 320 by 380.
pf::Size QVDrawerView::handleSize() const {
    const pf::Size b = bounds().size;
    return isVerticalLayout() ? pf::Size{b.width, handleHeight()} : pf::Size{handleHeight(), b.height};
}

pf::Size QVDrawerView::contentSize() const {
    const pf::Size b = bounds().size;
    const double h = handleHeight();
    return isVerticalLayout() ? pf::Size{b.width, b.height - h} : pf::Size{b.width - h, b.height};
}

// The drawer asks for the handle's thickness alone; its other dimension must come from outside
// constraints.
pf::Size QVDrawerView::intrinsicContentSize() const {
    return isVerticalLayout() ? pf::Size{pf::NoIntrinsicMetric, handleHeight()}
                              : pf::Size{handleHeight(), pf::NoIntrinsicMetric};
}

// The body is pushed out until one handle height remains inside. For the bottom layout with bounds
// of 320 by 400 and a handle of 20, the centre is at y = 400 + 200 - 20 = 580, so the body spans
// 380 to 780.
pf::Point QVDrawerView::centerForDraggableViewInClosedState() const {
    const pf::Rect b = bounds();
    const double h = handleHeight(), W = b.width(), H = b.height();
    switch (layout_) {
        case QVDrawerViewLayoutTop:
            return {b.midX(), b.minY() - H / 2 + h};
        case QVDrawerViewLayoutLeft:
            return {b.minX() - W / 2 + h, b.midY()};
        case QVDrawerViewLayoutRight:
            return {b.maxX() + W / 2 - h, b.midY()};
        case QVDrawerViewLayoutBottom:
        default:
            return {b.midX(), b.maxY() + H / 2 - h};
    }
}

pf::Point QVDrawerView::centerForDraggableViewInOpenedState() const {
    const pf::Rect b = bounds();
    return {b.midX(), b.midY()};
}

// The strip sits on the body's edge that stays visible when closed: the far edge for top and left,
// the near edge for right and bottom. With a height of 400 and a handle of 20, the top layout puts
// it at y = 380.
pf::Rect QVDrawerView::handleFrameInDraggableView() const {
    const pf::Rect b = bounds();
    const double h = handleHeight();
    const pf::Size size = handleSize();
    switch (layout_) {
        case QVDrawerViewLayoutTop:
            return pf::Rect::make(0, b.maxY() - h, size.width, size.height);
        case QVDrawerViewLayoutLeft:
            return pf::Rect::make(b.maxX() - h, 0, size.width, size.height);
        case QVDrawerViewLayoutRight:
        case QVDrawerViewLayoutBottom:
        default:
            return pf::Rect::make(0, 0, size.width, size.height);
    }
}

// Content starts after the strip for bottom and right, and at zero for top and left, where the
// strip is at the far end. Insets come off afterwards: a 380-high content area starting at 20,
// with 5 above and below, becomes 370 high starting at 25.
pf::Rect QVDrawerView::contentFrameInDraggableView() const {
    const double h = handleHeight();
    pf::Point origin{0, 0};
    if (layout_ == QVDrawerViewLayoutBottom) origin = {0, h};
    if (layout_ == QVDrawerViewLayoutRight) origin = {h, 0};
    const pf::Size size = contentSize();
    const pf::EdgeInsets& i = contentInsets_;
    return pf::Rect::make(origin.x + i.left, origin.y + i.top, size.width - i.left - i.right,
                          size.height - i.top - i.bottom);
}

// A unit vector from the opened place towards the closed one, used to tell the sign of a release
// velocity.
pf::Point QVDrawerView::closingDirection() const {
    switch (layout_) {
        case QVDrawerViewLayoutTop:
            return {0, -1};
        case QVDrawerViewLayoutLeft:
            return {-1, 0};
        case QVDrawerViewLayoutRight:
            return {1, 0};
        case QVDrawerViewLayoutBottom:
        default:
            return {0, 1};
    }
}

pf::Point QVDrawerView::targetPoint() const {
    return isOpen() ? centerForDraggableViewInOpenedState() : centerForDraggableViewInClosedState();
}

// Closed is the larger coordinate for bottom and right but the smaller for top and left, and
// std::clamp needs its limits in order, hence the min and max. With closed at 580 and opened at
// 200, a y of 650 becomes 580 and 100 becomes 200. The other axis is pinned to the track.
pf::Point QVDrawerView::clampCenter(pf::Point center) const {
    const pf::Point closed = centerForDraggableViewInClosedState();
    const pf::Point opened = centerForDraggableViewInOpenedState();
    if (isVerticalLayout())
        return {closed.x, std::clamp(center.y, std::min(closed.y, opened.y), std::max(closed.y, opened.y))};
    return {std::clamp(center.x, std::min(closed.x, opened.x), std::max(closed.x, opened.x)), closed.y};
}

double QVDrawerView::openPercentage() const {
    const pf::Point closed = centerForDraggableViewInClosedState();
    const double track = pf::distance(closed, centerForDraggableViewInOpenedState());
    // When the drawer is just as thick as its handle, both places coincide and the state decides,
    // which also avoids dividing by zero. Otherwise a track of 380 with the body 190 away from
    // closed gives 0.5.
    if (track <= 0) return isOpen() ? 1 : 0;
    return std::clamp(pf::distance(closed, draggableViewCenter_) / track, 0.0, 1.0);
}

// Layout.

void QVDrawerView::resetDraggableViewCenter() {
    draggableViewCenter_ = targetPoint();
}

void QVDrawerView::layoutSubviews() {
    // Each move of the body asks for layout, so the centre is reset just when the bounds or the
    // layout changed. Resetting it on every pass would throw a dragged or sliding body back to its
    // resting place.
    if (bounds() != boundsFittingCurrentLayout_) {
        resetDraggableViewCenter();
        boundsFittingCurrentLayout_ = bounds();
    }
    layoutDraggableView();
    layoutDraggableSubviews();
}

void QVDrawerView::layoutDraggableView() {
    const pf::Size size = draggableViewSize();
    draggableView_->setFrame(pf::Rect::make(draggableViewCenter_.x - size.width / 2,
                                            draggableViewCenter_.y - size.height / 2, size.width, size.height));
}

void QVDrawerView::layoutDraggableSubviews() {
    contentView_->setFrame(contentFrameInDraggableView());
    // A handle lent to another view is positioned in that view's coordinates, so it still follows
    // the body's edge on screen.
    auto holder = handleView_->superview();
    const pf::Rect inBody = handleFrameInDraggableView();
    handleView_->setFrame(holder && holder != draggableView_ ? draggableView_->convertRectToView(inBody, holder.get())
                                                             : inBody);
}

void QVDrawerView::setContentInsets(pf::EdgeInsets insets) {
    contentInsets_ = insets;
    setNeedsLayout();
}

void QVDrawerView::setDrawerColor(std::optional<pf::Color> color) {
    drawerColor_ = color;
    handleView_->setBackgroundColor(color);
}

void QVDrawerView::setDrawerBackgroundColor(std::optional<pf::Color> color) {
    drawerBackgroundColor_ = color;
    draggableView_->setBackgroundColor(color);
}

void QVDrawerView::setHandleColor(std::optional<pf::Color> color) {
    handleColor_ = color;
    handleView_->setHandleColor(color);
}

// This reaches every recognizer on the handle, including any that others have added to it.
void QVDrawerView::setInternalRecognizersEnabled(bool enabled) {
    internalRecognizersEnabled_ = enabled;
    for (const auto& recognizer : handleView_->gestureRecognizers()) recognizer->setEnabled(enabled);
}

// The handle and the superview.

void QVDrawerView::handleViewDidMoveToSuperview(QVDrawerHandleView& handle, pf::View* superview) {
    // No superview means the borrower has let go of the handle, so it returns to the body, beneath
    // the content. That insertion is a move with a superview and so just asks for layout.
    if (!superview && &handle == handleView_.get()) draggableView_->insertSubviewBelow(handleView_, contentView_.get());
    setNeedsLayout();
}

// The animator is tied to one stay in a superview: it is dropped here and made anew after the
// move. In between it is null, which is why its users check for it.
void QVDrawerView::willMoveToSuperview(pf::View*) {
    if (animator_) animator_->removeAllBehaviors();
    animator_.reset();
}

void QVDrawerView::didMoveToSuperview() {
    animator_ = pf::DynamicAnimator::make(std::static_pointer_cast<pf::View>(shared_from_this()));
}

// Touches.

pf::Rect QVDrawerView::contentFrameInDrawer() const {
    // Measured through the content view itself, so the result follows the body wherever it has
    // slid.
    return contentView_->convertRectToView(contentView_->bounds(), this);
}

// The content reaches beyond the drawer's bounds unless the body is fully open. In a bottom drawer
// 400 high, closed content lies from 400 to 780, and a touch at y = 500 must still be accepted
// here.
bool QVDrawerView::pointInside(pf::Point point, pf::Event* event) const {
    return QVTransparentView::pointInside(point, event) || contentFrameInDrawer().contains(point);
}

std::shared_ptr<pf::View> QVDrawerView::hitTest(pf::Point point, pf::Event* event) {
    if (bounds().contains(point)) return QVTransparentView::hitTest(point, event);
    if (!contentFrameInDrawer().contains(point)) return nullptr;
    // Outside the bounds the normal search is bypassed and the content is asked directly, with the
    // point in its own coordinates.
    return contentView_->hitTest(convertPointToView(point, contentView_.get()), event);
}

// A tap changes nothing by itself; opening or closing is the delegate's decision.
void QVDrawerView::handleTapped() {
    if (auto d = delegate_.lock()) d->drawerViewHandleTapped(*this);
}

void QVDrawerView::didPan(pf::GestureRecognizer& recognizer) {
    if (auto* pan = dynamic_cast<pf::PanGestureRecognizer*>(&recognizer)) draggableView_->didPan(*pan);
}

// Moves of the body.

void QVDrawerView::draggableViewWillChangeCenterTo(QVDraggableView&, pf::Point center) {
    // Recorded before the body moves, so the percentage and layout worked out after the move use
    // the new centre.
    draggableViewCenter_ = center;
}

void QVDrawerView::draggableViewDidChangeCenterTo(QVDraggableView&, pf::Point center) {
    if (auto d = delegate_.lock()) d->drawerViewOpenPercentageChanged(*this, openPercentage());
    // The animator reads the body's centre afresh at every step, so the clamped centre is what it
    // integrates from next.
    setNeedsLayout();
    // A centre clamped at the resting place equals the target exactly, so no tolerance is needed.
    // Removing the behaviours ends the slide there and also keeps its end from being reported
    // twice.
    if (center == targetPoint() && animator_ && !animator_->behaviors().empty()) {
        animator_->removeAllBehaviors();
        if (auto d = delegate_.lock()) d->drawerViewDidEndPanningAnimation(*this);
    }
}

void QVDrawerView::draggableViewDidBeginDragging(QVDraggableView&) {
    // Catching the body in mid-slide stops the flick, which would otherwise pull against the
    // finger.
    if (animator_) animator_->removeAllBehaviors();
    if (auto d = delegate_.lock()) d->drawerViewDidBeginPanning(*this);
}

void QVDrawerView::draggableViewDidEndDraggingWithVelocity(QVDraggableView&, pf::Point velocity) {
    const pf::Point d = closingDirection();
    // The velocity is projected on the closing direction: in a bottom drawer, 300 downwards gives
    // 300 and closes, 300 upwards gives -300 and opens. A release at rest gives 0 and closes,
    // wherever the body is.
    const double p = velocity.x * d.x + velocity.y * d.y;
    setState(p >= 0 ? QVDrawerViewStateClosed : QVDrawerViewStateOpened);
    animatePaneWithInitialVelocity(velocity);
    if (auto delegate = delegate_.lock()) delegate->drawerViewDidEndPanning(*this);
}

// Sliding.

const std::shared_ptr<QVPaneBehavior>& QVDrawerView::behavior() {
    // Made on first use and then reused, so each flick must set its target and velocity afresh.
    if (!behavior_) behavior_ = QVPaneBehavior::make(draggableView_);
    return behavior_;
}

void QVDrawerView::animatePaneWithInitialVelocity(pf::Point velocity) {
    auto& flick = behavior();
    flick->setTargetPoint(targetPoint());
    // The body's velocity becomes the release velocity rather than growing by it.
    flick->setVelocity(velocity);
    if (animator_) animator_->addBehavior(flick);
}

// The state goes first because slideToCurrentState takes its target from it. On a drawer already
// open the delegate hears no state change, but the slide and completion still run.
void QVDrawerView::openViewAnimated(bool animated, pf::View::Completion completion) {
    setState(QVDrawerViewStateOpened);
    slideToCurrentState(animated, std::move(completion));
}

void QVDrawerView::closeViewAnimated(bool animated, pf::View::Completion completion) {
    setState(QVDrawerViewStateClosed);
    slideToCurrentState(animated, std::move(completion));
}

void QVDrawerView::slideToCurrentState(bool animated, pf::View::Completion completion) {
    // Emptying the animator keeps an unfinished flick from competing with this move, and also
    // means that arriving does not count as the end of a panning animation.
    if (animator_) animator_->removeAllBehaviors();
    auto body = draggableView_;
    const pf::Point target = targetPoint();
    auto move = [body, target] { body->setCenter(target); };
    if (animated) {
        pf::View::animateWithDuration(SlideDuration, move, std::move(completion));
        return;
    }
    move();
    // Without animation the completion runs before this call returns, with true for finished.
    if (completion) completion(true);
}
