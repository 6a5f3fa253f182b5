#include "app/foundation/deeplinks/QVDeepLinkHandlerRouter.h"

#include <algorithm>
#include <cctype>

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/localization/QVError.h"

namespace {

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The decoded path without a trailing "/" (the root stays "/").
std::string registryPath(const pf::Url& url) {
    std::string path = url.path();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

pf::Error refuseDeepLink(const std::string& reason) {
    MVLogError("Deep link refused: %s", reason.c_str());
    return qv_errorWithCode(QVErrorCodeInvalidData, reason);
}

}  // namespace

const std::set<std::string>& QVDeepLinkHandlerRouter::defaultSchemes() {
    static const std::set<std::string> schemes{"https", "http", "quarvel"};
    return schemes;
}

QVDeepLinkHandlerRouter::QVDeepLinkHandlerRouter(std::string hostName, std::set<std::string> schemes)
    : hostName_(std::move(hostName)), schemes_(std::move(schemes)) {}

void QVDeepLinkHandlerRouter::registerHandler(const std::shared_ptr<QVDeepLinkHandler>& handler,
                                              const std::string& path) {
    MVParameterAssert(handler);
    MVParameterAssert(!path.empty());
    if (registry_.count(path))
        MVRaiseParameterAssertion("!self.registry[path]", __PRETTY_FUNCTION__, __FILE__, __LINE__,
                                  "There is already a handler registered for path " + path);
    registry_[path] = handler;
}

void QVDeepLinkHandlerRouter::unregisterHandlerForPath(const std::string& path) {
    MVParameterAssert(!path.empty());
    registry_.erase(path);
}

void QVDeepLinkHandlerRouter::unregisterAllHandlers() {
    registry_.clear();
}

std::shared_ptr<QVDeepLinkHandler> QVDeepLinkHandlerRouter::handlerForDeepLink(const pf::Url& deepLink) const {
    pf::Url url = deepLink;
    while (url.pathComponents().size() >= 2 && !registry_.count(registryPath(url)))
        url = url.removingLastPathComponent();
    const auto found = registry_.find(registryPath(url));
    return found == registry_.end() ? nullptr : found->second;
}

bool QVDeepLinkHandlerRouter::acceptsSchemeAndHost(const pf::Url& deepLink) const {
    std::string scheme = deepLink.scheme();
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return schemes_.count(scheme) && equalIgnoringCase(deepLink.host(), hostName_);
}

bool QVDeepLinkHandlerRouter::canHandleDeepLink(const pf::Url& deepLink, const QVApplicationContext& appContext) {
    if (!acceptsSchemeAndHost(deepLink)) return false;
    const auto handler = handlerForDeepLink(deepLink);
    return handler && handler->canHandleDeepLink(deepLink, appContext);
}

void QVDeepLinkHandlerRouter::handleDeepLink(const pf::Url& deepLink, const QVApplicationContext& appContext) {
    MVAssert(canHandleDeepLink(deepLink, appContext), "Cannot handle %s in application context",
             deepLink.absoluteString().c_str());
    handlerForDeepLink(deepLink)->handleDeepLink(deepLink, appContext);
}

pf::Status QVDeepLinkHandlerRouter::routeDeepLinkText(std::string_view text, const QVApplicationContext& appContext) {
    const auto url = pf::Url::fromString(text);
    if (!url) return refuseDeepLink("malformed URL");
    return routeDeepLink(*url, appContext);
}

pf::Status QVDeepLinkHandlerRouter::routeDeepLink(const pf::Url& deepLink, const QVApplicationContext& appContext) {
    if (!acceptsSchemeAndHost(deepLink))
        return refuseDeepLink("unknown scheme or host in " + deepLink.absoluteString());
    const auto handler = handlerForDeepLink(deepLink);
    if (!handler) return refuseDeepLink("no handler for the path of " + deepLink.absoluteString());
    if (!handler->canHandleDeepLink(deepLink, appContext))
        return refuseDeepLink("cannot handle " + deepLink.absoluteString() + " in the application context");
    handler->handleDeepLink(deepLink, appContext);
    return pf::Status();
}
