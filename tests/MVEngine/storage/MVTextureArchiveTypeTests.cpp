/*
 * Exercises the archivers behind the three archive kinds directly, without the metadata and
 * bookkeeping of MVTextureArchiver. Textures are built from known pixels, written to a temporary
 * directory, read into a second texture and compared. The kinds differ in what they accept and
 * preserve: raw keeps the bytes of the formats tried here, JPEG is lossy, and IZ is exact in
 * colour but drops alpha. Failures of files come back as error statuses, while textures a kind
 * cannot hold raise exceptions.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/storage/MVTextureArchiveType.h"
#include "MVEngine/storage/MVTextureBaseArchiver.h"
#include "MVEngine/storage/MVTextureIZArchiver.h"
#include "MVKit/MVError.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/MVEngine/storage/StorageTestSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace gputest;
using namespace storagetest;

namespace {
// Its own namespace: the helpers below have common names, and builds may merge sources.
namespace mv_texture_archive_type_tests {

// The texture takes its size and format from the matrix. Sizes are width first, hence columns
// before rows.
std::shared_ptr<MVTexture> textureWith(const cv::Mat& pixels) {
    auto texture = MVTexture::textureWithSize(cv::Size2d(pixels.cols, pixels.rows),
                                              MVGLPixelFormat::withMatType(pixels.type()), true);
    texture->load(pixels);
    return texture;
}

// Gives the pixels expected from kinds that store no alpha. The matrix must have four channels,
// since plane 3 is written.
cv::Mat opaque(cv::Mat rgba) {
    std::vector<cv::Mat> planes;
    cv::split(rgba, planes);
    planes[3].setTo(255);
    cv::merge(planes, rgba);
    return rgba;
}

TEST(MVTextureArchiveType, KindsHaveExtensionsAndFreshArchivers) {
    EXPECT_EQ(MVTextureArchiveType(MVTextureArchiveTypeUncompressedMat).fileExtension(), "mat");
    EXPECT_EQ(MVTextureArchiveType(MVTextureArchiveTypeJPEG).fileExtension(), "jpg");
    EXPECT_EQ(MVTextureArchiveType(MVTextureArchiveTypeIZ).fileExtension(), "iz");
    // The numeric value is pinned as well as the name, and IZ is the last kind, so it has no next
    // value.
    EXPECT_EQ(MVTextureArchiveType::enumWithName("MVTextureArchiveTypeIZ").value(), 2u);
    EXPECT_FALSE(MVTextureArchiveType(MVTextureArchiveTypeIZ).enumWithNextValue());
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([] { MVTextureArchiveType::enumWithName("Raw"); }),
                    "Field Raw does not exist in the enum MVTextureArchiveType");
    const MVTextureArchiveType iz(MVTextureArchiveTypeIZ);
    auto first = iz.archiver(), second = iz.archiver();
    // Each call makes a new archiver, so a setting such as the compressor used further down stays
    // with one instance.
    EXPECT_NE(first, second);
    EXPECT_TRUE(std::dynamic_pointer_cast<MVTextureIZArchiver>(first));
}

// Holds one archiver of each kind through the common base type, so the tests go through the same
// three operations: archive, unarchive and remove.
class MVTextureArchiveKindsTest : public GPUTest3 {
protected:
    std::string path(const std::string& name) const { return (dir.path() / name).string(); }
    qvtest::TemporaryDirectory dir;
    std::shared_ptr<MVTextureBaseArchiver> raw = MVTextureArchiveType(MVTextureArchiveTypeUncompressedMat).archiver();
    std::shared_ptr<MVTextureBaseArchiver> jpeg = MVTextureArchiveType(MVTextureArchiveTypeJPEG).archiver();
    std::shared_ptr<MVTextureBaseArchiver> iz = MVTextureArchiveType(MVTextureArchiveTypeIZ).archiver();
};

TEST_F(MVTextureArchiveKindsTest, RawArchivesArePackedPixelsOfAnyFormat) {
    for (int type : {CV_8UC1, CV_8UC2, CV_16UC4, CV_32FC1, CV_32FC4}) {
        SCOPED_TRACE(type);
        const cv::Mat pixels = randomImage(type, cv::Size(3, 2));
        // Each pass writes to the same path, so this also shows that the raw archiver replaces an
        // existing file.
        ASSERT_TRUE(raw->archiveTexture(textureWith(pixels), path("a.mat")));
        // The file is 3 x 2 pixels with no header and no row padding: 6 bytes for CV_8UC1, 48 for
        // CV_16UC4 and 96 for CV_32FC4.
        EXPECT_EQ(fs::file_size(path("a.mat")), 6 * CV_ELEM_SIZE(type));
        auto target = MVTexture::textureWithSize(cv::Size2d(3, 2), MVGLPixelFormat::withMatType(type), true);
        ASSERT_TRUE(raw->unarchiveToTexture(target, path("a.mat")));
        EXPECT_TRUE(sameImages(target->image(), pixels));
    }
    // Into a texture of another size: damaged for that texture, which stays as it was.
    auto other = textureWith(randomImage(CV_32FC4, cv::Size(2, 2), 3));
    // The last pass left 96 bytes of CV_32FC4 in the file, while this 2 x 2 texture needs 64.
    auto status = raw->unarchiveToTexture(other, path("a.mat"));
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().code(), MVErrorCodeFileReadFailed);
    // The same seed yields the same image again, so the expected pixels need not be kept.
    EXPECT_TRUE(sameImages(other->image(), randomImage(CV_32FC4, cv::Size(2, 2), 3)));
    // A missing raw file is reported as a read failure, not as a file that was not found.
    EXPECT_EQ(raw->unarchiveToTexture(other, path("none.mat")).error().code(), MVErrorCodeFileReadFailed);
    ASSERT_TRUE(raw->removeArchiveInPath(path("a.mat")));
    // The second removal finds nothing to delete, and the error names the path.
    auto removal = raw->removeArchiveInPath(path("a.mat"));
    EXPECT_EQ(removal.error().code(), MVErrorCodeFileRemovalFailed);
    EXPECT_EQ(mv_path(removal.error()), path("a.mat"));
}

TEST_F(MVTextureArchiveKindsTest, JPEGArchivesAreLossyAndRefuseAlphaAndFloats) {
    const cv::Mat pixels = photo(16, 24);
    ASSERT_TRUE(jpeg->archiveTexture(textureWith(pixels), path("a.jpg")));
    auto target = textureWith(cv::Mat(16, 24, CV_8UC4, cv::Scalar::all(0)));
    ASSERT_TRUE(jpeg->unarchiveToTexture(target, path("a.jpg")));
    EXPECT_LE(maxDifference(target->image(), opaque(pixels)), 6);
    // The lower bound proves that the encoding is lossy; an exact copy would mean that no JPEG
    // compression took place.
    EXPECT_GT(maxDifference(target->image(), opaque(pixels)), 0);

    auto translucent = textureWith(pixels);
    // The refusal follows this flag: a texture from the same matrix was archived above without it.
    translucent->setUsingAlphaChannel(true);
    EXPECT_THROW((void)jpeg->archiveTexture(translucent, path("b.jpg")), MVInvalidArgumentException);
    EXPECT_THROW((void)jpeg->archiveTexture(textureWith(randomImage(CV_16UC4, cv::Size(2, 2))), path("b.jpg")),
                 MVInvalidArgumentException);
    writeFile(path("bad.jpg"), pf::Data{1, 2, 3});
    EXPECT_EQ(jpeg->unarchiveToTexture(target, path("bad.jpg")).error().code(), MVErrorCodeFileReadFailed);
}

TEST_F(MVTextureArchiveKindsTest, IZArchivesAreExactInColourWithOpaqueAlpha) {
    const cv::Mat pixels = randomImage(CV_8UC4, cv::Size(20, 16));
    ASSERT_TRUE(iz->archiveTexture(textureWith(pixels), path("a.iz")));
    // The random image is 20 wide and 16 high, and cv::Mat takes rows first, hence 16, 20.
    auto target = textureWith(cv::Mat(16, 20, CV_8UC4, cv::Scalar::all(0)));
    ASSERT_TRUE(iz->unarchiveToTexture(target, path("a.iz")));
    EXPECT_TRUE(sameImages(target->image(), opaque(pixels)));
    for (int type : {CV_8UC2, CV_16UC4, CV_32FC1})
        EXPECT_THROW((void)iz->archiveTexture(textureWith(randomImage(type, cv::Size(2, 2))), path("b.iz")),
                     MVInvalidArgumentException)
            << type;
    // A foreign archive is refused before the texture is written.
    auto small = textureWith(cv::Mat(4, 4, CV_8UC4, cv::Scalar::all(1)));
    const std::string generation = small->generationID();
    // The archive holds 20 x 16 pixels and the texture 4 x 4. The unchanged generation ID below
    // shows that the texture was not written.
    EXPECT_EQ(iz->unarchiveToTexture(small, path("a.iz")).error().code(), MVErrorCodeBadHeader);
    EXPECT_EQ(small->generationID(), generation);
}

TEST_F(MVTextureArchiveKindsTest, IZRemovalTakesEveryShardAndReportsWhatFailed) {
    auto archiver = std::make_shared<MVTextureIZArchiver>();
    // Four shards are asked for, so the files are a.iz, a.iz.1, a.iz.2 and a.iz.3; the first has
    // no number.
    archiver->setCompressor(std::make_shared<MVIZCompressor>(4));
    ASSERT_TRUE(archiver->archiveTexture(textureWith(photo(8, 8, CV_8UC1)), path("a.iz")));
    fs::remove(path("a.iz.2"));
    // The gap at shard 2 does not stop the removal: shard 3 goes too, and the missing one is
    // reported as an underlying error.
    auto status = archiver->removeArchiveInPath(path("a.iz"));
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().code(), MVErrorCodeFileRemovalFailed);
    auto errors = mv_underlyingErrors(status.error());
    // The size is checked before at(0) below, which would throw on an empty list.
    ASSERT_TRUE(errors && errors->size() == 1);
    EXPECT_EQ(mv_path(errors->at(0)), path("a.iz.2"));
    for (const char* shard : {"a.iz", "a.iz.1", "a.iz.3"}) EXPECT_FALSE(fs::exists(path(shard))) << shard;

    ASSERT_TRUE(archiver->archiveTexture(textureWith(photo(8, 8, CV_8UC1)), path("b.iz")));
    fs::remove(path("b.iz"));
    auto missingFirst = archiver->removeArchiveInPath(path("b.iz"));
    EXPECT_EQ(missingFirst.error().code(), MVErrorCodeFileRemovalFailed);
    // Without its first file the archive cannot be read, so the removal ends there and the other
    // shards stay on disk.
    EXPECT_EQ(mv_underlyingError(missingFirst.error())->code(), MVErrorCodeFileReadFailed);
    EXPECT_TRUE(fs::exists(path("b.iz.1")));
}

}  // namespace mv_texture_archive_type_tests
}  // namespace
