#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/menu/model/QVMenuModel.h"
#include "platform/foundation/ByteCountFormatter.h"
#include "platform/location/LocationManager.h"

namespace pf {
class FileManager;
}
class QVAnimatedSessionSettings;
class QVCameraSettings;
class QVExportSettings;
class QVMenuDescriptionItem;
class QVMenuLabelItem;
class QVMenuSwitchItem;
class QVPresetsSettings;
class QVSavedProjects;
class QVSessionsSettings;
class QVStorageManager;
class QVToolTipsSettings;
class QVUnsavedProjects;

// The settings screen ("QVMenuSettings"). Its rows name the application's settings objects as
// their targets: "animatedSessionSettings", "cameraSettings", "exportSettings",
// "presetsSettings", "sessionsSettings" and "toolTipsSettings", the live nodes of the settings
// tree, which store themselves at every change. Collaborators are taken from the default injector
// when the file loads, before the rows are bound, unless given before.
//
// Rows the model addresses by key (a missing one is left alone):
// - "saveLocation" (switch): enabled unless location access is denied or restricted; its value
//   stays the camera setting's;
// - "saveLocationDescription" (description): the text that goes with that state;
// - "availableStorage" (label): the free space of the Documents file system;
// - "savedSessionsSize" (label): the bytes of the saved and the unsaved sessions.
// Both figures read like the system's storage figures (decimal units, the user's locale); they
// are computed when the screen opens and after each session action.
//
// The model is its location manager's delegate while it lives, so the switch and its text follow
// a change of the permission while the screen is shown. Actions (rows with these keys) act at
// once: "removeUnsavedSessions", "removeAllSessions", "removeUserPresets",
// "resetPresetIntensities", "resetToolTips". Main thread only.
class QVMenuSettingsModel : public QVMenuModel, public pf::LocationManagerDelegate {
    PF_CLASS(QVMenuSettingsModel, QVMenuModel)
public:
    std::shared_ptr<pf::FileManager> fileManager;
    std::shared_ptr<QVAnimatedSessionSettings> animatedSessionSettings;
    std::shared_ptr<QVCameraSettings> cameraSettings;
    std::shared_ptr<QVExportSettings> exportSettings;
    std::shared_ptr<pf::LocationManager> locationManager;
    std::shared_ptr<QVPresetsSettings> presetsSettings;
    std::shared_ptr<QVSessionsSettings> sessionsSettings;
    std::shared_ptr<QVToolTipsSettings> toolTipsSettings;
    std::shared_ptr<QVStorageManager> storageManager;
    std::shared_ptr<QVUnsavedProjects> unsavedProjects;
    std::shared_ptr<QVSavedProjects> savedProjects;

    ~QVMenuSettingsModel() override;

    pf::Status didLoad() override;

    // The description's text for an authorization state (a key of the "Localizable" table).
    static std::string saveLocationDescriptionKey(pf::LocationAuthorizationStatus status);
    static bool saveLocationEnabled(pf::LocationAuthorizationStatus status);

    void updateCameraLocationSwitch();
    void updateCameraLocationSwitch(pf::LocationAuthorizationStatus status);
    void setSaveLocationDescription(const std::string& text);
    void updateSessionsItems();

    std::shared_ptr<QVMenuSwitchItem> saveLocationItem() const;
    std::shared_ptr<QVMenuDescriptionItem> saveLocationDescriptionItem() const;
    std::shared_ptr<QVMenuLabelItem> availableStorage() const;
    std::shared_ptr<QVMenuLabelItem> savedSessionsSize() const;
    // Made on first use, in the user's locale.
    const pf::ByteCountFormatter& storageFormatter();
    // The bytes of both session collections.
    std::uint64_t sessionsByteCount() const;

    void removeUnsavedSessionsActionTriggered();
    void removeAllSessionsActionTriggered();
    void removeUserPresetsActionTriggered();
    void resetPresetIntensitiesActionTriggered();
    void resetToolTipsActionTriggered();

    void locationManagerDidUpdateLocations(pf::LocationManager&, const std::vector<pf::Location>&) override {}
    void locationManagerDidUpdateHeading(pf::LocationManager&, const pf::Heading&) override {}
    void locationManagerDidChangeAuthorization(pf::LocationManager& manager, pf::LocationAuthorizationStatus status) override;

    static void describe(pf::ClassDescription<QVMenuSettingsModel>& d);

private:
    void injectMissingDependencies();

    std::optional<pf::ByteCountFormatter> storageFormatter_;
};
