/*
 * Tells the injector how to build the two help resource services, both on the storage manager that
 * the injector supplies.
 */
#include "app/help/QVHelpModule.h"

#include "app/help/resources/QVHelpRemoteResourcesPrefetcher.h"
#include "app/help/resources/QVHelpRemoteResourcesProvider.h"
#include "app/storage/database/QVStorageManager.h"
#include "platform/runtime/Injector.h"

void QVHelpModule::configure() {
    bindBlock<QVHelpRemoteResourcesProvider>([](pf::Injector& injector) {
        return std::make_shared<QVHelpRemoteResourcesProvider>(QVHelpRemoteResourcesProvider::defaultServerURL(),
                                                               injector.get<QVStorageManager>());
    });
    bindBlock<QVHelpRemoteResourcesPrefetcher>(
        [](pf::Injector& injector) {
            // Storage is resolved once and captured by value, so the inner factory needs no
            // injector when it runs later, and its providers use the same storage object as the
            // prefetcher.
            auto storage = injector.get<QVStorageManager>();
            return std::make_shared<QVHelpRemoteResourcesPrefetcher>(
                [storage] {
                    return std::make_shared<QVHelpRemoteResourcesProvider>(
                        QVHelpRemoteResourcesProvider::defaultServerURL(), storage);
                },
                storage);
        },
        pf::InjectorScope::Singleton);
}
