/*
 * Builds feature items from dictionaries and answers what an item derives from its place in the
 * tree. Reading picks the class, creates the object and runs its hooks in a fixed order around the
 * reading of the fields; the first error ends it. Key path, help topic, disabled state and editing
 * rights are computed by walking up the weak superitem links, so they follow the item when it
 * changes collection. Titles are different: their defaults are stored on first read. Setters wrap
 * their change in changeValue under the property's name, which is how observers hear of it.
 */
#include "app/feature/items/QVFeatureItem.h"

#include "MVKit/MVStringWithFormat.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/collections/QVFeatureItemMultiCollection.h"
#include "app/feature/model/QVFeatureReadContext.h"
#include "app/foundation/localization/QVError.h"
#include "platform/runtime/ClassRegistry.h"

void QVFeatureItem::describe(pf::ClassDescription<QVFeatureItem>& d) {
    // The accessors go through the public methods, so a read of "isDisabled" gives the effective
    // state and a write goes through the virtual setter. The entries from "feature" on have a
    // getter only, because they are derived or set by the owning collection.
    d.field(
         "isDisabled", [](const QVFeatureItem& item) { return item.isDisabled(); },
         [](QVFeatureItem& item, bool disabled) { item.setIsDisabled(disabled); })
        .field(
            "title", [](const QVFeatureItem& item) { return item.title(); },
            [](QVFeatureItem& item, std::string title) { item.setTitle(std::move(title)); })
        .field(
            "localizedTitle", [](const QVFeatureItem& item) { return item.localizedTitle(); },
            [](QVFeatureItem& item, std::string title) { item.setLocalizedTitle(std::move(title)); })
        .property("feature", [](const QVFeatureItem& item) { return item.feature(); })
        .property("keyPath", [](const QVFeatureItem& item) { return item.keyPath(); })
        .property("isEditable", [](const QVFeatureItem& item) { return item.isEditable(); })
        .property("isDeletable", [](const QVFeatureItem& item) { return item.isDeletable(); })
        .property("isMoveable", [](const QVFeatureItem& item) { return item.isMoveable(); });
}

namespace {

// Reads a dictionary's "type" as a class of the expected family.
pf::Result<const pf::Class*> qvFeatureItemClassFor(const pf::Dictionary& dictionary, const pf::Class& expected,
                                                   const QVFeatureReadContext& context) {
    const pf::Value& type = dictionary.get(pf::Value("type"));
    // An entry without a type is of the class the caller expects. A type that is not a string
    // leaves the name null, so it ends in the error below together with unknown names and classes
    // of another family.
    if (type.isNil()) return &expected;
    const std::string* name = type.asString();
    const pf::Class* found = name ? pf::ClassRegistry::find(*name) : nullptr;
    if (!found || !found->isSubclassOf(expected))
        return context.error(
            QVErrorCodeInvalidType,
            MVStringWithFormat("Given object class %s (type: %s), must be a subclass of %s",
                               found ? found->name().c_str() : "(null)",
                               name ? name->c_str() : type.description().c_str(), expected.name().c_str()));
    return found;
}

}  // namespace

pf::Result<std::shared_ptr<QVFeatureItem>> QVFeatureItem::itemFromDictionary(const pf::Value& dictionary,
                                                                             const pf::Class& expected,
                                                                             QVFeatureReadContext& context) {
    // Class names are looked up in the registry further down, so the item classes have to be
    // registered before that.
    QVFeatureRegisterClasses();
    const pf::Dictionary* entries = dictionary.asDictionary();
    if (!entries)
        return context.error(QVErrorCodeInvalidType, std::string("An item is written as a dictionary, not as a ") +
                                                         pf::Value::typeName(dictionary.type()));
    const std::string* key = entries->get(pf::Value("key")).asString();
    // Opened before the class lookup, so that errors from there on are reported within this item's
    // scope; it lasts until the method returns. A missing key, or one that is not a string, counts
    // as an empty key here.
    QVFeatureReadContext::ItemScope itemScope(context, key ? *key : std::string());
    auto cls = qvFeatureItemClassFor(*entries, expected, context);
    if (!cls) return cls.error();
    auto made = pf::Model::instantiate(**cls);
    if (!made) return context.error(QVErrorCodeInvalidType, made.error().localizedDescription());
    // The cast is unchecked: it relies on the class check above and on the caller passing an
    // expected class that is QVFeatureItem or derives from it.
    auto item = std::static_pointer_cast<QVFeatureItem>(std::move(made).value());
    if (auto status = item->prepareForReading(context); !status) return status.error();
    QVFeatureItem* raw = item.get();
    // Each subclass sees a key through readSpecialKey before the plain reading may take it. The
    // raw pointer is enough for the callback, since the local shared pointer keeps the item alive
    // during the call.
    auto status = context.readFields(*item, *entries, [raw, &context](const std::string& name, const pf::Value& value) {
        return raw->readSpecialKey(name, value, context);
    });
    if (!status) return status.error();
    // Runs last because checks that span several fields need all of them read.
    if (auto status = item->didReadDictionary(context); !status) return status.error();
    return item;
}

pf::Result<bool> QVFeatureItem::readSpecialKey(const std::string&, const pf::Value&, QVFeatureReadContext&) {
    return false;
}

pf::Status QVFeatureItem::prepareForReading(QVFeatureReadContext&) {
    return {};
}

pf::Status QVFeatureItem::didReadDictionary(QVFeatureReadContext&) {
    return {};
}

std::string QVFeatureItem::keyPath() const {
    std::string path = key();
    // Built from the leaf upwards: an item "Modes" starts as "Modes" and becomes "Tools.Modes" at
    // its superitem "Tools". The path is not stored, so a changed key or a new superitem shows at
    // the next call.
    for (auto parent = superitem(); parent; parent = parent->superitem()) path = parent->key() + "." + path;
    return path;
}

std::shared_ptr<QVFeatureItemCollection> QVFeatureItem::visualContainerItem() const {
    auto parent = superitem();
    if (!parent) return nullptr;
    auto grandparent = parent->superitem();
    // Looks just one level above the superitem. An item in a section of a multi-collection gets
    // the multi-collection; with any other grandparent, or none, it gets the superitem itself.
    if (grandparent && grandparent->isKindOfClass(QVFeatureItemMultiCollection::staticClass())) return grandparent;
    return parent;
}

std::optional<QVHelpTopic> QVFeatureItem::inheritedHelpTopic() const {
    if (helpTopic()) return helpTopic();
    if (auto parent = superitem()) return parent->inheritedHelpTopic();
    return std::nullopt;
}

bool QVFeatureItem::isDisabled() const {
    if (ownIsDisabled_) return true;
    // The container's isDisabled() asks its own container in turn, so a flag set further up
    // reaches the item. The walk follows visual containers: for an item in a section of a
    // multi-collection it goes on at the multi-collection, not at the section.
    auto container = visualContainerItem();
    return container && container->isDisabled();
}

void QVFeatureItem::setIsDisabled(bool disabled) {
    // Only the own flag changes here; clearing it leaves the item disabled while its container is.
    changeValue("isDisabled", [&] { ownIsDisabled_ = disabled; });
}

void QVFeatureItem::announceDisabledChange(const std::function<void()>& mutate) {
    changeValue("isDisabled", mutate);
}

bool QVFeatureItem::isEditable() const {
    auto parent = superitem();
    return parent && parent->supportsItemEditing();
}

bool QVFeatureItem::isDeletable() const {
    auto parent = superitem();
    // The order matters: isEditable() as defined here is true only with a superitem, so parent is
    // not dereferenced when it is null. An override that returns true must keep to that. An
    // override that returns false also rules out deleting and moving.
    return isEditable() && parent->supportsItemDeletion();
}

bool QVFeatureItem::isMoveable() const {
    auto parent = superitem();
    return isEditable() && parent->supportsItemReordering();
}

std::string QVFeatureItem::title() const {
    // Once stored, the default no longer follows the key. Setting the title to none clears it, and
    // the next read takes the key of that moment.
    if (!title_) title_ = key();
    return *title_;
}

void QVFeatureItem::setTitle(std::optional<std::string> title) {
    changeValue("title", [&] { title_ = std::move(title); });
}

std::string QVFeatureItem::localizedTitle() const {
    // Derived from title(), so this read may store the default title too. A later setTitle does
    // not touch a localized title already stored; setting that one to none has it looked up again.
    if (!localizedTitle_) localizedTitle_ = QVFeatureLocalizedTitle(title());
    return *localizedTitle_;
}

void QVFeatureItem::setLocalizedTitle(std::optional<std::string> localizedTitle) {
    changeValue("localizedTitle", [&] { localizedTitle_ = std::move(localizedTitle); });
}

void QVFeatureItem::setFeature(const std::shared_ptr<QVFeature>& feature) {
    // Setting the same feature again, or none on an item without one, notifies nobody.
    if (this->feature() == feature) return;
    changeValue("feature", [&] { feature_ = feature; });
}

std::vector<std::shared_ptr<QVFeatureItem>> QVFeatureItem::nonVolatileItemsInArray(
    const std::vector<std::shared_ptr<QVFeatureItem>>& items) {
    std::vector<std::shared_ptr<QVFeatureItem>> kept;
    // Null entries are dropped as well, so callers can use the result without checking.
    for (const auto& item : items)
        if (item && !item->isVolatile()) kept.push_back(item);
    return kept;
}

std::string QVFeatureItem::description() const {
    // Prints the key and not the title, as reading the title would store its default.
    return MVStringWithFormat("<%s: %p, key: %s>", className().c_str(), static_cast<const void*>(this), key().c_str());
}
