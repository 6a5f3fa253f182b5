/*
 * Drives asset operations and the image requests built on them from start to answer and checks
 * state, threads, errors and pixels. A request does its work off the main thread and answers
 * through handlers on the main queue, so a test attaches an Outcome, starts the operation and then
 * runs the main loop until the Outcome has counted a call. Handlers, loaders and step counts are
 * set before the start, because the work may begin at once on another thread. The plain operation
 * tests use block operations instead, which finish only when their block or the test says so. The
 * project tests add a GPU fixture and a temporary root folder, and compare edited projects with
 * unedited ones that pass the request on to their source.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <thread>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVException.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/OperationQueue.h"
#include "app/export/QVImageMetadata.h"
#include "app/export/QVImageRequestThumbnailParameters.h"
#include "app/foundation/localization/QVError.h"
#include "app/library/assets/QVAssetOperation.h"
#include "app/library/assets/QVAssetOperationManager.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/library/requests/QVFileImageRequestOperation.h"
#include "app/library/requests/QVImageRequestSizeConstrainedParameters.h"
#include "app/library/requests/QVProjectImageRequestOperation.h"
#include "app/storage/projects/QVProject.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {
namespace QVImageRequestTests {

// An operation whose work is a block; it records the thread it ran on.
class BlockAssetOperation : public QVAssetOperation {
public:
    // The block has to call finish() itself, or leave that to the test. Without it the operation
    // stays executing and a waitUntilFinished() on it does not return.
    std::function<void(BlockAssetOperation&)> work;
    // Atomic because the work counts on its own thread while the test reads on the main thread.
    std::atomic<int> runs{0};
    // Not atomic, but written before the count goes up and before the block runs. A test that
    // first waits for a flag set by the block, or for the finish, reads it after the write.
    std::thread::id ranOn;
    // The qualified call bypasses the override below and reaches the base class's own version,
    // which is protected and so out of a test's direct reach.
    void runAbstractWork() { QVAssetOperation::startAssetOperation(); }

protected:
    void startAssetOperation() override {
        ranOn = std::this_thread::get_id();
        ++runs;
        if (work) work(*this);
    }
};

// The state announcements of an operation as "will:<key>" and "did:<key>".
struct Announcements {
    std::vector<std::string> events;
    // Guards the events, since an observation block runs on whichever thread changes the state,
    // while the test takes the list on its own.
    std::mutex mutex;
    // Declared last and therefore destroyed first, before the events and the mutex that the blocks
    // reach through the captured this.
    std::vector<pf::Observation> observations;
    explicit Announcements(pf::Object& operation) {
        for (const char* key : {"isReady", "isExecuting", "isFinished"}) {
            std::string name(key);
            observations.push_back(
                operation.observe(key, pf::ObservingOptions::Prior, [this, name](const pf::KeyValueChange& change) {
                    // With the Prior option the block runs twice per change, once before and once
                    // after it. Nested changes therefore show as nested pairs, such as will:A,
                    // will:B, did:B, did:A.
                    std::lock_guard lock(mutex);
                    events.push_back((change.isPrior ? "will:" : "did:") + name);
                }));
        }
    }
    std::vector<std::string> taken() {
        std::lock_guard lock(mutex);
        // Leaves the list empty, so each check sees only what was announced since the one before
        // it.
        return std::exchange(events, {});
    }
};

// What the handlers of a request received, and on which thread.
struct Outcome {
    std::shared_ptr<pf::Image> image;
    std::shared_ptr<const QVImageMetadata> metadata;
    std::optional<pf::Error> error;
    // Both handlers count here. A value of 1 therefore means that exactly one of success and
    // failure ran, and a value of 2 catches a double answer of either kind.
    int calls = 0;
    bool onMainThread = false;
};

std::shared_ptr<Outcome> attach(QVImageRequestOperation& operation) {
    // Held by the two handlers as well as by the caller, so an answer that arrives after the test
    // has returned early still writes into a living object.
    auto outcome = std::make_shared<Outcome>();
    operation.setCompletionBlockWithSuccess(
        [outcome](std::shared_ptr<pf::Image> image, std::shared_ptr<const QVImageMetadata> metadata) {
            outcome->image = std::move(image);
            outcome->metadata = std::move(metadata);
            outcome->onMainThread = pf::RunLoop::isMainThread();
            ++outcome->calls;
        },
        [outcome](const pf::Error& error) {
            outcome->error = error;
            outcome->onMainThread = pf::RunLoop::isMainThread();
            ++outcome->calls;
        });
    return outcome;
}

bool waitFor(const std::shared_ptr<Outcome>& outcome) {
    // Runs the main loop on the calling thread, because the handlers are delivered there and a
    // plain blocking wait would keep them from running. After 20 seconds without an answer it
    // gives up and returns false.
    const bool answered = pf::RunLoop::main()->runUntil([&] { return outcome->calls > 0; }, 20);
    // A second answer would come right behind the first.
    pf::RunLoop::main()->runUntil([] { return false; }, 0.05);
    return answered;
}

// Mean absolute difference of two RGB(A) images of the same size, over the colour channels.
double meanDifference(const cv::Mat& rgba, const cv::Mat& bgr) {
    cv::Mat rgb;
    // Drops alpha and puts the channels in the BGR order that imread produces, so the subtraction
    // compares blue with blue. The two images must have the same size, otherwise absdiff throws.
    cv::cvtColor(rgba, rgb, cv::COLOR_RGBA2BGR);
    cv::Mat difference;
    cv::absdiff(rgb, bgr, difference);
    const cv::Scalar mean = cv::mean(difference);
    // The result is in levels of 0 to 255: channel means of 3, 6 and 0 give 3. The fourth element
    // of the scalar is left out because the difference has three channels.
    return (mean[0] + mean[1] + mean[2]) / 3;
}

std::shared_ptr<QVFilePath> photoPath(const std::string& name) {
    return QVFilePath::filePathWithPath(qvtest::fixturePath("photos/" + name).string());
}

// The block here never finishes the operation, so the executing state lasts until the test ends it
// by hand, and each step can be checked alone.
TEST(QVAssetOperationTest, StatesMoveOnlyForwardAndAnnounceBothKeys) {
    auto operation = std::make_shared<BlockAssetOperation>();
    EXPECT_TRUE(operation->isReady());
    EXPECT_FALSE(operation->isExecuting());
    EXPECT_FALSE(operation->isFinished());
    EXPECT_FALSE(operation->isCancelled());

    Announcements announced(*operation);
    // Finishing an operation that never started (and was not cancelled) does nothing.
    operation->finish();
    EXPECT_EQ(operation->state(), QVAssetOperation::Ready);
    EXPECT_TRUE(announced.taken().empty());

    std::atomic<bool> worked{false};
    operation->work = [&](BlockAssetOperation&) { worked = true; };
    operation->start();
    // Read straight after start(), with no waiting: the state has changed by the time start()
    // returns, whenever the work itself gets to run. The change of isReady is nested inside that
    // of isExecuting.
    EXPECT_EQ(announced.taken(),
              (std::vector<std::string>{"will:isExecuting", "will:isReady", "did:isReady", "did:isExecuting"}));
    EXPECT_TRUE(operation->isExecuting());
    EXPECT_FALSE(operation->isReady());
    // Needed before runs and ranOn are read, since start() only hands the work over to another
    // thread.
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return worked.load(); }, 10));
    EXPECT_EQ(operation->runs.load(), 1);
    EXPECT_NE(operation->ranOn, std::this_thread::get_id());

    // Back to ready is refused, and so is setting the current state again.
    operation->setState(QVAssetOperation::Ready);
    // The line above asks for a step back and this one for no step at all. Neither may announce
    // anything, or observers would see a change that did not happen.
    operation->setState(QVAssetOperation::Executing);
    EXPECT_TRUE(announced.taken().empty());
    EXPECT_TRUE(operation->isExecuting());

    int completions = 0;
    // The completion block may be set while the operation is executing, as long as it is there
    // before finish().
    operation->setCompletionBlock([&] { ++completions; });
    operation->finish();
    // The second finish() finds the operation finished already: it adds no events to the list
    // below and does not run the completion block again.
    operation->finish();
    EXPECT_EQ(announced.taken(),
              (std::vector<std::string>{"will:isFinished", "will:isExecuting", "did:isExecuting", "did:isFinished"}));
    EXPECT_TRUE(operation->isFinished());
    EXPECT_EQ(completions, 1);

    // Cancelling a finished operation leaves its flag alone.
    operation->cancel();
    EXPECT_FALSE(operation->isCancelled());
}

// Cancelling only marks the operation. It stays ready until it is started, and the start then
// takes it directly to finished, which is what lets a queue or a waiting caller get past it.
TEST(QVAssetOperationTest, ACancelledOperationFinishesOnStartWithoutRunning) {
    auto operation = std::make_shared<BlockAssetOperation>();
    int completions = 0;
    operation->setCompletionBlock([&] { ++completions; });
    operation->cancel();
    // A repeated cancel must change nothing, which the single completion further down confirms.
    operation->cancel();
    EXPECT_TRUE(operation->isCancelled());
    EXPECT_EQ(operation->state(), QVAssetOperation::Ready);

    Announcements announced(*operation);
    operation->start();
    // No isExecuting pair appears, because that value is false before and after. isReady does
    // appear, since it goes from true to false although no work is run.
    EXPECT_EQ(announced.taken(),
              (std::vector<std::string>{"will:isFinished", "will:isReady", "did:isReady", "did:isFinished"}));
    EXPECT_TRUE(operation->isFinished());
    EXPECT_EQ(completions, 1);
    // Gives wrongly queued work a short time to show itself; without the pause the count could
    // still be 0 merely because the work had not begun.
    pf::RunLoop::main()->runUntil([] { return false; }, 0.05);
    EXPECT_EQ(operation->runs.load(), 0);
}

TEST(QVAssetOperationTest, TheBaseWorkIsAbstract) {
    BlockAssetOperation operation;
    // The complete message is compared, so a change in its wording, class name or method name
    // fails the test.
    const std::string reason =
        gputest::reasonOf<MVInternalInconsistencyException>([&] { operation.runAbstractWork(); });
    EXPECT_EQ(reason,
              "-[QVAssetOperation startAssetOperation] is an abstract method and should be implemented in a subclass.");
}

// A block operation that says it is a network operation.
class NetworkBlockOperation : public BlockAssetOperation {
public:
    bool isNetworkOperation() const override { return true; }
};

TEST(QVAssetOperationTest, NetworkOperationsRunOnTheOneNetworkThreadAndOthersOnTheAssetQueue) {
    auto first = std::make_shared<NetworkBlockOperation>();
    auto second = std::make_shared<NetworkBlockOperation>();
    auto ordinary = std::make_shared<BlockAssetOperation>();
    // Filled in on the worker threads and read by the test only after each operation has been
    // waited for.
    std::shared_ptr<pf::RunLoop> firstLoop, secondLoop, ordinaryLoop;
    first->work = [&](BlockAssetOperation& self) {
        // Recorded before finish(), because finishing releases the waiting test, which reads the
        // loop right afterwards.
        firstLoop = pf::RunLoop::current();
        self.finish();
    };
    second->work = [&](BlockAssetOperation& self) {
        secondLoop = pf::RunLoop::current();
        // Finished later, from another thread, as a network reply would; that thread holds the
        // operation, which it still uses after the waiting test has seen it finish.
        std::thread([held = self.shared_from_this()] {
            std::static_pointer_cast<BlockAssetOperation>(held)->finish();
        }).detach();
    };
    ordinary->work = [&](BlockAssetOperation& self) {
        ordinaryLoop = pf::RunLoop::current();
        self.finish();
    };
    // The casts give the braced list one element type. The three are started before any is waited
    // for, so the two network operations are under way together rather than one after the other.
    for (auto& operation : {std::static_pointer_cast<BlockAssetOperation>(first),
                            std::static_pointer_cast<BlockAssetOperation>(second), ordinary})
        operation->start();
    for (auto& operation : {std::static_pointer_cast<BlockAssetOperation>(first),
                            std::static_pointer_cast<BlockAssetOperation>(second), ordinary})
        operation->waitUntilFinished();
    EXPECT_EQ(first->runs.load(), 1);
    EXPECT_EQ(second->runs.load(), 1);
    // Equal thread ids show that the two network operations shared a thread. The comparisons with
    // networkThread() below show that it was the dedicated one, which equal ids alone would not.
    EXPECT_EQ(first->ranOn, second->ranOn);
    EXPECT_NE(first->ranOn, std::this_thread::get_id());
    EXPECT_EQ(firstLoop, QVAssetOperation::networkThread());
    EXPECT_EQ(secondLoop, QVAssetOperation::networkThread());
    EXPECT_NE(ordinary->ranOn, first->ranOn);
    EXPECT_NE(ordinaryLoop, QVAssetOperation::networkThread());
}

TEST(QVAssetOperationTest, TheManagersNamedQueueRunsAnImageRequestAddedToIt) {
    const auto& queue = QVAssetOperationManager::operationQueue();
    // Repeated calls must return the same queue object; otherwise the waits below could watch a
    // queue that never held the operations.
    EXPECT_EQ(queue, QVAssetOperationManager::operationQueue());
    EXPECT_EQ(queue->name(), "com.quarvel.Quarvel.AssetOperation");
    EXPECT_EQ(queue->maxConcurrentOperationCount(), pf::OperationQueue::DefaultMaxConcurrentOperationCount);

    // Zero for both the largest side and the pixel budget means no limit, so the image is expected
    // at the full size of the reference.
    auto operation = std::make_shared<QVFileImageRequestOperation>(
        photoPath("fruits.jpg"), std::make_shared<QVImageRequestSizeConstrainedParameters>(0, 0));
    auto outcome = attach(*operation);
    // There is no start() here: the queue starts what is added to it.
    QVAssetOperationManager::addOperation(operation);
    // Runs the main loop first, since the answer is delivered there. The wait on the queue further
    // down does not replace it.
    ASSERT_TRUE(waitFor(outcome));
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_FALSE(outcome->error);
    ASSERT_TRUE(outcome->image);
    const cv::Mat reference = cv::imread(qvtest::fixturePath("photos/fruits.jpg").string());
    EXPECT_EQ(outcome->image->mat().cols, reference.cols);
    EXPECT_EQ(outcome->image->mat().rows, reference.rows);
    // The answer says nothing about whether the queue has let go of the operation, so the queue is
    // drained before the finished state is read.
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(operation->isFinished());
    // A dependency holds an asset operation back like any other.
    auto first = std::make_shared<BlockAssetOperation>();
    auto then = std::make_shared<BlockAssetOperation>();
    std::atomic<bool> firstDone{false}, orderKept{false};
    first->work = [&](BlockAssetOperation& self) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // widens the window a held-back run would fall in
        firstDone = true;
        self.finish();
    };
    then->work = [&](BlockAssetOperation& self) {
        // Samples whether the first block had got past its sleep. If the dependency were ignored,
        // this would most likely run within those 20 milliseconds and record false.
        orderKept = firstDone.load();
        self.finish();
    };
    then->addDependency(first);
    // The dependent operation is added first on purpose. Plain order of arrival would run it
    // first, so only the dependency can produce the expected order.
    QVAssetOperationManager::addOperation(then);
    QVAssetOperationManager::addOperation(first);
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(orderKept);
    // An operation runs once. Adding one that has already been through the queue is refused with
    // an exception rather than passed over in silence.
    EXPECT_THROW(QVAssetOperationManager::addOperation(then), std::logic_error);
}

TEST(QVImageRequestOperationTest, TheFailureHandlerRunsWhenAnErrorIsSetAndOnlyOnce) {
    struct Case {
        bool fail;
        bool cancelFirst;
    };
    // The three cases are a plain success, a file that does not exist and a cancel before the
    // start. The cancelled case uses a readable file, so the cancel is the only possible source of
    // its error.
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(testing::Message() << "fail " << c.fail << " cancel " << c.cancelFirst);
        auto operation = std::make_shared<QVFileImageRequestOperation>(
            c.fail ? QVFilePath::filePathWithPath("/nonexistent/none.jpg") : photoPath("fruits.jpg"),
            std::make_shared<QVImageRequestSizeConstrainedParameters>(0, 0));
        auto outcome = attach(*operation);
        if (c.cancelFirst) operation->cancel();
        operation->start();
        ASSERT_TRUE(waitFor(outcome));
        EXPECT_EQ(outcome->calls, 1);
        // The work runs on another thread, yet success, failure and cancellation must each be
        // answered on the main one.
        EXPECT_TRUE(outcome->onMainThread);
        if (c.cancelFirst) {
            ASSERT_TRUE(outcome->error);
            EXPECT_EQ(outcome->error->code(), QVErrorCodeCancelled);
        } else if (c.fail) {
            ASSERT_TRUE(outcome->error);
            // A missing file counts as a decoding failure. A path that cannot be resolved at all
            // gets the loading failure code instead, as a later test shows.
            EXPECT_EQ(outcome->error->code(), QVErrorCodeImageDecodingFailed);
        } else {
            EXPECT_FALSE(outcome->error);
            ASSERT_TRUE(outcome->image);
        }
    }
}

// A request that reports its progress in many small steps, as a decoder does every few rows, and
// then succeeds with a small image.
class SteppingRequest : public QVImageRequestOperation {
public:
    // Read by the work on another thread, so a test that changes it must do so before the start.
    int steps = 300;

protected:
    void startAssetOperation() override {
        // Counts from 1 up to and including steps, so the last fraction is steps / steps, exactly
        // 1.0. With 40 steps the first one is 0.025.
        for (int i = 1; i <= steps; ++i) reportProgress(double(i) / steps);
        auto image = pf::Image::withMat(cv::Mat(2, 2, CV_8UC4, cv::Scalar::all(255)));
        // Set before finish(), because finishing ends the request and its result has to be in
        // place by then. Had the image not been made, null would be set instead.
        setImage(image ? *image : nullptr);
        finish();
    }
};

// Progress that comes faster than the main queue runs waits there as one call with the latest
// fraction, never as a backlog of stale ones ahead of the result; a main queue that keeps up
// sees the fractions rise to the end. Either way every progress call comes before the success.
TEST(QVImageRequestOperationTest, ProgressWaitsAsOneCallWithTheLatestFractionAheadOfTheResult) {
    for (bool mainQueueBusy : {true, false}) {
        SCOPED_TRACE(mainQueueBusy ? "main queue held while the request works" : "main queue running");
        auto operation = std::make_shared<SteppingRequest>();
        std::vector<double> fractions;
        bool progressAfterResult = false;
        auto outcome = attach(*operation);
        // The block uses the test's locals without a lock, as it runs on the main thread inside
        // waitFor, the same thread that reads them afterwards.
        operation->setProgressBlock([&](double fraction) {
            fractions.push_back(fraction);
            progressAfterResult = progressAfterResult || outcome->calls > 0;
        });
        if (mainQueueBusy) {
            // The request does all its work while the main thread is busy elsewhere.
            operation->start();
            operation->waitUntilFinished();  // the request's own signal; the main queue stays unrun
            ASSERT_TRUE(operation->isFinished());
        } else {
            // Set between construction and start, while no other thread is reading it yet.
            operation->steps = 40;
            operation->start();
        }
        ASSERT_TRUE(waitFor(outcome));
        ASSERT_TRUE(outcome->image);
        EXPECT_FALSE(progressAfterResult);
        ASSERT_FALSE(fractions.empty());
        // An exact comparison works here because the final fraction is a number divided by itself.
        EXPECT_EQ(fractions.back(), 1.0);
        // Equal neighbours pass as well. The number of calls is left open when the main queue is
        // running, since timing decides how many fractions are merged; only the held case fixes it
        // at one.
        EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
        if (mainQueueBusy) {
            EXPECT_EQ(fractions.size(), 1u) << "stale fractions queued behind each other";
        }
    }
}

TEST(QVFileImageRequestTest, AFileWithinTheLimitsLoadsWholeAndAReducedOneMatchesAnAreaResize) {
    const fs::path file = qvtest::fixturePath("photos/leuvenA.jpg");
    const cv::Mat reference = cv::imread(file.string(), cv::IMREAD_COLOR);
    ASSERT_FALSE(reference.empty());

    auto asset = QVFileAsset::assetWithFilePath(photoPath("leuvenA.jpg"));
    // Within both limits: the whole file with its metadata.
    {
        auto outcome = std::make_shared<Outcome>();
        // The handlers go in through the asset's own call here, so attach() is not used. No
        // failure handler is given: a failing load would count no call, and waitFor would return
        // false after its 20 seconds.
        auto operation = asset->imageWithMaximalDimension(
            4096, 50'000'000,
            [outcome](std::shared_ptr<pf::Image> image, std::shared_ptr<const QVImageMetadata> metadata) {
                outcome->image = image;
                outcome->metadata = metadata;
                ++outcome->calls;
            },
            nullptr);
        EXPECT_FALSE(operation->isExecuting());  // handed out unstarted
        operation->start();
        ASSERT_TRUE(waitFor(outcome));
        ASSERT_TRUE(outcome->image);
        EXPECT_EQ(outcome->image->pixelWidth(), reference.cols);
        EXPECT_EQ(outcome->image->pixelHeight(), reference.rows);
        ASSERT_TRUE(outcome->metadata);
        EXPECT_EQ(outcome->metadata->size().width, reference.cols);
        // Both sides come from a JPEG decoder, so the bound allows an average of less than one
        // level instead of asking for equal bytes.
        EXPECT_LT(meanDifference(outcome->image->uprightMat(), reference), 1.0);
    }
    // A largest side and a budget: the size rule's output, with the picture of an area resize.
    {
        // The expected size is taken from the size rule itself rather than written out, so this
        // test checks that the request obeys the rule and leaves the rule's arithmetic to its own
        // class.
        const QVImageRequestSizeConstrainedParameters rule(400, 100'000);
        const auto expected = rule.outputSizeForImageSize(cv::Size2d(reference.cols, reference.rows));
        ASSERT_TRUE(expected.ok());
        auto outcome = std::make_shared<Outcome>();
        auto operation = asset->imageWithMaximalDimension(
            400, 100'000,
            [outcome](std::shared_ptr<pf::Image> image, std::shared_ptr<const QVImageMetadata> metadata) {
                outcome->image = image;
                outcome->metadata = metadata;
                ++outcome->calls;
            },
            nullptr);
        operation->start();
        ASSERT_TRUE(waitFor(outcome));
        ASSERT_TRUE(outcome->image);
        EXPECT_EQ(outcome->image->pixelWidth(), expected->width);
        EXPECT_EQ(outcome->image->pixelHeight(), expected->height);
        // Widened to 64 bits before multiplying, so the product cannot overflow an int. It
        // confirms that the budget is respected as well as the largest side.
        EXPECT_LE(static_cast<std::uint64_t>(expected->width) * expected->height, 100'000u);
        cv::Mat scaled;
        cv::resize(reference, scaled, *expected, 0, 0, cv::INTER_AREA);
        // A wider bound than the 1.0 for the unreduced image, since two ways of reducing a picture
        // need not filter and round alike. A shifted or wrongly cropped picture would normally
        // still exceed it.
        EXPECT_LT(meanDifference(outcome->image->uprightMat(), scaled), 6.0);
        // The metadata still describes the file.
        EXPECT_EQ(outcome->metadata->size().width, reference.cols);
    }
}

TEST(QVFileImageRequestTest, AThumbnailIsFilledAndCutFromTheCentre) {
    const fs::path file = qvtest::fixturePath("photos/building.jpg");
    const cv::Mat reference = cv::imread(file.string(), cv::IMREAD_COLOR);  // 868 x 600
    auto asset = QVFileAsset::assetWithFilePath(photoPath("building.jpg"));
    auto outcome = std::make_shared<Outcome>();
    auto operation = asset->thumbnailImageWithSize(
        pf::Size{150, 150},
        [outcome](std::shared_ptr<pf::Image> image, std::shared_ptr<const QVImageMetadata> metadata) {
            outcome->image = image;
            outcome->metadata = metadata;
            ++outcome->calls;
        },
        nullptr);
    operation->start();
    ASSERT_TRUE(waitFor(outcome));
    ASSERT_TRUE(outcome->image);
    EXPECT_EQ(outcome->image->pixelWidth(), 150);
    EXPECT_EQ(outcome->image->pixelHeight(), 150);
    ASSERT_TRUE(outcome->metadata);
    EXPECT_EQ(outcome->metadata->size().height, reference.rows);
    // The shorter side brought to 150 (868 x 600 -> 217 x 150), then the centre cut out.
    cv::Mat filled;
    // The scale is the larger of 150 / 868 and 150 / 600, which is 0.25. The width becomes 868 x
    // 0.25 = 217 and the height exactly 150, so the square is covered with no gap.
    cv::resize(reference, filled, cv::Size(217, 150), 0, 0, cv::INTER_AREA);
    // The surplus width is 217 - 150 = 67, and half of it rounded down is 33. Nothing is cut off
    // the height.
    const cv::Mat centre = filled(cv::Rect(33, 0, 150, 150));
    EXPECT_LT(meanDifference(outcome->image->uprightMat(), centre), 6.0);
}

// A loader that counts its loads, and throws what OpenCV throws when asked to.
class CountingImageLoader : public MVImageLoader {
public:
    // Mutable because the overridden method is const, and atomic because the request calls it from
    // its own thread while the test reads it from the main one.
    mutable std::atomic<int> loads{0};
    bool throws = false;
    std::shared_ptr<pf::Image> imageWithFileData(const std::string& path, const pf::Data& bytes) const override {
        // Counted before the throw, so a decode that fails still shows as one attempt.
        ++loads;
        if (throws) throw cv::Exception(cv::Error::StsNoMem, "out of memory", "decode", __FILE__, __LINE__);
        return MVImageLoader::imageWithFileData(path, bytes);
    }
};

TEST(QVFileImageRequestTest, ACancelledRequestStopsBeforeItsDecodeAndKeepsNoImage) {
    auto operation = std::make_shared<QVFileImageRequestOperation>(
        photoPath("fruits.jpg"), std::make_shared<QVImageRequestSizeConstrainedParameters>(0, 0));
    auto loader = std::make_shared<CountingImageLoader>();
    // Must be in place before the start, when the request may begin to use its loader.
    operation->setImageLoader(loader);
    auto outcome = attach(*operation);
    // The work is queued but not begun when the caller cancels.
    QVAssetOperation::operationQueue()->suspend();
    operation->start();
    // Executing means started, not that the work is running: the queue is still suspended at this
    // point.
    EXPECT_TRUE(operation->isExecuting());
    operation->cancel();
    // The queue is reached through a static call and shared with other operations, so leaving it
    // suspended would hold up the tests that follow as well.
    QVAssetOperation::operationQueue()->resume();
    ASSERT_TRUE(waitFor(outcome));
    EXPECT_EQ(outcome->calls, 1);
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->code(), QVErrorCodeCancelled);
    EXPECT_TRUE(operation->isFinished());
    // Zero loads show that the cancel was noticed before the decoder was called, rather than the
    // decoded image being thrown away afterwards.
    EXPECT_EQ(loader->loads.load(), 0);
    EXPECT_FALSE(operation->image());
}

TEST(QVFileImageRequestTest, AnExceptionFromTheDecoderBecomesTheRequestsFailure) {
    auto operation = std::make_shared<QVFileImageRequestOperation>(
        photoPath("fruits.jpg"), std::make_shared<QVImageRequestSizeConstrainedParameters>(0, 0));
    auto loader = std::make_shared<CountingImageLoader>();
    loader->throws = true;
    operation->setImageLoader(loader);
    auto outcome = attach(*operation);
    operation->start();
    ASSERT_TRUE(waitFor(outcome));
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_EQ(loader->loads.load(), 1);
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->domain(), QVErrorDomain);
    EXPECT_EQ(outcome->error->code(), QVErrorCodeLoadingFailed);
    // Searched for as a part of the text, because cv::Exception wraps the message in its own
    // formatting with file, line and function.
    EXPECT_NE(outcome->error->userInfo()[QVInternalErrorMessageKey].string().find("out of memory"), std::string::npos);
    EXPECT_TRUE(operation->isFinished());
    // The asset queue still runs work afterwards.
    auto next = std::make_shared<BlockAssetOperation>();
    // An exception that escaped on the queue's thread would normally end the process, and a stuck
    // queue would hang the wait below. This operation passing through rules out both.
    next->work = [](BlockAssetOperation& self) { self.finish(); };
    next->start();
    next->waitUntilFinished();
    EXPECT_EQ(next->runs.load(), 1);
}

TEST(QVFileImageRequestTest, AMissingOrUnreadableFileFails) {
    qvtest::TemporaryDirectory folder;
    const fs::path garbage = folder.path() / "garbage.jpg";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the request reads it.
    std::ofstream(garbage) << "not an image at all";
    for (const fs::path& file : {folder.path() / "missing.jpg", garbage}) {
        SCOPED_TRACE(file.string());
        auto operation = std::make_shared<QVFileImageRequestOperation>(
            QVFilePath::filePathWithPath(file.string()),
            std::make_shared<QVImageRequestThumbnailParameters>(pf::Size{50, 50}));
        auto outcome = attach(*operation);
        operation->start();
        ASSERT_TRUE(waitFor(outcome));
        ASSERT_TRUE(outcome->error);
        // Only the domain is checked for these two files, so the test leaves open which code each
        // of them gets.
        EXPECT_EQ(outcome->error->domain(), QVErrorDomain);
        EXPECT_FALSE(outcome->image);
    }
    // A path that leaves its folder resolves to nothing and names itself as the failing item.
    auto escaping = QVFilePath::filePathWithPrefixPathType(QVFilePath::Documents, "../outside.jpg");
    auto operation = std::make_shared<QVFileImageRequestOperation>(
        escaping, std::make_shared<QVImageRequestSizeConstrainedParameters>(0, 0));
    auto outcome = attach(*operation);
    operation->start();
    ASSERT_TRUE(waitFor(outcome));
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->code(), QVErrorCodeLoadingFailed);
    auto item = outcome->error->userInfo()[QVFailingItemKey].asObject();
    // Compares the objects, not their text: the error must carry the very path that was handed to
    // the request.
    EXPECT_EQ(item.get(), escaping.get());
}

// Projects: the edited image comes from the undo stack, the unedited one from the source asset.
class QVProjectImageRequestTest : public gputest::GPUTest3 {
protected:
    void SetUp() override {
        GPUTest3::SetUp();
        // Set before a test creates its project, so that what the project stores under the app's
        // folders lands in the temporary directory.
        pf::AppFolders::setRootOverride(root.path());
    }
    void TearDown() override {
        // Lifted while the directory still exists: root is a member and is destroyed only after
        // TearDown has returned.
        pf::AppFolders::setRootOverride(std::nullopt);
        GPUTest3::TearDown();
    }
    std::shared_ptr<QVProject> projectOf(const std::string& photo) {
        return QVProject::initWithSourceAsset(QVFileAsset::assetWithFilePath(photoPath(photo)));
    }
    // Pushes a 300 x 200 gradient whose metadata records its size (and an orientation that the
    // stored, upright image no longer has).
    void pushGradient(QVProject& project, bool recordSize = true) {
        // Rows come before columns, so this is 300 wide and 200 high. Red grows with x from 0 at
        // column 0 to 255 at column 299, and green equals the row, at most 199, so both fit in a
        // byte. A pixel's colour thus tells where in the picture it came from.
        cv::Mat pixels(200, 300, CV_8UC4);
        for (int y = 0; y < pixels.rows; ++y)
            for (int x = 0; x < pixels.cols; ++x) pixels.at<cv::Vec4b>(y, x) = cv::Vec4b(x * 255 / 299, y, 90, 255);
        gradient = pixels;
        auto texture =
            MVTexture::textureWithSize(cv::Size2d(300, 200), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), true);
        texture->load(pixels);
        auto metadata = QVMutableImageMetadata::metadata();
        // Leaving the size out gives a step whose dimensions the request cannot learn from the
        // metadata, which a later test relies on.
        if (recordSize) metadata->setSize(pf::Size{300, 200});
        pf::Value data = metadata->data();
        data.mutableDictionary().set(pf::Value("Orientation"), pf::Value(1));
        // The first step is the unedited picture; the second makes an edit.
        ASSERT_TRUE(project.pushEdit(texture, std::nullopt, data).ok());
        ASSERT_TRUE(project.pushEdit(texture, std::string("Gradient"), data).ok());
        // A failed ASSERT leaves only this helper, not the test that called it. The helper returns
        // void because ASSERT needs that.
        ASSERT_TRUE(project.hasEdits());
    }
    // Works on requests created with null handlers, because attach() puts its own in place before
    // the start. It returns a value, so it can only EXPECT the answer; after a timeout the caller
    // gets an Outcome with nothing filled in.
    std::shared_ptr<Outcome> run(const std::shared_ptr<QVImageRequestOperation>& operation) {
        auto outcome = attach(*operation);
        operation->start();
        EXPECT_TRUE(waitFor(outcome));
        return outcome;
    }

    qvtest::TemporaryDirectory root;
    cv::Mat gradient;
};

// Parameters of a kind the project does not know, answering either way for thumbnails.
class ThirdParameters : public QVImageRequestParameters {
public:
    explicit ThirdParameters(bool thumbnail) : thumbnail_(thumbnail) {}
    pf::Result<cv::Size> outputSizeForImageSize(cv::Size2d size) const override {
        // Halves each side, dropping fractions, so 300 x 200 becomes 150 x 100. That size is easy
        // to recognise when these parameters are the ones in force.
        return cv::Size(static_cast<int>(size.width) / 2, static_cast<int>(size.height) / 2);
    }
    bool fetchThumbnail() const override { return thumbnail_; }

private:
    bool thumbnail_;
};

TEST_F(QVProjectImageRequestTest, AnEditedProjectGivesItsEditedImageAtTheRequestedSize) {
    auto project = projectOf("fruits.jpg");
    pushGradient(*project);

    // The whole edited image, with the orientation cleared from its metadata.
    auto whole = run(project->imageWithMaximalDimension(0, 0, nullptr, nullptr));
    // The streamed description is evaluated only if the assertion fails, and then there is an
    // error to read. With no failure the empty optional is not touched.
    ASSERT_FALSE(whole->error) << whole->error->debugDescription();
    ASSERT_TRUE(whole->image);
    EXPECT_EQ(whole->image->pixelWidth(), 300);
    EXPECT_EQ(whole->image->pixelHeight(), 200);
    ASSERT_TRUE(whole->metadata);
    EXPECT_FALSE(whole->metadata->orientation());

    // Fitted for a full image, filled for a thumbnail.
    auto fitted = run(project->imageWithMaximalDimension(150, 0, nullptr, nullptr));
    ASSERT_TRUE(fitted->image);
    // The longest side goes from 300 to 150, a factor of 0.5, so the height follows from 200 to
    // 100. The zero budget adds no limit.
    EXPECT_EQ(fitted->image->pixelWidth(), 150);
    EXPECT_EQ(fitted->image->pixelHeight(), 100);
    auto thumbnail = run(project->thumbnailImageWithSize(pf::Size{80, 80}, nullptr, nullptr));
    ASSERT_TRUE(thumbnail->image);
    EXPECT_EQ(thumbnail->image->pixelWidth(), 80);
    EXPECT_EQ(thumbnail->image->pixelHeight(), 80);
    // The centre cut of the gradient: 300 x 200 filled to 120 x 80, columns 20 to 99, so red runs
    // from about x = 51 to x = 249 of the original.
    const cv::Mat shown = thumbnail->image->uprightMat();
    // Red at column 51 is 51 x 255 / 299, about 43. Had the whole picture been squeezed into the
    // square, the two edges would read near 0 and 255, far outside the tolerance of 12, so these
    // checks tell a cut from a distortion.
    EXPECT_NEAR(shown.at<cv::Vec4b>(40, 0)[0], 44, 12);
    EXPECT_NEAR(shown.at<cv::Vec4b>(40, 79)[0], 212, 12);

    // Any parameters do while there are edits.
    auto third = run(project->operationWithParameters(std::make_shared<ThirdParameters>(true), nullptr, nullptr));
    ASSERT_FALSE(third->error);
    // Half of 300, so the unknown parameters' own rule was applied to the edited image.
    EXPECT_EQ(third->image->pixelWidth(), 150);
}

TEST_F(QVProjectImageRequestTest, AStepWithoutARecordedSizeLoadsWhole) {
    auto project = projectOf("fruits.jpg");
    pushGradient(*project, false);
    auto outcome = run(project->thumbnailImageWithSize(pf::Size{40, 40}, nullptr, nullptr));
    ASSERT_TRUE(outcome->image);
    // A 40 x 40 thumbnail was asked for, but with no recorded size to reduce from, the image
    // arrives at its full width of 300. Callers must therefore accept an image larger than their
    // request.
    EXPECT_EQ(outcome->image->pixelWidth(), 300);
}

TEST_F(QVProjectImageRequestTest, AnUneditedProjectAsksItsSourceAndRefusesParametersOfAnotherKind) {
    auto project = projectOf("fruits.jpg");
    auto thumbnail = run(project->thumbnailImageWithSize(pf::Size{48, 48}, nullptr, nullptr));
    ASSERT_FALSE(thumbnail->error);
    ASSERT_TRUE(thumbnail->image);
    EXPECT_EQ(thumbnail->image->pixelWidth(), 48);
    EXPECT_EQ(thumbnail->image->pixelHeight(), 48);
    ASSERT_TRUE(thumbnail->metadata);
    // The metadata describes the source photo, 512 wide, and not the 48 pixel thumbnail.
    EXPECT_EQ(thumbnail->metadata->size().width, 512);

    // Progress set on the project request reaches the source's request.
    auto request = project->imageWithMaximalDimension(100, 0, nullptr, nullptr);
    // Set before run() starts the request, so it is there to be passed on to the source's request.
    request->setProgressBlock([](double) {});
    auto image = run(request);
    ASSERT_TRUE(image->image);
    EXPECT_EQ(image->image->pixelWidth(), 100);
    // The project hands its request out as the base type, and internalOperation() is reached
    // through the derived one.
    auto* projectRequest = dynamic_cast<QVProjectImageRequestOperation*>(request.get());
    ASSERT_NE(projectRequest, nullptr);
    // After a normal answer the source's request is still kept, unlike after a cancel, where the
    // last test finds it gone.
    ASSERT_TRUE(projectRequest->internalOperation());
    EXPECT_TRUE(projectRequest->internalOperation()->progress());

    struct Case {
        bool thumbnail;
        const char* message;
    };
    // The parameters' own answer about thumbnails selects the message, so each kind is tried once.
    // The same class was accepted above while the project had edits.
    for (const Case& c : {Case{true, "Requested thumbnail but given invalid parameter class"},
                          Case{false, "Requested image but given invalid parameter class"}}) {
        auto outcome =
            run(project->operationWithParameters(std::make_shared<ThirdParameters>(c.thumbnail), nullptr, nullptr));
        ASSERT_TRUE(outcome->error);
        EXPECT_EQ(outcome->error->code(), QVErrorCodeInvalidType);
        // asString() gives a null pointer when the value holds no string. The conditional turns
        // that into a failed comparison instead of a null dereference.
        EXPECT_EQ(outcome->error->userInfo()[QVInternalErrorMessageKey].asString() != nullptr
                      ? *outcome->error->userInfo()[QVInternalErrorMessageKey].asString()
                      : std::string(),
                  c.message);
    }
}

TEST_F(QVProjectImageRequestTest, CancellingAnUneditedProjectsRequestCancelsItsSourceRequest) {
    auto project = projectOf("leuvenA.jpg");
    auto request = std::dynamic_pointer_cast<QVProjectImageRequestOperation>(
        project->imageWithMaximalDimension(0, 0, nullptr, nullptr));
    ASSERT_TRUE(request);
    auto outcome = attach(*request);
    request->start();
    // Follows the start at once, before the main loop has had a turn, so no answer can have been
    // delivered yet.
    request->cancel();
    ASSERT_TRUE(waitFor(outcome));
    // The project's request and its source's request both end through the cancel, yet the caller
    // may hear of it only once.
    EXPECT_EQ(outcome->calls, 1);
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->code(), QVErrorCodeCancelled);
    // The source's request is let go on a cancel and is not kept for later inspection.
    EXPECT_FALSE(request->internalOperation());
    EXPECT_TRUE(request->isFinished());
}

}  // namespace QVImageRequestTests
}  // namespace
