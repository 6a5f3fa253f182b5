/*
 * Makes the snap overlay, the interaction facade and the snapper factory for the canvas it is
 * given, and keeps none of them, so the caller owns what it receives.
 */
#include "app/interaction/facade/QVObjectInteractionDefaultFactory.h"

#include "MVEngine/view/MVView.h"
#include "MVKit/MVAssert.h"
#include "app/interaction/facade/QVObjectInteractionFacade.h"
#include "app/interaction/indication/QVObjectSnapIndicationOverlay.h"
#include "app/interaction/snapping/QVObjectSnapperFactory.h"

std::shared_ptr<QVObjectSnapIndicationView> QVObjectInteractionDefaultFactory::makeSnapIndicationView(
    const pf::Rect& frame, const std::shared_ptr<MVView>& mvView) {
    MVParameterAssert(mvView, "mvView");
    // The overlay gets the canvas's coordinate system information, not the canvas itself.
    return QVObjectSnapIndicationOverlay::make(frame, qv_coordinateSystemInfoOfMVView(mvView));
}

std::shared_ptr<QVObjectInteractionBehavior> QVObjectInteractionDefaultFactory::makeObjectInteractionBehavior(
    const std::shared_ptr<MVView>& mvView, const std::shared_ptr<QVObjectSnapIndicationView>& snapIndicationView,
    const std::shared_ptr<pf::View>& parentView, std::size_t selectionLimit) {
    // The facade's constructor asserts both views, so they are not checked here. The facade holds
    // the snap view weakly; the caller has to keep it alive.
    return QVObjectInteractionFacade::make(mvView, snapIndicationView, parentView, selectionLimit);
}

std::shared_ptr<QVObjectSnapperFactory> QVObjectInteractionDefaultFactory::makeSnapperFactory(
    const std::shared_ptr<MVView>& mvView) {
    MVParameterAssert(mvView, "mvView");
    return std::make_shared<QVObjectSnapperFactory>(mvView);
}
