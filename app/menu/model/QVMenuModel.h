#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/models/QVMTLLoader.h"
#include "app/menu/model/QVMenuItemWithValue.h"
#include "app/menu/model/QVMenuSection.h"
#include "platform/runtime/Model.h"
#include "platform/runtime/Observation.h"

// One settings-menu screen: its sections of rows, read from the screen's menu file by the model
// loader. A screen that needs targets, actions or behaviour of its own has a subclass, which
// offers its collaborators as properties and its actions as handlers of the class.
//
// Once its values are read the model takes its sections in: it becomes every row's `menuModel`
// and every row's section its `parentSection`, and a key used by two rows of one screen (also in
// two sections) is an error ("Duplicate key found: <key>"); rows without key may repeat. Then it
// binds its value rows to their targets, both ways: a row whose `targetObjectKeyPath` reaches an
// object shows that object's property at once and follows it, and a change of the row is written
// to the property. Each side acts only on a real change, so a change crosses once and there is
// no echo. The model keeps the observations of its bindings and ends them when it goes, so a
// screen that is closed leaves nothing behind on the long-lived settings objects.
//
// Subclasses that adjust rows override didLoad, call this one first and work on the result.
class QVMenuModel : public pf::Model {
    PF_CLASS(QVMenuModel, pf::Model)
public:
    // A key of the "LocalizableMenus" table.
    PF_READONLY_PROPERTY(std::optional<std::string>, title, Title)
    PF_READONLY_PROPERTY(std::vector<std::shared_ptr<QVMenuSection>>, sections, Sections)
    PF_READONLY_PROPERTY(std::optional<std::string>, backgroundImageName, BackgroundImageName)
    PF_READONLY_PROPERTY(double, horizontalPadding, HorizontalPadding, 0)
    PF_READONLY_PROPERTY(double, verticalPadding, VerticalPadding, 0)
    PF_READONLY_PROPERTY(std::optional<std::string>, defaultItemKey, DefaultItemKey)

    using ItemBlock = std::function<void(const std::shared_ptr<QVMenuItem>& item, bool& stop)>;

    pf::Status didLoad() override;

    // Loads the screen file `name` onto `modelClass` (QVMenuModel or a class derived from it) with
    // the loader; a file that cannot be read is an error naming the file and the place in it.
    static pf::Result<std::shared_ptr<QVMenuModel>> modelNamed(const QVMTLLoader& loader, std::string_view name,
                                                               const pf::Class& modelClass);

    // The first row, in enumeration order, whose key is exactly `key`; null when none has it.
    std::shared_ptr<QVMenuItem> itemWithKey(std::string_view key) const;
    std::shared_ptr<QVMenuItem> operator[](std::string_view key) const { return itemWithKey(key); }

    // Every row of every section in order, the generated ones included (not the sections).
    // A missing block fails a parameter assertion.
    void enumerateItems(const ItemBlock& block) const;
    // The same, only the rows that carry a value.
    void enumerateItemsWithValue(const ItemBlock& block) const;

    // The object at the row's target path from this model; null when it has no path or the path
    // reaches nothing.
    std::shared_ptr<pf::Object> targetObjectForItem(const QVMenuItemWithValue& item) const;
    // The row's target property: its targetValueKeyPath, else its key.
    std::optional<std::string> targetValueKeyPathForItem(const QVMenuItemWithValue& item) const;

    // How many observations the bindings hold (two per bound row).
    std::size_t bindingObservationCount() const { return bindings_.size(); }

    static void describe(pf::ClassDescription<QVMenuModel>& d);

private:
    pf::Status attachItems();
    pf::Status bindItems();
    pf::Status bindItem(const std::shared_ptr<QVMenuItem>& item, QVMenuItemWithValue& valueItem);

    std::vector<pf::Observation> bindings_;
};
