#include "app/features/objects/QVVGBaseViewController.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/items/QVFeatureColorItem.h"
#include "app/feature/items/QVFeatureSelectableItem.h"
#include "app/feature/items/QVFeatureValueItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/screen/objects/QVObjectHighlightingView.h"
#include "app/feature/views/MVViewCoordinates.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVFrameBufferSizeChangeEvent.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/interaction/facade/QVObjectInteractionFacade.h"
#include "app/interaction/insertion/QVObjectInsertionRegionProvider.h"
#include "app/interaction/objects/QVTransformableQuad.h"
#include "app/interaction/validation/QVTransformationValidator.h"
#include "app/storage/playback/QVPlaybackDescriptions.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "app/vg/control/QVVGControlObject.h"
#include "app/vg/control/QVVGProcessorObjectsHandler.h"
#include "app/vg/loading/QVVGObjectLoader.h"
#include "app/vg/models/QVVGObjectModels.h"
#include "app/vg/objects/QVVGObject.h"
#include "app/vg/rendering/QVVGFeatureProcessor.h"
#include "platform/runtime/Boxing.h"

namespace {

// The canvas as the render processor asks for it when it draws screen frames.
class QVVGCanvasContentRectProvider : public QVVGVisibleContentRectProvider {
public:
    explicit QVVGCanvasContentRectProvider(const std::shared_ptr<MVView>& view) : view_(view) {}
    cv::Rect2d visibleContentRect() const override {
        auto view = view_.lock();
        return view ? view->visibleContentRect() : cv::Rect2d();
    }
    double contentScaleFactor() const override {
        auto view = view_.lock();
        return view ? view->contentScaleFactor() : 1;
    }
    pf::Point convertPointFromContentToView(pf::Point point) const override {
        auto view = view_.lock();
        return view ? ::convertPointFromContentToView(*view, point) : point;
    }

private:
    std::weak_ptr<MVView> view_;
};

bool vgColorIsSet(MVVector3 color) {
    return color.x != 0 || color.y != 0 || color.z != 0;
}

}  // namespace

QVVGBaseViewController::QVVGBaseViewController(std::shared_ptr<QVSession> session,
                                               std::shared_ptr<QVNavigationState> initialNavigationState)
    : QVFeatureViewController(std::move(session), std::move(initialNavigationState)) {}

QVVGBaseViewController::~QVVGBaseViewController() {
    // A load still in flight delivers to nobody.
    if (requestOperation_) requestOperation_->cancel();
}

// --- Set-up.

void QVVGBaseViewController::viewDidLoad() {
    QVFeatureViewController::viewDidLoad();
    QVEventBus::observe(&QVFrameBufferSizeChangeEvent::staticClass(), shared_from_this(),
                        "vgMVViewFramebufferChangeEvent:");
    vgUndoBehavior_ = std::make_shared<QVVGUndoBehavior>();
    vgUndoBehavior_->setDelegate(self<QVVGBaseViewController>());
    if (featureUndoBehavior()) featureUndoBehavior()->registerProvider(vgUndoBehavior_);
    shapeLayerCache_ = std::make_shared<QVVGShapeLayerCache>();
    objectLoader_ = std::make_shared<QVVGObjectLoader>(shapeLayerCache_);
    insertionRegionProvider_ = QVObjectInsertionRegionProvider::make(mvView());
    if (auto highlighting = highlightingView()) defaultBoundingBoxColor_ = highlighting->borderColor();
    validator_ = QVTransformationValidator::make(mvView());
    // With no tool chosen the canvas's touches select, move, pinch and turn the objects (and drag
    // a corner in perspective mode): the object interaction is the screen's default one. A mask
    // tool or the text editor takes the canvas over while it is in use.
    auto objectInteraction = std::dynamic_pointer_cast<QVFeatureInteractionProvider>(objectInteractionBehavior());
    if (interactionBehavior() && objectInteraction)
        interactionBehavior()->setDefaultInteractionProvider(objectInteraction);
}

void QVVGBaseViewController::viewDidAppear(bool animated) {
    QVFeatureViewController::viewDidAppear(animated);
    if (initialVGObjectModels().empty()) return;
    restoreInitialState();
    selectLastObject();
}

std::shared_ptr<QVObjectTransformationValidation> QVVGBaseViewController::objectTransformationValidator() const {
    return validator_;
}

std::vector<QVObjectDefaultSnapperType> QVVGBaseViewController::defaultSnappers() const {
    return {QVObjectDefaultSnapperType(QVObjectDefaultSnapperTypeCenter),
            QVObjectDefaultSnapperType(QVObjectDefaultSnapperTypeAngle90)};
}

std::shared_ptr<QVVGFeatureProcessor> QVVGBaseViewController::featureProcessor() const {
    return std::dynamic_pointer_cast<QVVGFeatureProcessor>(imageProcessor());
}

// --- The processor.

std::shared_ptr<MVImageProcessor> QVVGBaseViewController::createImageProcessor() {
    cv::Size2d framebufferSize = mvView() ? mvView()->framebufferSize() : cv::Size2d();
    // The processor refuses an empty framebuffer; the canvas reports its real size later.
    if (!(framebufferSize.width > 0) || !(framebufferSize.height > 0)) framebufferSize = cv::Size2d(1, 1);
    const pf::Class* declared = model()->featureProcessorClass();
    MVAssert(declared && declared->isSubclassOf(QVVGFeatureProcessor::staticClass()),
             "The vector screens' model must name QVVGFeatureProcessor as its processor class");
    MVAssert(maskTexture(), "The vector screens paint a mask: their model has mask mode");
    auto processor = QVVGFeatureProcessor::make(imageProcessorInputTexture(), maskTexture(), featureTextureTarget(),
                                                vgObjectProviders_.value_or(QVVGRenderProcessor::Providers{}),
                                                framebufferSize, featureProcessor());
    if (!canvasRectProvider_ && mvView())
        canvasRectProvider_ = std::make_shared<QVVGCanvasContentRectProvider>(mvView());
    processor->setVisibleContentRectProvider(canvasRectProvider_);
    updateVGControlObjectsOfProcessor(*processor);
    return processor;
}

void QVVGBaseViewController::setupImageProcessorObservers() {
    auto processor = featureProcessor();
    activeQuadObservation_.remove();
    if (!processor) return;
    std::weak_ptr<QVVGBaseViewController> weakSelf = self<QVVGBaseViewController>();
    // The active object's quad changes only with the active control object: an accepted
    // transformation puts a new control object in the old one's place. The handler is observed
    // itself: it announces every change of its active object, also one that keeps the order.
    activeQuadObservation_ = qv_observeWithInitial(
        *processor->vgObjectsHandler(), "activeObject", [weakSelf](const pf::Value&, const pf::Value&) {
            auto screen = weakSelf.lock();
            if (!screen) return;
            screen->selectedVGObjectChanged();
            screen->activeVGObjectQuadChanged();
        });
    selectedVGObjectChanged();
}

void QVVGBaseViewController::activeVGObjectQuadChanged() {
    auto highlighting = highlightingView();
    auto object = selectedVGObject();
    if (!object || !object->quad()) {
        if (highlighting) highlighting->setQuad(nullptr);
        if (colorPicker() && !colorPicker()->view()->isHidden()) {
            hideColorPicker();
            if (selectedItem()) deselectSelectedItem();
        }
        return;
    }
    MVParameterAssert(std::dynamic_pointer_cast<QVTransformableQuad>(object->quad()),
                      "[newValue isKindOfClass:[QVTransformableQuad class]]");
    if (highlighting) highlighting->setQuad(object->quad());
}

void QVVGBaseViewController::selectedVGObjectChanged() {
    auto processor = featureProcessor();
    auto active = processor ? processor->activeVGObject() : nullptr;
    if (active == selectedVGObject_) return;
    // The mirror changes inside the announcement, so that its observers (and those of the flags
    // that derive from it) see the old object before and the new one after.
    changeValue("selectedVGObject", [&] { selectedVGObject_ = std::move(active); });
}

void QVVGBaseViewController::requestImageProcessorCreationWithVGObjectProviders(
    std::vector<std::shared_ptr<QVVGControlObject>> providers) {
    MVAssert(!vgObjectProviders_, "!self.vgObjectProviders");
    vgObjectProviders_ = std::move(providers);
    try {
        createAndValidateImageProcessor();
    } catch (...) {
        vgObjectProviders_.reset();
        throw;
    }
    vgObjectProviders_.reset();
}

void QVVGBaseViewController::updateVGControlObjectsOfProcessor(QVVGFeatureProcessor& processor) {
    auto handler = processor.vgObjectsHandler();
    for (const auto& object : handler->objects()) {
        auto control = std::dynamic_pointer_cast<QVVGControlObject>(object);
        if (!control || !control->vgObject() || !control->vgObject()->quad() || !control->quad()) continue;
        if (control->quad()->corners() == control->vgObject()->quad()->corners()) continue;
        auto updated = QVVGControlObject::make(control->vgObject());
        setupTransformableQuad(updated->quad());
        updated->setPerspectiveTransform(control->perspectiveTransform());
        handler->replaceObject(control, updated);
    }
}

std::vector<std::shared_ptr<QVVGControlObject>> QVVGBaseViewController::controlObjects() const {
    std::vector<std::shared_ptr<QVVGControlObject>> controls;
    auto processor = featureProcessor();
    if (!processor) return controls;
    for (const auto& object : processor->vgObjectsHandler()->objects())
        if (auto control = std::dynamic_pointer_cast<QVVGControlObject>(object)) controls.push_back(control);
    return controls;
}

std::size_t QVVGBaseViewController::permutatedIndexForIndex(std::uint64_t index) const {
    auto processor = featureProcessor();
    MVAssert(processor, "result != NSNotFound");
    const auto permutation = processor->objectPermutation();
    const auto found = std::find(permutation.begin(), permutation.end(), index);
    MVAssert(found != permutation.end(), "Index not found in index permutation map.");
    return static_cast<std::size_t>(found - permutation.begin());
}

// --- Wrapping and placing objects.

std::shared_ptr<QVVGControlObject> QVVGBaseViewController::controlObjectForVGObject(
    const std::shared_ptr<QVVGObject>& object) {
    MVParameterAssert(object && object->quad(), "The vector object must have a quad");
    object->computeComplexity();
    if (!std::dynamic_pointer_cast<QVTransformableQuad>(object->quad()))
        object->setQuad(std::dynamic_pointer_cast<MVQuad>(qv_transformableCopyOfObject(*object->quad())));
    MVAssert(object->quad(), "[controlObject.vgObject.quad isKindOfClass:[MVQuad class]]");
    auto control = QVVGControlObject::make(object);
    setupTransformableQuad(object->quad());
    setupTransformableQuad(control->quad());
    control->setPerspectiveTransform(perspectiveTransform_);
    return control;
}

void QVVGBaseViewController::setupTransformableQuad(const std::shared_ptr<MVQuad>& quad) {
    auto transformable = std::dynamic_pointer_cast<QVTransformableQuad>(quad);
    if (!transformable) return;
    transformable->setPerspectiveTransform(true);
    transformable->setMaximalCornerSnapDistance(kCornerSnapDistance);
    transformable->setCoordinateConverter(mvView());
}

void QVVGBaseViewController::updateQuadOfVGObject(QVVGObject& object) {
    if (hasSelectedVGObject()) {
        setAspectRatioAdaptedQuadForVGObject(object);
    } else if (object.quad() && insertionRegionProvider_) {
        auto quad = insertionRegionProvider_->recommendedHighlightingQuadForRenderQuad(object.quad());
        if (quad) object.setQuad(quad);
    } else {
        setDefaultQuadForVGObject(object);
    }
    // A placement the gestures' checks would refuse (a replacement of a very different shape,
    // such as a long line of text taking the place of a short one) leaves an object that no
    // finger can move: it is scaled down (or up) to the limits those checks hold.
    if (validator_ && object.quad()) object.setQuad(validator_->quadWithinEdgeLimits(object.quad()));
}

void QVVGBaseViewController::setAspectRatioAdaptedQuadForVGObject(QVVGObject& object) {
    auto selected = selectedVGObject();
    MVAssert(selected, "self.selectedVGObject");
    const double r = object.aspectRatio() / selected->aspectRatio();
    auto quad = MVQuad::quadFromRect<QVTransformableQuad>(pf::Rect::make(0.5 - 0.5 * r, 0, r, 1), selected->quad());
    if (quad)
        object.setQuad(quad);
    else
        setDefaultQuadForVGObject(object);
}

void QVVGBaseViewController::setDefaultQuadForVGObject(QVVGObject& object) {
    MVAssert(insertionRegionProvider_);
    const QVVGObjectType type = object.importModel() ? object.importModel()->type() : object.type();
    const pf::Rect rect = insertionRegionProvider_->recommendedInsertionRegionForVGObjectOfType(type, object.aspectRatio());
    object.setQuad(MVQuad::quadFromRect<QVTransformableQuad>(rect));
}

std::shared_ptr<QVVGObjectModel> QVVGBaseViewController::prepareModel(
    const std::shared_ptr<QVVGObjectModel>& model) const {
    if (model->propertiesModel()) return model;
    auto selected = selectedVGObject();
    if (!selected || !selected->importModel()) return model;
    // A new import model of the selected one's kind keeps the selected object's appearance.
    if (!model->importModel()->objectClass().isSubclassOf(selected->importModel()->objectClass())) return model;
    return std::make_shared<QVVGObjectModel>(model->importModel(), QVVGObjectPropertiesModel::modelFromVGObject(*selected),
                                             model->spatialModel());
}

std::shared_ptr<QVVGObject> QVVGBaseViewController::loadObjectNow(const QVVGObjectModel& model) const {
    auto loaded = objectLoader_->vgObjectFromModel(model);
    if (!loaded) {
        MVLogWarning("Could not load VG object: %s", loaded.error().debugDescription().c_str());
        return nullptr;
    }
    return *loaded;
}

// --- Adding by model.

void QVVGBaseViewController::addVGModel(const std::shared_ptr<QVVGObjectModel>& model,
                                        const std::shared_ptr<QVVGPlaybackInformation>& information) {
    MVParameterAssert(model && model->importModel(), "model.importModel");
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
    requestOperation_ = operation;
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

void QVVGBaseViewController::loadSucceeded(const std::shared_ptr<QVVGObjectRequestOperation>& operation,
                                           const std::shared_ptr<QVVGObject>& object,
                                           const std::shared_ptr<QVVGPlaybackInformation>& information) {
    // A load that a later pick replaced delivers nothing.
    if (operation != requestOperation_ || !object) return;
    requestOperation_.reset();
    updateQuadOfVGObject(*object);
    auto model = object->model();
    auto processor = featureProcessor();
    if (hasSelectedVGObject() && processor) {
        const std::uint64_t index = processor->indexOfActiveVGObject();
        replaceVGObjectAtIndex(index, object);
        if (vgUndoBehavior_) vgUndoBehavior_->vgObjectReplacedAtIndex(index, model, information);
    } else {
        addVGObject(object);
        if (vgUndoBehavior_) vgUndoBehavior_->vgObjectAddedWithModel(model, information);
    }
    selectLastObject();
}

void QVVGBaseViewController::loadFailed(const std::shared_ptr<QVVGObjectRequestOperation>& operation,
                                        const pf::Error& error) {
    // The failure of a cancelled, replaced load must not clear the load that replaced it.
    if (operation != requestOperation_) return;
    requestOperation_.reset();
    if (error.code() != 0) MVLogWarning("Could not load VG object: %s", error.debugDescription().c_str());
}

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
    controls.at(permutatedIndexForIndex(index)) = controlObjectForVGObject(object);
    requestImageProcessorCreationWithVGObjectProviders(std::move(controls));
}

void QVVGBaseViewController::addVGObjectWithModel(const std::shared_ptr<QVVGObjectModel>& model) {
    MVParameterAssert(model && model->importModel(), "model.importModel");
    MVParameterAssert(model->propertiesModel(), "model.propertiesModel");
    MVParameterAssert(model->spatialModel(), "model.spatialModel");
    if (auto object = loadObjectNow(*model)) addVGObject(object);
}

void QVVGBaseViewController::replaceVGObjectAtIndex(std::uint64_t index,
                                                    const std::shared_ptr<QVVGObjectModel>& model) {
    MVParameterAssert(model && model->importModel(), "model.importModel");
    MVParameterAssert(model->propertiesModel(), "model.propertiesModel");
    MVParameterAssert(model->spatialModel(), "model.spatialModel");
    MVAssert(controlObjects().size() > index, "self.featureProcessor.objectsHandler.objects.count > index");
    if (auto object = loadObjectNow(*model)) replaceVGObjectAtIndex(index, object);
}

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
    MVQuadCorners corners = model->spatialModel()->corners();
    for (auto& corner : corners) corner = pf::Point{corner.x + shift.x, corner.y + shift.y};
    auto cloned = std::make_shared<QVVGObjectModel>(model->importModel(), model->propertiesModel(),
                                                    std::make_shared<QVQuadModel>(corners));
    if (auto object = loadObjectNow(*cloned)) addVGObject(object);
}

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
    if (objectTransformationInProgress_) return;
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
    if (index == QVVGRenderProcessor::npos) return;
    auto information = playbackInformationForObjectDeletion();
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
    if (!models) {
        restoreInitialState();
        return;
    }
    std::vector<std::shared_ptr<QVVGControlObject>> controls;
    for (const auto& model : *models) {
        MVParameterAssert(model != nullptr, "[object isKindOfClass:[QVVGObjectModel class]]");
        if (auto object = loadObjectNow(*model)) controls.push_back(controlObjectForVGObject(object));
    }
    requestImageProcessorCreationWithVGObjectProviders(std::move(controls));
}

void QVVGBaseViewController::restoreInitialState() {
    if (auto selection = objectSelectionHandler()) selection->deselectAllObjects();
    std::vector<std::shared_ptr<QVVGControlObject>> controls;
    for (const auto& model : initialVGObjectModels()) {
        auto object = loadObjectNow(*model);
        if (!object) continue;
        updateQuadOfVGObject(*object);
        controls.push_back(controlObjectForVGObject(object));
    }
    requestImageProcessorCreationWithVGObjectProviders(std::move(controls));
}

void QVVGBaseViewController::featureUndoBehaviorDidUndoWithDescription(QVFeatureUndoBehavior& behavior,
                                                                       const std::optional<std::string>& description) {
    if (auto selection = objectSelectionHandler()) selection->deselectAllObjects();
    if (std::dynamic_pointer_cast<QVFeatureValueItem>(selectedItem())) deselectSelectedItem();
    if (auto processor = featureProcessor()) updateVGControlObjectsOfProcessor(*processor);
    QVFeatureViewController::featureUndoBehaviorDidUndoWithDescription(behavior, description);
}

void QVVGBaseViewController::featureUndoBehaviorDidRedoWithDescription(QVFeatureUndoBehavior& behavior,
                                                                       const std::optional<std::string>& description) {
    if (auto selection = objectSelectionHandler()) selection->deselectAllObjects();
    if (std::dynamic_pointer_cast<QVFeatureValueItem>(selectedItem())) deselectSelectedItem();
    if (auto processor = featureProcessor()) updateVGControlObjectsOfProcessor(*processor);
    QVFeatureViewController::featureUndoBehaviorDidRedoWithDescription(behavior, description);
}

void QVVGBaseViewController::vgMVViewFramebufferChangeEvent(const std::shared_ptr<pf::Object>& event) {
    auto change = std::dynamic_pointer_cast<QVFrameBufferSizeChangeEvent>(event);
    // The bus delivers every canvas's changes: only this screen's canvas concerns it.
    if (!change || change->mvView() != mvView()) return;
    const pf::Size size = change->frameBufferSize();
    MVParameterAssert(!std::isnan(size.width) && !std::isnan(size.height), "!CGSizeIsNull(event.frameBufferSize)");
    if (!(size.width > 0) || !(size.height > 0)) return;
    if (auto processor = featureProcessor()) processor->setMvViewFramebufferSize(cv::Size2d(size.width, size.height));
}

// --- Selection.

std::shared_ptr<QVVGObject> QVVGBaseViewController::selectedVGObject() const {
    return selectedVGObject_;
}

std::shared_ptr<QVVGControlObject> QVVGBaseViewController::selectedObject() const {
    auto processor = featureProcessor();
    return processor ? processor->activeObject() : nullptr;
}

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
    control->setPerspectiveTransform(perspectiveTransform_);
    QVFeatureViewController::objectSelected(object);
}

// --- Gestures.

void QVVGBaseViewController::objectTransformationBegan() {
    setProcessToScreen(true);
    objectTransformationInProgress_ = true;
    if (mvView()) mvView()->setNeedsDisplay();
}

void QVVGBaseViewController::objectTransformed() {
    if (mvView()) mvView()->setNeedsDisplay();
}

void QVVGBaseViewController::objectTransformationEnded() {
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
    if (auto mode = selectionStateSimulationModeForItemKey(item->key())) simulateDeselectionState(*mode);
}

void QVVGBaseViewController::itemDeselected(const QVFeatureItemPtr& item) {
    QVFeatureViewController::itemDeselected(item);
    if (!item) return;
    if (auto mode = selectionStateSimulationModeForItemKey(item->key())) stopSimulatingDeselectionState(*mode);
}

void QVVGBaseViewController::simulateDeselectionState(std::uint64_t mode) {
    if (auto highlighting = highlightingView()) {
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
    MVAssert(!perspectiveTransform_, "!self.perspectiveTransform");
    toggleTransformationMode();
}

void QVVGBaseViewController::perspectiveDeselected() {
    MVAssert(perspectiveTransform_, "self.perspectiveTransform");
    toggleTransformationMode();
}

void QVVGBaseViewController::perspectiveReset() {
    if (hasSelectedVGObject()) resetTransformationOfSelectedVGObject();
}

void QVVGBaseViewController::toggleTransformationMode() {
    perspectiveTransform_ = !perspectiveTransform_;
    if (auto selected = selectedObject()) selected->setPerspectiveTransform(perspectiveTransform_);
    if (auto highlighting = highlightingView()) {
        highlighting->setShowCornerCircles(perspectiveTransform_);
        highlighting->setCornerRadius(kHighlightingCornerRadius);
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
    if (auto applied = QVQuadModel(*quad).applyToVGObject(*selected); !applied) {
        MVLogError("Could not reset the object's place: %s", applied.error().debugDescription().c_str());
        return;
    }
    auto active = processor->activeObject();
    auto replacement = QVVGControlObject::make(selected);
    setupTransformableQuad(replacement->quad());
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
    auto item = selectedColorItem() ? selectedColorItem() : activeColorItem();
    auto processor = featureProcessor();
    if (!item || !processor) return;
    const auto& keyPath = item->targetObjectValueKeyPath();
    if (!keyPath || keyPath->empty()) return;
    const MVVector3 rgb{float(color.red), float(color.green), float(color.blue)};
    if (auto status = processor->setValueForKeyPath(pf::Boxing<MVVector3>::box(rgb), *keyPath); !status.ok()) {
        MVLogError("Colour for %s refused: %s", keyPath->c_str(), qv_errorCauseDescription(status.error()).c_str());
        return;
    }
    updateFeatureProcessorUponChangeOfColor(rgb, *keyPath);
    processor->setNeedsRerendingActiveObject();
    if (mvView()) mvView()->setNeedsDisplay();
}

void QVVGBaseViewController::colorPickerColorChangeEnded(QVColorPickerViewController& picker) {
    setProcessToScreen(false);
    setNeedsDisplayContent();
    QVFeatureViewController::colorPickerColorChangeEnded(picker);
}

void QVVGBaseViewController::updateFeatureProcessorUponChangeOfColor(MVVector3 color, const std::string& keyPath) {
    auto processor = featureProcessor();
    if (!processor || !vgColorIsSet(color)) return;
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
    if (*mode == processor->globalBlendMode()) return;
    processor->setGlobalBlendMode(*mode);
    setNeedsDisplayContent();
}

// --- Buttons.

void QVVGBaseViewController::showAddButton() {
    if (stateBar()) stateBar()->showItem(QVStateBarItemAdd);
}

void QVVGBaseViewController::hideAddButton() {
    if (stateBar()) stateBar()->hideItem(QVStateBarItemAdd);
}

void QVVGBaseViewController::showTrashButton() {
    if (stateBar()) stateBar()->showItem(QVStateBarItemTrash);
}

void QVVGBaseViewController::hideTrashButton() {
    if (stateBar()) stateBar()->hideItem(QVStateBarItemTrash);
}

void QVVGBaseViewController::describe(pf::ClassDescription<QVVGBaseViewController>& d) {
    using C = QVVGBaseViewController;
    d.handler("vgMVViewFramebufferChangeEvent:",
              [](C& c, const std::shared_ptr<pf::Object>& event) { c.vgMVViewFramebufferChangeEvent(event); });
    d.handler("perspectiveSelected", [](C& c) { c.perspectiveSelected(); });
    d.handler("perspectiveDeselected", [](C& c) { c.perspectiveDeselected(); });
    d.handler("perspectiveReset", [](C& c) { c.perspectiveReset(); });
    d.handler("blendingItemSelected:", [](C& c, const std::shared_ptr<pf::Object>& o) {
        c.blendingItemSelected(std::dynamic_pointer_cast<QVFeatureItem>(o));
    });
    d.property("selectedVGObject", [](const C& c) { return c.selectedVGObject(); });
    d.property("hasSelectedVGObject", [](const C& c) { return c.hasSelectedVGObject(); });
#define QV_VG_SUPPORTS_KEY(name)                                   \
    d.property(#name, [](const C& c) { return c.name(); });        \
    d.dependentKey(#name, {"selectedVGObject"});
    QV_VG_SUPPORTS_KEY(supportsShadowOffsetX)
    QV_VG_SUPPORTS_KEY(supportsShadowOffsetY)
    QV_VG_SUPPORTS_KEY(supportsShadowBlurRadius)
    QV_VG_SUPPORTS_KEY(supportsShadowColor)
    QV_VG_SUPPORTS_KEY(supportsShadowOpacity)
    QV_VG_SUPPORTS_KEY(supportsFillColor)
    QV_VG_SUPPORTS_KEY(supportsStrokeColor)
    QV_VG_SUPPORTS_KEY(supportsStrokeWidth)
    QV_VG_SUPPORTS_KEY(supportsOpacity)
    QV_VG_SUPPORTS_KEY(supportsStrokeOpacity)
    QV_VG_SUPPORTS_KEY(supportsFillColorOpacity)
    QV_VG_SUPPORTS_KEY(supportsCharacterSpacing)
    QV_VG_SUPPORTS_KEY(supportsLineSpacing)
    QV_VG_SUPPORTS_KEY(supportsPerspective)
#undef QV_VG_SUPPORTS_KEY
    d.dependentKey("hasSelectedVGObject", {"selectedVGObject"});
}
