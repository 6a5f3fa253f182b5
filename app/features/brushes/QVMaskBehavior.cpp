#include "app/features/brushes/QVMaskBehavior.h"

#include <algorithm>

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
    // A mask last written by a clear is one solid value; anything drawn into it is not known to be.
    const MVVector4 fill = behavior->mask_->fillColor();
    behavior->maskAtSimpleState_ = !fill.isNull() && ((fill.x == 0 && fill.y == 0 && fill.z == 0 && fill.w == 0) ||
                                                      (fill.x == 1 && fill.y == 1 && fill.z == 1 && fill.w == 1));
    return behavior;
}

void QVMaskBehavior::describe(pf::ClassDescription<QVMaskBehavior>& d) {
    qv_describeInteraction(d);
    d.property("maskAtSimpleState", &QVMaskBehavior::maskAtSimpleState);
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
    setMaskAtSimpleState(true);
}

void QVMaskBehavior::clearMask() {
    mask_->clearWithColor(MVVector4{0, 0, 0, 0});
    setMaskAtSimpleState(true);
}

void QVMaskBehavior::resetMask() {
    fillMask();
}

void QVMaskBehavior::setMaskAtSimpleState(bool simple) {
    if (simple == maskAtSimpleState_) return;
    changeValue("maskAtSimpleState", [&] { maskAtSimpleState_ = simple; });
}

void QVMaskBehavior::attachListener(const std::shared_ptr<QVUserInteractionListener>& listener) {
    MVParameterAssert(listener);
    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) return;
    listeners_.push_back(listener);
    listener->didAttachToProvider(*this);
}

void QVMaskBehavior::detachListener(const std::shared_ptr<QVUserInteractionListener>& listener) {
    auto found = std::find(listeners_.begin(), listeners_.end(), listener);
    if (found == listeners_.end()) return;
    listeners_.erase(found);
    listener->didDetachFromProvider(*this);
}

std::shared_ptr<QVFeatureInteraction> QVMaskBehavior::interaction() const {
    if (!interaction_) interaction_ = QVFeatureInteraction::make(MVViewNavigationModeFull);
    return interaction_;
}

void QVMaskBehavior::notifyStrokeStarted() {
    if (auto d = delegate()) d->maskBehaviorStrokeStarted(*this);
}

void QVMaskBehavior::notifyStrokeEnded() {
    // A stroke drew into the mask: it is no longer known to be one solid value.
    setMaskAtSimpleState(false);
    if (auto d = delegate()) d->maskBehaviorStrokeEnded(*this);
}
