/*
 * Keeps a bounded selection over a mirrored list of objects, driven from three sides: change
 * notifications of the provider, taps and long presses on the canvas, and direct calls. Provider
 * changes edit the mirror first or last, depending on the case, because the selection primitives
 * demand that an object be in the mirror while its selection changes. Selecting and deselecting,
 * from whichever side, end in two primitives that wrap the queue change in delegate calls and in a
 * notification for "hasSelectedObjects". Since those calls run synchronously and may re-enter, the
 * code works on snapshots, holds itself alive and looks positions up again after a callback.
 */
#include "app/interaction/selection/QVObjectSelectionBehavior.h"

#include <algorithm>

#include "MVEngine/view/MVView.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVBoundedQueue.h"
#include "app/interaction/objects/QVObjectProtocols.h"
#include "platform/ui/input/LongPressGestureRecognizer.h"
#include "platform/ui/input/PanGestureRecognizer.h"
#include "platform/ui/input/TapGestureRecognizer.h"

// Recognizers are added here and not in the constructor because addGestureRecognizers calls
// shared_from_this, which works only once a shared_ptr owns the object.
std::shared_ptr<QVObjectSelectionBehavior> QVObjectSelectionBehavior::make(const std::shared_ptr<MVView>& mvView,
                                                                           std::size_t limit) {
    auto behavior = std::make_shared<QVObjectSelectionBehavior>(mvView, limit);
    behavior->addGestureRecognizers();
    return behavior;
}

QVObjectSelectionBehavior::QVObjectSelectionBehavior(std::shared_ptr<MVView> mvView, std::size_t limit)
    : mvView_(std::move(mvView)) {
    MVParameterAssert(mvView_, "The canvas must be given");
    selectedObjects_ = MVBoundedQueue::withMaximalCapacity(limit);
}

QVObjectSelectionBehavior::~QVObjectSelectionBehavior() {
    // The recognizers are null when the object was constructed directly and not through make. The
    // canvas is held strongly, so it still exists at this point.
    if (tap_) mvView_->removeGestureRecognizer(tap_.get());
    if (longPress_) mvView_->removeGestureRecognizer(longPress_.get());
}

void QVObjectSelectionBehavior::describe(pf::ClassDescription<QVObjectSelectionBehavior>& d) {
    qv_describeInteraction(d);
    d.property("hasSelectedObjects", &QVObjectSelectionBehavior::hasSelectedObjects);
}

void QVObjectSelectionBehavior::addGestureRecognizers() {
    // The handlers capture this weak pointer because the behaviour owns the recognizers: a strong
    // capture would close a cycle, and the destructor that takes them off the canvas would not
    // run. Locking it inside a handler also keeps the behaviour alive until the handler returns.
    std::weak_ptr<QVObjectSelectionBehavior> weak = std::static_pointer_cast<QVObjectSelectionBehavior>(shared_from_this());
    tap_ = pf::TapGestureRecognizer::make();
    tap_->addTarget(shared_from_this(), [weak](pf::GestureRecognizer& r) {
        auto self = weak.lock();
        if (!self || self->ignoreUserGestures_ || r.state() != pf::GestureRecognizerState::Recognized) return;
        self->tapAtLocation(self->contentLocationOf(r));
    });
    tap_->setDelegate(weak);
    mvView_->addGestureRecognizer(tap_);
    longPress_ = pf::LongPressGestureRecognizer::make();
    longPress_->addTarget(shared_from_this(), [weak](pf::GestureRecognizer& r) {
        auto self = weak.lock();
        if (!self || self->ignoreUserGestures_) return;
        // The state is passed on unfiltered, unlike for the tap; longPressAtLocation picks out the
        // ones it reports.
        self->longPressAtLocation(self->contentLocationOf(r), r.state());
    });
    longPress_->setDelegate(weak);
    mvView_->addGestureRecognizer(longPress_);
}

std::vector<std::shared_ptr<pf::GestureRecognizer>> QVObjectSelectionBehavior::gestureRecognizers() const {
    return {tap_, longPress_};
}

std::size_t QVObjectSelectionBehavior::selectionLimit() const {
    return selectedObjects_->maximalCapacity();
}

std::shared_ptr<QVFeatureInteraction> QVObjectSelectionBehavior::interaction() const {
    // The recognizers are read on the first call and kept from then on, so that call has to come
    // after addGestureRecognizers; an earlier one would store two null recognizers for good.
    if (!interaction_) interaction_ = QVFeatureInteraction::make(0, gestureRecognizers());
    return interaction_;
}

pf::Point QVObjectSelectionBehavior::contentLocationOf(const pf::GestureRecognizer& recognizer) const {
    const auto view = mvView_->viewForContentCoordinates();
    // The recognizer reports view points, while objects are hit-tested in content pixels: (10, 20)
    // at a scale factor of 2 becomes (20, 40).
    return recognizer.locationInView(view.get()) * mvView_->contentScaleFactor();
}

// --- The provider and its mirror.

void QVObjectSelectionBehavior::setObjectsProvider(const std::shared_ptr<QVProcessorObjectsProvider>& provider) {
    // Setting the same provider again keeps the selection, which a fresh observation would wipe.
    // Null is let through even if the old provider has already gone, so that the mirror it left
    // behind is still emptied.
    if (provider && provider == objectsProvider_.lock()) return;
    std::shared_ptr<pf::Object> observed;
    if (provider) {
        observed = std::dynamic_pointer_cast<pf::Object>(provider);
        // Checked ahead of any change, while the previous provider is still being followed.
        MVParameterAssert(observed, "An objects provider must be observable");
    }
    // The previous provider is no longer followed, whatever comes next.
    providerObservation_.remove();
    // Has to be set before observe is called below: the initial notification runs objectsUpdated,
    // which locks this pointer and asserts that it is there.
    objectsProvider_ = provider;
    if (!provider) {
        removeAllObjects();
        return;
    }
    // The initial notification replaces the whole mirror with the new provider's list.
    providerObservation_ = observed->observe("objects", pf::ObservingOptions::Initial | pf::ObservingOptions::New,
                                             [this](const pf::KeyValueChange& change) { objectsUpdated(change); });
}

void QVObjectSelectionBehavior::objectsUpdated(const pf::KeyValueChange& change) {
    auto provider = objectsProvider_.lock();
    MVParameterAssert(provider, "Changes come from an objects provider");
    // Delegate calls made while the change is applied may drop the last outside reference to this
    // behaviour; this one keeps it alive until the method ends.
    auto keep = shared_from_this();
    auto selectableObject = [](const std::shared_ptr<pf::Object>& object) {
        MVAssert(object && qv_isSelectableObject(*object), "Objects of a provider must be selectable");
        return object;
    };
    switch (change.kind) {
        case pf::KeyValueChange::Kind::Setting: {
            removeAllObjects();
            const pf::Array* list = change.newValue.asArray();
            // A new value that is not an array leaves the mirror and the selection empty.
            if (!list) break;
            for (std::size_t i = 0; i < list->size(); ++i) insertObjectAtIndex(selectableObject((*list)[i].asObject()), i);
            break;
        }
        case pf::KeyValueChange::Kind::Insertion: {
            // The objects are taken from the provider's current list, and the indexes refer to
            // that list after the change. With [a, d] mirrored and [a, b, c, d] now provided, the
            // indexes 1 and 2 put b at 1 and then c at 2, so ascending order makes each position
            // right when it is reached.
            const auto now = provider->objects();
            for (std::size_t index : change.indexes) {
                MVParameterAssert(index < now.size(), "An inserted index lies in the list");
                insertObjectAtIndex(selectableObject(now[index]), index);
            }
            break;
        }
        case pf::KeyValueChange::Kind::Removal: {
            const auto indexes = change.indexes.indexes();
            // Removal runs from the highest index down so that the remaining indexes stay valid.
            // Taking 1 and 2 out of [a, b, c, d] removes c and then b; the other way round, b
            // would go first and index 2 would then hit d.
            for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) removeObjectAtIndex(*it);
            break;
        }
        case pf::KeyValueChange::Kind::Replacement: {
            const auto now = provider->objects();
            for (std::size_t index : change.indexes) {
                MVParameterAssert(index < now.size(), "A replaced index lies in the list");
                replaceObjectAtIndex(index, selectableObject(now[index]));
            }
            break;
        }
    }
}

bool QVObjectSelectionBehavior::isAmongObjects(const pf::Object& object) const {
    // Membership goes by isEqual and not by pointer, so a type that defines equality by value is
    // matched by value here and in selectedIndexOf.
    return std::any_of(allObjects_.begin(), allObjects_.end(), [&](const auto& o) { return o->isEqual(object); });
}

std::size_t QVObjectSelectionBehavior::selectedIndexOf(const pf::Object& object) const {
    const auto& queue = selectedObjects_->queue();
    for (std::size_t i = 0; i < queue.size(); ++i) {
        auto selected = queue[i].asObject();
        if (selected && selected->isEqual(object)) return i;
    }
    return MVQueue::NotFound;
}

void QVObjectSelectionBehavior::insertObjectAtIndex(const std::shared_ptr<pf::Object>& object, std::size_t index) {
    // Two equal objects could not be told apart by the equality lookups, so selecting one would
    // make both count as selected.
    MVParameterAssert(!isAmongObjects(*object), "Provided object is already among objects.");
    MVParameterAssert(index <= allObjects_.size(), "The index lies in the list or right after it");
    // The object enters the mirror before it may be selected, because selectDeselectedObject
    // asserts that it is there.
    allObjects_.insert(allObjects_.begin() + static_cast<std::ptrdiff_t>(index), object);
    selectAddedObjectIfRequired(object);
}

void QVObjectSelectionBehavior::selectAddedObjectIfRequired(const std::shared_ptr<pf::Object>& object) {
    // Automatic selection respects the limit as well: with a limit of 1 and three objects added in
    // turn, each one displaces the one before, and the last stays selected.
    if (selectAddedObjects_ && !qv_noAutomaticSelectionUponInsertion(*object)) selectDeselectedObject(object);
}

void QVObjectSelectionBehavior::removeObjectAtIndex(std::size_t index) {
    MVParameterAssert(index < allObjects_.size(), "The index lies in the list");
    // A copy of the pointer, not a reference into the vector: the callbacks below may change the
    // vector, and the object must outlive its entry.
    const auto object = allObjects_[index];
    // Deselection comes before the erase, since deselectSelectedObject asserts that the object is
    // still in the mirror.
    if (selectedIndexOf(*object) != MVQueue::NotFound) deselectSelectedObject(object);
    // The delegate may have changed the mirror meanwhile: the object is taken out where it is now.
    auto it = std::find(allObjects_.begin(), allObjects_.end(), object);
    if (it != allObjects_.end()) allObjects_.erase(it);
}

void QVObjectSelectionBehavior::replaceObjectAtIndex(std::size_t index, const std::shared_ptr<pf::Object>& object) {
    MVParameterAssert(index < allObjects_.size(), "The index lies in the list");
    const auto old = allObjects_[index];
    if (old == object) return;
    const std::size_t selectedIndex = selectedIndexOf(*old);
    // The new object takes over the old one's place in the queue and so its age: with [a, b]
    // selected, replacing a by c gives [c, b], and c is the next to be displaced. The count does
    // not change, so no "hasSelectedObjects" notification is needed.
    if (selectedIndex != MVQueue::NotFound) selectedObjects_->replaceObjectAtIndex(selectedIndex, pf::Value(object));
    allObjects_[index] = object;
}

void QVObjectSelectionBehavior::removeAllObjects() {
    // Must run while the mirror is still filled, as each deselection checks membership there.
    deselectAllObjects();
    // A delegate may have selected something during the callbacks above; whatever is left in the
    // queue is dropped here without further delegate calls.
    changeValue("hasSelectedObjects", [&] { selectedObjects_->removeAllObjects(); });
    allObjects_.clear();
}

// --- Selection.

std::vector<std::shared_ptr<pf::Object>> QVObjectSelectionBehavior::objects() const {
    std::vector<std::shared_ptr<pf::Object>> out;
    for (const auto& value : selectedObjects_->queue()) out.push_back(value.asObject());
    return out;
}

std::vector<std::shared_ptr<pf::Object>> QVObjectSelectionBehavior::deselectedObjects() const {
    std::vector<std::shared_ptr<pf::Object>> out;
    // Walks the mirror, so the result keeps the provider's order and its last element is still the
    // front-most.
    for (const auto& object : allObjects_)
        if (selectedIndexOf(*object) == MVQueue::NotFound) out.push_back(object);
    return out;
}

bool QVObjectSelectionBehavior::hasSelectedObjects() const {
    return selectedObjects_->count() > 0;
}

bool QVObjectSelectionBehavior::isSelectedObject(const std::shared_ptr<pf::Object>& object) const {
    // Null and unknown objects are refused here, which also covers selectObject and
    // deselectObject, since both ask this method first.
    MVParameterAssert(object && isAmongObjects(*object), "Provided object is not among objects.");
    return selectedIndexOf(*object) != MVQueue::NotFound;
}

void QVObjectSelectionBehavior::selectObject(const std::shared_ptr<pf::Object>& object) {
    if (!isSelectedObject(object)) selectDeselectedObject(object);
}

void QVObjectSelectionBehavior::deselectObject(const std::shared_ptr<pf::Object>& object) {
    if (isSelectedObject(object)) deselectSelectedObject(object);
}

void QVObjectSelectionBehavior::deselectAllObjects() {
    // The loop runs over the copy that objects() returns, because each pass takes an element out
    // of the queue itself.
    for (const auto& object : objects()) deselectSelectedObject(object);
}

void QVObjectSelectionBehavior::selectDeselectedObject(const std::shared_ptr<pf::Object>& object) {
    MVParameterAssert(object && selectedIndexOf(*object) == MVQueue::NotFound,
                      "Provided object is already among selected objects.");
    MVParameterAssert(isAmongObjects(*object), "Provided object is not among objects.");
    auto keep = shared_from_this();
    // Room is made before the new object is announced. With a limit of 2 and [a, b] selected,
    // choosing c first sends both deselection calls for a, then both selection calls for c, and
    // leaves [b, c]. With a limit of 1, observers of "hasSelectedObjects" are notified of the
    // empty state in between.
    if (selectedObjects_->count() >= selectedObjects_->maximalCapacity())
        deselectSelectedObject(selectedObjects_->firstObject().asObject());
    // Locked once for the pair of calls, so the delegate that hears of the coming change also
    // hears of its completion, even if another one is set or the owner lets go in between.
    auto delegate = delegate_.lock();
    if (delegate) delegate->objectWillBeSelected(object);
    changeValue("hasSelectedObjects", [&] { selectedObjects_->pushObject(pf::Value(object)); });
    if (delegate) delegate->objectSelected(object);
}

void QVObjectSelectionBehavior::deselectSelectedObject(const std::shared_ptr<pf::Object>& object) {
    MVParameterAssert(object && selectedIndexOf(*object) != MVQueue::NotFound,
                      "Provided object is not among selected objects.");
    MVParameterAssert(isAmongObjects(*object), "Provided object is not among objects.");
    auto keep = shared_from_this();
    auto delegate = delegate_.lock();
    if (delegate) delegate->objectWillBeDeselected(object);
    changeValue("hasSelectedObjects", [&] {
        // The index is looked up only now because objectWillBeDeselected may have altered the
        // queue; a position found earlier could point at another object or past the end.
        const std::size_t index = selectedIndexOf(*object);
        if (index == MVQueue::NotFound) return;
        // The queue is edited as a copy and set back whole, which allows taking an element from
        // the middle and keeps the others in order of age.
        std::deque<pf::Value> queue = selectedObjects_->queue();
        queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(index));
        selectedObjects_->setQueue(std::move(queue));
    });
    if (delegate) delegate->objectDeselected(object);
}

void QVObjectSelectionBehavior::toggleObject(const std::shared_ptr<pf::Object>& object) {
    if (selectedIndexOf(*object) != MVQueue::NotFound)
        deselectSelectedObject(object);
    else
        selectDeselectedObject(object);
}

// --- Gestures.

std::shared_ptr<pf::Object> QVObjectSelectionBehavior::frontObjectFromObjects(
    const std::vector<std::shared_ptr<pf::Object>>& objects, pf::Point location) {
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        if (*it && qv_objectContainsPoint(**it, location)) return *it;
    return nullptr;
}

void QVObjectSelectionBehavior::tapAtLocation(pf::Point location) {
    // The search covers selected and deselected objects alike, so where objects overlap only the
    // front-most one is toggled, and those beneath it keep their state.
    if (auto object = frontObjectFromObjects(allObjects_, location))
        toggleObject(object);
    else
        deselectAllObjects();
}

void QVObjectSelectionBehavior::longPressAtLocation(pf::Point location, pf::GestureRecognizerState state) {
    // This list is ordered by age of selection, not by position on the canvas, so a search in it
    // finds the most recently selected object under the finger. If b lies in front of a and a was
    // selected after b, the mode for selected objects finds a, while the mode for all objects
    // finds b.
    const auto selected = objects();
    const auto deselected = deselectedObjects();
    std::shared_ptr<pf::Object> object;
    switch (longPressMode_) {
        case QVObjectSelectionLongPressModeSelected:
            object = frontObjectFromObjects(selected, location);
            break;
        case QVObjectSelectionLongPressModeDeselected:
            object = frontObjectFromObjects(deselected, location);
            break;
        case QVObjectSelectionLongPressModeSelectedThenDeselected:
            object = frontObjectFromObjects(selected, location);
            if (!object) object = frontObjectFromObjects(deselected, location);
            break;
        case QVObjectSelectionLongPressModeDeselectedThenSelected:
            object = frontObjectFromObjects(deselected, location);
            if (!object) object = frontObjectFromObjects(selected, location);
            break;
        case QVObjectSelectionLongPressModeAll:
            object = frontObjectFromObjects(allObjects_, location);
            break;
        // A mode without a search leaves the object null; the delegate is still told of the press
        // and its location.
        default:
            break;
    }
    auto delegate = delegate_.lock();
    if (!delegate) return;
    // The object is searched for anew at each state, so the one reported at the end can differ
    // from the one at the beginning if the finger or the objects have moved. States other than
    // these two are not reported.
    if (state == pf::GestureRecognizerState::Ended)
        delegate->objectLongPressEnded(object, location);
    else if (state == pf::GestureRecognizerState::Began)
        delegate->objectLongPressBegan(object, location);
}

bool QVObjectSelectionBehavior::gestureRecognizerShouldRecognizeSimultaneously(pf::GestureRecognizer& recognizer,
                                                                               pf::GestureRecognizer& other) {
    if (!recognizeLongPressAndPan_) return false;
    auto isPan = [](pf::GestureRecognizer& r) { return dynamic_cast<pf::PanGestureRecognizer*>(&r) != nullptr; };
    // Tested both ways round because the long press may be passed as either argument. A pair that
    // involves the tap, or two recognizers of which neither is this long press, gets false.
    return (&recognizer == longPress_.get() && isPan(other)) || (&other == longPress_.get() && isPan(recognizer));
}
