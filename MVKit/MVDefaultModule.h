#pragma once

#include "platform/runtime/InjectorModule.h"

// The kit's injection module: the main screen, the current device and the process's file manager
// as they are when the module is added, and a new seeded generator (MVRandom) on every request, so
// that each injected generator has a seed of its own. The application's own module makes the same
// platform bindings and more; nothing installs this one by default.
class MVDefaultModule : public pf::InjectorModule {
public:
    void configure() override;
};
