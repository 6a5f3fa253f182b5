#pragma once

#include <memory>

#include "app/foundation/deeplinks/QVApplicationContext.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

class QVDeepLinkHandler;
class QVPushNotificationDeepLinkPayload;

// Reads the notifications the user opened and dispatches them: a deep-link payload is routed like
// a URL, any other payload is published on the event bus with its alert text. Keeps no state.
class QVPushNotificationHandler {
public:
    explicit QVPushNotificationHandler(std::shared_ptr<QVDeepLinkHandler> router) : router_(std::move(router)) {}

    // A dictionary that cannot be read is logged with the application's invalid-data error, which
    // is also answered; nothing is posted then.
    pf::Status handleUserInfo(const pf::Value& userInfo, const QVApplicationContext& appContext);
    // Routes the link when the router can handle it and posts a push event with the link's text;
    // does nothing otherwise.
    void handleDeepLinkPayload(const QVPushNotificationDeepLinkPayload& payload,
                               const QVApplicationContext& appContext);
    // Posts a push event with the "aps" "alert" text, or "no text".
    void postEventForUserInfo(const pf::Value& userInfo);

private:
    std::shared_ptr<QVDeepLinkHandler> router_;
};
