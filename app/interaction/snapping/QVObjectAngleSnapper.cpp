/*
 * The angle is read from a copy, passed through the module, and the difference applied as a
 * rotation of that copy, so the object passed in is not turned itself.
 */
#include "app/interaction/snapping/QVObjectAngleSnapper.h"

#include "MVKit/MVAssert.h"
#include "app/interaction/events/QVObjectRotationEvent.h"
#include "app/interaction/snapping/QVObjectSnapperSupport.h"

QVObjectAngleSnapper::QVObjectAngleSnapper(const std::shared_ptr<QVAngleSnapModule>& snapModule)
    : snapModule_(snapModule) {
    MVParameterAssert(snapModule, "angleSnapModule");
}

std::shared_ptr<QVObjectAngleSnapper> QVObjectAngleSnapper::withAngleSnapModule(
    const std::shared_ptr<QVAngleSnapModule>& snapModule) {
    auto snapper = std::make_shared<QVObjectAngleSnapper>(snapModule);
    // The delegate is a shared pointer to the snapper, which exists only once make_shared has
    // returned, so this step cannot move into the constructor.
    snapModule->setDelegate(snapper);
    return snapper;
}

std::shared_ptr<pf::Object> QVObjectAngleSnapper::snappedObjectForObject(const std::shared_ptr<pf::Object>& object,
                                                                         const pf::Value& inputData) {
    auto event = qv_activeSnapEvent<QVObjectRotationEvent>(inputData);
    if (!event) return object;
    std::shared_ptr<pf::Object> result;
    auto copy = qv_snappableCopyForSnapper(object, result);
    const double angle = copy->snappableAngle();
    // With an angle of 0.05 and an answer of 0, the copy is turned by 0.05 and ends at 0.
    const double snapped = snapModule_->valueForValue(pf::Value(angle)).doubleValue();
    // A rotation by a positive angle lowers the snappable angle by it.
    if (snapped != angle) copy->rotateByAngle(angle - snapped, event->currentAnchorPoint());
    return result;
}
