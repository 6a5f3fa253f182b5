/*
 * Checks a capacity option's number when it loads and builds its title from that number and the
 * default localization table.
 */
#include "app/menu/model/QVMenuSelectionItem.h"

#include <cmath>

#include "app/foundation/localization/QVError.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/foundation/settings/QVSessionsSettings.h"
#include "platform/runtime/Injector.h"

namespace {

std::string qvMenuDefaultTableString(std::string_view key) {
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    // Without an injector, or when it has no tables, a fresh set is made so that the lookup still
    // works.
    if (!tables) tables = std::make_shared<QVLocalizationTables>();
    return (*tables->defaultTable())[key];
}

// The table's format with its one "%lu" (or "%llu", "%u", "%d", "%@") filled with n; a format
// without one is shown as it stands, so a text that lost its placeholder never reads memory.
std::string qvMenuFormatCount(const std::string& format, std::uint64_t n) {
    // With n = 5, "%lu Unsaved sessions" becomes "5 Unsaved sessions". Only the first occurrence
    // of the first listed placeholder found is replaced.
    for (const char* placeholder : {"%llu", "%lu", "%u", "%d", "%@"}) {
        const auto at = format.find(placeholder);
        if (at != std::string::npos)
            return format.substr(0, at) + std::to_string(n) + format.substr(at + std::string(placeholder).size());
    }
    return format;
}

}  // namespace

std::optional<std::string> QVMenuCapacitySelectionOptionItem::title() const {
    const std::uint64_t n = capacity();
    // The unlimited value is tested first, otherwise it would be shown as an ordinary count.
    if (n == QVSessionsSettings::unlimitedCapacity) return qvMenuDefaultTableString("Unlimited");
    return qvMenuFormatCount(qvMenuDefaultTableString("%lu Unsaved sessions"), n);
}

pf::Status QVMenuCapacitySelectionOptionItem::didLoad() {
    const pf::Value& v = value();
    // The -1 only stands in for a value that is no number, which the next test refuses anyway.
    const double d = v.isNumber() ? v.doubleValue() : -1;
    // Zero passes and so does the unlimited value itself, the upper bound. 2.5 fails because its
    // floor is 2, and NaN fails because it differs from its own floor.
    if (!v.isNumber() || d < 0 || d != std::floor(d) || d > static_cast<double>(QVSessionsSettings::unlimitedCapacity))
        return pf::Error(QVErrorDomain, QVErrorCodeInvalidData,
                         "The capacity option " + key().value_or("(no key)") + " needs a whole number of sessions, not " +
                             v.description());
    return {};
}
