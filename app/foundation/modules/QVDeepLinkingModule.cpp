#include "app/foundation/modules/QVDeepLinkingModule.h"

#include "app/foundation/deeplinks/QVDeepLinkHandlerRouter.h"
#include "platform/runtime/Injector.h"

std::shared_ptr<QVDeepLinkHandlerRouter> QVDeepLinkingModule::deepLinkHandler() {
    return std::make_shared<QVDeepLinkHandlerRouter>(deepLinkHost());
}

void QVDeepLinkingModule::configure() {
    bindBlock<QVDeepLinkHandler>([](pf::Injector&) -> std::shared_ptr<QVDeepLinkHandler> { return deepLinkHandler(); },
                                 pf::InjectorScope::Singleton);
}
