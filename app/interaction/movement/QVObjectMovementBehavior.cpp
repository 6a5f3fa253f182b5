/*
 * Listens to up to three recognizers on the canvas and sends their reports through one shared
 * routine, gestureAction, which posts the bus events and calls the delegate. A step reads the
 * recognizer's accumulated value and sets it back to neutral, which turns running totals into
 * increments. Delegate calls may cancel the gesture from inside, so the routine compares the
 * recognizer's present state with the one it started from before it goes on. The pan's starting
 * point is stored earlier, when its first touch arrives, and is cleared once the pan has ended.
 */
#include "app/interaction/movement/QVObjectMovementBehavior.h"

#include "MVEngine/view/MVView.h"
#include "MVEngine/view/MVViewNavigationView.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVGeometry.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVGestureEvent.h"
#include "platform/ui/input/PanGestureRecognizer.h"
#include "platform/ui/input/PinchGestureRecognizer.h"
#include "platform/ui/input/RotationGestureRecognizer.h"

std::shared_ptr<QVObjectMovementBehavior> QVObjectMovementBehavior::make(const std::shared_ptr<MVView>& mvView,
                                                                         unsigned gestures) {
    auto behavior = std::make_shared<QVObjectMovementBehavior>(mvView);
    // Done after construction because each recognizer is given shared_from_this(), which needs the
    // shared owner that make_shared has just set up.
    behavior->addGestureRecognizersForGestures(gestures);
    return behavior;
}

QVObjectMovementBehavior::QVObjectMovementBehavior(std::shared_ptr<MVView> mvView)
    : mvView_(std::move(mvView)), panStartingLocation_(MVNaNPoint()) {
    // Checks the member, since the parameter has already been moved from.
    MVParameterAssert(mvView_);
}

QVObjectMovementBehavior::~QVObjectMovementBehavior() {
    for (const auto& recognizer : recognizers_) mvView_->removeGestureRecognizer(recognizer.get());
}

template <class R>
std::shared_ptr<R> QVObjectMovementBehavior::gestureRecognizerWithAction(void (QVObjectMovementBehavior::*action)(R&)) {
    auto recognizer = R::make();
    // The recognizer holds its target weakly: once the behaviour is gone the action is not run.
    std::weak_ptr<QVObjectMovementBehavior> weak = std::static_pointer_cast<QVObjectMovementBehavior>(shared_from_this());
    recognizer->addTarget(shared_from_this(), [weak, action](pf::GestureRecognizer& r) {
        if (auto self = weak.lock()) ((*self).*action)(static_cast<R&>(r));
    });
    // Disabled before it joins the canvas, so that it takes no touch until the interaction is
    // switched on.
    recognizer->setEnabled(false);
    recognizer->setDelegate(weak);
    mvView_->addGestureRecognizer(recognizer);
    recognizers_.push_back(recognizer);
    return recognizer;
}

// A mask of 5 (translation 1 + rotation 4) makes the pan and the rotation and leaves pinch_ null.
void QVObjectMovementBehavior::addGestureRecognizersForGestures(unsigned gestures) {
    if (gestures & QVObjectMovementBehaviorGestureTranslation) {
        pan_ = gestureRecognizerWithAction<pf::PanGestureRecognizer>(&QVObjectMovementBehavior::mvViewPanned);
        pan_->setMaximumNumberOfTouches(1);
    }
    if (gestures & QVObjectMovementBehaviorGestureScaling)
        pinch_ = gestureRecognizerWithAction<pf::PinchGestureRecognizer>(&QVObjectMovementBehavior::mvViewPinched);
    if (gestures & QVObjectMovementBehaviorGestureRotation)
        rotation_ =
            gestureRecognizerWithAction<pf::RotationGestureRecognizer>(&QVObjectMovementBehavior::mvViewRotated);
}

void QVObjectMovementBehavior::cancelActiveGestures() {
    // Copied: a cancelled report may reach a delegate that changes the behaviour.
    const auto recognizers = recognizers_;
    for (const auto& recognizer : recognizers) {
        // Toggling a disabled recognizer would leave it enabled while its interaction is not
        // active.
        if (!recognizer->isEnabled()) continue;
        recognizer->setEnabled(false);
        recognizer->setEnabled(true);
    }
}

std::shared_ptr<QVFeatureInteraction> QVObjectMovementBehavior::interaction() const {
    if (!interaction_)
        interaction_ = QVFeatureInteraction::make(
            disableNavigationWhileActive_ ? MVViewNavigationModeNone : MVViewNavigationModeTwoFingers, recognizers_);
    return interaction_;
}

void QVObjectMovementBehavior::setDisableNavigationWhileActive(bool disable) {
    changeValue("interaction", [&] {
        disableNavigationWhileActive_ = disable;
        // Dropped inside the change block, so that whoever reads the interaction after the change
        // has a new one built.
        interaction_.reset();
    });
}

double QVObjectMovementBehavior::contentScale() const {
    return mvView_->contentScaleFactor();
}

pf::Point QVObjectMovementBehavior::locationOfGesture(const pf::GestureRecognizer& recognizer) const {
    const auto view = mvView_->viewForContentCoordinates();
    return recognizer.locationInView(view.get()) * contentScale();
}

// Touches at (0, 0) and (30, 40) in the content view are 50 apart, which is 100 content pixels at
// a scale factor of 2. The count is checked first because touches 0 and 1 are then read by index.
double QVObjectMovementBehavior::diameterOfGesture(const pf::GestureRecognizer& recognizer) const {
    if (recognizer.numberOfTouches() != 2) return 0;
    const auto view = mvView_->viewForContentCoordinates();
    return pf::distance(recognizer.locationOfTouch(0, view.get()), recognizer.locationOfTouch(1, view.get())) *
           contentScale();
}

// The Began report makes the began call and then falls through to a step, so movement already
// accumulated is not lost. Ended also makes a last step before its ended call. The state is read
// once into s; a later difference shows that a call made from here has changed the recognizer.
void QVObjectMovementBehavior::gestureAction(pf::GestureRecognizer& recognizer, std::uint64_t busGesture,
                                             const std::function<void(QVObjectMovementDelegate&)>& began,
                                             const std::function<void(QVObjectMovementDelegate*)>& step,
                                             const std::function<void(QVObjectMovementDelegate&, pf::Point)>& ended) {
    using State = pf::GestureRecognizerState;
    const State s = recognizer.state();
    if (s == State::Began) {
        QVEventBus::post(QVGestureEvent::gestureBegan(busGesture));
        if (auto delegate = delegate_.lock()) {
            began(*delegate);
            // The delegate cancelled the gesture inside the call: its cancelled report has ended it.
            if (recognizer.state() != State::Began) return;
        }
    }
    if (s == State::Failed || s == State::Possible) return;
    // Locked again because the began call may have replaced the delegate. This pointer also
    // receives the ended call below, even if the step sets another delegate.
    auto delegate = delegate_.lock();
    // The value is consumed even when it is not reported, so the next report starts afresh.
    step(s == State::Cancelled ? nullptr : delegate.get());
    // If the step changed the state, this run leaves the ending out, so that a cancel from inside
    // the step does not end the gesture twice.
    if ((s == State::Ended || s == State::Cancelled) && recognizer.state() == s) {
        if (delegate) ended(*delegate, locationOfGesture(recognizer));
        QVEventBus::post(QVGestureEvent::gestureEnded(busGesture));
        // Only the pan clears the point: a pinch that ends during a pan must not wipe it. The
        // state is checked again because the delegate and the bus have run since.
        if (recognizer.state() == s && &recognizer == pan_.get()) panStartingLocation_ = MVNaNPoint();
    }
}

void QVObjectMovementBehavior::mvViewPanned(pf::PanGestureRecognizer& pan) {
    // Keeps the behaviour alive to the end of the method, even if a delegate call drops its last
    // other owner.
    auto keep = shared_from_this();
    gestureAction(
        pan, QVGestureEvent::ObjectTranslation,
        [&](QVObjectMovementDelegate& d) { d.objectTranslationBeganAtLocation(panStartingLocation_); },
        [&](QVObjectMovementDelegate* d) {
            const auto view = mvView_->viewForContentCoordinates();
            const pf::Point translation = pan.translationInView(view.get()) * contentScale();
            // Zeroed before the delegate is called, so a report nested in that call does not count
            // the movement again. With a scale factor of 2, a drag of 10 and then 15 view units is
            // reported as 20 and 30.
            pan.setTranslation(pf::Point{0, 0}, view.get());
            if (d) d->objectTranslated(translation, locationOfGesture(pan));
        },
        [](QVObjectMovementDelegate& d, pf::Point location) { d.objectTranslationEndedAtLocation(location); });
}

void QVObjectMovementBehavior::mvViewPinched(pf::PinchGestureRecognizer& pinch) {
    auto keep = shared_from_this();
    gestureAction(
        pinch, QVGestureEvent::ObjectScaling,
        [&](QVObjectMovementDelegate& d) {
            d.objectScalingBeganAtLocation(locationOfGesture(pinch), diameterOfGesture(pinch));
        },
        [&](QVObjectMovementDelegate* d) {
            const double scale = pinch.scale();
            // Scale steps multiply, so the neutral value is 1: steps of 1.2 and 1.5 make 1.8 in
            // total.
            pinch.setScale(1);
            if (d) d->objectScaled(scale, locationOfGesture(pinch));
        },
        [](QVObjectMovementDelegate& d, pf::Point location) { d.objectScalingEndedAtLocation(location); });
}

void QVObjectMovementBehavior::mvViewRotated(pf::RotationGestureRecognizer& rotation) {
    auto keep = shared_from_this();
    gestureAction(
        rotation, QVGestureEvent::ObjectRotation,
        [&](QVObjectMovementDelegate& d) {
            d.objectRotationBeganAtLocation(locationOfGesture(rotation), diameterOfGesture(rotation));
        },
        [&](QVObjectMovementDelegate* d) {
            const double angle = rotation.rotation();
            // Angles add up, so the neutral value is 0: steps of 0.3 and 0.2 make 0.5.
            rotation.setRotation(0);
            if (d) d->objectRotated(angle, locationOfGesture(rotation));
        },
        [](QVObjectMovementDelegate& d, pf::Point location) { d.objectRotationEndedAtLocation(location); });
}

bool QVObjectMovementBehavior::gestureRecognizerShouldReceiveTouch(pf::GestureRecognizer& recognizer,
                                                                   pf::Touch& touch) {
    // Only the first touch of a pan that has not begun sets the starting point; a further finger
    // must not move it.
    if (dynamic_cast<pf::PanGestureRecognizer*>(&recognizer) && recognizer.numberOfTouches() == 0 &&
        recognizer.state() == pf::GestureRecognizerState::Possible) {
        const auto view = mvView_->viewForContentCoordinates();
        panStartingLocation_ = touch.locationInView(view.get()) * contentScale();
    }
    return true;
}

bool QVObjectMovementBehavior::gestureRecognizerShouldRecognizeSimultaneously(pf::GestureRecognizer& recognizer,
                                                                              pf::GestureRecognizer& other) {
    auto twoFinger = [](pf::GestureRecognizer& r) {
        return dynamic_cast<pf::PinchGestureRecognizer*>(&r) || dynamic_cast<pf::RotationGestureRecognizer*>(&r);
    };
    // One pinch or rotation on either side is enough, so a pinch may join a running pan, while two
    // pans are refused.
    return twoFinger(recognizer) || twoFinger(other);
}
