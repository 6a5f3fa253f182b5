// Push notification dictionaries come from outside. Any JSON must give a payload or the
// application's invalid-data error: no crash, hang or exception, and a "type" that names no
// payload class is never made.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "app/foundation/deeplinks/QVDeepLinkHandlerRouter.h"
#include "app/foundation/deeplinks/QVPushNotificationHandler.h"
#include "app/foundation/deeplinks/QVPushNotificationPayload.h"
#include "platform/foundation/Json.h"

namespace {

class FuzzHandler : public QVDeepLinkHandler {
public:
    bool canHandleDeepLink(const pf::Url&, const QVApplicationContext&) override { return true; }
    void handleDeepLink(const pf::Url&, const QVApplicationContext&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto json = pf::Json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!json) return 0;
    auto router = std::make_shared<QVDeepLinkHandlerRouter>("edit.quarvel.com");
    router->registerHandler(std::make_shared<FuzzHandler>(), "/tutorials");
    QVPushNotificationHandler handler(router);
    const auto payload = QVPushNotificationPayload::payloadFromUserInfo(*json);
    const pf::Status status = handler.handleUserInfo(*json, QVApplicationContext(nullptr));
    if (payload.ok() != status.ok()) __builtin_trap();
    if (const pf::Dictionary* dictionary = json->asDictionary()) {
        const pf::Value* type = dictionary->find(pf::Value("type"));
        if (payload.ok() && type &&
            (!type->asString() || !QVPushNotificationPayload::isPayloadClassName(*type->asString())))
            __builtin_trap();
    }
    return 0;
}
