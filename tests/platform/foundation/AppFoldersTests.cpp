#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/LogSink.h"
#include "tests/platform/foundation/ScopedEnvironment.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using pf::AppFolders;

struct Folders {
    fs::path documents, applicationSupport, caches, temporary;
};

Folders current() {
    return {AppFolders::documentsDirectory(), AppFolders::applicationSupportDirectory(), AppFolders::cachesDirectory(),
            AppFolders::temporaryDirectory()};
}

void expectFolders(const Folders& folders, const Folders& expected) {
    EXPECT_EQ(folders.documents, expected.documents);
    EXPECT_EQ(folders.applicationSupport, expected.applicationSupport);
    EXPECT_EQ(folders.caches, expected.caches);
    EXPECT_EQ(folders.temporary, expected.temporary);
    for (const auto& p : {folders.documents, folders.applicationSupport, folders.caches, folders.temporary})
        EXPECT_TRUE(fs::is_directory(p)) << p;
}

class AppFoldersTest : public ::testing::Test {
protected:
    void TearDown() override { AppFolders::setRootOverride(std::nullopt); }
    qvtest::TemporaryDirectory dir;
    qvtest::ScopedEnvironment env;
};

Folders under(const fs::path& root) {
    return {root / "Documents", root / "Application Support", root / "Caches", root / "tmp"};
}

TEST_F(AppFoldersTest, AllFoldersMoveUnderTheRoot) {
    env.set(AppFolders::RootEnvironmentVariable, (dir.path() / "from-env").string());
    expectFolders(current(), under(dir.path() / "from-env"));

    // The program's root wins over the environment's, and each call follows the latest one.
    AppFolders::setRootOverride(dir.path() / "from-test");
    expectFolders(current(), under(dir.path() / "from-test"));
    EXPECT_EQ(AppFolders::root(), dir.path() / "from-test");

    // A folder removed while the program runs is there again at the next call.
    fs::remove_all(dir.path() / "from-test" / "Caches");
    EXPECT_TRUE(fs::is_directory(AppFolders::cachesDirectory()));

    AppFolders::setRootOverride(std::nullopt);
    expectFolders(current(), under(dir.path() / "from-env"));
}

TEST_F(AppFoldersTest, WithoutARootTheFoldersFollowXdg) {
    env.unset(AppFolders::RootEnvironmentVariable);
    env.set("XDG_DATA_HOME", (dir.path() / "data").string());
    env.set("XDG_CACHE_HOME", (dir.path() / "cache").string());
    EXPECT_FALSE(AppFolders::root().has_value());
    expectFolders(current(), {dir.path() / "data/Quarvel/Documents", dir.path() / "data/Quarvel/Application Support",
                              dir.path() / "cache/Quarvel/Caches", dir.path() / "cache/Quarvel/tmp"});

    // Unset or relative XDG variables fall back to the home folder, as the XDG rules say.
    env.set("HOME", (dir.path() / "home").string());
    env.unset("XDG_DATA_HOME");
    env.set("XDG_CACHE_HOME", "relative/cache");
    expectFolders(current(), {dir.path() / "home/.local/share/Quarvel/Documents",
                              dir.path() / "home/.local/share/Quarvel/Application Support",
                              dir.path() / "home/.cache/Quarvel/Caches", dir.path() / "home/.cache/Quarvel/tmp"});
}

}  // namespace

namespace {

// Folders are asked for all the time: a root where none can be made is said once through the
// log, not once per folder and call, and again once it has been fixed and broken anew.
TEST_F(AppFoldersTest, FoldersThatCannotBeMadeAreLoggedOncePerChange) {
    std::vector<std::string> errors;
    struct SinkScope {
        pf::LogSinkFunction previous;
        ~SinkScope() { pf::setLogSink(previous); }
    } sink{pf::setLogSink([&](pf::LogLevel level, std::string_view message) {
        if (level == pf::LogLevel::Error) errors.emplace_back(message);
    })};
    const fs::path blocked = dir.path() / "a-file";
    { std::ofstream(blocked) << "a file where the root's folder should be"; }
    AppFolders::setRootOverride(blocked / "root");
    for (int i = 0; i < 10; ++i) (void)current();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find((blocked / "root").string()), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("Not a directory"), std::string::npos) << errors[0];

    // Made again, then blocked again: said again, once.
    fs::remove(blocked);
    for (int i = 0; i < 3; ++i) (void)current();
    EXPECT_EQ(errors.size(), 1u);
    fs::remove_all(blocked);
    { std::ofstream(blocked) << "blocked again"; }
    for (int i = 0; i < 3; ++i) (void)current();
    EXPECT_EQ(errors.size(), 2u);
}

}  // namespace

namespace {

// The launch's check of the data folders: a root that takes no writes is said once as an error
// naming the folder and the cause, the folders' own failures then follow it as debug lines, a
// second check with the same answer says nothing, and a root that takes writes again is said to.
// A root that takes writes passes without a line or a file left behind.
TEST_F(AppFoldersTest, TheWriteCheckSaysARefusingFolderOnceAndItsFailuresFollowIt) {
    std::vector<std::pair<pf::LogLevel, std::string>> lines;
    struct SinkScope {
        pf::LogSinkFunction previous;
        ~SinkScope() { pf::setLogSink(previous); }
    } sink{pf::setLogSink([&](pf::LogLevel level, std::string_view message) { lines.emplace_back(level, message); })};
    const auto errors = [&] {
        std::vector<std::string> found;
        for (const auto& [level, text] : lines)
            if (level == pf::LogLevel::Error) found.push_back(text);
        return found;
    };

    AppFolders::setRootOverride(dir.path() / "fine");
    EXPECT_FALSE(AppFolders::checkWritable());
    EXPECT_FALSE(AppFolders::writesRefused());
    EXPECT_EQ(AppFolders::writeFailureLevel(), pf::LogLevel::Error);
    EXPECT_TRUE(lines.empty());
    for (const auto& folder : {dir.path() / "fine" / "Documents", dir.path() / "fine" / "Application Support"})
        EXPECT_TRUE(fs::is_empty(folder)) << folder << " keeps the check's file";

    const fs::path blocked = dir.path() / "a-file";
    { std::ofstream(blocked) << "a file where the root's folder should be"; }
    AppFolders::setRootOverride(blocked / "root");
    EXPECT_FALSE(AppFolders::writesRefused()) << "not checked yet for this root";
    const auto cause = AppFolders::checkWritable();
    ASSERT_TRUE(cause);
    EXPECT_EQ(*cause, "Not a directory");
    EXPECT_EQ(AppFolders::writesRefused(), cause);
    EXPECT_EQ(AppFolders::writeFailureLevel(), pf::LogLevel::Debug);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("cannot write in its data folder " + (blocked / "root").string() + " (Not a directory)"),
              std::string::npos)
        << errors()[0];
    for (int i = 0; i < 3; ++i) (void)current();
    (void)AppFolders::checkWritable();
    EXPECT_EQ(errors().size(), 1u) << "the folders' failures follow the check's line, and a second check adds none";

    // Another root has not been checked: its failures are errors of their own.
    AppFolders::setRootOverride(dir.path() / "other");
    EXPECT_FALSE(AppFolders::writesRefused());

    // The same root taking writes again.
    AppFolders::setRootOverride(blocked / "root");
    fs::remove(blocked);
    const std::size_t before = lines.size();
    EXPECT_FALSE(AppFolders::checkWritable());
    EXPECT_FALSE(AppFolders::writesRefused());
    EXPECT_EQ(AppFolders::writeFailureLevel(), pf::LogLevel::Error);
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_EQ(lines.back().first, pf::LogLevel::Info);
    EXPECT_NE(lines.back().second.find("can write in its data folder again"), std::string::npos);
}

// A folder whose file system refuses a file the room of a few blocks, though an empty file is made
// there: the check says so in the system's words. The limit on a file's size stands for a full disk
// and only holds in the child process the check runs in.
TEST_F(AppFoldersTest, TheWriteCheckSaysAFolderWithNoRoomForAFile) {
    AppFolders::setRootOverride(dir.path() / "limited");
    const auto checkUnderLimit = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const auto cause = AppFolders::checkWritable();
        std::fprintf(stderr, "refused: %s\n", cause ? cause->c_str() : "nothing");
        std::_Exit(cause && AppFolders::writesRefused() == cause ? 0 : 1);
    };
    EXPECT_EXIT(checkUnderLimit(),
        ::testing::ExitedWithCode(0), "refused: File too large");
    // Without the limit the same folder takes the file, and the check leaves nothing in it.
    EXPECT_FALSE(AppFolders::checkWritable());
    EXPECT_TRUE(fs::is_empty(dir.path() / "limited" / "Documents"));
}

}  // namespace
