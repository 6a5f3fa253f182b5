/*
 * Builds the processor of a vector-object screen and keeps the screen in step with it.
 * createImageProcessor() takes the control objects held in vgObjectProviders_ for the length of
 * one request, and setupImageProcessorObservers() then watches the handler's active object. Each
 * change first refreshes selectedVGObject_, from which the support flags derive, and then the
 * highlighting quad. The placing methods choose a quad for an object before
 * controlObjectForVGObject() wraps it. The loader, the insertion regions and the validator are
 * made in viewDidLoad(), so the methods that use them work only after that.
 */
#include "app/features/objects/QVVGBaseViewController.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/items/QVFeatureColorItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/screen/objects/QVObjectHighlightingView.h"
#include "app/feature/views/MVViewCoordinates.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVFrameBufferSizeChangeEvent.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/interaction/insertion/QVObjectInsertionRegionProvider.h"
#include "app/interaction/objects/QVTransformableQuad.h"
#include "app/interaction/validation/QVTransformationValidator.h"
#include "app/vg/control/QVVGControlObject.h"
#include "app/vg/control/QVVGProcessorObjectsHandler.h"
#include "app/vg/loading/QVVGObjectLoader.h"
#include "app/vg/models/QVVGObjectModels.h"
#include "app/vg/objects/QVVGObject.h"
#include "app/vg/rendering/QVVGFeatureProcessor.h"

// The making of a vector-object screen: its processor and the observations on it, the control
// objects that wrap its objects and their quads on the canvas, and the state bar's add and trash
// buttons. Adding, cloning and deleting objects, and the selected object's properties and
// gestures, are in the QVVGBaseViewController*.cpp files beside this one.

namespace {

// The canvas as the render processor asks for it when it draws screen frames.
class QVVGCanvasContentRectProvider : public QVVGVisibleContentRectProvider {
public:
    // Only a weak reference is held, so a processor that outlives the screen does not keep the
    // canvas alive.
    explicit QVVGCanvasContentRectProvider(const std::shared_ptr<MVView>& view) : view_(view) {}
    cv::Rect2d visibleContentRect() const override {
        auto view = view_.lock();
        // Once the canvas is gone the answers are neutral: an empty rectangle here, a scale of 1
        // and an unchanged point below.
        return view ? view->visibleContentRect() : cv::Rect2d();
    }
    double contentScaleFactor() const override {
        auto view = view_.lock();
        return view ? view->contentScaleFactor() : 1;
    }
    pf::Point convertPointFromContentToView(pf::Point point) const override {
        auto view = view_.lock();
        // The leading colons pick the free function. Without them the name would find this
        // one-argument method and the call would not compile.
        return view ? ::convertPointFromContentToView(*view, point) : point;
    }

private:
    std::weak_ptr<MVView> view_;
};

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
    // The string has to match the handler name registered in describe(), since the event is
    // delivered by that name.
    QVEventBus::observe(&QVFrameBufferSizeChangeEvent::staticClass(), shared_from_this(),
                        "vgMVViewFramebufferChangeEvent:");
    vgUndoBehavior_ = std::make_shared<QVVGUndoBehavior>();
    vgUndoBehavior_->setDelegate(self<QVVGBaseViewController>());
    // The vector undo steps join the feature's undo only when the feature has one. The delegate is
    // set before this, so a registered provider already has its screen.
    if (featureUndoBehavior()) featureUndoBehavior()->registerProvider(vgUndoBehavior_);
    shapeLayerCache_ = std::make_shared<QVVGShapeLayerCache>();
    // The loader works with the same cache object that the screen holds, so the cache must be made
    // first.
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
    // A screen without initial objects, which is what an empty list means, keeps the state it has.
    // Otherwise the initial state is restored on each appearance, before selecting, so that there
    // is an object to select.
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
    // Null both before a processor exists and when the current one is of another class, so callers
    // have to check the result.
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
    // The providers are present only during requestImageProcessorCreationWithVGObjectProviders();
    // any other creation passes an empty list. The last argument is the processor still in use,
    // which is null for the first one.
    auto processor = QVVGFeatureProcessor::make(imageProcessorInputTexture(), maskTexture(), featureTextureTarget(),
                                                vgObjectProviders_.value_or(QVVGRenderProcessor::Providers{}),
                                                framebufferSize, featureProcessor());
    // Made once and given to each later processor. Without a canvas it stays null and the next
    // creation tries again.
    if (!canvasRectProvider_ && mvView())
        canvasRectProvider_ = std::make_shared<QVVGCanvasContentRectProvider>(mvView());
    processor->setVisibleContentRectProvider(canvasRectProvider_);
    // Control objects whose quads differ from their vector objects' are exchanged here, before the
    // processor is handed out.
    updateVGControlObjectsOfProcessor(*processor);
    return processor;
}

void QVVGBaseViewController::setupImageProcessorObservers() {
    auto processor = featureProcessor();
    // Removed ahead of the null check, so a screen left without a processor does not go on
    // listening to the old one's handler.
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
            // The order matters: activeVGObjectQuadChanged() reads selectedVGObject(), which would
            // still be the previous object if it ran first.
            screen->selectedVGObjectChanged();
            screen->activeVGObjectQuadChanged();
        });
    // Brings the mirror up to date for the new processor. If the observation has already done so,
    // the active object equals the mirror and the call returns without an announcement.
    selectedVGObjectChanged();
}

void QVVGBaseViewController::activeVGObjectQuadChanged() {
    auto highlighting = highlightingView();
    auto object = selectedVGObject();
    // With nothing selected there is no outline to draw and no object for the colour picker to
    // colour, so both are taken away.
    if (!object || !object->quad()) {
        if (highlighting) highlighting->setQuad(nullptr);
        // The item is deselected only along with a visible picker. Other selected items stay
        // selected when the object goes.
        if (colorPicker() && !colorPicker()->view()->isHidden()) {
            hideColorPicker();
            if (selectedItem()) deselectSelectedItem();
        }
        return;
    }
    // controlObjectForVGObject() replaces other kinds of quad by transformable ones, so an object
    // that was wrapped there passes this check.
    MVParameterAssert(std::dynamic_pointer_cast<QVTransformableQuad>(object->quad()),
                      "[newValue isKindOfClass:[QVTransformableQuad class]]");
    if (highlighting) highlighting->setQuad(object->quad());
}

void QVVGBaseViewController::selectedVGObjectChanged() {
    auto processor = featureProcessor();
    auto active = processor ? processor->activeVGObject() : nullptr;
    // The comparison is by identity. A new control object around the same vector object, as after
    // a spacing change, therefore announces nothing here, and only the quad is refreshed.
    if (active == selectedVGObject_) return;
    // The mirror changes inside the announcement, so that its observers (and those of the flags
    // that derive from it) see the old object before and the new one after.
    changeValue("selectedVGObject", [&] { selectedVGObject_ = std::move(active); });
}

void QVVGBaseViewController::requestImageProcessorCreationWithVGObjectProviders(
    std::vector<std::shared_ptr<QVVGControlObject>> providers) {
    // A request made while another is running would overwrite the first one's objects, so it
    // raises instead.
    MVAssert(!vgObjectProviders_, "!self.vgObjectProviders");
    vgObjectProviders_ = std::move(providers);
    // The list is cleared on success and on failure alike. If it were left behind, a later
    // creation would bring the old objects back and the next request would fail the assertion
    // above.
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
        // Entries without a vector object or without either quad have nothing to compare and are
        // left alone.
        if (!control || !control->vgObject() || !control->vgObject()->quad() || !control->quad()) continue;
        // Replacing an object is announced to the handler's observers, so one whose corners
        // already agree is not touched.
        if (control->quad()->corners() == control->vgObject()->quad()->corners()) continue;
        // The new control object is made from the vector object, whose quad thereby wins over the
        // old control object's. The perspective transform is the one thing carried over from the
        // old one.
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
    // The order is that of the handler, and entries that are not vector control objects are left
    // out, so positions in this list match the handler's only when there are none of those.
    for (const auto& object : processor->vgObjectsHandler()->objects())
        if (auto control = std::dynamic_pointer_cast<QVVGControlObject>(object)) controls.push_back(control);
    return controls;
}

std::size_t QVVGBaseViewController::permutatedIndexForIndex(std::uint64_t index) const {
    auto processor = featureProcessor();
    MVAssert(processor, "result != NSNotFound");
    const auto permutation = processor->objectPermutation();
    // This is the inverse lookup: it searches for the value and returns its position. With the
    // permutation {2, 0, 1}, index 0 is found at position 1 and index 2 at position 0. An index
    // that does not occur raises.
    const auto found = std::find(permutation.begin(), permutation.end(), index);
    MVAssert(found != permutation.end(), "Index not found in index permutation map.");
    return static_cast<std::size_t>(found - permutation.begin());
}

// --- Wrapping and placing objects.

std::shared_ptr<QVVGControlObject> QVVGBaseViewController::controlObjectForVGObject(
    const std::shared_ptr<QVVGObject>& object) {
    MVParameterAssert(object && object->quad(), "The vector object must have a quad");
    object->computeComplexity();
    // The quad is converted before the control object is made from the vector object, so that both
    // start from a quad that can be transformed and highlighted.
    if (!std::dynamic_pointer_cast<QVTransformableQuad>(object->quad()))
        object->setQuad(std::dynamic_pointer_cast<MVQuad>(qv_transformableCopyOfObject(*object->quad())));
    // The cast above gives null if the copy is not an MVQuad, and this stops such an object before
    // it is wrapped.
    MVAssert(object->quad(), "[controlObject.vgObject.quad isKindOfClass:[MVQuad class]]");
    auto control = QVVGControlObject::make(object);
    // The object's quad and the control object's quad get the same settings, so snapping and
    // coordinates agree whichever of them is used.
    setupTransformableQuad(object->quad());
    setupTransformableQuad(control->quad());
    control->setPerspectiveTransform(perspectiveTransform_);
    return control;
}

void QVVGBaseViewController::setupTransformableQuad(const std::shared_ptr<MVQuad>& quad) {
    auto transformable = std::dynamic_pointer_cast<QVTransformableQuad>(quad);
    // A null quad or one of another kind has none of these settings and is passed over without an
    // error.
    if (!transformable) return;
    transformable->setPerspectiveTransform(true);
    transformable->setMaximalCornerSnapDistance(kCornerSnapDistance);
    // The canvas converts the coordinates, so a quad set up before the canvas exists gets a null
    // converter.
    transformable->setCoordinateConverter(mvView());
}

void QVVGBaseViewController::updateQuadOfVGObject(QVVGObject& object) {
    // There are three cases in order of preference: a selected object passes its place on to the
    // new one, an object that brings its own quad has it converted for the canvas, and anything
    // else goes to the default insertion region.
    if (hasSelectedVGObject()) {
        setAspectRatioAdaptedQuadForVGObject(object);
    } else if (object.quad() && insertionRegionProvider_) {
        auto quad = insertionRegionProvider_->recommendedHighlightingQuadForRenderQuad(object.quad());
        // If the provider gives no quad, the object keeps the one it came with.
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
    // The unit square stands for the selected object's quad, and the new object keeps its height
    // and centre while its width changes by this factor. With an aspect ratio of 3 replacing one
    // of 1.5, r is 2 and the rectangle starts at 0.5 - 1 = -0.5 and is 2 wide, reaching from -0.5
    // to 1.5.
    const double r = object.aspectRatio() / selected->aspectRatio();
    // Passing the rectangle through the selected quad carries over its position, turn, scale and
    // perspective. When no quad comes of it, the object goes to the default region.
    auto quad = MVQuad::quadFromRect<QVTransformableQuad>(pf::Rect::make(0.5 - 0.5 * r, 0, r, 1), selected->quad());
    if (quad)
        object.setQuad(quad);
    else
        setDefaultQuadForVGObject(object);
}

void QVVGBaseViewController::setDefaultQuadForVGObject(QVVGObject& object) {
    MVAssert(insertionRegionProvider_);
    // The import model's type is preferred, and the object's own type serves when it has no import
    // model.
    const QVVGObjectType type = object.importModel() ? object.importModel()->type() : object.type();
    const pf::Rect rect = insertionRegionProvider_->recommendedInsertionRegionForVGObjectOfType(type, object.aspectRatio());
    object.setQuad(MVQuad::quadFromRect<QVTransformableQuad>(rect));
}

std::shared_ptr<QVVGObjectModel> QVVGBaseViewController::prepareModel(
    const std::shared_ptr<QVVGObjectModel>& model) const {
    // Properties that the model already has win over the selected object's, which is how an edited
    // text keeps its chosen alignment.
    if (model->propertiesModel()) return model;
    auto selected = selectedVGObject();
    if (!selected || !selected->importModel()) return model;
    // A new import model of the selected one's kind keeps the selected object's appearance.
    if (!model->importModel()->objectClass().isSubclassOf(selected->importModel()->objectClass())) return model;
    // The properties are taken from the selected object as it is now, including changes made since
    // it was loaded. A new model is built, so the one passed in is not altered.
    return std::make_shared<QVVGObjectModel>(model->importModel(), QVVGObjectPropertiesModel::modelFromVGObject(*selected),
                                             model->spatialModel());
}

std::shared_ptr<QVVGObject> QVVGBaseViewController::loadObjectNow(const QVVGObjectModel& model) const {
    // The result is returned directly, without a request to wait for or cancel. A failure is only
    // logged, so callers must check for null.
    auto loaded = objectLoader_->vgObjectFromModel(model);
    if (!loaded) {
        MVLogWarning("Could not load VG object: %s", loaded.error().description().c_str());
        return nullptr;
    }
    return *loaded;
}

// --- Buttons.

void QVVGBaseViewController::showAddButton() {
    // The state bar can be missing, and then this and the three methods below do nothing.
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
    // The name is the one viewDidLoad() passes to QVEventBus::observe(). Changing one without the
    // other would cut off the framebuffer events.
    d.handler("vgMVViewFramebufferChangeEvent:",
              [](C& c, const std::shared_ptr<pf::Object>& event) { c.vgMVViewFramebufferChangeEvent(event); });
    d.handler("perspectiveSelected", [](C& c) { c.perspectiveSelected(); });
    d.handler("perspectiveDeselected", [](C& c) { c.perspectiveDeselected(); });
    d.handler("perspectiveReset", [](C& c) { c.perspectiveReset(); });
    d.handler("blendingItemSelected:", [](C& c, const std::shared_ptr<pf::Object>& o) {
        // An object that is not a feature item arrives as null in blendingItemSelected().
        c.blendingItemSelected(std::dynamic_pointer_cast<QVFeatureItem>(o));
    });
    d.property("selectedVGObject", [](const C& c) { return c.selectedVGObject(); });
    d.property("hasSelectedVGObject", [](const C& c) { return c.hasSelectedVGObject(); });
// The macro publishes a support flag under the name of the method that computes it and makes it
// depend on selectedVGObject. The changeValue() in selectedVGObjectChanged() thus announces these
// flags too, without a notification of their own.
#define QV_VG_SUPPORTS_KEY(name)                                   \
    d.property(#name, [](const C& c) { return c.name(); });        \
    d.dependentKey(#name, {"selectedVGObject"});
    // A new support flag needs a line here, or observers bound to its name would not hear of it
    // when the selection changes.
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
