/*
 * Turns picks, clones, deletions and snapshots into new lists of control objects and requests an
 * image processor built from each list. A picked model loads in the background, gets its quad when
 * the load completes, and then replaces the selected object or joins the end of the list. That
 * completion and the state bar presses record undo steps; the index and model actions they share
 * with replays only change the objects. Each edit works on the vector returned by
 * controlObjects(), so indices are read from the current processor before the request for the next
 * one. Undo, redo and canvas size changes are also passed on to the processor here.
 */
#include "app/features/objects/QVVGBaseViewController.h"

#include <algorithm>
#include <cmath>

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/items/QVFeatureColorItem.h"
#include "app/feature/items/QVFeatureValueItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/screen/objects/QVObjectHighlightingView.h"
#include "app/feature/views/MVViewCoordinates.h"
#include "app/foundation/events/QVFrameBufferSizeChangeEvent.h"
#include "app/interaction/facade/QVObjectInteractionFacade.h"
#include "app/interaction/insertion/QVObjectInsertionRegionProvider.h"
#include "app/storage/playback/QVPlaybackDescriptions.h"
#include "app/vg/control/QVVGControlObject.h"
#include "app/vg/control/QVVGProcessorObjectsHandler.h"
#include "app/vg/loading/QVVGObjectLoader.h"
#include "app/vg/models/QVVGObjectModels.h"
#include "app/vg/objects/QVVGObject.h"
#include "app/vg/rendering/QVVGFeatureProcessor.h"
#include "platform/runtime/Boxing.h"

// The objects of a vector-object screen: added from a model (loaded in the background) or as
// they are, replaced, cloned and deleted, from the state bar too, and the snapshots of all of
// them that undo and the initial state are made of.

// --- Adding by model.

void QVVGBaseViewController::addVGModel(const std::shared_ptr<QVVGObjectModel>& model,
                                        const std::shared_ptr<QVVGPlaybackInformation>& information) {
    MVParameterAssert(model && model->importModel(), "model.importModel");
    // Picking what is already selected does nothing. A model without properties matches on its
    // import model alone; one with properties must match on both, so the same shape with other
    // properties still loads, as it does when the selected object has no properties to compare.
    if (auto selected = selectedVGObject(); selected && selected->importModel() &&
                                            model->importModel()->isEqual(*selected->importModel())) {
        const auto properties = model->propertiesModel();
        const auto selectedProperties = selected->propertiesModel();
        if (!properties || (selectedProperties && properties->isEqual(*selectedProperties))) return;
    }
    if (auto facade = std::dynamic_pointer_cast<QVObjectInteractionFacade>(objectInteractionBehavior()))
        facade->cancelActiveTransformations();
    if (requestOperation_) requestOperation_->cancel();
    auto operation = std::make_shared<QVVGObjectRequestOperation>(prepareModel(model), shapeLayerCache_);
    // Stored before start() because both completions compare their operation with this member and
    // drop a result that does not match it.
    requestOperation_ = operation;
    // The screen owns the operation and the operation keeps its completion blocks, so strong
    // captures would form a cycle and keep both alive. If either is gone when a block runs, the
    // result is dropped.
    std::weak_ptr<QVVGBaseViewController> weakSelf = self<QVVGBaseViewController>();
    std::weak_ptr<QVVGObjectRequestOperation> weakOperation = operation;
    operation->setCompletionBlockWithSuccess(
        [weakSelf, weakOperation, information](std::shared_ptr<QVVGObject> object) {
            auto screen = weakSelf.lock();
            auto finished = weakOperation.lock();
            if (screen && finished) screen->loadSucceeded(finished, object, information);
        },
        [weakSelf, weakOperation](pf::Error error) {
            auto screen = weakSelf.lock();
            auto finished = weakOperation.lock();
            if (screen && finished) screen->loadFailed(finished, error);
        });
    operation->start();
}

// Whether the object replaces another or is added depends on the selection at completion, not at
// the time of the pick: if the user deselects while the load runs, the object is added.
void QVVGBaseViewController::loadSucceeded(const std::shared_ptr<QVVGObjectRequestOperation>& operation,
                                           const std::shared_ptr<QVVGObject>& object,
                                           const std::shared_ptr<QVVGPlaybackInformation>& information) {
    // A load that a later pick replaced delivers nothing.
    if (operation != requestOperation_ || !object) return;
    // The caller's block holds its own strong pointer to the operation, so clearing the member
    // does not destroy it during this call.
    requestOperation_.reset();
    // The quad is set before the model is read, so that the recorded step carries the placement.
    // Replays require a spatial model and do not call updateQuadOfVGObject themselves.
    updateQuadOfVGObject(*object);
    auto model = object->model();
    auto processor = featureProcessor();
    if (hasSelectedVGObject() && processor) {
        // Read once, before the replacement requests a new processor, so the change and its undo
        // step name the same object.
        const std::uint64_t index = processor->indexOfActiveVGObject();
        replaceVGObjectAtIndex(index, object);
        if (vgUndoBehavior_) vgUndoBehavior_->vgObjectReplacedAtIndex(index, model, information);
    } else {
        addVGObject(object);
        if (vgUndoBehavior_) vgUndoBehavior_->vgObjectAddedWithModel(model, information);
    }
    selectLastObject();
}

// Leaves the objects and the selection as they are. An error with code 0 ends the load without a
// log entry.
void QVVGBaseViewController::loadFailed(const std::shared_ptr<QVVGObjectRequestOperation>& operation,
                                        const pf::Error& error) {
    // The failure of a cancelled, replaced load must not clear the load that replaced it.
    if (operation != requestOperation_) return;
    requestOperation_.reset();
    if (error.code() != 0) MVLogWarning("Could not load VG object: %s", error.description().c_str());
}

// Selects the last control object in the handler's order, which is where addVGObject appends; with
// no objects the selection is left alone.
void QVVGBaseViewController::selectLastObject() {
    auto selection = objectSelectionHandler();
    const auto controls = controlObjects();
    if (selection && !controls.empty()) selection->selectObject(controls.back());
}

// --- The object actions.

void QVVGBaseViewController::addVGObject(const std::shared_ptr<QVVGObject>& object) {
    auto controls = controlObjects();
    controls.push_back(controlObjectForVGObject(object));
    requestImageProcessorCreationWithVGObjectProviders(std::move(controls));
}

void QVVGBaseViewController::replaceVGObjectAtIndex(std::uint64_t index, const std::shared_ptr<QVVGObject>& object) {
    auto controls = controlObjects();
    // The vector is in the handler's order while index is a creation index. If the permutation
    // puts creation index 0 at position 2, the slot to overwrite is 2; using 0 directly would
    // replace a different object.
    controls.at(permutatedIndexForIndex(index)) = controlObjectForVGObject(object);
    requestImageProcessorCreationWithVGObjectProviders(std::move(controls));
}

void QVVGBaseViewController::addVGObjectWithModel(const std::shared_ptr<QVVGObjectModel>& model) {
    MVParameterAssert(model && model->importModel(), "model.importModel");
    MVParameterAssert(model->propertiesModel(), "model.propertiesModel");
    MVParameterAssert(model->spatialModel(), "model.spatialModel");
    // The object is placed by its model's own corners. If it does not load, no processor is
    // requested and the current objects stay.
    if (auto object = loadObjectNow(*model)) addVGObject(object);
}

void QVVGBaseViewController::replaceVGObjectAtIndex(std::uint64_t index,
                                                    const std::shared_ptr<QVVGObjectModel>& model) {
    MVParameterAssert(model && model->importModel(), "model.importModel");
    MVParameterAssert(model->propertiesModel(), "model.propertiesModel");
    MVParameterAssert(model->spatialModel(), "model.spatialModel");
    // Valid indices run from 0 to count - 1: with three objects, 2 passes and 3 fails.
    MVAssert(controlObjects().size() > index, "self.featureProcessor.objectsHandler.objects.count > index");
    if (auto object = loadObjectNow(*model)) replaceVGObjectAtIndex(index, object);
}

// Converting two points and subtracting cancels the canvas's scroll position and leaves only its
// scale. If (0, 0) maps to (100, 40) and (5, 5) to (110, 50), the offset is (10, 10). Without a
// view it is zero, so the clone lies exactly on its original.
pf::Point QVVGBaseViewController::cloneOffset() const {
    if (!mvView()) return pf::Point{0, 0};
    const pf::Point a = convertPointFromViewToContent(*mvView(), pf::Point{0, 0});
    const pf::Point b = convertPointFromViewToContent(*mvView(), pf::Point{kCloneOffsetPoints, kCloneOffsetPoints});
    return pf::Point{b.x - a.x, b.y - a.y};
}

void QVVGBaseViewController::cloneVGObjectAtIndex(std::uint64_t index, std::optional<pf::Point> offset) {
    const auto controls = controlObjects();
    MVAssert(!controls.empty(), "self.featureProcessor.objectsHandler.objects.count");
    const auto model = controls.at(permutatedIndexForIndex(index))->vgObject()->model();
    // Steps stored before clones kept their offset have none: they take the current zoom's.
    const pf::Point shift = offset.value_or(cloneOffset());
    // A copy by value, so shifting it leaves the original's spatial model untouched. All corners
    // move by the same amount, which keeps size, rotation and perspective: with a shift of (10,
    // 10), a corner at (20, 30) goes to (30, 40).
    MVQuadCorners corners = model->spatialModel()->corners();
    for (auto& corner : corners) corner = pf::Point{corner.x + shift.x, corner.y + shift.y};
    // The import and properties models are shared with the original's model; only the spatial
    // model is new.
    auto cloned = std::make_shared<QVVGObjectModel>(model->importModel(), model->propertiesModel(),
                                                    std::make_shared<QVQuadModel>(corners));
    if (auto object = loadObjectNow(*cloned)) addVGObject(object);
}

// The index must name an existing object, since erase does no range check of its own. Deleting the
// last remaining object requests a processor with an empty list.
void QVVGBaseViewController::deleteVGObjectAtIndex(std::uint64_t index) {
    auto controls = controlObjects();
    controls.erase(controls.begin() + static_cast<std::ptrdiff_t>(permutatedIndexForIndex(index)));
    requestImageProcessorCreationWithVGObjectProviders(std::move(controls));
}

// --- Clone and delete from the state bar.

std::shared_ptr<QVVGPlaybackInformation> QVVGBaseViewController::playbackInformationForObjectCloning() const {
    MVAssert(selectedVGObject(),
             "Documentation of method requires the call to this method to occur before the deselection of the "
             "currently selected VG object.");
    return QVVGPlaybackInformation::playbackInformationWithDescription(qv_objectCopying());
}

std::shared_ptr<QVVGPlaybackInformation> QVVGBaseViewController::playbackInformationForObjectDeletion() const {
    MVAssert(selectedVGObject(),
             "Documentation of method requires the call to this method to occur before the deselection of the "
             "currently selected VG object.");
    return QVVGPlaybackInformation::playbackInformationWithDescription(qv_objectDeletion());
}

void QVVGBaseViewController::addPressed() {
    MVAssert(selectedVGObject(), "self.selectedVGObject");
    // A press during a gesture is ignored, so the clone is not taken from corners that are still
    // moving.
    if (objectTransformationInProgress_) return;
    // The index belongs to the current processor, so it is read before the clone requests another.
    // It names the original, not the clone, both here and in the undo step.
    const std::uint64_t index = featureProcessor()->indexOfActiveVGObject();
    auto information = playbackInformationForObjectCloning();
    // Measured now, in content pixels, and kept with the step: a replay after a zoom lands the
    // clone where it landed the first time.
    const pf::Point offset = cloneOffset();
    cloneVGObjectAtIndex(index, offset);
    if (vgUndoBehavior_) vgUndoBehavior_->vgObjectClonedAtIndex(index, information, offset);
    selectLastObject();
}

void QVVGBaseViewController::trashPressed() {
    MVAssert(selectedVGObject(), "self.selectedVGObject");
    if (objectTransformationInProgress_) return;
    deleteSelectedVGObject();
}

void QVVGBaseViewController::deleteSelectedVGObject() {
    auto processor = featureProcessor();
    if (!processor) return;
    const std::size_t index = processor->indexOfActiveVGObject();
    // No active object means there is nothing to delete or record.
    if (index == QVVGRenderProcessor::npos) return;
    // Asked before the deselection below, because the hook asserts a selected object and an
    // override may describe it.
    auto information = playbackInformationForObjectDeletion();
    // Deselecting first keeps the selection from holding a control object that the next processor
    // no longer contains.
    if (auto selection = objectSelectionHandler()) selection->deselectAllObjects();
    deleteVGObjectAtIndex(index);
    if (vgUndoBehavior_) vgUndoBehavior_->vgObjectDeletedAtIndex(index, information);
}

void QVVGBaseViewController::deselectSelectedVGObject() {
    auto selection = objectSelectionHandler();
    auto active = selectedObject();
    if (selection && active) selection->deselectObject(active);
}

// --- Snapshots and the initial state.

std::vector<std::shared_ptr<QVVGObjectModel>> QVVGBaseViewController::objectModels() {
    std::vector<std::shared_ptr<QVVGObjectModel>> models;
    for (const auto& control : controlObjects()) models.push_back(control->vgObject()->model());
    return models;
}

void QVVGBaseViewController::useObjectModels(
    const std::optional<std::vector<std::shared_ptr<QVVGObjectModel>>>& models) {
    // No value and an empty list differ: the first brings back the initial objects, the second
    // leaves the screen with none.
    if (!models) {
        restoreInitialState();
        return;
    }
    std::vector<std::shared_ptr<QVVGControlObject>> controls;
    for (const auto& model : *models) {
        MVParameterAssert(model != nullptr, "[object isKindOfClass:[QVVGObjectModel class]]");
        // Snapshot models carry their own corners, so no quad is computed here, unlike in
        // restoreInitialState. A model that does not load is skipped and the rest are still
        // restored.
        if (auto object = loadObjectNow(*model)) controls.push_back(controlObjectForVGObject(object));
    }
    requestImageProcessorCreationWithVGObjectProviders(std::move(controls));
}

void QVVGBaseViewController::restoreInitialState() {
    if (auto selection = objectSelectionHandler()) selection->deselectAllObjects();
    std::vector<std::shared_ptr<QVVGControlObject>> controls;
    // The base class supplies no initial models, so without an override this empties the screen.
    // Entries are dereferenced unchecked and must not be null.
    for (const auto& model : initialVGObjectModels()) {
        auto object = loadObjectNow(*model);
        if (!object) continue;
        // Initial objects get their quad here, before the control object is made from them.
        updateQuadOfVGObject(*object);
        controls.push_back(controlObjectForVGObject(object));
    }
    requestImageProcessorCreationWithVGObjectProviders(std::move(controls));
}

void QVVGBaseViewController::featureUndoBehaviorDidUndoWithDescription(QVFeatureUndoBehavior& behavior,
                                                                       const std::optional<std::string>& description) {
    if (auto selection = objectSelectionHandler()) selection->deselectAllObjects();
    // Only a value item is closed; any other selected item stays open.
    if (std::dynamic_pointer_cast<QVFeatureValueItem>(selectedItem())) deselectSelectedItem();
    // An undone move changes the objects in the processor, so the control objects are brought back
    // in line before the base class handles the undo.
    if (auto processor = featureProcessor()) updateVGControlObjectsOfProcessor(*processor);
    QVFeatureViewController::featureUndoBehaviorDidUndoWithDescription(behavior, description);
}

// Mirrors the undo handler, in the same order: clear the selection, close a value item, realign
// the control objects, then call the base class.
void QVVGBaseViewController::featureUndoBehaviorDidRedoWithDescription(QVFeatureUndoBehavior& behavior,
                                                                       const std::optional<std::string>& description) {
    if (auto selection = objectSelectionHandler()) selection->deselectAllObjects();
    if (std::dynamic_pointer_cast<QVFeatureValueItem>(selectedItem())) deselectSelectedItem();
    if (auto processor = featureProcessor()) updateVGControlObjectsOfProcessor(*processor);
    QVFeatureViewController::featureUndoBehaviorDidRedoWithDescription(behavior, description);
}

void QVVGBaseViewController::vgMVViewFramebufferChangeEvent(const std::shared_ptr<pf::Object>& event) {
    // An event of another type, or a null one, casts to null and is ignored.
    auto change = std::dynamic_pointer_cast<QVFrameBufferSizeChangeEvent>(event);
    // The bus delivers every canvas's changes: only this screen's canvas concerns it.
    if (!change || change->mvView() != mvView()) return;
    const pf::Size size = change->frameBufferSize();
    MVParameterAssert(!std::isnan(size.width) && !std::isnan(size.height), "!CGSizeIsNull(event.frameBufferSize)");
    // A canvas without area, such as 1024 by 0, is skipped and the processor keeps its previous
    // size. Written as !(x > 0), the test also rejects NaN, which x <= 0 would let through.
    if (!(size.width > 0) || !(size.height > 0)) return;
    if (auto processor = featureProcessor()) processor->setMvViewFramebufferSize(cv::Size2d(size.width, size.height));
}
