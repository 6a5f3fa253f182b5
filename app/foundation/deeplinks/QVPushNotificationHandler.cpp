/*
 * Takes a received notification from raw dictionary to either a handled link or a bus event.
 * Parsing comes first and decides the branch: a deep-link payload goes through the router, while a
 * plain one carries no data, so its text is read from the raw dictionary again.
 */
#include "app/foundation/deeplinks/QVPushNotificationHandler.h"

#include "MVKit/MVLogger.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/deeplinks/QVDeepLinkHandler.h"
#include "app/foundation/deeplinks/QVPushNotificationPayload.h"
#include "app/foundation/events/QVPushNotificationEvent.h"
#include "app/foundation/localization/QVError.h"

pf::Status QVPushNotificationHandler::handleUserInfo(const pf::Value& userInfo,
                                                     const QVApplicationContext& appContext) {
    auto payload = QVPushNotificationPayload::payloadFromUserInfo(userInfo);
    if (!payload) {
        const pf::Error error = qv_errorWithCodeUnderlyingError(QVErrorCodeInvalidData, payload.error());
        MVLogError("Error while receiving remote notification: %s", error.description().c_str());
        return error;
    }
    // The cast gives null for a plain payload. The raw pointer stays valid because the local
    // result owns the payload until return.
    if (const auto* deepLink = dynamic_cast<const QVPushNotificationDeepLinkPayload*>(payload->get())) {
        handleDeepLinkPayload(*deepLink, appContext);
    } else {
        postEventForUserInfo(userInfo);
    }
    // Success means only that the dictionary was readable; a link that was absent or declined ends
    // here too.
    return pf::Status();
}

void QVPushNotificationHandler::handleDeepLinkPayload(const QVPushNotificationDeepLinkPayload& payload,
                                                      const QVApplicationContext& appContext) {
    // The question must precede handleDeepLink, which in QVDeepLinkHandlerRouter asserts when the
    // answer is no.
    if (!router_ || !payload.deepLink() || !router_->canHandleDeepLink(*payload.deepLink(), appContext)) return;
    router_->handleDeepLink(*payload.deepLink(), appContext);
    QVEventBus::post(
        QVPushNotificationEvent::notificationReceivedWithPayloadData(payload.deepLink()->absoluteString()));
}

void QVPushNotificationHandler::postEventForUserInfo(const pf::Value& userInfo) {
    // Stays unset when a level of the lookup is missing or of another type. An empty alert string
    // still counts as text and is posted as such, not as "no text"; a dictionary alert is posted
    // as its description.
    std::optional<std::string> text;
    if (const pf::Dictionary* dictionary = userInfo.asDictionary()) {
        const pf::Value* aps = dictionary->find(pf::Value("aps"));
        const pf::Dictionary* apsDictionary = aps ? aps->asDictionary() : nullptr;
        const pf::Value* alert = apsDictionary ? apsDictionary->find(pf::Value("alert")) : nullptr;
        if (alert && alert->asString())
            text = *alert->asString();
        else if (alert && !alert->isNil() && !alert->isNull())
            text = alert->description();
    }
    QVEventBus::post(QVPushNotificationEvent::notificationReceivedWithPayloadData(text.value_or("no text")));
}
