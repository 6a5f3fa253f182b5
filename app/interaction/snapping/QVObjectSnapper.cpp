/*
 * Builds an ordered, duplicate-free list of snappers once and then passes objects through it,
 * handing every snapper the same input data. Snap and release calls travel the other way, from the
 * snappers to the chain and on to the indication view. That return path is connected by
 * withSnappers, which registers the chain as delegate; the constructor alone does not do so.
 */
#include "app/interaction/snapping/QVObjectSnapper.h"

#include <algorithm>

#include "MVKit/MVAssert.h"
#include "app/feature/screen/objects/QVObjectSnapIndicationView.h"
#include "app/interaction/snapping/QVObjectAngleSnapper.h"
#include "app/interaction/snapping/QVObjectAspectSnapper.h"
#include "app/interaction/snapping/QVObjectCenterSnapper.h"

namespace {

// The place of a snapper in the chain's fixed order.
int qv_snapperRank(const std::shared_ptr<pf::Object>& snapper) {
    // Ranks go by dynamic cast, so a class derived from one of these three shares its base's
    // place.
    if (std::dynamic_pointer_cast<QVObjectCenterSnapper>(snapper)) return 0;
    if (std::dynamic_pointer_cast<QVObjectAngleSnapper>(snapper)) return 1;
    if (std::dynamic_pointer_cast<QVObjectAspectSnapper>(snapper)) return 2;
    return 3;
}

}  // namespace

QVObjectSnapper::QVObjectSnapper(const Snappers& snappers, const std::shared_ptr<QVObjectSnapIndicationView>& view)
    : view_(view) {
    MVParameterAssert(!snappers.empty(), "self.snappers.count");
    for (const auto& snapper : snappers) {
        MVParameterAssert(std::dynamic_pointer_cast<QVObjectSnapping>(snapper),
                          "snapper conforms to QVObjectSnapping");
        MVParameterAssert(std::dynamic_pointer_cast<QVSnapModuleDelegateProvider>(snapper),
                          "snapper conforms to QVSnapModuleDelegateProvider");
        // Duplicates are found by pointer and the first occurrence keeps its place; two separate
        // snappers of the same class both run.
        if (std::find(snappers_.begin(), snappers_.end(), snapper) == snappers_.end()) snappers_.push_back(snapper);
    }
    // Stability keeps snappers of equal rank in the order given. A list of aspect, other, centre
    // has ranks 2, 3, 0 and becomes centre, aspect, other.
    std::stable_sort(snappers_.begin(), snappers_.end(),
                     [](const auto& a, const auto& b) { return qv_snapperRank(a) < qv_snapperRank(b); });
}

std::shared_ptr<QVObjectSnapper> QVObjectSnapper::withSnappers(const Snappers& snappers,
                                                               const std::shared_ptr<QVObjectSnapIndicationView>& view) {
    auto chain = std::make_shared<QVObjectSnapper>(snappers, view);
    chain->setAsDelegate();
    return chain;
}

void QVObjectSnapper::setAsDelegate() {
    auto self = std::static_pointer_cast<QVObjectSnapper>(shared_from_this());
    for (const auto& snapper : snappers_)
        std::dynamic_pointer_cast<QVSnapModuleDelegateProvider>(snapper)->setDelegate(self);
}

std::shared_ptr<pf::Object> QVObjectSnapper::snappedObjectForObject(const std::shared_ptr<pf::Object>& object,
                                                                    const pf::Value& inputData) {
    std::shared_ptr<pf::Object> result = object;
    // The cast result is used without a test because the constructor asserts the interface for
    // each entry.
    for (const auto& snapper : snappers_)
        result = std::dynamic_pointer_cast<QVObjectSnapping>(snapper)->snappedObjectForObject(result, inputData);
    return result;
}

void QVObjectSnapper::resetState() {
    for (const auto& snapper : snappers_) std::dynamic_pointer_cast<QVObjectSnapping>(snapper)->resetState();
}

void QVObjectSnapper::snapModuleInputValueHasBeenSnappedToValue(const std::shared_ptr<QVSnapModule>& snapModule,
                                                                const pf::Value&) {
    // The view is locked for the length of the call; once it is gone, snapping goes on without
    // indication.
    if (auto view = snapIndicationView()) view->addSnapModule(snapModule);
}

void QVObjectSnapper::snapModuleInputValueHasBeenReleasedFromValue(const std::shared_ptr<QVSnapModule>& snapModule,
                                                                   const pf::Value&) {
    if (auto view = snapIndicationView()) view->removeSnapModule(snapModule);
}
