#pragma once

#include "platform/runtime/InjectorModule.h"

// What the camera screen takes from the injector: a new still output for every request, so that
// each capture set-up attaches an output of its own to its session.
class QVCameraModule : public pf::InjectorModule {
public:
    void configure() override;
};
