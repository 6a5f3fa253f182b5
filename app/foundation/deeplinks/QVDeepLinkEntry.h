#pragma once

#include <functional>
#include <memory>

#include "app/foundation/deeplinks/QVApplicationContext.h"

class QVDeepLinkHandlerRouter;
namespace pf {
class NotificationEntryPoint;
}

// Connects the platform's entry point for outside requests to the deep-link router: URLs to open
// are routed (refusals are logged by the router and answered "not opened"), and opened remote
// notifications go through a new push-notification handler each. The context is asked for anew
// for every request, around the controller on top at that moment.
class QVDeepLinkEntry {
public:
    using ContextProvider = std::function<QVApplicationContext()>;

    static void install(pf::NotificationEntryPoint& entryPoint, std::shared_ptr<QVDeepLinkHandlerRouter> router,
                        ContextProvider contextProvider);
};
