/*
 * Setup happens once, after the base screen has loaded; from then on, gestures and colour changes
 * reach the photo and frame through the hooks a subclass supplies. Photo drags and the colour
 * picker share one process-to-screen flag: the begin call raises it and the end call clears it,
 * then asks for a content redraw. A begin without its end would leave the screen in its drag mode.
 */
#include "app/features/compose/QVPhotoInFrameViewController.h"

#include "MVEngine/view/MVView.h"
#include "MVKit/MVLogger.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/screen/objects/QVProcessorObjectInteraction.h"
#include "app/features/brushes/QVMaskBehavior.h"
#include "app/features/brushes/models/QVMaskBehaviorBrushModelProvider.h"
#include "app/foundation/localization/QVError.h"
#include "app/interaction/validation/QVFeatureContentTransformationValidator.h"
#include "platform/graphics/Color.h"

void QVPhotoInFrameViewController::viewDidLoad() {
    QVFeatureViewController::viewDidLoad();
    setUpPhotoInFrame();
}

void QVPhotoInFrameViewController::setUpPhotoInFrame() {
    // Only the Fit item selects the photo.
    if (auto selection = objectSelectionHandler()) selection->setIgnoreUserGestures(true);
    // With no item behaviour active (Fit selected) the canvas's touches move the photo.
    auto objectInteraction = std::dynamic_pointer_cast<QVFeatureInteractionProvider>(objectInteractionBehavior());
    // The cast gives null when there is no object interaction or it can't act as a provider; the
    // default provider is then left alone.
    if (interactionBehavior() && objectInteraction)
        interactionBehavior()->setDefaultInteractionProvider(objectInteraction);
    pf::Dictionary entries;
    entries.set(pf::Value("sigma"), pf::Value(1));
    auto provider = QVMaskBehaviorBrushModelProvider::providerWithDictionary(entries);
    // The brushes come last, so a failure here is logged while the selection and interaction set
    // up above stay in force.
    if (!provider) {
        MVLogError("Mask brushes: %s", qv_errorCauseDescription(provider.error()).c_str());
        return;
    }
    customBrushModelProvider_ = *provider;
    // The provider is stored first, so customBrushModelProvider() returns it even when there is no
    // mask behaviour yet.
    if (maskBehavior()) useCustomMaskBehaviorBrushModelProvider(customBrushModelProvider_);
}

std::shared_ptr<QVObjectTransformationValidation> QVPhotoInFrameViewController::objectTransformationValidator() const {
    // Null until setValidator() has been called.
    return validator_;
}

std::vector<QVObjectDefaultSnapperType> QVPhotoInFrameViewController::defaultSnappers() const {
    return {QVObjectDefaultSnapperType(QVObjectDefaultSnapperTypeCenter),
            QVObjectDefaultSnapperType(QVObjectDefaultSnapperTypeAngle90)};
}

void QVPhotoInFrameViewController::setNeedsDisplayContent() {
    if (mvView()) mvView()->setNeedsDisplayContent();
}

void QVPhotoInFrameViewController::setNeedsDisplay() {
    if (mvView()) mvView()->setNeedsDisplay();
}

// ---- Gestures ----

void QVPhotoInFrameViewController::objectTransformationBegan() {
    setProcessToScreen(true);
    setNeedsDisplay();
}

void QVPhotoInFrameViewController::objectTransformed() {
    setNeedsDisplay();
}

void QVPhotoInFrameViewController::objectTransformationEnded() {
    QVFeatureViewController::objectTransformationEnded();
    // The flag must drop before the content redraw is requested, or the final render would still
    // be in drag mode.
    setProcessToScreen(false);
    setNeedsDisplayContent();
}

// ---- Fit ----

void QVPhotoInFrameViewController::fitSelected() {
    auto selection = objectSelectionHandler();
    auto handler = photoObjectsHandler();
    // Selecting Fit twice does nothing the second time, since the photo is already selected.
    if (!selection || !handler || selection->hasSelectedObjects()) return;
    auto objects = handler->objects();
    if (!objects.empty()) selection->selectObject(objects.front());
}

void QVPhotoInFrameViewController::fitDeselected() {
    auto selection = objectSelectionHandler();
    auto handler = photoObjectsHandler();
    if (!selection || !handler || !selection->hasSelectedObjects()) return;
    auto objects = handler->objects();
    // Takes the same front object as fitSelected(), so the two undo each other as long as the list
    // keeps its order.
    if (!objects.empty()) selection->deselectObject(objects.front());
}

void QVPhotoInFrameViewController::fitReset() {
    resetPhotoTransformation();
    setNeedsDisplayContent();
}

// ---- Colour picker ----

void QVPhotoInFrameViewController::colorPickerColorChangeBegan(QVColorPickerViewController& picker) {
    QVFeatureViewController::colorPickerColorChangeBegan(picker);
    setProcessToScreen(true);
}

void QVPhotoInFrameViewController::colorPickerColorChangeEnded(QVColorPickerViewController& picker) {
    setProcessToScreen(false);
    setNeedsDisplayContent();
    // Mirrors the begin call: there the base runs before the flag goes up, here after it has been
    // cleared.
    QVFeatureViewController::colorPickerColorChangeEnded(picker);
}

void QVPhotoInFrameViewController::colorPickerColorChanged(QVColorPickerViewController&, const pf::Color& color) {
    // Red, green and blue only: the alpha of the picked colour is dropped.
    setFrameColor(MVVector3{float(color.red), float(color.green), float(color.blue)});
    // A colour that arrives outside a begin and end pair finds the flag down, so it gets the full
    // redraw at once.
    if (processToScreen())
        setNeedsDisplay();
    else
        setNeedsDisplayContent();
}
