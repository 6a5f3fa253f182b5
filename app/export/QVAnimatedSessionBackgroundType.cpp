/*
 * Turns a background type into its display title by using the value as an index into a list of
 * keys. Without localization tables the key itself is the title.
 */
#include "app/export/QVAnimatedSessionBackgroundType.h"

#include "app/foundation/localization/QVLocalizationTables.h"
#include "platform/runtime/Injector.h"

std::string QVAnimatedSessionBackgroundType::title() const {
    static constexpr const char* keys[] = {"Light Blur", "Light Color", "Dark Color"};
    MVParameterAssert(value() < 3, "Unknown background type %llu", static_cast<unsigned long long>(value()));
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    return tables ? (*tables->defaultTable())[keys[value()]] : keys[value()];
}
