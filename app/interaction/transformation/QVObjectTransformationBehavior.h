#pragma once

#include <functional>
#include <memory>

#include "app/feature/behaviors/QVFeatureInteractionProvider.h"
#include "app/interaction/movement/QVObjectMovementDelegate.h"
#include "app/interaction/objects/QVProcessorObjectsProvider.h"
#include "app/interaction/transformation/QVObjectTransformationInputData.h"
#include "platform/runtime/Observation.h"

class MVView;
class QVObjectMovementBehavior;

// Receives each transformed copy with its input data.
class QVObjectTransformationBehaviorDelegate {
public:
    virtual ~QVObjectTransformationBehaviorDelegate() = default;
    virtual void transformedObject(const std::shared_ptr<pf::Object>& /*object*/,
                                   const std::shared_ptr<QVObjectTransformationInputData>& /*inputData*/) {}
};

// Turns the movement calls of its own movement behaviour (pan, pinch and rotation, with canvas
// navigation off while active) into proposed transformations of the provider's objects. Each call
// makes one movement event; for every object the provider holds at that moment, in its order, a
// transformable copy is made, the call is forwarded to the copy (which moves itself), and the copy
// goes to the delegate with the object it came from and the shared event. No object is ever
// changed here: the delegate puts accepted copies in their sources' place, so that the next step
// starts from them.
//
// The phase is Began when the step starts the first running movement, Ended when it stops the
// last, Active otherwise (overlapping movements' own began and ended steps included). A movement
// counts as running only once it began with at least one object: a gesture that began with none
// reaches objects selected later with Active steps only. Main thread only.
class QVObjectTransformationBehavior : public pf::Object,
                                       public QVObjectMovementDelegate,
                                       public QVFeatureInteractionProvider {
    PF_CLASS(QVObjectTransformationBehavior, pf::Object)
public:
    // The canvas must not be null (parameter assertion).
    static std::shared_ptr<QVObjectTransformationBehavior> make(const std::shared_ptr<MVView>& mvView);
    explicit QVObjectTransformationBehavior(const std::shared_ptr<MVView>& mvView);
    QVObjectTransformationBehavior(const QVObjectTransformationBehavior&) = delete;
    QVObjectTransformationBehavior& operator=(const QVObjectTransformationBehavior&) = delete;

    const std::shared_ptr<QVObjectMovementBehavior>& movementBehavior() const { return movementBehavior_; }
    // Both held weakly; a provider that has gone yields no objects.
    std::shared_ptr<QVObjectTransformationBehaviorDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVObjectTransformationBehaviorDelegate>& d) { delegate_ = d; }
    std::shared_ptr<QVProcessorObjectsProvider> objectsProvider() const { return objectsProvider_.lock(); }
    void setObjectsProvider(const std::shared_ptr<QVProcessorObjectsProvider>& p) { objectsProvider_ = p; }
    // QVObjectMovementBehaviorGesture flags of the movements that began and have not ended.
    unsigned currentMovements() const { return currentMovements_; }

    // Ends the running gestures through their ordinary ended calls; nothing when none runs.
    void cancelActiveTransformations();

    // The movement behaviour's; its changes reach the observers of this behaviour's "interaction".
    std::shared_ptr<QVFeatureInteraction> interaction() const override;
    void resignInteraction() override;

    void objectTranslationBeganAtLocation(pf::Point location) override;
    void objectTranslationEndedAtLocation(pf::Point location) override;
    void objectTranslated(pf::Point translation, pf::Point location) override;
    void objectRotationBeganAtLocation(pf::Point location, double diameter) override;
    void objectRotationEndedAtLocation(pf::Point location) override;
    void objectRotated(double angle, pf::Point location) override;
    void objectScalingBeganAtLocation(pf::Point location, double diameter) override;
    void objectScalingEndedAtLocation(pf::Point location) override;
    void objectScaled(double scale, pf::Point location) override;

    static void describe(pf::ClassDescription<QVObjectTransformationBehavior>& d) { qv_describeInteraction(d); }

private:
    void createMovementBehaviorWithMVView(const std::shared_ptr<MVView>& mvView);
    // One step: `action` updates the running movements and forwards the call to a copy (which may
    // not be a movement delegate, and then is only handed on).
    void objectTransformation(const std::shared_ptr<QVObjectMovementEvent>& event,
                              const std::function<void(QVObjectMovementDelegate*)>& action);

    std::shared_ptr<QVObjectMovementBehavior> movementBehavior_;
    std::weak_ptr<QVObjectTransformationBehaviorDelegate> delegate_;
    std::weak_ptr<QVProcessorObjectsProvider> objectsProvider_;
    unsigned currentMovements_ = 0;
    // The movement behaviour's interaction as last notified.
    std::shared_ptr<QVFeatureInteraction> interaction_;
    pf::Observation movementInteractionObservation_;
};
