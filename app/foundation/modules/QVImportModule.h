#pragma once

#include "platform/runtime/InjectorModule.h"

// What importing photos uses: the shared photo library (the same object the default module
// binds), the default image manager, one photo-library writer made at configuration, and one fetching adapter made on its first request.
class QVImportModule : public pf::InjectorModule {
public:
    void configure() override;
};
