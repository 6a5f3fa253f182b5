#pragma once

#include <memory>

#include "platform/runtime/InjectorModule.h"

class QVDeepLinkHandlerRouter;

// The one deep-link handler of the run: the router for the application's host, made on its first
// request, with the tutorials' handler under "/tutorials".
class QVDeepLinkingModule : public pf::InjectorModule {
public:
    void configure() override;

    // The host whose links the application routes.
    static constexpr const char* deepLinkHost() { return "edit.quarvel.com"; }
    static std::shared_ptr<QVDeepLinkHandlerRouter> deepLinkHandler();
};
