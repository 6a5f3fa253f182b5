/*
 * Checks how dictionaries and raw bytes are written to disk and read back. Each test works in its
 * own temporary directory, writes through MVStorageFiles or plants damaged bytes directly, and
 * then reads the path again. The dictionary reader answers damage with an empty result, whereas
 * the data functions report failures through error codes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "MVEngine/storage/MVStorageFiles.h"
#include "MVKit/MVError.h"
#include "tests/MVEngine/storage/StorageTestSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace storagetest;

namespace {

TEST(MVStorageFiles, DictionariesRoundTripAsXMLPropertyLists) {
    qvtest::TemporaryDirectory dir;
    const auto path = (dir.path() / "d.plist").string();
    pf::Dictionary inner{{pf::Value("flag"), pf::Value(true)}, {pf::Value("list"), pf::Value(pf::Array{1, 2.5, "x"})}};
    const pf::Value dictionary(pf::Dictionary{{pf::Value("width"), pf::Value(3.0)},
                                              {pf::Value("name"), pf::Value("a < b & \"c\"")},
                                              {pf::Value("count"), pf::Value(7u)},
                                              {pf::Value("inner"), pf::Value(inner)}});
    ASSERT_TRUE(MVStorageFiles::writeDictionary(dictionary, path));
    // Python's plistlib, an independent reader, sees the same entries.
    EXPECT_EQ(run("python3 -c \"import plistlib,sys; d=plistlib.load(open(sys.argv[1],'rb')); "
                  "print(d['width'], d['name'], d['count'], d['inner']['list'])\" '" +
                  path + "'"),
              "3.0 a < b & \"c\" 7 [1, 2.5, 'x']\n");
    auto back = MVStorageFiles::dictionaryWithContentsOfFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, dictionary);
    // A property list may have an array at its top, but this writer accepts a dictionary there and
    // refuses anything like this array.
    EXPECT_FALSE(MVStorageFiles::writeDictionary(pf::Value(pf::Array{}), path));
}

TEST(MVStorageFiles, DamagedPropertyListsAreNoDictionary) {
    qvtest::TemporaryDirectory dir;
    const auto path = (dir.path() / "bad.plist").string();
    const std::string head = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    // Two entries contain NUL bytes, so their strings are built with explicit lengths; without
    // them the text would end at the first NUL. For the binary header, 8 letters and 3 NULs make
    // 11.
    for (const std::string& text : {
             head + "<dict><key>a</key><string>x</string>",                        // cut short
             head + "<dict><key>a</key><string>x&bogus;</string></dict></plist>",  // unknown entity
             head + "<dict><key>a</key><real>1.5x</real></dict></plist>",          // not a number
             head + "<dict><key>a</key><date>2020</date></dict></plist>",          // not a kind these files hold
             head + "<array><string>x</string></array></plist>",                   // no dictionary
             head + std::string("<dict><key>a</key><string>x\0y", 30) + "</string></dict></plist>",
             std::string("bplist00\0\0\0", 11),
         }) {
        // Building the data from iterators carries the NUL bytes into the file.
        writeFile(path, pf::Data(text.begin(), text.end()));
        EXPECT_FALSE(MVStorageFiles::dictionaryWithContentsOfFile(path)) << text;
    }
    EXPECT_FALSE(MVStorageFiles::dictionaryWithContentsOfFile((dir.path() / "absent.plist").string()));
}

TEST(MVStorageFiles, AtomicWritesReplaceWholeOrNotAtAll) {
    qvtest::TemporaryDirectory dir;
    const auto path = (dir.path() / "f.bin").string();
    ASSERT_TRUE(MVStorageFiles::writeDataAtomically(pf::Data{1, 2, 3}, path));
    // The second content is shorter than the first, so a write that failed to replace the whole
    // file would leave a trailing 3.
    ASSERT_TRUE(MVStorageFiles::writeDataAtomically(pf::Data{4, 5}, path));
    EXPECT_EQ(*MVStorageFiles::dataWithContentsOfFile(path), (pf::Data{4, 5}));
    EXPECT_EQ(fs::directory_iterator(dir.path())->path().filename(), "f.bin");  // no temporary left
    // The folder "no" does not exist, so the write fails with an error and does not create the
    // folder.
    auto failed = MVStorageFiles::writeDataAtomically(pf::Data{1}, (dir.path() / "no" / "f.bin").string());
    EXPECT_EQ(failed.error().code(), MVErrorCodeFileWriteFailed);
    EXPECT_EQ(MVStorageFiles::dataWithContentsOfFile((dir.path() / "absent").string()).error().code(),
              MVErrorCodeFileNotFound);
}

}  // namespace
