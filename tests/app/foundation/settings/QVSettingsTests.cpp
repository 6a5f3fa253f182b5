/*
 * Checks how a tree of settings is read from a key-value store in an SQLite file and saved back
 * under one key. The fixture opens a store in a temporary directory, and each load() builds a
 * separate tree from it, so a second load() plays the part of the next launch. An observer of the
 * store's change notifications counts the saves of the settings key, which tells a real write from
 * an ignored one. Other tests put unusable values under the key, write it from a forked process,
 * and remove groups of keys.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "MVKit/MVException.h"
#include "app/foundation/settings/QVSettings.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "app/storage/database/QVStorageKeys.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/support/TestSupport.h"

namespace {

class QVSettingsTest : public ::testing::Test {
protected:
    // The center has to exist before open() hands it to the storage. The observer is added after
    // the opening, so the count starts with what the test itself does.
    void SetUp() override {
        center = pf::NotificationCenter::make();
        storage = open();
        token = center->addObserver(kQVStorageChangedNotification, [this](const pf::Notification& note) {
            // Changes of other keys are announced by the same notification, so only those naming
            // the settings key are counted.
            if (note.userInfo()[kQVStorageNotificationAffectedKeyKey] == pf::Value(qv_keyForQuarvelSettings()))
                ++writes;
        });
    }
    std::shared_ptr<QVSQLiteStorageManager> open() {
        auto made =
            QVSQLiteStorageManager::storageWithDatabase((dir.path() / "Quarvel.db").string(), connections, center);
        // ASSERT_ macros return without a value, so a function with a result has to use EXPECT_.
        EXPECT_TRUE(made.ok());
        return *made;
    }
    std::shared_ptr<QVSettings> load() {
        return QVSettings::settingsWithStorageManager(storage, qv_keyForQuarvelSettings());
    }

    // Members are destroyed in reverse order: the token goes before the storage and the center,
    // and the directory goes last, after the connections to the file in it.
    qvtest::TemporaryDirectory dir;
    QVSQLiteConnectionManager connections;
    std::shared_ptr<pf::NotificationCenter> center;
    std::shared_ptr<QVSQLiteStorageManager> storage;
    pf::NotificationToken token;
    int writes = 0;
};

TEST_F(QVSettingsTest, EveryChangeWritesTheWholeTreeThatTheNextLaunchReads) {
    auto settings = load();
    EXPECT_EQ(writes, 0);  // defaults are not written on the first run
    EXPECT_TRUE(settings->cameraSettings()->saveLocation());
    EXPECT_EQ(settings->sessionsSettings()->unsavedSessionsCapacity(), 10u);
    EXPECT_TRUE(settings->animatedSessionSettings()->addCaptions());
    EXPECT_DOUBLE_EQ(settings->animatedSessionSettings()->stepDuration(), 1.0);
    EXPECT_FALSE(settings->toolTipsSettings()->disabled());

    // A setter on a child saves the whole tree at once; there is no separate save call.
    settings->cameraSettings()->setSaveLocation(false);
    EXPECT_EQ(writes, 1);
    settings->cameraSettings()->setSaveLocation(false);  // the same value: no write
    EXPECT_EQ(writes, 1);
    // Two changes in two different children make one write each, so the count goes from 1 to 3.
    settings->exportSettings()->setMaxSize(QVExportMaxSize(QVExportMaxSizeMedium));
    settings->toolTipsSettings()->setDisabled(true);
    EXPECT_EQ(writes, 3);

    auto later = load();
    // A different object, so the values checked below can only have come from the store.
    EXPECT_NE(later, settings);
    EXPECT_FALSE(later->cameraSettings()->saveLocation());
    EXPECT_EQ(later->exportSettings()->maxSize(), QVExportMaxSize(QVExportMaxSizeMedium));
    EXPECT_TRUE(later->toolTipsSettings()->disabled());
    EXPECT_EQ(later->sessionsSettings()->unsavedSessionsCapacity(), 10u);
    // Loading a stored tree writes nothing back.
    EXPECT_EQ(writes, 3);
    // A tree read from the store saves its changes just as one made of defaults does: 3 becomes 4.
    later->sessionsSettings()->setUnsavedSessionsCapacity(3);
    EXPECT_EQ(writes, 4);
}

TEST_F(QVSettingsTest, PresentableValuesFollowTheirSource) {
    auto settings = load();
    std::vector<pf::Value> seen;
    // The handle has to be kept, as the observation lasts only as long as it does. The block
    // refers to seen, which is declared first and so outlives it.
    auto observation =
        settings->sessionsSettings()->observe("presentableCapacity", pf::ObservingOptions::New,
                                              [&](const pf::KeyValueChange& c) { seen.push_back(c.newValue); });
    EXPECT_EQ(settings->sessionsSettings()->presentableCapacity(), "10");
    // Only the capacity is set, yet the observer of the text derived from it is told, once and
    // with the new text.
    settings->sessionsSettings()->setUnsavedSessionsCapacity(QVSessionsSettings::unlimitedCapacity);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], pf::Value("Unlimited"));
    EXPECT_EQ(settings->animatedSessionSettings()->presentableBackgroundType(), "Light Blur");
}

TEST_F(QVSettingsTest, UnreadableStoredSettingsFallBackToDefaults) {
    // Of the wrong type and damaged: each gives the defaults, never a crash.
    // Defaults standing in for a stored tree say so (their capacity is nobody's choice); first-run
    // defaults do not.
    EXPECT_FALSE(load()->sessionsSettings()->isFallback());
    ASSERT_TRUE(storage->setObject(pf::Value("not settings"), qv_keyForQuarvelSettings()));
    EXPECT_TRUE(load()->cameraSettings()->saveLocation());
    EXPECT_TRUE(load()->sessionsSettings()->isFallback());

    // A dictionary where the tree is expected.
    ASSERT_TRUE(
        storage->setObject(pf::Value(std::make_shared<QVSettings>()->dictionaryValue()), qv_keyForQuarvelSettings()));
    EXPECT_TRUE(load()->cameraSettings()->saveLocation());
    EXPECT_TRUE(load()->sessionsSettings()->isFallback());

    storage.reset();
    const auto path = (dir.path() / "Quarvel.db").string();
    // SQLite's substr counts from 1 and the division is whole, so a value of length 101 keeps its
    // first 50. An UPDATE that matches no row still succeeds, so the key spelled out here must
    // stay equal to qv_keyForQuarvelSettings().
    const std::string sql =
        "UPDATE items SET value = substr(value, 1, length(value) / 2) WHERE key = 'Quarvel.Settings'";
    // Needs the sqlite3 command-line tool on the PATH. The SQL stands in double quotes for the
    // shell because it has single quotes of its own.
    ASSERT_EQ(std::system(("sqlite3 '" + path + "' \"" + sql + "\"").c_str()), 0);
    storage = open();
    auto fallback = load();
    EXPECT_TRUE(fallback->cameraSettings()->saveLocation());
    EXPECT_TRUE(fallback->sessionsSettings()->isFallback());
    fallback->cameraSettings()->setSaveLocation(false);  // and it can be stored again
    EXPECT_FALSE(load()->cameraSettings()->saveLocation());
    // Written back with another setting, the stand-in capacity still says what it is; the user's
    // own capacity ends that.
    auto reread = load();
    // The fallback mark is saved with the tree, so it outlasts both the write and the reload.
    EXPECT_TRUE(reread->sessionsSettings()->isFallback());
    EXPECT_EQ(reread->sessionsSettings()->unsavedSessionsCapacity(), 10u);
    reread->sessionsSettings()->setUnsavedSessionsCapacity(10);  // the value it holds: no choice
    EXPECT_TRUE(load()->sessionsSettings()->isFallback());
    reread->sessionsSettings()->setUnsavedSessionsCapacity(25);
    EXPECT_FALSE(load()->sessionsSettings()->isFallback());
    EXPECT_EQ(load()->sessionsSettings()->unsavedSessionsCapacity(), 25u);
    // The last write came from reread and covered the whole tree. The false set through fallback
    // survives because reread was loaded after that change.
    EXPECT_FALSE(load()->cameraSettings()->saveLocation());
    // Unusable stored data gives defaults, but unusable arguments are the caller's mistake and
    // throw.
    EXPECT_THROW(QVSettings::settingsWithStorageManager(storage, ""), MVInvalidArgumentException);
    EXPECT_THROW(QVSettings::settingsWithStorageManager(nullptr, "k"), MVInvalidArgumentException);
}

TEST_F(QVSettingsTest, SettingsWrittenByOneProcessAreReadByAnother) {
    // An SQLite connection must not be carried across a fork, so the parent lets go of its storage
    // first and the child opens one through a connection manager of its own.
    storage.reset();
    const pid_t pid = ::fork();
    if (pid == 0) {
        QVSQLiteConnectionManager own;
        auto child = QVSQLiteStorageManager::storageWithDatabase((dir.path() / "Quarvel.db").string(), own);
        // _exit skips destructors and exit handlers, so the fixture is torn down by the parent
        // alone. Status 2 tells a failed opening from success.
        if (!child) ::_exit(2);
        auto settings = QVSettings::settingsWithStorageManager(*child, qv_keyForQuarvelSettings());
        // Each setter has saved by the time it returns, so the child can leave without flushing
        // anything.
        settings->exportSettings()->setQualityLevel(QVExportQualityLevel(QVExportQualityLevelPNG));
        settings->sessionsSettings()->setUnsavedSessionsCapacity(25);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The exit status means something only after a normal exit, so WIFEXITED comes first; a child
    // killed by a signal fails here too.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    storage = open();
    auto settings = load();
    EXPECT_EQ(settings->exportSettings()->qualityLevel(), QVExportQualityLevel(QVExportQualityLevelPNG));
    EXPECT_EQ(settings->sessionsSettings()->unsavedSessionsCapacity(), 25u);
}

TEST_F(QVSettingsTest, ResetActionsRemoveExactlyTheirKeys) {
    // Three groups of keys and one, Rating, that belongs to none of them and has to outlive every
    // reset.
    for (const char* key : {"Presets.UserCollections.Adjust.User", "Presets.UserCollections.Crop.User",
                            "Presets.Intensities.Adjust.Quarvel", "ToolTips.Crop", "ToolTips.Adjust", "Rating"})
        ASSERT_TRUE(storage->setObject(pf::Value(true), key));
    QVPresetsSettings::removeAllUserPresets(*storage);
    EXPECT_TRUE(storage->keysWithPrefix("Presets.UserCollections").empty());
    // Both key groups start with "Presets.", so this catches a removal that takes too short a
    // prefix.
    EXPECT_TRUE(storage->keyExists("Presets.Intensities.Adjust.Quarvel"));
    QVPresetsSettings::resetCustomPresetsIntensities(*storage);
    EXPECT_TRUE(storage->keysWithPrefix("Presets.").empty());
    QVToolTipsSettings::resetAllToolTips(*storage);
    EXPECT_EQ(storage->keysWithPrefix(""), std::vector<std::string>{"Rating"});
}

}  // namespace
