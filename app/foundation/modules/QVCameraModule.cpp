/*
 * Binds a factory rather than an instance, so configuring the module creates no output.
 */
#include "app/foundation/modules/QVCameraModule.h"

#include <memory>

#include "platform/media/CaptureSession.h"
#include "platform/runtime/Injector.h"

void QVCameraModule::configure() {
    bindBlock<pf::CaptureStillImageOutput>([](pf::Injector&) { return std::make_shared<pf::CaptureStillImageOutput>(); });
}
