/*
 * Archives textures and restores them, then compares pixels, pixel format and alpha flag with what
 * went in. The file archiver leaves the content on disk and hands back an empty token, which has
 * to be passed in again to restore; the data archiver returns the encoded bytes themselves.
 * Failure cases also compare the target's generation ID before and after, so a refused restore is
 * shown to leave the texture alone. Bad stored content is expected as a returned error, while
 * misuse by the caller is expected as an exception.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/storage/MVTextureContentsDataArchiver.h"
#include "MVEngine/storage/MVTextureContentsFileArchiver.h"
#include "MVKit/MVError.h"
#include "platform/foundation/PropertyList.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/MVEngine/storage/StorageTestSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace gputest;
using namespace storagetest;

namespace {
// Its own namespace: the helpers below have common names, and builds may merge sources.
namespace mv_texture_contents_archiver_tests {

// The size is given as columns by rows, width first, and the pixel format follows from the matrix
// type, so one helper serves byte, half-float and gray images.
std::shared_ptr<MVTexture> textureWith(const cv::Mat& pixels) {
    auto texture = MVTexture::textureWithSize(cv::Size2d(pixels.cols, pixels.rows),
                                              MVGLPixelFormat::withMatType(pixels.type()), true);
    texture->load(pixels);
    return texture;
}

class MVTextureContentsArchiverTest : public GPUTest3 {
protected:
    std::string path(const std::string& name) const { return (dir.path() / name).string(); }
    // gtest constructs a new fixture for each test, so file names need to be unique only within
    // one test.
    qvtest::TemporaryDirectory dir;
};

TEST_F(MVTextureContentsArchiverTest, NonByteTexturesAreRawPixelsWithMetadataBeside) {
    const cv::Mat halves = randomImage(CV_16UC4, cv::Size(3, 2));
    auto texture = textureWith(halves);
    const auto contents = path("3.texture");
    ASSERT_TRUE(MVTextureContentsFileArchiver::archiveToFileWithPath(texture, contents));
    // 3 × 2 pixels of four 2-byte channels make 48 bytes: the file has no header and no row
    // padding, so its size and format can be learnt only from the property list.
    EXPECT_EQ(fs::file_size(contents), 48u);
    auto metadata = pf::PropertyList::readFile(contents + ".plist");
    ASSERT_TRUE(metadata);
    EXPECT_EQ((*metadata)["width"], pf::Value(3.0));
    EXPECT_EQ((*metadata)["height"], pf::Value(2.0));
    EXPECT_EQ((*metadata)["pixelFormat"], pf::Value("MVGLPixelFormatRGBA16Float"));
    EXPECT_NE(run("cat '" + contents + ".plist'").find("<real>3"), std::string::npos);  // XML with real numbers
    auto restored = MVTextureContentsFileArchiver::createFromFilePath(contents);
    ASSERT_TRUE(restored) << restored.error().debugDescription();
    EXPECT_EQ((*restored)->pixelFormat(), texture->pixelFormat());
    EXPECT_TRUE(sameImages((*restored)->image(), halves));

    // A raw file one byte short is damaged stored data: an error, the texture untouched.
    fs::resize_file(contents, 47);
    // Other pixels than those in the file, so a partial load would show. The last check builds the
    // same image again from the same arguments, which relies on randomImage being repeatable.
    auto target = textureWith(randomImage(CV_16UC4, cv::Size(3, 2), 99));
    const std::string generation = target->generationID();
    // The token is the valid empty one, so the failure can come only from the file's length.
    auto status = MVTextureContentsFileArchiver(contents).unarchiveData(pf::Data(), target);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().code(), MVErrorCodeFileReadFailed);
    EXPECT_EQ(mv_path(status.error()), contents);
    EXPECT_EQ(target->generationID(), generation);
    EXPECT_TRUE(sameImages(target->image(), randomImage(CV_16UC4, cv::Size(3, 2), 99)));
}

TEST_F(MVTextureContentsArchiverTest, ByteTexturesAreImagesJPEGOrPNGWhenAlphaIsInUse) {
    struct Case {
        const char* name;
        cv::Mat pixels;
        bool usingAlpha;
        bool lossless;
    } cases[] = {
        {"rgba", photo(24, 32), false, false},
        {"gray", photo(24, 32, CV_8UC1), false, false},
        {"alpha", randomImage(CV_8UC4, cv::Size(32, 24)), true, true},
        // Not flagged, as an edit of a photo with alpha is: its alpha is kept all the same.
        {"alpha, not flagged", randomImage(CV_8UC4, cv::Size(31, 23), 11), false, true},
    };
    // The case name is also the file name, so two cases must not share one.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto texture = textureWith(c.pixels);
        texture->setUsingAlphaChannel(c.usingAlpha);
        const auto contents = path(std::string(c.name) + ".texture");
        ASSERT_TRUE(MVTextureContentsFileArchiver::archiveToFileWithPath(texture, contents));
        // Byte textures have no metadata file: size and format must come back from the image
        // itself.
        EXPECT_FALSE(fs::exists(contents + ".plist"));
        const pf::Data bytes = readFile(contents);
        ASSERT_GE(bytes.size(), 4u);
        EXPECT_EQ(bytes[0], c.lossless ? 0x89 : 0xFF);  // PNG or JPEG signature
        auto restored = MVTextureContentsFileArchiver::createFromFilePath(contents);
        ASSERT_TRUE(restored) << restored.error().debugDescription();
        EXPECT_EQ((*restored)->pixelFormat(), texture->pixelFormat());
        // The restored flag follows the alpha found in the stored content, not the flag set before
        // archiving: the last case goes in as false and comes back as true.
        EXPECT_EQ((*restored)->usingAlphaChannel(), c.lossless);
        cv::Mat expected = c.pixels.clone();
        // JPEG has no alpha channel, so a four-channel texture stored that way comes back fully
        // opaque.
        if (c.pixels.channels() == 4 && !c.lossless) {
            std::vector<cv::Mat> planes;
            cv::split(expected, planes);
            planes[3].setTo(255);
            cv::merge(planes, expected);
        }
        // PNG must match exactly; JPEG is lossy, so a sample may be off by up to 6.
        if (c.lossless)
            EXPECT_TRUE(sameImages((*restored)->image(), expected));
        else
            EXPECT_LE(maxDifference((*restored)->image(), expected), 6);
    }
}

TEST_F(MVTextureContentsArchiverTest, RestoringWantsTheEmptyTokenAndAFittingFile) {
    auto texture = textureWith(photo(8, 8));
    MVTextureContentsFileArchiver archiver(path("a.texture"));
    auto token = archiver.archiveTexture(texture);
    ASSERT_TRUE(token);
    EXPECT_TRUE(token->empty());
    EXPECT_TRUE(archiver.unarchiveData(*token, texture));
    // One byte in the token is enough for an exception, even though the file at the path is good.
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { (void)archiver.unarchiveData(pf::Data{1}, texture); }),
                    "Given data must be an empty NSData object");

    // A readable image of 8 by 8 does not fit a texture of 8 by 9, and is refused before the
    // texture changes.
    auto other = textureWith(photo(8, 9));
    const std::string generation = other->generationID();
    auto mismatch = archiver.unarchiveData(pf::Data(), other);
    ASSERT_FALSE(mismatch);
    EXPECT_EQ(mismatch.error().code(), MVErrorCodeFileReadFailed);
    EXPECT_EQ(other->generationID(), generation);
    auto missing = MVTextureContentsFileArchiver(path("absent.texture")).unarchiveData(pf::Data(), texture);
    EXPECT_EQ(missing.error().code(), MVErrorCodeFileReadFailed);
    EXPECT_EQ(mv_path(missing.error()), path("absent.texture"));
    EXPECT_EQ(MVTextureContentsFileArchiver::createFromFilePath(path("absent.texture")).error().code(),
              MVErrorCodeFileReadFailed);

    // Two-channel byte textures cannot be stored as images.
    auto twoChannels = textureWith(randomImage(CV_8UC2, cv::Size(4, 4)));
    // This is a caller's mistake and not a failed write, hence an exception in place of an error
    // result.
    EXPECT_THROW((void)archiver.archiveTexture(twoChannels), MVInternalInconsistencyException);
}

TEST_F(MVTextureContentsArchiverTest, DamagedUndoMetadataIsAnError) {
    // In turn: a negative width, sides whose product of 1e24 overflows 64-bit integers, a format
    // name that is not accepted, and text that does not parse.
    for (const char* plist : {"<plist><dict><key>width</key><real>-3</real><key>height</key><real>2</real>"
                              "<key>pixelFormat</key><string>MVGLPixelFormatRGBA16Float</string></dict></plist>",
                              "<plist><dict><key>width</key><real>1e12</real><key>height</key><real>1e12</real>"
                              "<key>pixelFormat</key><string>MVGLPixelFormatRGBA16Float</string></dict></plist>",
                              "<plist><dict><key>width</key><real>3</real><key>height</key><real>2</real>"
                              "<key>pixelFormat</key><string>RGB565</string></dict></plist>",
                              "not a property list"}) {
        const std::string contents = path("bad.texture");
        writeFile(contents + ".plist", pf::Data(plist, plist + std::strlen(plist)));
        // 48 bytes is the right length for 3 × 2 half-float RGBA pixels, so in the third case the
        // format name alone is at fault.
        writeFile(contents, pf::Data(48, 0));
        auto restored = MVTextureContentsFileArchiver::createFromFilePath(contents);
        ASSERT_FALSE(restored) << plist;
        EXPECT_EQ(restored.error().code(), MVErrorCodeFileReadFailed) << plist;
    }
}

TEST_F(MVTextureContentsArchiverTest, FileArchiversHaveTheirOwnTemporaryPathsAndCodeThem) {
    MVTextureContentsFileArchiver a, b;
    EXPECT_NE(a.filePath(), b.filePath());
    EXPECT_EQ(fs::path(a.filePath()).extension(), ".texture");
    // 36 characters is the length of a UUID as text, 32 hex digits and four hyphens; only the
    // length is checked.
    EXPECT_EQ(fs::path(a.filePath()).stem().string().size(), 36u);
    // Coding has to keep the path, since it is the only link from a decoded archiver to its stored
    // file.
    auto decoded = MVTextureContentsFileArchiver::initWithCoder(a.encodeWithCoder());
    ASSERT_TRUE(decoded);
    EXPECT_EQ((*decoded)->filePath(), a.filePath());
    // A dictionary without a path gives a failed result, not an archiver with a new temporary
    // path.
    EXPECT_FALSE(MVTextureContentsFileArchiver::initWithCoder(pf::Value(pf::Dictionary())));
}

TEST_F(MVTextureContentsArchiverTest, DataArchiverRoundTripsThroughPNG) {
    MVTextureContentsDataArchiver archiver;
    for (const cv::Mat& pixels : {photo(10, 12), photo(10, 12, CV_8UC1)}) {
        auto texture = textureWith(pixels);
        auto data = archiver.archiveTexture(texture);
        ASSERT_TRUE(data);
        ASSERT_GE(data->size(), 8u);
        // The second byte of the PNG signature. Opaque photos, which the file archiver stores as
        // JPEG, are PNG here, so the comparison below can be exact.
        EXPECT_EQ((*data)[1], 'P');
        auto target = MVTexture::textureWithPropertiesOf(*texture);
        ASSERT_TRUE(archiver.unarchiveData(*data, target));
        EXPECT_TRUE(sameImages(target->image(), pixels));
    }
    auto texture = textureWith(photo(10, 12));
    // Five bytes are fewer than the 8-byte PNG signature.
    auto garbage = archiver.unarchiveData(pf::Data{1, 2, 3, 4, 5}, texture);
    EXPECT_EQ(garbage.error().code(), MVErrorCodeFileReadFailed);
    // The data is a valid PNG, but of 3 by 3 pixels for a texture made from a 10 by 12 photo.
    auto wrongSize = archiver.unarchiveData(*archiver.archiveTexture(textureWith(photo(3, 3))), texture);
    EXPECT_EQ(wrongSize.error().code(), MVErrorCodeFileReadFailed);
}

}  // namespace mv_texture_contents_archiver_tests
}  // namespace
