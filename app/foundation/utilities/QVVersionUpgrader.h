#pragma once

#include <memory>
#include <optional>
#include <string>

namespace pf {
class UserDefaults;
}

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
// step of its own, so recording the version is all an upgrade does.
class QVVersionUpgrader {
public:
    QVVersionUpgrader(std::string currentVersion, std::shared_ptr<QVLastUpgradedVersionRecord> record);

    const std::string& currentVersion() const { return currentVersion_; }
    std::optional<std::string> lastUpgradedVersion() const { return record_->lastUpgradedVersion(); }
    void setLastUpgradedVersion(const std::string& version) { record_->setLastUpgradedVersion(version); }

    // Records the current version unless it is the one recorded (downgrades are recorded too).
    void upgradeToCurrentVersion();

private:
    std::string currentVersion_;
    std::shared_ptr<QVLastUpgradedVersionRecord> record_;
};
