/*
 * Turns a pan on the canvas into steps of one item's target value. The pan's action hands the
 * movement since its last call to a state machine, which fixes the affected item at the start,
 * applies the steps and lets the item go at the end. A step is weighed by its angle, scaled by the
 * canvas size and written to the object the delegate names; then the delegate and the event bus
 * hear of it. The start must come first, as later states rely on the item it stores.
 */
#include "app/feature/behaviors/QVValueAdjustBehavior.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "MVKit/MVAssert.h"
#include "app/feature/items/QVFeatureItem.h"
#include "app/feature/items/QVPropertyRange.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVGestureEvent.h"
#include "app/foundation/events/QVValueAdjustedEvent.h"
#include "app/foundation/events/QVValueAdjustedRawEvent.h"
#include "platform/ui/input/PanGestureRecognizer.h"
#include "platform/ui/views/View.h"

std::shared_ptr<QVValueAdjustBehavior> QVValueAdjustBehavior::make(const std::shared_ptr<pf::View>& mvView) {
    auto behavior = std::make_shared<QVValueAdjustBehavior>(mvView);
    std::weak_ptr<QVValueAdjustBehavior> weak = behavior;
    // Added here and not in the constructor, because a weak pointer to the behaviour needs a
    // shared pointer that owns it. A strong capture would form a cycle through pan_ and keep the
    // destructor from running.
    behavior->pan_->addAction([weak](pf::GestureRecognizer& recognizer) {
        auto self = weak.lock();
        if (!self) return;
        auto& pan = static_cast<pf::PanGestureRecognizer&>(recognizer);
        // Each callback consumes only its own increment, so the weights follow the finger's
        // current direction rather than its direction since the drag began.
        const pf::Point translation = pan.translationInView(self->mvView_.get());
        pan.setTranslation(pf::Point{0, 0}, self->mvView_.get());
        self->mvViewPanned(pan.state(), translation);
    });
    return behavior;
}

QVValueAdjustBehavior::QVValueAdjustBehavior(std::shared_ptr<pf::View> mvView) : mvView_(std::move(mvView)) {
    MVParameterAssert(mvView_);
    setupGestureRecognizersForMVView();
}

QVValueAdjustBehavior::~QVValueAdjustBehavior() {
    if (mvView_ && pan_) mvView_->removeGestureRecognizer(pan_.get());
}

std::shared_ptr<QVFeatureInteraction> QVValueAdjustBehavior::interaction() const {
    if (!interaction_) interaction_ = QVFeatureInteraction::make(3, {pan_});
    return interaction_;
}

void QVValueAdjustBehavior::setupGestureRecognizersForMVView() {
    pan_ = pf::PanGestureRecognizer::make();
    pan_->setEnabled(false);
    mvView_->addGestureRecognizer(pan_);
}

std::optional<QVHelpTopic> QVValueAdjustBehavior::helpTopic() const {
    return QVHelpTopic(QVHelpTopicTool);
}

pf::Point QVValueAdjustBehavior::dynamicFactorForTranslation(pf::Point t) {
    // a is the angle from the horizontal as a fraction of a right angle; x = 0 is taken apart to
    // avoid the division. s eases it, so the weights change gently near both ends. A flat drag
    // gives (1, 0), 45 degrees gives a = 0.5, s = 0.5 and weights (0.5, 0.05), an upright drag
    // gives (0, 0.1).
    const double a = t.x == 0 ? 1.0 : std::min(1.0, std::abs(std::atan(t.y / t.x)) / (std::numbers::pi / 2));
    const double s = a * a * (3 - 2 * a);
    return pf::Point{1 - s, 0.1 * s};
}

// Besides computing the step it posts the raw event, so affectedItem_ must be set for any movement
// other than zero.
double QVValueAdjustBehavior::deltaToApplyForTranslation(pf::Point t) const {
    if (t.x == 0 && t.y == 0) return 0;
    const pf::Point weights = dynamicFactorForTranslation(t);
    const pf::Rect bounds = mvView_->bounds();
    const pf::Point n{t.x / bounds.size.width, t.y / bounds.size.height};
    QVEventBus::post(QVValueAdjustedRawEvent::valueOf(affectedItem_->keyPath(), n));
    // A flat drag to the right over a quarter of the width gives 0.25. An upright drag up over
    // half the height has n.y = -0.5, and the minus sign turns it into +0.05.
    return weights.x * n.x - weights.y * n.y;
}

void QVValueAdjustBehavior::updateImageProcessorWithDelta(double delta) {
    auto delegate = delegate_.lock();
    std::shared_ptr<pf::Object> object = delegate ? delegate->targetObjectForFeatureItem(*affectedItem_) : nullptr;
    MVParameterAssert(object, "Target object can not be nil");
    const std::string keyPath = affectedItem_->targetObjectValueKeyPath().value_or("");
    MVParameterAssert(!keyPath.empty(), "item %s value is not associated with target object value",
                      affectedItem_->keyPath().c_str());
    const double value = qv_valueForKeyPathWithDelta(*object, keyPath, delta);
    pf::Status status = object->setValueForKeyPath(pf::Value(value), keyPath);
    MVParameterAssert(status.ok(), "Can not write %s: %s", keyPath.c_str(),
                      status.ok() ? "" : status.error().description().c_str());
    // Told after the write, so the delegate and the bus listeners can read the new value from the
    // target.
    if (delegate) delegate->itemAdjustedToValue(affectedItem_, value);
    QVEventBus::post(QVValueAdjustedEvent::valueOf(keyPath, value));
}

void QVValueAdjustBehavior::applyStep(pf::Point translation) {
    MVAssert(affectedItem_, "Value adjust is active while affected item is nil");
    updateImageProcessorWithDelta(deltaToApplyForTranslation(translation));
}

void QVValueAdjustBehavior::endAdjust() {
    // The item is released last, so affectedItem() still answers while the delegate and the bus
    // hear of the end.
    if (auto delegate = delegate_.lock()) delegate->itemAdjustEnded(affectedItem_);
    QVEventBus::post(QVGestureEvent::gestureEnded(QVGestureEvent::ValueAdjust));
    affectedItem_.reset();
}

void QVValueAdjustBehavior::mvViewPanned(pf::GestureRecognizerState state, pf::Point translation) {
    using State = pf::GestureRecognizerState;
    switch (state) {
        case State::Began: {
            auto delegate = delegate_.lock();
            affectedItem_ = delegate ? delegate->itemAffectedByValueAdjust() : nullptr;
            // Without a delegate the item is null as well, so this check also covers the delegate
            // call below.
            MVAssert(affectedItem_, "Affected item for value adjust must not be nil");
            delegate->itemAdjustBegan(affectedItem_);
            QVEventBus::post(QVGestureEvent::gestureBegan(QVGestureEvent::ValueAdjust));
            applyStep(translation);
            break;
        }
        case State::Changed:
            applyStep(translation);
            break;
        case State::Ended:
            // The last callback may still carry movement, so it is applied before the end is
            // announced. A cancelled drag skips this step but keeps those already written.
            applyStep(translation);
            endAdjust();
            break;
        case State::Cancelled:
            MVAssert(affectedItem_, "Value adjust is active while affected item is nil");
            endAdjust();
            break;
        default:
            break;
    }
}
