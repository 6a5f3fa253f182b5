// The object interaction capability of feature screens: everything the object interaction
// subsystem needs of a screen whose model asks for movable objects on the canvas.

#include <algorithm>

#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/feature/screen/objects/QVObjectHighlightingView.h"
#include "app/feature/screen/objects/QVObjectInteractionFactory.h"
#include "app/feature/screen/objects/QVObjectSnapIndicationView.h"
#include "app/feature/screen/objects/QVObjectSnapperFactory.h"
#include "app/feature/screen/objects/QVProcessorObjectInteraction.h"
#include "app/feature/views/MVViewCoordinates.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVFrameBufferSizeChangeEvent.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/storage/playback/QVPlaybackDescriptions.h"
#include "app/storage/undo/QVProcessorUndoBehavior.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/layout/LayoutConstraint.h"

namespace {

// The container that receives the snap indication view. The interaction behaviour is given the
// canvas container instead.
constexpr std::size_t kObjectOverlaysContainer = 1;
// One object is selected at a time.
constexpr std::size_t kObjectSelectionLimit = 1;

// One missing side is enough: a frame of 300 by 0 counts as having no size, whatever its origin.
bool objectCanvasFrameHasZeroSize(const pf::Rect& frame) {
    return frame.size.width == 0 || frame.size.height == 0;
}

}  // namespace

// The name given here and the one passed to the event bus in
// registerForMVViewFrameBufferSizeChangeEvents must be identical, colon included, since the name
// is what ties the event to this handler.
void QVFeatureViewController::describeObjectInteraction(pf::ClassDescription<QVFeatureViewController>& d) {
    d.handler("objectInteractionMVViewFramebufferChangeEvent:",
              [](QVFeatureViewController& c, const std::shared_ptr<pf::Object>& event) {
                  c.objectInteractionMVViewFramebufferChangeEvent(event);
              });
}

// Looked up again on each call and not kept. The first user in the set-up,
// createSnapIndicationView, asserts that a factory is bound, and the later steps rely on that.
std::shared_ptr<QVObjectInteractionFactory> QVFeatureViewController::objectInteractionFactory() const {
    return pf::Injector::defaultInjector()->get<QVObjectInteractionFactory>();
}

// The order of the steps matters. The snap view comes first because the behaviour is built with
// it, and the behaviour comes before its observer, which asserts that it exists. The show-original
// observer runs once on registration, so both overlays should be there for it to hide or show.
void QVFeatureViewController::addObjectInteractionCapabilitiesIfNeeded() {
    if (!model_->hasObjectInteraction()) return;
    MVAssert(mvView_, "Initialize MVView before calling this method.");
    createSnapIndicationView();
    createObjectInteractionBehavior();
    observeObjectInteractionBehavior();
    observeShowOriginal();
    registerForMVViewFrameBufferSizeChangeEvents();
    // Made after the behaviour has the screen as its snapper provider: the behaviour asks for
    // snappers only when an interaction starts with objects selected, by when the factory exists.
    snapperFactory_ = objectInteractionFactory()->makeSnapperFactory(mvView_);
}

void QVFeatureViewController::createSnapIndicationView() {
    auto factory = objectInteractionFactory();
    MVAssert(factory, "No object interaction factory is bound in the injector");
    // Made with an empty frame, because the constraints below give the view its size.
    snapIndicationView_ = factory->makeSnapIndicationView(pf::Rect::zero(), mvView_);
    MVAssert(snapIndicationView_);
    // Added before the constraints are activated, as constraints between two views need a common
    // ancestor.
    qv_addSubview(snapIndicationView_, kObjectOverlaysContainer);
    // Keeps the indicators from being drawn beyond the edges of the canvas.
    snapIndicationView_->setClipsToBounds(true);
    // The automatic constraints would compete with the four edge constraints below, so they are
    // turned off first. A layout failure here or below is logged and the set-up goes on.
    if (pf::Status s = snapIndicationView_->setTranslatesAutoresizingMaskIntoConstraints(false); !s)
        MVLogError("Snap indication layout: %s", s.error().debugDescription().c_str());
    // Pinning all four edges makes the view follow the canvas when it is resized, with no frame
    // updates in code.
    if (pf::Status s = pf::LayoutConstraint::activate({
            snapIndicationView_->topAnchor().constraintEqualTo(mvView_->topAnchor()),
            snapIndicationView_->bottomAnchor().constraintEqualTo(mvView_->bottomAnchor()),
            snapIndicationView_->leftAnchor().constraintEqualTo(mvView_->leftAnchor()),
            snapIndicationView_->rightAnchor().constraintEqualTo(mvView_->rightAnchor()),
        });
        !s)
        MVLogError("Snap indication layout: %s", s.error().debugDescription().c_str());
}

// Expects createSnapIndicationView to have run, as the behaviour is built around that view.
void QVFeatureViewController::createObjectInteractionBehavior() {
    MVAssert(snapIndicationView_);
    objectInteractionBehavior_ = objectInteractionFactory()->makeObjectInteractionBehavior(
        mvView_, snapIndicationView_, qv_containerView(kCanvasContainer), kObjectSelectionLimit);
    MVAssert(objectInteractionBehavior_);
    // highlightingView() reads from the behaviour assigned above, so the border can be coloured
    // only from here on. Without a highlighting view or a category colour the border is left
    // alone.
    if (auto highlighting = highlightingView())
        if (auto color = qv_colorForCategory(model_->featureCategory())) highlighting->setBorderColor(*color);
    // Passes a null handler if the image processor has not been made yet, in which case the update
    // has to be repeated once there is one.
    updateProcessorObjectsHandlerIfNeeded();
    objectInteractionBehavior_->setDelegate(self<QVObjectInteractionDelegate>());
    objectInteractionBehavior_->setValidatorProvider(self<QVObjectTransformationValidatorProvider>());
    // This is the route by which the behaviour reaches objectSnappers().
    objectInteractionBehavior_->setObjectSnapperProvider(self<QVObjectSnapperProvider>());
    objectInteractionBehavior_->setSelectAddedObjects(model_->selectAddedObjects());
}

void QVFeatureViewController::observeObjectInteractionBehavior() {
    MVAssert(objectInteractionBehavior_);
    // For other models the trash item is not tied to the selection, and nothing is observed.
    if (!model_->toggleTrashUponSelection()) return;
    std::weak_ptr<QVFeatureViewController> weakSelf = self();
    // Reports changes only, so the trash item keeps its starting visibility until the selection
    // first changes.
    trashUponSelectionObservation_ = qv_observe(*objectInteractionBehavior_, "hasSelectedObjects",
                                                [weakSelf](const pf::Value&, const pf::Value& newValue) {
                                                    auto screen = weakSelf.lock();
                                                    // The screen is held weakly, and a screen without a
                                                    // state bar has no trash item to switch.
                                                    if (!screen || !screen->stateBar_) return;
                                                    if (newValue.boolValue())
                                                        screen->stateBar_->showItem(QVStateBarItemTrash);
                                                    else
                                                        screen->stateBar_->hideItem(QVStateBarItemTrash);
                                                });
}

void QVFeatureViewController::observeShowOriginal() {
    std::weak_ptr<QVFeatureViewController> weakSelf = self();
    objectsShowOriginalObservation_ =
        qv_observeWithInitial(*this, "showOriginal", [weakSelf](const pf::Value&, const pf::Value& newValue) {
            auto screen = weakSelf.lock();
            if (!screen) return;
            // Null is an error here and not read as false, as it is for the mask's enabled state.
            MVAssert(!newValue.isNull(), "newValue != [NSNull null]");
            // The objects stay out of the way while the original photo is shown.
            const bool hidden = newValue.boolValue();
            // The overlays are looked up at each change and not captured, so a view that is
            // replaced or not yet made is handled correctly.
            if (auto highlighting = screen->highlightingView()) highlighting->setHidden(hidden);
            if (screen->snapIndicationView_) screen->snapIndicationView_->setHidden(hidden);
        });
}

// Registers for the event class as a whole and not for one canvas, which is why the handler
// compares the event's view with mvView_.
void QVFeatureViewController::registerForMVViewFrameBufferSizeChangeEvents() {
    QVEventBus::observe(&QVFrameBufferSizeChangeEvent::staticClass(), shared_from_this(),
                        "objectInteractionMVViewFramebufferChangeEvent:");
}

// Null until the interaction behaviour exists, so callers test the result.
std::shared_ptr<QVObjectHighlightingView> QVFeatureViewController::highlightingView() const {
    return objectInteractionBehavior_ ? objectInteractionBehavior_->highlightingView() : nullptr;
}

// --- The processor's objects.

std::shared_ptr<QVProcessorObjectsHandler> QVFeatureViewController::objectsHandler() const {
    // No model, no object interaction or no processor yet is a normal state and gives null.
    if (!model_ || !model_->hasObjectInteraction() || !imageProcessor_) return nullptr;
    auto* interactive = dynamic_cast<QVProcessorObjectInteraction*>(imageProcessor_.get());
    // A processor that exists but lacks the interface is a programming error: a model that asks
    // for object interaction must be paired with a processor that offers it.
    MVAssert(interactive,
             "Processor must conform to QVProcessorObjectInteraction protocol when supporting object interaction");
    return interactive->objectsHandler();
}

// Hands the behaviour the handler of the current processor, or null if there is none. It must run
// again whenever imageProcessor_ is replaced, or the behaviour would keep working on the old
// processor's objects.
void QVFeatureViewController::updateProcessorObjectsHandlerIfNeeded() {
    if (!model_ || !model_->hasObjectInteraction() || !objectInteractionBehavior_) return;
    objectInteractionBehavior_->setObjectsHandler(objectsHandler());
}

// --- Snappers.

std::vector<std::shared_ptr<pf::Object>> QVFeatureViewController::objectSnappers() {
    // Until the canvas has an area the list is empty, so an interaction begun before layout gets
    // no snappers.
    if (!mvView_ || objectCanvasFrameHasZeroSize(mvView_->frame())) return {};
    std::vector<std::shared_ptr<pf::Object>> snappers;
    // Custom snappers go in ahead of the default ones, and a duplicate keeps its first place. If
    // the custom list holds snappers one and two and the defaults bring two and three, the result
    // is one, two, three.
    validateAndAddCustomSnappersTo(snappers);
    validateAndAddDefaultSnappersTo(snappers);
    return snappers;
}

namespace {
// The snappers form a set: one entry per object.
void addObjectSnapperOnce(std::vector<std::shared_ptr<pf::Object>>& snappers, std::shared_ptr<pf::Object> snapper) {
    // Shared pointers compare by address, so two separate snappers with equal settings both stay
    // in the list.
    if (std::find(snappers.begin(), snappers.end(), snapper) == snappers.end()) snappers.push_back(std::move(snapper));
}
}  // namespace

void QVFeatureViewController::validateAndAddCustomSnappersTo(std::vector<std::shared_ptr<pf::Object>>& snappers) const {
    for (auto& snapper : customSnappers()) {
        // Each custom snapper has to offer both interfaces. A null entry fails this check as well,
        // since its cast gives null.
        MVAssert(dynamic_cast<QVObjectSnapping*>(snapper.get()) &&
                 dynamic_cast<QVSnapModuleDelegateProvider*>(snapper.get()));
        addObjectSnapperOnce(snappers, snapper);
    }
}

void QVFeatureViewController::validateAndAddDefaultSnappersTo(
    std::vector<std::shared_ptr<pf::Object>>& snappers) const {
    const auto types = defaultSnappers();
    // Returning here lets a screen without default snappers do without a snapper factory, which is
    // asserted only below.
    if (types.empty()) return;
    MVAssert(snapperFactory_);
    for (QVObjectDefaultSnapperType type : types) {
        // Aspect is the highest type accepted. A type added with a greater value needs this bound
        // raised, or it stops here.
        MVAssert(type.value() <= QVObjectDefaultSnapperTypeAspect);
        auto snapper = snapperFactory_->defaultObjectSnapperOfType(type);
        MVAssert(snapper);
        addObjectSnapperOnce(snappers, std::move(snapper));
    }
}

// --- The highlighting frame.

void QVFeatureViewController::mvViewDidNavigateToRect(const pf::Rect&) {
    // The rectangle passed in is not used: the frame is worked out afresh from the canvas's
    // present state.
    updateHighlightingView();
}

void QVFeatureViewController::updateHighlightingView() {
    auto highlighting = highlightingView();
    if (!highlighting || !mvView_) return;
    const pf::Rect canvas = mvView_->frame();
    // A canvas that has not been laid out gives no usable position, so the previous frame stays.
    if (canvas == pf::Rect::zero()) return;
    const cv::Size2d content = mvView_->contentSize();
    // Converts the whole image, from its corner at zero to its full size, so the result reflects
    // the current zoom and scroll position.
    const pf::Rect r = convertRectFromContentToView(*mvView_, pf::Rect{{0, 0}, {content.width, content.height}});
    // Only the origin is kept on the canvas: the frame keeps the full size of the image, so the
    // objects are drawn at the image's scale when it is zoomed past the canvas's edges.
    const double x = std::max(r.origin.x, 0.0), y = std::max(r.origin.y, 0.0);
    // The converted rectangle is relative to the canvas, so the canvas's own origin is added for
    // the frame. With a canvas at (0, 50) and an 800 by 600 image at (-40, 30), the clamped origin
    // is (0, 30) and the frame starts at (0, 80), still 800 by 600.
    highlighting->setFrame(pf::Rect{{x + canvas.origin.x, y + canvas.origin.y}, r.size});
    // The offset leaves out the canvas's origin: in the example above it is (0, 30).
    highlighting->setViewOffset(pf::Point{x, y});
}

void QVFeatureViewController::objectInteractionMVViewFramebufferChangeEvent(const std::shared_ptr<pf::Object>& event) {
    MVParameterAssert(event, "event");
    auto change = std::dynamic_pointer_cast<QVFrameBufferSizeChangeEvent>(event);
    // Events about other canvases also arrive here and are ignored, as is an event of another
    // class.
    if (!change || !mvView_ || change->mvView() != mvView_) return;
    updateHighlightingView();
    if (snapIndicationView_) snapIndicationView_->refreshSnapIndicatorVisualization();
}

// --- Undo and selection.

void QVFeatureViewController::objectInteractionUndoTransaction(QVUndoTransactionBoundary boundary,
                                                               const std::string& description) {
    // Without a processor undo behaviour the edit still goes ahead and is simply not recorded.
    if (!processorUndoBehavior_) return;
    // The opening call carries the undo text and the closing call the redo text. The callers in
    // this section pass the same text for both.
    if (boundary == QVUndoTransactionBoundary::Begin)
        processorUndoBehavior_->beginTransactionWithUndoDescription(description);
    else
        processorUndoBehavior_->endTransactionWithRedoDescription(description);
}

// Opens a step that objectTransformationEnded closes, so everything done to the object in between
// is undone as one edit.
void QVFeatureViewController::objectTransformationWillBegin() {
    objectInteractionUndoTransaction(QVUndoTransactionBoundary::Begin, qv_objectTransformation());
}

void QVFeatureViewController::objectTransformationEnded() {
    objectInteractionUndoTransaction(QVUndoTransactionBoundary::End, qv_objectTransformation());
}

// Making an object the active one is recorded as a change of z-order, so the transaction opens
// before the handler is called and closes after it. The closing call does not depend on there
// being a handler, so the transaction does not stay open without one.
void QVFeatureViewController::objectSelected(const std::shared_ptr<pf::Object>& object) {
    auto* interactive = dynamic_cast<QVProcessorObjectInteraction*>(imageProcessor_.get());
    MVAssert(interactive);
    objectInteractionUndoTransaction(QVUndoTransactionBoundary::Begin, qv_objectZOrderChange());
    if (auto handler = interactive->objectsHandler()) handler->useAsActiveObject(object);
    objectInteractionUndoTransaction(QVUndoTransactionBoundary::End, qv_objectZOrderChange());
    if (mvView_) mvView_->setNeedsDisplayContent();
}

// Clears the active object without a transaction, so unlike a selection it adds no z-order step to
// the history.
void QVFeatureViewController::objectDeselected(const std::shared_ptr<pf::Object>&) {
    auto* interactive = dynamic_cast<QVProcessorObjectInteraction*>(imageProcessor_.get());
    MVAssert(interactive);
    if (auto handler = interactive->objectsHandler()) handler->useAsActiveObject(nullptr);
    if (mvView_) mvView_->setNeedsDisplayContent();
}

void QVFeatureViewController::deselectAllObjects() {
    if (objectInteractionBehavior_) objectInteractionBehavior_->deselectAllObjects();
}
