/*
 * Gives a screen whose model has a mask mode a half-size, one-channel mask texture and the
 * behaviour that paints on it. createTextureIfNeeded comes before createBehaviorIfNeeded, which
 * hands the texture to the behaviour. Two observations then carry the screen's input texture and
 * enabled flag into the behaviour. While a mask category is selected, the screen's brush controls
 * are pointed at the behaviour, and the wipe, apply, fill and clear handlers act on it. Without a
 * mask mode behavior_ stays null and those handlers do nothing.
 */
#include "app/feature/screen/QVFeatureMask.h"

#include <cmath>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/MVBrush.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVColorVector.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/collections/QVFeatureMaskCategory.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "platform/foundation/DispatchQueue.h"

namespace {
bool featureScreenShowsMaskCategory(const QVFeatureItemCollectionPtr& category) {
    return std::dynamic_pointer_cast<QVFeatureMaskCategory>(category) != nullptr;
}
}  // namespace

// std::round rounds halves away from zero.
cv::Size2d QVFeatureMask::sizeForInput(cv::Size2d input) {
    // An input of 1001 by 667 gives 500.5 by 333.5, rounded to 501 by 334.
    return {std::round(input.width / 2), std::round(input.height / 2)};
}

MVGLPixelFormat QVFeatureMask::pixelFormat() {
    return MVGLPixelFormat(MVGLPixelFormatR8Unorm);
}

void QVFeatureMask::createTextureIfNeeded() {
    if (!screen_.model()->hasMaskMode()) return;
    const cv::Size2d size = sizeForInput(screen_.imageProcessorInputTexture()->size());
    texture_ = MVTexture::textureWithSize(size, pixelFormat(), true);
    // Full strength everywhere, as a rule: the effect shows on the whole photo until the user paints.
    const float v = screen_.initialMaskValue();
    // The texture stores one channel, so just the first of the four equal components is kept.
    texture_->clearWithColor(MVVector4{v, v, v, v});
}

// The feature undo behaviour must exist by now if mask edits are to be undoable: the provider is
// registered once, here, and skipped when there is none.
void QVFeatureMask::createBehaviorIfNeeded() {
    if (!screen_.model()->hasMaskMode()) return;
    // The mask has half the content's resolution (see createTextureIfNeeded).
    behavior_ = QVMaskBehavior::initWithMask(texture_, 2.0, screen_.mvView());
    // The texture was already cleared to the screen's value, so a reset is needed just when the
    // behaviour starts from another one. The value is set first so that the reset can use it.
    if (screen_.initialMaskValue() != behavior_->initialMaskValue()) {
        behavior_->setInitialMaskValue(screen_.initialMaskValue());
        behavior_->resetMask();
    }
    behavior_->setEdgeAvoidingTexture(screen_.imageProcessorInputTexture());
    behavior_->setUpdateScreenOnPaint(screen_.supportsScreenProcessing());
    behavior_->setDelegate(screen_.self<QVMaskBehaviorDelegate>());
    tintPreviewBrush();
    // Strokes, fills and clears are steps of the feature's own history.
    if (const auto& undo = screen_.featureUndoBehavior()) undo->registerProvider(behavior_->undoProvider());
    listenForEdgeAvoidingTextureChanges();
    listenForEnablePropertyChanges();
}

void QVFeatureMask::tintPreviewBrush() {
    if (!behavior_) return;
    // A category without a colour leaves the brush's intensity as it is.
    if (auto color = qv_colorForCategory(screen_.model()->featureCategory()))
        behavior_->visualizableBrush()->setIntensity(mv_mvVector(*color));
}

void QVFeatureMask::useCustomBrushModelProvider(const std::shared_ptr<QVMaskBehaviorBrushModelProvider>& provider) {
    // Asserts where the tool handlers return quietly: a provider can be set only after
    // createBehaviorIfNeeded has made the behaviour.
    MVAssert(behavior_, "self.maskBehavior");
    behavior_->setCustomBrushModelProvider(provider);
    // The preview brush is made anew from the provider: it takes the tint the first one had.
    tintPreviewBrush();
}

void QVFeatureMask::listenForEdgeAvoidingTextureChanges() {
    // New values only: the behaviour was given the current input when it was made.
    std::weak_ptr<QVMaskBehavior> weakMask = behavior_;
    edgeAvoidingTextureObservation_ =
        qv_observe(screen_, "imageProcessorInputTexture", [weakMask](const pf::Value&, const pf::Value& newValue) {
            if (auto mask = weakMask.lock()) mask->setEdgeAvoidingTexture(newValue.objectAs<MVTexture>());
        });
}

void QVFeatureMask::listenForEnablePropertyChanges() {
    std::weak_ptr<QVMaskBehavior> weakMask = behavior_;
    // Reports the current flag at once as well as later changes, so the behaviour starts in the
    // right state. A null value counts as disabled.
    enabledObservation_ =
        qv_observeWithInitial(screen_, "isMaskEnabled", [weakMask](const pf::Value&, const pf::Value& newValue) {
            if (auto mask = weakMask.lock()) mask->setIsEnabled(!newValue.isNull() && newValue.boolValue());
        });
}

void QVFeatureMask::wipeSelected() {
    if (!behavior_) return;
    screen_.interactionBehavior()->setActiveBehavior(behavior_);
    behavior_->setBrushMode(screen_.wipeBrushMode());
}

void QVFeatureMask::applySelected() {
    if (!behavior_) return;
    screen_.interactionBehavior()->setActiveBehavior(behavior_);
    behavior_->setBrushMode(screen_.applyBrushMode());
}

void QVFeatureMask::fillSelected() {
    if (!behavior_) return;
    behavior_->fillMask();
    // The mask changed without a stroke, so the redraw is requested here.
    screen_.mvView()->setNeedsDisplayContent();
}

void QVFeatureMask::clearSelected() {
    if (!behavior_) return;
    behavior_->clearMask();
    screen_.mvView()->setNeedsDisplayContent();
}

// Requests no redraw itself, unlike filling and clearing.
void QVFeatureMask::reset() {
    if (behavior_) behavior_->resetMask();
}

void QVFeatureMask::categorySelected(const QVFeatureItemCollectionPtr& category) {
    if (!featureScreenShowsMaskCategory(category) || !behavior_) return;
    // The brush items and the sample-stroke panel act on the mask's brushes.
    screen_.setBrushControlTargetObject(behavior_);
    screen_.setBrushParameterAdjustModelProvider(behavior_);
    screen_.setBrushOverlayModelProvider(behavior_);
}

// Tests the category passed in, because the screen's selected category is already null when this
// hook runs.
void QVFeatureMask::categoryDeselected(const QVFeatureItemCollectionPtr& category) {
    if (!featureScreenShowsMaskCategory(category) || !behavior_) return;
    // Undoes the three assignments of categorySelected; a target added there must be cleared here
    // too, or the brush controls would go on acting on the mask.
    screen_.setBrushControlTargetObject(nullptr);
    screen_.setBrushParameterAdjustModelProvider(nullptr);
    screen_.setBrushOverlayModelProvider(nullptr);
}

void QVFeatureMask::brushControlItemCollectionSelected() {
    // The call names no category, so the selected one tells whether the brush controls belong to
    // the mask.
    if (!featureScreenShowsMaskCategory(screen_.selectedCategory()) || !behavior_) return;
    screen_.interactionBehavior()->setActiveBehavior(behavior_);
}

void QVFeatureMask::brushControlItemCollectionDeselected() {
    if (!featureScreenShowsMaskCategory(screen_.selectedCategory()) || !behavior_) return;
    screen_.interactionBehavior()->setActiveBehavior(nullptr);
    // After the toolbar event that closed the brush controls: back to the painting item in use.
    std::weak_ptr<QVFeatureViewController> weakScreen = screen_.self();
    // The block runs later on the main queue, when the screen may be gone, hence the weak pointer
    // and the new test for a mask behaviour.
    pf::DispatchQueue::main()->async([weakScreen] {
        auto screen = weakScreen.lock();
        if (!screen || !screen->maskBehavior()) return;
        // The brush mode still tells which tool was in use: the wipe mode selects "Mask.Wipe", any
        // other mode "Mask.Apply". If the model has no such item, nothing is selected.
        const bool wiping = screen->maskBehavior()->brushMode() == screen->wipeBrushMode();
        if (auto item = screen->model()->itemForKeyPath(wiping ? "Mask.Wipe" : "Mask.Apply")) screen->selectItem(item);
    });
}
