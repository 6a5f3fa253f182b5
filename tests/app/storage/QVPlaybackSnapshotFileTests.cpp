#include "app/storage/playback/QVPlaybackSnapshotFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVError.h"
#include "app/library/assets/QVFilePath.h"
#include "app/storage/playback/QVPlaybackFolderCleanup.h"
#include "app/storage/playback/QVPlaybackSnapshotStorage.h"
#include "platform/foundation/AppFolders.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace gputest;

namespace {
namespace playback_snapshot_file_tests {

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeAll(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Premultiplied colour with every alpha from 0 to 255 and colour never above its alpha: what a
// lossy or straight-alpha format would not give back.
cv::Mat premultipliedPicture(cv::Size size, unsigned seed) {
    cv::Mat image(size, CV_8UC4);
    cv::RNG rng(seed);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const int alpha = (x * 7 + y * 13 + static_cast<int>(seed)) % 256;
            auto channel = [&] { return static_cast<uchar>(alpha == 0 ? 0 : rng.uniform(0, alpha + 1)); };
            image.at<cv::Vec4b>(y, x) = cv::Vec4b(channel(), channel(), channel(), static_cast<uchar>(alpha));
        }
    return image;
}

bool isReadFailure(const pf::Error& error) {
    return error.domain() == MVErrorDomain() && error.code() == MVErrorCodeFileReadFailed;
}

class QVPlaybackSnapshotFileTest : public ::testing::Test {
protected:
    qvtest::TemporaryDirectory root;
};

TEST_F(QVPlaybackSnapshotFileTest, PixelsOfEveryKindComeBackBitForBit) {
    struct Case {
        MVGLPixelFormat format;
        cv::Size size;
        bool alpha;
    };
    const Case cases[] = {
        {MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), {37, 23}, true},
        {MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), {1, 1}, false},
        {MVGLPixelFormat(MVGLPixelFormatR8Unorm), {33, 3}, false},
        {MVGLPixelFormat(MVGLPixelFormatRG8Unorm), {5, 9}, false},
        {MVGLPixelFormat(MVGLPixelFormatRGBA16Float), {7, 5}, true},
        {MVGLPixelFormat(MVGLPixelFormatR32Float), {3, 11}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(MVGLPixelFormatName(c.format) + " " + std::to_string(c.size.width) + "x" +
                     std::to_string(c.size.height));
        const cv::Mat pixels = c.format.value() == MVGLPixelFormatRGBA8Unorm
                                   ? premultipliedPicture(c.size, 5)
                                   : randomImage(c.format.matType(), c.size, 5);
        // A region of a larger matrix: rows with padding between them.
        cv::Mat padded(c.size.height + 2, c.size.width + 3, pixels.type(), cv::Scalar::all(0));
        pixels.copyTo(padded(cv::Rect(cv::Point(1, 1), c.size)));
        const cv::Mat region = padded(cv::Rect(cv::Point(1, 1), c.size));
        const std::string path = (root.path() / "texture.jpg").string();
        ASSERT_TRUE(QVPlaybackSnapshotFile::writeToPath(path, region, c.format, c.alpha).ok());
        EXPECT_EQ(fs::file_size(path), QVPlaybackSnapshotFile::fileBytes(c.size, c.format));
        EXPECT_FALSE(fs::exists(path + ".partial"));

        auto read = QVPlaybackSnapshotFile::readFromPath(path);
        ASSERT_TRUE(read.ok()) << read.error().debugDescription();
        EXPECT_EQ(read->pixelFormat, c.format);
        EXPECT_EQ(read->usingAlphaChannel, c.alpha);
        EXPECT_TRUE(sameImages(read->pixels, pixels));

        // From a buffer the pixels go to the disk directly where the file system allows it; the
        // file is the same, cut to the pixels' end.
        auto buffer = QVPlaybackSnapshotFile::Buffer::withSize(c.size, pixels.type());
        pixels.copyTo(buffer.pixels);
        ASSERT_EQ(buffer.pixels.data, buffer.memory.get());
        const std::string direct = (root.path() / "direct.jpg").string();
        ASSERT_TRUE(QVPlaybackSnapshotFile::writeToPath(direct, buffer.pixels, c.format, c.alpha, &buffer).ok());
        EXPECT_EQ(readAll(direct), readAll(path));

        // A buffer of the right kind is filled in place; one of another size is left alone.
        buffer.pixels.setTo(cv::Scalar::all(1));
        auto reused = QVPlaybackSnapshotFile::readFromPath(direct, &buffer);
        ASSERT_TRUE(reused.ok());
        EXPECT_EQ(reused->pixels.data, buffer.memory.get());
        EXPECT_TRUE(sameImages(buffer.pixels, pixels));
        auto other = QVPlaybackSnapshotFile::Buffer::withSize({c.size.width, c.size.height + 1}, pixels.type());
        other.pixels.setTo(cv::Scalar::all(1));
        const cv::Mat untouched = other.pixels.clone();
        auto fresh = QVPlaybackSnapshotFile::readFromPath(direct, &other);
        ASSERT_TRUE(fresh.ok());
        EXPECT_NE(fresh->pixels.data, other.memory.get());
        EXPECT_TRUE(sameImages(fresh->pixels, pixels));
        EXPECT_TRUE(sameImages(other.pixels, untouched));
    }
}

TEST_F(QVPlaybackSnapshotFileTest, DamagedTruncatedOrForeignFilesAreErrors) {
    const cv::Size size(19, 7);
    const MVGLPixelFormat rgba(MVGLPixelFormatRGBA8Unorm);
    const std::string path = (root.path() / "snapshot_1_canvas.jpg").string();
    ASSERT_TRUE(QVPlaybackSnapshotFile::writeToPath(path, premultipliedPicture(size, 2), rgba, true).ok());
    const std::string good = readAll(path);
    ASSERT_EQ(good.size(), QVPlaybackSnapshotFile::fileBytes(size, rgba));

    // A header that is whole and checked but names what this reader does not know.
    auto withHeaderField = [&](std::size_t offset, std::uint32_t value) {
        std::string bytes = good;
        std::memcpy(bytes.data() + offset, &value, sizeof value);
        // The header's checksum (at byte 48) covers the bytes before it.
        const std::uint64_t sum =
            QVPlaybackSnapshotFile::checksum(reinterpret_cast<const std::uint8_t*>(bytes.data()), 48);
        std::memcpy(bytes.data() + 48, &sum, sizeof sum);
        return bytes;
    };
    auto flipped = [&](std::size_t offset) {
        std::string bytes = good;
        bytes[offset] = static_cast<char>(bytes[offset] ^ 0x10);
        return bytes;
    };
    struct Damage {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const Damage damages[] = {
        {"empty", "", "shorter than a texture header"},
        {"half a header", good.substr(0, 30), "shorter than a texture header"},
        {"header only", good.substr(0, QVPlaybackSnapshotFile::headerBlockBytes), "bytes where"},
        {"one byte short", good.substr(0, good.size() - 1), "bytes where"},
        {"one byte more", good + "x", "bytes where"},
        {"a pixel changed", flipped(QVPlaybackSnapshotFile::headerBlockBytes + 101), "pixels are damaged"},
        {"the last pixel changed", flipped(good.size() - 1), "pixels are damaged"},
        {"the width changed", flipped(16), "header is damaged"},
        {"a JPEG", std::string("\xFF\xD8\xFF\xE0") + std::string(200, 'j'), "holds no raw texture"},
        {"a newer version", withHeaderField(8, 2), "version 2 is not known"},
        {"an unknown pixel format", withHeaderField(12, 99), "Pixel format 99 is not known"},
        {"no pixels", withHeaderField(16, 0), "is not valid"},
        {"a side too long", withHeaderField(20, 1u << 30), "is not valid"},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        writeAll(path, damage.bytes);
        auto read = QVPlaybackSnapshotFile::readFromPath(path);
        ASSERT_FALSE(read.ok());
        EXPECT_TRUE(isReadFailure(read.error())) << read.error().debugDescription();
        EXPECT_CONTAINS(read.error().localizedDescription(), damage.reason);
        EXPECT_CONTAINS(read.error().localizedDescription(), path);
    }
    fs::remove(path);
    auto missing = QVPlaybackSnapshotFile::readFromPath(path);
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(isReadFailure(missing.error()));

    // A file that cannot be written leaves nothing behind.
    const std::string nowhere = (root.path() / "no-such-folder" / "snapshot_2_canvas.jpg").string();
    auto failed = QVPlaybackSnapshotFile::writeToPath(nowhere, premultipliedPicture(size, 3), rgba, false);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().code(), MVErrorCodeFileWriteFailed);
    EXPECT_FALSE(fs::exists(nowhere));
    EXPECT_FALSE(fs::exists(nowhere + ".partial"));
}

class TextureSnapshot : public QVPlaybackSnapshot {
    PF_CLASS(TextureSnapshot, QVPlaybackSnapshot)
public:
    PF_PROPERTY(std::int64_t, number, Number, 0)
    PF_PROPERTY(std::shared_ptr<MVTexture>, canvas, Canvas)
};

class QVPlaybackSnapshotTextureStorageTest : public GPUTest3 {
protected:
    void SetUp() override {
        GPUTest3::SetUp();
        pf::registerClasses<TextureSnapshot>();
        pf::AppFolders::setRootOverride(root.path());
    }
    void TearDown() override {
        pf::AppFolders::setRootOverride(std::nullopt);
        GPUTest3::TearDown();
    }
    std::shared_ptr<QVPlaybackSnapshotStorage> storage(std::uint64_t bound) {
        auto made = QVPlaybackSnapshotStorage::initWithMaxSnapshots(
            bound, QVFilePath::filePathWithPrefixPathType(QVFilePath::Documents, "S/snapshots"), true, true);
        EXPECT_TRUE(made.ok());
        folder = *(*made)->folderPath()->path();
        return made.ok() ? *made : nullptr;
    }
    static cv::Mat picture(std::uint64_t index) { return premultipliedPicture({41, 29}, static_cast<unsigned>(index)); }
    static std::shared_ptr<QVPlaybackSnapshotWithIndex> snapshot(std::uint64_t index) {
        auto taken = std::make_shared<TextureSnapshot>();
        taken->setNumber(static_cast<std::int64_t>(index));
        auto texture = MVTexture::textureWithImage(picture(index));
        texture->setUsingAlphaChannel(true);
        taken->setCanvas(texture);
        return QVPlaybackSnapshotWithIndex::snapshotWithIndex(taken, index);
    }
    // The popped snapshot has the picture of its index, bit for bit.
    static void expectPopped(QVPlaybackSnapshotStorage& storage, std::uint64_t index) {
        auto popped = storage.popSnapshot();
        ASSERT_TRUE(popped.ok()) << popped.error().debugDescription();
        ASSERT_TRUE(*popped);
        EXPECT_EQ((*popped)->index(), index);
        auto taken = std::dynamic_pointer_cast<TextureSnapshot>((*popped)->snapshot());
        ASSERT_TRUE(taken && taken->canvas());
        EXPECT_EQ(taken->number(), static_cast<std::int64_t>(index));
        EXPECT_TRUE(taken->canvas()->usingAlphaChannel());
        EXPECT_TRUE(sameImages(taken->canvas()->image(), picture(index)));
    }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    qvtest::TemporaryDirectory root;
    fs::path folder;
};

TEST_F(QVPlaybackSnapshotTextureStorageTest, TexturesComeBackExactlyFromMemoryOrFromTheirFiles) {
    auto stored = storage(5);
    ASSERT_TRUE(stored);
    std::shared_ptr<QVPlaybackSnapshotWithIndex> newest;
    for (std::uint64_t index : {1, 2, 3}) {
        newest = snapshot(index);
        ASSERT_TRUE(stored->pushSnapshot(newest).ok());
    }
    EXPECT_EQ(stored->snapshots().back()->sizeOnDisk(),
              QVPlaybackSnapshotFile::fileBytes({41, 29}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm)));
    // The newest entry comes back as it was pushed, without a read; the older ones from their
    // pixels in memory or from their files.
    {
        auto popped = stored->popSnapshot();
        ASSERT_TRUE(popped.ok() && *popped);
        EXPECT_EQ((*popped)->index(), 3u);
        EXPECT_EQ((*popped)->snapshot(), newest->snapshot());
    }
    stored->waitForWrites();
    EXPECT_EQ(files(),
              (std::vector<std::string>{"snapshot_1_canvas.jpg", "snapshot_2_canvas.jpg", "snapshot_3_canvas.jpg"}));
    auto written = QVPlaybackSnapshotFile::readFromPath((folder / "snapshot_2_canvas.jpg").string());
    ASSERT_TRUE(written.ok());
    EXPECT_TRUE(sameImages(written->pixels, picture(2)));
    expectPopped(*stored, 2);
    // Snapshot 1 was read ahead when 2 was popped: its file is not needed any more.
    stored->waitForWrites();
    fs::remove(folder / "snapshot_1_canvas.jpg");
    expectPopped(*stored, 1);

    // Once the newest entry is removed, the one below it comes from its file only.
    ASSERT_TRUE(stored->pushSnapshot(snapshot(5)).ok());
    ASSERT_TRUE(stored->pushSnapshot(snapshot(6)).ok());
    stored->removeSnapshotsWithIndexGreaterOrEqual(6);
    stored->waitForWrites();
    const std::string below = (folder / "snapshot_5_canvas.jpg").string();
    writeAll(below, readAll(below).substr(0, 1000));
    auto damaged = stored->popSnapshot();
    ASSERT_FALSE(damaged.ok());
    EXPECT_TRUE(isReadFailure(damaged.error())) << damaged.error().debugDescription();
}

TEST_F(QVPlaybackSnapshotTextureStorageTest, ADamagedOrUnwrittenFileIsAnErrorAndTheRestStaysUsable) {
    auto stored = storage(5);
    ASSERT_TRUE(stored);
    ASSERT_TRUE(stored->pushSnapshot(snapshot(1)).ok());
    ASSERT_TRUE(stored->pushSnapshot(snapshot(2)).ok());
    // A folder where the file of snapshot 3 goes: its write fails.
    fs::create_directories(folder / "snapshot_3_canvas.jpg");
    auto& log = CapturingLogTarget::shared();
    ASSERT_TRUE(stored->pushSnapshot(snapshot(3)).ok());
    // Snapshot 3 is no longer the newest: nothing but its file can give it back.
    auto newest = snapshot(4);
    ASSERT_TRUE(stored->pushSnapshot(newest).ok());
    stored->waitForWrites();
    const auto lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("Could not write snapshot file") != std::string::npos;
                            }),
              1);
    EXPECT_FALSE(fs::exists(folder / "snapshot_3_canvas.jpg.partial"));
    // The newest comes back from memory even when its file is damaged.
    const std::string newestFile = (folder / "snapshot_4_canvas.jpg").string();
    writeAll(newestFile, readAll(newestFile).substr(0, 1000));
    auto fromMemory = stored->popSnapshot();
    ASSERT_TRUE(fromMemory.ok() && *fromMemory) << fromMemory.error().debugDescription();
    EXPECT_EQ((*fromMemory)->snapshot(), newest->snapshot());
    // Damaged before popping 3 has snapshot 2 read ahead: the read ahead must not hide it.
    const std::string damaged = (folder / "snapshot_2_canvas.jpg").string();
    writeAll(damaged, readAll(damaged).substr(0, 1000));
    auto unwritten = stored->popSnapshot();
    ASSERT_FALSE(unwritten.ok());
    EXPECT_EQ(unwritten.error().code(), MVErrorCodeFileWriteFailed);
    EXPECT_EQ(stored->count(), 2u);

    stored->waitForWrites();
    auto truncated = stored->popSnapshot();
    ASSERT_FALSE(truncated.ok());
    EXPECT_TRUE(isReadFailure(truncated.error())) << truncated.error().debugDescription();
    EXPECT_EQ(stored->count(), 1u);
    expectPopped(*stored, 1);
}

// The push only starts the texture's read from the GPU: the texture is drawn into and let go at
// once, and the entry still comes back, from memory and from its file, as the texture was.
TEST_F(QVPlaybackSnapshotTextureStorageTest, ATextureDrawnIntoRightAfterItsPushIsStoredAsItWas) {
    auto stored = storage(5);
    ASSERT_TRUE(stored);
    for (std::uint64_t index : {1, 2, 3}) {
        auto pushed = snapshot(index);
        ASSERT_TRUE(stored->pushSnapshot(pushed).ok());
        std::dynamic_pointer_cast<TextureSnapshot>(pushed->snapshot())->canvas()->clearWithColor({1, 0, 0, 1});
    }
    // Snapshot 2 is not the newest: it is rebuilt from the read, whose pixels may not even have
    // reached the writer's queue yet.
    stored->removeSnapshotsWithIndexGreaterOrEqual(3);
    expectPopped(*stored, 2);
    stored->poll();
    stored->waitForWrites();
    auto written = QVPlaybackSnapshotFile::readFromPath((folder / "snapshot_1_canvas.jpg").string());
    ASSERT_TRUE(written.ok()) << written.error().debugDescription();
    EXPECT_TRUE(sameImages(written->pixels, picture(1)));
    expectPopped(*stored, 1);
}

TEST_F(QVPlaybackSnapshotTextureStorageTest, DroppedEntriesLeaveNoFilesEvenWhileBeingWritten) {
    auto stored = storage(2);
    ASSERT_TRUE(stored);
    for (std::uint64_t index = 1; index <= 6; ++index) ASSERT_TRUE(stored->pushSnapshot(snapshot(index)).ok());
    stored->waitForWrites();
    EXPECT_EQ(files(), (std::vector<std::string>{"snapshot_5_canvas.jpg", "snapshot_6_canvas.jpg"}));

    // Going back to step 3 drops both; nothing of theirs may be written afterwards.
    ASSERT_TRUE(stored->pushSnapshot(snapshot(3)).ok());
    ASSERT_TRUE(stored->pushSnapshot(snapshot(4)).ok());
    stored->removeAllSnapshots();
    stored->waitForWrites();
    EXPECT_EQ(files(), std::vector<std::string>{});
    EXPECT_EQ(stored->count(), 0u);

    // A storage that goes away while writing stops before its folder is cleaned.
    for (std::uint64_t index = 1; index <= 3; ++index) ASSERT_TRUE(stored->pushSnapshot(snapshot(index)).ok());
    stored.reset();
    QVPlaybackFolderCleanup::shared()->drain();
    EXPECT_FALSE(fs::exists(folder));
}

}  // namespace playback_snapshot_file_tests
}  // namespace
