/*
 * Tests the key-value storage on SQLite: what it writes, which notifications it posts, how its
 * transactions behave, and what is left after damage, a killed writer or a full disk. The fixture
 * opens a database in a temporary directory and records each change notification posted to its own
 * center. Where it matters, results are checked from outside as well, with the sqlite3 command
 * line tool or with a second connection. The crash and disk tests do their writing in a forked
 * child and then reopen the file in the parent.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "MVKit/MVException.h"
#include "app/foundation/localization/QVError.h"
#include "app/storage/database/QVSQLiteConnection.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "app/storage/database/QVSQLiteDatabase.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "app/storage/database/QVStorageKeys.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Collects what the command prints, in pieces, since the output may be longer than the buffer. The
// exit status is dropped and a pipe that cannot be opened gives an empty string, so callers judge
// by the text alone.
std::string shell(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// One recorded notification. A value the notification does not carry is kept as nil, which is how
// the tests see that a removal brings no old value.
struct Posted {
    std::string key;
    std::uint64_t kind;
    pf::Value oldValue;
    pf::Value newValue;
};

class QVStorageManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A center of its own keeps the recorded posts to those of storages opened with it.
        center = pf::NotificationCenter::make();
        storage = open();
        token = center->addObserver(kQVStorageChangedNotification, [this](const pf::Notification& note) {
            const auto& info = note.userInfo();
            posted.push_back({info[kQVStorageNotificationAffectedKeyKey].string(),
                              info[kQVStorageNotificationKindKey].uintValue(), info[kQVStorageNotificationOldValueKey],
                              info[kQVStorageNotificationNewValueKey]});
        });
    }
    // A failure is reported with its error text and gives a null pointer.
    std::shared_ptr<QVSQLiteStorageManager> open() {
        auto made = QVSQLiteStorageManager::storageWithDatabase(databasePath(), connections, center);
        EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error().debugDescription());
        return made.ok() ? *made : nullptr;
    }
    std::string databasePath() const { return (dir.path() / "Quarvel.db").string(); }
    // The SQL stands in double quotes for the shell. It may contain single quotes for its
    // literals, but a double quote, a dollar sign or a backtick would be taken by the shell. Error
    // output is merged in, so a failing command shows up in the compared text.
    std::string sqlite(const std::string& sql) const {
        return shell("sqlite3 '" + databasePath() + "' \"" + sql + "\" 2>&1");
    }

    qvtest::TemporaryDirectory dir;
    QVSQLiteConnectionManager connections;
    std::shared_ptr<pf::NotificationCenter> center;
    std::shared_ptr<QVSQLiteStorageManager> storage;
    pf::NotificationToken token;
    std::vector<Posted> posted;
};

TEST_F(QVStorageManagerTest, EachCommittedChangePostsItsKindWithTheValuesItHas) {
    ASSERT_TRUE(storage->setObject(pf::Value("a"), "Key"));
    ASSERT_TRUE(storage->setObject(pf::Value("a"), "Key"));  // equal but distinct: still a change
    ASSERT_TRUE(storage->setObject(pf::Value(3), "Key"));
    ASSERT_TRUE(storage->removeObjectForKey("Key"));
    ASSERT_TRUE(storage->removeObjectForKey("Key"));  // nothing stored: silent
    // Five calls give four posts: added, changed, changed, removed. The second removal finds
    // nothing to remove.
    ASSERT_EQ(posted.size(), 4u);
    EXPECT_EQ(posted[0].kind, QVStorageNotificationKindAdded);
    EXPECT_TRUE(posted[0].oldValue.isNil());
    EXPECT_EQ(posted[0].newValue, pf::Value("a"));
    EXPECT_EQ(posted[1].kind, QVStorageNotificationKindChanged);
    EXPECT_EQ(posted[2].kind, QVStorageNotificationKindChanged);
    EXPECT_EQ(posted[2].oldValue, pf::Value("a"));
    EXPECT_EQ(posted[2].newValue, pf::Value(3));
    EXPECT_EQ(posted[3].kind, QVStorageNotificationKindRemoved);
    // A removal names its key but carries neither value, so an observer that needs the old one
    // must have kept it.
    EXPECT_TRUE(posted[3].oldValue.isNil() && posted[3].newValue.isNil());
    EXPECT_TRUE(storage->objectForKeyedSubscript("Key").isNil());
    EXPECT_FALSE(storage->keyExists("Key"));
}

TEST_F(QVStorageManagerTest, ValuesComeBackAsCopiesOfWhatWasStored) {
    pf::Value list = pf::Array{pf::Value(1), pf::Value("two")};
    ASSERT_TRUE(storage->setObject(list, "List"));
    // The caller's list now has three items, yet the stored one still has two: the value was
    // archived when it was set. The clear below checks the same for a value that was read.
    list.mutableArray().push_back(pf::Value(3));
    auto read = storage->objectForKeyedSubscript("List");
    ASSERT_TRUE(read.isArray());
    EXPECT_EQ(read.size(), 2u);
    read.mutableArray().clear();
    EXPECT_EQ(storage->objectForKeyedSubscript("List").size(), 2u);
    // Values keep their kinds through the archive.
    ASSERT_TRUE(storage->setObject(pf::Value(std::uint64_t{7}), "Count"));
    // An unsigned 7 must not come back as a signed one, since code that looks at the type would
    // then take another branch.
    EXPECT_EQ(storage->objectForKeyedSubscript("Count").type(), pf::Value::Type::UInt);
    // Answers follow the order of the keys asked for. A repeated key is answered twice and an
    // absent one holds its place with null, so results can be matched to keys by index.
    EXPECT_EQ(storage->objectsForKeyedSubscripts({"Count", "Absent", "Count"}),
              (pf::Array{pf::Value(std::uint64_t{7}), pf::Value::null(), pf::Value(std::uint64_t{7})}));
}

TEST_F(QVStorageManagerTest, PrefixesAreRangesOfBytesNotPatterns) {
    // "_" and "%" would be wildcards of LIKE; the project keys hold identifiers of any text.
    const std::vector<std::string> keys = {"Projects.Data.a_b.Project",
                                           "Projects.Data.aXb.Project",
                                           "Projects.Data.a%b.Project",
                                           "projects.data.a_b.Project",
                                           "Projects.DataX",
                                           "ToolTips.Crop",
                                           "Projects.Data.\xFF\xFF"};
    for (const auto& key : keys) ASSERT_TRUE(storage->setObject(pf::Value(true), key));
    // Takes its argument by value and sorts the copy, so the comparisons do not depend on the
    // order in which the keys are returned.
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(storage->keysWithPrefix("Projects.Data.a_")),
              std::vector<std::string>{"Projects.Data.a_b.Project"});
    EXPECT_EQ(sorted(storage->keysWithPrefix("Projects.Data.a%")),
              std::vector<std::string>{"Projects.Data.a%b.Project"});
    // Four keys qualify: the ones with a_b, aXb, a%b and the two 0xFF bytes. The lower-case key
    // differs in its first byte, and Projects.DataX has an X where the dot should be.
    EXPECT_EQ(storage->keysWithPrefix("Projects.Data.").size(), 4u);
    // 0xFF is the edge case of a byte range, because an upper bound cannot be made by raising this
    // last byte by one.
    EXPECT_EQ(storage->keysWithPrefix("Projects.Data.\xFF").size(), 1u);
    // The empty prefix has no bounds at all and has to return every key.
    EXPECT_EQ(storage->keysWithPrefix("").size(), keys.size());
    EXPECT_EQ(storage->keysWithPrefix(qv_keyPrefixForToolTips()),
              std::vector<std::string>{qv_keyForToolTipWithKey("Crop")});
    // The sqlite3 shell, filtering by substring, finds the same keys.
    EXPECT_EQ(sqlite("SELECT count(*) FROM items WHERE substr(key, 1, 14) = 'Projects.Data.'"), "4\n");
}

TEST_F(QVStorageManagerTest, TransactionsCommitTogetherAndPostOnlyAfterTheCommit) {
    ASSERT_TRUE(storage->setObject(pf::Value("before"), "A"));
    // Drops the post of the preparing write, so that the counts below belong to the transaction
    // alone.
    posted.clear();
    std::vector<std::string> seenByHandler;
    auto reader = center->addObserver(kQVStorageChangedNotification, [&](const pf::Notification& note) {
        const auto key = note.userInfo()[kQVStorageNotificationAffectedKeyKey].string();
        // A second connection sees only committed data: the handler runs after the commit.
        auto other = QVSQLiteStorageManager::storageWithDatabase(databasePath(), connections, center);
        // The key comes from the notification, so every call reads back the very value it was told
        // about.
        seenByHandler.push_back((*other)->objectForKeyedSubscript(key).description());
    });
    bool ran = false;
    EXPECT_TRUE(storage->transaction(
        [&](QVStorageManager& s) {
            EXPECT_TRUE(s.setObject(pf::Value("after"), "A").ok());
            EXPECT_TRUE(s.setObject(pf::Value(2), "B").ok());
            EXPECT_EQ(s.objectForKeyedSubscript("A"), pf::Value("after"));  // own writes visible
            // Both writes are done and visible inside the block, but observers have heard nothing:
            // the transaction could still be rolled back.
            EXPECT_TRUE(posted.empty());
            ran = true;
            return true;
        },
        nullptr));
    EXPECT_TRUE(ran);
    ASSERT_EQ(posted.size(), 2u);
    // Posts come in the order of the writes, A before B.
    EXPECT_EQ(posted[0].key, "A");
    EXPECT_EQ(posted[1].key, "B");
    ASSERT_EQ(seenByHandler.size(), 2u);
    EXPECT_EQ(seenByHandler[1], pf::Value(2).description());
}

TEST_F(QVStorageManagerTest, RolledBackTransactionsLeaveKeysAndPostNothing) {
    ASSERT_TRUE(storage->setObject(pf::Value("kept"), "A"));
    posted.clear();
    EXPECT_FALSE(storage->transaction(
        [](QVStorageManager& s) {
            EXPECT_TRUE(s.setObject(pf::Value("lost"), "A").ok());
            EXPECT_TRUE(s.setObject(pf::Value("lost"), "B").ok());
            // Returning false asks for a rollback. The transaction then returns false as well, but
            // the error handler stays silent; that is how a caller tells its own decision from a
            // failure.
            return false;
        },
        [](const pf::Error& error) { ADD_FAILURE() << "a rollback is no failure: " << error.debugDescription(); }));
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(storage->objectForKeyedSubscript("A"), pf::Value("kept"));
    // B did not exist before the transaction, so the rollback must remove the key again and not
    // leave an empty entry.
    EXPECT_FALSE(storage->keyExists("B"));
}

TEST_F(QVStorageManagerTest, NestedTransactionsAreRefusedWithAnErrorTheOuterGoesOn) {
    std::optional<pf::Error> refused;
    bool innerRan = false;
    EXPECT_TRUE(storage->transaction(
        [&](QVStorageManager& s) {
            // The inner call returns false, never runs its block and reports through its own error
            // handler. The outer transaction is not spoiled by it and its later write is
            // committed.
            EXPECT_FALSE(s.transaction(
                [&](QVStorageManager&) {
                    innerRan = true;
                    return true;
                },
                [&](const pf::Error& error) { refused = error; }));
            EXPECT_TRUE(s.setObject(pf::Value(1), "Outer").ok());
            return true;
        },
        nullptr));
    EXPECT_FALSE(innerRan);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->domain(), QVErrorDomain);
    EXPECT_EQ(refused->code(), 7);
    EXPECT_EQ(refused->localizedDescription(), "Transaction nesting is not allowed in this storage");
    EXPECT_EQ(storage->objectForKeyedSubscript("Outer"), pf::Value(1));
}

TEST_F(QVStorageManagerTest, ArgumentsAreCheckedBeforeAnythingIsWritten) {
    // Wrong arguments throw, while trouble with the database comes back as a status. Callers are
    // expected to check values and keys beforehand.
    EXPECT_THROW(storage->setObject(pf::Value(), "Key").ok(), MVInvalidArgumentException);
    EXPECT_THROW(storage->setObject(pf::Value(1), "").ok(), MVInvalidArgumentException);
    // One valid key beside an empty one. The whole batch has to be checked before the first write,
    // or Good would be stored although the call threw.
    pf::Dictionary batch{{"Good", pf::Value(1)}, {"", pf::Value(2)}};
    EXPECT_THROW(storage->setObjectsForKeyedSubscripts(batch).ok(), MVInvalidArgumentException);
    pf::Dictionary nonString{{"Good", pf::Value(1)}, {pf::Value(5), pf::Value(2)}};
    EXPECT_THROW(storage->setObjectsForKeyedSubscripts(nonString).ok(), MVInvalidArgumentException);
    EXPECT_FALSE(storage->keyExists("Good"));
    EXPECT_THROW(storage->transaction(nullptr, nullptr), MVInvalidArgumentException);
    // An empty batch is a success that posts nothing.
    ASSERT_TRUE(storage->setObjectsForKeyedSubscripts({}));
    EXPECT_TRUE(posted.empty());
    // A batch posts one notification per key, a change even when the value is the same.
    ASSERT_TRUE(storage->setObjectsForKeyedSubscripts({{"X", pf::Value(1)}, {"Y", pf::Value(2)}}));
    ASSERT_TRUE(storage->setObjectsForKeyedSubscripts({{"X", pf::Value(1)}, {"Y", pf::Value(2)}}));
    // Two batches of two keys make four posts; index 0 is the first time X is set and index 3 the
    // second time Y is.
    ASSERT_EQ(posted.size(), 4u);
    EXPECT_EQ(posted[0].kind, QVStorageNotificationKindAdded);
    EXPECT_EQ(posted[3].kind, QVStorageNotificationKindChanged);
}

TEST_F(QVStorageManagerTest, ConnectionsShareTheirDatabaseWhileItLives) {
    auto one = connections.connectToDatabaseAtPath(databasePath());
    auto two = connections.connectToDatabaseAtPath(databasePath());
    ASSERT_TRUE(one.ok() && two.ok());
    EXPECT_NE(one->get(), two->get());
    EXPECT_EQ((*one)->database(), (*two)->database());
    // A weak pointer, so that the test does not itself keep the database alive while it checks for
    // its end.
    std::weak_ptr<QVSQLiteDatabase> shared = (*one)->database();
    // Three connections hold the database: the fixture's storage, one and two. The storage lets go
    // here, and the other two when they are pointed at another file, after which the object must
    // be gone.
    storage.reset();
    one = connections.connectToDatabaseAtPath(databasePath() + "-other");
    two = connections.connectToDatabaseAtPath(databasePath() + "-other");
    EXPECT_TRUE(shared.expired());
    // A write transaction cannot start inside a read transaction of the same connection.
    EXPECT_THROW((*one)
                     ->readTransaction([](QVSQLiteConnection& c) {
                         (void)c.writeTransaction([](QVSQLiteConnection&) { return true; });
                     })
                     .ok(),
                 MVInternalInconsistencyException);
    // A nested write's result does not roll back; the outer one decides.
    auto committed = (*one)->writeTransaction([](QVSQLiteConnection& c) {
        EXPECT_TRUE(c.setObject(pf::Value(1), "K").ok());
        // The nested call reports its own false but undoes nothing. The outer block returns true,
        // so K is written, and the second connection can read it below.
        EXPECT_FALSE(*c.writeTransaction([](QVSQLiteConnection&) { return false; }));
        return true;
    });
    ASSERT_TRUE(committed.ok());
    EXPECT_EQ(*(*two)->objectForKey("K"), pf::Value(1));
}

TEST_F(QVStorageManagerTest, TheFileIsARealWalDatabaseThatTheShellReads) {
    ASSERT_TRUE(storage->setObject(pf::Value("v"), "Projects.KeyProjects"));
    // WAL mode is recorded in the database file, so the shell, a separate process, reports it as
    // well.
    EXPECT_EQ(sqlite("PRAGMA journal_mode"), "wal\n");
    // The keys are stored as plain text, and a new database has no entries of its own.
    EXPECT_EQ(sqlite("SELECT key FROM items"), "Projects.KeyProjects\n");
    EXPECT_EQ(sqlite("PRAGMA integrity_check"), "ok\n");
}

TEST_F(QVStorageManagerTest, DamagedStoresAreErrorsNeverCrashes) {
    // A stored value damaged by hand reads as an error naming the key; other keys still read.
    ASSERT_TRUE(storage->setObject(pf::Value("fine"), "Good"));
    ASSERT_TRUE(storage->setObject(pf::Value("soon broken"), "Bad"));
    // Written by another process and past the storage's archiving, so the bytes reach the reader
    // as they stand.
    sqlite("UPDATE items SET value = x'50464B41010005' WHERE key = 'Bad'");
    auto bad = storage->objectForKeyWithError("Bad");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().code(), QVErrorCodeInvalidData);
    // The subscript form turns the same error into nil. To tell a damaged value from an absent
    // one, a caller needs objectForKeyWithError.
    EXPECT_TRUE(storage->objectForKeyedSubscript("Bad").isNil());
    EXPECT_EQ(storage->objectForKeyedSubscript("Good"), pf::Value("fine"));

    // A file that is no database, and one of a newer schema, do not open.
    const auto junk = (dir.path() / "junk.db").string();
    // No SQLite header, just letters. The temporary stream is closed at the end of the statement,
    // so the file is complete before it is opened.
    std::ofstream(junk) << std::string(8192, 'x');
    EXPECT_FALSE(QVSQLiteStorageManager::storageWithDatabase(junk, connections, center).ok());
    // Closed before the shell changes the version; the fresh connection manager below then has to
    // open the file anew.
    storage.reset();
    // user_version is a number that SQLite keeps in the file for the application's own use.
    sqlite("PRAGMA user_version = 9");
    QVSQLiteConnectionManager fresh;
    auto newer = QVSQLiteStorageManager::storageWithDatabase(databasePath(), fresh, center);
    ASSERT_FALSE(newer.ok());
    EXPECT_EQ(newer.error().code(), QVErrorCodeInvalidData);
    EXPECT_NE(newer.error().userInfo()[QVInternalErrorMessageKey].description().find("newer"), std::string::npos);
    // Unlike storageWithDatabase, which returns an error, this way of opening throws when the file
    // cannot be used.
    EXPECT_THROW(QVSQLiteStorageManager::initWithDatabase(junk, fresh), MVInternalInconsistencyException);
}

// Runs `child` in a forked process and returns its exit status.
int inChild(const std::function<int()>& child) {
    const pid_t pid = ::fork();
    // _exit leaves without running static destructors or exit handlers and without flushing output
    // buffers copied from the parent, so the child does not repeat the test program's own
    // shutdown.
    if (pid == 0) ::_exit(child());
    int status = 0;
    ::waitpid(pid, &status, 0);
    // This is the status word of waitpid, to be taken apart with WIFEXITED and WEXITSTATUS.
    return status;
}

TEST_F(QVStorageManagerTest, AWriterKilledMidTransactionLosesNothingCommitted) {
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(storage->setObject(pf::Value(i), "Committed." + std::to_string(i)));
    // The parent closes its storage before the fork, because an SQLite connection must not be
    // carried into a child process. The child opens its own.
    storage.reset();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        QVSQLiteConnectionManager own;
        auto child = QVSQLiteStorageManager::storageWithDatabase(databasePath(), own);
        // Exit code 2 means the database did not open, and 3 below that the endless transaction
        // ended. Neither counts as being killed.
        if (!child) ::_exit(2);
        (void)(*child)->transaction(
            [&](QVStorageManager& s) {
                const std::string big(64 * 1024, 'z');
                // The loop has no end, so the transaction is certainly still open when the signal
                // arrives.
                for (int i = 0;; ++i) {
                    (void)s.setObject(pf::Value(big), "Uncommitted." + std::to_string(i));
                    (void)s.setObject(pf::Value(-1), "Committed.0");
                    // By then 21 values of 64 KiB each, over 1.3 MB, have been written without a
                    // commit. The byte tells the parent that the transaction is well under way,
                    // and the child keeps on writing.
                    if (i == 20) (void)!::write(ready[1], "r", 1);
                }
                return true;
            },
            nullptr);
        ::_exit(3);
    }
    char byte;
    // Blocks until that byte arrives, which fixes the moment of the kill without any sleeping.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // Confirms that the child really died by the signal and did not leave through one of its exit
    // codes.
    ASSERT_TRUE(WIFSIGNALED(status));

    QVSQLiteConnectionManager fresh;
    auto reopened = QVSQLiteStorageManager::storageWithDatabase(databasePath(), fresh, center);
    ASSERT_TRUE(reopened.ok());
    // Committed.0 is the telling one: the lost transaction had set it to -1, and it must read 0
    // again.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ((*reopened)->objectForKeyedSubscript("Committed." + std::to_string(i)), pf::Value(i));
    EXPECT_TRUE((*reopened)->keysWithPrefix("Uncommitted.").empty());
    EXPECT_EQ(sqlite("PRAGMA integrity_check"), "ok\n");
}

TEST_F(QVStorageManagerTest, AFullDiskReportsTheErrorAndKeepsThePreviousState) {
    ASSERT_TRUE(storage->setObject(pf::Value("previous"), "Settings"));
    // Measured while the storage is open, since SQLite normally removes the -wal file when the
    // last connection closes.
    const auto size = fs::file_size(databasePath()) + fs::file_size(databasePath() + "-wal");
    storage.reset();
    // The child's files may not grow past what is there now: every further write fails as on a
    // full disk.
    const int status = inChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        QVSQLiteConnectionManager own;
        auto child = QVSQLiteStorageManager::storageWithDatabase(databasePath(), own);
        if (!child) return 2;
        // Set after the database has been opened. A write past the limit raises SIGXFSZ, which by
        // default ends the process; as it is ignored above, the write fails with an error instead.
        rlimit limit{static_cast<rlim_t>(size), static_cast<rlim_t>(size)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        int posts = 0;
        // The child's storage was opened without a center, so its posts are looked for in the
        // default one.
        auto token = pf::NotificationCenter::defaultCenter()->addObserver(kQVStorageChangedNotification,
                                                                          [&](const pf::Notification&) { ++posts; });
        auto written = (*child)->setObject(pf::Value(std::string(1 << 20, 'n')), "Settings");
        // Assertions made in a child do not reach the parent's test result, so each check has its
        // own exit code: 4 if the write passed, 5 if the old value was lost, 6 and 7 for the
        // transaction and the posts.
        if (written.ok()) return 4;
        if ((*child)->objectForKeyedSubscript("Settings") != pf::Value("previous")) return 5;
        bool failed = false;
        const bool committed = (*child)->transaction(
            [](QVStorageManager& s) {
                // Up to 64 values of 64 KiB, 4 MiB together, far more than the limit lets through.
                for (int i = 0; i < 64; ++i)
                    if (!s.setObject(pf::Value(std::string(64 * 1024, 'n')), "Big." + std::to_string(i))) break;
                // The block asks for a commit even after a failed write. The storage itself has to
                // refuse it and report the error.
                return true;
            },
            [&](const pf::Error&) { failed = true; });
        if (committed || !failed) return 6;
        return posts == 0 ? 0 : 7;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    QVSQLiteConnectionManager fresh;
    auto reopened = QVSQLiteStorageManager::storageWithDatabase(databasePath(), fresh, center);
    ASSERT_TRUE(reopened.ok());
    // The limit held for the child alone, so the parent reopens the file normally and finds the
    // value from before.
    EXPECT_EQ((*reopened)->objectForKeyedSubscript("Settings"), pf::Value("previous"));
    EXPECT_TRUE((*reopened)->keysWithPrefix("Big.").empty());
    EXPECT_EQ(sqlite("PRAGMA integrity_check"), "ok\n");
}

// The keys are written out in full because existing databases hold them in this form: a changed
// spelling would make stored entries unreachable.
TEST(QVStorageKeysTest, KeysAreSpelledInOnePlace) {
    // The arguments are collection, then tool, but the key puts the tool first: User and Adjust
    // become Adjust.User.
    EXPECT_EQ(qv_keyForUserPresetCollection("User", "Adjust"), "Presets.UserCollections.Adjust.User");
    EXPECT_EQ(qv_keyForCustomPresetIntensitiesOfCollection("Quarvel", "Adjust"), "Presets.Intensities.Adjust.Quarvel");
    EXPECT_EQ(qv_keyForProjectWithIdentifier("X"), "Projects.Data.X.Project");
    EXPECT_EQ(qv_keyForProjectRefCountWithIdentifier("X"), "Projects.Data.X.RefCount");
    EXPECT_EQ(qv_keyForProjectCollectionWithKey("Saved Sessions"), "Projects.Collections.Saved Sessions");
    EXPECT_EQ(qv_keyForToolTipWithKey("Crop"), "ToolTips.Crop");
    // Written as try and catch because the message is checked too; ADD_FAILURE covers the case
    // that nothing is thrown.
    try {
        (void)qv_keyForCustomPresetIntensitiesOfCollection("", "");
        ADD_FAILURE() << "an empty collection name was accepted";
    } catch (const MVInvalidArgumentException& e) {
        EXPECT_NE(std::string(e.what()).find("Invalid collection name"), std::string::npos);
    }
    // One empty part is enough for a refusal, even when the other is given.
    EXPECT_THROW((void)qv_keyForUserPresetCollection("User", ""), MVInvalidArgumentException);
}

}  // namespace
