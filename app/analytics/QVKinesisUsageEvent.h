#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/analytics/QVAnalyticsEventDecorator.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

// One line of the usage stream: what happened (a numeric code), where (a key path), with which
// number and text, how long it took, when and for which user. Its JSON keys are "user_id",
// "event_date_time", "event_code", "key_path", "numeric_value", "text_value" and
// "duration_in_seconds"; fields without a value are left out.
struct QVKinesisUsageEvent {
    std::optional<std::string> userID;
    std::optional<pf::Date> eventDateTime;
    std::uint64_t eventCode = 0;
    std::optional<std::string> keyPath;
    // An integer or a double, never a boolean.
    std::optional<pf::Value> value;
    std::optional<std::string> text;
    double duration = 0;

    // A record without user and time. A boolean value fails a parameter assertion, so that
    // "numeric_value" is always a JSON number.
    static QVKinesisUsageEvent event(std::uint64_t eventCode, std::optional<std::string> keyPath,
                                     std::optional<pf::Value> value, std::optional<std::string> text,
                                     double duration);

    pf::Dictionary JSONDictionary() const;
    static pf::Result<QVKinesisUsageEvent> fromJSONDictionary(const pf::Dictionary& dictionary);
    bool operator==(const QVKinesisUsageEvent&) const = default;
};

// The usage record of a bus event, found by the event's class, or nothing when the event is not
// reported to the usage stream. Reads the decoration where the class is a decorated one.
std::optional<QVKinesisUsageEvent> qv_usageEventFor(const QVDecoratedEvent& event);

// "F.K": the feature and the key joined by a full stop, "(null)" standing for a missing part.
std::string qv_featureKeyPath(const std::optional<std::string>& feature, const std::optional<std::string>& key);
