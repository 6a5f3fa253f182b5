/*
 * Covers MVTextureArchiver, which stores a texture as a property list of metadata beside a
 * contents file. A record, keyed by texture metadata and archive kind, lists the contents files
 * already written, so a texture archived again with an unchanged generation is hard-linked instead
 * of encoded. The tests follow that record through archiving, removal and maintenance, then damage
 * files to see that errors leave target textures unchanged. Each fixture has a fresh directory and
 * an in-memory record, and the tests look at both, since files and record can drift apart.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/gpu/MVTextureMetadata.h"
#include "MVEngine/storage/MVTextureArchiver.h"
#include "MVKit/MVError.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/PropertyList.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/MVEngine/storage/StorageTestSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace gputest;
using namespace storagetest;

namespace {
// Its own namespace: the helpers below have common names, and builds may merge sources.
namespace mv_texture_archiver_tests {

const MVTextureArchiveType Raw(MVTextureArchiveTypeUncompressedMat);
const MVTextureArchiveType JPEG(MVTextureArchiveTypeJPEG);
const MVTextureArchiveType IZ(MVTextureArchiveTypeIZ);

std::shared_ptr<MVTexture> textureWith(const cv::Mat& pixels) {
    auto texture = MVTexture::textureWithSize(cv::Size2d(pixels.cols, pixels.rows),
                                              MVGLPixelFormat::withMatType(pixels.type()), true);
    texture->load(pixels);
    return texture;
}

// Two names on one file system with the same inode are hard links to one file. The result is 0
// when stat fails, so two missing paths would compare equal; the callers compare after the
// archiving has been asserted.
ino_t inodeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

class MVTextureArchiverTest : public GPUTest3 {
protected:
    std::string full(const std::string& name) const { return (dir.path() / name).string(); }
    // Looks up the contents paths recorded for the texture's current metadata and the given kind.
    // Changing the texture's generation or the kind leads to another entry.
    std::vector<std::string> record(const std::shared_ptr<MVTexture>& texture, const MVTextureArchiveType& type) {
        return archiver.existingArchivesForStorageKey(
            MVTextureArchiver::storageKeyForTextureMetadata(*texture->metadata(), type));
    }

    // The order of these members matters: they are initialised as declared, and the archiver's
    // initialiser uses both the directory and the storage.
    qvtest::TemporaryDirectory dir;
    std::shared_ptr<MVTextureArchiverMemoryStorage> storage = std::make_shared<MVTextureArchiverMemoryStorage>();
    MVTextureArchiver archiver{storage, dir.path().string()};
};

TEST_F(MVTextureArchiverTest, ArchivesRoundTripWithTheirMetadataInEveryKind) {
    const cv::Mat pixels = photo(10, 12);  // opaque: IZ keeps it whole
    for (const auto& type : {Raw, JPEG, IZ}) {
        SCOPED_TRACE(type.fileExtension());
        auto texture = textureWith(pixels);
        texture->setMagFilterInterpolation(MVTextureInterpolationNearest);
        const std::string relative = "sub/t-" + type.fileExtension();
        // The test creates the subfolder itself before archiving into it.
        fs::create_directories(dir.path() / "sub");
        ASSERT_TRUE(archiver.archiveTexture(texture, relative, type));
        EXPECT_TRUE(fs::exists(full(relative + ".plist")));
        EXPECT_TRUE(fs::exists(full(relative + "." + type.fileExtension())));
        auto stored = pf::PropertyList::readFile(full(relative + ".plist"));
        ASSERT_TRUE(stored);
        // Sizes are stored width first, so photo(10, 12), with 10 rows and 12 columns, becomes
        // "(12, 10)".
        EXPECT_EQ((*stored)["size"], pf::Value("(12, 10)"));
        EXPECT_EQ((*stored)["pixelFormat"], pf::Value("MVGLPixelFormatRGBA8Unorm"));
        EXPECT_EQ((*stored)["generationID"], pf::Value(texture->generationID()));

        auto back = archiver.unarchiveFromPath(relative, type);
        ASSERT_TRUE(back) << back.error().debugDescription();
        // The generation ID is restored instead of being made anew, which is what lets a loaded
        // texture be linked later.
        EXPECT_EQ((*back)->generationID(), texture->generationID());
        EXPECT_EQ((*back)->magFilterInterpolation(), MVTextureInterpolationNearest);
        if (type == JPEG)
            EXPECT_LE(maxDifference((*back)->image(), pixels), 8);
        else
            EXPECT_TRUE(sameImages((*back)->image(), pixels));
        // Removal deletes the metadata and the contents and also takes the path out of the record.
        ASSERT_TRUE(archiver.removeArchiveType(type, relative));
        EXPECT_FALSE(fs::exists(full(relative + ".plist")));
        EXPECT_FALSE(fs::exists(full(relative + "." + type.fileExtension())));
        EXPECT_TRUE(record(texture, type).empty());
    }
}

TEST_F(MVTextureArchiverTest, FilledTexturesAreMetadataAlone) {
    auto texture = textureWith(randomImage(CV_8UC4, cv::Size(4, 4)));
    // Clearing gives the whole texture one colour, which the metadata can describe completely, so
    // no contents file is written and nothing enters the record.
    texture->clearWithColor({0.25f, 0.5f, 0.75f, 1});
    ASSERT_TRUE(archiver.archiveTexture(texture, "fill", Raw));
    EXPECT_FALSE(fs::exists(full("fill.mat")));
    EXPECT_EQ((*pf::PropertyList::readFile(full("fill.plist")))["fillColor"], pf::Value("(0.25, 0.5, 0.75, 1)"));
    EXPECT_TRUE(storage->allKeys().empty());

    auto target = textureWith(randomImage(CV_8UC4, cv::Size(4, 4), 2));
    ASSERT_TRUE(archiver.unarchiveToTexture(target, "fill", Raw));
    EXPECT_EQ(target->generationID(), texture->generationID());
    // The colour is scaled to bytes: 0.25 * 255 is 63.75 and gives 64, 127.5 gives 128, and 191.25
    // gives 191.
    EXPECT_EQ(target->image().at<cv::Vec4b>(3, 3), cv::Vec4b(64, 128, 191, 255));
    // No contents file exists here and the removal still succeeds, unlike for a texture whose
    // contents file has gone missing.
    ASSERT_TRUE(archiver.removeArchiveType(Raw, "fill"));
    EXPECT_FALSE(fs::exists(full("fill.plist")));
}

TEST_F(MVTextureArchiverTest, TheSameGenerationIsEncodedOncePerKindAndLinkedAfterwards) {
    auto texture = textureWith(randomImage(CV_32FC4, cv::Size(5, 4)));
    ASSERT_TRUE(archiver.archiveTexture(texture, "a", Raw));
    // Nothing changed the texture between the two calls, so the second file is a link to the
    // first, and both paths are recorded in the order of archiving.
    ASSERT_TRUE(archiver.archiveTexture(texture, "b", Raw));
    EXPECT_EQ(inodeOf(full("a.mat")), inodeOf(full("b.mat")));
    EXPECT_EQ(record(texture, Raw), (std::vector<std::string>{full("a.mat"), full("b.mat")}));

    // Another kind is another key and another encoding.
    auto bytes = textureWith(randomImage(CV_8UC4, cv::Size(5, 4)));
    ASSERT_TRUE(archiver.archiveTexture(bytes, "c", Raw));
    ASSERT_TRUE(archiver.archiveTexture(bytes, "c-iz", IZ));
    EXPECT_EQ(record(bytes, Raw).size(), 1u);
    EXPECT_EQ(record(bytes, IZ), std::vector<std::string>{full("c-iz.iz")});

    // The first recorded file gone: the next one is linked.
    fs::remove(full("a.mat"));
    // The stale first path is passed over, and the new file is linked to b.mat.
    ASSERT_TRUE(archiver.archiveTexture(texture, "d", Raw));
    EXPECT_EQ(inodeOf(full("b.mat")), inodeOf(full("d.mat")));
    // The missing a.mat is still listed, since linking adds a path without tidying up the others.
    // That is left to the maintenance below.
    EXPECT_EQ(record(texture, Raw), (std::vector<std::string>{full("a.mat"), full("b.mat"), full("d.mat")}));

    // None left: encoded again, and the record starts over.
    fs::remove(full("b.mat"));
    fs::remove(full("d.mat"));
    ASSERT_TRUE(archiver.archiveTexture(texture, "e", Raw));
    // Encoding afresh replaces the whole list, so the three dead paths are gone.
    EXPECT_EQ(record(texture, Raw), std::vector<std::string>{full("e.mat")});

    // A texture read from an archive keeps its generation, so archiving it again links.
    auto back = archiver.unarchiveFromPath("e", Raw);
    ASSERT_TRUE(back);
    // The object is new but its generation is the old one, so its metadata leads to the same
    // record and e.mat can be linked.
    ASSERT_TRUE(archiver.archiveTexture(*back, "f", Raw));
    EXPECT_EQ(inodeOf(full("e.mat")), inodeOf(full("f.mat")));

    // Maintenance drops the paths whose files are gone, keeping the order of the rest.
    fs::remove(full("e.mat"));
    // Unlike archiving, this checks each recorded path against the disk: e.mat is dropped and
    // f.mat stays.
    archiver.performStorageMaintenance();
    EXPECT_EQ(record(texture, Raw), std::vector<std::string>{full("f.mat")});
    fs::remove(full("f.mat"));
    fs::remove(full("c.mat"));
    archiver.performStorageMaintenance();
    EXPECT_TRUE(record(texture, Raw).empty());
    // An entry whose list becomes empty is removed with its key. Both Raw keys disappear this way,
    // which leaves one of three.
    EXPECT_EQ(storage->allKeys().size(), 1u);  // the IZ archive of "c-iz"
}

TEST_F(MVTextureArchiverTest, EveryShardOfALinkedIZArchiveIsLinked) {
    auto texture = textureWith(photo(32, 16));
    ASSERT_TRUE(archiver.archiveTexture(texture, "a", IZ));
    // The checks below mean something for an archive of more than one file, so the test stops here
    // if the encoder produced a single shard.
    ASSERT_TRUE(fs::exists(full("a.iz.1"))) << "the archive should have several shards";
    ASSERT_TRUE(archiver.archiveTexture(texture, "b", IZ));
    for (const char* suffix : {"", ".1"})
        EXPECT_EQ(inodeOf(full(std::string("a.iz") + suffix)), inodeOf(full(std::string("b.iz") + suffix))) << suffix;
    // The copy stays whole when the original goes.
    ASSERT_TRUE(archiver.removeArchiveType(IZ, "a"));
    EXPECT_FALSE(fs::exists(full("a.iz.1")));
    auto back = archiver.unarchiveFromPath("b", IZ);
    ASSERT_TRUE(back) << back.error().debugDescription();
    EXPECT_TRUE(sameImages((*back)->image(), texture->image()));
    EXPECT_EQ(record(texture, IZ), std::vector<std::string>{full("b.iz")});
}

TEST_F(MVTextureArchiverTest, ExistingFilesAreNotOverwritten) {
    auto texture = textureWith(randomImage(CV_8UC1, cv::Size(4, 4)));
    // One byte is enough, since the refusal depends on the file's existence and not on its
    // content.
    writeFile(full("taken.plist"), pf::Data{1});
    auto status = archiver.archiveTexture(texture, "taken", Raw);
    EXPECT_EQ(status.error().code(), MVErrorCodeFileAlreadyExists);
    EXPECT_EQ(mv_path(status.error()), full("taken.plist"));
    // The metadata path is checked before the contents are written, so a refused archive leaves no
    // stray contents file.
    EXPECT_FALSE(fs::exists(full("taken.mat")));

    writeFile(full("content.mat"), pf::Data{1});
    status = archiver.archiveTexture(texture, "content", Raw);
    EXPECT_EQ(status.error().code(), MVErrorCodeFileAlreadyExists);
    EXPECT_EQ(mv_path(status.error()), full("content.mat"));
    // The other way round, contents that are already there must not leave a metadata file
    // describing them.
    EXPECT_FALSE(fs::exists(full("content.plist")));
    // Neither refused attempt was recorded; otherwise a later archive could try to link to a
    // foreign file.
    EXPECT_TRUE(storage->allKeys().empty());
}

TEST_F(MVTextureArchiverTest, RemovingWithoutContentsChangesNothing) {
    auto texture = textureWith(randomImage(CV_8UC1, cv::Size(4, 4)));
    ASSERT_TRUE(archiver.archiveTexture(texture, "a", Raw));
    fs::remove(full("a.mat"));
    // The missing contents are noticed before anything is deleted, so the metadata file survives
    // the failure.
    auto status = archiver.removeArchiveType(Raw, "a");
    EXPECT_EQ(status.error().code(), MVErrorCodeFileNotFound);
    EXPECT_EQ(mv_path(status.error()), full("a.mat"));
    EXPECT_TRUE(fs::exists(full("a.plist")));
    // Here there is no metadata either, and the error code is the same.
    EXPECT_EQ(archiver.removeArchiveType(Raw, "never").error().code(), MVErrorCodeFileNotFound);
}

TEST_F(MVTextureArchiverTest, AFailedUnarchiveLeavesTheGenerationAsItWas) {
    auto texture = textureWith(randomImage(CV_8UC4, cv::Size(6, 6)));
    ASSERT_TRUE(archiver.archiveTexture(texture, "a", IZ));
    // The metadata stays readable, so the failure comes at the contents, when the archived
    // generation ID is already known. The target must not take that ID over, or it would claim
    // pixels it does not hold.
    fs::remove(full("a.iz"));
    auto target = textureWith(randomImage(CV_8UC4, cv::Size(6, 6), 5));
    const std::string generation = target->generationID();
    auto status = archiver.unarchiveToTexture(target, "a", IZ);
    ASSERT_FALSE(status);
    EXPECT_EQ(target->generationID(), generation);
    EXPECT_TRUE(sameImages(target->image(), randomImage(CV_8UC4, cv::Size(6, 6), 5)));
    // The variant that creates its own texture fails too, instead of returning an empty one.
    EXPECT_FALSE(archiver.unarchiveFromPath("a", IZ));
}

// The archive is 6 x 6 RGBA. The targets differ from it in width, in height or in format, one at a
// time.
TEST_F(MVTextureArchiverTest, UnarchivingIntoATextureOfAnotherSizeOrFormatIsAReadError) {
    auto texture = textureWith(randomImage(CV_8UC4, cv::Size(6, 6)));
    ASSERT_TRUE(archiver.archiveTexture(texture, "a", Raw));
    struct Case {
        const char* name;
        std::shared_ptr<MVTexture> target;
    } cases[] = {{"smaller", textureWith(randomImage(CV_8UC4, cv::Size(5, 6), 5))},
                 {"larger", textureWith(randomImage(CV_8UC4, cv::Size(6, 7), 5))},
                 {"gray", textureWith(randomImage(CV_8UC1, cv::Size(6, 6), 5))}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The pixels and the generation are taken before the attempt, so the checks afterwards can
        // show that neither changed.
        const cv::Mat before = c.target->image();
        const std::string generation = c.target->generationID();
        // Declared outside the macro because ASSERT_NO_THROW runs its statement in a block of its
        // own, and the status is needed afterwards.
        pf::Status status;
        ASSERT_NO_THROW(status = archiver.unarchiveToTexture(c.target, "a", Raw));
        ASSERT_FALSE(status);
        EXPECT_EQ(status.error().code(), MVErrorCodeFileReadFailed);
        EXPECT_EQ(c.target->generationID(), generation);
        EXPECT_TRUE(sameImages(c.target->image(), before));
    }
}

TEST_F(MVTextureArchiverTest, DamagedMetadataIsAReadErrorBeforeAnythingIsAllocated) {
    auto texture = textureWith(randomImage(CV_8UC4, cv::Size(4, 4)));
    ASSERT_TRUE(archiver.archiveTexture(texture, "good", Raw));
    const pf::Value good = *pf::PropertyList::readFile(full("good.plist"));
    // Copies the good metadata and replaces one entry, so each case fails for a single reason.
    auto with = [&](const char* key, pf::Value value) {
        pf::Value changed = good;
        changed.mutableDictionary().set(pf::Value(key), std::move(value));
        return changed;
    };
    // For RGBA bytes, 32768 x 32768 would take 4 GiB. A size of 400 x 400 is plausible by itself
    // but needs 640000 bytes, while the contents file holds 4 x 4 x 4, which is 64.
    struct Case {
        const char* name;
        pf::Value dictionary;
    } cases[] = {
        {"unknown format", with("pixelFormat", "MVGLPixelFormatBGR565")},
        {"negative size", with("size", "(-4, 4)")},
        {"absurd size", with("size", "(32768, 32768)")},
        {"size the contents do not fill", with("size", "(400, 400)")},
        {"no size", with("size", 12)},
    };
    for (const auto& c : cases) {
        fs::remove(full("bad.plist"));
        // The contents are those of the good archive, so the failure has to come from the metadata
        // or from its mismatch with them.
        fs::copy_file(full("good.mat"), full("bad.mat"), fs::copy_options::overwrite_existing);
        ASSERT_TRUE(pf::PropertyList::writeFile(c.dictionary, full("bad.plist"), pf::PropertyList::Format::Xml));
        auto back = archiver.unarchiveFromPath("bad", Raw);
        ASSERT_FALSE(back) << c.name;
        EXPECT_EQ(back.error().code(), MVErrorCodeFileReadFailed) << c.name;
    }
    writeFile(full("bad.plist"), pf::Data{'x'});
    EXPECT_EQ(archiver.unarchiveFromPath("bad", Raw).error().code(), MVErrorCodeFileReadFailed);

    // Damaged property-list files, the good file's text broken in the ways a disk breaks it.
    const pf::Data goodBytes = readFile(full("good.plist"));
    const std::string text(goodBytes.begin(), goodBytes.end());
    // Replaces the first occurrence of a piece of the good file's text. The damage depends on how
    // the list is written, so a piece that is not found fails the test instead of quietly trying
    // the undamaged text.
    auto damaged = [&](const std::string& from, const std::string& to) {
        std::string changed = text;
        const std::size_t at = changed.find(from);
        // EXPECT is used because ASSERT returns without a value, which a lambda returning a string
        // does not allow.
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? changed : changed.replace(at, from.size(), to);
    };
    // The strings with NUL bytes need explicit lengths: "<string>(" has 9 characters, and the NUL
    // makes 10.
    for (const std::string& bad : {
             text.substr(0, text.size() / 2),                         // cut short
             damaged("<string>", "<string>&bogus;"),                  // unknown entity
             damaged("</integer>", "x</integer>"),                    // not a number
             damaged("<integer>0</integer>", "<date>2020</date>"),    // not a date
             damaged("<string>(", std::string("<string>(\0", 10)),    // NUL inside a string: libplist aborts on it
             damaged("<dict>", "<array><dict>"),                      // unbalanced
             std::string("bplist00\0\0\0", 11),                       // truncated binary list
             std::string("<plist version=\"1.0\"><array/></plist>"),  // no dictionary
         }) {
        writeFile(full("bad.plist"), pf::Data(bad.begin(), bad.end()));
        auto back = archiver.unarchiveFromPath("bad", Raw);
        ASSERT_FALSE(back) << bad;
        EXPECT_EQ(back.error().code(), MVErrorCodeFileReadFailed) << bad;
    }

    // Compressed kinds are checked against their headers before a texture of the size is made.
    for (const auto& type : {JPEG, IZ}) {
        const std::string name = "big-" + type.fileExtension();
        ASSERT_TRUE(archiver.archiveTexture(texture, name, type));
        pf::Value grown = *pf::PropertyList::readFile(full(name + ".plist"));
        // As RGBA bytes this size would take about 1 GB, while the file's own header still
        // describes the 4 x 4 texture.
        grown.mutableDictionary().set(pf::Value("size"), pf::Value("(16000, 16000)"));
        fs::remove(full(name + ".plist"));
        ASSERT_TRUE(pf::PropertyList::writeFile(grown, full(name + ".plist"), pf::PropertyList::Format::Xml));
        auto back = archiver.unarchiveFromPath(name, type);
        ASSERT_FALSE(back) << type.fileExtension();
        // Either code is accepted, since the kinds report damage differently; the IZ archiver, for
        // one, answers a wrong size with a bad header.
        EXPECT_TRUE(back.error().code() == MVErrorCodeFileReadFailed || back.error().code() == MVErrorCodeBadHeader)
            << back.error().debugDescription();
    }
}

TEST_F(MVTextureArchiverTest, DefaultsToTheDocumentsFolder) {
    qvtest::TemporaryDirectory root;
    const auto previous = pf::AppFolders::root();
    pf::AppFolders::setRootOverride(root.path());
    // The folder is chosen on construction. The root is put back before the expectations run, and
    // the archiver still has to report the folder under the temporary root.
    MVTextureArchiver documents(storage);
    const std::string folder = pf::AppFolders::documentsDirectory().string();
    pf::AppFolders::setRootOverride(previous);
    EXPECT_EQ(documents.baseDirectory(), folder);
    EXPECT_EQ(fs::path(folder).parent_path(), root.path());
    // The extension is appended to the relative path, whose own folders are kept.
    EXPECT_EQ(documents.metadataPathForRelativePath("a/b"), folder + "/a/b.plist");
}

// A null texture or a null storage is a caller's error and raises an exception, whereas trouble
// with files comes back as a status.
TEST_F(MVTextureArchiverTest, MisuseIsAnAssertion) {
    auto texture = textureWith(randomImage(CV_8UC4, cv::Size(4, 4)));
    ASSERT_TRUE(archiver.archiveTexture(texture, "a", Raw));
    EXPECT_THROW((void)archiver.archiveTexture(nullptr, "b", Raw), MVInvalidArgumentException);
    EXPECT_THROW(MVTextureArchiver(nullptr, dir.path().string()), MVInvalidArgumentException);
}

}  // namespace mv_texture_archiver_tests
}  // namespace
