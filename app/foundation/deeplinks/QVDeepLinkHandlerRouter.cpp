#include "app/foundation/deeplinks/QVDeepLinkHandlerRouter.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/localization/QVError.h"

namespace {

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Why a link is longer than any handler reads, for the user.
std::string tooLongReason(std::size_t length) {
    return "The link is " + std::to_string(length) + " characters long; links of more than " +
           std::to_string(QVDeepLinkHandlerRouter::MaximalLinkLength) + " characters are not opened.";
}

pf::Error refuseDeepLink(const std::string& reason) {
    MVLogError("Deep link refused: %s", reason.c_str());
    return qv_errorWithCode(QVErrorCodeInvalidData, reason);
}

}  // namespace

std::string QVDeepLinkHandlerRouter::shownLink(std::string_view link) {
    constexpr std::size_t shown = 120;
    if (link.size() <= shown) return std::string(link);
    std::size_t cut = shown;
    // Not inside a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(link[cut]) & 0xC0) == 0x80) --cut;
    return std::string(link.substr(0, cut)) + "\u2026";
}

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
    if (registry_.empty()) return nullptr;
    std::size_t longestKey = 0;
    for (const auto& [key, handler] : registry_) longestKey = std::max(longestKey, key.size());

    // The leading parts are tried from the whole path down, each one whole path components shorter
    // (as removing the last component gives it), and each is looked up as its decoded text without
    // a trailing "/". The path is read once: every segment is decoded once, and each place a part
    // can end at (a "/" or the end) keeps the decoded length up to it, so that no part is rebuilt or
    // decoded again and the walk stays linear in the length of the link.
    const std::string_view raw = deepLink.encodedPath();
    struct End {
        bool decodes = true;           // every escape up to here is well formed
        std::size_t decodedLength = 0; // of the decoded text up to here
        std::size_t decodedKept = 0;   // the same without its trailing "/"s
        std::size_t rawKept = 0;       // the raw length without trailing "/"s
    };
    std::vector<End> ends(raw.size() + 1);
    std::string decoded;
    decoded.reserve(std::min(raw.size(), longestKey + 1));
    End state;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = raw.find('/', start);
        const std::size_t stop = slash == std::string_view::npos ? raw.size() : slash;
        const std::string_view segment = raw.substr(start, stop - start);
        if (!segment.empty()) {
            state.rawKept = stop;
            if (state.decodes) {
                if (auto text = pf::Url::percentDecoded(segment)) {
                    // Only the first `longestKey + 1` decoded bytes are ever compared.
                    if (decoded.size() <= longestKey) decoded.append(text->substr(0, longestKey + 1 - decoded.size()));
                    state.decodedLength += text->size();
                    const auto lastKept = text->find_last_not_of('/');
                    if (lastKept != std::string::npos) state.decodedKept = state.decodedLength - text->size() + lastKept + 1;
                } else {
                    state.decodes = false;
                }
            }
        }
        ends[stop] = state;
        if (slash == std::string_view::npos) break;
        // The "/" itself, decoded or not, is a trailing one until a segment follows.
        if (state.decodes) {
            if (decoded.size() <= longestKey) decoded.push_back('/');
            ++state.decodedLength;
        }
        start = slash + 1;
    }
    // The prefix ends that are not a segment's end: "/" (the root) and the empty path.
    ends[0] = End{};
    if (!raw.empty() && raw.front() == '/') {
        ends[1].decodes = true;
        ends[1].decodedLength = 1;
        ends[1].decodedKept = 0;
        ends[1].rawKept = 0;
    }
    const auto lookUp = [&](std::size_t length) -> const std::shared_ptr<QVDeepLinkHandler>* {
        const End& end = ends[length];
        const std::size_t full = end.decodes ? end.decodedLength : length;
        // A text of slashes only keeps one.
        const std::size_t kept = std::max(end.decodes ? end.decodedKept : end.rawKept, std::min<std::size_t>(full, 1));
        if (kept > longestKey) return nullptr;
        const std::string key = end.decodes ? decoded.substr(0, kept) : std::string(raw.substr(0, kept));
        const auto found = registry_.find(key);
        return found == registry_.end() ? nullptr : &found->second;
    };
    // Whether the part of this length still has two path components ("/" counts as one).
    const bool rooted = !raw.empty() && raw.front() == '/';
    std::size_t needed = std::string_view::npos;  // where the component that makes two starts
    {
        std::size_t seen = rooted ? 1 : 0;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '/' && (i == 0 || raw[i - 1] == '/') && ++seen == 2) {
                needed = i;
                break;
            }
        }
    }
    std::size_t length = raw.size();
    for (;;) {
        const bool twoComponents = needed != std::string_view::npos && length > needed;
        if (!twoComponents) break;
        if (const auto* handler = lookUp(length)) return *handler;
        // Removing the last component: trailing "/"s go, then everything from the last "/".
        std::size_t cut = length;
        while (cut > 1 && raw[cut - 1] == '/') --cut;
        const std::size_t slash = raw.substr(0, cut).rfind('/');
        length = slash == std::string_view::npos ? 0 : (slash == 0 ? 1 : slash);
    }
    const auto* handler = lookUp(length);
    return handler ? *handler : nullptr;
}

bool QVDeepLinkHandlerRouter::acceptsSchemeAndHost(const pf::Url& deepLink) const {
    std::string scheme = deepLink.scheme();
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return schemes_.count(scheme) && equalIgnoringCase(deepLink.host(), hostName_);
}

bool QVDeepLinkHandlerRouter::canHandleDeepLink(const pf::Url& deepLink, const QVApplicationContext& appContext) {
    if (!acceptsSchemeAndHost(deepLink) || deepLink.absoluteString().size() > MaximalLinkLength) return false;
    const auto handler = handlerForDeepLink(deepLink);
    return handler && handler->canHandleDeepLink(deepLink, appContext);
}

void QVDeepLinkHandlerRouter::handleDeepLink(const pf::Url& deepLink, const QVApplicationContext& appContext) {
    MVAssert(canHandleDeepLink(deepLink, appContext), "Cannot handle %s in application context",
             deepLink.absoluteString().c_str());
    handlerForDeepLink(deepLink)->handleDeepLink(deepLink, appContext);
}

pf::Status QVDeepLinkHandlerRouter::routeDeepLinkText(std::string_view text, const QVApplicationContext& appContext) {
    if (text.size() > MaximalLinkLength) return refuseDeepLink(tooLongReason(text.size()));
    const auto url = pf::Url::fromString(text);
    if (!url) return refuseDeepLink("malformed URL");
    return routeDeepLink(*url, appContext);
}

pf::Status QVDeepLinkHandlerRouter::routeDeepLink(const pf::Url& deepLink, const QVApplicationContext& appContext) {
    if (deepLink.absoluteString().size() > MaximalLinkLength)
        return refuseDeepLink(tooLongReason(deepLink.absoluteString().size()));
    if (!acceptsSchemeAndHost(deepLink))
        return refuseDeepLink("unknown scheme or host in " + shownLink(deepLink.absoluteString()));
    const auto handler = handlerForDeepLink(deepLink);
    if (!handler) return refuseDeepLink("no handler for the path of " + shownLink(deepLink.absoluteString()));
    if (!handler->canHandleDeepLink(deepLink, appContext))
        return refuseDeepLink("cannot handle " + shownLink(deepLink.absoluteString()) + " in the application context");
    handler->handleDeepLink(deepLink, appContext);
    return pf::Status();
}
