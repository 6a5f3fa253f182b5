/*
 * Binds the tutorials' services to blocks that build them, each in singleton scope, with the
 * storage manager taken from the injector inside the block.
 */
#include "app/tutorials/QVTutorialsModule.h"

#include "app/storage/database/QVStorageManager.h"
#include "app/tutorials/catalog/QVRemoteTutorialsProvider.h"
#include "app/tutorials/state/QVTutorialState.h"
#include "app/tutorials/state/QVUnseenTutorialsProvider.h"
#include "platform/runtime/Injector.h"

void QVTutorialsModule::configure() {
    // The return type is spelled out because make_shared gives a pointer to the remote class,
    // while the binding is for the QVTutorialsProvider interface.
    bindBlock<QVTutorialsProvider>(
        [](pf::Injector& injector) -> std::shared_ptr<QVTutorialsProvider> {
            // The server URL is worked out when the block runs, not when configure() does.
            return std::make_shared<QVRemoteTutorialsProvider>(QVRemoteTutorialsProvider::defaultServerURL(),
                                                               injector.get<QVStorageManager>());
        },
        pf::InjectorScope::Singleton);
    bindBlock<QVTutorialState>([](pf::Injector&) { return std::make_shared<QVTutorialState>(); },
                               pf::InjectorScope::Singleton);
    bindBlock<QVUnseenTutorialsProvider>(
        [](pf::Injector& injector) {
            return std::make_shared<QVUnseenTutorialsProvider>(injector.get<QVStorageManager>());
        },
        pf::InjectorScope::Singleton);
}
