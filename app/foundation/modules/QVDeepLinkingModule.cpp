/*
 * Builds a router for one host and binds it under the handler interface, deferring construction
 * until something asks the injector for it.
 */
#include "app/foundation/modules/QVDeepLinkingModule.h"

#include "app/foundation/deeplinks/QVDeepLinkHandlerRouter.h"
#include "app/tutorials/screens/QVTutorialDeepLinkHandler.h"
#include "platform/runtime/Injector.h"

// Calling this directly makes a separate router; the shared one comes from the injector.
std::shared_ptr<QVDeepLinkHandlerRouter> QVDeepLinkingModule::deepLinkHandler() {
    auto router = std::make_shared<QVDeepLinkHandlerRouter>(deepLinkHost());
    router->registerHandler(std::make_shared<QVTutorialDeepLinkHandler>(), "/tutorials");
    return router;
}

void QVDeepLinkingModule::configure() {
    bindBlock<QVDeepLinkHandler>([](pf::Injector&) -> std::shared_ptr<QVDeepLinkHandler> { return deepLinkHandler(); },
                                 pf::InjectorScope::Singleton);
}
