/*
 * Translates the app's events into named app events with a small dictionary of parameters.
 * qv_appEventFor looks the event's class up in a table of formatters and runs the first that
 * matches, passing the event and its decoration. Each formatter picks a code and decides what goes
 * into the key path, number, text and duration; QVFacebookAppEvent::event then leaves out whatever
 * is absent. A formatter that returns nothing means the event is not reported.
 */
#include "app/analytics/QVFacebookAppEvent.h"

#include <functional>
#include <utility>
#include <vector>

#include "app/analytics/QVKinesisUsageEvent.h"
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
#include "platform/analytics/ReportingServices.h"

// The names are indexed by the code's number, so their order must follow the enumeration: code 0
// gives "QVFacebookAppEventFeatureStarted". A code outside the table gives an empty string.
std::string qv_appEventCodeName(QVFacebookAppEventCode code) {
    static constexpr const char* names[] = {
        "FeatureStarted", "FeatureEnded", "ImageSaved", "ImageLoaded", "ItemSelected", "ItemToggled", "ItemReset",
        "GestureFinished", "SessionOpened", "SessionClosed", "HelpOpened", "HelpClosed", "MainMenuOpened",
        "MainMenuClosed", "ToolTipShown", "ToolTipHidden", "PhotoDrawerOpened", "PhotoDrawerClosed",
        "ColorDrawerOpened", "ColorDrawerClosed", "StateBarItemShown", "StateBarItemHidden", "ShareStarted",
        "ShareEnded", "ItemDeselected", "RatingOpened", "RatingClosed", "AppStarted", "AppFinished",
        "OpenURLRequested", "Print", "PushNotification", "HelpResourcesPrefetched", "AlertShown", "AlertHidden"};
    // Catches a code added without a name, but not two names in the wrong order.
    static_assert(std::size(names) == QVFacebookAppEventCodeCount);
    auto index = static_cast<std::uint64_t>(code);
    return index < std::size(names) ? std::string("QVFacebookAppEvent") + names[index] : std::string();
}

// Each parameter is entered only when it is present, so a reader of the dictionary must expect any
// of the keys to be absent.
QVFacebookAppEvent QVFacebookAppEvent::event(std::string name, std::optional<std::string> keyPath,
                                             std::optional<pf::Value> value, std::optional<std::string> text,
                                             double duration) {
    pf::Dictionary parameters;
    if (keyPath) parameters.set("key_path", pf::Value(std::move(*keyPath)));
    if (value) parameters.set("numeric_value", std::move(*value));
    if (text) parameters.set("text_value", pf::Value(std::move(*text)));
    // Zero stands for "not timed": start events and ends without a known start carry no duration
    // entry at all.
    if (duration != 0) parameters.set(durationKey(), pf::Value(duration));
    return QVFacebookAppEvent{std::move(name), std::move(parameters)};
}

namespace {

using AppCode = QVFacebookAppEventCode;
using QVAppEventFormatter = std::function<std::optional<QVFacebookAppEvent>(const pf::Object&, const QVAnalyticsDecoration&)>;

QVFacebookAppEvent appEvent(AppCode code, std::optional<std::string> keyPath, std::optional<pf::Value> value,
                            std::optional<std::string> text, double duration) {
    return QVFacebookAppEvent::event(qv_appEventCodeName(code), std::move(keyPath), std::move(value), std::move(text),
                                     duration);
}

// Two lifecycle types share each code, so the type's name travels as the text to tell a launch
// from a return to the foreground. Other types are not reported.
std::optional<QVFacebookAppEvent> appEventOfLifecycle(const pf::Object& object, const QVAnalyticsDecoration&) {
    const auto& event = static_cast<const QVAppLifecycleEvent&>(object);
    switch (event.type()) {
        case QVAppLifecycleEvent::DidFinishLaunching:
        case QVAppLifecycleEvent::WillEnterForeground:
            return appEvent(AppCode::AppStarted, std::nullopt, std::nullopt, event.typeName(), 0);
        case QVAppLifecycleEvent::DidEnterBackground:
        case QVAppLifecycleEvent::WillTerminate:
            return appEvent(AppCode::AppFinished, std::nullopt, std::nullopt, event.typeName(), 0);
        default:
            return std::nullopt;
    }
}

std::optional<QVFacebookAppEvent> appEventOfButton(const pf::Object& object, const QVAnalyticsDecoration& decoration) {
    const auto& event = static_cast<const QVButtonPressedEvent&>(object);
    // Indexed by the button action's number, so the order matters: action 2 gives ItemToggled, and
    // 4 or more gives no event.
    static constexpr AppCode codes[] = {AppCode::ItemSelected, AppCode::ItemReset, AppCode::ItemToggled, AppCode::ItemDeselected};
    if (event.action() >= std::size(codes)) return std::nullopt;
    return appEvent(codes[event.action()], qv_featureKeyPath(decoration.currentFeature, event.keyPath()), std::nullopt,
                    std::nullopt, 0);
}

std::optional<QVFacebookAppEvent> appEventOfGesture(const pf::Object& object, const QVAnalyticsDecoration& decoration) {
    const auto& event = static_cast<const QVGestureEvent&>(object);
    // Only the end of a gesture is reported; its start matters solely to the decorator, which
    // measures the duration from it.
    if (event.state() != QVGestureEvent::Ended) return std::nullopt;
    std::optional<pf::Value> value;
    // The gesture event itself supplies no number here; the value is the last adjusted one the
    // decorator saw before this event.
    if (event.gesture() == QVGestureEvent::ValueAdjust) value = pf::Value(decoration.lastValue);
    return appEvent(AppCode::GestureFinished, qv_featureKeyPath(decoration.currentFeature, event.gestureName()), value,
                    std::nullopt, decoration.duration);
}

std::optional<QVFacebookAppEvent> appEventOfImage(const pf::Object& object, const QVAnalyticsDecoration&) {
    const auto& event = static_cast<const QVImageEvent&>(object);
    // Actions beyond Saved must be dropped first, because the choice below takes everything but
    // Loaded for a save.
    if (event.action() > QVImageEvent::Saved) return std::nullopt;
    return appEvent(event.action() == QVImageEvent::Loaded ? AppCode::ImageLoaded : AppCode::ImageSaved, std::nullopt,
                    std::nullopt, qv_stringFromSize(event.size()), 0);
}

// The screen's own key is the key path, without the current feature in front, since the key is
// what the decorator records as the feature. Both starts and ends are reported, and only an end
// can have a duration.
std::optional<QVFacebookAppEvent> appEventOfScreen(const pf::Object& object, const QVAnalyticsDecoration& decoration) {
    const auto& event = static_cast<const QVScreenEvent&>(object);
    return appEvent(event.isStart() ? AppCode::FeatureStarted : AppCode::FeatureEnded, event.key(), std::nullopt,
                    event.stateName(), decoration.duration);
}

std::optional<QVFacebookAppEvent> appEventOfShare(const pf::Object& object, const QVAnalyticsDecoration&) {
    const auto& event = static_cast<const QVShareEvent&>(object);
    // As with images, later actions would otherwise be reported as the end of a share.
    if (event.action() > QVShareEvent::Ended) return std::nullopt;
    return appEvent(event.action() == QVShareEvent::Started ? AppCode::ShareStarted : AppCode::ShareEnded, std::nullopt,
                    pf::Value(event.numberOfSharedImages()), event.sharerName(), 0);
}

std::optional<QVFacebookAppEvent> appEventOfVisibility(const pf::Object& object, const QVAnalyticsDecoration& decoration) {
    const auto& event = static_cast<const QVVisibilityChangedEvent&>(object);
    struct Codes {
        AppCode shown, hidden;
        bool featurePath;
    };
    // One row per visibility item, found by the item's number: item 4 gives the main menu codes
    // and the plain key. The empty rows are items that are not reported; they must stay so that
    // the rows after them keep their index. The flag tells whether the key path is built with the
    // current feature or is the event's key alone.
    static constexpr std::optional<Codes> table[] = {
        Codes{AppCode::ColorDrawerOpened, AppCode::ColorDrawerClosed, true},
        Codes{AppCode::PhotoDrawerOpened, AppCode::PhotoDrawerClosed, true},
        Codes{AppCode::HelpOpened, AppCode::HelpClosed, true},
        Codes{AppCode::HelpOpened, AppCode::HelpClosed, true},
        Codes{AppCode::MainMenuOpened, AppCode::MainMenuClosed, false},
        Codes{AppCode::ToolTipShown, AppCode::ToolTipHidden, false},
        Codes{AppCode::StateBarItemShown, AppCode::StateBarItemHidden, true},
        std::nullopt,
        Codes{AppCode::RatingOpened, AppCode::RatingClosed, false},
        Codes{AppCode::AlertShown, AppCode::AlertHidden, false},
        std::nullopt};
    // The bounds test has to come before the table is indexed. States past Hidden are dropped, as
    // the choice between the two codes has no third outcome.
    if (event.item() >= std::size(table) || !table[event.item()] || event.state() > QVVisibilityChangedEvent::Hidden)
        return std::nullopt;
    const Codes& codes = *table[event.item()];
    std::optional<std::string> keyPath =
        codes.featurePath ? std::optional<std::string>(qv_featureKeyPath(decoration.currentFeature, event.key())) : event.key();
    std::optional<std::string> text;
    // Both help rows use the same codes, so this text is what marks a first-use help item.
    if (event.item() == QVVisibilityChangedEvent::HelpFirstUse) text = "First use";
    return appEvent(event.isStart() ? codes.shown : codes.hidden, keyPath, std::nullopt, text, decoration.duration);
}

std::optional<QVFacebookAppEvent> appEventOfOpenURL(const pf::Object& object, const QVAnalyticsDecoration&) {
    const auto& event = static_cast<const QVOpenURLRequestedEvent&>(object);
    // The flag travels as the number 0 or 1, so that it is a number and never true or false.
    return appEvent(AppCode::OpenURLRequested, std::nullopt, pf::Value(event.completionStatus() ? 1 : 0), event.url(), 0);
}

// Payments are reported under the service's own standard event names, other print events under the
// Print code. The full event name is kept as the key path in each case, so nothing is lost by the
// renaming.
std::optional<QVFacebookAppEvent> appEventOfPrint(const pf::Object& object, const QVAnalyticsDecoration&) {
    const auto& event = static_cast<const QVPrintEvent&>(object);
    std::string name = qv_appEventCodeName(AppCode::Print);
    // The search is case-sensitive and finds the phrase anywhere in the name; a name holding both
    // phrases counts as a completed payment.
    if (event.eventName().find("Payment Completed") != std::string::npos)
        name = pf::AppEventsService::EventNameSpentCredits;
    else if (event.eventName().find("Payment Screen Viewed") != std::string::npos)
        name = pf::AppEventsService::EventNameInitiatedCheckout;
    return QVFacebookAppEvent::event(std::move(name), event.eventName(), pf::Value(event.numberOfItems()),
                                     event.orderInfo(), 0);
}

std::optional<QVFacebookAppEvent> appEventOfPush(const pf::Object& object, const QVAnalyticsDecoration&) {
    const auto& event = static_cast<const QVPushNotificationEvent&>(object);
    std::optional<std::string> text;
    // A registration is described by its notification settings, with "(null)" when there are none;
    // every other action sends the payload. The action's number goes along as the value, so the
    // two kinds of text can be told apart.
    if (event.pushNotificationAction() == QVPushNotificationEvent::Registered)
        text = event.notificationSettings().isNil() ? std::string("(null)") : event.notificationSettings().description();
    else
        text = event.payloadData();
    return appEvent(AppCode::PushNotification, std::nullopt, pf::Value(event.pushNotificationAction()), text, 0);
}

// The number is how many resources the event lists, and the text is its error description.
std::optional<QVFacebookAppEvent> appEventOfPrefetch(const pf::Object& object, const QVAnalyticsDecoration&) {
    const auto& event = static_cast<const QVHelpRemoteResourcesPrefetchEvent&>(object);
    return appEvent(AppCode::HelpResourcesPrefetched, event.helpDocumentName(), pf::Value(event.resources().size()),
                    event.errorDescription(), 0);
}

const std::vector<std::pair<const pf::Class*, QVAppEventFormatter>>& appEventFormatters() {
    // Each formatter casts its argument without a check, so it must be paired with the class it
    // casts to. The list is built once, on the first call. Its order counts if one listed class
    // derives from another: the derived class would have to come first.
    static const std::vector<std::pair<const pf::Class*, QVAppEventFormatter>> formatters = {
        {&QVAppLifecycleEvent::staticClass(), appEventOfLifecycle},
        {&QVButtonPressedEvent::staticClass(), appEventOfButton},
        {&QVGestureEvent::staticClass(), appEventOfGesture},
        {&QVImageEvent::staticClass(), appEventOfImage},
        {&QVScreenEvent::staticClass(), appEventOfScreen},
        {&QVShareEvent::staticClass(), appEventOfShare},
        {&QVVisibilityChangedEvent::staticClass(), appEventOfVisibility},
        {&QVOpenURLRequestedEvent::staticClass(), appEventOfOpenURL},
        {&QVPrintEvent::staticClass(), appEventOfPrint},
        {&QVPushNotificationEvent::staticClass(), appEventOfPush},
        {&QVHelpRemoteResourcesPrefetchEvent::staticClass(), appEventOfPrefetch},
    };
    return formatters;
}

}  // namespace

std::optional<QVFacebookAppEvent> qv_appEventFor(const QVDecoratedEvent& decorated) {
    if (!decorated.event) return std::nullopt;
    // Events that arrive undecorated, such as lifecycle or open-URL events, are formatted with a
    // duration and last value of 0 and no current feature.
    const QVAnalyticsDecoration decoration = decorated.decoration.value_or(QVAnalyticsDecoration{});
    // Subclasses match through their base class. The first match is final: if its formatter gives
    // nothing, no later entry is tried.
    for (const auto& [cls, formatter] : appEventFormatters())
        if (decorated.event->isKindOfClass(*cls)) return formatter(*decorated.event, decoration);
    return std::nullopt;
}
