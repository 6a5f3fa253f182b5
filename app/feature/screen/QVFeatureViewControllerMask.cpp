// The feature screen's mask mode, photo drawer, colour picker and drawer mutex.

#include <algorithm>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/MVBrush.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVColorVector.h"
#include "MVKit/MVLogger.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/collections/QVFeatureMaskCategory.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVNavigationState.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/foundation/views/QVTraitsConstraints.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/library/drawer/QVPhotoDrawerBehavior.h"
#include "app/library/items/QVFeaturePhotosCategory.h"
#include "platform/foundation/DispatchQueue.h"

// --- Mask mode.

void QVFeatureViewController::createMaskBehaviorIfNeeded() {
    // Screens without mask mode get no behaviour here, which is why the selection handlers below
    // test maskBehavior_ before using it.
    if (!model_->hasMaskMode()) return;
    // The mask has half the content's resolution (see createMaskTextureIfNeeded).
    maskBehavior_ = QVMaskBehavior::initWithMask(maskTexture_, 2.0, mvView_);
    // The value is stored before the reset so that the reset works with the new one. When the two
    // values already agree, the mask is left untouched.
    if (initialMaskValue() != maskBehavior_->initialMaskValue()) {
        maskBehavior_->setInitialMaskValue(initialMaskValue());
        maskBehavior_->resetMask();
    }
    maskBehavior_->setEdgeAvoidingTexture(imageProcessorInputTexture());
    maskBehavior_->setUpdateScreenOnPaint(supportsScreenProcessing_);
    maskBehavior_->setDelegate(self<QVMaskBehaviorDelegate>());
    // Has to come after maskBehavior_ is assigned, since tinting returns at once without a
    // behaviour.
    tintMaskPreviewBrush();
    // Strokes, fills and clears are steps of the feature's own history.
    if (featureUndoBehavior_) featureUndoBehavior_->registerProvider(maskBehavior_->undoProvider());
    // Both listeners capture the current maskBehavior_, so they are registered only once it
    // exists.
    listenForMaskEdgeAvoidingTextureChanges();
    listenForMaskEnablePropertyChanges();
}

// Previews paint the mask in the feature category's colour.
void QVFeatureViewController::tintMaskPreviewBrush() {
    if (!maskBehavior_) return;
    // A category without a colour leaves the brush's intensity as it is.
    if (auto color = qv_colorForCategory(model_->featureCategory()))
        maskBehavior_->visualizableBrush()->setIntensity(mv_mvVector(*color));
}

// Needs a screen whose mask behaviour has been made: unlike the selection handlers, this asserts
// instead of ignoring the call.
void QVFeatureViewController::useCustomMaskBehaviorBrushModelProvider(
    const std::shared_ptr<QVMaskBehaviorBrushModelProvider>& provider) {
    MVAssert(maskBehavior_, "self.maskBehavior");
    maskBehavior_->setCustomBrushModelProvider(provider);
    // The preview brush is made anew from the provider: it takes the tint the first one had.
    tintMaskPreviewBrush();
}

void QVFeatureViewController::listenForMaskEdgeAvoidingTextureChanges() {
    // New values only: the behaviour was given the current input when it was made.
    std::weak_ptr<QVMaskBehavior> weakMask = maskBehavior_;
    // The callback holds the behaviour weakly, so observing does not keep it alive, and a texture
    // change after it is gone has no effect.
    maskEdgeAvoidingTextureObservation_ =
        qv_observe(*this, "imageProcessorInputTexture", [weakMask](const pf::Value&, const pf::Value& newValue) {
            if (auto mask = weakMask.lock()) mask->setEdgeAvoidingTexture(newValue.objectAs<MVTexture>());
        });
}

// Unlike the texture listener, this one also reports the current value on registration, so the
// enabled state is right from the start without a separate call.
void QVFeatureViewController::listenForMaskEnablePropertyChanges() {
    std::weak_ptr<QVMaskBehavior> weakMask = maskBehavior_;
    maskEnabledObservation_ =
        qv_observeWithInitial(*this, "isMaskEnabled", [weakMask](const pf::Value&, const pf::Value& newValue) {
            // A null value counts as disabled. The null test comes first so that boolValue is
            // asked only of a real value.
            if (auto mask = weakMask.lock()) mask->setIsEnabled(!newValue.isNull() && newValue.boolValue());
        });
}

// The assignment runs inside the change block so that observers of the "flattenedTexture" key
// learn of it; code that writes the field directly would bypass them.
void QVFeatureViewController::setFlattenedTexture(std::shared_ptr<MVTexture> texture) {
    changeValue("flattenedTexture", [&] { flattenedTexture_ = std::move(texture); });
}

// Processing goes to the screen from here until maskBehaviorStrokeEnded switches it off again, so
// the two calls have to come in pairs.
void QVFeatureViewController::maskBehaviorStrokeStarted(QVMaskBehavior&) {
    setProcessToScreen(true);
}

void QVFeatureViewController::maskBehaviorStrokeEnded(QVMaskBehavior&) {
    setProcessToScreen(false);
}

// Makes the mask the active interaction and then sets the brush. The mode set here is the one
// brushControlItemCollectionDeselected later compares with to find the painting item in use.
void QVFeatureViewController::wipeSelected() {
    if (!maskBehavior_) return;
    interactionBehavior_->setActiveBehavior(maskBehavior_);
    maskBehavior_->setBrushMode(wipeBrushMode());
}

// The counterpart of wipeSelected. When the brush controls close, a mode other than the wipe one
// leads back to the apply item.
void QVFeatureViewController::applySelected() {
    if (!maskBehavior_) return;
    interactionBehavior_->setActiveBehavior(maskBehavior_);
    maskBehavior_->setBrushMode(applyBrushMode());
}

// Fills at once and leaves the active interaction and the brush mode alone, so painting goes on as
// before. No stroke takes place, so the redraw is requested here.
void QVFeatureViewController::fillSelected() {
    if (!maskBehavior_) return;
    maskBehavior_->fillMask();
    mvView_->setNeedsDisplayContent();
}

void QVFeatureViewController::clearSelected() {
    if (!maskBehavior_) return;
    maskBehavior_->clearMask();
    mvView_->setNeedsDisplayContent();
}

void QVFeatureViewController::categorySelected(const QVFeatureItemCollectionPtr& category) {
    // The cast also fails for a null category, so null is ignored like a category of another kind.
    if (!std::dynamic_pointer_cast<QVFeatureMaskCategory>(category) || !maskBehavior_) return;
    // The brush items and the sample-stroke panel act on the mask's brushes.
    setBrushControlTargetObject(maskBehavior_);
    setBrushParameterAdjustModelProvider(maskBehavior_);
    setBrushOverlayModelProvider(maskBehavior_);
}

// Undoes the three assignments made by categorySelected. Left in place, they would keep the brush
// items and the panel tied to the mask while another category is open. A target added there has to
// be cleared here too.
void QVFeatureViewController::categoryDeselected(const QVFeatureItemCollectionPtr& category) {
    if (!std::dynamic_pointer_cast<QVFeatureMaskCategory>(category) || !maskBehavior_) return;
    setBrushControlTargetObject(nullptr);
    setBrushParameterAdjustModelProvider(nullptr);
    setBrushOverlayModelProvider(nullptr);
}

// The item's key together with "Selected" gives the name of the handler to call, the pattern that
// wipeSelected and its siblings follow. Renaming a handler or a key breaks the match.
void QVFeatureViewController::maskItemSelected(const QVFeatureItemPtr& item) {
    if (item && !item->key().empty()) qv_safePerformSelectorWithPrefix(*this, item->key(), "Selected");
}

namespace {
bool featureScreenShowsMaskCategory(const QVFeatureItemCollectionPtr& category) {
    return std::dynamic_pointer_cast<QVFeatureMaskCategory>(category) != nullptr;
}
}  // namespace

void QVFeatureViewController::brushControlItemCollectionSelected() {
    // Brush controls opened under another category do not touch the active interaction.
    if (!featureScreenShowsMaskCategory(selectedCategory_) || !maskBehavior_) return;
    interactionBehavior_->setActiveBehavior(maskBehavior_);
}

void QVFeatureViewController::brushControlItemCollectionDeselected() {
    if (!featureScreenShowsMaskCategory(selectedCategory_) || !maskBehavior_) return;
    interactionBehavior_->setActiveBehavior(nullptr);
    // After the toolbar event that closed the brush controls: back to the painting item in use.
    std::weak_ptr<QVFeatureViewController> weakSelf = self();
    // The screen may be gone by the time the block runs, so it is held weakly, and the mask
    // behaviour is tested again for the same reason.
    pf::DispatchQueue::main()->async([weakSelf] {
        auto screen = weakSelf.lock();
        if (!screen || !screen->maskBehavior_) return;
        // With the wipe mode set the path is "Mask.Wipe", with another mode "Mask.Apply". A model
        // that lacks the item leaves the selection as it is.
        const bool wiping = screen->maskBehavior_->brushMode() == screen->wipeBrushMode();
        if (auto item = screen->model_->itemForKeyPath(wiping ? "Mask.Wipe" : "Mask.Apply")) screen->selectItem(item);
    });
}

// --- Photo drawer.

void QVFeatureViewController::createPhotoDrawerBehaviorIfNeeded() {
    // The exact class: a photos category of a derived class brings its own drawer.
    const auto& categories = model_->categories();
    const bool hasPhotos = std::any_of(categories.begin(), categories.end(), [](const QVFeatureItemCollectionPtr& c) {
        // Class descriptors are compared by address, which a derived class fails although a
        // dynamic cast would accept it. Null entries are passed over.
        return c && &c->objectClass() == &QVFeaturePhotosCategory::staticClass();
    });
    if (!hasPhotos) return;
    photoDrawerBehavior_ = QVPhotoDrawerBehavior::initWithModel(
        model_, initialNavigationState_ ? initialNavigationState_->photoDrawerState() : nullptr,
        std::static_pointer_cast<pf::ViewController>(shared_from_this()), toolbarsViewController_, topBar_);
    // The drawer starts out hidden even when an earlier state was handed in; showPhotoDrawer
    // brings it up.
    photoDrawerBehavior_->hidePhotoDrawer();
}

void QVFeatureViewController::showPhotoDrawer() {
    if (photoDrawerBehavior_) photoDrawerBehavior_->showPhotoDrawer();
}

void QVFeatureViewController::hidePhotoDrawer() {
    if (photoDrawerBehavior_) photoDrawerBehavior_->hidePhotoDrawer();
}

// Null for a screen without a drawer, so callers have to allow for that.
std::shared_ptr<QVPhotoDrawerNavigationState> QVFeatureViewController::photoDrawerNavigationState() const {
    return photoDrawerBehavior_ ? photoDrawerBehavior_->navigationState() : nullptr;
}

void QVFeatureViewController::resetMask() {
    if (maskBehavior_) maskBehavior_->resetMask();
}
