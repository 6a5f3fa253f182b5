#pragma once

#include <memory>
#include <optional>
#include <string>

namespace pf {
class UserDefaults;
}
class QVPresetsSettings;
class QVSettings;

// Where the build version that last ran is kept. The default keeps it in the user defaults under
// "Quarvel.LastUpgradedVersion"; the launch sequence may hand another record.
class QVLastUpgradedVersionRecord {
public:
    virtual ~QVLastUpgradedVersionRecord() = default;
    virtual std::optional<std::string> lastUpgradedVersion() const = 0;
    // Stores the version and makes it durable at once.
    virtual void setLastUpgradedVersion(const std::string& version) = 0;

    static constexpr const char* UserDefaultsKey = "Quarvel.LastUpgradedVersion";
    static std::shared_ptr<QVLastUpgradedVersionRecord> inUserDefaults(std::shared_ptr<pf::UserDefaults> userDefaults);
};

// Keeps the record of the build version that last ran current. This version has no upgrade
// step of its own, so recording the version is all an upgrade does. It requires the settings
// tree's presets settings although no step uses them yet: asking for them makes the settings tree
// exist from launch on, before anything else reads it.
class QVVersionUpgrader {
public:
    QVVersionUpgrader(std::string currentVersion, std::shared_ptr<QVPresetsSettings> presetsSettings,
                      std::shared_ptr<QVLastUpgradedVersionRecord> record);

    // The launch's upgrader: the presets settings of `settings`, and the record kept in
    // `userDefaults` under "Quarvel.LastUpgradedVersion".
    static QVVersionUpgrader upgraderWithSettings(std::string currentVersion, const QVSettings& settings,
                                                  std::shared_ptr<pf::UserDefaults> userDefaults);

    const std::string& currentVersion() const { return currentVersion_; }
    const std::shared_ptr<QVPresetsSettings>& presetsSettings() const { return presetsSettings_; }
    std::optional<std::string> lastUpgradedVersion() const { return record_->lastUpgradedVersion(); }
    void setLastUpgradedVersion(const std::string& version) { record_->setLastUpgradedVersion(version); }

    // Records the current version unless it is the one recorded (downgrades are recorded too).
    void upgradeToCurrentVersion();

private:
    std::string currentVersion_;
    std::shared_ptr<QVPresetsSettings> presetsSettings_;
    std::shared_ptr<QVLastUpgradedVersionRecord> record_;
};
