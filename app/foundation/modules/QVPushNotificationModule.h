#pragma once

#include "platform/runtime/InjectorModule.h"

// A new push-notification handler for every request, over the injector's deep-link handler.
class QVPushNotificationModule : public pf::InjectorModule {
public:
    void configure() override;
};
