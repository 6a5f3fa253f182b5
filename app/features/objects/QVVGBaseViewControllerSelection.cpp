/*
 * Keeps a vector-object screen's highlighting, buttons and rendering in step with the object being
 * edited. The model object held here answers which properties exist, while the processor's active
 * control object takes the transformation mode. Most overrides run the base class's handling as
 * well and add their own work before or after it. Gestures and colour picking share one pattern:
 * processing to the screen goes on at the start, cheap redraws follow each change, and the end
 * turns it off and asks for the content again. The perspective flag outlives a single object, so
 * each newly selected or rebuilt control object has to be given it.
 */
#include "app/features/objects/QVVGBaseViewController.h"

#include <algorithm>
#include <cmath>

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/items/QVFeatureColorItem.h"
#include "app/feature/items/QVFeatureSelectableItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/screen/objects/QVObjectHighlightingView.h"
#include "app/feature/screen/QVPickedColor.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/localization/QVError.h"
#include "app/interaction/insertion/QVObjectInsertionRegionProvider.h"
#include "app/vg/control/QVVGControlObject.h"
#include "app/vg/control/QVVGProcessorObjectsHandler.h"
#include "app/vg/models/QVVGObjectModels.h"
#include "app/vg/objects/QVVGObject.h"
#include "app/vg/rendering/QVVGFeatureProcessor.h"
#include "platform/runtime/Boxing.h"

// The selected object of a vector-object screen: which properties it supports, its gestures,
// the items that show it as deselected while they are used, its perspective, and its colours
// and blending.

namespace {

// Compares exactly with zero, so pure black counts as no colour while {0, 0, 0.01} counts as one.
bool vgColorIsSet(MVVector3 color) {
    return color.x != 0 || color.y != 0 || color.z != 0;
}

}  // namespace

// --- Selection.

std::shared_ptr<QVVGObject> QVVGBaseViewController::selectedVGObject() const {
    return selectedVGObject_;
}

// Asked of the processor on each call and not cached here, so it follows a replaced control
// object; null when there is no processor.
std::shared_ptr<QVVGControlObject> QVVGBaseViewController::selectedObject() const {
    auto processor = featureProcessor();
    return processor ? processor->activeObject() : nullptr;
}

// Each expansion defines one const query that is true when the selected object implements the
// named provider interface. The pointer form of dynamic_cast gives null on a mismatch and does not
// throw. An object with only QVVGObjectPropertiesProvider therefore supports Opacity but neither
// StrokeOpacity nor FillColorOpacity.
#define QV_VG_SUPPORTS(Name, Provider)                                      \
    bool QVVGBaseViewController::supports##Name() const {                   \
        auto object = selectedVGObject();                                   \
        return object && dynamic_cast<const Provider*>(object.get()) != nullptr; \
    }
QV_VG_SUPPORTS(ShadowOffsetX, QVVGObjectPropertiesProvider)
QV_VG_SUPPORTS(ShadowOffsetY, QVVGObjectPropertiesProvider)
QV_VG_SUPPORTS(ShadowBlurRadius, QVVGObjectPropertiesProvider)
QV_VG_SUPPORTS(ShadowColor, QVVGObjectPropertiesProvider)
QV_VG_SUPPORTS(ShadowOpacity, QVVGObjectPropertiesProvider)
QV_VG_SUPPORTS(FillColor, QVVGObjectPropertiesProvider)
QV_VG_SUPPORTS(StrokeColor, QVVGObjectPropertiesProvider)
QV_VG_SUPPORTS(StrokeWidth, QVVGObjectPropertiesProvider)
QV_VG_SUPPORTS(Opacity, QVVGObjectPropertiesProvider)
QV_VG_SUPPORTS(StrokeOpacity, QVVGShapePropertiesProvider)
QV_VG_SUPPORTS(FillColorOpacity, QVVGTextPropertiesProvider)
#undef QV_VG_SUPPORTS

bool QVVGBaseViewController::supportsCharacterSpacing() const {
    auto object = selectedVGObject();
    // Implementing the interface is not enough here: the object itself must also say yes. Casting
    // a null pointer gives null, so an empty selection answers false without a separate test.
    auto* availability = dynamic_cast<const QVVGTextPropertiesAvailability*>(object.get());
    return availability && availability->supportsCharacterSpacing();
}

bool QVVGBaseViewController::supportsLineSpacing() const {
    auto object = selectedVGObject();
    auto* availability = dynamic_cast<const QVVGTextPropertiesAvailability*>(object.get());
    return availability && availability->supportsLineSpacing();
}

void QVVGBaseViewController::objectSelected(const std::shared_ptr<pf::Object>& object) {
    auto control = std::dynamic_pointer_cast<QVVGControlObject>(object);
    MVParameterAssert(control, "[object isKindOfClass:[QVVGControlObject class]]");
    // The flag is passed on before the base class handles the selection, so that handling already
    // meets an object in the current mode.
    control->setPerspectiveTransform(perspectiveTransform_);
    QVFeatureViewController::objectSelected(object);
}

// --- Gestures.

void QVVGBaseViewController::objectTransformationBegan() {
    // Screen processing must be on before the redraw is requested, and it stays on until
    // objectTransformationEnded.
    setProcessToScreen(true);
    objectTransformationInProgress_ = true;
    if (mvView()) mvView()->setNeedsDisplay();
}

void QVVGBaseViewController::objectTransformed() {
    if (mvView()) mvView()->setNeedsDisplay();
}

void QVVGBaseViewController::objectTransformationEnded() {
    // The base class finishes while the gesture still counts as in progress. Screen processing
    // goes off before the content is requested, so the request is made with the mode already
    // restored.
    QVFeatureViewController::objectTransformationEnded();
    objectTransformationInProgress_ = false;
    setProcessToScreen(false);
    setNeedsDisplayContent();
}

void QVVGBaseViewController::setNeedsDisplayContent() {
    if (mvView()) mvView()->setNeedsDisplayContent();
}

// --- Items and the simulated deselection.

std::optional<std::uint64_t> QVVGBaseViewController::selectionStateSimulationModeForItemKey(const std::string& key) {
    // Built once, on the first call. Keys match exactly, case included: "Opacity" gives 1,
    // "opacity" gives nothing. An empty optional means that the item does not simulate
    // deselection, which differs from a mode of 0, the mode that hides the highlighting.
    static const std::map<std::string, std::uint64_t> modes = {
        {"Characters", 1}, {"Lines", 1},         {"Stroke Width", 1}, {"Stroke Opacity", 1},
        {"Opacity", 1},    {"Offset X", 1},      {"Offset Y", 1},     {"Blur Radius", 1},
        {"Blending", 1},   {"Wipe", 1},          {"Apply", 1},        {"Strength", 1}};
    const auto found = modes.find(key);
    if (found == modes.end()) return std::nullopt;
    return found->second;
}

void QVVGBaseViewController::itemSelected(const QVFeatureItemPtr& item) {
    QVFeatureViewController::itemSelected(item);
    if (!item) return;
    // The condition tests whether a mode exists, not its value, so a mode of 0 would still start
    // the simulation.
    if (auto mode = selectionStateSimulationModeForItemKey(item->key())) simulateDeselectionState(*mode);
}

void QVVGBaseViewController::itemDeselected(const QVFeatureItemPtr& item) {
    QVFeatureViewController::itemDeselected(item);
    if (!item) return;
    // The same key gives the same mode as on selection, so the undo matches what was done.
    if (auto mode = selectionStateSimulationModeForItemKey(item->key())) stopSimulatingDeselectionState(*mode);
}

void QVVGBaseViewController::simulateDeselectionState(std::uint64_t mode) {
    if (auto highlighting = highlightingView()) {
        // Any non-zero mode keeps the highlighting visible and recolours its border; 0 hides it.
        // "Stroke Width" maps to 1 and so takes the recolouring path.
        if (mode != 0)
            highlighting->setBorderColor(qv_unselectableObjectBoundingBoxColor());
        else
            highlighting->setHidden(true);
    }
    hideAddButton();
    if (auto selection = objectSelectionHandler(); selection && selection->hasSelectedObjects()) hideTrashButton();
}

void QVVGBaseViewController::stopSimulatingDeselectionState(std::uint64_t mode) {
    if (auto highlighting = highlightingView()) {
        // Needs the mode that started the simulation: a different one could leave the highlighting
        // hidden or its border in the unselectable colour.
        if (mode != 0)
            highlighting->setBorderColor(defaultBoundingBoxColor_);
        else
            highlighting->setHidden(false);
    }
    if (auto selection = objectSelectionHandler(); selection && selection->hasSelectedObjects()) {
        showAddButton();
        showTrashButton();
    }
}

void QVVGBaseViewController::categorySelected(const QVFeatureItemCollectionPtr& category) {
    QVFeatureViewController::categorySelected(category);
    if (category && category->key() == "Mask" && mvView()) mvView()->setNeedsDisplay();
}

void QVVGBaseViewController::categoryDeselected(const QVFeatureItemCollectionPtr& category) {
    QVFeatureViewController::categoryDeselected(category);
    if (category && category->key() == "Mask" && mvView()) mvView()->setNeedsDisplay();
}

// --- Perspective.

void QVVGBaseViewController::perspectiveSelected() {
    // The toggle flips the flag without looking at it, so selecting twice in a row would switch
    // perspective off. The assertion holds callers to strict alternation with
    // perspectiveDeselected.
    MVAssert(!perspectiveTransform_, "!self.perspectiveTransform");
    toggleTransformationMode();
}

void QVVGBaseViewController::perspectiveDeselected() {
    MVAssert(perspectiveTransform_, "self.perspectiveTransform");
    toggleTransformationMode();
}

void QVVGBaseViewController::perspectiveReset() {
    // This test meets the precondition that resetTransformationOfSelectedVGObject asserts.
    if (hasSelectedVGObject()) resetTransformationOfSelectedVGObject();
}

void QVVGBaseViewController::toggleTransformationMode() {
    // Flipped first because every step below reads the new value. With no active object the flag
    // still changes, and objectSelected hands it to the next one.
    perspectiveTransform_ = !perspectiveTransform_;
    if (auto selected = selectedObject()) selected->setPerspectiveTransform(perspectiveTransform_);
    if (auto highlighting = highlightingView()) {
        highlighting->setShowCornerCircles(perspectiveTransform_);
        highlighting->setCornerRadius(kHighlightingCornerRadius);
        // The fill copies the border colour as it is at this moment; leaving perspective clears
        // it.
        highlighting->setFillColor(perspectiveTransform_ ? highlighting->borderColor() : pf::Color::clear(), false);
    }
}

void QVVGBaseViewController::resetTransformationOfSelectedVGObject() {
    auto selected = selectedVGObject();
    MVAssert(selected, "self.selectedVGObject");
    auto processor = featureProcessor();
    const pf::Rect rect =
        insertionRegionProvider_->recommendedInsertionRegionForVGObjectOfType(selected->type(), selected->aspectRatio());
    auto quad = MVQuad::quadFromRect(rect);
    MVAssert(quad, "The insertion region makes a quad");
    // Changes the selected model object itself. On failure the method returns before the control
    // object is exchanged, so the active one stays in the processor.
    if (auto applied = QVQuadModel(*quad).applyToVGObject(*selected); !applied) {
        MVLogError("Could not reset the object's place: %s", applied.error().description().c_str());
        return;
    }
    // The active object is fetched before the exchange because replaceObject needs both old and
    // new. The replacement wraps the same model object and is made after the new quad was applied,
    // so it starts from the reset place.
    auto active = processor->activeObject();
    auto replacement = QVVGControlObject::make(selected);
    setupTransformableQuad(replacement->quad());
    // The new control object has not been through objectSelected, so the current mode is handed
    // over here.
    replacement->setPerspectiveTransform(perspectiveTransform_);
    processor->vgObjectsHandler()->replaceObject(active, replacement);
    setNeedsDisplayContent();
}

// --- Colours and blending.

void QVVGBaseViewController::colorPickerColorChangeBegan(QVColorPickerViewController& picker) {
    QVFeatureViewController::colorPickerColorChangeBegan(picker);
    setProcessToScreen(true);
}

void QVVGBaseViewController::colorPickerColorChanged(QVColorPickerViewController&, const pf::Color& color) {
    // A colour item is an action item: the toolbar lets go of it once it has opened the picker,
    // and the picker goes on acting on the item it was opened for.
    auto processor = featureProcessor();
    const MVVector3 rgb{float(color.red), float(color.green), float(color.blue)};
    const auto keyPath = qv_setPickedColorOnProcessor(*this, processor.get(), pf::Boxing<MVVector3>::box(rgb));
    // No key path means that there is no changed property to follow up, so nothing is redrawn.
    if (!keyPath) return;
    // Runs before the redraw requests so that an adjusted stroke width or shadow opacity shows
    // together with the new colour.
    updateFeatureProcessorUponChangeOfColor(rgb, *keyPath);
    processor->setNeedsRerendingActiveObject();
    if (mvView()) mvView()->setNeedsDisplay();
}

void QVVGBaseViewController::colorPickerColorChangeEnded(QVColorPickerViewController& picker) {
    // Undoes colorPickerColorChangeBegan in reverse: screen processing goes off first and the base
    // class is told last.
    setProcessToScreen(false);
    setNeedsDisplayContent();
    QVFeatureViewController::colorPickerColorChangeEnded(picker);
}

void QVVGBaseViewController::updateFeatureProcessorUponChangeOfColor(MVVector3 color, const std::string& keyPath) {
    auto processor = featureProcessor();
    if (!processor || !vgColorIsSet(color)) return;
    // A colour on a stroke of width 0 or a shadow of opacity 0 would not show, so picking one
    // makes it visible. With a maximum shadow opacity of 1, an opacity of 0 becomes 0.5, while 0.2
    // is kept. Black never gets this far.
    if (keyPath == "strokeColor" && processor->strokeWidth() == 0)
        processor->setStrokeWidth(processor->maxStrokeWidth());
    else if (keyPath == "shadowColor" && processor->shadowOpacity() == 0)
        processor->setShadowOpacity(0.5 * processor->maxShadowOpacity());
}

void QVVGBaseViewController::blendingItemSelected(const QVFeatureItemPtr& item) {
    auto selectable = std::dynamic_pointer_cast<QVFeatureSelectableItem>(item);
    auto processor = featureProcessor();
    if (!selectable || !processor) return;
    auto mode = pf::Boxing<QVVGObjectBlendMode>::unbox(selectable->value());
    MVParameterAssert(mode.has_value(), "The blending item %s carries no blend mode", item->key().c_str());
    // Choosing the current mode again ends here and spares a content redraw.
    if (*mode == processor->globalBlendMode()) return;
    processor->setGlobalBlendMode(*mode);
    setNeedsDisplayContent();
}
