#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <fstream>
#include <sstream>

#include "platform/foundation/FileIO.h"
#include "platform/foundation/FoundationError.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using pf::FileIO;

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every entry of a folder, so a test can see that no temporary file was left behind.
std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

using qvtest::code;

std::span<const std::uint8_t> asBytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(FileIO, AtomicWriteReplacesTheFileAndKeepsItsPermissions) {
    qvtest::TemporaryDirectory dir;
    auto path = dir.path() / "settings.plist";
    ASSERT_TRUE(FileIO::writeAtomically(path, "first").ok());
    EXPECT_EQ(contents(path), "first");
    struct stat st {};
    ::stat(path.c_str(), &st);
    mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);

    ::chmod(path.c_str(), 0640);
    std::string big(3 << 20, 'x');
    ASSERT_TRUE(FileIO::writeAtomically(path, big).ok());
    EXPECT_EQ(contents(path), big);
    ::stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"settings.plist"});

    auto read = FileIO::read(path);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(std::string(read->begin(), read->end()), big);
}

TEST(FileIO, FailedAtomicWriteLeavesTheOldFile) {
    qvtest::TemporaryDirectory dir;
    auto path = dir.path() / "old.txt";
    std::ofstream(path) << "old contents";

    // A folder where the file should go, with something in it.
    auto folderInTheWay = dir.path() / "folder";
    fs::create_directory(folderInTheWay);
    std::ofstream(folderInTheWay / "inside") << "kept";
    auto status = FileIO::writeAtomically(folderInTheWay, "new");
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().code(), code(pf::FoundationErrorCode::FileWriteFailed));
    EXPECT_EQ(contents(folderInTheWay / "inside"), "kept");

    // A missing folder, and a file where a folder should be.
    EXPECT_FALSE(FileIO::writeAtomically(dir.path() / "missing" / "x", "new").ok());
    EXPECT_FALSE(FileIO::writeAtomically(path / "x", "new").ok());

    // The disk fills up halfway through the write (a file-size limit stands in for a full disk).
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit oldLimit{};
    ::getrlimit(RLIMIT_FSIZE, &oldLimit);
    rlimit small = oldLimit;
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    auto full = FileIO::writeAtomically(path, std::string(1 << 20, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &oldLimit);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_FALSE(full.ok());
    EXPECT_EQ(full.error().code(), code(pf::FoundationErrorCode::FileWriteFailed));
    EXPECT_EQ(full.error().userInfo()[pf::FilePathErrorKey], pf::Value(path.string()));

    EXPECT_EQ(contents(path), "old contents");
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"folder", "old.txt"}));
}

// The two halves of an atomic write, far apart: the staged file is hidden and whole before the
// rename; the rename replaces the target; a failed stage or rename leaves things as they were.
TEST(FileIO, AStagedFileIsHiddenUntilItReplacesItsTarget) {
    qvtest::TemporaryDirectory dir;
    auto path = dir.path() / "0_Texture.jpg";
    std::ofstream(path) << "old contents";
    const std::string bytes(1 << 20, 's');
    auto staged = FileIO::writeStaged(dir.path(), "staged", asBytes(bytes));
    ASSERT_TRUE(staged.ok()) << staged.error().debugDescription();
    EXPECT_EQ(staged->parent_path(), dir.path());
    EXPECT_EQ(staged->filename().string().rfind(".staged.", 0), 0u) << *staged;
    EXPECT_EQ(contents(*staged), bytes);
    EXPECT_EQ(contents(path), "old contents");

    // A rename into a missing folder fails and keeps the staged file.
    auto lost = FileIO::replaceWithStaged(*staged, dir.path() / "missing" / "x");
    ASSERT_FALSE(lost.ok());
    EXPECT_EQ(lost.error().code(), code(pf::FoundationErrorCode::FileWriteFailed));
    EXPECT_EQ(contents(*staged), bytes);

    ASSERT_TRUE(FileIO::replaceWithStaged(*staged, path).ok());
    EXPECT_EQ(contents(path), bytes);
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"0_Texture.jpg"});

    // A full disk (a file-size limit stands in for it), a missing folder and a stem that would
    // leave the folder stage nothing.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit oldLimit{};
    ::getrlimit(RLIMIT_FSIZE, &oldLimit);
    rlimit small = oldLimit;
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    auto full = FileIO::writeStaged(dir.path(), "staged", asBytes(bytes));
    ::setrlimit(RLIMIT_FSIZE, &oldLimit);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_FALSE(full.ok());
    EXPECT_EQ(full.error().code(), code(pf::FoundationErrorCode::FileWriteFailed));
    const std::uint8_t one = 1;
    EXPECT_FALSE(FileIO::writeStaged(dir.path() / "missing", "staged", std::span(&one, 1)).ok());
    EXPECT_FALSE(FileIO::writeStaged(dir.path(), "../staged", std::span(&one, 1)).ok());
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"0_Texture.jpg"});
}

TEST(FileIO, AtomicWriteIntoAReadOnlyFolderFails) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    qvtest::TemporaryDirectory dir;
    auto path = dir.path() / "old.txt";
    std::ofstream(path) << "old contents";
    ::chmod(dir.path().c_str(), 0555);
    auto status = FileIO::writeAtomically(path, "new");
    ::chmod(dir.path().c_str(), 0755);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(contents(path), "old contents");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"old.txt"});
}

TEST(FileIO, ReadErrorsTellAMissingFileFromOthers) {
    qvtest::TemporaryDirectory dir;
    EXPECT_EQ(FileIO::read(dir.path() / "missing").error().code(), code(pf::FoundationErrorCode::FileNotFound));
    EXPECT_EQ(FileIO::read(dir.path()).error().code(), code(pf::FoundationErrorCode::FileReadFailed));
    std::ofstream(dir.path() / "empty");
    auto empty = FileIO::read(dir.path() / "empty");
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->empty());
}

}  // namespace
