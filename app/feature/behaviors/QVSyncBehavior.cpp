/*
 * Carries changes from the objects behind a feature's items to those items, and from the image
 * processor's input model to the delegate and the event bus. Setting a delegate attaches:
 * observers for the items are registered first, those for the processor second, and all go into
 * one list so that detaching ends them together. The delegate supplies both the target objects and
 * the processor, so it must be in place before attaching. Callbacks hold the behaviour weakly and
 * look the delegate up anew at each change, which also requires the instance to be owned by a
 * shared_ptr.
 */
#include "app/feature/behaviors/QVSyncBehavior.h"

#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "MVKit/MVVector.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/items/QVFeatureColorItem.h"
#include "app/feature/items/QVFeatureSelectableItem.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/items/QVPropertyRange.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVValueAdjustedEvent.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "platform/graphics/Color.h"

std::shared_ptr<QVSyncBehavior> QVSyncBehavior::make(std::shared_ptr<QVFeature> model) {
    return std::make_shared<QVSyncBehavior>(std::move(model));
}

QVSyncBehavior::QVSyncBehavior(std::shared_ptr<QVFeature> model) : model_(std::move(model)) {}

void QVSyncBehavior::attachToModel() {
    // Adds to the observers already held without checking for them, so a caller that may be
    // attached already goes through reattachToModel, which detaches first.
    addKeyValueObservers();
}

void QVSyncBehavior::detachFromModel() {
    for (auto& observation : observations_) observation.remove();
    observations_.clear();
}

void QVSyncBehavior::reattachToModel() {
    detachFromModel();
    attachToModel();
}

void QVSyncBehavior::setDelegate(const std::shared_ptr<QVSyncBehaviorDelegate>& delegate) {
    // hasDelegate_ remembers that a delegate was set even after the weak reference has expired. A
    // new delegate arriving then still causes the old one's observers to be removed before its own
    // are added.
    if (hasDelegate_ && delegate_.lock() == delegate) return;
    if (!hasDelegate_ && !delegate) return;
    if (hasDelegate_) detachFromModel();
    // Stored before attaching, since registration asks the delegate for each target object and for
    // the processor.
    delegate_ = delegate;
    hasDelegate_ = delegate != nullptr;
    if (delegate) attachToModel();
}

std::string QVSyncBehavior::keyPathFromPrefix(std::string_view prefix, std::string_view suffix) {
    return qv_keyPathWithPrefix(prefix, suffix);
}

void QVSyncBehavior::addKeyValueObservers() {
    addKeyValueObserversForFeatureModel();
    addKeyValueObserversForImageProcessorInputModel();
}

void QVSyncBehavior::addKeyValueObserversForFeatureModel() {
    // Without a feature there are no items to follow, but the processor's keys are still observed.
    if (!model_) return;
    model_->enumerateItemsWithBlock([this](const QVFeatureItemPtr& item, bool&) {
        auto collection = std::dynamic_pointer_cast<QVFeatureItemCollection>(item);
        // The two tests are independent: a one-of-many collection with both key paths gets two
        // observers, one for its selection and one for its value.
        if (collection && collection->isOneOfManyCollection() && collection->targetObjectItemKeyPath())
            addKeyValueObserverForItemCollection(collection);
        if (item->targetObjectValueKeyPath()) addKeyValueObserverForItemWithValue(item);
    });
}

std::shared_ptr<pf::Object> QVSyncBehavior::checkedTargetObject(const QVFeatureItem& item, const std::string& keyPath) {
    MVParameterAssert(!keyPath.empty(), "item must have an associated target object value key path");
    auto delegate = delegate_.lock();
    // An expired delegate gives a null target, which fails the same check as a missing key. The
    // callers can therefore dereference the result without a test of their own.
    std::shared_ptr<pf::Object> targetObject = delegate ? delegate->targetObjectForFeatureItem(item) : nullptr;
    // Only a single key whose getter the target has: a dotted path is refused even when valid.
    const bool answers = targetObject && keyPath.find('.') == std::string::npos && targetObject->respondsTo(keyPath);
    MVParameterAssert(answers, "Target object doesn't implement the keyPath '%s'", keyPath.c_str());
    return targetObject;
}

void QVSyncBehavior::addKeyValueObserverForItemCollection(const std::shared_ptr<QVFeatureItemCollection>& collection) {
    const std::string keyPath = collection->targetObjectItemKeyPath().value_or("");
    auto targetObject = checkedTargetObject(*collection, keyPath);
    std::weak_ptr<QVSyncBehavior> weak = weak_from_this();
    // The callback holds the collection strongly but the behaviour weakly, because the behaviour
    // owns the observations and a strong reference back would be a cycle. The initial report
    // brings the selection in line with the target when attaching.
    observations_.push_back(
        qv_observeWithInitial(*targetObject, keyPath, [weak, collection](const pf::Value&, const pf::Value& value) {
            if (auto self = weak.lock()) self->valueChangedOnItemCollection(collection, value);
        }));
}

void QVSyncBehavior::addKeyValueObserverForItemWithValue(const std::shared_ptr<QVFeatureItem>& item) {
    const std::string keyPath = item->targetObjectValueKeyPath().value_or("");
    auto targetObject = checkedTargetObject(*item, keyPath);
    std::weak_ptr<QVSyncBehavior> weak = weak_from_this();
    observations_.push_back(
        qv_observeWithInitial(*targetObject, keyPath, [weak, item](const pf::Value&, const pf::Value& value) {
            if (auto self = weak.lock()) self->valueChangedOnItemWithValue(item, value);
        }));
}

// A colour item is set from the reported value itself. For any other item the report is only a
// signal, and the value to present is read afresh from the target object.
void QVSyncBehavior::valueChangedOnItemWithValue(const std::shared_ptr<QVFeatureItem>& item,
                                                 const pf::Value& newValue) {
    if (auto colorItem = std::dynamic_pointer_cast<QVFeatureColorItem>(item)) {
        // Nil, null and plain numbers end here, so the item keeps the colour it had.
        if (!newValue.isStruct()) return;
        if (newValue.structValue<pf::Color>()) {
            colorItem->setPresentableColor(newValue);
        } else if (auto v4 = newValue.structValue<MVVector4>()) {
            // Colours may also be stored as vectors: the fourth component becomes the alpha, and a
            // vector of three is taken as opaque, so (0.2, 0.4, 0.6) becomes rgba(0.2, 0.4, 0.6,
            // 1).
            colorItem->setPresentableColor(pf::Value::fromStruct(pf::Color::rgba(v4->x, v4->y, v4->z, v4->w)));
        } else if (auto v3 = newValue.structValue<MVVector3>()) {
            colorItem->setPresentableColor(pf::Value::fromStruct(pf::Color::rgba(v3->x, v3->y, v3->z, 1)));
        } else {
            MVAssert(false, "Invalid type of color: %s", std::string(newValue.structEncoding()).c_str());
        }
        return;
    }
    auto delegate = delegate_.lock();
    std::shared_ptr<pf::Object> targetObject = delegate ? delegate->targetObjectForFeatureItem(*item) : nullptr;
    // Unlike at registration, a missing target is no error here: the delegate may have gone since,
    // and the item then keeps its last value.
    if (!targetObject) return;
    item->setPresentableValue(
        qv_presentableValueForKeyPath(*targetObject, item->targetObjectValueKeyPath().value_or("")));
}

namespace {
bool isUnofferedMemberOfItemsEnumeration(const QVFeatureItemCollection& collection, const pf::Value& value) {
    // A member of the enumeration the items choose from that no item offers is a state the screen
    // reaches by itself (a dual mask at none, before a shape is chosen, or covering the whole
    // photo): the list shows none selected, as for no value. Anything else is a value the model
    // does not know.
    if (!value.isStruct()) return false;
    for (const auto& item : collection.items())
        if (auto selectable = std::dynamic_pointer_cast<QVFeatureSelectableItem>(item)) {
            // Types are compared by struct encoding, and one selectable item of the same type is
            // enough. This relies on the caller having found no item with the value itself. If the
            // items hold values 1 and 2 of some type, a 0 of that type gives true, while a plain
            // number is turned away above and gives false.
            const pf::Value held = selectable->selectableValue();
            if (held.isStruct() && held.structEncoding() == value.structEncoding()) return true;
        }
    return false;
}
}  // namespace

void QVSyncBehavior::valueChangedOnItemCollection(const std::shared_ptr<QVFeatureItemCollection>& collection,
                                                  const pf::Value& newValue) {
    // Null and nil both mean no value. Folding them into nil lets the lookup and the warning test
    // below treat them alike.
    const pf::Value value = newValue.isNull() ? pf::Value() : newValue;
    QVFeatureItemPtr subitem = collection->selectableItemWithValue(value);
    // Also runs when nothing matched, which sets the representative to null. It comes before the
    // delegate is told, so the delegate finds the collection already updated.
    if (collection->updateRepresentativeItemOnSubItemSelection()) collection->setRepresentativeItem(subitem);
    auto delegate = delegate_.lock();
    if (subitem) {
        if (delegate) delegate->syncBehaviorSubitemSelected(*this, subitem);
        return;
    }
    // The delegate hears of a deselection for every value without an item, nil included; the log
    // warning is kept for values that neither test below accounts for.
    if (delegate) delegate->syncBehaviorSubitemDeselectedInCollection(*this, collection);
    if (value.isNil() || isUnofferedMemberOfItemsEnumeration(*collection, value)) return;
    MVLogWarning("target object key %s changed to a value %s that has no corresponding UI element",
                 collection->targetObjectItemKeyPath().value_or("").c_str(), value.description().c_str());
}

void QVSyncBehavior::addKeyValueObserversForImageProcessorInputModel() {
    auto delegate = delegate_.lock();
    std::shared_ptr<MVImageProcessor> processor = delegate ? delegate->imageProcessorForSyncBehavior(*this) : nullptr;
    // A delegate must have a processor to give, whereas a missing feature is accepted. A processor
    // without input model keys is accepted too and adds no observers.
    MVParameterAssert(processor, "delegate must return a valid image processor");
    const MVKeySet* keys = processor->classInputModelPropertyKeys();
    if (!keys) return;
    const std::string base;
    for (const std::string& key : *keys) {
        const std::string keyPath = keyPathFromPrefix(base, key);
        addValueChangedObserverForProcessor(*processor, keyPath);
        // A key holding a model: its fields are observed too, one level down.
        if (const pf::Class* modelClass = qv_classOfProperty(processor->objectClass(), key)) {
            // The keys come as generic values, and an entry that is not a string is passed over.
            for (const pf::Value& field : qv_observablePropertyKeys(*modelClass))
                if (const std::string* name = field.asString())
                    addValueChangedObserverForProcessor(*processor, keyPathFromPrefix(keyPath, *name));
        }
    }
}

// The initial report takes the same route as a later change, so attaching already calls the
// delegate for each key path and posts an event for each one that holds a number.
void QVSyncBehavior::addValueChangedObserverForProcessor(MVImageProcessor& processor, const std::string& keyPath) {
    std::weak_ptr<QVSyncBehavior> weak = weak_from_this();
    observations_.push_back(qv_observeWithInitial(
        processor, keyPath, [weak, keyPath](const pf::Value& oldValue, const pf::Value& newValue) {
            auto self = weak.lock();
            if (!self) return;
            if (auto delegate = self->delegate_.lock())
                delegate->syncBehaviorProcessorValueChanged(*self, keyPath, oldValue, newValue);
            // Values that are not numbers reach the delegate alone. The post does not depend on
            // the delegate: it goes out even when the delegate has expired, and after the call to
            // it otherwise.
            if (newValue.isNumber())
                QVEventBus::post(QVValueAdjustedEvent::valueOf(keyPath, static_cast<double>(newValue.floatValue())));
        }));
}
