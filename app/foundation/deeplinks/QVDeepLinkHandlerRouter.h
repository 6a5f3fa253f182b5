#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "app/foundation/deeplinks/QVDeepLinkHandler.h"
#include "platform/foundation/Result.h"

// Routes deep links of one host to the handler registered for the longest leading part of the
// link's path, taken whole components at a time. The host is compared without regard to case and
// the scheme must be one of the accepted ones; links of other hosts or schemes are never routed.
// Main thread only.
class QVDeepLinkHandlerRouter : public QVDeepLinkHandler {
public:
    // The longest link text routed, as a phone's link handler bounds it; a longer link is refused
    // with its length as the reason and never parsed or walked.
    static constexpr std::size_t MaximalLinkLength = 8 * 1024;

    // The link as messages show it: its first 120 characters, and "…" when it goes on.
    static std::string shownLink(std::string_view link);

    // The schemes accepted when none are given: the web ones and the application's own.
    static const std::set<std::string>& defaultSchemes();

    explicit QVDeepLinkHandlerRouter(std::string hostName, std::set<std::string> schemes = defaultSchemes());

    const std::string& hostName() const { return hostName_; }
    const std::set<std::string>& schemes() const { return schemes_; }
    // A copy of the registry: path to handler.
    std::map<std::string, std::shared_ptr<QVDeepLinkHandler>> registeredHandlers() const { return registry_; }

    // An empty handler or path, or a path that has a handler already, fails an assertion.
    void registerHandler(const std::shared_ptr<QVDeepLinkHandler>& handler, const std::string& path);
    void unregisterHandlerForPath(const std::string& path);
    void unregisterAllHandlers();

    // The handler of the longest registered leading part of the link's path; none when no part
    // has one. The host and scheme are not looked at here. Linear in the length of the path.
    std::shared_ptr<QVDeepLinkHandler> handlerForDeepLink(const pf::Url& deepLink) const;

    bool canHandleDeepLink(const pf::Url& deepLink, const QVApplicationContext& appContext) override;
    // Fails an internal assertion when canHandleDeepLink answers no.
    void handleDeepLink(const pf::Url& deepLink, const QVApplicationContext& appContext) override;

    // Entry for link text from outside (the platform's open-URL request, push payloads, the
    // command line): parses and checks the link and routes it. A link longer than
    // MaximalLinkLength, a malformed link, another scheme or
    // host, a path nothing claims or a handler that declines is logged and answered with the
    // application's invalid-data error; nothing is routed then.
    pf::Status routeDeepLinkText(std::string_view text, const QVApplicationContext& appContext);
    pf::Status routeDeepLink(const pf::Url& deepLink, const QVApplicationContext& appContext);

private:
    bool acceptsSchemeAndHost(const pf::Url& deepLink) const;

    std::string hostName_;
    std::set<std::string> schemes_;
    std::map<std::string, std::shared_ptr<QVDeepLinkHandler>> registry_;
};
