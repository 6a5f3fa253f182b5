#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/foundation/localization/QVError.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "app/storage/database/QVStorageKeys.h"
#include "app/storage/database/QVStorageModule.h"
#include "app/storage/database/QVStoreLock.h"
#include "platform/foundation/AppFolders.h"
#include "platform/runtime/Injector.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVStoreOpeningTests_ {

namespace fs = std::filesystem;
using State = QVStorageOpening::State;

std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// One SQL statement on its own connection; the first column of the first row.
std::string sqliteValue(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string result = "(failed)";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            const int stepped = sqlite3_step(statement);
            if (stepped == SQLITE_ROW) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
                result = text ? text : "";
            } else if (stepped == SQLITE_DONE) {
                result = "";
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db);
    return result;
}

// Runs `child` in a forked process, `parent` meanwhile; `parent` gets the byte the child wrote
// once it was ready, and its end of the pipe back to the child. The child's exit status is
// returned.
int withChild(const std::function<int(int toParent, int fromParent)>& child,
              const std::function<void(int toChild)>& parent) {
    int up[2], down[2];
    if (::pipe(up) != 0 || ::pipe(down) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(up[0]);
        ::close(down[1]);
        ::_exit(child(up[1], down[0]));
    }
    ::close(up[1]);
    ::close(down[0]);
    char ready = 0;
    if (::read(up[0], &ready, 1) == 1) parent(down[1]);
    // A child that never reads may have gone already: the write then fails with EPIPE instead of
    // the signal ending this process.
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);
    (void)!::write(down[1], "d", 1);
    ::sigaction(SIGPIPE, &previous, nullptr);
    ::close(down[1]);
    ::close(up[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class QVStoreOpeningTest : public ::testing::Test {
public:
    void SetUp() override {
        pf::AppFolders::setRootOverride(root.path());
        fs::create_directories(documents());
    }
    void TearDown() override { pf::AppFolders::setRootOverride(std::nullopt); }

    fs::path documents() const { return pf::AppFolders::documentsDirectory(); }
    std::string database() const { return QVStorageModule::mainStorageDatabase(); }

    // A store with projects' worth of records and a session folder, closed cleanly.
    void makeStore(int entries = 200) {
        QVSQLiteConnectionManager connections;
        auto storage = QVSQLiteStorageManager::storageWithDatabase(database(), connections);
        ASSERT_TRUE(storage.ok());
        ASSERT_TRUE((*storage)->setObject(pf::Value("kept"), "Precious"));
        for (int i = 0; i < entries; ++i)
            ASSERT_TRUE((*storage)->setObject(pf::Value(std::string(900, char('a' + i % 26))), "Entry." + std::to_string(i)));
        fs::create_directories(documents() / "Sessions" / "P1");
        std::ofstream(documents() / "Sessions" / "P1" / "1.image") << "pixels";
    }

    struct Opened {
        std::shared_ptr<QVStorageManager> storage;
        std::shared_ptr<QVStorageOpening> opening = std::make_shared<QVStorageOpening>();
        QVSQLiteConnectionManager connections;
    };
    std::unique_ptr<Opened> openMain() {
        auto opened = std::make_unique<Opened>();
        opened->storage = QVStorageModule::openMainStorage(opened->connections, opened->opening.get());
        return opened;
    }

    qvtest::TemporaryDirectory root{"quarvel-store-opening"};
};

// Only a store shown to be damaged is set aside, with its session folder and a notice for the
// user; a store that merely cannot be opened now stays where it is, untouched, and the run goes
// on with a store in memory whose writes never reach the file.
TEST_F(QVStoreOpeningTest, OnlyADamagedStoreIsSetAsideAndEveryOtherCauseKeepsItWhereItIs) {
    struct Case {
        const char* name;
        std::function<void(QVStoreOpeningTest&)> prepare;
        // Runs the opening (in a child process where the failure needs one); returns the state.
        State expected;
    };
    const Case cases[] = {
        {"not a database",
         [](QVStoreOpeningTest& t) {
             t.makeStore();
             std::ofstream(t.database(), std::ios::binary | std::ios::trunc) << std::string(8192, '\x5a');
         },
         State::SetAside},
        {"failing the integrity check",
         [](QVStoreOpeningTest& t) {
             t.makeStore();
             // Pages 2 to 9 (the table's pages) overwritten; the header page still reads.
             std::fstream file(t.database(), std::ios::binary | std::ios::in | std::ios::out);
             file.seekp(4096);
             const std::string junk(8 * 4096, '\x33');
             file.write(junk.data(), std::streamsize(junk.size()));
         },
         State::SetAside},
        {"written by a newer version",
         [](QVStoreOpeningTest& t) {
             t.makeStore();
             ASSERT_EQ(sqliteValue(t.database(), "PRAGMA user_version = 9"), "");
         },
         State::Unavailable},
        {"an I/O error (no file can be opened there)",
         [](QVStoreOpeningTest& t) {
             t.makeStore();
             fs::remove(t.database());
             fs::create_directories(fs::path(t.database()) / "inside");
         },
         State::Unavailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qvtest::TemporaryDirectory caseRoot{"quarvel-store-case"};
        pf::AppFolders::setRootOverride(caseRoot.path());
        fs::create_directories(documents());
        c.prepare(*this);
        const bool wasFile = fs::is_regular_file(database());
        const std::string before = wasFile ? fileBytes(database()) : std::string();
        auto opened = openMain();
        ASSERT_TRUE(opened->storage);
        EXPECT_EQ(opened->opening->state(), c.expected);
        // The run's store works in every case.
        ASSERT_TRUE(opened->storage->setObject(pf::Value("new"), "Written"));
        EXPECT_EQ(opened->storage->objectForKeyedSubscript("Written"), pf::Value("new"));
        if (c.expected == State::SetAside) {
            EXPECT_TRUE(opened->opening->keepsChanges());
            EXPECT_EQ(fs::path(opened->opening->setAsidePath()).filename(), "Quarvel.db.damaged");
            EXPECT_EQ(fileBytes(database() + ".damaged"), before) << "set aside as it was";
            EXPECT_EQ(fileBytes(documents() / "Sessions.damaged" / "P1" / "1.image"), "pixels");
            EXPECT_FALSE(fs::exists(documents() / "Sessions"));
            EXPECT_EQ(opened->storage->objectForKeyedSubscript(qv_keyForSetAsideStoreNotice()),
                      pf::Value(opened->opening->setAsidePath()));
            EXPECT_NE(opened->opening->userMessage().find("Quarvel.db.damaged"), std::string::npos);
            // The new store is the file.
            opened.reset();
            EXPECT_EQ(sqliteValue(database(), "SELECT count(*) FROM items WHERE key = 'Written'"), "1");
        } else {
            EXPECT_FALSE(opened->opening->keepsChanges());
            ASSERT_TRUE(opened->opening->error());
            EXPECT_FALSE(opened->opening->userMessage().empty());
            EXPECT_NE(opened->opening->userMessage().find(qv_errorCauseDescription(*opened->opening->error())),
                      std::string::npos);
            EXPECT_FALSE(fs::exists(database() + ".damaged"));
            EXPECT_EQ(fileBytes(documents() / "Sessions" / "P1" / "1.image"), "pixels");
            opened.reset();
            if (wasFile) EXPECT_EQ(fileBytes(database()), before) << "nothing was written into the kept store";
            else EXPECT_TRUE(fs::is_directory(database()));
        }
        pf::AppFolders::setRootOverride(root.path());
    }
}

// Another process holding the database's write lock through the launch (a settings helper, a
// backup tool): the store is busy, not damaged, and stays.
TEST_F(QVStoreOpeningTest, AStoreBusyInAnotherProcessIsKept) {
    makeStore(20);
    const std::string path = database();
    const int status = withChild(
        [&](int toParent, int fromParent) {
            sqlite3* db = nullptr;
            if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return 2;
            if (sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                                 "INSERT OR REPLACE INTO items VALUES ('Child', x'00'); COMMIT; BEGIN EXCLUSIVE;",
                             nullptr, nullptr, nullptr) != SQLITE_OK)
                return 3;
            (void)!::write(toParent, "r", 1);
            char done;
            (void)!::read(fromParent, &done, 1);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close_v2(db);
            return 0;
        },
        [&](int) {
            auto opened = openMain();
            ASSERT_TRUE(opened->storage);
            EXPECT_EQ(opened->opening->state(), State::Unavailable);
            ASSERT_TRUE(opened->opening->error());
            EXPECT_EQ(opened->opening->error()->code() & 0xFF, SQLITE_BUSY) << opened->opening->error()->debugDescription();
            EXPECT_FALSE(fs::exists(path + ".damaged"));
            EXPECT_TRUE(opened->storage->setObject(pf::Value(1), "InMemory").ok());
        });
    EXPECT_EQ(status, 0);
    // Once the other process is done, the next launch finds everything.
    auto reopened = openMain();
    EXPECT_EQ(reopened->opening->state(), State::Opened);
    EXPECT_EQ(reopened->storage->objectForKeyedSubscript("Precious"), pf::Value("kept"));
    EXPECT_TRUE(reopened->storage->objectForKeyedSubscript("InMemory").isNil());
}

// A launch on a full disk (a file-size limit of nothing in a child process): the store cannot be
// opened for writing, is kept as it is, and the launch does not throw.
TEST_F(QVStoreOpeningTest, ALaunchOnAFullDiskKeepsTheStore) {
    makeStore(20);
    ASSERT_FALSE(fs::exists(database() + "-shm"));
    const std::string before = fileBytes(database());
    const int status = withChild(
        [&](int toParent, int) {
            (void)!::write(toParent, "r", 1);
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit none{0, 0};
            ::setrlimit(RLIMIT_FSIZE, &none);
            try {
                auto opened = openMain();
                if (!opened->storage) return 2;
                if (opened->opening->state() != State::Unavailable) return 3;
                if (!opened->opening->error()) return 4;
                if (fs::exists(database() + ".damaged")) return 5;
            } catch (...) {
                return 6;
            }
            return 0;
        },
        [](int) {});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fileBytes(database()), before);
    auto reopened = openMain();
    EXPECT_EQ(reopened->opening->state(), State::Opened);
    EXPECT_EQ(reopened->storage->objectForKeyedSubscript("Precious"), pf::Value("kept"));
}

// Two processes on one store: the first holds it; the second is told that Quarvel is already
// running, keeps its changes in memory and never writes over the first one's.
TEST_F(QVStoreOpeningTest, ASecondProcessNeverWritesOverTheFirst) {
    const std::string path = database();
    const int status = withChild(
        [&](int toParent, int fromParent) {
            auto first = openMain();
            if (first->opening->state() != State::Opened) return 2;
            if (!first->storage->setObject(pf::Value("first's step"), "Projects.Data.P.Project")) return 3;
            (void)!::write(toParent, "r", 1);
            char done;
            (void)!::read(fromParent, &done, 1);
            // The first process still finds its own step, and goes on writing.
            if (first->storage->objectForKeyedSubscript("Projects.Data.P.Project") != pf::Value("first's step"))
                return 4;
            return first->storage->setObject(pf::Value("first's next step"), "Projects.Data.P.Project") ? 0 : 5;
        },
        [&](int) {
            auto second = openMain();
            ASSERT_TRUE(second->storage);
            EXPECT_EQ(second->opening->state(), State::InUse);
            EXPECT_FALSE(second->opening->keepsChanges());
            EXPECT_NE(second->opening->userMessage().find("already running"), std::string::npos);
            EXPECT_EQ(QVStoreLock::acquire(QVStoreLock::lockPathForDatabase(path)).value(),
                      QVStoreLock::Outcome::HeldByAnotherProcess);
            EXPECT_TRUE(second->storage->setObject(pf::Value("second's step"), "Projects.Data.P.Project").ok());
            EXPECT_EQ(sqliteValue(path, "SELECT count(*) FROM items WHERE key = 'Projects.Data.P.Project'"), "1");
        });
    EXPECT_EQ(status, 0);
    // The first has gone: the next launch holds the store and reads the first one's work.
    auto next = openMain();
    EXPECT_EQ(next->opening->state(), State::Opened);
    EXPECT_EQ(next->storage->objectForKeyedSubscript("Projects.Data.P.Project"), pf::Value("first's next step"));
    EXPECT_EQ(QVStoreLock::acquire(QVStoreLock::lockPathForDatabase(path)).value(), QVStoreLock::Outcome::Held);
}

// The injector's record of the opening is the one the store was opened with.
TEST_F(QVStoreOpeningTest, TheInjectorTellsHowTheStoreWasOpened) {
    std::ofstream(database(), std::ios::binary) << std::string(4096, '\x5a');
    auto injector = std::make_shared<pf::Injector>(
        std::vector<std::shared_ptr<pf::InjectorModule>>{std::make_shared<QVStorageModule>()});
    auto opening = injector->get<QVStorageOpening>();
    ASSERT_TRUE(opening);
    EXPECT_EQ(opening->state(), State::SetAside);
    EXPECT_EQ(injector->get<QVStorageOpening>(), opening);
    EXPECT_TRUE(injector->get<QVStorageManager>()->keyExists(qv_keyForSetAsideStoreNotice()));
}

}  // namespace QVStoreOpeningTests_
}  // namespace
