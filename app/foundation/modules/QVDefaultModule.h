#pragma once

#include "platform/runtime/InjectorModule.h"

// The platform's shared objects as they are when the module is added (the main screen, the
// current device, the application, the file manager, the standard user defaults, the audio
// session and the photo library), the calling thread's current GL context at every request, and
// one GPU queue sharing the sharegroup of the context current at its first request, and the object
// interaction subsystem's factory for the screens whose feature asks for object interaction.
//
// The platform has no locale object (the preferred languages are read from the environment where
// they are needed), so no locale is bound.
class QVDefaultModule : public pf::InjectorModule {
public:
    void configure() override;
};
