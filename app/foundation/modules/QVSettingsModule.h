#pragma once

#include "platform/runtime/InjectorModule.h"

// The settings tree, read from the injector's storage manager under "Quarvel.Settings" on its
// first request and kept, and each of its sub-settings read from the tree at every request (so
// they follow the tree's current nodes).
class QVSettingsModule : public pf::InjectorModule {
public:
    void configure() override;
};
