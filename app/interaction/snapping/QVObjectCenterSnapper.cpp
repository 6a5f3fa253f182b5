#include "app/interaction/snapping/QVObjectCenterSnapper.h"

#include "MVKit/MVAssert.h"
#include "app/interaction/events/QVObjectTranslationEvent.h"
#include "app/interaction/snapping/QVObjectSnapperSupport.h"

std::shared_ptr<QVSnappableObject> qv_snappableCopyForSnapper(const std::shared_ptr<pf::Object>& object,
                                                              std::shared_ptr<pf::Object>& copyObject) {
    auto snappable = std::dynamic_pointer_cast<QVSnappableCopying>(object);
    MVParameterAssert(snappable, "object conforms to QVSnappableCopying");
    copyObject = snappable->snappableCopy();
    auto copy = std::dynamic_pointer_cast<QVSnappableObject>(copyObject);
    MVAssert(copy, "A snappable copy adopts QVSnappableObject.");
    return copy;
}

QVObjectCenterSnapper::QVObjectCenterSnapper(const std::shared_ptr<QVCompoundPointToLineSnapModule>& snapModule)
    : snapModule_(snapModule) {
    MVParameterAssert(snapModule, "snapModule");
}

std::shared_ptr<QVObjectCenterSnapper> QVObjectCenterSnapper::withPointToLineSnapModule(
    const std::shared_ptr<QVCompoundPointToLineSnapModule>& snapModule) {
    auto snapper = std::make_shared<QVObjectCenterSnapper>(snapModule);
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
    if (snapped.x != center.x || snapped.y != center.y) copy->translate(snapped - center);
    return result;
}

void QVObjectCenterSnapper::snapModuleInputValueHasBeenSnappedToValue(const std::shared_ptr<QVSnapModule>& snapModule,
                                                                      const pf::Value& value) {
    if (auto d = delegate()) d->snapModuleInputValueHasBeenSnappedToValue(snapModule, value);
}

void QVObjectCenterSnapper::snapModuleInputValueHasBeenReleasedFromValue(
    const std::shared_ptr<QVSnapModule>& snapModule, const pf::Value& value) {
    if (auto d = delegate()) d->snapModuleInputValueHasBeenReleasedFromValue(snapModule, value);
}
