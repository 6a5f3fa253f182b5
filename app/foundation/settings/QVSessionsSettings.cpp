/*
 * Keeps the capacity together with the mark that says whether it was chosen, and turns it into
 * text for display.
 */
#include "app/foundation/settings/QVSessionsSettings.h"

#include "app/foundation/localization/QVLocalizationTables.h"
#include "platform/runtime/Injector.h"

void QVSessionsSettings::setUnsavedSessionsCapacity(std::uint64_t capacity) {
    // The comparison must come before the assignment. On a fallback node holding 10, setting 10
    // keeps the mark, while setting 25 clears it.
    changeValue("unsavedSessionsCapacity", [&] {
        // A stored fallback node always holds the default capacity, so reading one back never
        // ends its mark, whatever order its values come in.
        if (capacity != capacity_) fallback_ = false;
        capacity_ = capacity;
    });
}

// A capacity of 25 gives "25"; 2147483647 gives the table's text, or plain English when there is
// no injector or no tables are bound.
std::string QVSessionsSettings::presentableCapacity() const {
    if (unsavedSessionsCapacity() != unlimitedCapacity) return std::to_string(unsavedSessionsCapacity());
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    return tables ? (*tables->defaultTable())["Unlimited"] : "Unlimited";
}

void QVSessionsSettings::describe(pf::ClassDescription<QVSessionsSettings>& d) {
    d.field("unsavedSessionsCapacity", &QVSessionsSettings::unsavedSessionsCapacity,
            &QVSessionsSettings::setUnsavedSessionsCapacity)
        .readOnlyField("fallback", &QVSessionsSettings::isFallback, &QVSessionsSettings::fallback_)
        .property("presentableCapacity", &QVSessionsSettings::presentableCapacity)
        .dependentKey("presentableCapacity", {"unsavedSessionsCapacity"});
}
