/*
 * Installs two closures on the platform's entry point: one routes a URL's text and answers whether
 * it was opened, the other passes a notification's payload to a short-lived handler built around
 * the same router.
 */
#include "app/foundation/deeplinks/QVDeepLinkEntry.h"

#include "app/foundation/deeplinks/QVDeepLinkHandlerRouter.h"
#include "app/foundation/deeplinks/QVPushNotificationHandler.h"
#include "platform/foundation/NotificationEntryPoint.h"

void QVDeepLinkEntry::install(pf::NotificationEntryPoint& entryPoint, std::shared_ptr<QVDeepLinkHandlerRouter> router,
                              ContextProvider contextProvider) {
    // Each closure shares ownership of the router, which therefore outlives this call.
    entryPoint.setOpenUrlHandler([router, contextProvider](std::string_view url) {
        return router->routeDeepLinkText(url, contextProvider()).ok();
    });
    entryPoint.setNotificationHandler([router, contextProvider](const pf::Value& userInfo) {
        // Refusals are logged by the handler; the platform expects no answer.
        static_cast<void>(QVPushNotificationHandler(router).handleUserInfo(userInfo, contextProvider()));
    });
}
