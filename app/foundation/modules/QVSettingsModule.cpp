/*
 * Makes one settings tree the source of every settings object the injector hands out. Each
 * sub-setting's factory asks the injector for the tree, so the first request for any of them loads
 * it from storage. A storage manager must be bound by then, though not yet when this module is
 * configured.
 */
#include "app/foundation/modules/QVSettingsModule.h"

#include "app/export/QVExportSettings.h"
#include "app/foundation/settings/QVAnimatedSessionSettings.h"
#include "app/foundation/settings/QVCameraSettings.h"
#include "app/foundation/settings/QVPresetsSettings.h"
#include "app/foundation/settings/QVSessionsSettings.h"
#include "app/foundation/settings/QVSettings.h"
#include "app/storage/database/QVStorageKeys.h"
#include "app/storage/database/QVStorageManager.h"
#include "app/tutorials/QVToolTipsSettings.h"
#include "platform/runtime/Injector.h"

void QVSettingsModule::configure() {
    bindBlock<QVSettings>(
        [](pf::Injector& injector) {
            return QVSettings::settingsWithStorageManager(injector.get<QVStorageManager>(), qv_keyForQuarvelSettings());
        },
        pf::InjectorScope::Singleton);
    // No singleton scope here or below: a cached node would go stale once the tree's node is
    // replaced. A caller that keeps the returned pointer has the same problem.
    bindBlock<QVAnimatedSessionSettings>(
        [](pf::Injector& injector) { return injector.get<QVSettings>()->animatedSessionSettings(); });
    bindBlock<QVCameraSettings>([](pf::Injector& injector) { return injector.get<QVSettings>()->cameraSettings(); });
    bindBlock<QVExportSettings>([](pf::Injector& injector) { return injector.get<QVSettings>()->exportSettings(); });
    bindBlock<QVPresetsSettings>([](pf::Injector& injector) { return injector.get<QVSettings>()->presetsSettings(); });
    bindBlock<QVSessionsSettings>(
        [](pf::Injector& injector) { return injector.get<QVSettings>()->sessionsSettings(); });
    bindBlock<QVToolTipsSettings>(
        [](pf::Injector& injector) { return injector.get<QVSettings>()->toolTipsSettings(); });
}
