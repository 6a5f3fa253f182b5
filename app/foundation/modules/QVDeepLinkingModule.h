#pragma once

#include <memory>

#include "platform/runtime/InjectorModule.h"

class QVDeepLinkHandlerRouter;

// The one deep-link handler of the run: the router for the application's host, made on its first
// request. Tutorials are not part of the application yet, so the router has no handler for
// "/tutorials" and such links are answered as unhandled.
class QVDeepLinkingModule : public pf::InjectorModule {
public:
    void configure() override;

    // The host whose links the application routes.
    static constexpr const char* deepLinkHost() { return "edit.quarvel.com"; }
    static std::shared_ptr<QVDeepLinkHandlerRouter> deepLinkHandler();
};
