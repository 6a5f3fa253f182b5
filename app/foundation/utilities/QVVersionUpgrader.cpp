/*
 * Tracks which build version last ran by comparing the stored string with the current one and
 * writing the current one when they differ. The upgrader reaches storage only through the record
 * interface; the record here reads and writes the user defaults directly and caches nothing, so a
 * lookup reflects what the defaults hold at that moment.
 */
#include "app/foundation/utilities/QVVersionUpgrader.h"

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/settings/QVSettings.h"
#include "platform/foundation/UserDefaults.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/utilities/QVWriteFailureLog.h"

namespace {

class UserDefaultsVersionRecord : public QVLastUpgradedVersionRecord {
public:
    explicit UserDefaultsVersionRecord(std::shared_ptr<pf::UserDefaults> userDefaults)
        : defaults_(std::move(userDefaults)) {}

    std::optional<std::string> lastUpgradedVersion() const override {
        const pf::Value value = defaults_->object(UserDefaultsKey);
        // A missing value and a value of another type both read as no recorded version. The text
        // is copied because the pointer refers into the local value.
        if (const std::string* text = value.asString()) return *text;
        return std::nullopt;
    }

    void setLastUpgradedVersion(const std::string& version) override {
        defaults_->set(UserDefaultsKey, pf::Value(version));
        // A failed save is logged and not reported to the caller, so the launch goes on.
        const pf::Status saved = defaults_->synchronize();
        if (!saved.ok())
            QVLogWriteFailure("Failed saving the last upgraded version: %s",
                              qv_errorCauseDescription(saved.error()).c_str());
    }

private:
    std::shared_ptr<pf::UserDefaults> defaults_;
};

}  // namespace

std::shared_ptr<QVLastUpgradedVersionRecord> QVLastUpgradedVersionRecord::inUserDefaults(
    std::shared_ptr<pf::UserDefaults> userDefaults) {
    MVParameterAssert(userDefaults);
    return std::make_shared<UserDefaultsVersionRecord>(std::move(userDefaults));
}

QVVersionUpgrader::QVVersionUpgrader(std::string currentVersion, std::shared_ptr<QVPresetsSettings> presetsSettings,
                                     std::shared_ptr<QVLastUpgradedVersionRecord> record)
    : currentVersion_(std::move(currentVersion)),
      presetsSettings_(std::move(presetsSettings)),
      record_(std::move(record)) {
    // The members are checked, not the parameters, which have been moved from by now.
    MVParameterAssert(presetsSettings_);
    MVParameterAssert(record_);
}

QVVersionUpgrader QVVersionUpgrader::upgraderWithSettings(std::string currentVersion, const QVSettings& settings,
                                                          std::shared_ptr<pf::UserDefaults> userDefaults) {
    return QVVersionUpgrader(std::move(currentVersion), settings.presetsSettings(),
                             QVLastUpgradedVersionRecord::inUserDefaults(std::move(userDefaults)));
}

void QVVersionUpgrader::upgradeToCurrentVersion() {
    // An empty optional never equals a string, so a first launch records its version. The
    // comparison is textual: "1.0" and "1.0.0" differ.
    if (lastUpgradedVersion() == currentVersion_) return;
    setLastUpgradedVersion(currentVersion_);
}
