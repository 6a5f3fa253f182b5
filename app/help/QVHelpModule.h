#pragma once

#include "platform/runtime/InjectorModule.h"

// The help services: a new help resources provider on the default help server for every request,
// and one help media prefetcher for the run.
class QVHelpModule : public pf::InjectorModule {
public:
    void configure() override;
};
