#include "app/vg/text/QVTypeFeaturesText.h"

#include "app/foundation/localization/QVLocalizationTables.h"
#include "platform/runtime/Injector.h"

std::string qv_typeFeaturesDefaultText() {
    static constexpr const char* key = "Long press to edit";
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    if (!tables) tables = std::make_shared<QVLocalizationTables>();
    if (auto localized = tables->defaultTable()->localizedString(key)) return *localized;
    return key;
}
