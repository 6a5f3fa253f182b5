/*
 * Offers the centre of a copied object to the module as a boxed point and moves the copy by
 * whatever offset comes back; the object passed in is not moved itself.
 */
#include "app/interaction/snapping/QVObjectCenterSnapper.h"

#include "MVKit/MVAssert.h"
#include "app/interaction/events/QVObjectTranslationEvent.h"
#include "app/interaction/snapping/QVObjectSnapperSupport.h"

QVObjectCenterSnapper::QVObjectCenterSnapper(const std::shared_ptr<QVCompoundPointToLineSnapModule>& snapModule)
    : snapModule_(snapModule) {
    MVParameterAssert(snapModule, "snapModule");
}

std::shared_ptr<QVObjectCenterSnapper> QVObjectCenterSnapper::withPointToLineSnapModule(
    const std::shared_ptr<QVCompoundPointToLineSnapModule>& snapModule) {
    auto snapper = std::make_shared<QVObjectCenterSnapper>(snapModule);
    // Set here and not in the constructor, because the module is handed a shared pointer to a
    // finished, owned snapper.
    snapModule->setDelegate(snapper);
    return snapper;
}

std::shared_ptr<pf::Object> QVObjectCenterSnapper::snappedObjectForObject(const std::shared_ptr<pf::Object>& object,
                                                                          const pf::Value& inputData) {
    if (!qv_activeSnapEvent<QVObjectTranslationEvent>(inputData)) return object;
    std::shared_ptr<pf::Object> result;
    auto copy = qv_snappableCopyForSnapper(object, result);
    const pf::Point center = copy->snappableCenter();
    const pf::Point snapped = QVSnapPointFromValue(snapModule_->valueForValue(QVSnapValueWithPoint(center)));
    // A centre of (203, 150) answered with (200, 150) moves the copy by (-3, 0).
    if (snapped.x != center.x || snapped.y != center.y) copy->translate(snapped - center);
    return result;
}
