#include "app/features/brushes/QVMaskBehavior.h"

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/MVRoundBrush.h"
#include "MVEngine/view/MVView.h"
#include "MVKit/MVAssert.h"
#include "app/feature/behaviors/QVFeatureInteraction.h"

std::shared_ptr<QVMaskBehavior> QVMaskBehavior::initWithMask(std::shared_ptr<MVTexture> mask,
                                                             double maskToContentScalingFactor,
                                                             std::shared_ptr<MVView> mvView) {
    MVParameterAssert(mask, "A mask behaviour needs a mask texture");
    MVParameterAssert(maskToContentScalingFactor > 0, "The mask to content scaling factor must be positive, not %g",
                      maskToContentScalingFactor);
    auto behavior = std::make_shared<QVMaskBehavior>();
    behavior->mask_ = std::move(mask);
    behavior->maskToContentScalingFactor_ = maskToContentScalingFactor;
    behavior->mvView_ = mvView;
    return behavior;
}

void QVMaskBehavior::describe(pf::ClassDescription<QVMaskBehavior>& d) {
    qv_describeInteraction(d);
    d.property("edgeAvoidingTexture", &QVMaskBehavior::edgeAvoidingTexture, &QVMaskBehavior::setEdgeAvoidingTexture);
}

void QVMaskBehavior::setEdgeAvoidingTexture(std::shared_ptr<MVTexture> texture) {
    changeValue("edgeAvoidingTexture", [&] { edgeAvoidingTexture_ = std::move(texture); });
}

std::shared_ptr<MVBrush> QVMaskBehavior::visualizableBrush() {
    if (!visualizableBrush_) visualizableBrush_ = MVBrush::make<MVRoundBrush>();
    return visualizableBrush_;
}

void QVMaskBehavior::fillMask() {
    mask_->clearWithColor(MVVector4{1, 1, 1, 1});
}

void QVMaskBehavior::clearMask() {
    mask_->clearWithColor(MVVector4{0, 0, 0, 0});
}

std::shared_ptr<QVFeatureInteraction> QVMaskBehavior::interaction() const {
    if (!interaction_) interaction_ = QVFeatureInteraction::make(MVViewNavigationModeFull);
    return interaction_;
}

void QVMaskBehavior::notifyStrokeStarted() {
    if (auto d = delegate()) d->maskBehaviorStrokeStarted(*this);
}

void QVMaskBehavior::notifyStrokeEnded() {
    if (auto d = delegate()) d->maskBehaviorStrokeEnded(*this);
}
