/*
 * Looks up the shared texts of the text features, using the English wording both as the table key
 * and as the fallback result.
 */
#include "app/vg/text/QVTypeFeaturesText.h"

#include "app/foundation/localization/QVLocalizationTables.h"
#include "platform/runtime/Injector.h"

namespace {
std::string qvTypeFeaturesLocalized(const char* key) {
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    // Without an injector, or without tables from it, a fresh tables object answers.
    if (!tables) tables = std::make_shared<QVLocalizationTables>();
    if (auto localized = tables->defaultTable()->localizedString(key)) return *localized;
    return key;
}
}  // namespace

std::string qv_typeFeaturesDefaultText() {
    return qvTypeFeaturesLocalized("Long press to edit");
}

std::string qv_typeFeaturesConfirmButtonLabel() {
    return qvTypeFeaturesLocalized("Done");
}
