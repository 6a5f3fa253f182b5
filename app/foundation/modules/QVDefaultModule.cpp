#include "app/foundation/modules/QVDefaultModule.h"

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "app/features/brushes/controls/QVBrushControlFactoryImpl.h"
#include "app/interaction/facade/QVObjectInteractionDefaultFactory.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Screen.h"
#include "platform/media/AudioSession.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/views/Application.h"

void QVDefaultModule::configure() {
    bind<pf::Screen>(pf::Screen::mainScreen());
    bind<pf::Device>(pf::Device::currentDevice());
    // The application object lives for the process and is not owned by anyone: a handle that
    // never deletes it.
    bind<pf::Application>(std::shared_ptr<pf::Application>(&pf::Application::shared(), [](pf::Application*) {}));
    bind<pf::FileManager>(pf::FileManager::defaultManager());
    bind<pf::UserDefaults>(pf::UserDefaults::standard());
    bind<pf::AudioSession>(pf::AudioSession::sharedInstance());
    bind<pf::PhotoLibrary>(pf::PhotoLibrary::sharedPhotoLibrary());
    bindBlock<MVGLContext>([](pf::Injector&) { return MVGLContext::currentContext(); });
    bindBlock<MVGPUQueue>([](pf::Injector&) { return std::make_shared<MVGPUQueue>(MVGLContext::currentContext()); },
                          pf::InjectorScope::Singleton);
    bind<QVObjectInteractionFactory>(std::make_shared<QVObjectInteractionDefaultFactory>());
    // Feature screens with brush items or a mask get their brush controls and sample-stroke panel
    // from the brushes subsystem.
    bind<QVBrushControlFactory>(std::make_shared<QVBrushControlFactoryImpl>());
}
