/*
 * Loads a menu screen, links its rows to the model and their sections, and keeps value rows in
 * step with the properties they point at. After loading, the rows are attached and checked first,
 * then bound; a failure in either step fails the load. Binding copies the target's value into the
 * row and then observes both sides, comparing values before each write so that a change does not
 * bounce back. The observations live in one list owned by the model, while their callbacks hold
 * rows and targets weakly.
 */
#include "app/menu/model/QVMenuModel.h"

#include <set>

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/menu/model/QVMenuActionItem.h"

pf::Result<std::shared_ptr<QVMenuModel>> QVMenuModel::modelNamed(const QVMTLLoader& loader, std::string_view name,
                                                                 const pf::Class& modelClass) {
    // The unchecked cast at the end relies on this: the loaded object has the class asked for, so
    // that class must be a QVMenuModel.
    MVParameterAssert(modelClass.isSubclassOf(QVMenuModel::staticClass()));
    // A menu file that cannot be read is refused, naming the file and the place; the callers say
    // so once and leave the menu as it is.
    auto model = loader.loadModelNamed(name, modelClass);
    if (!model.ok())
        return pf::Error(QVErrorDomain, QVErrorCodeInvalidData,
                         qv_errorCauseDescription(model.error()) + " (menu file " + std::string(name) + ")");
    return std::static_pointer_cast<QVMenuModel>(std::move(model).value());
}

pf::Status QVMenuModel::didLoad() {
    // Attaching comes first because the error messages of binding use the row's key path, which
    // needs the parent section.
    if (auto status = attachItems(); !status) return status;
    return bindItems();
}

pf::Status QVMenuModel::attachItems() {
    // The model must already be owned by a shared_ptr here, since the rows receive a weak
    // reference made from it.
    auto self = std::static_pointer_cast<QVMenuModel>(shared_from_this());
    // One set serves all sections, so "volume" in two different sections is a duplicate as well.
    std::set<std::string, std::less<>> keys;
    for (const auto& section : sections()) {
        if (!section) continue;
        section->setMenuModel(self);
        for (const auto& item : section->items()) {
            if (!item) continue;
            if (const auto& key = item->key()) {
                if (!keys.insert(*key).second)
                    return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, "Duplicate key found: " + *key);
            }
            item->setMenuModel(self);
            item->setParentSection(section);
            if (auto action = std::dynamic_pointer_cast<QVMenuActionItem>(item)) {
                // The handler is looked up on the object's runtime class, so a subclass can supply
                // it. Checking at load time makes a misspelt name fail here and not at the first
                // tap.
                auto handler = action->actionHandlerName();
                if (!handler || !objectClass().hasHandler(*handler))
                    return pf::Error(QVErrorDomain, QVErrorCodeInvalidData,
                                     "Menu must implement action action handler for item: " +
                                         action->key().value_or("(no key)"));
            }
        }
    }
    return {};
}


std::shared_ptr<QVMenuItem> QVMenuModel::itemWithKey(std::string_view key) const {
    std::shared_ptr<QVMenuItem> found;
    enumerateItems([&](const std::shared_ptr<QVMenuItem>& item, bool& stop) {
        if (item->key() && *item->key() == key) {
            found = item;
            stop = true;
        }
    });
    return found;
}

void QVMenuModel::enumerateItems(const ItemBlock& block) const {
    MVParameterAssert(block);
    bool stop = false;
    for (const auto& section : sections()) {
        if (!section) continue;
        for (const auto& item : section->items()) {
            if (!item) continue;
            block(item, stop);
            // The flag is read after the block returns, so the row that sets it is still handled
            // in full.
            if (stop) return;
        }
    }
}

void QVMenuModel::enumerateItemsWithValue(const ItemBlock& block) const {
    MVParameterAssert(block);
    // The caller's block gets the same stop flag, so setting it ends the whole walk.
    enumerateItems([&](const std::shared_ptr<QVMenuItem>& item, bool& stop) {
        if (dynamic_cast<QVMenuItemWithValue*>(item.get())) block(item, stop);
    });
}

// A path that cannot be followed gives null just like a missing path, and bindItem then leaves the
// row unbound without an error.
std::shared_ptr<pf::Object> QVMenuModel::targetObjectForItem(const QVMenuItemWithValue& item) const {
    const auto& path = item.targetObjectKeyPath();
    if (!path || path->empty()) return nullptr;
    auto value = valueForKeyPath(*path);
    if (!value) return nullptr;
    return value->asObject();
}

std::optional<std::string> QVMenuModel::targetValueKeyPathForItem(const QVMenuItemWithValue& item) const {
    // A path that is present but empty is returned as it is, without falling back to the key;
    // bindItem refuses it.
    if (item.targetValueKeyPath()) return item.targetValueKeyPath();
    if (const auto* menuItem = dynamic_cast<const QVMenuItem*>(&item)) return menuItem->key();
    return std::nullopt;
}

pf::Status QVMenuModel::bindItems() {
    // Dropping the old observations first keeps a repeated call from binding a row twice.
    bindings_.clear();
    pf::Status result;
    enumerateItemsWithValue([&](const std::shared_ptr<QVMenuItem>& item, bool& stop) {
        auto status = bindItem(item, dynamic_cast<QVMenuItemWithValue&>(*item));
        if (!status) {
            result = status;
            stop = true;
        }
    });
    // Binding is all or nothing: if the third row fails, the observations of the first two are
    // dropped too, though those rows keep the values they took.
    if (!result) bindings_.clear();
    return result;
}

pf::Status QVMenuModel::bindItem(const std::shared_ptr<QVMenuItem>& item, QVMenuItemWithValue& valueItem) {
    auto target = targetObjectForItem(valueItem);
    if (!target) return {};
    auto name = targetValueKeyPathForItem(valueItem);
    if (!name || name->empty())
        return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, "The menu item " + item->keyPath() + " names no target property");
    auto current = target->valueForKey(*name);
    if (!current) return current.error();
    // The row takes the target's value first: a value of another kind fails the load.
    if (auto status = valueItem.setItemValue(*current); !status)
        return pf::Error(QVErrorDomain, QVErrorCodeInvalidData,
                                "The menu item " + item->keyPath() + " cannot show " + *name + ": " +
                                    status.error().localizedDescription());

    // The callbacks are stored in this model, which owns the rows through its sections; a strong
    // row pointer would outlive its need, and a strong target pointer would keep the target alive
    // as long as the screen.
    std::weak_ptr<QVMenuItem> weakItem = item;
    std::weak_ptr<pf::Object> weakTarget = target;
    const std::string key = *name;
    // Target to row.
    bindings_.push_back(qv_observe(*target, key, [weakItem, key](const pf::Value&, const pf::Value& newValue) {
        auto strongItem = weakItem.lock();
        if (!strongItem) return;
        auto& row = dynamic_cast<QVMenuItemWithValue&>(*strongItem);
        // Ends the round trip when the row started the change: the target was just set to the
        // row's value, so nothing is left to do.
        if (row.itemValue() == newValue) return;
        if (auto status = row.setItemValue(newValue); !status)
            MVLogError("The menu item %s cannot show %s: %s", strongItem->keyPath().c_str(), key.c_str(),
                       status.error().localizedDescription().c_str());
    }));
    // Row to target.
    bindings_.push_back(qv_observe(*item, "itemValue", [weakTarget, key](const pf::Value&, const pf::Value& newValue) {
        auto strongTarget = weakTarget.lock();
        if (!strongTarget) return;
        auto current = strongTarget->valueForKey(key);
        // The same check for the other direction. If the target goes from 1 to 2, the row is set
        // to 2, this callback runs, finds 2 in the target and stops.
        if (current && *current == newValue) return;
        if (auto status = strongTarget->setValueForKey(newValue, key); !status)
            MVLogError("Could not set %s of %s: %s", key.c_str(), strongTarget->className().c_str(),
                       status.error().localizedDescription().c_str());
    }));
    return {};
}

void QVMenuModel::describe(pf::ClassDescription<QVMenuModel>&) {}
