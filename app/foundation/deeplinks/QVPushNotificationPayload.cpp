/*
 * Chooses the payload class from the dictionary's "type" and builds it, so that the notification
 * handler can branch on the object's class. Failures of the dictionary or its type become
 * invalid-data errors, whereas an unusable link yields a deep-link payload without a URL.
 */
#include "app/foundation/deeplinks/QVPushNotificationPayload.h"

#include "app/foundation/localization/QVError.h"

namespace {

constexpr std::string_view kPlainPayload = "QVPushNotificationPayload";
constexpr std::string_view kDeepLinkPayload = "QVPushNotificationDeepLinkPayload";

pf::Error pushPayloadError(const std::string& message) {
    return qv_errorWithCode(QVErrorCodeInvalidData, message);
}

}  // namespace

bool QVPushNotificationPayload::isPayloadClassName(std::string_view name) {
    return name == kPlainPayload || name == kDeepLinkPayload;
}

pf::Result<std::shared_ptr<QVPushNotificationPayload>> QVPushNotificationPayload::payloadFromUserInfo(
    const pf::Value& userInfo) {
    const pf::Dictionary* dictionary = userInfo.asDictionary();
    if (!dictionary) return pushPayloadError("A push notification must be a dictionary");
    const pf::Value* type = dictionary->find(pf::Value("type"));
    if (!type) return std::shared_ptr<QVPushNotificationPayload>(std::make_shared<QVPushNotificationPayload>());
    const std::string* name = type->asString();
    if (!name) return pushPayloadError("The push notification type must be text");
    // Past this check and the plain case below, only the deep-link name is left, so the rest of
    // the method does not compare again. A further name accepted by isPayloadClassName needs its
    // own branch here, or it would be built as a deep-link payload.
    if (!isPayloadClassName(*name)) return pushPayloadError("No payload class named " + *name);
    if (*name == kPlainPayload)
        return std::shared_ptr<QVPushNotificationPayload>(std::make_shared<QVPushNotificationPayload>());

    std::optional<pf::Url> deepLink;
    const pf::Value* link = dictionary->find(pf::Value("deepLink"));
    // A missing or non-text link leaves the optional empty.
    if (link) {
        if (const std::string* text = link->asString())
            deepLink = QVPushNotificationDeepLinkPayload::deserializeDeepLink(*text);
    }
    return std::shared_ptr<QVPushNotificationPayload>(
        std::make_shared<QVPushNotificationDeepLinkPayload>(std::move(deepLink)));
}

std::optional<pf::Url> QVPushNotificationDeepLinkPayload::deserializeDeepLink(std::string_view text) {
    return pf::Url::fromUnescapedString(text);
}
