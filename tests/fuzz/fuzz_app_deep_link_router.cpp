// Link text arrives from outside (the platform's open-URL request, push payloads, the command
// line). Any bytes must be routed to the handler or refused with an error: no crash, hang or
// exception. A handler for "/tutorials" and one for "/" are registered; the first byte decides
// whether the handlers accept.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "app/foundation/deeplinks/QVDeepLinkHandlerRouter.h"

namespace {

class FuzzHandler : public QVDeepLinkHandler {
public:
    bool accepts = true;
    bool canHandleDeepLink(const pf::Url&, const QVApplicationContext&) override { return accepts; }
    void handleDeepLink(const pf::Url& deepLink, const QVApplicationContext&) override {
        if (!accepts || deepLink.absoluteString().empty()) __builtin_trap();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    auto handler = std::make_shared<FuzzHandler>();
    handler->accepts = (data[0] & 1) != 0;
    QVDeepLinkHandlerRouter router("edit.quarvel.com");
    router.registerHandler(handler, "/tutorials");
    router.registerHandler(handler, "/");
    const QVApplicationContext context(nullptr);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const pf::Status status = router.routeDeepLinkText(text, context);
    if (const auto url = pf::Url::fromString(text)) {
        // The router's own answer must agree with the routing result.
        if (router.canHandleDeepLink(*url, context) != status.ok()) __builtin_trap();
        static_cast<void>(url->pathComponents());
        static_cast<void>(url->removingLastPathComponent());
    } else if (status.ok()) {
        __builtin_trap();
    }
    static_cast<void>(pf::Url::fromUnescapedString(text));
    return 0;
}
