/*
 * Sets up object interaction for a screen, then passes calls between the interaction behaviour,
 * the canvas and the processor. Set-up runs in a fixed order, as each later step relies on members
 * filled by an earlier one. After that, selection goes to the processor's objects handler, snapper
 * requests are answered from a list built per call, and framebuffer changes realign the overlays.
 * Many steps go back through screen_ rather than calling this class directly, so the screen has
 * its say in them.
 */
#include "app/feature/screen/QVFeatureObjects.h"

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
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "platform/ui/layout/LayoutConstraint.h"

namespace {

constexpr std::size_t kObjectOverlaysContainer = 1;
// One object is selected at a time.
constexpr std::size_t kObjectSelectionLimit = 1;

// One zero side is enough: a 0 by 300 frame counts as empty.
bool objectCanvasFrameHasZeroSize(const pf::Rect& frame) {
    return frame.size.width == 0 || frame.size.height == 0;
}

// The snappers form a set: one entry per object.
void addObjectSnapperOnce(std::vector<std::shared_ptr<pf::Object>>& snappers, std::shared_ptr<pf::Object> snapper) {
    // Compares pointers, not contents: the same instance is dropped, while two separate but alike
    // snappers both stay. The first occurrence keeps its place in the list.
    if (std::find(snappers.begin(), snappers.end(), snapper) == snappers.end()) snappers.push_back(std::move(snapper));
}

}  // namespace

// The order matters: createBehavior asserts the snap indication view and hands it on, and
// observeBehavior asserts the behaviour. The screen must already be owned by a shared_ptr, as
// shared_from_this is used below, so this cannot run from the screen's constructor.
void QVFeatureObjects::addCapabilitiesIfNeeded() {
    if (!screen_.model()->hasObjectInteraction()) return;
    MVAssert(screen_.mvView(), "Initialize MVView before calling this method.");
    createSnapIndicationView();
    createBehavior();
    observeBehavior();
    observeShowOriginal();
    QVEventBus::observe(&QVFrameBufferSizeChangeEvent::staticClass(), screen_.shared_from_this(),
                        "objectInteractionMVViewFramebufferChangeEvent:");
    // Made after the behaviour has the screen as its snapper provider: the behaviour asks for
    // snappers only when an interaction starts with objects selected, by when the factory exists.
    snapperFactory_ = screen_.objectInteractionFactory()->makeSnapperFactory(screen_.mvView());
}

// The view starts with a zero rect and gets its size from the four edge constraints, so it follows
// the canvas through later layouts. Clipping keeps its subviews from showing beyond the canvas.
void QVFeatureObjects::createSnapIndicationView() {
    auto factory = screen_.objectInteractionFactory();
    MVAssert(factory, "No object interaction factory is bound in the injector");
    const auto& mvView = screen_.mvView();
    snapIndicationView_ = factory->makeSnapIndicationView(pf::Rect::zero(), mvView);
    MVAssert(snapIndicationView_);
    screen_.qv_addSubview(snapIndicationView_, kObjectOverlaysContainer);
    snapIndicationView_->setClipsToBounds(true);
    // A layout failure is logged and set-up goes on, unlike a missing factory or view, which
    // asserts.
    if (pf::Status s = snapIndicationView_->setTranslatesAutoresizingMaskIntoConstraints(false); !s)
        MVLogError("Snap indication layout: %s", s.error().description().c_str());
    if (pf::Status s = pf::LayoutConstraint::activate({
            snapIndicationView_->topAnchor().constraintEqualTo(mvView->topAnchor()),
            snapIndicationView_->bottomAnchor().constraintEqualTo(mvView->bottomAnchor()),
            snapIndicationView_->leftAnchor().constraintEqualTo(mvView->leftAnchor()),
            snapIndicationView_->rightAnchor().constraintEqualTo(mvView->rightAnchor()),
        });
        !s)
        MVLogError("Snap indication layout: %s", s.error().description().c_str());
}

// Must follow createSnapIndicationView, whose view is passed to the factory here.
void QVFeatureObjects::createBehavior() {
    MVAssert(snapIndicationView_);
    const auto& model = screen_.model();
    behavior_ = screen_.objectInteractionFactory()->makeObjectInteractionBehavior(
        screen_.mvView(), snapIndicationView_, screen_.qv_containerView(QVFeatureViewController::kCanvasContainer),
        kObjectSelectionLimit);
    MVAssert(behavior_);
    // The highlighting view belongs to the behaviour, so it can be coloured only after the
    // assignment above. A category without a colour leaves the border as it is.
    if (auto highlighting = screen_.highlightingView())
        if (auto color = qv_colorForCategory(model->featureCategory())) highlighting->setBorderColor(*color);
    // updateProcessorObjectsHandlerIfNeeded does nothing while behavior_ is null, so a processor
    // set before this point has its handler passed on now.
    screen_.updateProcessorObjectsHandlerIfNeeded();
    behavior_->setDelegate(screen_.self<QVObjectInteractionDelegate>());
    behavior_->setValidatorProvider(screen_.self<QVObjectTransformationValidatorProvider>());
    behavior_->setObjectSnapperProvider(screen_.self<QVObjectSnapperProvider>());
    behavior_->setSelectAddedObjects(model->selectAddedObjects());
}

// Ties the trash item of the state bar to the selection, for models that ask for it. The callback
// holds the screen weakly: the screen owns this object and with it the observation, so a strong
// capture would form a cycle and keep the screen alive.
void QVFeatureObjects::observeBehavior() {
    MVAssert(behavior_);
    if (!screen_.model()->toggleTrashUponSelection()) return;
    std::weak_ptr<QVFeatureViewController> weakScreen = screen_.self();
    trashUponSelectionObservation_ =
        qv_observe(*behavior_, "hasSelectedObjects", [weakScreen](const pf::Value&, const pf::Value& newValue) {
            auto screen = weakScreen.lock();
            // The state bar is looked up at each change, so a screen without one is simply
            // skipped.
            if (!screen || !screen->stateBar()) return;
            if (newValue.boolValue())
                screen->stateBar()->showItem(QVStateBarItemTrash);
            else
                screen->stateBar()->hideItem(QVStateBarItemTrash);
        });
}

// Asks for the initial value too, so overlays made while the original is already showing start out
// hidden.
void QVFeatureObjects::observeShowOriginal() {
    std::weak_ptr<QVFeatureViewController> weakScreen = screen_.self();
    showOriginalObservation_ =
        qv_observeWithInitial(screen_, "showOriginal", [weakScreen](const pf::Value&, const pf::Value& newValue) {
            auto screen = weakScreen.lock();
            if (!screen) return;
            MVAssert(!newValue.isNull(), "newValue != [NSNull null]");
            // The objects stay out of the way while the original photo is shown.
            const bool hidden = newValue.boolValue();
            // Both views are fetched at each change instead of being captured, so the callback
            // neither keeps them alive nor relies on their existing.
            if (auto highlighting = screen->highlightingView()) highlighting->setHidden(hidden);
            if (const auto& indication = screen->snapIndicationView()) indication->setHidden(hidden);
        });
}

std::shared_ptr<QVObjectHighlightingView> QVFeatureObjects::highlightingView() const {
    return behavior_ ? behavior_->highlightingView() : nullptr;
}

// --- The processor's objects.

std::shared_ptr<QVProcessorObjectsHandler> QVFeatureObjects::processorObjectsHandler() const {
    // A missing model, capability or processor is an ordinary state and gives null; a processor of
    // the wrong type is a programming error and asserts.
    const auto& model = screen_.model();
    const auto& processor = screen_.imageProcessor();
    if (!model || !model->hasObjectInteraction() || !processor) return nullptr;
    auto* interactive = dynamic_cast<QVProcessorObjectInteraction*>(processor.get());
    MVAssert(interactive,
             "Processor must conform to QVProcessorObjectInteraction protocol when supporting object interaction");
    return interactive->objectsHandler();
}

// The handler is pushed to the behaviour, so after a change of processor this has to run again for
// the behaviour to get the new one.
void QVFeatureObjects::updateProcessorObjectsHandlerIfNeeded() {
    const auto& model = screen_.model();
    if (!model || !model->hasObjectInteraction() || !behavior_) return;
    behavior_->setObjectsHandler(screen_.objectsHandler());
}

// --- Snappers.

std::vector<std::shared_ptr<pf::Object>> QVFeatureObjects::snappers() const {
    // Custom snappers go in first, so one that also turns up among the defaults keeps its earlier
    // place and is not added twice.
    const auto& mvView = screen_.mvView();
    if (!mvView || objectCanvasFrameHasZeroSize(mvView->frame())) return {};
    std::vector<std::shared_ptr<pf::Object>> snappers;
    validateAndAddCustomSnappersTo(snappers);
    validateAndAddDefaultSnappersTo(snappers);
    return snappers;
}

void QVFeatureObjects::validateAndAddCustomSnappersTo(std::vector<std::shared_ptr<pf::Object>>& snappers) const {
    for (auto& snapper : screen_.customSnappers()) {
        // A custom snapper must implement both interfaces. A null entry fails as well, since
        // dynamic_cast of null gives null.
        MVAssert(dynamic_cast<QVObjectSnapping*>(snapper.get()) &&
                 dynamic_cast<QVSnapModuleDelegateProvider*>(snapper.get()));
        addObjectSnapperOnce(snappers, snapper);
    }
}

void QVFeatureObjects::validateAndAddDefaultSnappersTo(std::vector<std::shared_ptr<pf::Object>>& snappers) const {
    const auto types = screen_.defaultSnappers();
    // Returns before the factory assertion, so a screen that wants no default snappers does not
    // need the factory.
    if (types.empty()) return;
    MVAssert(snapperFactory_);
    for (QVObjectDefaultSnapperType type : types) {
        // Relies on the order of the enum: Aspect is the highest value accepted, so a type added
        // after it would need this bound moved.
        MVAssert(type.value() <= QVObjectDefaultSnapperTypeAspect);
        auto snapper = snapperFactory_->defaultObjectSnapperOfType(type);
        MVAssert(snapper);
        addObjectSnapperOnce(snappers, std::move(snapper));
    }
}

// --- The highlighting frame.

void QVFeatureObjects::updateHighlightingView() {
    // Works from the current zoom and scroll position, so it has to run again whenever the image
    // moves on the canvas.
    auto highlighting = screen_.highlightingView();
    const auto& mvView = screen_.mvView();
    if (!highlighting || !mvView) return;
    const pf::Rect canvas = mvView->frame();
    if (canvas == pf::Rect::zero()) return;
    const cv::Size2d content = mvView->contentSize();
    const pf::Rect r = convertRectFromContentToView(*mvView, pf::Rect{{0, 0}, {content.width, content.height}});
    // Only the origin is kept on the canvas: the frame keeps the full size of the image, so the
    // objects are drawn at the image's scale when it is zoomed past the canvas's edges.
    const double x = std::max(r.origin.x, 0.0), y = std::max(r.origin.y, 0.0);
    // The frame is in the coordinates of the canvas's parent, hence the added canvas origin; the
    // offset stays relative to the canvas. With the image at (-50, 20) sized 500 by 300 and the
    // canvas at (0, 64), x becomes 0 and y stays 20: the frame is (0, 84) with size 500 by 300,
    // the offset (0, 20).
    highlighting->setFrame(pf::Rect{{x + canvas.origin.x, y + canvas.origin.y}, r.size});
    highlighting->setViewOffset(pf::Point{x, y});
}

void QVFeatureObjects::framebufferChangeEvent(const std::shared_ptr<pf::Object>& event) {
    MVParameterAssert(event, "event");
    auto change = std::dynamic_pointer_cast<QVFrameBufferSizeChangeEvent>(event);
    const auto& mvView = screen_.mvView();
    // The observation is made for the event class, not for one canvas, so events about another
    // view are dropped here.
    if (!change || !mvView || change->mvView() != mvView) return;
    screen_.updateHighlightingView();
    if (snapIndicationView_) snapIndicationView_->refreshSnapIndicatorVisualization();
}

// --- Selection.

void QVFeatureObjects::objectSelected(const std::shared_ptr<pf::Object>& object) {
    auto* interactive = dynamic_cast<QVProcessorObjectInteraction*>(screen_.imageProcessor().get());
    MVAssert(interactive);
    using Boundary = QVFeatureViewController::QVUndoTransactionBoundary;
    // Begin and End must stay paired with the same description and with no return between them, or
    // the transaction would be left open. They are sent even when the handler is null.
    screen_.objectInteractionUndoTransaction(Boundary::Begin, qv_objectZOrderChange());
    if (auto handler = interactive->objectsHandler()) handler->useAsActiveObject(object);
    screen_.objectInteractionUndoTransaction(Boundary::End, qv_objectZOrderChange());
    if (const auto& mvView = screen_.mvView()) mvView->setNeedsDisplayContent();
}

// Clears the active object without an undo transaction, so unlike selecting, deselecting records
// no step here.
void QVFeatureObjects::objectDeselected() {
    auto* interactive = dynamic_cast<QVProcessorObjectInteraction*>(screen_.imageProcessor().get());
    MVAssert(interactive);
    if (auto handler = interactive->objectsHandler()) handler->useAsActiveObject(nullptr);
    if (const auto& mvView = screen_.mvView()) mvView->setNeedsDisplayContent();
}

void QVFeatureObjects::deselectAllObjects() {
    // Does nothing on a screen where the capability was not added.
    if (behavior_) behavior_->deselectAllObjects();
}
