/*
 * Tests the storage behind a playback history, from the managed folder on disk to the steps and
 * snapshots kept in such folders, plus the texts and the view that describe a step. The storage
 * fixtures point the app's folders at a temporary directory, so paths from documents() land there.
 * Letting go of a folder manager only queues the removal of its folder, so tests drain or destroy
 * the cleanup before they check that a folder has gone. The view tests use a manual clock and pump
 * the main run loop themselves, which makes fades and timers repeatable.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <thread>

#include "MVKit/MVException.h"
#include "app/foundation/localization/QVError.h"
#include "app/library/assets/QVFilePath.h"
#include "app/storage/playback/QVFlattenPlaybackStep.h"
#include "app/storage/playback/QVPlaybackDescriptionView.h"
#include "app/storage/playback/QVPlaybackDescriptions.h"
#include "app/storage/playback/QVPlaybackFolderCleanup.h"
#include "app/storage/playback/QVPlaybackSnapshotStorage.h"
#include "app/storage/playback/QVPlaybackStepStorage.h"
#include "app/storage/playback/QVPlaybackStorageFolderManager.h"
#include "app/foundation/utilities/QVWorkInFlight.h"
#include "platform/foundation/DispatchQueue.h"
#include "app/storage/undo/QVUndoStackImage.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/render/Layer.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {
namespace playback_storage_tests {

// A step with a plain value and an image that writes itself as a small file.
class NoteImage : public pf::Object, public QVUndoStackImageArchiving {
    PF_CLASS(NoteImage, pf::Object)
public:
    pf::Status archiveToFileWithPath(const std::string& path) override {
        std::ofstream(path) << "note";
        return {};
    }
};

// Has one plain value and one object property, so a partial read can be told from a full one: the
// number comes back while the picture stays null.
class NoteStep : public QVPlaybackStep {
    PF_CLASS(NoteStep, QVPlaybackStep)
public:
    PF_PROPERTY(std::int64_t, number, Number, 0)
    PF_PROPERTY(std::shared_ptr<pf::Object>, picture, Picture)
};

// Holds no texture, so the snapshot storage can be tested here on its order and bounds alone, with
// a fixture that sets up no GPU.
class NoteSnapshot : public QVPlaybackSnapshot {
    PF_CLASS(NoteSnapshot, QVPlaybackSnapshot)
public:
    PF_PROPERTY(std::int64_t, number, Number, 0)
};

// The texts are derived from the number, so a step read back can be checked against its index:
// number 3 must bring "undo 3" and "redo 3".
std::shared_ptr<NoteStep> noteStep(std::int64_t number, double cost = 0.5, bool withPicture = false) {
    auto step = std::make_shared<NoteStep>();
    step->setNumber(number);
    step->setCost(cost);
    step->setUndoDescription("undo " + std::to_string(number));
    step->setRedoDescription("redo " + std::to_string(number));
    if (withPicture) step->setPicture(std::make_shared<NoteImage>());
    return step;
}

std::shared_ptr<QVPlaybackSnapshotWithIndex> noteSnapshot(std::uint64_t index) {
    auto snapshot = std::make_shared<NoteSnapshot>();
    // Ten times the index, so that a test can tell the snapshot's own content from the index it is
    // stored under: index 9 carries 90.
    snapshot->setNumber(static_cast<std::int64_t>(index) * 10);
    return QVPlaybackSnapshotWithIndex::snapshotWithIndex(snapshot, index);
}

class QVPlaybackStorageTest : public ::testing::Test {
protected:
    // Both calls must come before a test builds a storage: the types are registered for reading
    // back, and the paths must already resolve inside the temporary directory.
    void SetUp() override {
        pf::registerClasses<NoteStep, NoteSnapshot, NoteImage, QVFlattenPlaybackStep>();
        pf::AppFolders::setRootOverride(root.path());
    }
    // The override is shared by the whole process. It is cleared while root still exists, so a
    // later test does not inherit a path to a deleted directory.
    void TearDown() override { pf::AppFolders::setRootOverride(std::nullopt); }
    std::shared_ptr<QVFilePath> documents(const std::string& suffix) {
        return QVFilePath::filePathWithPrefixPathType(QVFilePath::Documents, suffix);
    }
    // Lists one level only, so a folder counts as one name whatever it holds. A directory iterator
    // gives no fixed order, hence the sort before names are compared. A folder that does not exist
    // makes the iterator throw.
    static std::vector<std::string> files(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    qvtest::TemporaryDirectory root;
};

TEST_F(QVPlaybackStorageTest, FolderManagerCreatesMarksKeepsAndCleans) {
    const fs::path folder = *documents("A/B/C")->path();
    {
        auto manager = QVPlaybackStorageFolderManager::initWithPath(documents("A/B/C"), true, true);
        ASSERT_TRUE(manager.ok());
        EXPECT_TRUE(fs::is_directory(folder));
        // File systems without extended attributes cannot carry the mark; where a probe can, the
        // folder must carry it.
        const auto& files = *pf::FileManager::defaultManager();
        const fs::path probe = root.path() / "probe";
        std::ofstream(probe) << "x";
        auto probed = files.setExcludedFromBackup(probe, true);
        auto probeMarked = files.isExcludedFromBackup(probe);
        if (probed.ok() && probeMarked.ok() && *probeMarked) {
            auto marked = files.isExcludedFromBackup(folder);
            EXPECT_TRUE(marked.ok() && *marked);
        }
        std::ofstream(folder / "inside") << "x";
        fs::create_directories(folder / "sub/deeper");
    }
    // The manager's end at the closing brace only queued the removal. Without this wait the next
    // check would race with the cleanup's thread.
    QVPlaybackFolderCleanup::shared()->drain();
    EXPECT_FALSE(fs::exists(folder));  // removed with everything in it
    // Only the managed folder itself goes; the parents created on the way to it stay.
    EXPECT_TRUE(fs::exists(folder.parent_path()));

    fs::create_directories(folder);
    std::ofstream(folder / "kept") << "x";
    {
        auto manager = QVPlaybackStorageFolderManager::initWithPath(documents("A/B/C"), false, false);
        ASSERT_TRUE(manager.ok());
        EXPECT_EQ(files(folder), std::vector<std::string>{"kept"});
        EXPECT_TRUE((*manager)->directoryExists());
    }
    EXPECT_TRUE(fs::exists(folder / "kept"));  // not cleaned after use

    // This pair of flags and a null path are caller mistakes and throw, whereas a file standing in
    // the way, as in the next test, comes back as an error result.
    EXPECT_THROW((void)QVPlaybackStorageFolderManager::initWithPath(documents("D"), true, false),
                 MVInvalidArgumentException);
    EXPECT_THROW((void)QVPlaybackStorageFolderManager::initWithPath(nullptr, false, false), MVInvalidArgumentException);
}

TEST_F(QVPlaybackStorageTest, FolderManagerRefusesAFileAndReportsCleaningErrors) {
    // Opening an output stream creates no parent folders, so the documents folder has to exist
    // before a file can be put in it.
    fs::create_directories(*documents("")->path());
    std::ofstream(*documents("Plain")->path()) << "x";
    auto refused = QVPlaybackStorageFolderManager::initWithPath(documents("Plain"), true, true);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code(), 7);
    EXPECT_EQ(refused.error().userInfo().dictionary().get(QVInternalErrorMessageKey),
              pf::Value("directory expected but file exists: " + *documents("Plain")->path()));
    EXPECT_TRUE(fs::is_regular_file(*documents("Plain")->path()));  // nothing of it removed

    auto manager = QVPlaybackStorageFolderManager::initWithPath(documents("Empty"), false, true);
    ASSERT_TRUE(manager.ok());
    // A direct call cleans at once, on this thread, so the folder is gone on the next line without
    // any drain. Calling it again is an error, since there is no folder left to list.
    EXPECT_TRUE((*manager)->cleanDirectory().ok());
    EXPECT_FALSE(fs::exists(*documents("Empty")->path()));
    EXPECT_FALSE((*manager)->cleanDirectory().ok());  // the listing's error
    // A file put where the folder was is no folder: said so, and left alone.
    std::ofstream(*documents("Empty")->path()) << "x";
    EXPECT_FALSE((*manager)->directoryExists());
    EXPECT_TRUE(fs::is_regular_file(*documents("Empty")->path()));
}

// A folder manager whose folder goes through a cleanup of its own, whose queue the test holds
// closed until it opens it.
class QVPlaybackFolderCleanupTest : public QVPlaybackStorageTest {
protected:
    QVPlaybackFolderCleanupTest() {
        // The queue is serial, so a removal queued later waits behind this block until the gate
        // opens. The block holds its own shared future and does not touch the fixture.
        queue->async([opened = gate.get_future().share()] { opened.wait(); });
    }
    // Opens the gate even when a failed assertion ended the test early; otherwise the blocked
    // queue could never finish the removals that the cleanup's end waits for.
    ~QVPlaybackFolderCleanupTest() override { open(); }
    void open() {
        // Setting a promise twice throws. The exchange lets the first caller through only, so a
        // test may open the gate and the destructor may call this again.
        if (!opened.exchange(true)) gate.set_value();
    }
    std::shared_ptr<QVPlaybackStorageFolderManager> manager(const std::string& name) {
        auto made = QVPlaybackStorageFolderManager::initWithPath(documents(name), true, true,
                                                                 pf::FileManager::defaultManager(), cleanup);
        EXPECT_TRUE(made.ok());
        return made.ok() ? *made : nullptr;
    }

    std::promise<void> gate;
    std::atomic<bool> opened{false};
    std::shared_ptr<pf::DispatchQueue> queue = pf::DispatchQueue::makeSerial("test.cleanup");
    std::shared_ptr<QVPlaybackFolderCleanup> cleanup = std::make_shared<QVPlaybackFolderCleanup>(queue);
};

TEST_F(QVPlaybackFolderCleanupTest, TheFolderGoesOnTheCleanupsQueueAndAFolderMadeAgainWaitsForIt) {
    const fs::path folder = *documents("History")->path();
    auto history = manager("History");
    std::ofstream(folder / "step_0") << "x";
    fs::create_directories(folder / "snapshots/snapshot_0");
    // Drops the last reference, which queues the removal. The gate is still closed, so the folder
    // must stand untouched and count as one pending removal.
    history.reset();
    // Nothing was removed on the thread that let go of the manager.
    EXPECT_TRUE(fs::exists(folder / "snapshots/snapshot_0"));
    EXPECT_EQ(cleanup->pendingCount(), 1u);
    EXPECT_FALSE(QVWorkInFlight::pending().empty());  // the program's end waits for it

    // A history made again at the same place (here inside it) is made once the removal has run,
    // not removed by it.
    std::atomic<bool> making{false};
    std::shared_ptr<QVPlaybackStorageFolderManager> again;
    // Making a folder inside one that awaits removal blocks until that removal has run. It needs a
    // thread of its own because this one has to open the gate; on a single thread the two would
    // wait for each other.
    std::thread maker([&] {
        // Set before the call, so it shows only that the thread has started, not that it is
        // already waiting. The checks below hold in either case.
        making = true;
        again = manager("History/snapshots");
    });
    while (!making) std::this_thread::yield();
    open();
    maker.join();
    ASSERT_TRUE(again);
    EXPECT_TRUE(fs::is_directory(folder / "snapshots"));
    EXPECT_EQ(files(folder), std::vector<std::string>{"snapshots"});
    EXPECT_TRUE(files(folder / "snapshots").empty());
    again.reset();
    cleanup->drain();
    EXPECT_FALSE(fs::exists(folder / "snapshots"));
    EXPECT_EQ(cleanup->pendingCount(), 0u);
}

TEST_F(QVPlaybackFolderCleanupTest, AFailedRemovalIsLoggedAndLeavesWhatStandsThere) {
    auto& log = CapturingLogTarget::shared();
    const fs::path folder = *documents("Taken")->path();
    auto history = manager("Taken");
    // Something else took the folder's place before its removal ran.
    fs::remove_all(folder);
    std::ofstream(folder) << "someone else's";
    history.reset();
    open();
    cleanup->drain();
    EXPECT_TRUE(log.contains("Error cleaning managed directory"));
    EXPECT_TRUE(fs::is_regular_file(folder));
}

TEST_F(QVPlaybackFolderCleanupTest, ACleanupThatGoesFinishesItsQueuedRemovalsFirst) {
    const fs::path first = *documents("First")->path(), second = *documents("Second")->path();
    auto a = manager("First"), b = manager("Second");
    std::ofstream(second / "snapshot_3") << "x";
    a.reset();
    b.reset();
    // Must come before the cleanup is let go: its destructor waits for the queued removals, and
    // behind a closed gate that wait would never end.
    open();
    // The managers have gone; the last holder of the cleanup is the test.
    cleanup.reset();
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
}

TEST_F(QVPlaybackStorageTest, StepStorageAppendsReadsPartiallyOrFullyAndTruncates) {
    auto made = QVPlaybackStepStorage::initWithPath(documents("P/steps"), true, true);
    ASSERT_TRUE(made.ok());
    auto storage = *made;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(storage->addStep(noteStep(i, 0.25 * i, true)).ok());
    EXPECT_EQ(storage->count(), 5u);
    EXPECT_EQ(storage->steps()[0]->identifier(), "step_0");
    // Each step takes one entry at the top of the folder, even with a picture, so the count of
    // names equals the count of steps.
    EXPECT_EQ(files(*documents("P/steps")->path()).size(), 5u);

    auto partial = storage->partialStepWithIndex(3);
    ASSERT_TRUE(partial.ok());
    auto note = std::dynamic_pointer_cast<NoteStep>(*partial);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->number(), 3);
    EXPECT_DOUBLE_EQ(note->cost(), 0.75);
    EXPECT_EQ(note->undoDescription(), std::optional<std::string>("undo 3"));
    EXPECT_EQ(note->redoDescription(), std::optional<std::string>("redo 3"));
    EXPECT_FALSE(note->picture());  // images stay in their files

    // Removes the given index and those above it: of steps 0 to 4, 2, 3 and 4 go. The second call
    // starts right at the count and changes nothing.
    storage->removeAllStepsFromIndex(2);
    EXPECT_EQ(storage->count(), 2u);
    EXPECT_EQ(files(*documents("P/steps")->path()).size(), 2u);  // the entries' files went with them
    storage->removeAllStepsFromIndex(2);
    EXPECT_EQ(storage->count(), 2u);
    ASSERT_TRUE(storage->addStep(noteStep(7)).ok());
    // The identifier comes from the position in the storage, not from the step's content: number 7
    // lands at index 2 and takes the name freed by the removal above.
    EXPECT_EQ(storage->steps()[2]->identifier(), "step_2");
    EXPECT_EQ(std::dynamic_pointer_cast<NoteStep>(*storage->fullStepWithIndex(2))->number(), 7);
    // With three steps the valid indexes are 0 to 2. An index equal to the count throws instead of
    // returning an error result.
    EXPECT_THROW((void)storage->stepWithIndex(3, false), MVInvalidArgumentException);
    EXPECT_THROW((void)storage->addStep(nullptr), MVInvalidArgumentException);
}

TEST_F(QVPlaybackStorageTest, FlattenStepCostsInfinitelyAndNamesItself) {
    auto made = QVPlaybackStepStorage::initWithPath(documents("F/steps"), true, true);
    ASSERT_TRUE(made.ok());
    ASSERT_TRUE((*made)->addStep(std::make_shared<QVFlattenPlaybackStep>()).ok());
    auto step = (*made)->partialStepWithIndex(0);
    ASSERT_TRUE(step.ok());
    ASSERT_TRUE(std::dynamic_pointer_cast<QVFlattenPlaybackStep>(*step));
    EXPECT_EQ((*step)->playbackCost(), std::numeric_limits<double>::infinity());
    // Infinity plus a finite cost stays infinite, so a sum of costs that includes a flatten step
    // exceeds any finite limit.
    EXPECT_EQ((*step)->playbackCost() + 0.5, std::numeric_limits<double>::infinity());
    EXPECT_EQ((*step)->playbackUndoDescription(), std::optional<std::string>("Undo: Flatten"));
    EXPECT_EQ((*step)->playbackRedoDescription(), std::optional<std::string>("Redo: Flatten"));
    // A plain step replaces nothing either way.
    EXPECT_FALSE(noteStep(1)->shouldReplaceStepGoingForward(*noteStep(0)));
    EXPECT_FALSE(noteStep(0)->shouldReplaceStepGoingBackward(*noteStep(1)));
}

TEST_F(QVPlaybackStorageTest, DescriptionsFillTheirFormats) {
    // With no action given, undo and redo fall back to the bare word without a colon, and there is
    // no change text at all, which is why that field is optional.
    struct Case {
        std::optional<std::string> given;
        std::string undo, redo;
        std::optional<std::string> change;
    };
    const Case cases[] = {
        {std::nullopt, "Undo", "Redo", std::nullopt},
        {std::string("Flatten"), "Undo: Flatten", "Redo: Flatten", std::string("Change: Flatten")},
        {std::string(""), "Undo: ", "Redo: ", std::string("Change: ")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qv_undoDescriptionForAction(c.given), c.undo);
        EXPECT_EQ(qv_redoDescriptionForAction(c.given), c.redo);
        EXPECT_EQ(qv_changeDescriptionForAction(c.given), c.change);
    }
    EXPECT_EQ(qv_descriptionForDualMaskDeletion(std::nullopt), "Delete");
    EXPECT_EQ(qv_descriptionForDualMaskDeletion(std::string("Mask 2")), "Delete Mask 2");
    // One call fills the first placeholder only; the second stays for a later call.
    EXPECT_EQ(qv_fillPlaybackFormat("%@ and %@", "a"), "a and %@");
    EXPECT_EQ(qv_textObjectDeletion(), "Delete text");
}

TEST_F(QVPlaybackStorageTest, SnapshotStorageKeepsTheFiveNewestInAscendingOrder) {
    auto made = QVPlaybackSnapshotStorage::initWithMaxSnapshots(5, documents("P/snapshots"), true, true);
    ASSERT_TRUE(made.ok());
    auto storage = *made;
    EXPECT_EQ(storage->lastSnapshotIndex(), QVPlaybackNotFound);
    storage->removeSnapshotsWithIndexGreaterOrEqual(0);  // nothing to do on an empty storage
    // Popping an empty storage succeeds with a null pointer, so callers have to check the result
    // and then the pointer.
    auto empty = storage->popSnapshot();
    ASSERT_TRUE(empty.ok());
    EXPECT_FALSE(*empty);

    // Six pushes into a bound of five: the sixth pushes out the oldest, 2.
    for (std::uint64_t index : {2, 5, 8, 11, 14, 17}) ASSERT_TRUE(storage->pushSnapshot(noteSnapshot(index)).ok());
    std::vector<std::uint64_t> indexes;
    for (const auto& entry : storage->snapshots())
        indexes.push_back(QVPlaybackSnapshotStorage::snapshotIndexFromIdentifier(entry->identifier()));
    EXPECT_EQ(indexes, (std::vector<std::uint64_t>{5, 8, 11, 14, 17}));

    // A push below the newest drops the entries at or above its index.
    ASSERT_TRUE(storage->pushSnapshot(noteSnapshot(9)).ok());
    // Index 9 is below the newest, 17, so 11, 14 and 17 are dropped before it is added.
    EXPECT_EQ(storage->count(), 3u);  // 5, 8, 9
    EXPECT_EQ(storage->lastSnapshotIndex(), 9u);

    auto popped = storage->popSnapshot();
    ASSERT_TRUE(popped.ok() && *popped);
    EXPECT_EQ((*popped)->index(), 9u);
    EXPECT_EQ(std::dynamic_pointer_cast<NoteSnapshot>((*popped)->snapshot())->number(), 90);
    EXPECT_EQ(storage->lastSnapshotIndex(), 8u);
    storage->removeAllSnapshots();
    EXPECT_EQ(storage->count(), 0u);

    EXPECT_EQ(QVPlaybackSnapshotStorage::snapshotIndexFromIdentifier("snapshot_42"), 42u);
    EXPECT_THROW(QVPlaybackSnapshotWithIndex(nullptr, 1), MVInvalidArgumentException);
    // This value is what lastSnapshotIndex() returns for an empty storage, so it cannot also be
    // the index of a real snapshot.
    EXPECT_THROW(QVPlaybackSnapshotWithIndex(std::make_shared<NoteSnapshot>(), QVPlaybackNotFound),
                 MVInvalidArgumentException);
}

TEST_F(QVPlaybackStorageTest, UnboundedSnapshotStorageKeepsEverySnapshot) {
    // A bound of 0 means no limit, not room for nothing.
    auto made = QVPlaybackSnapshotStorage::initWithMaxSnapshots(0, documents("U/snapshots"), true, true);
    ASSERT_TRUE(made.ok());
    for (std::uint64_t index = 0; index < 9; ++index) ASSERT_TRUE((*made)->pushSnapshot(noteSnapshot(index)).ok());
    EXPECT_EQ((*made)->count(), 9u);
}

class QVPlaybackDescriptionViewTest : public ::testing::Test {
protected:
    // The main run loop outlives the test. Work still queued is run here, while the manual clock
    // is in force, so that it does not fire in a later test.
    void TearDown() override { (void)pf::RunLoop::main()->runUntilIdle(); }
    void advance(double seconds, double step = 0.01) {
        // Time moves in small steps and the loop is emptied after each, so a timer fires close to
        // its due time and what it starts gets the remaining time. The 1e-9 absorbs rounding in
        // the sum of steps, which could otherwise add one more tiny step.
        for (double done = 0; done + 1e-9 < seconds; done += step) {
            clock->advance(std::min(step, seconds - done));
            while (pf::RunLoop::main()->runOnce()) {
            }
        }
    }
    double shownAlpha() { return view->layer()->presentationLayer()->opacity(); }

    std::shared_ptr<pf::ManualClock> clock = std::make_shared<pf::ManualClock>(50.0);
    // Declared between the clock and the view: the view is made once the manual clock is in force
    // and destroyed before the scope ends.
    pf::SharedClockScope clockScope{clock};
    std::shared_ptr<QVPlaybackDescriptionView> view = QVPlaybackDescriptionView::make();
};

TEST_F(QVPlaybackDescriptionViewTest, ASecondDescriptionRestartsTheHoldAndFadesOutAfterIt) {
    view->setAlpha(0);
    view->showWithDescription("Undo: Flatten", 0.7);
    advance(0.3);
    EXPECT_NEAR(shownAlpha(), 1.0, 1e-6);
    advance(0.2);  // 0.5 s after the first show
    view->showWithDescription("Redo: Flatten", 0.7);
    EXPECT_EQ(view->label()->text(), "Redo: Flatten");
    // This is 1.4 s after the first show. Had the first hold not been replaced, the fade would
    // have begun 0.95 s after that show and the view would be gone by now.
    advance(0.9);  // 0.9 s after the second: still fully shown
    EXPECT_NEAR(shownAlpha(), 1.0, 1e-6);
    advance(0.1);  // the hold ended at 0.95 s; fading out
    EXPECT_LT(shownAlpha(), 1.0);
    EXPECT_GT(shownAlpha(), 0.0);
    // Now 1.25 s after the second show, so the fade that began at 0.95 s has had 0.3 s to finish,
    // and the timer must have been released.
    advance(0.25);
    EXPECT_NEAR(shownAlpha(), 0.0, 1e-6);
    EXPECT_FALSE(view->timer());
}

TEST_F(QVPlaybackDescriptionViewTest, TheViewHugsItsText) {
    view->showWithDescription("", 0.7);
    EXPECT_DOUBLE_EQ(view->intrinsicContentSize().width, 32);
    EXPECT_DOUBLE_EQ(view->intrinsicContentSize().height, 33);
    view->showWithDescription("Starting Point", 0.7);
    // The view adds a fixed 32 to its label's own width, so the size must follow when the text
    // changes.
    EXPECT_NEAR(view->intrinsicContentSize().width, view->label()->intrinsicContentSize().width + 32, 1e-9);
    EXPECT_GT(view->intrinsicContentSize().width, 32);
}

}  // namespace playback_storage_tests
}  // namespace
