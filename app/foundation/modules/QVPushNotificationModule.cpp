/*
 * Binds a factory that looks up the deep-link handler when it runs, so that binding is needed only
 * by the first request.
 */
#include "app/foundation/modules/QVPushNotificationModule.h"

#include "app/foundation/deeplinks/QVDeepLinkHandler.h"
#include "app/foundation/deeplinks/QVPushNotificationHandler.h"
#include "platform/runtime/Injector.h"

void QVPushNotificationModule::configure() {
    bindBlock<QVPushNotificationHandler>([](pf::Injector& injector) {
        return std::make_shared<QVPushNotificationHandler>(injector.get<QVDeepLinkHandler>());
    });
}
