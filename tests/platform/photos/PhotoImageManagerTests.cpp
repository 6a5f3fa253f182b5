/*
 * Runs photo image requests end to end against real files and compares the results with OpenCV's
 * own decoding. One fixture JPEG is copied under eight EXIF orientations once for the suite, and
 * every fixture test copies those files into a library of its own, so a test may delete or damage
 * them. A request collects deliveries while it pumps the main loop, then drains the manager's
 * queue and the loop again, so that checks on the number of deliveries also catch a late extra
 * one. The decoder tests at the end need no library and work on bytes in memory.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/foundation/FileIO.h"
#include "platform/photos/PhotoContentEditingInput.h"
#include "platform/photos/PhotoImageDecoder.h"
#include "platform/photos/PhotoImageManager.h"
#include "platform/photos/PhotoLibraryError.h"
#include "tests/platform/photos/PhotoLibraryTestSupport.h"
#include "tests/support/ReferenceTools.h"

namespace pf {
namespace {

namespace fs = std::filesystem;

struct Delivery {
    std::shared_ptr<Image> image;
    PhotoImageResultInfo info;
    // True when the handler ran on the thread that made the request, which in these tests is the
    // one pumping the main loop.
    bool onMainThread = false;
};

// Mean absolute difference of two RGB(A) images over their colour channels.
double meanDifference(const cv::Mat& rgba, const cv::Mat& referenceBGR) {
    cv::Mat rgb, reference;
    // The decoded image is RGBA and OpenCV's is BGR; both become RGB so that like channels are
    // subtracted. The two must have the same size, since absdiff throws otherwise.
    cv::cvtColor(rgba, rgb, cv::COLOR_RGBA2RGB);
    cv::cvtColor(referenceBGR, reference, cv::COLOR_BGR2RGB);
    cv::Mat diff;
    cv::absdiff(rgb, reference, diff);
    const cv::Scalar m = cv::mean(diff);
    // Alpha was dropped above, so three channel means remain: means of 3, 6 and 9 give 6.
    return (m[0] + m[1] + m[2]) / 3;
}

class PhotoImageManagerTest : public ::testing::Test {
protected:
    // The same street photo stored under every EXIF orientation, made once for the suite with one
    // run of exiftool.
    static void SetUpTestSuite() {
        oriented = std::make_unique<qvtest::TemporaryDirectory>("quarvel-oriented");
        std::string command = "exiftool";
        for (int exif = 1; exif <= 8; ++exif) {
            const fs::path path = oriented->path() / ("o" + std::to_string(exif) + ".jpg");
            fs::copy_file(qvtest::fixturePath("photos/leuvenA.jpg"), path);
            if (exif == 1) continue;
            // Builds one command line, "-Orientation=2 'o2.jpg' -execute -Orientation=3 'o3.jpg'"
            // and so on. The separator goes between commands, so the first one, for 2, has none.
            // o1.jpg is skipped and stays a byte-for-byte copy of the fixture, which later tests
            // rely on when they compare with it.
            command += (exif > 2 ? " -execute" : "") + std::string(" -Orientation=") + std::to_string(exif) + " '" +
                       path.string() + "'";
        }
        // These arguments apply to every command of the chain: -n takes the orientation as a
        // number rather than a phrase, and -overwrite_original leaves no backup files in the
        // folder.
        command += " -common_args -q -overwrite_original -n";
        // Without exiftool the copies keep the fixture's own header. Tests that don't depend on
        // orientation still run; the one that does skips itself.
        if (phototest::haveExiftool()) {
            ASSERT_EQ(std::system(command.c_str()), 0);
        }
    }
    static void TearDownTestSuite() { oriented.reset(); }

    void SetUp() override {
        root = dir.path() / "library";
        for (int exif = 1; exif <= 8; ++exif) {
            const fs::path path = root / "Camera Roll" / ("o" + std::to_string(exif) + ".jpg");
            fs::create_directories(path.parent_path());
            fs::copy_file(oriented->path() / path.filename(), path);
            // Each file gets its own modification time, 1 to 8 seconds into 2020, so no two photos
            // tie when sorted by date.
            phototest::setModified(path, exif);
        }
        // Opened only after the copies are in place, because opening is what takes the files into
        // the library.
        auto opened = PhotoLibrary::libraryWithRootDirectory(root);
        ASSERT_TRUE(opened);
        library = *opened;
        manager = std::make_shared<PhotoImageManager>();
    }

    // Finds the photo by file name in a new fetch rather than by position, and gives null when
    // there is none. The objects keep their record, so a test can still use one after removing its
    // file.
    std::shared_ptr<PhotoAsset> asset(int exif) {
        for (const auto& a : library->fetchAssetsWithOptions(nullptr)->objectsOfType<PhotoAsset>())
            if (a->record().relativePath.filename() == "o" + std::to_string(exif) + ".jpg") return a;
        return nullptr;
    }

    // Every delivery of the requests made so far has been made: the manager's queue has finished
    // its work and the blocks it sent to the main queue have run.
    void settle() {
        // The order matters: work on the queue posts its results to the main loop, so running the
        // loop first could miss blocks posted afterwards.
        manager->queue()->waitUntilAllOperationsAreFinished();
        ASSERT_TRUE(RunLoop::main()->runUntilIdle());
    }

    // Requests and waits for the last delivery.
    std::vector<Delivery> request(const std::shared_ptr<PhotoAsset>& a, Size target, PhotoImageContentMode mode,
                                  std::shared_ptr<PhotoImageRequestOptions> options) {
        // Shared with the handler, so a delivery arriving after a timeout still has a live vector
        // to write to.
        auto deliveries = std::make_shared<std::vector<Delivery>>();
        const auto mainThread = std::this_thread::get_id();
        manager->requestImageForAsset(
            a, target, mode, options,
            [deliveries, mainThread](std::shared_ptr<Image> image, const PhotoImageResultInfo& info) {
                deliveries->push_back({image, info, std::this_thread::get_id() == mainThread});
            });
        // The last delivery is the first one not marked degraded, which covers errors and
        // cancellations as well as final images. A timeout is recorded as a failure but the method
        // still returns what came, so callers check the size before indexing.
        EXPECT_TRUE(
            RunLoop::main()->runUntil([&] { return !deliveries->empty() && !deliveries->back().info.degraded; }, 20));
        // Nothing may come after the last delivery.
        settle();
        return *deliveries;
    }

    static inline std::unique_ptr<qvtest::TemporaryDirectory> oriented;
    // Declared before the library and the manager, and so destroyed after the fixture lets go of
    // both.
    qvtest::TemporaryDirectory dir;
    fs::path root;
    std::shared_ptr<PhotoLibrary> library;
    std::shared_ptr<PhotoImageManager> manager;
};

TEST_F(PhotoImageManagerTest, DegradedThenFinalMatchOpenCVOfTheOrientedPhoto) {
    if (!phototest::haveExiftool()) QV_SKIP_WITHOUT_REFERENCE_TOOL("exiftool makes the oriented photos");
    auto options = std::make_shared<PhotoImageRequestOptions>();
    // Exact, because the final image's size is compared below with finalSize without any
    // tolerance.
    options->resizeMode = PhotoImageRequestResizeMode::Exact;
    for (int exif = 1; exif <= 8; ++exif) {
        for (auto mode : {PhotoImageContentMode::AspectFit, PhotoImageContentMode::AspectFill}) {
            auto a = asset(exif);
            ASSERT_TRUE(a);
            // Orientations 5 to 8 include a quarter turn, so the asset must report its sides
            // swapped: the stored 751 x 563 becomes 563 x 751.
            const bool turned = exif >= 5;
            EXPECT_EQ(a->pixelWidth(), turned ? 563u : 751u);
            auto deliveries = request(a, {200, 200}, mode, options);
            // Stops here on any other count, since both deliveries are indexed below.
            ASSERT_EQ(deliveries.size(), 2u) << exif;
            EXPECT_TRUE(deliveries[0].info.degraded);
            EXPECT_FALSE(deliveries[1].info.degraded);
            for (const auto& d : deliveries) {
                EXPECT_TRUE(d.onMainThread);
                ASSERT_TRUE(d.image) << (d.info.error ? d.info.error->debugDescription() : "");
                EXPECT_EQ(d.info.requestID, deliveries[0].info.requestID);
            }
            const Size expected =
                PhotoImageManager::finalSize({double(a->pixelWidth()), double(a->pixelHeight())}, {200, 200}, mode);
            const Image& final = *deliveries[1].image;
            EXPECT_EQ(final.size().width, expected.width) << exif;
            EXPECT_EQ(final.size().height, expected.height) << exif;
            // For 751 x 563 in a 200 square, fitting scales by 200/751 to about 200 x 150, while
            // filling scales by 200/563 to about 267 x 200. So the longer side is 200 when fitting
            // and the shorter one when filling.
            EXPECT_EQ(mode == PhotoImageContentMode::AspectFit ? std::max(expected.width, expected.height)
                                                               : std::min(expected.width, expected.height),
                      200);

            // OpenCV applies the EXIF orientation itself when it decodes.
            cv::Mat reference =
                cv::imread((root / "Camera Roll" / ("o" + std::to_string(exif) + ".jpg")).string(), cv::IMREAD_COLOR);
            cv::resize(reference, reference, cv::Size(int(expected.width), int(expected.height)), 0, 0, cv::INTER_AREA);
            // The decoder's reduction by n/8 low-passes a little differently from a full decoding
            // followed by area averaging; a wrong orientation or size would differ by tens.
            EXPECT_LT(meanDifference(final.uprightMat(), reference), 6.0) << exif;

            const Image& degraded = *deliveries[0].image;
            EXPECT_LE(degraded.size().width, expected.width);
            cv::Mat up;
            // The first image may be smaller than the final one, so it is enlarged to the
            // reference's size before comparing. Enlarging can't bring back lost detail, hence the
            // looser limit of 20.
            cv::resize(degraded.uprightMat(), up, reference.size(), 0, 0, cv::INTER_LINEAR);
            EXPECT_LT(meanDifference(up, reference), 20.0) << exif;
        }
    }
}

// In this delivery mode there is no degraded image first: the single delivery is the final one,
// where the default mode of the previous test gives two.
TEST_F(PhotoImageManagerTest, FullSizeAndHighQualityRequestsComeOnce) {
    auto options = std::make_shared<PhotoImageRequestOptions>();
    options->deliveryMode = PhotoImageRequestDeliveryMode::HighQualityFormat;
    auto full = request(asset(1), PhotoImageManager::MaximumSize, PhotoImageContentMode::AspectFit, options);
    ASSERT_EQ(full.size(), 1u);
    ASSERT_TRUE(full[0].image);
    EXPECT_EQ(full[0].image->pixelWidth(), 751);
    EXPECT_EQ(full[0].image->pixelHeight(), 563);
    cv::Mat reference = cv::imread(qvtest::fixturePath("photos/leuvenA.jpg").string(), cv::IMREAD_COLOR);
    // Neither side is resized here, so the limit is much tighter than for the scaled images.
    EXPECT_LT(meanDifference(full[0].image->uprightMat(), reference), 1.0);

    // A target larger than the photo gives the photo, not an enlargement.
    auto larger = request(asset(1), {5000, 5000}, PhotoImageContentMode::AspectFill, options);
    ASSERT_EQ(larger.size(), 1u);
    EXPECT_EQ(larger[0].image->pixelWidth(), 751);
}

TEST_F(PhotoImageManagerTest, ProgressIsReportedAndCancellationAnswersOnce) {
    auto options = std::make_shared<PhotoImageRequestOptions>();
    options->deliveryMode = PhotoImageRequestDeliveryMode::HighQualityFormat;
    auto fractions = std::make_shared<std::vector<double>>();
    // The vector has no lock: it is read only after the request has settled, when the handler can
    // no longer be running.
    options->progressHandler = [fractions](double p, bool&) { fractions->push_back(p); };
    auto done = request(asset(1), PhotoImageManager::MaximumSize, PhotoImageContentMode::AspectFit, options);
    ASSERT_EQ(done.size(), 1u);
    // Asserted first because back() on an empty vector is undefined.
    ASSERT_FALSE(fractions->empty());
    EXPECT_TRUE(std::is_sorted(fractions->begin(), fractions->end()));
    EXPECT_DOUBLE_EQ(fractions->back(), 1.0);

    // Cancelled from inside the decoding (as a user scrolling away would, from any thread).
    auto id = std::make_shared<std::atomic<std::int32_t>>(0);
    auto cancelling = std::make_shared<PhotoImageRequestOptions>();
    // The handler can run before requestImageForAsset has returned, so it spins until the
    // identifier is stored. This works only while identifiers are never 0 and the handler runs on
    // another thread than the caller; on the same thread it would spin for ever.
    cancelling->progressHandler = [this, id](double, bool&) {
        while (id->load() == 0) std::this_thread::yield();
        manager->cancelImageRequest(id->load());
    };
    auto deliveries = std::make_shared<std::vector<PhotoImageResultInfo>>();
    auto images = std::make_shared<int>(0);
    id->store(manager->requestImageForAsset(asset(1), PhotoImageManager::MaximumSize, PhotoImageContentMode::AspectFit,
                                            cancelling, [deliveries, images](auto image, const auto& info) {
                                                deliveries->push_back(info);
                                                *images += image ? 1 : 0;
                                            }));
    ASSERT_TRUE(RunLoop::main()->runUntil([&] { return !deliveries->empty(); }));
    settle();
    // These options keep the default delivery mode, which otherwise gives two deliveries.
    // Cancelling must replace both with a single answer that carries no image.
    ASSERT_EQ(deliveries->size(), 1u);
    EXPECT_TRUE(deliveries->front().cancelled);
    EXPECT_EQ(*images, 0);

    // Cancelled through the progress handler's stop flag, and before the work started.
    auto stopping = std::make_shared<PhotoImageRequestOptions>();
    // The flag is passed by reference, so setting it at the first progress call asks the decoder
    // to stop without knowing the request's identifier.
    stopping->progressHandler = [](double, bool& stop) { stop = true; };
    auto stopped = request(asset(1), {100, 100}, PhotoImageContentMode::AspectFit, stopping);
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_TRUE(stopped[0].info.cancelled);
    EXPECT_FALSE(stopped[0].image);

    // Suspending the queue keeps the work from starting, so the cancellation surely comes first
    // instead of racing it.
    manager->queue()->setSuspended(true);
    auto early = std::make_shared<std::vector<PhotoImageResultInfo>>();
    const auto earlyId = manager->requestImageForAsset(asset(1), {100, 100}, PhotoImageContentMode::AspectFit, nullptr,
                                                       [early](auto, const auto& info) { early->push_back(info); });
    manager->cancelImageRequest(earlyId);
    // Cancelling the same request again must not add a second answer.
    manager->cancelImageRequest(earlyId);
    // Resumed before settle() waits for the queue's operations to finish.
    manager->queue()->setSuspended(false);
    ASSERT_TRUE(RunLoop::main()->runUntil([&] { return !early->empty(); }));
    settle();
    ASSERT_EQ(early->size(), 1u);
    EXPECT_TRUE(early->front().cancelled);
}

TEST_F(PhotoImageManagerTest, MissingDamagedAndVideoAssetsGiveErrors) {
    auto a = asset(2);
    auto b = asset(3);
    auto c = asset(4);
    fs::remove(root / a->record().relativePath);
    auto bytes = FileIO::read(root / b->record().relativePath);
    ASSERT_TRUE(bytes);
    // Keeps the first third: the file still exists but its image data ends early, so a read
    // failure is expected and not NotFound.
    bytes->resize(bytes->size() / 3);
    ASSERT_TRUE(FileIO::writeAtomically(root / b->record().relativePath, std::span<const std::uint8_t>(*bytes)));
    // A file replaced by a link to a file outside the library is not followed.
    fs::remove(root / c->record().relativePath);
    // The target is a good photo, so following the link would deliver an image; only its place
    // outside the library can cause the error.
    fs::create_symlink(qvtest::fixturePath("photos/leuvenA.jpg"), root / c->record().relativePath);

    struct Case {
        std::shared_ptr<PhotoAsset> asset;
        long code;
    };
    // Copies the record of the photo whose file was removed above. Getting Unsupported and not
    // NotFound shows that the media type is judged before the file is looked for.
    PhotoAsset::Record videoRecord = a->record();
    videoRecord.mediaType = PhotoAssetMediaType::Video;
    const Case cases[] = {{a, PhotoLibraryErrorNotFound},
                          {b, PhotoLibraryErrorFileReadFailed},
                          {c, PhotoLibraryErrorNotFound},
                          {std::make_shared<PhotoAsset>(videoRecord, library), PhotoLibraryErrorUnsupported}};
    for (const Case& k : cases) {
        auto deliveries = request(k.asset, {100, 100}, PhotoImageContentMode::AspectFit, nullptr);
        ASSERT_FALSE(deliveries.empty());
        // Only the last delivery is judged, because the number of deliveries before an error is
        // not fixed here.
        const auto& last = deliveries.back();
        EXPECT_FALSE(last.image);
        ASSERT_TRUE(last.info.error) << k.asset->description();
        EXPECT_EQ(last.info.error->code(), k.code) << k.asset->description();
    }
}

TEST_F(PhotoImageManagerTest, ContentEditingInputGivesTheFileInsideTheLibrary) {
    auto a = asset(1);
    struct Answer {
        std::shared_ptr<PhotoContentEditingInput> input;
        PhotoContentEditingInputInfo info;
    };
    // Asks once, optionally cancels at once, and checks that exactly one answer comes.
    auto ask = [&](const std::shared_ptr<PhotoAsset>& which, bool cancel) {
        auto answers = std::make_shared<std::vector<Answer>>();
        auto id = which->requestContentEditingInputWithOptions(Value(), [answers](auto input, const auto& info) {
            answers->push_back({input, info});
        });
        EXPECT_NE(id, 0u);
        if (cancel) which->cancelContentEditingInputRequest(id);
        EXPECT_TRUE(RunLoop::main()->runUntil([&] { return !answers->empty(); }));
        // The condition never holds, so this just runs the loop a little longer to give a wrong
        // second answer time to arrive; the result is ignored on purpose.
        RunLoop::main()->runUntil([] { return false; }, 0.05);
        EXPECT_EQ(answers->size(), 1u);
        return answers->front();
    };
    auto answer = ask(a, false);
    ASSERT_TRUE(answer.input);
    EXPECT_EQ(answer.input->fullSizeImageURL(), root / a->record().relativePath);
    EXPECT_FALSE(answer.info.error);

    // Cancellation races the lookup: either answer is acceptable, but never both.
    auto cancelled = ask(a, true);
    EXPECT_TRUE(cancelled.info.cancelled || cancelled.input);

    // The asset was fetched while the file existed, so the error shows that the file is looked up
    // at each request.
    fs::remove(root / a->record().relativePath);
    auto missing = ask(a, false);
    EXPECT_FALSE(missing.input);
    ASSERT_TRUE(missing.info.error);
    EXPECT_EQ(missing.info.error->code(), PhotoLibraryErrorNotFound);
}

// ---- the decoder ----

TEST(PhotoImageDecoderTest, SmallRequestsOfLargeJPEGsNeverDecodeTheFullSize) {
    cv::Mat small(30, 40, CV_8UC3), big;
    cv::randu(small, cv::Scalar::all(0), cv::Scalar::all(255));
    // Enlarges 40 x 30 noise a hundredfold, which gives a large but smooth picture.
    cv::resize(small, big, cv::Size(4000, 3000), 0, 0, cv::INTER_LINEAR);
    std::vector<std::uint8_t> jpeg;
    ASSERT_TRUE(cv::imencode(".jpg", big, jpeg));
    struct Case {
        std::uint32_t minimalWidth, minimalHeight;
        int numerator;
        int width, height;
    };
    // Decoding at n/8 gives 500n x 375n pixels, and the smallest n covering both minimal sides is
    // expected. A width of 501 just misses n = 1 and takes 2; 1200 x 900 is more than the 1000 x
    // 750 of n = 2 and takes 3; 3999 is more than the 3500 of n = 7 and takes 8. A minimum of 0
    // asks for nothing and takes 1, and 9000 stops at 8, the full size.
    const Case cases[] = {{0, 0, 1, 500, 375},        {300, 225, 1, 500, 375},  {501, 10, 2, 1000, 750},
                          {1200, 900, 3, 1500, 1125}, {3999, 1, 8, 4000, 3000}, {9000, 9000, 8, 4000, 3000}};
    for (const Case& c : cases) {
        int calls = 0;
        auto decoded = PhotoImageDecoder::decodeData(jpeg.data(), jpeg.size(), c.minimalWidth, c.minimalHeight,
                                                     [&](double) { return ++calls > 0; });
        ASSERT_TRUE(decoded) << decoded.error().debugDescription();
        EXPECT_EQ(decoded->scaleNumerator, c.numerator) << c.minimalWidth;
        EXPECT_EQ(decoded->pixels.cols, c.width) << c.minimalWidth;
        EXPECT_EQ(decoded->pixels.rows, c.height) << c.minimalWidth;
        EXPECT_GT(calls, 0);
    }
    // Stopped halfway: an error, no pixels.
    int calls = 0;
    // Returning false stops the decoding: at the third call, or earlier if the fraction reaches 1
    // first, so a decoder reporting in few steps is stopped too.
    auto stopped = PhotoImageDecoder::decodeData(jpeg.data(), jpeg.size(), 4000, 3000,
                                                 [&](double f) { return ++calls < 3 && f < 1; });
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().code(), PhotoLibraryErrorCancelled);
}

TEST(PhotoImageDecoderTest, HostileHeadersAndExifBlocksGiveNothing) {
    auto block = [](std::initializer_list<std::uint8_t> bytes) { return std::vector<std::uint8_t>(bytes); };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::optional<ImageOrientation> expected;
    };
    // The first two rows show that both byte orders are read; every other row must give no
    // orientation rather than a default. "wrong type" carries the same value 6 as the first row,
    // so only its type can rule it out.
    const Case cases[] = {
        {"little-endian 6", block({'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0}),
         ImageOrientation::Right},
        {"big-endian 8", block({'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 8, 0, 0}),
         ImageOrientation::Left},
        {"value 9", block({'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 9, 0, 0, 0}), std::nullopt},
        {"value 0", block({'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 0, 0, 0, 0}), std::nullopt},
        {"wrong type", block({'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 4, 0, 1, 0, 0, 0, 6, 0, 0, 0}),
         std::nullopt},
        {"entry cut", block({'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1}), std::nullopt},
        {"count beyond", block({'I', 'I', 42, 0, 8, 0, 0, 0, 0xFF, 0xFF, 0, 0}), std::nullopt},
        {"offset beyond", block({'I', 'I', 42, 0, 0xF0, 0xFF, 0xFF, 0xFF, 0, 0}), std::nullopt},
        {"bad order", block({'X', 'X', 42, 0, 8, 0, 0, 0}), std::nullopt},
        {"empty", block({}), std::nullopt},
    };
    // The empty row may pass a null pointer with size 0, so the size has to be checked before any
    // byte is read.
    for (const Case& c : cases)
        EXPECT_EQ(PhotoImageDecoder::orientationOfExifBlock(c.bytes.data(), c.bytes.size()), c.expected) << c.what;

    // Headers: a PNG declaring zero or absurd sizes, a JPEG cut after its start, random bytes.
    std::vector<std::uint8_t> png = {0x89, 'P',  'N',  'G',  0x0D, 0x0A, 0x1A, 0x0A, 0,    0, 0, 13, 'I', 'H', 'D',
                                     'R',  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 8, 6, 0,  0,   0};
    EXPECT_FALSE(PhotoImageDecoder::probeData(png.data(), png.size()));
    // Decoding is tried as well as probing, since it must refuse a bad header by itself and not
    // count on the caller having probed first.
    EXPECT_FALSE(PhotoImageDecoder::decodeData(png.data(), png.size(), 10, 10));
    std::vector<std::uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00};
    EXPECT_FALSE(PhotoImageDecoder::probeData(jpeg.data(), jpeg.size()));
    EXPECT_FALSE(PhotoImageDecoder::decodeData(jpeg.data(), jpeg.size(), 10, 10));
    std::vector<std::uint8_t> noise(1000, 0x5A);
    EXPECT_FALSE(PhotoImageDecoder::probeData(noise.data(), noise.size()));
}

}  // namespace
}  // namespace pf
