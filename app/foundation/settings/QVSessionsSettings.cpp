#include "app/foundation/settings/QVSessionsSettings.h"

#include "app/foundation/localization/QVLocalizationTables.h"
#include "platform/runtime/Injector.h"

std::string QVSessionsSettings::presentableCapacity() const {
    if (unsavedSessionsCapacity() != unlimitedCapacity) return std::to_string(unsavedSessionsCapacity());
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    return tables ? (*tables->defaultTable())["Unlimited"] : "Unlimited";
}

void QVSessionsSettings::describe(pf::ClassDescription<QVSessionsSettings>& d) {
    d.property("presentableCapacity", &QVSessionsSettings::presentableCapacity)
        .dependentKey("presentableCapacity", {"unsavedSessionsCapacity"});
}
