/*
 * Gives the rest of the application free functions for changing an injector's modules, and builds
 * the default list. The list functions go through the single-module ones, so both follow the same
 * path.
 */
#include "app/foundation/modules/QVInjectorModules.h"

#include "app/foundation/models/QVJSONModule.h"
#include "app/foundation/modules/QVAnalyticsModule.h"
#include "app/foundation/modules/QVDeepLinkingModule.h"
#include "app/foundation/modules/QVCameraModule.h"
#include "app/foundation/modules/QVDefaultModule.h"
#include "app/foundation/modules/QVImportModule.h"
#include "app/foundation/modules/QVPushNotificationModule.h"
#include "app/foundation/modules/QVSettingsModule.h"
#include "app/help/QVHelpModule.h"
#include "app/storage/database/QVStorageModule.h"
#include "app/tutorials/QVTutorialsModule.h"
#include "platform/runtime/Injector.h"

void qv_addModule(pf::Injector& injector, const std::shared_ptr<pf::InjectorModule>& module) {
    injector.addModule(module);
}

void qv_addModules(pf::Injector& injector, const std::vector<std::shared_ptr<pf::InjectorModule>>& modules) {
    for (const auto& module : modules) qv_addModule(injector, module);
}

void qv_removeModule(pf::Injector& injector, const std::shared_ptr<pf::InjectorModule>& module) {
    injector.removeModule(module);
}

// Removal runs forwards, not in reverse of adding. Since it deletes keys outright, no earlier
// binding comes back whichever way the list runs.
void qv_removeModules(pf::Injector& injector, const std::vector<std::shared_ptr<pf::InjectorModule>>& modules) {
    for (const auto& module : modules) qv_removeModule(injector, module);
}

// The default and import modules both bind pf::PhotoLibrary, so import's binding is the one that
// stands, and removing the import module alone would leave that key unbound. Every call makes new
// module objects.
std::vector<std::shared_ptr<pf::InjectorModule>> qv_defaultInjectorModules() {
    return {std::make_shared<QVDefaultModule>(),     std::make_shared<QVImportModule>(),
            std::make_shared<QVCameraModule>(),      std::make_shared<QVStorageModule>(),     std::make_shared<QVAnalyticsModule>(),
            std::make_shared<QVSettingsModule>(),
            std::make_shared<QVSessionsModule>(),    std::make_shared<QVTutorialsModule>(),   std::make_shared<QVJSONModule>(),
            std::make_shared<QVDeepLinkingModule>(), std::make_shared<QVHelpModule>(),
            std::make_shared<QVPushNotificationModule>()};
}
