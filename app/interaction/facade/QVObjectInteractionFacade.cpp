/*
 * Connects object selection, gesture transformations, highlighting and snapping on one canvas. The
 * selection behaviour supplies the objects to transform; the transformation behaviour reports its
 * steps to transformedObject(), which validates, snaps and writes them to the objects handler and
 * tells the delegate. Changes in either behaviour are announced again as changes of this object.
 * Handler, delegate, providers and snap view are held weakly, so a step has to cope with their
 * absence.
 */
#include "app/interaction/facade/QVObjectInteractionFacade.h"

#include "MVEngine/view/MVView.h"
#include "MVKit/MVAssert.h"
#include "app/feature/screen/objects/QVObjectSnapIndicationView.h"
#include "app/feature/screen/objects/QVObjectSnapping.h"
#include "app/feature/screen/objects/QVProcessorObjectInteraction.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/interaction/highlighting/QVObjectHighlightingView.h"
#include "app/interaction/objects/QVObjectProtocols.h"
#include "app/interaction/snapping/QVObjectSnapper.h"

// Setup is separate from the constructor because it needs shared_from_this(), which works only
// once a shared_ptr owns the object. The behaviours come first: the recognizers are collected from
// them and the observations attach to them.
std::shared_ptr<QVObjectInteractionFacade> QVObjectInteractionFacade::make(
    const std::shared_ptr<MVView>& mvView, const std::shared_ptr<QVObjectSnapIndicationView>& snapView,
    const std::shared_ptr<pf::View>& parentView, std::size_t selectionLimit) {
    auto facade = std::make_shared<QVObjectInteractionFacade>(mvView, snapView);
    facade->createBehaviors(mvView, selectionLimit);
    facade->createHighlightingView(mvView, parentView);
    facade->setupGestureRecognizers();
    facade->observeBehaviors();
    return facade;
}

// Leaves the behaviours and the highlighting view null; most methods use them unchecked, so
// objects have to come from make().
QVObjectInteractionFacade::QVObjectInteractionFacade(const std::shared_ptr<MVView>& mvView,
                                                     const std::shared_ptr<QVObjectSnapIndicationView>& snapView)
    : snapIndicationView_(snapView) {
    MVParameterAssert(mvView, "view");
    MVParameterAssert(snapView, "snapIndicationView");
}

QVObjectInteractionFacade::~QVObjectInteractionFacade() {
    // Running gestures end before the behaviours they report to go.
    if (transformationBehavior_) transformationBehavior_->setDelegate(nullptr);
    // The null checks matter for an object that was constructed without make().
    if (selectionBehavior_) selectionBehavior_->setDelegate(nullptr);
    // A parent view holds its subviews too, so releasing the pointer alone would leave the
    // highlight on screen.
    if (highlightingView_) highlightingView_->removeFromSuperview();
}

void QVObjectInteractionFacade::describe(pf::ClassDescription<QVObjectInteractionFacade>& d) {
    qv_describeObjectInteractionBehavior(d);
    qv_describeInteraction(d);
}

void QVObjectInteractionFacade::createBehaviors(const std::shared_ptr<MVView>& mvView, std::size_t selectionLimit) {
    auto self = std::static_pointer_cast<QVObjectInteractionFacade>(shared_from_this());
    selectionBehavior_ = QVObjectSelectionBehavior::make(mvView, selectionLimit);
    selectionBehavior_->setDelegate(self);
    transformationBehavior_ = QVObjectTransformationBehavior::make(mvView);
    // Gestures act on what is selected, so the selection behaviour must exist before this line.
    transformationBehavior_->setObjectsProvider(selectionBehavior_);
    transformationBehavior_->setDelegate(self);
}

void QVObjectInteractionFacade::createHighlightingView(const std::shared_ptr<MVView>& mvView,
                                                       const std::shared_ptr<pf::View>& parentView) {
    highlightingView_ = QVObjectHighlightingView::make(pf::Rect::zero());
    if (parentView) parentView->addSubview(highlightingView_);
    highlightingView_->setClipsToBounds(true);
    highlightingView_->setCoordinateConverter(mvView);
    highlightingView_->setBorderWidth(1.0);
    highlightingView_->setCornerRadius(6.0);
    highlightingView_->setShadowColor(pf::Color::grey(0, 0.25));
    highlightingView_->setShadowOffsetX(0);
    highlightingView_->setShadowOffsetY(0);
    highlightingView_->setShadowBlurRadius(0.5);
}

void QVObjectInteractionFacade::setupGestureRecognizers() {
    // Starting from an empty list keeps a repeated call from adding the recognizers twice.
    gestureRecognizers_.clear();
    for (const auto& provider : std::vector<std::shared_ptr<QVFeatureInteractionProvider>>{transformationBehavior_,
                                                                                          selectionBehavior_})
        if (auto interaction = provider->interaction())
            for (const auto& recognizer : interaction->gestureRecognizers()) gestureRecognizers_.push_back(recognizer);
}

void QVObjectInteractionFacade::observeBehaviors() {
    // The facade owns the observations, so a strong pointer in their callbacks would form a cycle
    // and keep it alive for good.
    std::weak_ptr<QVObjectInteractionFacade> weak =
        std::static_pointer_cast<QVObjectInteractionFacade>(shared_from_this());
    selectionObservation_ = qv_observe(*selectionBehavior_, "hasSelectedObjects", [weak](const pf::Value&, const pf::Value&) {
        auto self = weak.lock();
        if (!self) return;
        // The answer changes inside the announcement: observers compare the value before with the
        // value after, and the selection behaviour has already changed when it tells.
        self->changeValue("interaction", [&] {
            // The cached flag is assigned only in here. On a first selection, observers thus still
            // find false before the change and true after it, while the behaviour already answers
            // true.
            self->changeValue("hasSelectedObjects",
                              [&] { self->hasSelectedObjects_ = self->selectionBehavior_->hasSelectedObjects(); });
        });
    });
    transformationObservation_ =
        qv_observe(*transformationBehavior_, "interaction", [weak](const pf::Value&, const pf::Value&) {
            // Nothing stored here changes, so the change block is empty; the call only passes the
            // announcement on.
            if (auto self = weak.lock()) self->changeValue("interaction", [] {});
        });
}

std::shared_ptr<QVProcessorObjectsHandler> QVObjectInteractionFacade::objectsHandler() const {
    auto handler = objectsHandler_.lock();
    // Two nulls also match, so the check holds when neither side has a handler.
    MVAssert(handler == std::dynamic_pointer_cast<QVProcessorObjectsHandler>(selectionBehavior_->objectsProvider()),
             "The selection behaviour's objects provider is the objects handler");
    return handler;
}

void QVObjectInteractionFacade::setObjectsHandler(const std::shared_ptr<QVProcessorObjectsHandler>& handler) {
    // Both places are set together, which is what the assertion in objectsHandler() relies on. The
    // handler is not kept alive by this pointer.
    objectsHandler_ = handler;
    selectionBehavior_->setObjectsProvider(handler);
}

std::shared_ptr<QVFeatureInteraction> QVObjectInteractionFacade::interaction() const {
    // Asks the behaviour, not the cached flag, which is updated only during the announcement.
    const bool selected = selectionBehavior_->hasSelectedObjects();
    // Reading the interaction thus has a side effect: it resets and replaces the snapper, which is
    // mutable for this reason. A read during a gesture makes snapping start afresh.
    if (selected) updateSnapping();
    return QVFeatureInteraction::make(selected ? 4 : 0, gestureRecognizers_);
}

void QVObjectInteractionFacade::updateSnapping() const {
    auto provider = objectSnapperProvider_.lock();
    // A provider that is gone leaves the present chain in place, while an empty list from a live
    // one removes it.
    if (!provider) return;
    const auto snappers = provider->objectSnappers();
    setSnapper(snappers.empty() ? nullptr : QVObjectSnapper::withSnappers(snappers, snapIndicationView()));
}

void QVObjectInteractionFacade::setSnapper(const std::shared_ptr<QVObjectSnapper>& snapper) const {
    // The old chain is reset before it is let go, since nothing here can reach it afterwards.
    if (snapper_) snapper_->resetState();
    snapper_ = snapper;
}

// --- Selection.

void QVObjectInteractionFacade::objectWillBeSelected(const std::shared_ptr<pf::Object>& object) {
    // Cancelling comes first, so the delegate hears of the new selection only after the call that
    // stops running gestures.
    transformationBehavior_->cancelActiveTransformations();
    if (auto d = delegate()) d->objectWillBeSelected(object);
}

void QVObjectInteractionFacade::objectSelected(const std::shared_ptr<pf::Object>& object) {
    if (auto d = delegate()) d->objectSelected(object);
}

void QVObjectInteractionFacade::objectWillBeDeselected(const std::shared_ptr<pf::Object>& object) {
    transformationBehavior_->cancelActiveTransformations();
    if (auto d = delegate()) d->objectWillBeDeselected(object);
}

void QVObjectInteractionFacade::objectDeselected(const std::shared_ptr<pf::Object>& object) {
    if (auto d = delegate()) d->objectDeselected(object);
}

// Long presses are passed on without cancelling transformations, as they do not change the
// selection by themselves here.
void QVObjectInteractionFacade::objectLongPressBegan(const std::shared_ptr<pf::Object>& object, pf::Point location) {
    if (auto d = delegate()) d->objectLongPressBegan(object, location);
}

void QVObjectInteractionFacade::objectLongPressEnded(const std::shared_ptr<pf::Object>& object, pf::Point location) {
    if (auto d = delegate()) d->objectLongPressEnded(object, location);
}

// --- The pipeline.

std::shared_ptr<pf::Object> QVObjectInteractionFacade::validatedObject(const std::shared_ptr<pf::Object>& object,
                                                                       const pf::Value& inputData) const {
    // Without a provider or a validator the object counts as valid and is returned unchanged.
    auto provider = validatorProvider_.lock();
    auto validator = provider ? provider->objectTransformationValidator() : nullptr;
    if (!validator || validator->isValidTransformedObject(object, inputData)) return object;
    auto replacement = validator->transformedObjectForInvalidObject(object, inputData);
    MVAssert(replacement, "A validator answers an object for every invalid object");
    return replacement;
}

// Runs once for each transformed object in a step. With A and B selected, a gesture brings Began
// for A and B, Active steps for both, then Ended for A and B, and the delegate is told for each
// call.
void QVObjectInteractionFacade::transformedObject(const std::shared_ptr<pf::Object>& object,
                                                  const std::shared_ptr<QVObjectTransformationInputData>& inputData) {
    MVParameterAssert(object && inputData, "object && inputData");
    const auto state = inputData->state().value();
    if (state == QVObjectTransformationEventStateBegan) transformationBegan_ = true;
    // Steps of a transformation that never began here are not written (see the header). The
    // Ended step reaches every selected object with one event: all of them are written.
    const bool ending = state == QVObjectTransformationEventStateEnded && endedEvent_.lock() == inputData->event();
    if (!transformationBegan_ && !ending) return;

    const pf::Value data(inputData);
    // Validation sees the copy before snapping, and a replacement from the validator is what gets
    // snapped.
    std::shared_ptr<pf::Object> result = validatedObject(object, data);
    if (snapper_) {
        // Conformance is demanded only when a snapper is set; otherwise objects pass without this
        // check.
        auto snappable = std::dynamic_pointer_cast<QVSnappableCopying>(result);
        MVParameterAssert(snappable, "result conforms to QVSnappableCopying");
        // The original may still be the plain quad a processor started with: the first step of
        // its first gesture hands on a transformable copy of it.
        MVParameterAssert(inputData->originalObject() && qv_isSnappableCopying(*inputData->originalObject()),
                          "originalObject conforms to QVSnappableCopying");
        // The validated result decides whether it may be snapped, not the original.
        if (snappable->snappingAllowed()) result = snapper_->snappedObjectForObject(result, data);
    }
    // Must precede the write, so that the delegate can prepare before the handler's objects
    // change.
    if (state == QVObjectTransformationEventStateBegan)
        if (auto d = delegate()) d->objectTransformationWillBegin();
    // Replaces by the original, so the handler has to find that object. If the handler is gone,
    // nothing is written but the delegate is still told the state.
    if (auto handler = objectsHandler_.lock()) handler->replaceObject(inputData->originalObject(), result);
    informDelegateAboutTransformationState(inputData->state());
    if (state == QVObjectTransformationEventStateEnded) {
        // From here on, steps are dropped until the next Began, except Ended steps that share the
        // event recorded below.
        transformationBegan_ = false;
        // Held weakly: once the event is destroyed, lock() gives null, so a later event at the
        // same address cannot be mistaken for it.
        endedEvent_ = inputData->event();
        // Comes last because the Ended step itself was still snapped with the state gathered
        // during the gesture.
        if (snapper_) snapper_->resetState();
    }
}

// Called after the write, so the delegate finds the new object in the handler. The will-begin call
// is not made here, as it has to come before the write.
void QVObjectInteractionFacade::informDelegateAboutTransformationState(QVObjectTransformationEventState state) {
    auto d = delegate();
    if (!d) return;
    switch (state.value()) {
        case QVObjectTransformationEventStateBegan: d->objectTransformationBegan(); break;
        case QVObjectTransformationEventStateActive: d->objectTransformed(); break;
        case QVObjectTransformationEventStateEnded: d->objectTransformationEnded(); break;
        // An unknown state fails the assertion, even though its step has already been written;
        // without a delegate it goes unnoticed.
        default: MVParameterAssert(false, "state"); break;
    }
}
