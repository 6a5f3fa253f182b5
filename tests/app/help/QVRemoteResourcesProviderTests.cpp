/*
 * Drives the resource provider against a real HTTP server on the loopback interface and checks the
 * results, the error codes and the underlying errors that a fetch reports. Files are written once
 * into a temporary folder that the server publishes, and the expected bodies are read back from
 * that same folder. A test starts a fetch, then runs the main run loop until the completion has
 * stored its result, because completions arrive through that loop. Server and folder are shared by
 * the fixture's tests, while the request counts are cleared before each one. The last test
 * exercises the image cache by itself, without the server.
 */
#include "app/help/resources/QVRemoteResourcesProvider.h"

#include <gtest/gtest.h>
#include <thread>
#include <chrono>
#include <openssl/sha.h>

#include <filesystem>
#include <fstream>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <regex>

#include "MVKit/MVError.h"
#include "app/foundation/localization/QVError.h"
#include "app/help/resources/QVURLImageCache.h"
#include "app/help/resources/QVURLSessionTaskFetchReceiptAdapter.h"
#include "app/library/assets/QVFilePath.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/MemoryWarning.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVRemoteResourcesProviderTests_ {

// The result is dereferenced unchecked, so the text must parse as a URL. Relative ones such as
// "photo.jpg" are fine and are what the fetches are given.
pf::Url url(const std::string& text) {
    return *pf::Url::fromString(text);
}

// Collects the errors stored under the underlying-errors key of the user info, which must be a
// dictionary. A missing or non-array entry gives an empty list, and values that do not convert to
// an error are skipped, so a size check counts real errors only.
std::vector<pf::Error> underlying(const pf::Error& error) {
    std::vector<pf::Error> errors;
    const auto* list = error.userInfo().asDictionary()->get(pf::Value(QVUnderlyingErrorsKey)).asArray();
    if (!list) return errors;
    for (const auto& value : *list)
        if (auto e = MVErrorFromValue(value)) errors.push_back(*e);
    return errors;
}

// Holds the outcome of one fetch. The block captures this object's address, so it must stay where
// it is and outlive the fetch; the tests ensure that by calling wait() before it leaves scope.
template <class T>
struct Completion {
    bool done = false;
    std::optional<pf::Result<QVResourcesMap<T>>> result;
    std::function<void(pf::Result<QVResourcesMap<T>>)> block() {
        return [this](pf::Result<QVResourcesMap<T>> r) {
            result = std::move(r);
            done = true;
        };
    }
    // Runs the main loop instead of sleeping, since a blocked main thread could not deliver the
    // completion. It returns void because ASSERT_TRUE leaves the function with a plain return.
    void wait(double seconds = 60) {
        ASSERT_TRUE(pf::RunLoop::main()->runUntil([this] { return done; }, seconds));
    }
};

// The server holds a real photograph, the same as PNG, a text that is no image, and a PNG whose
// header declares 100000 × 100000 pixels.
class QVRemoteResourcesProviderTest : public ::testing::Test {
protected:
    // Runs once for the whole suite, so tests must treat these files as read-only. The folder has
    // to exist before the copy and the writes into it.
    static void SetUpTestSuite() {
        root_ = new qvtest::TemporaryDirectory("quarvel-remote");
        const auto media = root_->path() / "help";
        std::filesystem::create_directories(media);
        std::filesystem::copy_file(qvtest::fixturePath("photos/fruits.jpg"), media / "photo.jpg");
        cv::Mat photo = cv::imread((media / "photo.jpg").string());
        cv::Mat small;
        // The PNG is a 160 by 120 reduction, not a pixel copy of the JPEG, so each file has to be
        // compared with its own decoding.
        cv::resize(photo, small, cv::Size(160, 120));
        cv::imwrite((media / "photo.png").string(), small);
        std::ofstream(media / "notes.txt") << "not an image";
        std::ofstream(media / "clip.mp4", std::ios::binary) << std::string(5000, 'v');
        // A PNG signature and IHDR chunk declaring a huge image, and nothing after.
        const unsigned char huge[] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                      0, 1, 0x86, 0xa0, 0, 1, 0x86, 0xa0, 8, 6, 0, 0, 0, 0, 0, 0, 0};
        // The length is passed explicitly because the array contains zero bytes, which would end
        // it early if it were written as a C string.
        std::ofstream(media / "huge.png", std::ios::binary).write(reinterpret_cast<const char*>(huge), sizeof huge);
        // The server publishes the root, not the media folder, which is why the files are
        // requested under /help.
        server_ = new qvtest::LoopbackHttpServer(root_->path());
    }
    // The server goes first because it serves from the folder that root_ owns.
    static void TearDownTestSuite() {
        delete server_;
        delete root_;
    }
    void SetUp() override { server_->resetStats(); }

    // The path becomes the base for relative URLs: with "/help", "photo.jpg" is requested as
    // /help/photo.jpg. Tests that need the server's special paths, such as "stall", pass "/"
    // instead.
    QVRemoteResourcesProvider provider(const std::string& path = "/help") {
        return QVRemoteResourcesProvider("remote-tests", url(server_->url(path)));
    }

    static inline qvtest::TemporaryDirectory* root_ = nullptr;
    static inline qvtest::LoopbackHttpServer* server_ = nullptr;
};

TEST_F(QVRemoteResourcesProviderTest, AnEmptyListCompletesLaterWithNothingAndFullProgress) {
    auto p = provider();
    Completion<pf::Data> completion;
    auto receipt = p.fetchResources({}, completion.block());
    // Even with nothing to load, the completion must not run inside the call, so callers can store
    // the receipt first.
    EXPECT_FALSE(completion.done);
    EXPECT_EQ(receipt->progress(), 1.0);
    // Cancelling an empty fetch does not turn it into a cancellation: the result below is still a
    // success with an empty map.
    receipt->cancel();
    completion.wait();
    ASSERT_TRUE(completion.result->ok());
    EXPECT_TRUE((*completion.result)->empty());
}

TEST_F(QVRemoteResourcesProviderTest, BodiesArriveKeyedByTheRequestedUrlsAndTheSameUrlTwiceOnce) {
    auto p = provider();
    Completion<pf::Data> completion;
    auto receipt = p.fetchResources({url("photo.jpg"), url("notes.txt"), url("photo.jpg")}, completion.block());
    completion.wait();
    ASSERT_TRUE(completion.result->ok()) << completion.result->error().debugDescription();
    const auto& bodies = completion.result->value();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies.at("photo.jpg"), *pf::FileIO::read(root_->path() / "help/photo.jpg"));
    EXPECT_EQ(bodies.at("notes.txt"), *pf::FileIO::read(root_->path() / "help/notes.txt"));
    EXPECT_EQ(receipt->progress(), 1.0);
    // The duplicate is merged in the result but not on the wire: three requested URLs give two
    // keys, while the photo is downloaded twice.
    EXPECT_EQ(server_->requests("/help/photo.jpg"), 2);
}

TEST_F(QVRemoteResourcesProviderTest, OneFailedDownloadFailsTheWholeFetchWithCode1) {
    auto p = provider();
    Completion<pf::Data> completion;
    p.fetchResources({url("photo.jpg"), url("missing.png"), url("notes.txt")}, completion.block());
    completion.wait();
    ASSERT_FALSE(completion.result->ok());
    const auto& error = completion.result->error();
    EXPECT_EQ(error.domain(), QVErrorDomain);
    EXPECT_EQ(error.code(), QVErrorCodeLoadingFailed);
    const auto errors = underlying(error);
    // The two downloads that succeed add nothing here; the list has just the failure of
    // missing.png.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code(), pf::URLErrorBadServerResponse);
}

TEST_F(QVRemoteResourcesProviderTest, CancelWhileTwoOfThreeRunGivesCode0WithTheCancellations) {
    auto p = provider("/");
    Completion<pf::Data> completion;
    auto receipt = p.fetchResources({url("help/photo.jpg"), url("stall"), url("slow/help/photo.jpg?chunks=40&delay=0.5")},
                                    completion.block());
    // The cast gives access to the individual tasks, which are in request order: 0 is the photo, 1
    // the stalled one, 2 the slow one.
    auto adapter = std::dynamic_pointer_cast<QVURLSessionTaskFetchReceiptAdapter>(receipt);
    ASSERT_TRUE(adapter);
    // The first download finishes, the slow one has begun, the stalled one waits.
    ASSERT_TRUE(pf::RunLoop::main()->runUntil(
        [&] { return adapter->tasks()[0]->statusCode() == 200 && adapter->tasks()[2]->bytesReceived() > 0; }, 30));
    receipt->cancel();
    completion.wait();
    ASSERT_FALSE(completion.result->ok());
    EXPECT_EQ(completion.result->error().code(), QVErrorCodeCancelled);
    const auto errors = underlying(completion.result->error());
    // Three downloads minus the finished one leaves two cancellations. The finished body is not
    // handed over, as the fetch fails as a whole.
    ASSERT_EQ(errors.size(), 2u);
    for (const auto& e : errors) EXPECT_EQ(e.code(), pf::URLErrorCancelled);
}

TEST_F(QVRemoteResourcesProviderTest, ACancelAfterTheDownloadEndedButBeforeItsOutcomeArrivedIsACancellation) {
    auto p = provider("/");
    Completion<pf::Data> completion;
    auto receipt = p.fetchResources({url("help/photo.jpg")}, completion.block());
    auto adapter = std::dynamic_pointer_cast<QVURLSessionTaskFetchReceiptAdapter>(receipt);
    ASSERT_TRUE(adapter);
    // The network thread has judged the response (the status is set just before the outcome is
    // handed to the main queue); the main queue has not run since.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // This spins on purpose instead of running the main loop: running it would deliver the
    // outcome, and the cancel below would come too late to test this case.
    while (adapter->tasks()[0]->statusCode() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    // 200, or 304 where the response cache asked the server whether its copy is current.
    ASSERT_NE(adapter->tasks()[0]->statusCode(), 0) << "the download did not end within 30 s";
    receipt->cancel();
    completion.wait();
    ASSERT_FALSE(completion.result->ok());
    EXPECT_EQ(completion.result->error().code(), QVErrorCodeCancelled);
}

// A server that never answers, and one that trickles 2 bytes a second, both fail the fetch within
// the stall time (not the trickle's 500 s), with the time-out underneath.
TEST_F(QVRemoteResourcesProviderTest, AStalledOrTricklingServerFailsWithCode1AndTheTimeOutUnderneath) {
    auto p = provider("/");
    // With these short limits both servers fail well inside the 60 s of wait(). A fetch that let
    // the trickle go on would need 500 s and fail the wait.
    p.setTimeouts(5, 1);
    for (const char* path : {"stall", "trickle?bytes=2&interval=1&length=1000"}) {
        SCOPED_TRACE(path);
        Completion<pf::Data> completion;
        p.fetchResources({url(path)}, completion.block());
        completion.wait();
        ASSERT_FALSE(completion.result->ok());
        EXPECT_EQ(completion.result->error().code(), QVErrorCodeLoadingFailed);
        ASSERT_EQ(underlying(completion.result->error()).size(), 1u);
        EXPECT_EQ(underlying(completion.result->error())[0].code(), pf::URLErrorTimedOut);
    }
}

TEST_F(QVRemoteResourcesProviderTest, ImagesMatchOpenCVsDecodingAndOtherBodiesFailWithCode5) {
    auto p = provider();
    Completion<std::shared_ptr<pf::Image>> images;
    p.fetchImages({url("photo.jpg"), url("photo.png")}, images.block());
    images.wait();
    ASSERT_TRUE(images.result->ok()) << images.result->error().debugDescription();
    for (const char* name : {"photo.jpg", "photo.png"}) {
        SCOPED_TRACE(name);
        const auto bytes = *pf::FileIO::read(root_->path() / "help" / name);
        // OpenCV decodes to three channels in BGR order, so the provider's image is brought to
        // that layout before the two are compared.
        const cv::Mat reference = cv::imdecode(bytes, cv::IMREAD_COLOR);
        const auto& image = images.result->value().at(name);
        ASSERT_TRUE(image);
        cv::Mat bgr;
        const cv::Mat& mat = image->mat();
        // The channel count picks the conversion: four channels are RGBA and lose their alpha,
        // otherwise the data is taken as RGB.
        cv::cvtColor(mat, bgr, mat.channels() == 4 ? cv::COLOR_RGBA2BGR : cv::COLOR_RGB2BGR);
        ASSERT_EQ(bgr.size(), reference.size());
        double maximum = 0;
        cv::Mat difference;
        cv::absdiff(bgr, reference, difference);
        // minMaxLoc accepts a single channel when it reports positions or not at all safely for
        // one, so reshape(1) lays the channels side by side: 160 by 120 with three channels
        // becomes 480 by 120.
        cv::minMaxLoc(difference.reshape(1), nullptr, &maximum);
        // Up to 2 of 255 levels per channel are tolerated, so the two decodings need not agree bit
        // for bit.
        EXPECT_LE(maximum, 2);
    }
    // Each refusal names the address and says why (the huge one's header, cut after its sizes,
    // is not read as a picture's).
    const std::pair<const char*, const char*> refused[] = {
        {"notes.txt", "it is no picture Quarvel can read (JPEG, PNG or TIFF)"},
        {"huge.png", "it is no picture Quarvel can read (JPEG, PNG or TIFF)"},
    };
    for (const auto& [bad, why] : refused) {
        SCOPED_TRACE(bad);
        Completion<std::shared_ptr<pf::Image>> failed;
        // A valid picture is requested alongside the bad one to show that a single unreadable body
        // fails the whole fetch.
        p.fetchImages({url("photo.png"), url(bad)}, failed.block());
        failed.wait();
        ASSERT_FALSE(failed.result->ok());
        EXPECT_EQ(failed.result->error().code(), QVErrorCodeInvalidData);
        const auto* message =
            failed.result->error().userInfo().asDictionary()->get(pf::Value(QVInternalErrorMessageKey)).asString();
        ASSERT_TRUE(message);
        // rfind with position 0 can match at the start only, so this is a prefix test. The address
        // appears as requested, relative, not resolved against the base.
        EXPECT_EQ(message->rfind(std::string("The picture from '") + bad + "' cannot be shown: ", 0), 0u) << *message;
        EXPECT_NE(message->find(why), std::string::npos) << *message;
    }
}

TEST_F(QVRemoteResourcesProviderTest, TemporaryFilesExistOnlyWhileTheCompletionRuns) {
    auto p = provider();
    std::vector<std::string> paths;
    bool done = false;
    // The files are checked inside the completion because they are gone afterwards; their paths
    // are kept for the check at the end.
    p.fetchResourcesAndStoreTemporarily(
        {url("clip.mp4"), url("notes.txt")}, [&](pf::Result<QVResourcesMap<std::shared_ptr<QVFilePath>>> result) {
            ASSERT_TRUE(result.ok());
            for (const auto& [key, file] : *result) {
                const auto path = *file->path();
                paths.push_back(path);
                EXPECT_EQ(*pf::FileIO::read(path), *pf::FileIO::read(root_->path() / "help" / key));
                EXPECT_EQ(file->prefixPathType(), QVFilePath::Temporary);
                const std::string extension = key.substr(key.rfind('.'));
                // The name must be a UUID in 8-4-4-4-12 form followed by the key's own extension.
                // The trailing backslash escapes the extension's dot, so ".mp4" is matched
                // literally.
                EXPECT_TRUE(std::regex_match(std::filesystem::path(path).filename().string(),
                                             std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\" +
                                                        extension, std::regex::icase)));
            }
            // Set last, so a failed result, which leaves the block early, also makes the wait
            // below time out.
            done = true;
        });
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return done; }, 60));
    ASSERT_EQ(paths.size(), 2u);
    for (const auto& path : paths) EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(QVURLImageCacheTests, KeepsTheRecentlyUsedWithinItsBytesAndEmptiesOnMemoryWarnings) {
    auto image = [](int side) { return *pf::Image::withMat(cv::Mat(side, side, CV_8UC4, cv::Scalar(1, 2, 3, 255))); };
    const auto cost = QVURLImageCache::costOfImage(*image(10));
    // 10 × 10 pixels of 4 bytes each make 400 bytes.
    ASSERT_EQ(cost, 400u);
    // The bound is 1200 bytes, exactly three such images, so the fourth one forces an eviction.
    QVURLImageCache cache(3 * cost);
    cache.cacheImage(image(10), url("a.png"));
    cache.cacheImage(image(10), url("b.png"));
    cache.cacheImage(image(10), url("c.png"));
    ASSERT_TRUE(cache.cachedImageForURL(url("a.png")));  // "b" is now the least recently used
    cache.cacheImage(image(10), url("d.png"));
    EXPECT_TRUE(cache.cachedImageForURL(url("a.png")));
    EXPECT_FALSE(cache.cachedImageForURL(url("b.png")));
    EXPECT_TRUE(cache.cachedImageForURL(url("c.png")));
    EXPECT_TRUE(cache.cachedImageForURL(url("d.png")));
    EXPECT_EQ(cache.totalBytes(), 3 * cost);
    // Replacing an entry counts it once; an image above the whole bound is not kept.
    cache.cacheImage(image(10), url("a.png"));
    EXPECT_EQ(cache.count(), 3u);
    // 40 × 40 × 4 is 6400 bytes against a bound of 1200. The image is refused without evicting the
    // three entries already there.
    cache.cacheImage(image(40), url("big.png"));
    EXPECT_FALSE(cache.cachedImageForURL(url("big.png")));
    EXPECT_EQ(cache.count(), 3u);
    // The cache empties within the post itself: the counts are checked right after it, with no run
    // of the main loop in between.
    pf::NotificationCenter::defaultCenter()->post(pf::DidReceiveMemoryWarningNotification);
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.totalBytes(), 0u);
    EXPECT_FALSE(cache.cachedImageForURL(url("a.png")));
}

}  // namespace QVRemoteResourcesProviderTests_
}  // namespace
