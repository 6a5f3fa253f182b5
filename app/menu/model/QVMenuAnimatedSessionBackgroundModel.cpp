/*
 * Supplies the background screen with the animated-session settings before its options load, and
 * lets each option take its title from the background type in its value.
 */
#include "app/menu/model/QVMenuAnimatedSessionBackgroundModel.h"

#include "MVKit/MVTransformers.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/settings/QVAnimatedSessionSettings.h"
#include "platform/runtime/Injector.h"

pf::Status QVMenuAnimatedSessionBackgroundModel::didLoad() {
    // The options bind to `settings` while the base loads, so it must be there first.
    if (auto injector = pf::Injector::defaultInjector(); injector && !settings_)
        settings_ = injector->get<QVAnimatedSessionSettings>();
    return QVMenuModel::didLoad();
}

void QVMenuAnimatedSessionBackgroundModel::describe(pf::ClassDescription<QVMenuAnimatedSessionBackgroundModel>& d) {
    // Registered with a getter alone: key paths can read through the settings but cannot replace
    // the object.
    d.property("settings", [](const QVMenuAnimatedSessionBackgroundModel& m) { return m.settings(); });
}

std::optional<std::string> QVMenuAnimatedSessionBackgroundSelectionOptionItem::title() const {
    auto type = backgroundType();
    if (!type) return std::nullopt;
    return type->title();
}

// The name is tested as well as the type, because a value of the right type may still hold a
// number that matches no field.
pf::Status QVMenuAnimatedSessionBackgroundSelectionOptionItem::didLoad() {
    auto type = backgroundType();
    if (!type || !type->name())
        return pf::Error(QVErrorDomain, QVErrorCodeInvalidData,
                         "The background option " + key().value_or("(no key)") + " needs a background type, not " +
                             value().description());
    return {};
}

void QVMenuAnimatedSessionBackgroundSelectionOptionItem::describe(
    pf::ClassDescription<QVMenuAnimatedSessionBackgroundSelectionOptionItem>& d) {
    // Turns the field name in the file into the typed enum value that backgroundType unpacks.
    d.jsonTransformer("value", MVTransformers::MVEnumTransformerForClass<QVAnimatedSessionBackgroundType>());
}
