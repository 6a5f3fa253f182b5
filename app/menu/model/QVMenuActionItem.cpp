/*
 * Resolves a row's key to a handler name and runs that handler on the screen's model, either
 * directly through performAction or from the main button of a confirmation. The confirmation is
 * built from the row's style, its localized texts and two button actions, and its main button
 * leads back into performAction. The text setters store the looked-up string instead of the key
 * and announce the change under the property's name, so a getter returns text that is ready to
 * show.
 */
#include "app/menu/model/QVMenuActionItem.h"

#include "MVKit/MVLogger.h"
#include "MVKit/MVTransformers.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/menu/appearance/QVMenuPalette.h"
#include "app/menu/model/QVMenuModel.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/controllers/AlertAction.h"
#include "platform/ui/controllers/AlertController.h"

namespace {

// Builds fresh tables when there is no default injector or it yields none, so a row can be
// constructed without an application set up around it.
std::string qvMenuActionDefaultString(std::string_view key) {
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    if (!tables) tables = std::make_shared<QVLocalizationTables>();
    return (*tables->defaultTable())[key];
}

}  // namespace

// The button titles are initialised directly because their setters look keys up in the menu table,
// while these defaults come from the default table.
QVMenuActionItem::QVMenuActionItem()
    : cancelButtonTitle_(qvMenuActionDefaultString("Cancel")), actionButtonTitle_(qvMenuActionDefaultString("OK")) {
    setForegroundColor(qv_quarvelMenuSettingsActionTextColor());
}

// The lookup is finished before changeValue starts, so the block has nothing to do but move the
// result into the slot. An absent text clears the slot without a lookup.
void QVMenuActionItem::setLocalized(std::string_view key, std::optional<std::string>& slot,
                                    const std::optional<std::string>& text) {
    std::optional<std::string> localized;
    if (text) localized = qv_menuLocalizedString(*text);
    changeValue(key, [&] { slot = std::move(localized); });
}

// Unlike the optional texts, a button title cannot be cleared: the looked-up string replaces the
// default.
void QVMenuActionItem::setCancelButtonTitle(const std::string& key) {
    changeValue("cancelButtonTitle", [&] { cancelButtonTitle_ = qv_menuLocalizedString(key); });
}

void QVMenuActionItem::setActionButtonTitle(const std::string& key) {
    changeValue("actionButtonTitle", [&] { actionButtonTitle_ = qv_menuLocalizedString(key); });
}

// An empty key counts as no key; otherwise the bare suffix would be taken for a handler name.
std::optional<std::string> QVMenuActionItem::actionHandlerName() const {
    if (!key() || key()->empty()) return std::nullopt;
    return qv_selectorNameWithPrefix(*key(), "ActionTriggered");
}

// The model and the name are tested before the handler lookup, which dereferences both. A
// handler's own error is passed on unchanged, and the value of a successful run is dropped.
pf::Status QVMenuActionItem::performAction() {
    auto model = menuModel();
    auto handler = actionHandlerName();
    if (!model || !handler || !model->objectClass().hasHandler(*handler))
        return pf::Error(QVErrorDomain, QVErrorCodeInvalidData,
                         "Menu must implement action action handler for item: " + key().value_or("(no key)"));
    auto result = model->perform(*handler);
    if (!result) return result.error();
    return {};
}

// In an action sheet the message moves up into the title. With title "Reset" and alertMessage
// "Reset all tips?", a sheet is headed "Reset all tips?" and has no message, while an alert
// without an alertTitle is headed "Reset" with the message below it.
std::optional<std::string> QVMenuActionItem::titleForCurrentStyle() const {
    if (!style()) return title();
    if (style()->value() == QVMenuActionItemStyleActionSheet) return alertMessage() ? alertMessage() : title();
    return alertTitle() ? alertTitle() : title();
}

std::optional<std::string> QVMenuActionItem::messageForCurrentStyle() const {
    if (!style() || style()->value() == QVMenuActionItemStyleActionSheet) return std::nullopt;
    return alertMessage();
}

std::shared_ptr<pf::AlertAction> QVMenuActionItem::createAlertMainAction() {
    // The closure holds the row weakly, so an alert still on screen does not keep it alive.
    // shared_from_this needs a row that a shared_ptr already owns, so this cannot be called from
    // the constructor.
    std::weak_ptr<QVMenuActionItem> weakSelf = std::static_pointer_cast<QVMenuActionItem>(shared_from_this());
    return pf::AlertAction::make(actionButtonTitle(),
                                 destructive() ? pf::AlertActionStyle::Destructive : pf::AlertActionStyle::Default,
                                 [weakSelf](pf::AlertAction&) {
                                     // Posted before the row is locked, so the press is reported
                                     // even when the row is gone.
                                     QVEventBus::post(QVButtonPressedEvent::buttonSelected("Alert.Perform Action"));
                                     auto self = weakSelf.lock();
                                     if (!self) return;
                                     // The button callback has no caller to return an error to, so
                                     // it ends in the log.
                                     if (pf::Status done = self->performAction(); !done)
                                         MVLogError("%s", qv_errorCauseDescription(done.error()).c_str());
                                 });
}

std::shared_ptr<pf::AlertAction> QVMenuActionItem::createAlertCancelAction() const {
    return pf::AlertAction::make(cancelButtonTitle(), pf::AlertActionStyle::Cancel, [](pf::AlertAction&) {
        QVEventBus::post(QVButtonPressedEvent::buttonSelected("Alert.Cancel"));
    });
}

std::shared_ptr<pf::AlertController> QVMenuActionItem::actionAlertController() {
    if (!style()) return nullptr;
    // The cast relies on both style enums using the same numbers; renumbering one would present
    // the wrong kind of alert.
    auto alert = pf::AlertController::make(titleForCurrentStyle(), messageForCurrentStyle(),
                                           static_cast<pf::AlertControllerStyle>(style()->value()));
    alert->addAction(createAlertMainAction());
    alert->addAction(createAlertCancelAction());
    return alert;
}

void QVMenuActionItem::describe(pf::ClassDescription<QVMenuActionItem>& d) {
    // Loading goes through the setters, so a key from a file is localized on its way in, and
    // reading the field gives the localized text, not the key.
    d.field(
         "title", [](const QVMenuActionItem& item) { return item.title(); },
         [](QVMenuActionItem& item, std::optional<std::string> key) { item.setTitle(key); })
        .field(
            "alertTitle", [](const QVMenuActionItem& item) { return item.alertTitle(); },
            [](QVMenuActionItem& item, std::optional<std::string> key) { item.setAlertTitle(key); })
        .field(
            "alertMessage", [](const QVMenuActionItem& item) { return item.alertMessage(); },
            [](QVMenuActionItem& item, std::optional<std::string> key) { item.setAlertMessage(key); })
        .field(
            "cancelButtonTitle", [](const QVMenuActionItem& item) { return item.cancelButtonTitle(); },
            [](QVMenuActionItem& item, std::string key) { item.setCancelButtonTitle(key); })
        .field(
            "actionButtonTitle", [](const QVMenuActionItem& item) { return item.actionButtonTitle(); },
            [](QVMenuActionItem& item, std::string key) { item.setActionButtonTitle(key); });
    d.jsonTransformer("style", MVTransformers::MVEnumTransformerForClass<QVMenuActionItemStyle>());
}
