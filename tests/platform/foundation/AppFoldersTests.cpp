#include <gtest/gtest.h>

#include "platform/foundation/AppFolders.h"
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
