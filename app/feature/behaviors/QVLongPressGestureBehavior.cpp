/*
 * Turns a long-press recognizer on the canvas into delegate calls and offers that recognizer to
 * the interaction switch. make() wires one recognizer to the view, and interaction() wraps that
 * same one on every call. Once enabled, its action runs didLongPress, which converts the touch to
 * content coordinates and tells the delegate. The delegate is held weakly, so presses go
 * unreported when it is gone.
 */
#include "app/feature/behaviors/QVLongPressGestureBehavior.h"

#include "MVEngine/view/MVView.h"
#include "MVKit/MVAssert.h"
#include "platform/ui/input/LongPressGestureRecognizer.h"
#include "platform/ui/input/PanGestureRecognizer.h"

std::shared_ptr<QVLongPressGestureBehavior> QVLongPressGestureBehavior::make(std::shared_ptr<MVView> mvView) {
    MVParameterAssert(mvView);
    auto behavior = std::make_shared<QVLongPressGestureBehavior>(Passkey());
    behavior->mvView_ = std::move(mvView);
    behavior->longPressRecognizer_ = pf::LongPressGestureRecognizer::make();
    QVLongPressGestureBehavior* self = behavior.get();
    // The recognizer runs the action only while the behaviour lives.
    behavior->longPressRecognizer_->addTarget(
        behavior, [self](pf::GestureRecognizer& recognizer) { self->didLongPress(recognizer); });
    // Disabled before it is added to the view, so it can't fire until an interaction holding it is
    // activated.
    behavior->longPressRecognizer_->setEnabled(false);
    behavior->longPressRecognizer_->setDelegate(std::static_pointer_cast<pf::GestureRecognizerDelegate>(behavior));
    behavior->mvView_->addGestureRecognizer(behavior->longPressRecognizer_);
    return behavior;
}

std::shared_ptr<QVLongPressGestureBehavior> QVLongPressGestureBehavior::make(std::shared_ptr<MVView> mvView,
                                                                             double minimumPressDuration) {
    // Checked before the view is touched, so a rejected duration leaves no recognizer behind on
    // the canvas.
    MVParameterAssert(minimumPressDuration > 0, "Minimum press duration should be positive");
    auto behavior = make(std::move(mvView));
    behavior->longPressRecognizer_->setMinimumPressDuration(minimumPressDuration);
    return behavior;
}

double QVLongPressGestureBehavior::minimumPressDuration() const {
    return longPressRecognizer_->minimumPressDuration();
}

std::shared_ptr<QVFeatureInteraction> QVLongPressGestureBehavior::interaction() const {
    return QVFeatureInteraction::make(0, {longPressRecognizer_});
}

void QVLongPressGestureBehavior::didLongPress(pf::GestureRecognizer& recognizer) {
    // The count is tested before touch 0 is read below; a press with two fingers reports nothing.
    if (recognizer.numberOfTouches() != 1) return;
    const pf::Point location = locationInContentCoordinatesOfTouch(0, recognizer);
    auto delegate = this->delegate();
    if (!delegate) return;
    switch (recognizer.state()) {
        case pf::GestureRecognizerState::Began:
            delegate->longPressDetectedAtLocation(location);
            break;
        case pf::GestureRecognizerState::Ended:
        case pf::GestureRecognizerState::Cancelled:
            delegate->longPressEndedAtLocation(location);
            break;
        default:
            break;
    }
}

pf::Point QVLongPressGestureBehavior::locationInContentCoordinatesOfTouch(
    std::size_t touch, const pf::GestureRecognizer& recognizer) const {
    const auto view = mvView_->viewForContentCoordinates();
    // The view's own point is scaled to content: (10, 20) at a scale factor of 2 gives (20, 40).
    return recognizer.locationOfTouch(touch, view.get()) * mvView_->contentScaleFactor();
}

bool QVLongPressGestureBehavior::gestureRecognizerShouldRecognizeSimultaneously(pf::GestureRecognizer& first,
                                                                                pf::GestureRecognizer& second) {
    if (!simultaneousWithPan_) return false;
    const pf::GestureRecognizer* own = longPressRecognizer_.get();
    auto isPan = [](pf::GestureRecognizer& r) { return dynamic_cast<pf::PanGestureRecognizer*>(&r) != nullptr; };
    // The pair may come in either order, so both are tried; two pans, or a pan with another long
    // press, get false.
    return (&first == own && isPan(second)) || (&second == own && isPan(first));
}
