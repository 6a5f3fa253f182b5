#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Result.h"
#include "platform/foundation/Url.h"
#include "platform/foundation/Value.h"

// A push notification read as a typed payload. The dictionary's optional "type" names the payload
// class; it is looked up only among the payload classes, so no other class can be made from it.
class QVPushNotificationPayload {
public:
    virtual ~QVPushNotificationPayload() = default;

    // The payload of a notification dictionary: a plain payload without "type", the named payload
    // class otherwise. Anything but a dictionary, a "type" that is not text or names no payload
    // class, or a payload whose own keys have the wrong shape, is an error.
    static pf::Result<std::shared_ptr<QVPushNotificationPayload>> payloadFromUserInfo(const pf::Value& userInfo);

    // The payload class names "type" may give.
    static bool isPayloadClassName(std::string_view name);
};

// A payload that carries a deep link under "deepLink".
class QVPushNotificationDeepLinkPayload : public QVPushNotificationPayload {
public:
    explicit QVPushNotificationDeepLinkPayload(std::optional<pf::Url> deepLink) : deepLink_(std::move(deepLink)) {}

    // None when the JSON value was not text or made no URL even once escaped.
    const std::optional<pf::Url>& deepLink() const { return deepLink_; }

    // The text escaped for a URL (UTF-8 percent escapes for what may not stand in one; the
    // characters with a role in a URL stay), then parsed.
    static std::optional<pf::Url> deserializeDeepLink(std::string_view text);

private:
    std::optional<pf::Url> deepLink_;
};
