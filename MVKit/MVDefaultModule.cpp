/*
 * Binds three shared objects as instances fetched when configure runs, but MVRandom as a block,
 * since an instance would be shared by all requests.
 */
#include "MVKit/MVDefaultModule.h"

#include "MVKit/MVRandom.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/graphics/Screen.h"

void MVDefaultModule::configure() {
    bind<pf::Screen>(pf::Screen::mainScreen());
    bind<pf::Device>(pf::Device::currentDevice());
    bind<pf::FileManager>(pf::FileManager::defaultManager());
    bindBlock<MVRandom>([](pf::Injector&) { return std::make_shared<MVRandom>(); });
}
