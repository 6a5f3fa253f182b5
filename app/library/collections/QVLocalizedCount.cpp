#include "app/library/collections/QVLocalizedCount.h"

#include "app/foundation/localization/QVLocalizationTables.h"
#include "platform/runtime/Injector.h"

std::string qv_localizedCountString(const char* key, std::uint64_t count) {
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    auto table = tables ? tables->defaultTable() : nullptr;
    std::string text = key;
    if (table) {
        std::optional<std::string> singular;
        if (count == 1) singular = table->localizedString(std::string(key) + "#one");
        text = singular ? *singular : (*table)[key];
    }
    for (const char* placeholder : {"%ld", "%lu"}) {
        if (const auto at = text.find(placeholder); at != std::string::npos) {
            text.replace(at, 3, std::to_string(count));
            break;
        }
    }
    return text;
}
