/*
 * Turns the canvas's raw touches into movement calls on a delegate, without gesture recognizers.
 * One finger gives a translation; with more, the first two fix a rotation, a scale and a remaining
 * translation about an anchor that leans towards the finger that moved less. A movement starts
 * with its first step, not at touch-down, and its bit in activeGestures_ stays set until it ends,
 * so the start methods can be called on each step. The last reported locations are kept to close
 * movements when touches are cancelled or handling stops. While too many fingers are down, moves
 * are ignored.
 */
#include "app/interaction/movement/QVObjectMultiTouchMovementBehavior.h"

#include <cmath>
#include <complex>

#include "MVEngine/view/MVViewNavigationView.h"
#include "MVKit/MVAssert.h"
#include "app/feature/behaviors/QVFeatureInteraction.h"
#include "platform/ui/input/Event.h"

QVObjectMultiTouchMovementBehavior::QVObjectMultiTouchMovementBehavior(std::shared_ptr<MVView> mvView,
                                                                       unsigned gestures)
    : mvView_(std::move(mvView)), gestures_(gestures) {
    MVParameterAssert(mvView_, "The canvas must be given");
}

std::shared_ptr<QVObjectMultiTouchMovementBehavior> QVObjectMultiTouchMovementBehavior::make(
    const std::shared_ptr<MVView>& mvView, unsigned gestures) {
    return std::make_shared<QVObjectMultiTouchMovementBehavior>(mvView, gestures);
}

std::shared_ptr<QVFeatureInteraction> QVObjectMultiTouchMovementBehavior::interaction() const {
    if (!interaction_) {
        // This method is const, so shared_from_this() yields a pointer to const; the touch
        // delegate's methods change the object, hence the cast. The object must already be owned
        // by a shared_ptr, as make ensures.
        auto self = std::const_pointer_cast<QVObjectMultiTouchMovementBehavior>(
            std::static_pointer_cast<const QVObjectMultiTouchMovementBehavior>(shared_from_this()));
        interaction_ = QVFeatureInteraction::make(
            disableNavigationWhileActive_ ? MVViewNavigationModeNone : MVViewNavigationModeTwoFingers, {},
            std::static_pointer_cast<MVViewTouchDelegate>(self), true);
    }
    return interaction_;
}

void QVObjectMultiTouchMovementBehavior::setDisableNavigationWhileActive(bool disable) {
    changeValue("interaction", [&] {
        disableNavigationWhileActive_ = disable;
        // The mode is fixed when the interaction is made, so the old one is dropped and the next
        // request builds another.
        interaction_.reset();
    });
}

// --- Geometry.

pf::Point QVObjectMultiTouchMovementBehavior::locationOfTouch(const pf::Touch& touch) const {
    const auto view = mvView_->viewForContentCoordinates();
    return touch.locationInView(view.get()) * mvView_->contentScaleFactor();
}

// Each step is measured from the touch's own previous position, so no finger positions need to be
// stored between events.
pf::Point QVObjectMultiTouchMovementBehavior::previousLocationOfTouch(const pf::Touch& touch) const {
    const auto view = mvView_->viewForContentCoordinates();
    return touch.previousLocationInView(view.get()) * mvView_->contentScaleFactor();
}

pf::Point QVObjectMultiTouchMovementBehavior::centroidOfPoints(const std::vector<pf::Point>& points) {
    // An empty list would divide by zero below. For (0, 0) and (10, 20) the result is (5, 10).
    MVParameterAssert(points.size(), "points.size()");
    pf::Point sum{0, 0};
    for (const auto& p : points) sum = sum + p;
    return sum * (1.0 / double(points.size()));
}

// Each touch counts by 1 minus its share of the movement, so the stiller finger pulls the point
// towards itself. With two touches the factors add up to 1. If a thumb rests while the other
// finger moves, the weights are 0 and 1, the factors 1 and 0, and the point is the thumb's
// position: the object turns about the thumb.
pf::Point QVObjectMultiTouchMovementBehavior::weightedCentroidForTouchData(const QVMultiTouchData& data) {
    pf::Point sum{0, 0};
    for (std::size_t i = 0; i < data.locations.size(); ++i) sum = sum + data.previousLocations[i] * (1 - data.weights[i]);
    return sum;
}

// The three lists run in parallel, one entry per touch. Weights are shares of the total distance
// moved: touches that moved 3 and 1 pixels get 0.75 and 0.25.
QVMultiTouchData QVObjectMultiTouchMovementBehavior::touchData(const pf::TouchList& touches) const {
    QVMultiTouchData data;
    double total = 0;
    for (const auto& touch : touches) {
        const pf::Point location = locationOfTouch(*touch), previous = previousLocationOfTouch(*touch);
        const double moved = std::hypot(location.x - previous.x, location.y - previous.y);
        data.locations.push_back(location);
        data.previousLocations.push_back(previous);
        data.weights.push_back(moved);
        total += moved;
    }
    // Nothing moved: no touch has a larger share than another.
    for (double& weight : data.weights) weight = total > 0 ? weight / total : 1.0 / double(data.weights.size());
    return data;
}

// Treats points as complex numbers, so that one quotient z holds both the turn (its angle) and the
// scale (its length). If the first finger rests at (0, 0) and the second goes from (10, 0) to (0,
// 20), then z = -20i / -10 = 2i: scale 2, a quarter turn, anchor (0, 0), no translation.
bool QVObjectMultiTouchMovementBehavior::computeSimilarity(const QVMultiTouchData& data, pf::Point* translation,
                                                           double* rotation, double* scaling, pf::Point* anchorPoint,
                                                           double* diameter) {
    MVParameterAssert(data.locations.size() >= 2, "Two touches");
    using Complex = std::complex<double>;
    const Complex p0(data.previousLocations[0].x, data.previousLocations[0].y);
    const Complex p1(data.previousLocations[1].x, data.previousLocations[1].y);
    const Complex c0(data.locations[0].x, data.locations[0].y), c1(data.locations[1].x, data.locations[1].y);
    // Coinciding starting points would make the quotient divide by zero. The output values are
    // left untouched in this case.
    if (p0 == p1) return false;
    const pf::Point a = weightedCentroidForTouchData(data);
    const Complex anchor(a.x, a.y);
    const Complex z = (c0 - c1) / (p0 - p1);
    // What the turn and scale about the anchor leave over for the first finger; the second gives
    // the same value, because z maps one finger gap onto the other. If both fingers move by (5,
    // 0), z is 1 and the translation is (5, 0).
    const Complex t = (c0 - anchor) - z * (p0 - anchor);
    *translation = {t.real(), t.imag()};
    *rotation = std::atan2(z.imag(), z.real());
    *scaling = std::hypot(z.real(), z.imag());
    *anchorPoint = a;
    *diameter = std::abs(p0 - p1);
    return true;
}

// --- Touches.

void QVObjectMultiTouchMovementBehavior::mvViewTouchesBegan(MVView& view, const pf::TouchList&, pf::Event* event) {
    MVParameterAssert(&view == mvView_.get(), "view == self.mvView");
    // Counts all fingers on the canvas, not just the new ones. Nothing is reported to the delegate
    // here, so a tap without movement makes no calls.
    if (event && event->allTouches().size() > kMaximumNumberOfSimultaneousTouchEvents) tooManyTouches_ = true;
}

void QVObjectMultiTouchMovementBehavior::mvViewTouchesMoved(MVView& view, const pf::TouchList& touches,
                                                            pf::Event* event) {
    MVParameterAssert(&view == mvView_.get(), "view == self.mvView");
    if (tooManyTouches_) return;
    // The event's full list includes fingers at rest. With only the moved ones, a turn about a
    // resting thumb would look like a one-finger drag.
    processMovementForTouches(event ? event->allTouches() : touches);
}

void QVObjectMultiTouchMovementBehavior::processMovementForTouches(const pf::TouchList& touches) {
    MVParameterAssert(!touches.empty(), "touches.count > 0");
    // A delegate call may release the last other owner of this object while the step is still
    // running.
    auto keep = shared_from_this();
    if (touches.size() == 1)
        processMovementForSingleTouch(*touches.front());
    else
        processMovementForMultipleTouches(touches);
}

void QVObjectMultiTouchMovementBehavior::processMovementForSingleTouch(const pf::Touch& touch) {
    const pf::Point previous = previousLocationOfTouch(touch), current = locationOfTouch(touch);
    // Starts at the position before the move, so that the first step covers the whole distance:
    // from (10, 10) to (14, 10) the translation starts at (10, 10) and then moves by (4, 0).
    startTranslationAtLocation(previous);
    performTranslation(current - previous, previous);
}

void QVObjectMultiTouchMovementBehavior::processMovementForMultipleTouches(const pf::TouchList& touches) {
    MVParameterAssert(touches.size() <= kMaximumNumberOfSimultaneousTouchEvents,
                      "touches.count <= kMaximumNumberOfSimultaneousTouchEvents");
    const QVMultiTouchData data = touchData(touches);
    bool moved = false;
    for (std::size_t i = 0; i < data.locations.size(); ++i)
        moved = moved || data.locations[i].x != data.previousLocations[i].x ||
                data.locations[i].y != data.previousLocations[i].y;
    pf::Point translation, anchor;
    double angle = 0, scale = 1, diameter = 0;
    // No finger moved, or the two started on one spot: there is no step to report.
    if (!moved || !computeSimilarity(data, &translation, &angle, &scale, &anchor, &diameter)) return;
    // The translation is located at the plain centroid, the rotation and scaling at the weighted
    // anchor; both are taken from the positions before the step.
    const pf::Point centroid = centroidOfPoints(data.previousLocations);
    // All three are started before any step is made, because the perform methods assert that their
    // movement is active. If a one-finger drag is already running, its translation simply goes on.
    startTranslationAtLocation(centroid);
    startRotationAtLocation(anchor, diameter);
    startScalingAtLocation(anchor, diameter);
    // Turned and scaled about the anchor first, then moved: an object that applies the steps in
    // turn lands where the similarity A + z (p − A) + T puts it (moving first would scale the
    // translation too).
    performRotation(angle, anchor);
    performScaling(scale, anchor);
    performTranslation(translation, centroid);
}

void QVObjectMultiTouchMovementBehavior::mvViewTouchesEnded(MVView& view, const pf::TouchList& touches,
                                                            pf::Event* event) {
    MVParameterAssert(&view == mvView_.get(), "view == self.mvView");
    auto keep = shared_from_this();
    const pf::TouchList all = event ? event->allTouches() : touches;
    // The event's list still counts the fingers being lifted, so they are subtracted. Of two
    // fingers, lifting one leaves 1: rotation and scaling end and the translation goes on. Lifting
    // both leaves 0 and ends everything. The minimum keeps the unsigned subtraction from wrapping
    // round.
    const std::size_t n = all.size(), k = std::min(touches.size(), n), remaining = n - k;
    if (remaining <= kMaximumNumberOfSimultaneousTouchEvents) tooManyTouches_ = false;
    // Without touches there is no location to end at, and centroidOfPoints would assert.
    if (all.empty()) return;
    const QVMultiTouchData data = touchData(all);
    const pf::Point weighted = n >= 2 ? weightedCentroidForTouchData(data) : pf::Point{};
    if (remaining == 0) {
        // The end is placed at the current positions, whereas the steps report the positions
        // before each move.
        endTranslationAtLocation(centroidOfPoints(data.locations));
        if (n >= 2) {
            endRotationAtLocation(weighted);
            endScalingAtLocation(weighted);
        }
    } else if (remaining == 1) {
        endRotationAtLocation(weighted);
        endScalingAtLocation(weighted);
    }
}

void QVObjectMultiTouchMovementBehavior::mvViewTouchesCancelled(MVView& view, const pf::TouchList&, pf::Event*) {
    MVParameterAssert(&view == mvView_.get(), "view == self.mvView");
    tooManyTouches_ = false;
    endActiveGestures();
}

void QVObjectMultiTouchMovementBehavior::mvViewStopTouchHandling(MVView& view) {
    MVParameterAssert(&view == mvView_.get(), "view == self.mvView");
    tooManyTouches_ = false;
    // Touch positions are not consulted here; the movements end at the locations last reported.
    endActiveGestures();
}

void QVObjectMultiTouchMovementBehavior::endActiveGestures() {
    auto keep = shared_from_this();
    // Rotation and scaling share one anchor. Movements that are not active are skipped by the end
    // methods, so this can be called at any time.
    endRotationAtLocation(lastAnchor_);
    endScalingAtLocation(lastAnchor_);
    endTranslationAtLocation(lastTranslationLocation_);
}

// --- Gesture steps.

void QVObjectMultiTouchMovementBehavior::startTranslationAtLocation(pf::Point location) {
    if (!(gestures_ & QVObjectMovementBehaviorGestureTranslation) ||
        (activeGestures_ & QVObjectMovementBehaviorGestureTranslation))
        return;
    lastTranslationLocation_ = location;
    if (auto d = delegate_.lock()) d->objectTranslationBeganAtLocation(location);
    // Set even without a delegate, so that the assertion in performTranslation holds either way.
    activeGestures_ |= QVObjectMovementBehaviorGestureTranslation;
}

void QVObjectMultiTouchMovementBehavior::startRotationAtLocation(pf::Point location, double diameter) {
    if (!(gestures_ & QVObjectMovementBehaviorGestureRotation) ||
        (activeGestures_ & QVObjectMovementBehaviorGestureRotation))
        return;
    lastAnchor_ = location;
    if (auto d = delegate_.lock()) d->objectRotationBeganAtLocation(location, diameter);
    activeGestures_ |= QVObjectMovementBehaviorGestureRotation;
}

void QVObjectMultiTouchMovementBehavior::startScalingAtLocation(pf::Point location, double diameter) {
    if (!(gestures_ & QVObjectMovementBehaviorGestureScaling) ||
        (activeGestures_ & QVObjectMovementBehaviorGestureScaling))
        return;
    lastAnchor_ = location;
    if (auto d = delegate_.lock()) d->objectScalingBeganAtLocation(location, diameter);
    activeGestures_ |= QVObjectMovementBehaviorGestureScaling;
}

void QVObjectMultiTouchMovementBehavior::performTranslation(pf::Point translation, pf::Point location) {
    // Must come before the assertion: a movement outside the mask is never started, so its active
    // bit is never set.
    if (!(gestures_ & QVObjectMovementBehaviorGestureTranslation)) return;
    MVAssert(activeGestures_ & QVObjectMovementBehaviorGestureTranslation,
             "self.activeGestures & QVObjectMovementBehaviorGestureTranslation");
    lastTranslationLocation_ = location;
    if (auto d = delegate_.lock()) d->objectTranslated(translation, location);
}

void QVObjectMultiTouchMovementBehavior::performRotation(double angle, pf::Point location) {
    if (!(gestures_ & QVObjectMovementBehaviorGestureRotation)) return;
    MVAssert(activeGestures_ & QVObjectMovementBehaviorGestureRotation,
             "self.activeGestures & QVObjectMovementBehaviorGestureRotation");
    lastAnchor_ = location;
    if (auto d = delegate_.lock()) d->objectRotated(angle, location);
}

void QVObjectMultiTouchMovementBehavior::performScaling(double scale, pf::Point location) {
    if (!(gestures_ & QVObjectMovementBehaviorGestureScaling)) return;
    MVAssert(activeGestures_ & QVObjectMovementBehaviorGestureScaling,
             "self.activeGestures & QVObjectMovementBehaviorGestureScaling");
    lastAnchor_ = location;
    if (auto d = delegate_.lock()) d->objectScaled(scale, location);
}

void QVObjectMultiTouchMovementBehavior::endTranslationAtLocation(pf::Point location) {
    // Callers need not know what has begun: a movement that is outside the mask or not active gets
    // no ended call.
    if (!(gestures_ & QVObjectMovementBehaviorGestureTranslation) ||
        !(activeGestures_ & QVObjectMovementBehaviorGestureTranslation))
        return;
    if (auto d = delegate_.lock()) d->objectTranslationEndedAtLocation(location);
    activeGestures_ &= ~unsigned(QVObjectMovementBehaviorGestureTranslation);
}

void QVObjectMultiTouchMovementBehavior::endRotationAtLocation(pf::Point location) {
    if (!(gestures_ & QVObjectMovementBehaviorGestureRotation) ||
        !(activeGestures_ & QVObjectMovementBehaviorGestureRotation))
        return;
    if (auto d = delegate_.lock()) d->objectRotationEndedAtLocation(location);
    // Clears only its own bit: with all three active, 7 becomes 3.
    activeGestures_ &= ~unsigned(QVObjectMovementBehaviorGestureRotation);
}

void QVObjectMultiTouchMovementBehavior::endScalingAtLocation(pf::Point location) {
    if (!(gestures_ & QVObjectMovementBehaviorGestureScaling) ||
        !(activeGestures_ & QVObjectMovementBehaviorGestureScaling))
        return;
    if (auto d = delegate_.lock()) d->objectScalingEndedAtLocation(location);
    // After the rotation has ended, 3 becomes 1, which leaves just the translation for the
    // remaining finger.
    activeGestures_ &= ~unsigned(QVObjectMovementBehaviorGestureScaling);
}
