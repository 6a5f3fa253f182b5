/*
 * Checks files accessed through memory mappings: reading a whole file, writing one of a preset
 * size, and writing a temporary next to its target. Output files take their final length when the
 * object is released, so the tests put them in inner scopes and inspect the disk afterwards.
 * Failures come back as a read or write error that holds the path and, nested inside, the POSIX
 * cause.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "MVEngine/storage/MVMMInputFile.h"
#include "MVEngine/storage/MVMMOutputFile.h"
#include "MVKit/MVError.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
// before anyone maps it. Empty bytes still create a file, of length 0.
void writeBytesFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(MVMMInputFile, MapsTheWholeFileReadOnly) {
    qvtest::TemporaryDirectory dir;
    writeBytesFile(dir.path() / "a.bin", "hello mapped world");
    auto file = MVMMInputFile::withPath((dir.path() / "a.bin").string());
    ASSERT_TRUE(file) << file.error().debugDescription();
    EXPECT_EQ((*file)->size(), 18u);
    // The length is passed explicitly because mapped bytes have no terminating zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>((*file)->data()), 18), "hello mapped world");
    EXPECT_GE((*file)->fd(), 0);
    EXPECT_EQ((*file)->path(), (dir.path() / "a.bin").string());
}

TEST(MVMMInputFile, FailuresAreReadErrorsWithThePosixCause) {
    qvtest::TemporaryDirectory dir;
    writeBytesFile(dir.path() / "empty", "");
    // One row per stage that can fail: opening the path, mapping an empty file, and mapping
    // something that is not a regular file.
    struct Case {
        fs::path path;
        int errnoValue;
    } cases[] = {
        {dir.path() / "no-such-folder" / "file", ENOENT},
        {dir.path() / "empty", EINVAL},  // the system refuses a mapping of length 0
        {dir.path(), ENODEV},            // a folder opens but does not map
    };
    for (const auto& c : cases) {
        auto file = MVMMInputFile::withPath(c.path.string());
        ASSERT_FALSE(file) << c.path;
        EXPECT_EQ(file.error().code(), MVErrorCodeFileReadFailed);
        EXPECT_EQ(mv_path(file.error()), c.path.string());
        auto cause = mv_underlyingError(file.error());
        ASSERT_TRUE(cause);
        EXPECT_EQ(cause->code(), MVErrorCodePOSIX);
        // For the folder only the presence of a POSIX cause is checked; its errnoValue is not
        // compared.
        if (c.path != dir.path()) {
            EXPECT_EQ(mv_systemError(*cause), c.errnoValue) << c.path;
        }
    }
}

TEST(MVMMOutputFile, FileIsCutToTheFinalSizeWhenReleased) {
    qvtest::TemporaryDirectory dir;
    const auto cut = (dir.path() / "cut").string(), kept = (dir.path() / "kept").string();
    {
        auto file = MVMMOutputFile::withPath(cut, 1 << 20, 0644);
        ASSERT_TRUE(file) << file.error().debugDescription();
        EXPECT_EQ((*file)->size(), 1u << 20);
        // Until setFinalSize is called the final size equals the mapped size, here 1,048,576
        // bytes.
        EXPECT_EQ((*file)->finalSize(), 1u << 20);
        std::memset((*file)->data(), 'x', 1000);
        (*file)->setFinalSize(1000);
        // Setting the final size only records it. The file keeps its full length while the object
        // lives, and is cut to 1000 bytes at the end of this scope.
        EXPECT_EQ(fs::file_size(cut), 1u << 20);
        auto untouched = MVMMOutputFile::withPath(kept, 1 << 20, 0644);
        ASSERT_TRUE(untouched);
    }
    EXPECT_EQ(fs::file_size(cut), 1000u);
    EXPECT_EQ(fs::file_size(kept), 1u << 20);
    std::ifstream in(cut, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, std::string(1000, 'x'));
    // Only the owner's bits are compared, since the process umask may remove group and other bits
    // from 0644.
    EXPECT_EQ(fs::status(cut).permissions() & fs::perms::owner_all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(MVMMOutputFile, AnExistingFileIsReplacedNeverWrittenThrough) {
    // Deduplicated archives share their files through hard links: writing one name must leave
    // the other's contents alone.
    qvtest::TemporaryDirectory dir;
    const auto path = dir.path() / "existing", twin = dir.path() / "twin";
    writeBytesFile(path, std::string(5000, 'a'));
    // Both names now refer to the same 5000 bytes, so truncating or writing in place through one
    // would show through the other.
    fs::create_hard_link(path, twin);
    {
        auto file = MVMMOutputFile::withPath(path.string(), 100, 0644);
        ASSERT_TRUE(file);
        EXPECT_EQ(fs::file_size(path), 100u);
        // A zero instead of the old 'a' shows that the mapping starts from fresh content.
        EXPECT_EQ((*file)->data()[0], 0);
        std::memset((*file)->data(), 'b', 100);
    }
    EXPECT_EQ(fs::file_size(path), 100u);
    // A count of 1 means the path now names a new file, no longer the one shared with twin.
    EXPECT_EQ(fs::hard_link_count(path), 1u);
    std::ifstream in(twin, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), std::string(5000, 'a'));
}

TEST(MVMMOutputFile, ATemporaryIsHiddenAndGoneUnlessFinished) {
    qvtest::TemporaryDirectory dir;
    const auto target = (dir.path() / "shard").string();
    std::string kept;
    {
        auto dropped = MVMMOutputFile::temporaryBesidePath(target, 64, 0644);
        ASSERT_TRUE(dropped);
        EXPECT_EQ(fs::path((*dropped)->path()).parent_path(), dir.path());
        // rfind with position 0 can match only at the start, so this is a prefix test; the leading
        // dot hides the name.
        EXPECT_EQ(fs::path((*dropped)->path()).filename().string().rfind(".shard.", 0), 0u);
        // Both temporaries have the same target and exist together, so their names must differ.
        // Locals are released in reverse order: dropped goes last, and its removal would otherwise
        // take the finished file along.
        auto finished = MVMMOutputFile::temporaryBesidePath(target, 64, 0640);
        ASSERT_TRUE(finished);
        std::memset((*finished)->data(), 'z', 10);
        (*finished)->setFinalSize(10);
        ASSERT_TRUE((*finished)->finish());
        // The path is copied out because the object is gone once the scope ends.
        kept = (*finished)->path();
    }
    // The count is needed because the loop alone would also pass on an empty folder.
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        ++files;
        EXPECT_EQ(entry.path().string(), kept);
    }
    EXPECT_EQ(files, 1u);
    EXPECT_EQ(fs::file_size(kept), 10u);
    // All bits are compared this time: a umask of 022 takes nothing away from 0640.
    EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(MVMMOutputFile, FailureIsAWriteErrorWithThePosixCause) {
    qvtest::TemporaryDirectory dir;
    // The parent folder is absent, so creating the file fails with ENOENT before there is anything
    // to map.
    const auto path = (dir.path() / "missing" / "out").string();
    auto file = MVMMOutputFile::withPath(path, 16, 0644);
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error().code(), MVErrorCodeFileWriteFailed);
    EXPECT_EQ(mv_path(file.error()), path);
    auto cause = mv_underlyingError(file.error());
    ASSERT_TRUE(cause);
    EXPECT_EQ(mv_systemError(*cause), ENOENT);
}

}  // namespace
