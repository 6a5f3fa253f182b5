#include "app/foundation/modules/QVImportModule.h"

#include "app/library/assets/QVPhotosFetchingAdapter.h"
#include "platform/photos/PhotoImageManager.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/PhotoLibraryWriter.h"
#include "platform/runtime/Injector.h"

void QVImportModule::configure() {
    bind<pf::PhotoLibrary>(pf::PhotoLibrary::sharedPhotoLibrary());
    // One writer for the whole run, made now, so that the camera's saves queue one after another.
    bind<pf::PhotoLibraryWriter>(std::make_shared<pf::PhotoLibraryWriter>(pf::PhotoLibrary::sharedPhotoLibrary()));
    bind<pf::PhotoImageManager>(pf::PhotoImageManager::defaultManager());
    bindBlock<QVPhotosFetchingAdapter>([](pf::Injector&) { return std::make_shared<QVPhotosFetchingAdapter>(); },
                                       pf::InjectorScope::Singleton);
}
