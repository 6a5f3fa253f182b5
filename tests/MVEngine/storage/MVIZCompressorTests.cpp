#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include <filesystem>
#include <fstream>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "MVEngine/storage/MVIZCompressor.h"
#include "MVEngine/storage/MVMMOutputFile.h"
#include "MVKit/MVError.h"
#include "MVKit/MVException.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::uint8_t> codeOf(const std::vector<std::uint8_t>& file) {
    return {file.begin() + MVIZCompressor::HeaderSize, file.end()};
}

// A photo-like image: smooth gradients with noise, so every bit width occurs.
cv::Mat testImage(int rows, int cols, int type, int seed) {
    cv::Mat image(rows, cols, type);
    cv::RNG rng(seed);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols * image.channels(); ++x)
            image.ptr<std::uint8_t>(y)[x] = cv::saturate_cast<std::uint8_t>(
                (x * 3 + y * 2) % 256 + (rng.uniform(0, 4) == 0 ? rng.uniform(-128, 128) : rng.uniform(-3, 4)));
    return image;
}

// What decoding gives back: RGB as stored, alpha 255.
cv::Mat expectedDecoding(const cv::Mat& image) {
    cv::Mat expected = image.clone();
    if (image.channels() == 4) {
        std::vector<cv::Mat> planes;
        cv::split(expected, planes);
        planes[3].setTo(255);
        cv::merge(planes, expected);
    }
    return expected;
}

bool sameMat(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

class MVIZCompressorTest : public ::testing::Test {
protected:
    std::string path(const std::string& name = "image.iz") const { return (dir.path() / name).string(); }
    qvtest::TemporaryDirectory dir;
};

TEST_F(MVIZCompressorTest, PublishedVectorsAreCodedByteForByte) {
    struct Vector {
        const char* name;
        cv::Mat image;
        std::vector<std::uint8_t> code;
    };
    cv::Mat rgba(1, 1, CV_8UC4, cv::Scalar(1, 2, 3, 77));
    cv::Mat threeRows = (cv::Mat_<std::uint8_t>(3, 4) << 10, 12, 14, 15, 11, 13, 16, 17, 255, 0, 1, 128);
    const Vector vectors[] = {
        {"1x1 gray zero", cv::Mat(1, 1, CV_8UC1, cv::Scalar(0)), {0x00, 0x00, 0x00, 0xF0}},
        {"1x2 gray", (cv::Mat_<std::uint8_t>(1, 2) << 10, 12), {0x00, 0x00, 0x40, 0x28}},
        {"1x1 rgba", rgba, {0x00, 0x00, 0x14, 0xFE}},
        {"3x4 gray", threeRows, {0x35, 0x13, 0x46, 0x28, 0xE3, 0xFD, 0xCB, 0x0B, 0x00, 0x80, 0xFE, 0x4F}},
    };
    MVIZCompressor compressor(1);
    for (const auto& v : vectors) {
        ASSERT_TRUE(compressor.compressImage(v.image, path()));
        auto file = readBytes(path());
        EXPECT_EQ(codeOf(file), v.code) << v.name;
        cv::Mat decoded(v.image.size(), v.image.type());
        ASSERT_TRUE(compressor.decompressFromPath(path(), decoded)) << v.name;
        EXPECT_TRUE(sameMat(decoded, expectedDecoding(v.image))) << v.name;
    }
    // The whole file of the first vector, header included.
    ASSERT_TRUE(compressor.compressImage(vectors[0].image, path()));
    const std::vector<std::uint8_t> whole = {0x49, 0x5A, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01,
                                             0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0xF0};
    EXPECT_EQ(readBytes(path()), whole);
    cv::Mat pixel(1, 1, CV_8UC4, cv::Scalar(9, 9, 9, 9));
    ASSERT_FALSE(compressor.decompressFromPath(path("rgba.iz"), pixel));  // not written yet
    ASSERT_TRUE(compressor.compressImage(rgba, path("rgba.iz")));
    ASSERT_TRUE(compressor.decompressFromPath(path("rgba.iz"), pixel));
    EXPECT_EQ(pixel.at<cv::Vec4b>(0, 0), cv::Vec4b(1, 2, 3, 255));
}

TEST_F(MVIZCompressorTest, RoundTripsArePixelExactForEveryLayoutAndShardCount) {
    struct Case {
        int rows, cols, type;
        std::size_t shards;
    } cases[] = {{1, 1, CV_8UC1, 8},   {3, 4, CV_8UC1, 4},    {97, 131, CV_8UC1, 8}, {97, 131, CV_8UC4, 8},
                 {64, 64, CV_8UC4, 1}, {10, 300, CV_8UC4, 4}, {200, 3, CV_8UC1, 255}};
    for (const auto& c : cases) {
        const cv::Mat image = testImage(c.rows, c.cols, c.type, c.rows * 31 + c.cols);
        MVIZCompressor compressor(c.shards);
        ASSERT_TRUE(compressor.compressImage(image, path()));
        // The decoder writes through a view with padded rows, as texture memory may have.
        cv::Mat padded(c.rows, c.cols + 5, c.type, cv::Scalar::all(7));
        cv::Mat view = padded.colRange(0, c.cols);
        ASSERT_TRUE(compressor.decompressFromPath(path(), view));
        EXPECT_TRUE(sameMat(view, expectedDecoding(image))) << c.rows << "x" << c.cols << " type " << c.type;
        EXPECT_EQ(cv::countNonZero(padded.colRange(c.cols, c.cols + 5).reshape(1) != 7), 0);
    }
}

TEST_F(MVIZCompressorTest, TheWorstCaseBoundHoldsForNoise) {
    for (int type : {CV_8UC1, CV_8UC4}) {
        cv::Mat noise(50, 50, type);
        cv::randu(noise, 0, 256);
        MVIZCompressor compressor(1);
        ASSERT_TRUE(compressor.compressImage(noise, path()));
        EXPECT_LE(fs::file_size(path()), MVIZCompressor::maximalCompressedSizeForImage(noise));
        EXPECT_EQ((fs::file_size(path()) - MVIZCompressor::HeaderSize) % 4, 0u);
        cv::Mat back(noise.size(), type);
        ASSERT_TRUE(compressor.decompressFromPath(path(), back));
        EXPECT_TRUE(sameMat(back, expectedDecoding(noise)));
    }
    EXPECT_DOUBLE_EQ(MVIZCompressor::minimalCompressionRatioForImage(cv::Mat(1, 1, CV_8UC1)), 1.75);
    EXPECT_DOUBLE_EQ(MVIZCompressor::minimalCompressionRatioForImage(cv::Mat(1, 1, CV_8UC4)), 0.9375);
    // 10 gray pixels: 17.5 bytes, 18 rounded up to 20, plus the header.
    EXPECT_EQ(MVIZCompressor::maximalCompressedSizeForImage(cv::Mat(2, 5, CV_8UC1)), 38u);
}

TEST_F(MVIZCompressorTest, ShardsAreBandsWithTheRemainderInTheLast) {
    const cv::Mat image = testImage(10, 6, CV_8UC1, 3);
    MVIZCompressor compressor(4);
    ASSERT_TRUE(compressor.compressImage(image, path()));
    const int heights[] = {2, 2, 2, 4};
    for (int i = 0; i < 4; ++i) {
        auto file = readBytes(MVIZCompressor::shardPathForBasePath(path(), i));
        ASSERT_GE(file.size(), MVIZCompressor::HeaderSize);
        auto header = MVIZCompressor::readHeader(file.data());
        EXPECT_EQ(header.shardIndex, i);
        EXPECT_EQ(header.shardCount, 4);
        EXPECT_EQ(header.shardHeight, heights[i]);
        EXPECT_EQ(header.shardWidth, 6);
        EXPECT_EQ(header.imageHeight, 10);
    }
    EXPECT_FALSE(fs::exists(path() + ".4"));
    auto paths = compressor.shardsPathsOfCompressedImageFromPath(path());
    ASSERT_TRUE(paths);
    EXPECT_EQ(*paths, (std::vector<std::string>{path(), path() + ".1", path() + ".2", path() + ".3"}));

    // Three rows on four processors make three one-row shards; a reader with another processor
    // count takes the count from the archive.
    ASSERT_TRUE(compressor.compressImage(testImage(3, 5, CV_8UC4, 1), path("three.iz")));
    EXPECT_TRUE(fs::exists(path("three.iz.2")));
    EXPECT_FALSE(fs::exists(path("three.iz.3")));
    cv::Mat back(3, 5, CV_8UC4);
    EXPECT_TRUE(MVIZCompressor(2).decompressFromPath(path("three.iz"), back));
    EXPECT_TRUE(sameMat(back, expectedDecoding(testImage(3, 5, CV_8UC4, 1))));
}

TEST_F(MVIZCompressorTest, AMissingShardFailsButTheOthersAreDecoded) {
    const cv::Mat image = testImage(8, 8, CV_8UC1, 5);
    MVIZCompressor compressor(4);
    ASSERT_TRUE(compressor.compressImage(image, path()));
    fs::remove(path() + ".2");
    cv::Mat back(8, 8, CV_8UC1, cv::Scalar(0));
    auto status = compressor.decompressFromPath(path(), back);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().code(), MVErrorCodeFileReadFailed);
    EXPECT_EQ(mv_path(status.error()), path());
    auto errors = mv_underlyingErrors(status.error());
    ASSERT_TRUE(errors);
    ASSERT_EQ(errors->size(), 1u);
    EXPECT_EQ(errors->at(0).code(), MVErrorCodeFileReadFailed);
    EXPECT_EQ(mv_path(errors->at(0)), path() + ".2");
    EXPECT_TRUE(sameMat(back.rowRange(0, 4), image.rowRange(0, 4)));
    EXPECT_TRUE(sameMat(back.rowRange(6, 8), image.rowRange(6, 8)));
}

TEST_F(MVIZCompressorTest, ATruncatedShardIsAReadErrorNotMadeUpPixels) {
    const cv::Mat image = testImage(40, 40, CV_8UC4, 9);
    MVIZCompressor compressor(2);
    ASSERT_TRUE(compressor.compressImage(image, path()));
    const auto full = fs::file_size(path() + ".1");
    for (auto cut : {full - 4, full - 1, MVIZCompressor::HeaderSize + 4}) {
        ASSERT_TRUE(compressor.compressImage(image, path()));
        fs::resize_file(path() + ".1", cut);
        cv::Mat back(40, 40, CV_8UC4);
        auto status = compressor.decompressFromPath(path(), back);
        ASSERT_FALSE(status) << cut;
        EXPECT_EQ(status.error().code(), MVErrorCodeFileReadFailed);
        auto errors = mv_underlyingErrors(status.error());
        ASSERT_TRUE(errors && errors->size() == 1);
        EXPECT_EQ(errors->at(0).code(), MVErrorCodeFileReadFailed);
        EXPECT_EQ(mv_path(errors->at(0)), path() + ".1");
        EXPECT_TRUE(sameMat(back.rowRange(0, 20), expectedDecoding(image).rowRange(0, 20)));
    }
}

TEST_F(MVIZCompressorTest, BadFilesAndMismatchedDestinationsAreErrors) {
    const cv::Mat gray = testImage(6, 7, CV_8UC1, 2);
    MVIZCompressor compressor(2);
    ASSERT_TRUE(compressor.compressImage(gray, path("gray.iz")));
    auto writeFile = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path(name);
    };
    auto header = MVIZCompressor::readHeader(readBytes(path("gray.iz")).data());
    auto withHeader = [&](auto change) {
        auto h = header;
        change(h);
        std::vector<std::uint8_t> bytes(MVIZCompressor::HeaderSize + 8, 0);
        MVIZCompressor::writeHeader(h, bytes.data());
        return bytes;
    };
    struct Case {
        std::string name;
        std::string file;
        cv::Mat destination;
        MVErrorCode code;
        std::string description;
    } cases[] = {
        {"short", writeFile("short.iz", {0x49, 0x5A, 1}), cv::Mat(6, 7, CV_8UC1), MVErrorCodeFileReadFailed,
         "File is smaller than ImageZero's header size"},
        {"signature", writeFile("sig.iz", std::vector<std::uint8_t>(30, 0x41)), cv::Mat(6, 7, CV_8UC1),
         MVErrorCodeBadHeader, "Invalid header signature given: 16705"},
        {"version", writeFile("v.iz", withHeader([](auto& h) { h.version = 2; })), cv::Mat(6, 7, CV_8UC1),
         MVErrorCodeBadHeader, "Unsupported header version given: 2"},
        {"channels", writeFile("c.iz", withHeader([](auto& h) { h.channelCount = 2; })), cv::Mat(6, 7, CV_8UC1),
         MVErrorCodeBadHeader, "Unsupported channel count given: 2"},
        {"index", writeFile("i.iz", withHeader([](auto& h) { h.shardIndex = 2; })), cv::Mat(6, 7, CV_8UC1),
         MVErrorCodeBadHeader, "Given shard index 2 cannot be larger or equal to the total number of shards 2"},
        {"absurd count", writeFile("n.iz", withHeader([](auto& h) { h.shardCount = 60000; })), cv::Mat(6, 7, CV_8UC1),
         MVErrorCodeBadHeader, "Unsupported shard count given: 60000"},
        {"size", path("gray.iz"), cv::Mat(7, 6, CV_8UC1), MVErrorCodeBadHeader,
         "Given image size must be equal to the compressed image's size. Got image with size (6, 7), where the "
         "compressed image size is (7, 6)"},
    };
    for (auto& c : cases) {
        auto status = compressor.decompressFromPath(c.file, c.destination);
        ASSERT_FALSE(status) << c.name;
        EXPECT_EQ(status.error().code(), c.code) << c.name;
        EXPECT_EQ(mv_description(status.error()), c.description) << c.name;
        EXPECT_EQ(mv_path(status.error()), c.file) << c.name;
    }
    // A colour destination for a gray archive fails in each shard's own check.
    cv::Mat colour(6, 7, CV_8UC4);
    auto status = compressor.decompressFromPath(path("gray.iz"), colour);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().code(), MVErrorCodeFileReadFailed);
    auto errors = mv_underlyingErrors(status.error());
    ASSERT_TRUE(errors && errors->size() == 2);
    EXPECT_EQ(errors->at(0).code(), MVErrorCodeBadHeader);
    EXPECT_EQ(mv_description(errors->at(0)),
              "Given channel count must be equal to the input shard channel count. Got channel count of 3, where "
              "the shard channel count is 1");

    // The shard list wants the first shard.
    auto paths = compressor.shardsPathsOfCompressedImageFromPath(path("gray.iz.1"));
    ASSERT_FALSE(paths);
    EXPECT_EQ(mv_description(paths.error()), "Expecting shardIndex of 0, got: 1");
    EXPECT_EQ(compressor.shardsPathsOfCompressedImageFromPath(path("absent.iz")).error().code(),
              MVErrorCodeFileReadFailed);
}

TEST_F(MVIZCompressorTest, ProgrammingErrorsAreAssertionsBeforeAnythingIsWritten) {
    MVIZCompressor compressor(1);
    EXPECT_THROW((void)compressor.compressImage(cv::Mat(2, 2, CV_8UC3), path()), MVInvalidArgumentException);
    EXPECT_THROW((void)compressor.compressImage(cv::Mat(2, 2, CV_16UC1), path()), MVInvalidArgumentException);
    cv::Mat wide(1, 65536, CV_8UC1, cv::Scalar(0));
    EXPECT_THROW((void)compressor.compressImage(wide, path()), MVInvalidArgumentException);
    EXPECT_FALSE(fs::exists(path()));
    cv::Mat destination(2, 2, CV_32FC1);
    EXPECT_THROW((void)compressor.decompressFromPath(path(), destination), MVInvalidArgumentException);
}

TEST_F(MVIZCompressorTest, ImagesWithoutPixelsAreTheHeaderAlone) {
    MVIZCompressor compressor(4);
    cv::Mat empty(0, 0, CV_8UC4);
    ASSERT_TRUE(compressor.compressImage(empty, path()));
    EXPECT_EQ(fs::file_size(path()), MVIZCompressor::HeaderSize);
    cv::Mat back(0, 0, CV_8UC4);
    EXPECT_TRUE(compressor.decompressFromPath(path(), back));
    cv::Mat noColumns(5, 0, CV_8UC1);
    ASSERT_TRUE(compressor.compressImage(noColumns, path("cols.iz")));
    EXPECT_EQ(fs::file_size(path("cols.iz.3")), MVIZCompressor::HeaderSize);
}

// The names in the folder other than the given ones: leftovers of a write.
std::vector<std::string> otherFiles(const fs::path& folder, const std::vector<std::string>& expected) {
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (std::find(expected.begin(), expected.end(), name) == expected.end()) others.push_back(name);
    }
    return others;
}

// A child process that opens a temporary beside each of the paths and fills part of it, as a
// shard writer does, then waits to be killed. Returns its pid once the files exist.
pid_t writerChild(const std::vector<std::string>& paths) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<std::shared_ptr<MVMMOutputFile>> files;
        for (const std::string& path : paths) {
            auto file = MVMMOutputFile::temporaryBesidePath(path, 1 << 20, 0644);
            if (!file) ::_exit(2);
            std::fill_n((*file)->data(), 1 << 19, std::uint8_t{7});
            files.push_back(std::move(file).value());
        }
        (void)!::write(ready[1], "r", 1);
        for (;;) ::pause();
    }
    char byte = 0;
    const bool started = pid > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    ::close(ready[1]);
    return started ? pid : -1;
}

void killChild(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// A writer child that is killed, at the latest when the test ends.
struct WriterChild {
    explicit WriterChild(const std::vector<std::string>& paths) : pid(writerChild(paths)) {}
    ~WriterChild() { kill(); }
    WriterChild(const WriterChild&) = delete;
    WriterChild& operator=(const WriterChild&) = delete;
    void kill() {
        killChild(pid);
        killed = pid;
        pid = -1;
    }
    pid_t pid;
    pid_t killed = -1;
};

// The hidden files in the folder.
std::vector<std::string> hiddenFiles(const fs::path& folder) {
    std::vector<std::string> hidden;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.front() == '.') hidden.push_back(name);
    }
    std::sort(hidden.begin(), hidden.end());
    return hidden;
}

// Those of the process among them.
std::vector<std::string> hiddenFilesOf(const fs::path& folder, pid_t pid) {
    std::vector<std::string> of;
    for (const std::string& name : hiddenFiles(folder))
        if (name.find("." + std::to_string(pid) + ".") != std::string::npos) of.push_back(name);
    return of;
}

// A writer killed before it could name its shards leaves their temporaries; the next write of the
// same archive removes them, but leaves alone those that live writers (another process, or this
// one) are still filling, and those of other archives.
TEST_F(MVIZCompressorTest, TheNextWriteRemovesTemporariesOfKilledWritersOnly) {
    const cv::Mat image = testImage(48, 40, CV_8UC4, 50);
    MVIZCompressor compressor(2);
    const std::vector<std::string> shards{path(), path() + ".1"};
    // Two writers of the archive, and one of another archive, all mid-write; this process writes
    // one more. Then the first writer and the other archive's are killed.
    WriterChild killed(shards), alive(shards), other({path("other.iz")});
    ASSERT_GT(killed.pid, 0);
    ASSERT_GT(alive.pid, 0);
    ASSERT_GT(other.pid, 0);
    std::shared_ptr<MVMMOutputFile> own;
    {
        auto opened = MVMMOutputFile::temporaryBesidePath(path(), 4096, 0644);
        ASSERT_TRUE(opened);
        own = *opened;
    }
    killed.kill();
    other.kill();
    ASSERT_EQ(hiddenFiles(dir.path()).size(), 6u);

    ASSERT_TRUE(compressor.compressImage(image, path()));
    EXPECT_EQ(hiddenFiles(dir.path()).size(), 4u);
    EXPECT_EQ(hiddenFilesOf(dir.path(), killed.killed), std::vector<std::string>{}) << "the killed writer's are gone";
    EXPECT_EQ(hiddenFilesOf(dir.path(), alive.pid).size(), 2u) << "a live writer's stay";
    EXPECT_EQ(hiddenFilesOf(dir.path(), other.killed).size(), 1u) << "another archive's stay";
    EXPECT_EQ(hiddenFilesOf(dir.path(), ::getpid()).size(), 1u) << "this process's own stays";
    cv::Mat back(48, 40, CV_8UC4);
    ASSERT_TRUE(compressor.decompressFromPath(path(), back));
    EXPECT_TRUE(sameMat(back, expectedDecoding(image)));

    // Once that writer is killed too, the next write removes its temporaries as well.
    alive.kill();
    ASSERT_TRUE(compressor.compressImage(image, path()));
    EXPECT_EQ(hiddenFiles(dir.path()).size(), 2u);
    EXPECT_EQ(hiddenFilesOf(dir.path(), alive.killed), std::vector<std::string>{});
    own.reset();
    const std::vector<std::string> left = hiddenFiles(dir.path());
    EXPECT_EQ(left, hiddenFilesOf(dir.path(), other.killed));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(otherFiles(dir.path(), {"image.iz", "image.iz.1", left.front()}), std::vector<std::string>{});
}

TEST_F(MVIZCompressorTest, AnUnwritableShardIsAGatheredWriteErrorAndLeavesNoArchive) {
    MVIZCompressor compressor(2);
    fs::create_directory(path() + ".1");  // the second shard's path is taken by a folder
    auto status = compressor.compressImage(testImage(4, 4, CV_8UC1, 1), path());
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().code(), MVErrorCodeFileWriteFailed);
    auto errors = mv_underlyingErrors(status.error());
    ASSERT_TRUE(errors && errors->size() == 1);
    EXPECT_EQ(mv_path(errors->at(0)), path() + ".1");
    // No first shard that would name a second one it does not match, and no temporary left.
    EXPECT_FALSE(fs::exists(path()));
    EXPECT_EQ(otherFiles(dir.path(), {"image.iz.1"}), std::vector<std::string>{});
}

TEST_F(MVIZCompressorTest, AWriteCutShortIsNotReadAsTheImage) {
    // A shard still at its worst-case length, as a write that stopped before cutting it leaves it,
    // and a shard with one stray word: both are read errors, not pixels.
    const cv::Mat image = testImage(40, 40, CV_8UC4, 21);
    MVIZCompressor compressor(2);
    for (int extraWords : {-1, 1}) {
        SCOPED_TRACE(extraWords);
        ASSERT_TRUE(compressor.compressImage(image, path()));
        const auto written = fs::file_size(path() + ".1");
        const auto worstCase = MVIZCompressor::maximalCompressedSizeForImage(image.rowRange(20, 40));
        ASSERT_LT(written, worstCase);
        fs::resize_file(path() + ".1", extraWords < 0 ? worstCase : written + 4 * extraWords);
        cv::Mat back(40, 40, CV_8UC4);
        auto status = compressor.decompressFromPath(path(), back);
        ASSERT_FALSE(status);
        auto errors = mv_underlyingErrors(status.error());
        ASSERT_TRUE(errors && errors->size() == 1);
        EXPECT_EQ(mv_path(errors->at(0)), path() + ".1");
        EXPECT_NE(mv_description(errors->at(0)).value_or("").find("unused trailing words"), std::string::npos);
    }
}

TEST_F(MVIZCompressorTest, ReplacingAnArchiveLeavesItsHardLinkedTwinAlone) {
    const cv::Mat first = testImage(24, 24, CV_8UC1, 30), second = testImage(24, 24, CV_8UC1, 31);
    MVIZCompressor compressor(3);
    ASSERT_TRUE(compressor.compressImage(first, path()));
    for (const char* suffix : {"", ".1", ".2"}) fs::create_hard_link(path() + suffix, path("twin.iz") + suffix);
    ASSERT_TRUE(compressor.compressImage(second, path()));
    cv::Mat twin(24, 24, CV_8UC1), replaced(24, 24, CV_8UC1);
    ASSERT_TRUE(compressor.decompressFromPath(path("twin.iz"), twin));
    EXPECT_TRUE(sameMat(twin, first));
    ASSERT_TRUE(compressor.decompressFromPath(path(), replaced));
    EXPECT_TRUE(sameMat(replaced, second));
}

TEST_F(MVIZCompressorTest, AFailedWriteKeepsThePreviousArchiveWhole) {
    const cv::Mat first = testImage(64, 64, CV_8UC4, 40);
    MVIZCompressor compressor(4);
    ASSERT_TRUE(compressor.compressImage(first, path()));
    // Files may not grow past 1 KiB now: every new shard fails before any is named.
    struct rlimit previous {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = previous;
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    auto status = compressor.compressImage(testImage(64, 64, CV_8UC4, 41), path());
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().code(), MVErrorCodeFileWriteFailed);
    cv::Mat back(64, 64, CV_8UC4);
    ASSERT_TRUE(compressor.decompressFromPath(path(), back));
    EXPECT_TRUE(sameMat(back, expectedDecoding(first)));
    EXPECT_EQ(otherFiles(dir.path(), {"image.iz", "image.iz.1", "image.iz.2", "image.iz.3"}),
              std::vector<std::string>{});
}

}  // namespace
