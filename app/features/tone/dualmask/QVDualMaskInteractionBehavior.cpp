/*
 * Turns the drags, pinches and rotations reported by the movement behaviour into new mask states
 * for the delegate. No mask geometry is kept here: each step reads the delegate's current state,
 * changes one part and hands the whole record back, so steps add up because the delegate applies
 * them. A spread drag differs, as it is computed from values recorded at its start. What a drag
 * controls is decided when it begins and holds until it ends, and overlapping gestures are
 * reported to the delegate as one interaction.
 */
#include "app/features/tone/dualmask/QVDualMaskInteractionBehavior.h"

#include <algorithm>
#include <cmath>

#include "MVEngine/view/MVView.h"
#include "MVKit/MVAssert.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVGestureEvent.h"
#include "app/interaction/movement/QVObjectMovementBehavior.h"

// Construction takes two steps because shared_from_this() needs an owning shared_ptr, which does
// not exist yet inside the constructor. An object built without this function has no movement
// behaviour to forward to.
std::shared_ptr<QVDualMaskInteractionBehavior> QVDualMaskInteractionBehavior::make(
    const std::shared_ptr<MVView>& mvView) {
    auto behavior = std::make_shared<QVDualMaskInteractionBehavior>(mvView);
    behavior->setupMovementBehavior();
    return behavior;
}

QVDualMaskInteractionBehavior::QVDualMaskInteractionBehavior(std::shared_ptr<MVView> mvView) {
    MVParameterAssert(mvView, "mvView");
    mvView_ = std::move(mvView);
}

void QVDualMaskInteractionBehavior::setupMovementBehavior() {
    movementBehavior_ = QVObjectMovementBehavior::make(mvView_);
    movementBehavior_->setDisableNavigationWhileActive(true);
    movementBehavior_->setDelegate(std::static_pointer_cast<QVDualMaskInteractionBehavior>(shared_from_this()));
}

void QVDualMaskInteractionBehavior::describe(pf::ClassDescription<QVDualMaskInteractionBehavior>& d) {
    qv_describeInteraction(d);
    d.property("isPanning", &QVDualMaskInteractionBehavior::isPanning)
        .property("isScaling", &QVDualMaskInteractionBehavior::isScaling)
        .property("isRotating", &QVDualMaskInteractionBehavior::isRotating)
        .property("isTransformationInProgress", &QVDualMaskInteractionBehavior::isTransformationInProgress)
        .dependentKey("isTransformationInProgress", {"isPanning", "isScaling", "isRotating"});
}

// Without a delegate there is no type; the distance code then answers 0 and scaling does not take
// its Linear exit.
std::optional<QVDualMaskType> QVDualMaskInteractionBehavior::maskType() const {
    auto d = delegate();
    return d ? std::optional<QVDualMaskType>(d->maskType()) : std::nullopt;
}

QVDualMaskState QVDualMaskInteractionBehavior::maskState() const {
    auto d = delegate();
    return d ? d->maskState() : QVDualMaskState{};
}

// Runs a flag change and tells the delegate just when the combined state flips. If a pinch starts
// during a drag, the state is true before and after, so nothing is sent; if the drag then ends
// first, interactionEnded waits for the end of the pinch. The delegate is called after the flag
// has changed. Each gesture flag must be changed through here, or the began and ended calls lose
// their pairing.
template <class F>
void QVDualMaskInteractionBehavior::changeGestures(F&& change) {
    const bool before = isTransformationInProgress();
    change();
    const bool after = isTransformationInProgress();
    if (before == after) return;
    if (auto d = delegate()) {
        if (after)
            d->interactionBegan();
        else
            d->interactionEnded();
    }
}

void QVDualMaskInteractionBehavior::interactionChangedState(const QVDualMaskState& state) {
    // The flag reports what the current drag controls, not a comparison of values, so a pinch made
    // during a spread drag also passes true.
    if (auto d = delegate()) d->interactionChangedState(state, panControl_ == QVPanControlSpread);
}

// ---- Centre field and drag direction, in single precision as the widget's geometry.

float QVDualMaskInteractionBehavior::distanceFromCenterField(pf::Point location) const {
    // Gives the distance in content pixels from the point to the area where a drag moves the
    // centre. It is 0 inside that area, and also for types without a shape, so a drag there
    // controls the centre.
    const auto type = maskType();
    if (!type) return 0;
    const QVDualMaskState state = maskState();
    const float px = static_cast<float>(location.x), py = static_cast<float>(location.y);
    const float dx = state.center.x - px, dy = state.center.y - py;
    const float halfDiameter = static_cast<float>(state.diameter) / 2;
    auto fromLine = [&](float width) {
        const float ux = std::cos(static_cast<float>(state.angle)), uy = std::sin(static_cast<float>(state.angle));
        const float along = dx * ux + dy * uy;
        // Pythagoras gives the distance to the line: with dx 3, dy 4 and angle 0, `along` is 3 and
        // `across` is 4. Rounding can push the difference slightly below zero for a point on the
        // line, and without the max the root would be NaN.
        const float across = std::sqrt(std::max(0.0f, dx * dx + dy * dy - along * along));
        return std::max(0.0f, across - width);
    };
    switch (type->value()) {
        case QVDualMaskTypeRadial:
            return std::max(0.0f, std::hypot(dx, dy) - halfDiameter);
        case QVDualMaskTypeLinear: {
            // A line has no diameter, so its grab area is derived from the view and narrows in
            // content pixels as the zoom grows. A 400 wide view at scale factor 2 and zoom 4 gives
            // 400 / (2 * 5 * 4) = 10 on each side; zooms below 1 count as 1.
            const float width = static_cast<float>(mvView_->bounds().size.width) /
                                static_cast<float>(mvView_->contentScaleFactor() * 5 *
                                                   std::max(mvView_->zoomScale(), 1.0));
            return fromLine(width);
        }
        case QVDualMaskTypeMirror:
            return fromLine(halfDiameter);
        default:
            return 0;
    }
}

bool QVDualMaskInteractionBehavior::isLocationInCenterField(pf::Point location) const {
    return std::fabs(distanceFromCenterField(location)) < 1e-6f;
}

bool QVDualMaskInteractionBehavior::isLocationOnRightOfCenter(pf::Point location) const {
    // The sign of a cross product tells the side of the mask line. At angle 0 with the centre at
    // (100, 100), the point (100, 80) gives -20, so "right" is above the line on screen; a point
    // exactly on the line gives false.
    const QVDualMaskState state = maskState();
    return (location.y - state.center.y) * std::cos(state.angle) - (location.x - state.center.x) * std::sin(state.angle) <
           0;
}

float QVDualMaskInteractionBehavior::panGestureDistanceAtLocation(pf::Point location) const {
    // Projects the finger's movement since the drag began onto the direction leading away from the
    // mask, so moving outward is positive and moving inward negative.
    const QVDualMaskState state = maskState();
    float ux, uy;
    if (maskType() && maskType()->value() == QVDualMaskTypeRadial) {
        const float rx = static_cast<float>(panBeganLocation_.x) - state.center.x;
        const float ry = static_cast<float>(panBeganLocation_.y) - state.center.y;
        const float length = std::hypot(rx, ry);
        // A spread drag begins outside the circle, so the length is positive as long as the centre
        // has not since moved onto the starting point.
        MVAssert(length > 0, "Can not determine radial direction since mask center and pan beginning position coincides");
        ux = rx / length;
        uy = ry / length;
    } else {
        // The unit normal of the line is flipped towards the side where the drag began. At angle 0
        // a drag begun above the line uses (0, -1), so moving up by 10 pixels gives +10; one begun
        // below uses (0, 1).
        const float k = panBeganOnRight_ ? 1.0f : -1.0f;
        ux = k * std::sin(static_cast<float>(state.angle));
        uy = k * -std::cos(static_cast<float>(state.angle));
    }
    const float vx = static_cast<float>(location.x - panBeganLocation_.x);
    const float vy = static_cast<float>(location.y - panBeganLocation_.y);
    return vx * ux + vy * uy;
}

// ---- Drag.

void QVDualMaskInteractionBehavior::objectTranslationBeganAtLocation(pf::Point location) {
    MVAssert(!isPanning_, "Translation appears to already be in progress");
    // The delegate hears interactionBegan before the control is chosen, so the state read below
    // already includes whatever it changed in that call.
    changeGestures([&] { changeValue("isPanning", [&] { isPanning_ = true; }); });
    if (isLocationInCenterField(location)) {
        panControl_ = QVPanControlCenter;
    } else {
        panControl_ = QVPanControlSpread;
        panBeganLocation_ = location;
        panBeganOnRight_ = isLocationOnRightOfCenter(location);
        panBeganSpread_ = maskState().spread;
    }
    QVEventBus::post(QVGestureEvent::gestureBegan(panControl_ == QVPanControlCenter ? QVGestureEvent::MoveCenter
                                                                                     : QVGestureEvent::ChangeSpread));
}

void QVDualMaskInteractionBehavior::validateTranslationState() const {
    MVAssert(isPanning_, "Translation appears to not be currently in progress");
    MVAssert(panControl_ != QVPanControlNone, "Dual-mask component controlled by translation could not be determined");
}

void QVDualMaskInteractionBehavior::objectTranslated(pf::Point translation, pf::Point location) {
    validateTranslationState();
    // Drag steps are dropped during a pinch or rotation. A centre drag loses that movement, while
    // a spread drag catches up at its next step because it measures from the starting point.
    if (isScaling_ || isRotating_) return;
    QVDualMaskState state = maskState();
    const QVDualMaskStateBounds& b = stateBounds_;
    if (panControl_ == QVPanControlCenter) {
        // The translation is added to the current centre, so it must be the movement since the
        // previous step, not since the drag began.
        const float x = state.center.x + static_cast<float>(translation.x);
        const float y = state.center.y + static_cast<float>(translation.y);
        state.center.x = static_cast<float>(qv_clampToPair(x, b.minCenterX, b.maxCenterX));
        state.center.y = static_cast<float>(qv_clampToPair(y, b.minCenterY, b.maxCenterY));
    } else {
        // Starting from the recorded spread keeps clamping from piling up: a drag that overshoots
        // the maximum and returns to its starting point restores the initial spread. The zoom
        // factor offsets content distances shrinking as the photo is magnified, so an equal finger
        // movement has an equal effect.
        const double spread =
            panBeganSpread_ + spreadScaleFactor_ * mvView_->zoomScale() * panGestureDistanceAtLocation(location);
        state.spread = qv_clampToPair(spread, b.minSpread, b.maxSpread);
    }
    interactionChangedState(state);
}

void QVDualMaskInteractionBehavior::objectTranslationEndedAtLocation(pf::Point) {
    validateTranslationState();
    // The event kind is read from panControl_, so it must be posted before the reset. The reset in
    // turn precedes changeGestures, so a delegate that resigns the interaction from
    // interactionEnded finds the control already cleared.
    QVEventBus::post(QVGestureEvent::gestureEnded(panControl_ == QVPanControlCenter ? QVGestureEvent::MoveCenter
                                                                                     : QVGestureEvent::ChangeSpread));
    panControl_ = QVPanControlNone;
    changeGestures([&] { changeValue("isPanning", [&] { isPanning_ = false; }); });
}

// ---- Pinch.

void QVDualMaskInteractionBehavior::objectScalingBeganAtLocation(pf::Point, double) {
    MVAssert(!isScaling_, "Scaling appears to already be in progress");
    changeGestures([&] { changeValue("isScaling", [&] { isScaling_ = true; }); });
    QVEventBus::post(QVGestureEvent::gestureBegan(QVGestureEvent::OverlayScaling));
}

void QVDualMaskInteractionBehavior::objectScaled(double scale, pf::Point) {
    MVAssert(isScaling_, "Scaling appears to not be currently in progress");
    // A line has no diameter to scale. The pinch still counts as a gesture in progress, so it
    // holds back drag steps and keeps the interaction open.
    if (maskType() && maskType()->value() == QVDualMaskTypeLinear) return;
    QVDualMaskState state = maskState();
    // The scale multiplies the current diameter, so it must be the factor since the previous step:
    // 200 with two steps of 1.1 becomes 220, then 242, unless a bound stops it.
    state.diameter = qv_clampToPair(state.diameter * scale, stateBounds_.minDiameter, stateBounds_.maxDiameter);
    interactionChangedState(state);
}

void QVDualMaskInteractionBehavior::objectScalingEndedAtLocation(pf::Point) {
    MVAssert(isScaling_, "Scaling appears to not be currently in progress");
    changeGestures([&] { changeValue("isScaling", [&] { isScaling_ = false; }); });
    QVEventBus::post(QVGestureEvent::gestureEnded(QVGestureEvent::OverlayScaling));
}

// ---- Rotation.

void QVDualMaskInteractionBehavior::objectRotationBeganAtLocation(pf::Point, double) {
    MVAssert(!isRotating_, "Rotation appears to already be in progress");
    changeGestures([&] { changeValue("isRotating", [&] { isRotating_ = true; }); });
    QVEventBus::post(QVGestureEvent::gestureBegan(QVGestureEvent::OverlayRotation));
}

void QVDualMaskInteractionBehavior::objectRotated(double angle, pf::Point) {
    MVAssert(isRotating_, "Rotation appears to not be currently in progress");
    QVDualMaskState state = maskState();
    // The angle is the change since the previous step. The sum is neither wrapped nor clamped and
    // may pass a full turn, which the sine and cosine above accept.
    state.angle += angle;
    interactionChangedState(state);
}

void QVDualMaskInteractionBehavior::objectRotationEndedAtLocation(pf::Point) {
    MVAssert(isRotating_, "Rotation appears to not be currently in progress");
    changeGestures([&] { changeValue("isRotating", [&] { isRotating_ = false; }); });
    QVEventBus::post(QVGestureEvent::gestureEnded(QVGestureEvent::OverlayRotation));
}

// ---- Interaction.

std::shared_ptr<QVFeatureInteraction> QVDualMaskInteractionBehavior::interaction() const {
    return movementBehavior_->interaction();
}

void QVDualMaskInteractionBehavior::activateInteraction() {
    // The delegate must be set before activation, since every gesture step reads its state from
    // there.
    MVAssert(delegate() != nullptr, "Interaction should not be activated without a delegate");
    movementBehavior_->activateInteraction();
}

void QVDualMaskInteractionBehavior::resignInteraction() {
    // The movement behaviour must have delivered the end callbacks of running gestures by the time
    // this call returns, as those callbacks clear the flags and the control checked next.
    movementBehavior_->resignInteraction();
    MVAssert(!isTransformationInProgress() && panControl_ == QVPanControlNone,
             "Interaction was resigned but internal state has not been reset correctly.");
}
