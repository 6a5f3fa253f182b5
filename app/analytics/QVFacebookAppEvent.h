#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/analytics/QVAnalyticsEventDecorator.h"
#include "platform/foundation/Value.h"

// The app-event codes; a code's name is the event name the app-events service receives.
enum class QVFacebookAppEventCode : std::uint64_t {
    FeatureStarted = 0, FeatureEnded, ImageSaved, ImageLoaded, ItemSelected, ItemToggled, ItemReset,
    GestureFinished, SessionOpened, SessionClosed, HelpOpened, HelpClosed, MainMenuOpened, MainMenuClosed,
    ToolTipShown, ToolTipHidden, PhotoDrawerOpened, PhotoDrawerClosed, ColorDrawerOpened, ColorDrawerClosed,
    StateBarItemShown, StateBarItemHidden, ShareStarted, ShareEnded, ItemDeselected, RatingOpened, RatingClosed,
    AppStarted, AppFinished, OpenURLRequested, Print, PushNotification, HelpResourcesPrefetched, AlertShown,
    AlertHidden
};
inline constexpr std::uint64_t QVFacebookAppEventCodeCount = 35;

// "QVFacebookAppEvent" followed by the code's name.
std::string qv_appEventCodeName(QVFacebookAppEventCode code);

// A named app event with at most four parameters: "key_path", "numeric_value", "text_value" and
// "duration_in_seconds" (only when the duration is not zero).
struct QVFacebookAppEvent {
    std::string name;
    pf::Dictionary parameters;

    static QVFacebookAppEvent event(std::string name, std::optional<std::string> keyPath,
                                    std::optional<pf::Value> value, std::optional<std::string> text, double duration);
    static const char* durationKey() { return "duration_in_seconds"; }
};

// The app event of a bus event, found by the event's class; nothing when the event has none.
std::optional<QVFacebookAppEvent> qv_appEventFor(const QVDecoratedEvent& event);
