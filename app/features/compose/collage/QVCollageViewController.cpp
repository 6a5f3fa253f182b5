/*
 * Runs the collage screen: touches, toolbar items, picked photos and the colour picker become
 * changes to one QVCollageProcessor, followed by a request to redraw the canvas. Observers on the
 * processor lead the other way, giving the canvas new output textures, showing the trash button
 * and picking the first grid. The selected cell is known both to the processor and to the canvas's
 * selection handler, so handlers that change one bring the other into line. Undo steps hold cells
 * with photos as numbers into recordedPhotos_. Accepting renders again at full size unless the
 * working size already equals it.
 */
#include "app/features/compose/collage/QVCollageViewController.h"

#include <algorithm>
#include <cmath>

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVDeviceHardware.h"
#include "MVKit/MVLogger.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/behaviors/QVProgressAnimationBehavior.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/items/QVFeatureSelectableItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVNavigationState.h"
#include "app/features/common/frames/QVPatternModels.h"
#include "app/features/compose/collage/QVCollageGridWrapModel.h"
#include "app/features/compose/collage/QVCollageImageModel.h"
#include "app/features/compose/collage/QVCollageTransformationValidator.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/utilities/QVClosestKey.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/interaction/highlighting/QVObjectHighlightingView.h"
#include "app/interaction/objects/QVTransformableQuad.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/library/items/QVFeaturePhotoItem.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/playback/QVPlaybackDescriptions.h"
#include "app/storage/playback/QVProcessorInputModelPlaybackStep.h"
#include "app/storage/projects/QVSession.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "app/storage/undo/QVProcessorUndoBehavior.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/DispatchQueue.h"

namespace {

// Both are in pixels of the output texture: the frame is offset by 4 from the cell's outline, then
// its corners are kept at least 5 away from the texture's border.
constexpr double kCollageHighlightOffset = 4;
constexpr double kCollageHighlightInset = 5;
// The entry of the history's state that holds the cells.
constexpr const char* kCellsKey = "cells";
// A long press reports the front-most selected object under the finger.
constexpr std::uint64_t kCollageLongPressMode = 1;

// Sizes in bytes, used as the keys of both tables below; they are doubles because the lookup takes
// a floating-point number.
constexpr double kMiB512 = 536870912.0;
constexpr double kGiB1 = 1073741824.0;
constexpr double kGiB2 = 2147483648.0;

const pf::Dictionary& collageWorkResolutionTable() {
    static const pf::Dictionary table{{pf::Value(kMiB512), pf::Value(1024.0)},
                                      {pf::Value(kGiB1), pf::Value(1024.0)},
                                      {pf::Value(kGiB2), pf::Value(2048.0)}};
    return table;
}

// At the smallest memory size this gives the same 1024 as the working table, which lets accepting
// skip the second render.
const pf::Dictionary& collageFullResolutionTable() {
    static const pf::Dictionary table{{pf::Value(kMiB512), pf::Value(1024.0)},
                                      {pf::Value(kGiB1), pf::Value(3000.0)},
                                      {pf::Value(kGiB2), pf::Value(4096.0)}};
    return table;
}

}  // namespace

// The closest key wins, not the next lower one. 1.4 GiB is 0.4 away from 1 GiB and 0.6 from 2 GiB,
// so it gets 1024 for work and 3000 for the full size; everything above 2 GiB gets 2048 and 4096.
// A lookup that finds nothing falls back to 1024.
QVCollageDimensions QVCollageDimensions::forPhysicalMemory(std::uint64_t bytes) {
    const double memory = static_cast<double>(bytes);
    const pf::Value work = qv_objectForKeyClosestToFloat(collageWorkResolutionTable(), memory);
    const pf::Value full = qv_objectForKeyClosestToFloat(collageFullResolutionTable(), memory);
    return {work.isNull() ? 1024.0 : work.doubleValue(), full.isNull() ? 1024.0 : full.doubleValue()};
}

QVCollageDimensions QVCollageDimensions::current() {
    return forPhysicalMemory(mv_physicalMemory(*pf::Device::currentDevice()));
}

QVCollageViewController::QVCollageViewController(std::shared_ptr<QVSession> session,
                                                 std::shared_ptr<QVNavigationState> initialNavigationState)
    : QVFeatureViewController(std::move(session), std::move(initialNavigationState)) {}

// Gives an empty path when the bundle has no such resource.
std::filesystem::path QVCollageViewController::modelPlistPath() const {
    return pf::Bundle::main().pathForResource("QVCollageFeatureModel", "plist").value_or("");
}

// The processor kept for editing works at the smaller resolution; the full one is asked for only
// in acceptChangesWithEditedTexture().
std::shared_ptr<MVImageProcessor> QVCollageViewController::createImageProcessor() {
    auto processor = std::make_shared<QVCollageProcessor>(imageProcessorInputTexture(),
                                                          QVCollageDimensions::current().workResolution);
    processor->setDelegate(self<QVCollageViewController>());
    return processor;
}

// Null when there is no processor or it is of another class, so callers test the result before
// using it.
std::shared_ptr<QVCollageProcessor> QVCollageViewController::featureProcessor() const {
    return std::dynamic_pointer_cast<QVCollageProcessor>(imageProcessor());
}

void QVCollageViewController::viewDidLoad() {
    QVFeatureViewController::viewDidLoad();
    validator_ = QVCollageTransformationValidator::make();
    // The canvas's touches select a cell, move, pinch and turn its photo, and a long press drags it
    // onto another cell: the object interaction is the screen's default one.
    auto objectInteraction = std::dynamic_pointer_cast<QVFeatureInteractionProvider>(objectInteractionBehavior());
    if (interactionBehavior() && objectInteraction)
        interactionBehavior()->setDefaultInteractionProvider(objectInteraction);
    if (auto selection = objectSelectionHandler()) {
        selection->setLongPressMode(kCollageLongPressMode);
        // The finger that starts a swap with a long press goes on to drag the photo, so the long
        // press must not shut out the pan.
        selection->setRecognizeLongPressAndPanSimultaneously(true);
    }
    // The photo being edited fills the first cell at once; its asset is what the full-resolution
    // render loads again at the device's full size.
    auto processor = featureProcessor();
    if (processor && processor->selectedImageModel()) {
        std::shared_ptr<pf::Object> asset;
        // The asset stays null without a session or project; the texture is placed all the same.
        if (session() && session()->project()) asset = QVAssetFront::frontWithSourceAsset(session()->project());
        processor->replaceSelectedImageTexture(imageProcessorInputTexture(), asset);
        processor->setSelectedImageAsset(asset);
        // The same follow-up as after a loaded photo in setSelectedImageFromAsset().
        processor->updateNextBlankSelectedImageModel();
        setNeedsDisplayContent();
    }
    // Undo back to the start puts these cells back.
    if (processor) initialCells_ = cellsRecord();
}

std::vector<std::uint64_t> QVCollageViewController::hiddenStateBarItems() const {
    return {QVStateBarItemCompare};
}

std::shared_ptr<QVObjectTransformationValidation> QVCollageViewController::objectTransformationValidator() const {
    return validator_;
}

std::vector<QVObjectDefaultSnapperType> QVCollageViewController::defaultSnappers() const {
    return {QVObjectDefaultSnapperType(QVObjectDefaultSnapperTypeAngle90)};
}

// The callbacks hold the screen weakly, so an observation kept by the screen does not keep the
// screen alive in turn. The first two also run at once with the current value, which sets up the
// canvas and the trash button without waiting for a change.
void QVCollageViewController::setupImageProcessorObservers() {
    auto processor = featureProcessor();
    if (!processor) return;
    std::weak_ptr<QVCollageViewController> weakSelf = self<QVCollageViewController>();
    outputTextureObservation_ =
        qv_observeWithInitial(*processor, "outputTexture", [weakSelf](const pf::Value&, const pf::Value& value) {
            auto texture = value.isNull() ? nullptr : value.objectAs<MVTexture>();
            // A new output is made while the canvas draws its content (into the old output's
            // framebuffer): the canvas takes the new one after that draw has ended.
            pf::DispatchQueue::main()->async([weakSelf, texture] {
                auto screen = weakSelf.lock();
                auto processor = screen ? screen->featureProcessor() : nullptr;
                // By the time this block runs the processor may have moved on to a newer output,
                // or accepting may have begun; a stale texture must not reach the canvas then.
                if (!processor || processor->outputTexture() != texture || screen->duringAccept()) return;
                screen->replaceCanvasTextureWith(texture);
            });
        });
    selectedAssetObservation_ =
        qv_observeWithInitial(*processor, "selectedImageAsset", [weakSelf](const pf::Value&, const pf::Value& value) {
            if (auto screen = weakSelf.lock()) screen->showTrash(!value.isNull());
        });
    // Observed without an initial call: a processor that is ready beforehand is handled in
    // categorySelected().
    readyObservation_ = qv_observe(*processor, "isReady", [weakSelf](const pf::Value&, const pf::Value& value) {
        auto screen = weakSelf.lock();
        if (screen && value.boolValue()) screen->selectFirstGridItemIfNoneSelected();
    });
}

// Can be reached from both the ready observer and categorySelected(). Whichever comes second finds
// an item selected and leaves it alone.
void QVCollageViewController::selectFirstGridItemIfNoneSelected() {
    const auto& category = selectedCategory();
    if (!category || category->key() != "Grid" || selectedItem()) return;
    const auto items = category->items();
    if (items.empty()) return;
    // The first pick, made as the screen opens and before the user has done anything, is no undo
    // step: a user who has done nothing finds nothing to undo, and the history starts at this grid.
    const auto& undo = processorUndoBehavior();
    // True only for a pick that nothing has preceded: no opening model saved yet, steps being
    // recorded, no transaction open and nothing to undo.
    const bool opening = !openingModel_ && undo && undo->transactionStepsEnabled() &&
                         undo->openTransactionCount() == 0 &&
                         !(featureUndoBehavior() && featureUndoBehavior()->canUndo());
    // The selection has to fall between switching steps off and switching them on again, or it
    // would become the first thing the user can undo.
    if (opening) undo->disableTransactionStepsAfterCurrent();
    selectItem(items.front());
    // For a later pick recording was not touched, so it must not be switched on here either:
    // someone else may have it off.
    if (!opening) return;
    undo->enableTransactionSteps();
    // Taken after the selection so that it includes the grid; resetImageProcessor() goes back to
    // this model.
    openingModel_ = imageProcessorInputModel();
}

void QVCollageViewController::replaceCanvasTextureWith(const std::shared_ptr<MVTexture>& texture) {
    if (texture && mvView()) {
        mvView()->replaceContentWith(texture);
        // A new output starts blank: the collage is drawn into it before the canvas shows it.
        mvView()->setNeedsDisplayContent();
    }
    // Done even without a texture or canvas, since the highlight's position depends on the
    // output's size.
    updateHighlightingView();
}

// Asks for the content itself to be drawn again. Drags and colour changes use the canvas's plain
// setNeedsDisplay() instead while they process to the screen.
void QVCollageViewController::setNeedsDisplayContent() {
    if (mvView()) mvView()->setNeedsDisplayContent();
}

void QVCollageViewController::showTrash(bool show) {
    if (show)
        showStateBarItem(QVStateBarItemTrash, true);
    else
        hideStateBarItem(QVStateBarItemTrash);
}

// Brings the canvas's selection into line with the processor's. This can lead back into
// objectSelected(), so callers set their flags and the processor's state first.
void QVCollageViewController::selectSelectedImageModelOnCanvas() {
    auto processor = featureProcessor();
    auto selection = objectSelectionHandler();
    if (processor && selection && processor->selectedImageModel()) selection->selectObject(processor->selectedImageModel());
}

// ---- Selection ----

void QVCollageViewController::objectSelected(const std::shared_ptr<pf::Object>& object) {
    MVParameterAssert(object, "object");
    auto cell = std::dynamic_pointer_cast<QVCollageImageModel>(object);
    MVParameterAssert(cell, "[object isKindOfClass:[QVCollageImageModel class]]");
    auto processor = featureProcessor();
    if (!processor) return;
    // Selecting a cell calls off a swap in progress, except for the selection that
    // imageSwitchBegan() itself makes of the cell being dragged.
    if (!(didImageSwitchBegin_ && cell == processor->selectedImageModel())) imageSwitchAborted();
    // The exception holds for one selection only; the next one aborts the swap even if it is the
    // same cell.
    didImageSwitchBegin_ = false;
    didSelectModel_ = true;
    processor->setSelectedImageModel(cell);
    // Set after the possible abort, which shows the button whatever the new cell holds.
    showTrash(!cell->isBlank());
    highlightSelectedImageModel();
    setNeedsDisplayContent();
}

void QVCollageViewController::objectDeselected(const std::shared_ptr<pf::Object>& object) {
    MVParameterAssert(object, "object");
    if (!featureProcessor()) return;
    // The abort is tried first because it has an effect: it selects the cell again, so highlight
    // and button must stay. They also stay in the Photos category, where the processor's selected
    // cell is the one the next photo goes into.
    if (!imageSwitchAborted() && !isInPhotosCategory_) {
        didSelectModel_ = false;
        removeHighlight();
        hideStateBarItem(QVStateBarItemTrash);
    }
    setNeedsDisplayContent();
}

// A long press during a swap cancels it, one on the selected cell starts a swap, and one on
// another cell merely selects that cell. Moving an unselected photo therefore takes a second long
// press. A press that hit no object is ignored.
void QVCollageViewController::objectLongPressBegan(const std::shared_ptr<pf::Object>& object, pf::Point location) {
    if (!object) return;
    auto cell = std::dynamic_pointer_cast<QVCollageImageModel>(object);
    MVParameterAssert(cell, "[object isKindOfClass:[QVCollageImageModel class]]");
    auto processor = featureProcessor();
    if (!processor) return;
    if (processor->isInSwitchingPositionsState()) {
        imageSwitchAborted();
    } else if (cell == processor->selectedImageModel()) {
        imageSwitchBegan(cell, location);
    } else {
        processor->setSelectedImageModel(cell);
        selectSelectedImageModelOnCanvas();
    }
    setNeedsDisplayContent();
}

void QVCollageViewController::imageSwitchBegan(const std::shared_ptr<QVCollageImageModel>& cell, pf::Point location) {
    auto processor = featureProcessor();
    if (!processor) return;
    processor->beginSwitchingPositionOfImage(cell, location);
    // Must be set before the cell is selected below, or objectSelected() would take that selection
    // for a new one and abort the swap just begun.
    didImageSwitchBegin_ = true;
    selectSelectedImageModelOnCanvas();
    // The state is asked again because the processor may not have entered it; the button then
    // stays.
    if (processor->isInSwitchingPositionsState()) hideStateBarItem(QVStateBarItemTrash);
}

// Does nothing outside a swap, so objectTransformationEnded() can call it after any gesture.
void QVCollageViewController::imageSwitchEnded() {
    auto processor = featureProcessor();
    if (!processor || !processor->isInSwitchingPositionsState()) return;
    processor->endSwitchingPositionOfImage(processor->selectedImageModel());
    selectSelectedImageModelOnCanvas();
    showStateBarItem(QVStateBarItemTrash, true);
}

// Tells whether there was a swap to cancel, which objectDeselected() relies on. The processor
// leaves the swap before the cell is selected again, because that selection can lead back here.
bool QVCollageViewController::imageSwitchAborted() {
    auto processor = featureProcessor();
    if (!processor || !processor->isInSwitchingPositionsState()) return false;
    processor->abortSwitchingPositionOfImage();
    selectSelectedImageModelOnCanvas();
    showStateBarItem(QVStateBarItemTrash, true);
    return true;
}

void QVCollageViewController::objectTransformationBegan() {
    // Stays on for the whole gesture, during which objectTransformed() asks only for a display;
    // objectTransformationEnded() turns it off.
    setProcessToScreen(true);
    if (mvView()) mvView()->setNeedsDisplay();
}

void QVCollageViewController::objectTransformed() {
    if (mvView()) mvView()->setNeedsDisplay();
}

void QVCollageViewController::objectTransformationEnded() {
    // A swap ends with the drag, inside the drag's step.
    imageSwitchEnded();
    QVFeatureViewController::objectTransformationEnded();
    // Turned off before the content is requested, so the final state is drawn as content and not
    // just to the screen.
    setProcessToScreen(false);
    setNeedsDisplayContent();
}

// No frame is drawn around a cell in mid-swap. Otherwise the highlight appears only once a cell
// has been selected through the canvas and not deselected since, as didSelectModel_ records.
void QVCollageViewController::selectedImageModelReady(const std::shared_ptr<QVCollageImageModel>& selectedImageModel) {
    MVParameterAssert(selectedImageModel, "selectedImageModel");
    auto processor = featureProcessor();
    if (!processor) return;
    if (processor->isInSwitchingPositionsState()) {
        removeHighlight();
    } else if (didSelectModel_) {
        highlightSelectedImageModel();
        selectSelectedImageModelOnCanvas();
    }
}

// ---- Highlight ----

std::shared_ptr<MVQuad> QVCollageViewController::highlightQuadForSelectedImageModel() const {
    auto processor = featureProcessor();
    if (!processor) return nullptr;
    auto tight = processor->tightContainingQuadForSelectedImageModel();
    if (!tight) return nullptr;
    // Null is passed on at each stage, and the caller then leaves the highlight as it was.
    auto quad = qv_quadFromSimpleQuadWithOffset(tight, kCollageHighlightOffset);
    if (!quad) return nullptr;
    const cv::Size2d size = processor->outputTexture()->size();
    const double w = size.width, h = size.height, m = kCollageHighlightInset;
    const pf::Point v0 = quad->v0(), v1 = quad->v1(), v2 = quad->v2(), v3 = quad->v3();
    // Each entry moves one corner, named by its bit, just far enough to respect the inset; a
    // corner already inside gets (0, 0). In a 1000 x 800 output, v0 at (-4, -4) moves by (9, 9)
    // and v2 at (1004, 804) by (-9, -9). As no move affects another corner, all can be computed
    // from the starting quad.
    const std::pair<pf::Point, unsigned> moves[] = {
        {{std::max(m - v0.x, 0.0), std::max(m - v0.y, 0.0)}, 1},
        {{std::min(w - m - v1.x, 0.0), std::max(m - v1.y, 0.0)}, 2},
        {{std::min(w - m - v2.x, 0.0), std::min(h - m - v2.y, 0.0)}, 4},
        {{std::max(m - v3.x, 0.0), std::min(h - m - v3.y, 0.0)}, 8}};
    // A move that would leave no valid quad (a cell thinner than the margins) is skipped.
    for (const auto& [translation, corner] : moves)
        if (auto moved = quad->copyWithTranslation(translation, corner)) quad = moved;
    return quad;
}

void QVCollageViewController::highlightSelectedImageModel() {
    auto highlighting = highlightingView();
    auto processor = featureProcessor();
    if (!highlighting || !processor) return;
    auto quad = highlightQuadForSelectedImageModel();
    if (!quad) return;
    highlighting->setQuad(quad);
    // Turns the radius from output pixels into the view's units: 40 at a zoom of 0.5 and a content
    // scale of 2 becomes 10. The check avoids a division by zero.
    if (mvView() && mvView()->contentScaleFactor() > 0)
        highlighting->setCornerRadius(processor->tightContainingQuadRadiusForSelectedImageModel() *
                                      mvView()->zoomScale() / mvView()->contentScaleFactor());
}

void QVCollageViewController::removeHighlight() {
    if (auto highlighting = highlightingView()) highlighting->setQuad(nullptr);
}

// ---- Categories and items ----

void QVCollageViewController::categorySelected(const QVFeatureItemCollectionPtr& category) {
    QVFeatureViewController::categorySelected(category);
    auto processor = featureProcessor();
    const std::string key = category ? category->key() : std::string();
    // Stored before the early return because objectDeselected() reads it. A null category has an
    // empty key and so counts as neither Photos nor Grid.
    isInPhotosCategory_ = key == "Photos";
    if (!processor) return;
    // The screen opens on the Grid category with the opened photo already in its first cell: the
    // first grid is picked now, or when the processor becomes ready.
    if (key == "Grid" && !firstGridOffered_) {
        // Set whether or not the processor is ready, so returning to the Grid category later does
        // not offer the first grid again here.
        firstGridOffered_ = true;
        if (processor->isReady()) selectFirstGridItemIfNoneSelected();
    }
    imageSwitchAborted();
    auto selection = objectSelectionHandler();
    // The cell is selected on the canvas too, so that the user can see where a picked photo will
    // go.
    if (isInPhotosCategory_ && selection && processor->selectedImageModel() &&
        !selection->isSelectedObject(processor->selectedImageModel()))
        selectSelectedImageModelOnCanvas();
    setNeedsDisplayContent();
}

// Any swap is called off before the base class handles the item, so a new grid or photo does not
// meet a cell that is still being dragged.
void QVCollageViewController::itemSelected(const QVFeatureItemPtr& item) {
    auto processor = featureProcessor();
    if (processor && processor->isInSwitchingPositionsState()) {
        processor->abortSwitchingPositionOfImage();
        setNeedsDisplayContent();
    }
    QVFeatureViewController::itemSelected(item);
}

void QVCollageViewController::gridItemSelected(const std::shared_ptr<QVFeatureItem>& item) {
    auto selectable = std::dynamic_pointer_cast<QVFeatureSelectableItem>(item);
    auto processor = featureProcessor();
    if (!selectable || !processor) return;
    auto wrap = selectable->value().objectAs<QVCollageGridWrapModel>();
    MVParameterAssert(wrap && wrap->gridModel(), "[item.value isKindOfClass:[QVCollageGridWrapModel class]]");
    // Compared by identity. Picking the same item again keeps the turns the user has given the
    // grid.
    if (item == lastSelectedFeatureSelectableItem_) return;
    lastSelectedFeatureSelectableItem_ = item;
    // Reset before the new grid is set, so it is not laid out with turns left over from the old
    // one.
    processor->setGridRotations(processor->defaultGridRotations());
    processor->setGrid(wrap->gridModel());
    selectSelectedImageModelOnCanvas();
    setNeedsDisplayContent();
}

void QVCollageViewController::gridItemToggled(const std::shared_ptr<QVFeatureItem>&) {
    // The count simply grows by one with each toggle; it is not wrapped in this class.
    if (auto processor = featureProcessor()) processor->setGridRotations(processor->gridRotations() + 1);
    setNeedsDisplayContent();
}

void QVCollageViewController::gridItemReset(const std::shared_ptr<QVFeatureItem>&) {
    if (auto processor = featureProcessor()) processor->setGridRotations(processor->defaultGridRotations());
    setNeedsDisplayContent();
}

void QVCollageViewController::ratioItemSelected(const std::shared_ptr<QVFeatureItem>& item) {
    auto selectable = std::dynamic_pointer_cast<QVFeatureSelectableItem>(item);
    auto processor = featureProcessor();
    if (!selectable || !processor) return;
    auto ratio = pf::Boxing<QVAspectRatio>::unbox(selectable->value());
    MVParameterAssert(ratio.has_value(), "The ratio item %s carries no aspect ratio", item->key().c_str());
    // The ratio in use already needs neither a change nor a redraw.
    if (*ratio == processor->aspectRatio()) return;
    processor->setAspectRatio(*ratio);
    setNeedsDisplayContent();
}

void QVCollageViewController::ratioItemToggled(const std::shared_ptr<QVFeatureItem>&) {
    if (auto processor = featureProcessor()) processor->setInverseRatio(!processor->inverseRatio());
    setNeedsDisplayContent();
}

void QVCollageViewController::patternItemSelected(const std::shared_ptr<QVFeatureItem>& item) {
    auto selectable = std::dynamic_pointer_cast<QVFeatureSelectableItem>(item);
    auto processor = featureProcessor();
    if (!selectable || !processor) return;
    const auto name = QVPatternModels::patternNameOfItemValue(selectable->value(), item->keyPath());
    if (!name) return;
    // Picking the pattern in use again keeps the user's colour and turns; only a different pattern
    // resets them.
    if (*name != processor->patternModelName()) {
        processor->setPatternModelName(*name);
        // Has to follow the new name, since the default turns and the suggested colour are read
        // from the processor once it holds the new pattern.
        resetPattern();
    }
    setNeedsDisplayContent();
}

void QVCollageViewController::patternItemToggled(const std::shared_ptr<QVFeatureItem>&) {
    if (auto processor = featureProcessor()) processor->setPatternRotations(processor->patternRotations() + 1);
    setNeedsDisplayContent();
}

void QVCollageViewController::patternItemReset(const std::shared_ptr<QVFeatureItem>&) {
    resetPattern();
    setNeedsDisplayContent();
}

// Replaces a colour chosen in the colour picker as well, because both set the same property of the
// processor.
void QVCollageViewController::resetPattern() {
    auto processor = featureProcessor();
    if (!processor) return;
    processor->setPatternRotations(processor->defaultPatternRotations());
    processor->setColor(processor->suggestedPatternColor());
}

// Deselecting leads to objectDeselected(), which takes the highlight away so that it does not
// cover the borders being adjusted.
void QVCollageViewController::widthSelected() {
    auto processor = featureProcessor();
    auto selection = objectSelectionHandler();
    if (processor && selection && processor->selectedImageModel()) selection->deselectObject(processor->selectedImageModel());
}

void QVCollageViewController::radiusSelected() {
    widthSelected();
}

void QVCollageViewController::photosItemSelected(const std::shared_ptr<QVFeatureItem>& item) {
    auto photo = std::dynamic_pointer_cast<QVFeaturePhotoItem>(item);
    auto processor = featureProcessor();
    if (!photo || !photo->assetFront() || !processor || !processor->selectedImageModel()) return;
    const auto& current = processor->selectedImageModel()->imageAsset();
    // The photo already in the cell is neither loaded again nor given an undo step. A cell without
    // an asset skips this test.
    if (current && current->isEqual(*photo->assetFront())) return;
    setSelectedImageFromAsset(photo->assetFront(), redoDescriptionForSelectionOfItem(item));
}

// ---- Photos ----

void QVCollageViewController::setAssetLoadingInProgress(bool inProgress) {
    // Recorded even when there is no progress behaviour, since the loading callbacks decide by
    // this flag.
    assetLoadingInProgress_ = inProgress;
    auto progress = progressAnimationBehavior();
    if (!progress) return;
    progress->setDimming(inProgress, true);
    if (inProgress)
        progress->showProgressAnimated(true);
    else
        progress->hideProgressAnimated(true);
}

void QVCollageViewController::setSelectedImageFromAsset(const std::shared_ptr<pf::Object>& asset,
                                                        const std::optional<std::string>& description) {
    auto processor = featureProcessor();
    if (!processor || !asset) return;
    // Set back without animation, so the bar does not run backwards from where the last load left
    // it.
    if (auto progress = progressAnimationBehavior()) progress->setProgress(0, false);
    std::weak_ptr<QVCollageViewController> weakSelf = self<QVCollageViewController>();
    // Loading may outlast the screen, so both callbacks hold it weakly and do nothing once it is
    // gone.
    processor->setSelectedImageAsset(
        asset,
        [weakSelf](double fraction) {
            auto screen = weakSelf.lock();
            if (!screen) return;
            // The canvas is dimmed at the first progress report, not when loading starts; a photo
            // that arrives without one causes no flicker.
            if (!screen->assetLoadingInProgress_) screen->setAssetLoadingInProgress(true);
            if (auto progress = screen->progressAnimationBehavior()) progress->setProgress(fraction, true);
        },
        [weakSelf, description](bool success, const std::optional<pf::Error>& error) {
            auto screen = weakSelf.lock();
            if (!screen) return;
            if (screen->assetLoadingInProgress_) screen->setAssetLoadingInProgress(false);
            auto processor = screen->featureProcessor();
            if (success) {
                if (processor) processor->updateNextBlankSelectedImageModel();
                screen->setNeedsDisplayContent();
                screen->selectSelectedImageModelOnCanvas();
                // Comes last, so that the recorded state contains both the new photo and the
                // selection that followed it. A failed load records nothing.
                screen->recordStep(description);
                return;
            }
            MVLogError("Image loading failed: %s", error ? qv_errorCauseDescription(*error).c_str() : "(no error)");
            // The alert needs a category, so a model without one falls back to QVCategoryFinalize.
            const QVCategory category =
                screen->model() && screen->model()->featureCategory() ? *screen->model()->featureCategory()
                                                                      : QVCategory(QVCategoryFinalize);
            screen->presentViewController(QVAlertViewController::imageLoadingFailedAlertWithFeatureCategory(category),
                                          true);
        });
}

void QVCollageViewController::trashPressed() {
    auto processor = featureProcessor();
    if (!processor) return;
    const auto& undo = processorUndoBehavior();
    // The transaction spans the removal and the change of selection after it, so a single undo
    // brings back both.
    if (undo) undo->beginTransactionWithUndoDescription(qv_objectDeletion());
    processor->removeSelectedImageTexture();
    // Hidden before the selection moves on, because a newly selected cell with an asset can show
    // the button again through the observer.
    hideStateBarItem(QVStateBarItemTrash);
    processor->updateNextNonBlankSelectedImageModel();
    if (undo) undo->endTransactionWithRedoDescription(qv_objectDeletion());
    setNeedsDisplayContent();
}

// ---- The cells in the history ----

std::int64_t QVCollageViewController::numberOfRecordedPhoto(const QVCollageImageModel& cell) {
    // A photo is recognised by its texture, and its number is its index: the first gets 0, a
    // second 1, and the first again 0. Entries are not removed, because steps in the history refer
    // to them by index and would otherwise find another photo.
    for (std::size_t k = 0; k < recordedPhotos_.size(); ++k)
        if (recordedPhotos_[k].texture == cell.imageTexture()) return static_cast<std::int64_t>(k);
    recordedPhotos_.push_back({cell.imageTexture(), cell.imageAsset()});
    return static_cast<std::int64_t>(recordedPhotos_.size() - 1);
}

std::optional<QVCollageProcessor::CellPhoto> QVCollageViewController::recordedPhoto(std::int64_t number) const {
    // With two photos recorded, 0 and 1 are found while -1 and 2 give nothing. The sign is tested
    // before the number is converted to an unsigned one.
    if (number < 0 || static_cast<std::uint64_t>(number) >= recordedPhotos_.size()) return std::nullopt;
    return recordedPhotos_[static_cast<std::size_t>(number)];
}

// Without a processor the record is nil, which the restoring methods take as nothing to restore.
pf::Value QVCollageViewController::cellsRecord() {
    auto processor = featureProcessor();
    if (!processor) return pf::Value();
    return processor->cellsRecord([this](const QVCollageImageModel& cell) { return numberOfRecordedPhoto(cell); });
}

// Adds the cells to the state the base class collects, so every step made from this model carries
// them.
pf::Dictionary QVCollageViewController::imageProcessorInputModel() {
    auto model = QVFeatureViewController::imageProcessorInputModel();
    if (featureProcessor()) model.set(kCellsKey, cellsRecord());
    return model;
}

void QVCollageViewController::setImageProcessorInputModel(const pf::Dictionary& model) {
    pf::Dictionary own = model;
    const pf::Value cells = own.get(kCellsKey);
    // Taken out because the base class is to get only its own entries; the cells are restored
    // afterwards, on top of what it has set.
    own.remove(kCellsKey);
    QVFeatureViewController::setImageProcessorInputModel(own);
    auto processor = featureProcessor();
    // A model without cells leaves the present ones as they are.
    if (!processor || cells.isNil()) return;
    if (auto restored = processor->restoreCellsRecord(
            cells, [this](std::int64_t number) { return recordedPhoto(number); });
        !restored) {
        // By now the base class has applied the other entries; a failure is logged and leaves
        // those in place.
        MVLogError("%s", restored.error().description().c_str());
        return;
    }
    setNeedsDisplayContent();
}

void QVCollageViewController::resetImageProcessor() {
    QVFeatureViewController::resetImageProcessor();
    auto processor = featureProcessor();
    if (!processor) return;
    // The start of the history is the screen as it opened: the first grid with the opened photo.
    if (openingModel_) {
        setImageProcessorInputModel(*openingModel_);
        return;
    }
    // Used when no opening model was saved, for instance because no first grid was picked while
    // steps were being recorded.
    if (initialCells_.isNil()) return;
    if (auto restored = processor->restoreCellsRecord(
            initialCells_, [this](std::int64_t number) { return recordedPhoto(number); });
        !restored)
        MVLogError("%s", restored.error().description().c_str());
    setNeedsDisplayContent();
}

void QVCollageViewController::recordStep(const std::optional<std::string>& description) {
    const auto& undo = processorUndoBehavior();
    // Inside an open transaction nothing is pushed, as the change belongs to that transaction's
    // step. The same goes for times when recording is switched off.
    if (!undo || !undo->transactionStepsEnabled() || undo->openTransactionCount() > 0) return;
    // Captures the state as it is now, so the change has to be complete before this method is
    // called.
    auto step = QVProcessorInputModelPlaybackStep::initWithProcessorState(*undo->currentProcessorState());
    step->setUndoDescription(qv_undoDescriptionForAction(description));
    step->setRedoDescription(qv_redoDescriptionForAction(description));
    step->setCost(0);
    undo->pushCustomStep(step);
}

// ---- Colour picker ----

void QVCollageViewController::colorPickerColorChangeBegan(QVColorPickerViewController& picker) {
    QVFeatureViewController::colorPickerColorChangeBegan(picker);
    setProcessToScreen(true);
}

void QVCollageViewController::colorPickerColorChangeEnded(QVColorPickerViewController& picker) {
    // The reverse of the order at the beginning: processing to the screen ends and the content is
    // requested before the base class finishes the change.
    setProcessToScreen(false);
    setNeedsDisplayContent();
    QVFeatureViewController::colorPickerColorChangeEnded(picker);
}

void QVCollageViewController::colorPickerColorChanged(QVColorPickerViewController&, const pf::Color& color) {
    auto processor = featureProcessor();
    if (!processor) return;
    // The colour's opacity is dropped; the processor takes three components.
    processor->setColor(MVVector3{float(color.red), float(color.green), float(color.blue)});
    if (mvView()) mvView()->setNeedsDisplay();
}

// ---- Accept ----

void QVCollageViewController::acceptChangesWithEditedTexture(const std::shared_ptr<MVTexture>&) {
    // Keeps a second accept from starting while the full-size render is still running.
    if (duringAccept_) return;
    auto processor = featureProcessor();
    if (!processor) return;
    duringAccept_ = true;
    removeHighlight();
    // From here on new outputs must not reach the canvas. Blocks already queued by the observer
    // are stopped by the duringAccept_ test in them.
    outputTextureObservation_ = pf::Observation();
    const QVCollageDimensions dimensions = QVCollageDimensions::current();
    // Exact comparison works because both values come from the same literals. At the 512 MiB entry
    // both are 1024, so nothing would be gained by rendering again.
    if (dimensions.workResolution == dimensions.fullResolution) {
        // The same result the full-resolution render gives: no drag, blank cells as background.
        auto result = processor->finalOutputTexture();
        QVFeatureViewController::acceptChangesWithEditedTexture(result);
        duringAccept_ = false;
        return;
    }
    startAcceptProgress();
    std::weak_ptr<QVCollageViewController> weakSelf = self<QVCollageViewController>();
    processor->processFullResWithCollageMaxDimension(dimensions.fullResolution,
                                                     [weakSelf](std::shared_ptr<MVTexture> texture) {
                                                         auto screen = weakSelf.lock();
                                                         if (!screen) return;
                                                         // The qualified name is needed: a plain call would
                                                         // enter this override again and return at once, as
                                                         // duringAccept_ is still set.
                                                         screen->QVFeatureViewController::acceptChangesWithEditedTexture(
                                                             texture);
                                                         // Cleared only after the base class has taken the
                                                         // result, so the screen cannot be accepted again in
                                                         // between.
                                                         screen->duringAccept_ = false;
                                                     });
}

void QVCollageViewController::describe(pf::ClassDescription<QVCollageViewController>& d) {
    using C = QVCollageViewController;
    // An object of another class becomes null, which the handlers below either turn away or do not
    // look at.
    auto item = [](const std::shared_ptr<pf::Object>& object) { return std::dynamic_pointer_cast<QVFeatureItem>(object); };
    d.initializer(
        [](const std::shared_ptr<QVSession>& session, const std::shared_ptr<QVNavigationState>& navigationState) {
            return std::make_shared<QVCollageViewController>(session, navigationState);
        });
    // Handlers are registered under these strings, which the compiler does not tie to the method
    // names, so a renamed method keeps its old string until that is changed too. Names ending in a
    // colon pass the item along.
    d.handler("gridItemSelected:", [item](C& c, const std::shared_ptr<pf::Object>& o) { c.gridItemSelected(item(o)); });
    d.handler("gridItemToggled:", [item](C& c, const std::shared_ptr<pf::Object>& o) { c.gridItemToggled(item(o)); });
    d.handler("gridItemReset:", [item](C& c, const std::shared_ptr<pf::Object>& o) { c.gridItemReset(item(o)); });
    d.handler("ratioItemSelected:", [item](C& c, const std::shared_ptr<pf::Object>& o) { c.ratioItemSelected(item(o)); });
    d.handler("ratioItemToggled:", [item](C& c, const std::shared_ptr<pf::Object>& o) { c.ratioItemToggled(item(o)); });
    d.handler("patternItemSelected:",
              [item](C& c, const std::shared_ptr<pf::Object>& o) { c.patternItemSelected(item(o)); });
    d.handler("patternItemToggled:",
              [item](C& c, const std::shared_ptr<pf::Object>& o) { c.patternItemToggled(item(o)); });
    d.handler("patternItemReset:", [item](C& c, const std::shared_ptr<pf::Object>& o) { c.patternItemReset(item(o)); });
    d.handler("photosItemSelected:",
              [item](C& c, const std::shared_ptr<pf::Object>& o) { c.photosItemSelected(item(o)); });
    // Registered without a colon, as these two handlers take no item.
    d.handler("widthSelected", [](C& c) { c.widthSelected(); });
    d.handler("radiusSelected", [](C& c) { c.radiusSelected(); });
}
