#pragma once

#include "app/foundation/deeplinks/QVApplicationContext.h"
#include "platform/foundation/Url.h"

// Something that opens a deep link. handleDeepLink is called only after canHandleDeepLink answered
// yes for the same link and context.
class QVDeepLinkHandler {
public:
    virtual ~QVDeepLinkHandler() = default;
    virtual bool canHandleDeepLink(const pf::Url& deepLink, const QVApplicationContext& appContext) = 0;
    virtual void handleDeepLink(const pf::Url& deepLink, const QVApplicationContext& appContext) = 0;
};
