/*
 * Connects the settings screen's rows to the settings objects, the location permission and the
 * session storage. Loading first fills in the collaborators, then lets the base class load the
 * rows, then registers for permission changes and writes the first texts and figures. Later
 * updates arrive from the location manager's callback or from the action methods, and both look
 * their rows up by key again each time. Collaborators may be null, and the code that calls on one
 * tests it first.
 */
#include "app/menu/model/QVMenuSettingsModel.h"

#include "MVKit/MVFileManager.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/foundation/settings/QVSettings.h"
#include "app/menu/model/QVMenuDescriptionItem.h"
#include "app/menu/model/QVMenuLabelItem.h"
#include "app/menu/model/QVMenuSwitchItem.h"
#include "app/storage/database/QVStorageManager.h"
#include "app/storage/projects/QVSavedProjects.h"
#include "app/storage/projects/QVUnsavedProjects.h"
#include "platform/foundation/FileManager.h"
#include "platform/runtime/Injector.h"

// The location manager is shared and can outlive the model, so its delegate is cleared here.
QVMenuSettingsModel::~QVMenuSettingsModel() {
    if (locationManager) locationManager->setDelegate(nullptr);
}

void QVMenuSettingsModel::injectMissingDependencies() {
    auto injector = pf::Injector::defaultInjector();
    // With no injector, whatever was not given beforehand stays null.
    if (!injector) return;
    // Only empty members are filled, so a collaborator assigned before loading is kept.
    if (!fileManager) fileManager = injector->get<pf::FileManager>();
    if (!animatedSessionSettings) animatedSessionSettings = injector->get<QVAnimatedSessionSettings>();
    if (!cameraSettings) cameraSettings = injector->get<QVCameraSettings>();
    if (!exportSettings) exportSettings = injector->get<QVExportSettings>();
    if (!locationManager) locationManager = injector->get<pf::LocationManager>();
    if (!presetsSettings) presetsSettings = injector->get<QVPresetsSettings>();
    if (!sessionsSettings) sessionsSettings = injector->get<QVSessionsSettings>();
    if (!toolTipsSettings) toolTipsSettings = injector->get<QVToolTipsSettings>();
    if (!storageManager) storageManager = injector->get<QVStorageManager>();
    if (!unsavedProjects) unsavedProjects = injector->get<QVUnsavedProjects>();
    if (!savedProjects) savedProjects = injector->get<QVSavedProjects>();
}

pf::Status QVMenuSettingsModel::didLoad() {
    // This must precede the base `didLoad`: rows are bound to the settings objects through the
    // properties in `describe`, which would still return null.
    injectMissingDependencies();
    if (auto status = QVMenuModel::didLoad(); !status) return status;
    // Registration comes after the base load has succeeded, so a model that failed to load never
    // becomes the delegate. `shared_from_this` needs the model to be owned by a shared pointer
    // already, which rules out doing this in a constructor.
    if (locationManager)
        locationManager->setDelegate(std::dynamic_pointer_cast<pf::LocationManagerDelegate>(shared_from_this()));
    // Both updates look up rows by key, so they have to follow the base load.
    updateCameraLocationSwitch();
    updateSessionsItems();
    return {};
}

// Save location -----------------------------------------------------------------------------------

std::string QVMenuSettingsModel::saveLocationDescriptionKey(pf::LocationAuthorizationStatus status) {
    // The strings are lookup keys as well as English text, so an edit here must be matched in the
    // table. States other than denied and restricted, including one not yet decided, share the
    // default text.
    switch (status) {
        case pf::LocationAuthorizationStatus::Denied:
            return "Quarvel is not authorized to use your location. Change this in your device's settings: Privacy > "
                   "Location Services.";
        case pf::LocationAuthorizationStatus::Restricted:
            return "Quarvel is restricted from using your location. Turn on and adjust restrictions in your device's "
                   "settings: General > Restrictions.";
        default:
            return "Your GPS location will be saved in the metadata of photos taken with Quarvel's camera.";
    }
}

// The two states that disable the switch are the same two that have their own text in
// `saveLocationDescriptionKey`; keep both methods in step.
bool QVMenuSettingsModel::saveLocationEnabled(pf::LocationAuthorizationStatus status) {
    return status != pf::LocationAuthorizationStatus::Denied && status != pf::LocationAuthorizationStatus::Restricted;
}

void QVMenuSettingsModel::updateCameraLocationSwitch() {
    // The status is read from the class, not the instance, so this works without a location
    // manager too.
    updateCameraLocationSwitch(pf::LocationManager::authorizationStatus());
}

// One status drives both the switch and the text, so the two rows cannot disagree. Each row is
// handled separately, and either may be absent.
void QVMenuSettingsModel::updateCameraLocationSwitch(pf::LocationAuthorizationStatus status) {
    if (auto item = saveLocationItem()) item->setEnabled(saveLocationEnabled(status));
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    if (!tables) tables = std::make_shared<QVLocalizationTables>();
    setSaveLocationDescription((*tables->defaultTable())[saveLocationDescriptionKey(status)]);
}

void QVMenuSettingsModel::setSaveLocationDescription(const std::string& text) {
    if (auto item = saveLocationDescriptionItem()) item->setText(text);
}

void QVMenuSettingsModel::locationManagerDidChangeAuthorization(pf::LocationManager&, pf::LocationAuthorizationStatus) {
    // The state in force now, which a later change may already have replaced.
    updateCameraLocationSwitch();
}

// The cast gives null for a row of another kind as well as for a missing one, so callers test the
// result before use. The other row lookups follow the same pattern.
std::shared_ptr<QVMenuSwitchItem> QVMenuSettingsModel::saveLocationItem() const {
    return std::dynamic_pointer_cast<QVMenuSwitchItem>(itemWithKey("saveLocation"));
}

std::shared_ptr<QVMenuDescriptionItem> QVMenuSettingsModel::saveLocationDescriptionItem() const {
    return std::dynamic_pointer_cast<QVMenuDescriptionItem>(itemWithKey("saveLocationDescription"));
}

// Storage -----------------------------------------------------------------------------------------

std::shared_ptr<QVMenuLabelItem> QVMenuSettingsModel::availableStorage() const {
    return std::dynamic_pointer_cast<QVMenuLabelItem>(itemWithKey("availableStorage"));
}

std::shared_ptr<QVMenuLabelItem> QVMenuSettingsModel::savedSessionsSize() const {
    return std::dynamic_pointer_cast<QVMenuLabelItem>(itemWithKey("savedSessionsSize"));
}

// The formatter is kept for later calls, and the returned reference stays valid as long as the
// model does.
const pf::ByteCountFormatter& QVMenuSettingsModel::storageFormatter() {
    if (!storageFormatter_) storageFormatter_.emplace();
    return *storageFormatter_;
}

std::uint64_t QVMenuSettingsModel::sessionsByteCount() const {
    // An absent collection counts as zero bytes: 3000000 unsaved bytes and no saved collection
    // give 3000000.
    return (unsavedProjects ? unsavedProjects->size() : 0) + (savedProjects ? savedProjects->size() : 0);
}

void QVMenuSettingsModel::updateSessionsItems() {
    const std::uint64_t sessions = sessionsByteCount();
    if (auto item = availableStorage()) {
        // Without a file manager the row shows the formatted figure for zero bytes, not an empty
        // value.
        const std::uint64_t free = fileManager ? mv_freeStorage(*fileManager) : 0;
        item->setValue(storageFormatter().stringFromByteCount(free));
    }
    if (auto item = savedSessionsSize()) item->setValue(storageFormatter().stringFromByteCount(sessions));
}

// Actions -----------------------------------------------------------------------------------------

void QVMenuSettingsModel::removeUnsavedSessionsActionTriggered() {
    // A failed removal is only logged. The figures are refreshed either way, so the row shows what
    // is really left.
    if (unsavedProjects)
        if (auto status = unsavedProjects->removeAllProjects(); !status)
            MVLogError("Could not remove the unsaved sessions: %s", qv_errorCauseDescription(status.error()).c_str());
    updateSessionsItems();
}

// Failing to remove the saved sessions does not stop the unsaved ones from being removed.
void QVMenuSettingsModel::removeAllSessionsActionTriggered() {
    if (savedProjects)
        if (auto status = savedProjects->removeAllProjects(); !status)
            MVLogError("Could not remove the saved sessions: %s", qv_errorCauseDescription(status.error()).c_str());
    // The saved projects go first, so the refresh inside this call already counts the total
    // without them.
    removeUnsavedSessionsActionTriggered();
    updateSessionsItems();
}

void QVMenuSettingsModel::removeUserPresetsActionTriggered() {
    // The removal works on the storage manager directly, not through `presetsSettings`; without a
    // storage manager the action does nothing.
    if (storageManager) QVPresetsSettings::removeAllUserPresets(*storageManager);
}

void QVMenuSettingsModel::resetPresetIntensitiesActionTriggered() {
    if (storageManager) QVPresetsSettings::resetCustomPresetsIntensities(*storageManager);
}

void QVMenuSettingsModel::resetToolTipsActionTriggered() {
    if (storageManager) QVToolTipsSettings::resetAllToolTips(*storageManager);
}

void QVMenuSettingsModel::describe(pf::ClassDescription<QVMenuSettingsModel>& d) {
    // Menu files name these properties as the targets of their rows, so renaming one breaks the
    // binding of rows that use it. Each getter returns the member as it is when read.
    d.property("animatedSessionSettings", [](const QVMenuSettingsModel& m) { return m.animatedSessionSettings; })
        .property("cameraSettings", [](const QVMenuSettingsModel& m) { return m.cameraSettings; })
        .property("exportSettings", [](const QVMenuSettingsModel& m) { return m.exportSettings; })
        .property("presetsSettings", [](const QVMenuSettingsModel& m) { return m.presetsSettings; })
        .property("sessionsSettings", [](const QVMenuSettingsModel& m) { return m.sessionsSettings; })
        .property("toolTipsSettings", [](const QVMenuSettingsModel& m) { return m.toolTipsSettings; });
    // A handler's name is the row's key followed by "ActionTriggered": the row "removeUserPresets"
    // reaches "removeUserPresetsActionTriggered". A new action row needs its handler registered
    // here under that pattern.
    d.handler("removeUnsavedSessionsActionTriggered", [](QVMenuSettingsModel& m) { m.removeUnsavedSessionsActionTriggered(); })
        .handler("removeAllSessionsActionTriggered", [](QVMenuSettingsModel& m) { m.removeAllSessionsActionTriggered(); })
        .handler("removeUserPresetsActionTriggered", [](QVMenuSettingsModel& m) { m.removeUserPresetsActionTriggered(); })
        .handler("resetPresetIntensitiesActionTriggered",
                 [](QVMenuSettingsModel& m) { m.resetPresetIntensitiesActionTriggered(); })
        .handler("resetToolTipsActionTriggered", [](QVMenuSettingsModel& m) { m.resetToolTipsActionTriggered(); });
}
