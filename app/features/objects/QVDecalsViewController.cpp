/*
 * Builds the sticker screen on the vector-object screen: it names the plist its model comes from,
 * turns a picked sticker item into a model for addVGModel(), and ties the Add button to the
 * selection. The describe() function publishes the initializer and the item handler by name, and
 * that handler forwards to decalsItemSelected().
 */
#include "app/features/objects/QVDecalsViewController.h"

#include "MVKit/MVAssert.h"
#include "app/feature/items/QVFeatureSelectableItem.h"
#include "app/vg/models/QVVGObjectModels.h"
#include "platform/foundation/Bundle.h"

QVDecalsViewController::QVDecalsViewController(std::shared_ptr<QVSession> session,
                                               std::shared_ptr<QVNavigationState> initialNavigationState)
    : QVVGBaseViewController(std::move(session), std::move(initialNavigationState)) {}

std::filesystem::path QVDecalsViewController::modelPlistPath() const {
    return pf::Bundle::main().pathForResource("QVDecalsFeatureModel", "plist").value_or("");
}

void QVDecalsViewController::decalsItemSelected(const QVFeatureItemPtr& item) {
    // A null item, an item of another class and a value of another kind end alike as a null import
    // model, so the one assertion below covers them.
    auto selectable = std::dynamic_pointer_cast<QVFeatureSelectableItem>(item);
    auto importModel = selectable ? selectable->value().objectAs<QVVGObjectImportModel>() : nullptr;
    MVParameterAssert(importModel, "The sticker item %s carries no import model", item ? item->key().c_str() : "");
    // A model without properties is the kind prepareModel() completes from the selected object.
    addVGModel(std::make_shared<QVVGObjectModel>(importModel, nullptr, nullptr));
}

void QVDecalsViewController::objectSelected(const std::shared_ptr<pf::Object>& object) {
    QVVGBaseViewController::objectSelected(object);
    showAddButton();
}

void QVDecalsViewController::objectDeselected(const std::shared_ptr<pf::Object>& object) {
    QVFeatureViewController::objectDeselected(object);
    hideAddButton();
}

void QVDecalsViewController::describe(pf::ClassDescription<QVDecalsViewController>& d) {
    using C = QVDecalsViewController;
    d.initializer(
        [](const std::shared_ptr<QVSession>& session, const std::shared_ptr<QVNavigationState>& navigationState) {
            return std::make_shared<QVDecalsViewController>(session, navigationState);
        });
    d.handler("decalsItemSelected:", [](C& c, const std::shared_ptr<pf::Object>& o) {
        c.decalsItemSelected(std::dynamic_pointer_cast<QVFeatureItem>(o));
    });
}
