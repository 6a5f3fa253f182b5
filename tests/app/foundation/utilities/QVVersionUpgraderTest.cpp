/*
 * Plays app launches against a property list in the temporary directory to check when the last
 * upgraded build is written. A launch builds a new defaults object, record and upgrader over the
 * same path, so the file is the one thing that carries state from one launch to the next. A second
 * test wires the upgrader to a settings tree on a temporary SQLite store and checks that its
 * record stays out of that store. The last test covers how the audio session wrapper drives a
 * platform session.
 */
#include "app/foundation/utilities/QVVersionUpgrader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "MVKit/MVException.h"
#include "app/foundation/settings/QVSettings.h"
#include "app/foundation/utilities/QVAudioSession.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "app/storage/database/QVStorageKeys.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/AudioSession.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVVersionUpgraderTest_ {

// Counts the writes that reach the record over the user defaults.
class CountingRecord : public QVLastUpgradedVersionRecord {
public:
    explicit CountingRecord(std::shared_ptr<QVLastUpgradedVersionRecord> inner) : inner_(std::move(inner)) {}
    std::optional<std::string> lastUpgradedVersion() const override { return inner_->lastUpgradedVersion(); }
    // Counts before forwarding, so a write that repeats the stored value still shows up, which
    // comparing the stored values could not reveal.
    void setLastUpgradedVersion(const std::string& version) override {
        ++writes;
        inner_->setLastUpgradedVersion(version);
    }
    int writes = 0;

private:
    std::shared_ptr<QVLastUpgradedVersionRecord> inner_;
};

class QVVersionUpgraderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name keeps the tests of one run on separate files.
        file_ = std::filesystem::temp_directory_path() /
                ("qv-upgrader-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".plist");
        // A file left under the same name would make the first launch look like a later one;
        // removing a missing file is no error.
        std::filesystem::remove(file_);
    }
    void TearDown() override { std::filesystem::remove(file_); }

    // One launch of a build: a fresh store read from the file, as after a restart.
    int launch(const std::string& build) {
        auto record = std::make_shared<CountingRecord>(
            QVLastUpgradedVersionRecord::inUserDefaults(std::make_shared<pf::UserDefaults>(file_)));
        // The upgrader is a temporary and is gone after this statement; the local pointer keeps
        // the record alive so that its count can be read.
        QVVersionUpgrader(build, std::make_shared<QVPresetsSettings>(), record).upgradeToCurrentVersion();
        return record->writes;
    }
    std::optional<std::string> recorded() const {
        // Reads through a new defaults object, so it sees what reached the file. A missing key or
        // a value that is not a string gives nullopt.
        const pf::Value value = pf::UserDefaults(file_).object(QVLastUpgradedVersionRecord::UserDefaultsKey);
        return value.asString() ? std::optional<std::string>(*value.asString()) : std::nullopt;
    }

    std::filesystem::path file_;
};

TEST_F(QVVersionUpgraderTest, RecordsEachNewBuildOnceAndDowngradesToo) {
    EXPECT_EQ(recorded(), std::nullopt);
    EXPECT_EQ(launch("120"), 1);  // first launch
    EXPECT_EQ(recorded(), std::optional<std::string>("120"));
    EXPECT_EQ(launch("120"), 0);  // same build: nothing written
    EXPECT_EQ(launch("121"), 1);
    EXPECT_EQ(recorded(), std::optional<std::string>("121"));
    // The builds are compared for difference, not order: "120" after "121" is written again.
    EXPECT_EQ(launch("120"), 1);  // back to an older build
    EXPECT_EQ(recorded(), std::optional<std::string>("120"));
}

// At launch the upgrader takes the settings tree's presets settings and keeps its record in the
// user defaults: the tree is read (made) from the store but the upgrade writes nothing there.
TEST_F(QVVersionUpgraderTest, TakesTheSettingsTreesPresetsAndRecordsInTheUserDefaults) {
    qvtest::TemporaryDirectory dir("qv-upgrader-store");
    QVSQLiteConnectionManager connections;
    auto storage = QVSQLiteStorageManager::storageWithDatabase((dir.path() / "Quarvel.db").string(), connections);
    ASSERT_TRUE(storage.ok());
    auto settings = QVSettings::settingsWithStorageManager(*storage, qv_keyForQuarvelSettings());
    ASSERT_TRUE(settings->presetsSettings());

    auto upgrader =
        QVVersionUpgrader::upgraderWithSettings("121", *settings, std::make_shared<pf::UserDefaults>(file_));
    EXPECT_EQ(upgrader.presetsSettings(), settings->presetsSettings());
    upgrader.upgradeToCurrentVersion();
    EXPECT_EQ(recorded(), std::optional<std::string>("121"));
    EXPECT_EQ(upgrader.lastUpgradedVersion(), std::optional<std::string>("121"));
    // Reading the presets settings built the tree without saving it, so the store still lacks the
    // settings key after the upgrade.
    EXPECT_FALSE((*storage)->keyExists(qv_keyForQuarvelSettings()));
    EXPECT_TRUE((*storage)->keysWithPrefix("Quarvel.LastUpgradedVersion").empty());

    EXPECT_THROW(QVVersionUpgrader("1", nullptr, QVLastUpgradedVersionRecord::inUserDefaults(
                                                     std::make_shared<pf::UserDefaults>(file_))),
                 MVInvalidArgumentException);
}

TEST(QVAudioSessionTest, AmbientPlaybackSetsTheCategoryAndRefusalsKeepIt) {
    auto platformSession = std::make_shared<pf::AudioSession>();
    // The wrapper shares this platform session, so its effects can be read directly and the
    // process-wide instance is not touched.
    QVAudioSession session(platformSession);
    session.enableAmbientPlayback();
    EXPECT_EQ(platformSession->category(), pf::AudioSession::CategoryAmbient);
    EXPECT_EQ(platformSession->categoryOptions(), 0u);

    // A refused state is dropped whole: the options value 5 does not get through either, and the
    // earlier 0 stays.
    session.applyState(QVAudioSessionState("NoSuchCategory", 5));
    const QVAudioSessionState state = QVAudioSessionState::audioSessionStateFromSession(*platformSession);
    EXPECT_EQ(state.category(), pf::AudioSession::CategoryAmbient);
    EXPECT_EQ(state.categoryOptions(), 0u);

    session.disableAmbientPlayback();
    EXPECT_EQ(platformSession->category(), pf::AudioSession::CategorySoloAmbient);
    EXPECT_EQ(QVAudioSession().audioSession(), pf::AudioSession::sharedInstance());
}

}  // namespace QVVersionUpgraderTest_
}  // namespace
