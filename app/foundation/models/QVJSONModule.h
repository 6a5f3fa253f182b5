#pragma once

#include "platform/runtime/InjectorModule.h"

// Binds the JSON processor of bundle models: every request gets a new processor whose only
// module is a new demuxer processor, so muxers are resolved for the device of the moment.
class QVJSONModule : public pf::InjectorModule {
public:
    void configure() override;
};
