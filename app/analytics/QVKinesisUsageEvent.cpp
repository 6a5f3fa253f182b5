/*
 * Maps decorated bus events to numbered usage records and converts those records to and from JSON.
 * A lookup by event class picks one formatter, which reads the event and, where needed, the
 * decoration's current feature, last value or duration, then builds the record through the common
 * event() factory. A formatter may still return nothing, which keeps that event out of the stream.
 * User and time stay empty here and are filled in later, before the record is written. The event
 * codes are plain numbers in the formatters, so each must stay in step with whatever reads the
 * stream.
 */
#include "app/analytics/QVKinesisUsageEvent.h"

#include <functional>
#include <utility>
#include <vector>

#include "MVKit/MVAssert.h"
#include "app/foundation/events/QVAppLifecycleEvent.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/events/QVEventNames.h"
#include "app/foundation/events/QVGestureEvent.h"
#include "app/foundation/events/QVHelpRemoteResourcesPrefetchEvent.h"
#include "app/foundation/events/QVImageEvent.h"
#include "app/foundation/events/QVOpenURLRequestedEvent.h"
#include "app/foundation/events/QVPrintEvent.h"
#include "app/foundation/events/QVPushNotificationEvent.h"
#include "app/foundation/events/QVScreenEvent.h"
#include "app/foundation/events/QVShareEvent.h"
#include "app/foundation/events/QVVisibilityChangedEvent.h"
#include "app/foundation/events/QVWindowLifecycleEvent.h"
#include "platform/analytics/AnalyticsSink.h"
#include "platform/foundation/FoundationError.h"

std::string qv_featureKeyPath(const std::optional<std::string>& feature, const std::optional<std::string>& key) {
    return qv_textOrNull(feature) + "." + qv_textOrNull(key);
}

QVKinesisUsageEvent QVKinesisUsageEvent::event(std::uint64_t eventCode, std::optional<std::string> keyPath,
                                               std::optional<pf::Value> value, std::optional<std::string> text,
                                               double duration) {
    MVParameterAssert(!value || value->type() != pf::Value::Type::Bool,
                      "The value parameter must be a number, got boolean.");
    QVKinesisUsageEvent record;
    record.eventCode = eventCode;
    record.keyPath = std::move(keyPath);
    record.value = std::move(value);
    record.text = std::move(text);
    record.duration = duration;
    return record;
}

// The event code and the duration are written even when they are zero; the other keys appear only
// when their field has a value. A button record with code 5 and no user or time thus holds just
// "event_code", "key_path" and "duration_in_seconds", the last being 0.
pf::Dictionary QVKinesisUsageEvent::JSONDictionary() const {
    pf::Dictionary json;
    if (userID) json.set("user_id", pf::Value(*userID));
    if (eventDateTime) json.set("event_date_time", pf::Value(pf::analyticsDateString(*eventDateTime)));
    json.set("event_code", pf::Value(eventCode));
    if (keyPath) json.set("key_path", pf::Value(*keyPath));
    if (value) json.set("numeric_value", *value);
    if (text) json.set("text_value", pf::Value(*text));
    json.set("duration_in_seconds", pf::Value(duration));
    return json;
}

// Only "event_code" is required. Another key may be absent, which leaves its field at the default,
// but a key that is present with the wrong type fails the whole record, and the error names that
// key. Keys not known here are ignored.
pf::Result<QVKinesisUsageEvent> QVKinesisUsageEvent::fromJSONDictionary(const pf::Dictionary& json) {
    auto fail = [](const char* what) {
        return pf::foundationError(pf::FoundationErrorCode::JsonUnsupportedValue,
                                   std::string("Usage record with an invalid ") + what);
    };
    QVKinesisUsageEvent record;
    // False means present but not a string. An absent key counts as success and leaves the output
    // untouched.
    auto string = [&](const char* key, std::optional<std::string>& out) {
        const pf::Value* found = json.find(key);
        if (!found) return true;
        if (!found->isString()) return false;
        out = *found->asString();
        return true;
    };
    if (!string("user_id", record.userID)) return fail("user_id");
    if (!string("key_path", record.keyPath)) return fail("key_path");
    if (!string("text_value", record.text)) return fail("text_value");
    std::optional<std::string> date;
    if (!string("event_date_time", date)) return fail("event_date_time");
    if (date) {
        record.eventDateTime = pf::analyticsDateFromString(*date);
        // A date that is a string but cannot be parsed is an error, unlike a missing date.
        if (!record.eventDateTime) return fail("event_date_time");
    }
    const pf::Value* code = json.find("event_code");
    // Booleans are refused separately, so that true cannot pass for code 1 even if the value type
    // counts booleans as integers.
    if (!code || !code->isInteger() || code->type() == pf::Value::Type::Bool) return fail("event_code");
    record.eventCode = code->uintValue();
    if (const pf::Value* value = json.find("numeric_value")) {
        if (!value->isNumber() || value->type() == pf::Value::Type::Bool) return fail("numeric_value");
        record.value = *value;
    }
    if (const pf::Value* duration = json.find("duration_in_seconds")) {
        if (!duration->isNumber() || duration->type() == pf::Value::Type::Bool) return fail("duration_in_seconds");
        record.duration = duration->doubleValue();
    }
    return record;
}

namespace {

using QVUsageFormatter = std::function<std::optional<QVKinesisUsageEvent>(const pf::Object&, const QVAnalyticsDecoration&)>;

// Launching and coming to the foreground share code 28, entering the background and terminating
// share 29; the type name in the text tells them apart. Other types, DidBecomeActive among them,
// give no record.
std::optional<QVKinesisUsageEvent> usageOfLifecycle(const pf::Object& object, const QVAnalyticsDecoration&) {
    const auto& event = static_cast<const QVAppLifecycleEvent&>(object);
    switch (event.type()) {
        case QVAppLifecycleEvent::DidFinishLaunching:
        case QVAppLifecycleEvent::WillEnterForeground:
            return QVKinesisUsageEvent::event(28, std::nullopt, std::nullopt, event.typeName(), 0);
        case QVAppLifecycleEvent::DidEnterBackground:
        case QVAppLifecycleEvent::WillTerminate:
            return QVKinesisUsageEvent::event(29, std::nullopt, std::nullopt, event.typeName(), 0);
        default:
            return std::nullopt;
    }
}

std::optional<QVKinesisUsageEvent> usageOfButton(const pf::Object& object, const QVAnalyticsDecoration& decoration) {
    const auto& event = static_cast<const QVButtonPressedEvent&>(object);
    // Indexed by the event's action, so the order matters and is not ascending: action 1 gives
    // code 7, action 2 gives code 6. An action of 4 or more is past the end and gives no record.
    static constexpr std::uint64_t codes[] = {5, 7, 6, 25};  // selected, reset, toggled, deselected
    if (event.action() >= std::size(codes)) return std::nullopt;
    // With feature "Crop" and key "Undo" the path is "Crop.Undo"; without a current feature it is
    // "(null).Undo".
    return QVKinesisUsageEvent::event(codes[event.action()], qv_featureKeyPath(decoration.currentFeature, event.keyPath()),
                                      std::nullopt, std::nullopt, 0);
}

std::optional<QVKinesisUsageEvent> usageOfGesture(const pf::Object& object, const QVAnalyticsDecoration& decoration) {
    const auto& event = static_cast<const QVGestureEvent&>(object);
    // A gesture is reported once, at its end; its other states give no record.
    if (event.state() != QVGestureEvent::Ended) return std::nullopt;
    std::optional<pf::Value> value;
    // The number comes from the decoration, not from the gesture event, and only for this gesture.
    // The others leave "numeric_value" out.
    if (event.gesture() == QVGestureEvent::ValueAdjust) value = pf::Value(decoration.lastValue);
    return QVKinesisUsageEvent::event(8, qv_featureKeyPath(decoration.currentFeature, event.gestureName()), value,
                                      std::nullopt, decoration.duration);
}

std::optional<QVKinesisUsageEvent> usageOfImage(const pf::Object& object, const QVAnalyticsDecoration&) {
    const auto& event = static_cast<const QVImageEvent&>(object);
    // The comparison relies on the order of the action values: those above Saved are dropped, and
    // of the rest Loaded gives 4 and anything else 3.
    if (event.action() > QVImageEvent::Saved) return std::nullopt;
    return QVKinesisUsageEvent::event(event.action() == QVImageEvent::Loaded ? 4 : 3, std::nullopt, std::nullopt,
                                      qv_stringFromSize(event.size()), 0);
}

std::optional<QVKinesisUsageEvent> usageOfScreen(const pf::Object& object, const QVAnalyticsDecoration& decoration) {
    const auto& event = static_cast<const QVScreenEvent&>(object);
    // The screen's key stands alone as the key path, without the current feature in front, and the
    // duration is the one the decorator supplied.
    return QVKinesisUsageEvent::event(event.isStart() ? 1 : 2, event.key(), std::nullopt, event.stateName(),
                                      decoration.duration);
}

std::optional<QVKinesisUsageEvent> usageOfShare(const pf::Object& object, const QVAnalyticsDecoration&) {
    const auto& event = static_cast<const QVShareEvent&>(object);
    // Actions above Ended are dropped, so the choice below only has to tell Started (23) from the
    // rest (24).
    if (event.action() > QVShareEvent::Ended) return std::nullopt;
    return QVKinesisUsageEvent::event(event.action() == QVShareEvent::Started ? 23 : 24, std::nullopt,
                                      pf::Value(event.numberOfSharedImages()), event.sharerName(), 0);
}

std::optional<QVKinesisUsageEvent> usageOfVisibility(const pf::Object& object, const QVAnalyticsDecoration& decoration) {
    const auto& event = static_cast<const QVVisibilityChangedEvent&>(object);
    struct Codes {
        std::uint64_t shown, hidden;
        bool featurePath;
    };
    // Indexed by the event's item, so entries must keep the order of the item values. Item 6
    // hidden gives code 22 with a feature path; item 4 shown gives 13 with the bare key. Items 2
    // and 3 share codes 11 and 12. Items 7 and 10 are empty on purpose of the lookup: they give no
    // record, yet hold their place so that later entries stay aligned.
    static constexpr std::optional<Codes> table[] = {
        Codes{19, 20, true}, Codes{17, 18, true}, Codes{11, 12, true}, Codes{11, 12, true},
        Codes{13, 14, false}, Codes{15, 16, false}, Codes{21, 22, true}, std::nullopt,
        Codes{26, 27, false}, Codes{36, 37, false}, std::nullopt};
    // The range check must come first, since the second test already reads the table. States above
    // Hidden are dropped too.
    if (event.item() >= std::size(table) || !table[event.item()] || event.state() > QVVisibilityChangedEvent::Hidden)
        return std::nullopt;
    const Codes& codes = *table[event.item()];
    // A feature path always yields text, with "(null)" for a missing part, whereas the bare key is
    // passed on as the event gives it.
    std::optional<std::string> keyPath =
        codes.featurePath ? std::optional<std::string>(qv_featureKeyPath(decoration.currentFeature, event.key())) : event.key();
    std::optional<std::string> text;
    if (event.item() == QVVisibilityChangedEvent::HelpFirstUse) text = "First use";
    return QVKinesisUsageEvent::event(event.isStart() ? codes.shown : codes.hidden, keyPath, std::nullopt, text,
                                      decoration.duration);
}

std::optional<QVKinesisUsageEvent> usageOfWindow(const pf::Object& object, const QVAnalyticsDecoration&) {
    const auto& event = static_cast<const QVWindowLifecycleEvent&>(object);
    if (event.type() == QVWindowLifecycleEvent::FrameChanged) {
        const pf::Rect frame = event.frame();
        // Height must be strictly greater for "Portrait": 768 wide by 1024 high is portrait, while
        // a square frame counts as "Landscape".
        return QVKinesisUsageEvent::event(35, std::nullopt, std::nullopt,
                                          std::string(frame.size.height > frame.size.width ? "Portrait" : "Landscape"), 0);
    }
    // A mode change without a mode falls through to no record, which also keeps the dereference
    // below valid.
    if (event.type() == QVWindowLifecycleEvent::SplitScreenModeChanged && event.splitScreenMode()) {
        const auto& mode = *event.splitScreenMode();
        return QVKinesisUsageEvent::event(30, std::nullopt, pf::Value(mode.value()), mode.name(), 0);
    }
    return std::nullopt;
}

std::optional<QVKinesisUsageEvent> usageOfOpenURL(const pf::Object& object, const QVAnalyticsDecoration&) {
    const auto& event = static_cast<const QVOpenURLRequestedEvent&>(object);
    // The status is sent as the number 1 or 0 because event() asserts that its value is not a
    // boolean.
    return QVKinesisUsageEvent::event(31, std::nullopt, pf::Value(event.completionStatus() ? 1 : 0), event.url(), 0);
}

std::optional<QVKinesisUsageEvent> usageOfPrint(const pf::Object& object, const QVAnalyticsDecoration&) {
    const auto& event = static_cast<const QVPrintEvent&>(object);
    // The key path carries the event's name here rather than a feature path, and the number is the
    // count of items.
    return QVKinesisUsageEvent::event(32, event.eventName(), pf::Value(event.numberOfItems()), event.orderInfo(), 0);
}

std::optional<QVKinesisUsageEvent> usageOfPush(const pf::Object& object, const QVAnalyticsDecoration&) {
    const auto& event = static_cast<const QVPushNotificationEvent&>(object);
    std::optional<std::string> text;
    // A registration reports its notification settings, with "(null)" written out when they are
    // nil; the other actions report the payload. The action itself goes out as the number, so one
    // code, 33, covers them all.
    if (event.pushNotificationAction() == QVPushNotificationEvent::Registered)
        text = event.notificationSettings().isNil() ? std::string("(null)") : event.notificationSettings().description();
    else
        text = event.payloadData();
    return QVKinesisUsageEvent::event(33, std::nullopt, pf::Value(event.pushNotificationAction()), text, 0);
}

std::optional<QVKinesisUsageEvent> usageOfPrefetch(const pf::Object& object, const QVAnalyticsDecoration&) {
    const auto& event = static_cast<const QVHelpRemoteResourcesPrefetchEvent&>(object);
    // The number is how many resources the event lists. The error description travels as the text
    // under the same code 34, so there is no separate code for a prefetch with an error.
    return QVKinesisUsageEvent::event(34, event.helpDocumentName(), pf::Value(event.resources().size()),
                                      event.errorDescription(), 0);
}

// Built on the first call and shared afterwards. The order counts because the first matching class
// wins: a class derived from a listed one uses its parent's formatter unless it is entered before
// it. Each formatter casts without checking, so it must be paired with the class it casts to.
const std::vector<std::pair<const pf::Class*, QVUsageFormatter>>& usageFormatters() {
    static const std::vector<std::pair<const pf::Class*, QVUsageFormatter>> formatters = {
        {&QVAppLifecycleEvent::staticClass(), usageOfLifecycle},
        {&QVButtonPressedEvent::staticClass(), usageOfButton},
        {&QVGestureEvent::staticClass(), usageOfGesture},
        {&QVImageEvent::staticClass(), usageOfImage},
        {&QVScreenEvent::staticClass(), usageOfScreen},
        {&QVShareEvent::staticClass(), usageOfShare},
        {&QVVisibilityChangedEvent::staticClass(), usageOfVisibility},
        {&QVWindowLifecycleEvent::staticClass(), usageOfWindow},
        {&QVOpenURLRequestedEvent::staticClass(), usageOfOpenURL},
        {&QVPrintEvent::staticClass(), usageOfPrint},
        {&QVPushNotificationEvent::staticClass(), usageOfPush},
        {&QVHelpRemoteResourcesPrefetchEvent::staticClass(), usageOfPrefetch},
    };
    return formatters;
}

}  // namespace

std::optional<QVKinesisUsageEvent> qv_usageEventFor(const QVDecoratedEvent& decorated) {
    if (!decorated.event) return std::nullopt;
    // An event without a decoration gets a default one, so formatters can read the decoration
    // without testing for it.
    const QVAnalyticsDecoration decoration = decorated.decoration.value_or(QVAnalyticsDecoration{});
    // The first match is final: when its formatter returns nothing, no later entry is tried.
    for (const auto& [cls, formatter] : usageFormatters())
        if (decorated.event->isKindOfClass(*cls)) return formatter(*decorated.event, decoration);
    return std::nullopt;
}
