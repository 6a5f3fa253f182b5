/*
 * Checks the steps and snapshots that a canvas's undo history is made of: which steps a clear
 * replaces, how it describes itself, what the snapshots accept when made or read, and how the
 * storage writes and returns texture copies. The step tests run without a GPU, while the snapshot
 * tests share a GPU fixture. The storage tests move the app's folders to a temporary root, push
 * snapshots with rising indexes and pop them newest first. They hold up one background stage,
 * either a file write or the GPU queue, to prove that pushes and pops behave while it is
 * unfinished.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <thread>

#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVKit/MVException.h"
#include "app/features/brushes/canvas/QVCanvasClearPlaybackStep.h"
#include "app/features/brushes/canvas/QVCanvasStrokePlaybackStep.h"
#include "app/features/brushes/canvas/QVCanvasSolidColorPlaybackSnapshot.h"
#include "app/features/brushes/canvas/QVCanvasTextureCopyPlaybackSnapshot.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/library/assets/QVFilePath.h"
#include "app/storage/playback/QVPlaybackSnapshotStorage.h"
#include "app/storage/playback/QVProcessorInputModelPlaybackStep.h"
#include "platform/foundation/AppFolders.h"
#include "platform/runtime/Injector.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/MVEngine/painting/PaintingTestSupport.h"
#include "tests/support/TestSupport.h"

namespace canvasplaybacktest {

// The mask's fill: a clear step of another colour, as a subclass answers it.
class FillStep : public QVCanvasClearPlaybackStep {
    PF_CLASS(FillStep, QVCanvasClearPlaybackStep)
public:
    // Only the getter is overridden, so a default-made FillStep needs no colour passed in and
    // still answers opaque white.
    MVVector4 clearColor() const override { return {1, 1, 1, 1}; }
};

}  // namespace canvasplaybacktest

using namespace canvasplaybacktest;

// Each pair is asked in both directions of the history and must give the same answer. A clear
// covers whatever the canvas held, so strokes and other clears give way to it, while a processor
// step is not canvas content and neither side may drop the other.
TEST(QVCanvasPlaybackStepTest, AClearReplacesEveryCanvasStepAndNothingElse) {
    auto clear = QVCanvasClearPlaybackStep::initWithColor({0.2f, 0.4f, 0.6f, 0.8f});
    auto fill = std::make_shared<FillStep>();
    auto stroke = std::make_shared<QVCanvasStrokePlaybackStep>();
    auto processor = std::make_shared<QVProcessorInputModelPlaybackStep>();
    struct Case {
        const char* name;
        // The question is put to `asked`, and `other` is the step that would be replaced. Swapping
        // them is a different case.
        std::shared_ptr<QVPlaybackStep> asked, other;
        bool replaces;
    };
    // The two fill rows show that the rule goes by the base type and not by the exact class: a
    // clear replaces a FillStep, and a FillStep replaces a clear. The last two rows ask the same
    // pair with the roles swapped.
    const Case cases[] = {
        {"clear of a clear", clear, QVCanvasClearPlaybackStep::initWithColor({0, 0, 0, 1}), true},
        {"clear of a fill", clear, fill, true},
        {"clear of a stroke", clear, stroke, true},
        {"fill of a clear", fill, clear, true},
        {"clear of a processor step", clear, processor, false},
        {"processor step of a clear", processor, clear, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.asked->shouldReplaceStepGoingForward(*c.other), c.replaces) << c.name;
        EXPECT_EQ(c.asked->shouldReplaceStepGoingBackward(*c.other), c.replaces) << c.name;
    }
}

// The description is put together from the localization table in force at each call, so a single
// step object answers Clear, then Leeren, then Clear again as the table is swapped underneath it.
TEST(QVCanvasPlaybackStepTest, AClearCostsNothingAndDescribesItselfInTheLanguageOfTheMoment) {
    // A step made without a colour clears to transparent black, all four components being 0.
    auto plain = std::make_shared<QVCanvasClearPlaybackStep>();
    EXPECT_EQ(plain->color().x, 0);
    EXPECT_EQ(plain->color().y, 0);
    EXPECT_EQ(plain->color().z, 0);
    EXPECT_EQ(plain->color().w, 0);
    EXPECT_EQ(plain->playbackCost(), 0);
    auto colored = QVCanvasClearPlaybackStep::initWithColor({0.25f, 0.5f, 0.75f, 1});
    EXPECT_EQ(colored->clearColor().y, 0.5f);
    EXPECT_EQ(std::make_shared<FillStep>()->clearColor().x, 1);
    EXPECT_EQ(colored->playbackCost(), 0);
    EXPECT_EQ(colored->playbackUndoDescription(), std::optional<std::string>("Undo: Clear"));
    EXPECT_EQ(colored->playbackRedoDescription(), std::optional<std::string>("Redo: Clear"));

    qvtest::TemporaryDirectory dir;
    // The table is looked up as a bundle resource, so the language folder has to exist first. An
    // ofstream does not create missing directories.
    std::filesystem::create_directories(dir.path() / "en.lproj");
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before the table below reads it.
    std::ofstream(dir.path() / "en.lproj" / "LocalizableFeatures.strings") << "\"Quarvel.Clear\" = \"Leeren\";\n";
    auto tables = pf::Injector::defaultInjector()->get<QVLocalizationTables>();
    // The tables object comes from the default injector and is shared with other tests, so the
    // table in use is kept here and put back at the end. The checks in between are EXPECTs, which
    // do not return early, so a failed one still reaches the restore.
    auto previous = tables->featuresTable();
    tables->setFeaturesTable(
        std::make_shared<QVLocalizationTable>(*pf::Bundle::atPath(dir.path()), "LocalizableFeatures"));
    // Asked again, not stored: a stored description does not win either.
    colored->setUndoDescription(std::string("Undo: stale"));
    // Only the word comes from the swapped table. The prefix stays the same, which gives "Undo: "
    // followed by "Leeren".
    EXPECT_EQ(colored->playbackUndoDescription(), std::optional<std::string>("Undo: Leeren"));
    EXPECT_EQ(colored->playbackRedoDescription(), std::optional<std::string>("Redo: Leeren"));
    tables->setFeaturesTable(previous);
    EXPECT_EQ(colored->playbackUndoDescription(), std::optional<std::string>("Undo: Clear"));
}

class QVCanvasPlaybackSnapshotTest : public gputest::GPUTest3 {};

// Bad input is reported in two ways. The factory methods throw MVInvalidArgumentException with a
// reason that names the trouble, while reading a stored dictionary returns a failed result with a
// description and does not throw.
TEST_F(QVCanvasPlaybackSnapshotTest, SnapshotsRefuseTheNullColourAndAMissingTextureWhenMadeAndWhenRead) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Transparent black is a real colour: four zeros are accepted and must not be taken for the
    // null vector.
    EXPECT_EQ(QVCanvasSolidColorPlaybackSnapshot::initWithSolidColor({0, 0, 0, 0})->solidColor().w, 0);
    // One real component is enough for a vector not to be null. Here y is 0.5 and the other three
    // are NaN, and they are kept as given.
    auto partial = QVCanvasSolidColorPlaybackSnapshot::initWithSolidColor({nan, 0.5f, nan, nan});
    EXPECT_EQ(partial->solidColor().y, 0.5f);
    // NaN compares unequal even to itself, so isnan is the way to check that it was kept.
    EXPECT_TRUE(std::isnan(partial->solidColor().x));
    EXPECT_CONTAINS(painttest::reasonOf<MVInvalidArgumentException>(
                        [&] { QVCanvasSolidColorPlaybackSnapshot::initWithSolidColor(MVVector4::null()); }),
                    "isNull");
    EXPECT_CONTAINS(painttest::reasonOf<MVInvalidArgumentException>(
                        [] { QVCanvasTextureCopyPlaybackSnapshot::initWithTexture(nullptr); }),
                    "texture");

    // Stored forms: whole ones come back as they were, damaged ones are errors.
    auto texture = MVMMTexture::makeWithImage(cv::Mat(3, 4, CV_8UC4, cv::Scalar(10, 20, 30, 40)));
    // cv::Mat takes rows before columns, so this texture is 4 wide and 3 high.
    auto copy = QVCanvasTextureCopyPlaybackSnapshot::initWithTexture(texture);
    auto read = qv_playbackObjectWithStoredDictionary<QVPlaybackSnapshot>(
        QVCanvasTextureCopyPlaybackSnapshot::staticClass(), copy->storedDictionary());
    ASSERT_TRUE(read.ok()) << read.error().debugDescription();
    // The comparison is between pointers: the stored dictionary carries the texture object itself,
    // and reading it back gives that same object and not a copy of its pixels.
    EXPECT_EQ(std::dynamic_pointer_cast<QVCanvasTextureCopyPlaybackSnapshot>(*read)->texture(), texture);
    auto textureless = qv_playbackObjectWithStoredDictionary<QVPlaybackSnapshot>(
        QVCanvasTextureCopyPlaybackSnapshot::staticClass(), pf::Dictionary{});
    ASSERT_FALSE(textureless.ok());
    EXPECT_CONTAINS(textureless.error().debugDescription(), "no texture");
    auto solid = qv_playbackObjectWithStoredDictionary<QVPlaybackSnapshot>(
        QVCanvasSolidColorPlaybackSnapshot::staticClass(), partial->storedDictionary());
    ASSERT_TRUE(solid.ok()) << solid.error().debugDescription();
    EXPECT_EQ(std::dynamic_pointer_cast<QVCanvasSolidColorPlaybackSnapshot>(*solid)->solidColor().y, 0.5f);
    // The key is present here but holds a null colour, so the reader has to check the value and
    // not merely that the key exists.
    auto colorless = qv_playbackObjectWithStoredDictionary<QVPlaybackSnapshot>(
        QVCanvasSolidColorPlaybackSnapshot::staticClass(),
        pf::Dictionary{{"solidColor", valueWithMVVector4(MVVector4::null())}});
    ASSERT_FALSE(colorless.ok());
    EXPECT_CONTAINS(colorless.error().debugDescription(), "no colour");
}

// The write for index 4 is stuck in a pipe while its push must return. Indexes 5 and 6 are then
// pushed normally, and the pops give 6 first and then 5 with its exact pixels.
TEST_F(QVCanvasPlaybackSnapshotTest, AStoredTextureCopyIsWrittenWithoutHoldingUpThePush) {
    qvtest::TemporaryDirectory root;
    // Set before the storage is made, because the storage's folder is given relative to Documents.
    pf::AppFolders::setRootOverride(root.path());
    // Three snapshots are pushed in this test, so the limit of 5 is never reached and none has to
    // be dropped for room.
    auto made = QVPlaybackSnapshotStorage::initWithMaxSnapshots(
        5, QVFilePath::filePathWithPrefixPathType(QVFilePath::Documents, "Canvas/snapshots"), true, true);
    ASSERT_TRUE(made.ok());
    auto storage = *made;
    const std::filesystem::path folder = *storage->folderPath()->path();
    cv::Mat pixels(300, 400, CV_8UC4);
    // The upper bound of randu is exclusive, so 256 gives the full range of 0 to 255.
    cv::randu(pixels, cv::Scalar::all(0), cv::Scalar::all(256));
    for (int y = 0; y < pixels.rows; ++y)
        for (int x = 0; x < pixels.cols; ++x) {
            cv::Vec4b& p = pixels.at<cv::Vec4b>(y, x);
            // Caps each colour channel at the pixel's alpha, as premultiplied pixels require. A
            // pixel of 200, 50, 90 with alpha 120 becomes 120, 50, 90 with alpha 120.
            for (int c = 0; c < 3; ++c) p[c] = std::min(p[c], p[3]);
        }
    auto texture = MVMMTexture::makeWithImage(pixels);
    texture->setUsingAlphaChannel(true);
    // Where the writer writes is a pipe nobody reads yet: the file cannot be finished before the
    // test reads it, so a push that waited for it would never return.
    const std::filesystem::path file = folder / "snapshot_4_texture.jpg";
    const std::string partial = file.string() + ".partial";
    // The pipe has to exist before the push, or the writer would create an ordinary file under
    // this name and finish at once.
    ASSERT_EQ(::mkfifo(partial.c_str(), 0644), 0);
    // Frees the writer in a destructor, so that it happens even when a failed ASSERT leaves the
    // block early. The shared pointer keeps the storage alive until then.
    struct Release {
        std::string pipe;
        std::shared_ptr<QVPlaybackSnapshotStorage> storage;
        ~Release() {
            // Opening a pipe for writing blocks until it has a reader. O_NONBLOCK lets this side
            // open at once, even if no writer has arrived yet.
            const int fd = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
            // The read end stays open until the writes are over, since a writer that came to a
            // pipe without a reader would block again.
            storage->waitForWrites();
            if (fd >= 0) ::close(fd);
        }
    };
    {
        Release release{partial, storage};
        ASSERT_TRUE(storage
                        ->pushSnapshot(QVPlaybackSnapshotWithIndex::snapshotWithIndex(
                            QVCanvasTextureCopyPlaybackSnapshot::initWithTexture(texture->clone()), 4))
                        .ok());
        // With the write held up, nothing may appear under the final name: a file there would look
        // complete to whoever reads it.
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_TRUE(std::filesystem::is_fifo(partial));
    }
    // The pipe took no pixels; the next snapshot's file is written in full and reads back exactly.
    ASSERT_TRUE(storage
                    ->pushSnapshot(QVPlaybackSnapshotWithIndex::snapshotWithIndex(
                        QVCanvasTextureCopyPlaybackSnapshot::initWithTexture(texture->clone()), 5))
                    .ok());
    // A snapshot on top makes index 5 an older one, so that its pop has to go through the file and
    // not the texture still in memory.
    ASSERT_TRUE(storage
                    ->pushSnapshot(QVPlaybackSnapshotWithIndex::snapshotWithIndex(
                        QVCanvasSolidColorPlaybackSnapshot::initWithSolidColor({1, 1, 1, 1}), 6))
                    .ok());
    storage->waitForWrites();
    // Despite the extension, what is in the file has to be lossless and keep alpha: the checks
    // below compare every pixel and the alpha flag.
    EXPECT_TRUE(std::filesystem::exists(folder / "snapshot_5_texture.jpg"));
    auto solid = storage->popSnapshot();
    // The result and the pointer inside it are both checked, because the next line dereferences
    // both.
    ASSERT_TRUE(solid.ok() && *solid);
    EXPECT_TRUE(std::dynamic_pointer_cast<QVCanvasSolidColorPlaybackSnapshot>((*solid)->snapshot()));
    auto popped = storage->popSnapshot();
    ASSERT_TRUE(popped.ok() && *popped) << (popped.ok() ? "" : popped.error().debugDescription());
    auto copy = std::dynamic_pointer_cast<QVCanvasTextureCopyPlaybackSnapshot>((*popped)->snapshot());
    ASSERT_TRUE(copy && copy->texture());
    EXPECT_TRUE(copy->texture()->usingAlphaChannel());
    EXPECT_TRUE(gputest::sameImages(copy->texture()->image(), pixels));
    // The storage goes before the override is lifted, while its folder is still under the app's
    // root. The temporary directory was declared first and is therefore destroyed last.
    storage.reset();
    pf::AppFolders::setRootOverride(std::nullopt);
}

namespace canvasplaybacktest {

// Makes the test's own queue the one that the injector hands to whoever asks for an MVGPUQueue.
// The pointer has to be set before the module is added, as configure binds what it holds at that
// moment.
class GPUQueueModule : public pf::InjectorModule {
public:
    std::shared_ptr<MVGPUQueue> queue;
    void configure() override { bind<MVGPUQueue>(queue); }
};

// A snapshot's texture is read back on the GPU queue of the canvas's share group. The queue is held
// by a block that waits for the test's word, so the read is still to come while the storage is
// used: the newest snapshot comes back from its texture, an older one waits for its read, and a
// storage that goes with a read still queued cancels it.
TEST_F(QVCanvasPlaybackSnapshotTest, ASnapshotReadOnTheGPUQueueHoldsTheCanvasPixelsWhateverTheOrder) {
    qvtest::TemporaryDirectory root;
    pf::AppFolders::setRootOverride(root.path());
    auto module = std::make_shared<GPUQueueModule>();
    module->queue = MVGPUQueue::make(context);
    pf::Injector::defaultInjector()->addModule(module);
    cv::Mat first(300, 400, CV_8UC4), second(300, 400, CV_8UC4);
    // The lower bound for alpha is 255 and the upper bound is exclusive, so every pixel is opaque
    // while the colours run from 0 to 255.
    cv::randu(first, cv::Scalar(0, 0, 0, 255), cv::Scalar::all(256));
    cv::randu(second, cv::Scalar(0, 0, 0, 255), cv::Scalar::all(256));
    auto canvas = MVMMTexture::makeWithImage(first);
    // Blocks the queue and returns the promise that frees it. Waiting for `started` makes sure
    // that the block is already running when the caller goes on. Both promises are shared because
    // the block runs on another thread and may outlast this call. The caller must fulfil the
    // returned promise exactly once.
    auto hold = [&] {
        auto released = std::make_shared<std::promise<void>>();
        auto started = std::make_shared<std::promise<void>>();
        auto startedFuture = started->get_future();
        module->queue->runAsync([released, started] {
            started->set_value();
            released->get_future().wait();
        });
        startedFuture.wait();
        return released;
    };
    // Each block below passes its own folder, so the snapshot files of one case are never found by
    // another.
    auto storageIn = [&](const std::string& folder) {
        return *QVPlaybackSnapshotStorage::initWithMaxSnapshots(
            5, QVFilePath::filePathWithPrefixPathType(QVFilePath::Documents, folder), true, true);
    };
    // The snapshot gets a clone, so loading other pixels into the canvas afterwards does not reach
    // it.
    auto push = [](QVPlaybackSnapshotStorage& storage, MVTexture& texture, std::uint64_t index) {
        return storage
            .pushSnapshot(QVPlaybackSnapshotWithIndex::snapshotWithIndex(
                QVCanvasTextureCopyPlaybackSnapshot::initWithTexture(texture.clone()), index))
            .ok();
    };
    // A failed pop, a null snapshot, another kind of snapshot or a missing texture all end as an
    // empty image, so the caller's comparison sees that instead of a null dereference.
    auto pixelsOf = [](const pf::Result<std::shared_ptr<QVPlaybackSnapshotWithIndex>>& popped) {
        if (!popped.ok() || !*popped) return cv::Mat();
        auto copy = std::dynamic_pointer_cast<QVCanvasTextureCopyPlaybackSnapshot>((*popped)->snapshot());
        return copy && copy->texture() ? copy->texture()->image() : cv::Mat();
    };

    {
        auto storage = storageIn("Canvas/order");
        auto released = hold();
        // Index 4 holds `first` and index 9 holds `second`. The indexes need to rise but not to be
        // consecutive.
        ASSERT_TRUE(push(*storage, *canvas, 4));
        canvas->load(second);
        ASSERT_TRUE(push(*storage, *canvas, 9));
        // The canvas changes after the pushes: the snapshots keep what it held at each.
        canvas->load(first);
        // The queue is still held here, so this pop would never return if it depended on the
        // queued read.
        EXPECT_TRUE(gputest::sameImages(pixelsOf(storage->popSnapshot()), second));
        // Released from another thread while this one may already wait for the read.
        std::thread releaser([released] { released->set_value(); });
        EXPECT_TRUE(gputest::sameImages(pixelsOf(storage->popSnapshot()), first));
        // A std::thread that is destroyed while still joinable ends the program, so it is joined
        // before the block closes.
        releaser.join();
        storage->waitForWrites();
    }
    {
        // Written to its file by way of the queue, then read back from the file.
        auto storage = storageIn("Canvas/file");
        ASSERT_TRUE(push(*storage, *canvas, 3));
        // Puts a newer snapshot above index 3, so that the texture is no longer the one served
        // from memory.
        ASSERT_TRUE(storage
                        ->pushSnapshot(QVPlaybackSnapshotWithIndex::snapshotWithIndex(
                            QVCanvasSolidColorPlaybackSnapshot::initWithSolidColor({1, 1, 1, 1}), 6))
                        .ok());
        storage->waitForWrites();
        ASSERT_TRUE(storage->popSnapshot().ok());
        // The expected image is `first` because that was the last one loaded into the canvas, in
        // the block above.
        EXPECT_TRUE(gputest::sameImages(pixelsOf(storage->popSnapshot()), first));
    }
    {
        auto storage = storageIn("Canvas/gone");
        auto released = hold();
        ASSERT_TRUE(push(*storage, *canvas, 2));
        // The read for index 2 is still queued behind the held block, so the storage goes away
        // before that read can run.
        storage.reset();
        released->set_value();
        // This empty block gets its turn after what was queued before it, so a read that still
        // touched the storage would do so inside this test and not in a later one.
        module->queue->runSyncIfNotPaused([] {});
    }
    // The default injector outlives the test, so a module left in it would hand this queue to
    // later tests.
    pf::Injector::defaultInjector()->removeModule(module);
    pf::AppFolders::setRootOverride(std::nullopt);
}

}  // namespace canvasplaybacktest
