/*
 * Runs the kit's file functions against a file manager passed as their first argument, which is
 * either the default one working on disk or a subclass that overrides a few virtual methods. Tests
 * that write to disk work in a temporary directory of their own. Failures come back as values: a
 * status or result with an error, a nil value, false, or a size of 0. Where a kit error wraps a
 * lower one, the tests follow the chain down.
 */
#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "MVKit/MVError.h"
#include "MVKit/MVFileManager.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/FoundationError.h"
#include "platform/foundation/PropertyList.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The stream is a temporary closed at the end of the statement, so the content can be read back on
// return. The parent folder must exist already, since ofstream creates just the file.
void writeFile(const fs::path& path, const std::string& text = "x") {
    std::ofstream(path) << text;
}

// Directory listings come in no guaranteed order, so results are sorted before comparing.
// Duplicates stay, which the glob test depends on.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

const pf::FileManager& manager() {
    return *pf::FileManager::defaultManager();
}

auto acceptAll = [](const std::string&) { return true; };

TEST(MVFileManager, GlobsNamesOfOneLevelOrEveryLevel) {
    qvtest::TemporaryDirectory dir;
    writeFile(dir.path() / "a.png");
    writeFile(dir.path() / ".hidden");
    fs::create_directory(dir.path() / "sub");
    writeFile(dir.path() / "sub" / "inner.png");
    fs::create_directory(dir.path() / "sub" / "deeper");
    writeFile(dir.path() / "sub" / "deeper" / "a.png");

    auto flat = mv_globPath(manager(), dir.path(), false, acceptAll);
    ASSERT_TRUE(flat.ok()) << flat.error().debugDescription();
    // The subfolder is listed by its own name although its contents are not, and names starting
    // with a dot are included.
    EXPECT_EQ(sorted(*flat), (std::vector<std::string>{".hidden", "a.png", "sub"}));

    auto deep = mv_globPath(manager(), dir.path(), true, acceptAll);
    ASSERT_TRUE(deep.ok());
    // Bare names, without their subfolders; a name found twice is listed twice.
    EXPECT_EQ(sorted(*deep), (std::vector<std::string>{".hidden", "a.png", "a.png", "deeper", "inner.png", "sub"}));

    // The filter decides what is listed, not where the search goes: "sub" and "deeper" fail it,
    // yet the files inside them are found.
    auto png = mv_globPath(manager(), dir.path(), true, [](const std::string& name) { return name.ends_with(".png"); });
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(sorted(*png), (std::vector<std::string>{"a.png", "a.png", "inner.png"}));

    auto none = mv_globPath(manager(), dir.path(), true, [](const std::string&) { return false; });
    ASSERT_TRUE(none.ok());  // an empty list, not a failure
    EXPECT_TRUE(none->empty());
}

TEST(MVFileManager, GlobOfAFolderThatCannotBeListedFails) {
    qvtest::TemporaryDirectory dir;
    writeFile(dir.path() / "file");
    // A missing folder and a plain file given as a folder must fail in the same way, down to the
    // same chain of errors.
    for (const fs::path& folder : {dir.path() / "missing", dir.path() / "file"}) {
        auto result = mv_globPath(manager(), folder, false, acceptAll);
        ASSERT_FALSE(result.ok()) << folder;
        const pf::Error& error = result.error();
        EXPECT_TRUE(mv_isMVDomain(error));
        EXPECT_EQ(error.code(), MVErrorCodeFileUnknownError);
        EXPECT_EQ(mv_path(error), folder.string());
        // The chain has three levels: a kit error with the path, a list holding one kit error with
        // the URL, and below that the Foundation error with the actual cause.
        const auto underlying = mv_underlyingErrors(error);
        ASSERT_TRUE(underlying.has_value());
        ASSERT_EQ(underlying->size(), 1u);
        EXPECT_EQ((*underlying)[0].code(), MVErrorCodeFileUnknownError);
        EXPECT_EQ(mv_url((*underlying)[0]), pf::fileURLStringWithPath(folder));
        ASSERT_TRUE(mv_underlyingError((*underlying)[0]).has_value());
        EXPECT_EQ(mv_underlyingError((*underlying)[0])->domain(), pf::FoundationErrorDomain);
    }
}

TEST(MVFileManager, SetsAndClearsTheBackupMark) {
    qvtest::TemporaryDirectory dir;
    const fs::path file = dir.path() / "kept";
    writeFile(file);
    // Where the file system has no extended attributes, marking is a no-op that succeeds.
    const bool attributes = ::setxattr(file.c_str(), "user.probe", "1", 1, 0) == 0;

    ASSERT_TRUE(mv_skipBackup(manager(), true, file).ok());
    // The expected value follows the probe above: without extended attributes the marking
    // succeeds, but the item still reads as not excluded.
    EXPECT_EQ(manager().isExcludedFromBackup(file).value(), attributes);
    if (attributes) {
        char value[8];
        // getxattr returns the length of the value, so this checks that the mark is one byte long.
        // The larger buffer lets a longer value show up as a wrong length.
        EXPECT_EQ(::getxattr(file.c_str(), pf::FileManager::ExcludedFromBackupAttribute, value, sizeof value), 1);
    }
    ASSERT_TRUE(mv_skipBackup(manager(), true, file).ok());  // again: still marked
    ASSERT_TRUE(mv_skipBackup(manager(), false, file).ok());
    EXPECT_FALSE(manager().isExcludedFromBackup(file).value());
    // Removing an attribute that is not there is an error at system level; here it has to count as
    // success.
    ASSERT_TRUE(mv_skipBackup(manager(), false, file).ok());       // clearing an unmarked item
    ASSERT_TRUE(mv_skipBackup(manager(), true, dir.path()).ok());  // folders too

    const fs::path missing = dir.path() / "missing file";
    const pf::Status status = mv_skipBackup(manager(), true, missing);
    ASSERT_FALSE(status.ok());
    EXPECT_TRUE(mv_isMVDomain(status.error()));
    EXPECT_EQ(status.error().code(), MVErrorCodeFileNotFound);
    // The space becomes %20 in the URL. The parent path is compared unescaped, so the temporary
    // directory's path must contain nothing that needs escaping.
    EXPECT_EQ(mv_url(status.error()), "file://" + missing.parent_path().string() + "/missing%20file");
    // A failed marking must not leave a file behind.
    EXPECT_FALSE(manager().fileExistsAtPath(missing));
}

TEST(MVFileManager, ReadsAndWritesDataAndDictionaries) {
    qvtest::TemporaryDirectory dir;
    const fs::path path = dir.path() / "data.bin";
    // Includes 0 and 255, so handling the data as text or stopping at a zero byte would be
    // noticed.
    const pf::Data bytes{0, 1, 2, 255};
    // The second round writes over the file from the first, so the atomic write is also tested as
    // a replacement.
    for (unsigned options : {0u, static_cast<unsigned>(pf::FileManager::DataWritingAtomic)}) {
        ASSERT_TRUE(mv_writeData(manager(), bytes, path, options).ok());
        auto read = mv_dataWithContentsOfFile(manager(), path, pf::FileManager::DataReadingUncached);
        ASSERT_TRUE(read.ok());
        EXPECT_EQ(*read, bytes);
    }
    auto missing = mv_dataWithContentsOfFile(manager(), dir.path() / "nothing", 0);
    ASSERT_FALSE(missing.ok());
    // This is Foundation's own code, not one of the kit's as the glob and backup functions report.
    EXPECT_EQ(missing.error().code(), static_cast<long>(pf::FoundationErrorCode::FileNotFound));
    // Writing does not create missing parent folders.
    EXPECT_FALSE(mv_writeData(manager(), bytes, dir.path() / "no folder" / "x", 0).ok());

    const pf::Value dictionary(pf::Dictionary{{"name", "Quarvel"}, {"size", 3}, {"list", pf::Array{1.5, "two"}}});
    const fs::path plist = dir.path() / "meta.plist";
    ASSERT_TRUE(mv_writeDictionary(manager(), dictionary, plist));
    EXPECT_EQ(mv_dictionaryWithContentsOfFile(manager(), plist), dictionary);
    std::ifstream text(plist);
    // The file is an XML property list, not a binary one.
    EXPECT_NE(std::string(std::istreambuf_iterator<char>(text), {}).find("<plist"), std::string::npos);

    // Reading reports no reason: an absent file, malformed content and a root that is not a
    // dictionary give the same nil.
    EXPECT_TRUE(mv_dictionaryWithContentsOfFile(manager(), dir.path() / "absent.plist").isNil());
    writeFile(dir.path() / "garbage.plist", "<plist><dict><key>broken");
    EXPECT_TRUE(mv_dictionaryWithContentsOfFile(manager(), dir.path() / "garbage.plist").isNil());
    // The array is written as a valid property list, so the nil below is not due to malformed
    // content.
    ASSERT_TRUE(pf::PropertyList::writeFile(pf::Value(pf::Array{1, 2}), dir.path() / "array.plist",
                                            pf::PropertyList::Format::Binary)
                    .ok());
    EXPECT_TRUE(mv_dictionaryWithContentsOfFile(manager(), dir.path() / "array.plist").isNil());  // not a dictionary
    EXPECT_FALSE(mv_writeDictionary(manager(), pf::Value(pf::Array{1}), dir.path() / "x.plist"));
    EXPECT_FALSE(mv_writeDictionary(manager(), dictionary, dir.path() / "no folder" / "x.plist"));
}

// A file manager that keeps files in memory: what the kit's functions do goes through it.
class MemoryFileManager : public pf::FileManager {
public:
    pf::Result<pf::Data> contentsOfFile(const fs::path& path, unsigned) const override {
        auto found = files.find(path);
        // Reports an unknown path with the Foundation code for a missing file, so the kit sees an
        // ordinary failure.
        if (found == files.end()) return pf::foundationError(pf::FoundationErrorCode::FileNotFound, "absent", path);
        return found->second;
    }
    pf::Status writeData(std::span<const std::uint8_t> data, const fs::path& path, unsigned) const override {
        // Keeps its own copy of the bytes and replaces earlier content. Unlike on disk, no parent
        // folder has to exist.
        files[path] = pf::Data(data.begin(), data.end());
        return {};
    }
    bool fileExistsAtPath(const fs::path& path) const override { return files.contains(path); }
    pf::Result<FileSystemAttributes> attributesOfFileSystemForPath(const fs::path&) const override {
        // Total size first, then free size, as the storage checks below show.
        return FileSystemAttributes{1000, 250};
    }
    // Mutable because the overridden methods are const yet writing must change the map. Public so
    // that tests can inspect it.
    mutable std::map<fs::path, pf::Data> files;
};

TEST(MVFileManager, AnotherFileManagerRedirectsTheTraffic) {
    MemoryFileManager memory;
    const fs::path path = "/nowhere/meta.plist";
    ASSERT_TRUE(mv_writeDictionary(memory, pf::Value(pf::Dictionary{{"k", 1}}), path));
    EXPECT_TRUE(memory.files.contains(path));
    // Asks the real disk, to show that the write went to the map alone.
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(mv_dictionaryWithContentsOfFile(memory, path), pf::Value(pf::Dictionary{{"k", 1}}));
    EXPECT_EQ(mv_totalStorage(memory), 1000u);
    EXPECT_EQ(mv_freeStorage(memory), 250u);
    // Nothing was stored under this path, so the in-memory manager's answer leads to the
    // missing-file error.
    EXPECT_EQ(mv_skipBackup(memory, true, "/nowhere/else").error().code(), MVErrorCodeFileNotFound);
}

TEST(MVFileManager, StorageOfTheDocumentsFileSystem) {
    const auto attributes = storageDictionary(manager());
    ASSERT_TRUE(attributes.has_value());
    EXPECT_GT(mv_totalStorage(manager()), 0u);
    // Free space may be 0 on a full disk, so it is checked against the total and not required to
    // be positive.
    EXPECT_LE(mv_freeStorage(manager()), mv_totalStorage(manager()));
    // An unreadable file system reads as 0.
    class Unreadable : public pf::FileManager {
        pf::Result<FileSystemAttributes> attributesOfFileSystemForPath(const fs::path& p) const override {
            return pf::foundationError(pf::FoundationErrorCode::FileReadFailed, "no", p);
        }
    } unreadable;
    // The optional shows that the query failed, while the two sizes flatten the failure to 0. A
    // caller that must tell a failure from a full disk needs the optional.
    EXPECT_FALSE(storageDictionary(unreadable).has_value());
    EXPECT_EQ(mv_totalStorage(unreadable), 0u);
    EXPECT_EQ(mv_freeStorage(unreadable), 0u);
}

TEST(MVFileManager, StandardFoldersAreFixedForTheRun) {
    // This first call has to precede the root override below, as the test is about the earlier
    // answer being kept.
    const std::string documents = mv_documentsDirectory();
    EXPECT_TRUE(fs::is_directory(documents));
    EXPECT_EQ(fs::path(documents).filename(), "Documents");
    EXPECT_EQ(fs::path(mv_cachesDirectory()).filename(), "Caches");
    EXPECT_EQ(fs::path(mv_applicationSupportDirectory()).filename(), "Application Support");
    qvtest::TemporaryDirectory elsewhere;
    // The override outlives this test unless undone, so the current root is saved here and put
    // back at the end, before the temporary directory is destroyed.
    const auto previous = pf::AppFolders::root();
    pf::AppFolders::setRootOverride(elsewhere.path());
    // An EXPECT rather than an ASSERT, so that a failure still reaches the line restoring the
    // root.
    EXPECT_EQ(mv_documentsDirectory(), documents);
    pf::AppFolders::setRootOverride(previous);
}

}  // namespace
