#pragma once

#include "platform/runtime/InjectorModule.h"

// The tutorials' services, one each for the run: the tutorials provider (a remote provider on the
// configured server), the tutorial-mode state and the unseen-tutorials counter.
class QVTutorialsModule : public pf::InjectorModule {
public:
    void configure() override;
};
