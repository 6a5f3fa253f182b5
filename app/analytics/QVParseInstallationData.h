#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

// The installation record of the push service: the device token (Base64 in JSON), the time zone
// (by name), the preferred language and the country. Complete, and created or read by nothing.
struct QVParseInstallationData {
    std::optional<pf::Data> deviceToken;
    std::optional<std::string> timezone;
    std::optional<std::string> preferredLanguage;
    std::optional<std::string> country;

    pf::Dictionary JSONDictionary() const;
    static pf::Result<QVParseInstallationData> fromJSONDictionary(const pf::Dictionary& json);
    bool operator==(const QVParseInstallationData&) const = default;
};
