/*
 * Turns gesture callbacks from the movement behaviour into transformed copies of the provider's
 * objects and hands each copy to the delegate. Every callback goes through objectTransformation(),
 * which copies each object, applies the step to the copy and derives one overall state from the
 * gestures in progress. That state spans translation, rotation and scaling together, with one bit
 * for each in currentMovements_. The copies aren't kept here, so a step builds on the last one
 * only if the provider's objects have been updated in between.
 */
#include "app/interaction/transformation/QVObjectTransformationBehavior.h"

#include "MVEngine/view/MVView.h"
#include "MVKit/MVAssert.h"
#include "app/interaction/events/QVObjectRotationEvent.h"
#include "app/interaction/events/QVObjectScalingEvent.h"
#include "app/interaction/events/QVObjectTranslationEvent.h"
#include "app/interaction/movement/QVObjectMovementBehavior.h"
#include "app/interaction/objects/QVObjectProtocols.h"
#include "app/foundation/utilities/QVObjectUtilities.h"

std::shared_ptr<QVObjectTransformationBehavior> QVObjectTransformationBehavior::make(
    const std::shared_ptr<MVView>& mvView) {
    auto behavior = std::make_shared<QVObjectTransformationBehavior>(mvView);
    // Can't be done in the constructor: shared_from_this() needs a shared_ptr that already owns
    // the behaviour. Code that constructs the object directly has no movement behaviour until this
    // call.
    behavior->createMovementBehaviorWithMVView(mvView);
    return behavior;
}

QVObjectTransformationBehavior::QVObjectTransformationBehavior(const std::shared_ptr<MVView>& mvView) {
    MVParameterAssert(mvView);
}

void QVObjectTransformationBehavior::createMovementBehaviorWithMVView(const std::shared_ptr<MVView>& mvView) {
    movementBehavior_ = QVObjectMovementBehavior::make(mvView, QVObjectMovementBehaviorGestureAll);
    movementBehavior_->setDelegate(std::static_pointer_cast<QVObjectTransformationBehavior>(shared_from_this()));
    movementBehavior_->setDisableNavigationWhileActive(true);
    // A screen that changes the movement behaviour's navigation flag has the switch apply it.
    std::weak_ptr<QVObjectTransformationBehavior> weak =
        std::static_pointer_cast<QVObjectTransformationBehavior>(shared_from_this());
    // Takes the present value first; the observation below then follows later changes.
    interaction_ = movementBehavior_->interaction();
    movementInteractionObservation_ =
        qv_observe(*movementBehavior_, "interaction", [weak](const pf::Value&, const pf::Value& interaction) {
            auto self = weak.lock();
            if (!self) return;
            // The assignment runs inside changeValue() so that observers of this object's own
            // "interaction" learn of it as well.
            self->changeValue("interaction",
                              [&] { self->interaction_ = interaction.objectAs<QVFeatureInteraction>(); });
        });
}

std::shared_ptr<QVFeatureInteraction> QVObjectTransformationBehavior::interaction() const {
    return interaction_;
}

void QVObjectTransformationBehavior::cancelActiveTransformations() {
    // With no gesture bit set there is nothing to cancel, and the movement behaviour is left
    // alone.
    if (currentMovements_ != 0) movementBehavior_->cancelActiveGestures();
}

void QVObjectTransformationBehavior::resignInteraction() {
    // Running gestures are cancelled while the interaction is still held, before it is given up.
    cancelActiveTransformations();
    movementBehavior_->resignInteraction();
}

void QVObjectTransformationBehavior::objectTransformation(
    const std::shared_ptr<QVObjectMovementEvent>& event, const std::function<void(QVObjectMovementDelegate*)>& action) {
    // Read once, ahead of the loop, because action changes the bits at the first object. When a
    // first gesture begins on two objects, both compare 0 with the new bit and report Began; read
    // inside the loop, the second would report Active.
    const unsigned before = currentMovements_;
    auto provider = objectsProvider_.lock();
    if (!provider) return;
    // Kept alive through the step: the delegate may replace the provider's objects meanwhile.
    const auto objects = provider->objects();
    for (const auto& object : objects) {
        MVParameterAssert(object, "Objects to transform must exist");
        // Plain quads make transformable quads.
        std::shared_ptr<pf::Object> copy = qv_transformableCopyOfObject(*object);
        MVParameterAssert(copy, "Objects to transform must make transformable copies");
        // The cast gives null for a copy that doesn't take movement calls. The actions therefore
        // update the bits before they test the pointer, and the delegate is still told of the
        // step.
        action(dynamic_cast<QVObjectMovementDelegate*>(copy.get()));
        const unsigned after = currentMovements_;
        QVObjectTransformationEventState state(QVObjectTransformationEventStateActive);
        // Only the first gesture to start and the last to end mark the whole transformation. If
        // rotation joins a running translation, the bits go from one to two and the state is
        // Active; lifting one of them leaves the other, which is Active again.
        if (before == 0 && after != 0)
            state = QVObjectTransformationEventState(QVObjectTransformationEventStateBegan);
        else if (before != 0 && after == 0)
            state = QVObjectTransformationEventState(QVObjectTransformationEventStateEnded);
        // Carries the untouched original beside the event, so the delegate can compare it with the
        // transformed copy.
        auto inputData = QVObjectTransformationInputData::make(state, object, event);
        // Locked anew for each object, since the delegate may go away during the loop.
        if (auto delegate = delegate_.lock()) delegate->transformedObject(copy, inputData);
    }
}

void QVObjectTransformationBehavior::objectTranslationBeganAtLocation(pf::Point location) {
    objectTransformation(QVObjectTranslationEvent::translationBeganEventWithLocation(location),
                         [&](QVObjectMovementDelegate* copy) {
                             // Set inside the action so that the change falls between the two
                             // readings of the bits; setting it again for further objects has no
                             // effect.
                             currentMovements_ |= QVObjectMovementBehaviorGestureTranslation;
                             if (copy) copy->objectTranslationBeganAtLocation(location);
                         });
}

void QVObjectTransformationBehavior::objectTranslated(pf::Point translation, pf::Point location) {
    // The event takes the location first and the copy takes the translation first. Both are
    // points, so a swap would still compile.
    objectTransformation(QVObjectTranslationEvent::translationActiveEventWithLocation(location, translation),
                         [&](QVObjectMovementDelegate* copy) {
                             if (copy) copy->objectTranslated(translation, location);
                         });
}

void QVObjectTransformationBehavior::objectTranslationEndedAtLocation(pf::Point location) {
    objectTransformation(QVObjectTranslationEvent::translationEndedEventWithLocation(location),
                         [&](QVObjectMovementDelegate* copy) {
                             // Clears this gesture's bit alone; a rotation or scaling still in
                             // progress keeps the state from becoming Ended.
                             currentMovements_ &= ~unsigned(QVObjectMovementBehaviorGestureTranslation);
                             if (copy) copy->objectTranslationEndedAtLocation(location);
                         });
}

void QVObjectTransformationBehavior::objectRotationBeganAtLocation(pf::Point location, double diameter) {
    objectTransformation(QVObjectRotationEvent::rotationBeganEventWithAnchorPoint(location, diameter),
                         [&](QVObjectMovementDelegate* copy) {
                             currentMovements_ |= QVObjectMovementBehaviorGestureRotation;
                             if (copy) copy->objectRotationBeganAtLocation(location, diameter);
                         });
}

void QVObjectTransformationBehavior::objectRotated(double angle, pf::Point location) {
    objectTransformation(QVObjectRotationEvent::rotationActiveEventWithAnchorPoint(location, angle),
                         [&](QVObjectMovementDelegate* copy) {
                             // No bit changes in a middle step, so the readings before and after
                             // agree and the state is Active.
                             if (copy) copy->objectRotated(angle, location);
                         });
}

void QVObjectTransformationBehavior::objectRotationEndedAtLocation(pf::Point location) {
    objectTransformation(QVObjectRotationEvent::rotationEndedEventWithLocation(location),
                         [&](QVObjectMovementDelegate* copy) {
                             currentMovements_ &= ~unsigned(QVObjectMovementBehaviorGestureRotation);
                             if (copy) copy->objectRotationEndedAtLocation(location);
                         });
}

void QVObjectTransformationBehavior::objectScalingBeganAtLocation(pf::Point location, double diameter) {
    // The event is made once per callback and shared by the input data of all objects in the step.
    objectTransformation(QVObjectScalingEvent::scalingBeganEventWithAnchorPoint(location, diameter),
                         [&](QVObjectMovementDelegate* copy) {
                             currentMovements_ |= QVObjectMovementBehaviorGestureScaling;
                             if (copy) copy->objectScalingBeganAtLocation(location, diameter);
                         });
}

void QVObjectTransformationBehavior::objectScaled(double scale, pf::Point location) {
    objectTransformation(QVObjectScalingEvent::scalingActiveEventWithAnchorPoint(location, scale),
                         [&](QVObjectMovementDelegate* copy) {
                             if (copy) copy->objectScaled(scale, location);
                         });
}

void QVObjectTransformationBehavior::objectScalingEndedAtLocation(pf::Point location) {
    objectTransformation(QVObjectScalingEvent::scalingEndedEventWithLocation(location),
                         [&](QVObjectMovementDelegate* copy) {
                             // If scaling was the last gesture running, the bits reach 0 here and
                             // each object is reported as Ended.
                             currentMovements_ &= ~unsigned(QVObjectMovementBehaviorGestureScaling);
                             if (copy) copy->objectScalingEndedAtLocation(location);
                         });
}
