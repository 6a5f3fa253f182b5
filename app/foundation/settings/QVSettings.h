#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/export/QVExportSettings.h"
#include "app/foundation/settings/QVAnimatedSessionSettings.h"
#include "app/foundation/settings/QVCameraSettings.h"
#include "app/foundation/settings/QVPresetsSettings.h"
#include "app/foundation/settings/QVSessionsSettings.h"
#include "app/tutorials/QVToolTipsSettings.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Model.h"
#include "platform/runtime/Observation.h"

class QVStorageManager;

// The application's one settings tree, kept in the store under one key and written back whole
// whenever a stored property anywhere in it changes. A stored tree that cannot be read (damaged,
// of a newer version, of the wrong type) gives the defaults and an ERROR log line, so start-up
// never fails on stored settings; properties a stored tree lacks keep their defaults.
class QVSettings : public pf::Model {
    PF_CLASS(QVSettings, pf::Model)
public:
    PF_READONLY_PROPERTY(std::shared_ptr<QVAnimatedSessionSettings>, animatedSessionSettings, AnimatedSessionSettings)
    PF_READONLY_PROPERTY(std::shared_ptr<QVCameraSettings>, cameraSettings, CameraSettings)
    PF_READONLY_PROPERTY(std::shared_ptr<QVExportSettings>, exportSettings, ExportSettings)
    PF_READONLY_PROPERTY(std::shared_ptr<QVPresetsSettings>, presetsSettings, PresetsSettings)
    PF_READONLY_PROPERTY(std::shared_ptr<QVSessionsSettings>, sessionsSettings, SessionsSettings)
    PF_READONLY_PROPERTY(std::shared_ptr<QVToolTipsSettings>, toolTipsSettings, ToolTipsSettings)

    // A default tree (the stored form of a tree is made through this too).
    QVSettings();
    ~QVSettings() override;

    // Raises (invalid argument) without a store or with an empty key.
    static std::shared_ptr<QVSettings> settingsWithStorageManager(std::shared_ptr<QVStorageManager> storageManager,
                                                                  const std::string& storageKey);

    pf::Status writeToPersistentStorage();
    std::size_t observedModelCount() const { return observations_.size(); }

    pf::Status didLoad() override;

private:
    void observeChangesInModel(const std::shared_ptr<pf::Model>& model, const std::string& path);
    void removeObservationsInModel(const std::shared_ptr<pf::Model>& model, const std::string& path);

    std::shared_ptr<QVStorageManager> storageManager_;
    std::string storageKey_;
    std::map<std::string, std::vector<pf::Observation>> observations_;
};
