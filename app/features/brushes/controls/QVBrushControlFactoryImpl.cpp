/*
 * Gives screens the brush controls through their abstract types; the factory keeps no state, so
 * each request stands by itself.
 */
#include "app/features/brushes/controls/QVBrushControlFactoryImpl.h"

#include "app/features/brushes/controls/QVBrushControlBehaviorImpl.h"
#include "app/features/brushes/overlay/QVBrushOverlayDataCreatorImpl.h"
#include "app/features/brushes/overlay/QVBrushOverlayDrawerImpl.h"

std::shared_ptr<QVBrushControlBehavior> QVBrushControlFactoryImpl::makeBrushControlBehavior(
    const pf::Value& adjustmentModels) {
    // Elements that are not adjust models fail a parameter assertion there; nil is accepted and
    // gives a behaviour without adjust models.
    return QVBrushControlBehaviorImpl::behaviorWithAdjustmentModels(adjustmentModels);
}

std::shared_ptr<QVBrushOverlayDataCreator> QVBrushControlFactoryImpl::makeBrushOverlayDataCreator() {
    return std::make_shared<QVBrushOverlayDataCreatorImpl>();
}

std::shared_ptr<QVBrushOverlayDrawer> QVBrushControlFactoryImpl::makeBrushOverlayDrawer(
    const std::shared_ptr<MVTexture>& backgroundTexture) {
    return QVBrushOverlayDrawerImpl::drawerWithBackgroundTexture(backgroundTexture);
}
