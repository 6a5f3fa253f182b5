/*
 * Drives the undo engines through a fake provider whose whole state is a list of numbers, so a
 * replay can be read off as text. An edit appends a number and pushes a step; undo then restores a
 * snapshot or the starting point and plays the missing steps, and the provider logs each of these
 * calls. Further fixtures reuse the same parts for an engine with several named providers and for
 * the behaviour that owns such an engine. Engine folders are removed in the background, so an
 * engine is let go first and the cleanup drained before its folder is checked or the root changes.
 */
#include <gtest/gtest.h>

#include <set>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include "MVKit/MVException.h"
#include "app/foundation/localization/QVError.h"
#include "app/library/assets/QVFilePath.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "app/storage/playback/QVFlattenPlaybackStep.h"
#include "app/storage/playback/QVPlaybackEngine.h"
#include "app/storage/playback/QVPlaybackFolderCleanup.h"
#include "app/storage/playback/QVPlaybackMultiProviderEngine.h"
#include "app/storage/playback/QVPlaybackMultiProviderSnapshot.h"
#include "app/storage/playback/QVPlaybackMultiProviderStep.h"
#include "app/storage/playback/QVProcessorInputModelPlaybackStep.h"
#include "app/storage/playback/QVProcessorPlaybackSnapshot.h"
#include "app/storage/undo/QVProcessorUndoBehavior.h"
#include "app/storage/undo/QVUndoStackImage.h"
#include "platform/foundation/AppFolders.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {
namespace playback_engine_tests {

// A step that appends its number to the provider's list. `replaces` lists the numbers of earlier
// steps it makes unnecessary going forward; `backward` lets undo play the previous step alone.
class ListStep : public QVPlaybackStep {
    PF_CLASS(ListStep, QVPlaybackStep)
public:
    PF_PROPERTY(std::int64_t, number, Number, 0)
    PF_PROPERTY(std::string, replaces, Replaces)
    PF_PROPERTY(bool, backward, Backward, false)
    PF_PROPERTY(std::shared_ptr<pf::Object>, picture, Picture)

    bool shouldReplaceStepGoingForward(const QVPlaybackStep& step) const override {
        // The numbers in `replaces` are wrapped in commas, so a search for ,2, finds step 2 but
        // not step 12. A step of another class is not replaced.
        const auto* other = dynamic_cast<const ListStep*>(&step);
        return other && replaces().find("," + std::to_string(other->number()) + ",") != std::string::npos;
    }
    // The answer does not depend on the step passed in: with the flag set, this step can stand in
    // for whatever came after it.
    bool shouldReplaceStepGoingBackward(const QVPlaybackStep&) const override { return backward(); }
};

class ListSnapshot : public QVPlaybackSnapshot {
    PF_CLASS(ListSnapshot, QVPlaybackSnapshot)
public:
    // The provider's state as text, such as 0;1; for the numbers 0 and 1, so that tests can
    // compare a restore with a plain string.
    PF_PROPERTY(std::string, list, List)
};

// An image that always fails to be written, as on a full disk.
class FailingPicture : public pf::Object, public QVUndoStackImageArchiving {
    PF_CLASS(FailingPicture, pf::Object)
public:
    pf::Status archiveToFileWithPath(const std::string& path) override {
        // Some bytes reach the disk before the error is returned, so the push fails halfway and
        // not before it began.
        std::ofstream(path) << "partial";
        return qv_errorWithCode(QVErrorCodeSavingFailed, "disk full");
    }
};

// An image that is written but has no reader: the step holding it cannot be read in full.
class WriteOnlyPicture : public pf::Object, public QVUndoStackImageArchiving {
    PF_CLASS(WriteOnlyPicture, pf::Object)
public:
    pf::Status archiveToFileWithPath(const std::string& path) override {
        std::ofstream(path) << "picture";
        return {};
    }
};

// Ends each number with a semicolon, the form that restoreSnapshot splits again. An empty list
// gives an empty string, which restores to an empty list.
std::string joined(const std::vector<std::int64_t>& numbers) {
    std::ostringstream text;
    for (auto n : numbers) text << n << ";";
    return text.str();
}

// Applies steps to a list of numbers and logs every call the engine makes.
class ListProvider : public QVUndoProvider {
public:
    ListProvider() = default;
    explicit ListProvider(std::string name) : name_(std::move(name)) {}

    // Logs the call as well as answering it, so tests can count how many snapshots an engine asked
    // for.
    std::shared_ptr<QVPlaybackSnapshot> takeSnapshot() override {
        log.push_back("take");
        auto snapshot = std::make_shared<ListSnapshot>();
        snapshot->setList(joined(applied));
        return snapshot;
    }
    void restoreSnapshot(const std::shared_ptr<QVPlaybackSnapshot>& snapshot) override {
        // Clearing comes first because a null snapshot means the starting point, where nothing is
        // applied. That case is logged with a dash to tell it from a snapshot of an empty list.
        applied.clear();
        if (!snapshot) {
            log.push_back("restore:-");
            return;
        }
        const std::string list = std::dynamic_pointer_cast<ListSnapshot>(snapshot)->list();
        log.push_back("restore:" + list);
        std::istringstream in(list);
        for (std::string item; std::getline(in, item, ';');) applied.push_back(std::stoll(item));
    }
    // Applies the step without pushing it, unlike edit: the engine is replaying its own history
    // here. Repeated calls append again, so a wrong replay shows as extra or misplaced numbers.
    void playStep(const std::shared_ptr<QVPlaybackStep>& step) override {
        auto list = std::dynamic_pointer_cast<ListStep>(step);
        log.push_back("play:" + std::to_string(list->number()));
        applied.push_back(list->number());
    }
    // Leaves both the log and the list alone, so an empty log after a refusal proves that no
    // restore or play took place.
    pf::Status verifyStep(const std::shared_ptr<QVPlaybackStep>& step) override {
        auto list = std::dynamic_pointer_cast<ListStep>(step);
        if (list && refused.count(list->number()))
            return pf::Error(QVErrorDomain, QVErrorCodeInvalidData,
                             "step " + std::to_string(list->number()) + " refused");
        return {};
    }
    std::optional<std::string> playbackProviderName() const override { return name_; }
    std::string playbackProviderClassName() const override { return "ListProvider"; }
    void pushCustomStep(const std::shared_ptr<QVPlaybackStep>&) override {}
    std::shared_ptr<QVPlaybackEngineProtocol> playbackEngine() const override { return engine_.lock(); }
    void setPlaybackEngine(const std::shared_ptr<QVPlaybackEngineProtocol>& engine) override { engine_ = engine; }

    // The user's edit: applied, then pushed.
    pf::Status edit(QVPlaybackEngineProtocol& engine, std::shared_ptr<ListStep> step) {
        // The number is applied before the push because the engine may take a snapshot during the
        // push, and that snapshot has to include this step.
        applied.push_back(step->number());
        return engine.pushStep(step, *this);
    }

    // The state that is edited, captured and restored. Comparing it with a range shows missing,
    // repeated and misordered steps alike.
    std::vector<std::int64_t> applied;
    std::vector<std::string> log;
    // Numbers of steps the provider refuses to play.
    std::set<std::int64_t> refused;

private:
    // Left empty by the default constructor, in which case the engine with several providers names
    // this one after its class.
    std::optional<std::string> name_;
    // Weak, so the provider does not keep an engine alive after the test lets go of it;
    // playbackEngine then answers null.
    std::weak_ptr<QVPlaybackEngineProtocol> engine_;
};

std::shared_ptr<ListStep> listStep(std::int64_t number, double cost, std::string replaces = "", bool backward = false) {
    auto step = std::make_shared<ListStep>();
    step->setNumber(number);
    step->setCost(cost);
    // The commas at both ends let the search in shouldReplaceStepGoingForward match whole numbers:
    // 0,1 becomes ,0,1, here. An empty list stays empty and matches nothing.
    step->setReplaces(replaces.empty() ? "" : "," + replaces + ",");
    step->setBackward(backward);
    step->setUndoDescription("undo " + std::to_string(number));
    step->setRedoDescription("redo " + std::to_string(number));
    return step;
}

// Both delegate interfaces write the same words into one list, so a test compares events in the
// same way for an engine and for the behaviour. Only engines report inconsistent and only the
// behaviour reports failed. A missing description is written as a dash.
class RecordingDelegate : public QVPlaybackEngineDelegate, public QVFeatureUndoBehaviorDelegate {
public:
    void playbackEngineWillUndoWithDescription(QVPlaybackEngineProtocol&,
                                               const std::optional<std::string>& d) override {
        events.push_back("willUndo:" + d.value_or("-"));
    }
    void playbackEngineWillRedoWithDescription(QVPlaybackEngineProtocol&,
                                               const std::optional<std::string>& d) override {
        events.push_back("willRedo:" + d.value_or("-"));
    }
    void playbackEngineDidUndoWithDescription(QVPlaybackEngineProtocol&, const std::optional<std::string>& d) override {
        events.push_back("didUndo:" + d.value_or("-"));
    }
    void playbackEngineDidRedoWithDescription(QVPlaybackEngineProtocol&, const std::optional<std::string>& d) override {
        events.push_back("didRedo:" + d.value_or("-"));
    }
    void playbackEngineDidReachInconsistentState(QVPlaybackEngineProtocol&) override {
        events.push_back("inconsistent");
    }

    void featureUndoBehaviorWillUndoWithDescription(QVFeatureUndoBehavior&,
                                                    const std::optional<std::string>& d) override {
        events.push_back("willUndo:" + d.value_or("-"));
    }
    void featureUndoBehaviorWillRedoWithDescription(QVFeatureUndoBehavior&,
                                                    const std::optional<std::string>& d) override {
        events.push_back("willRedo:" + d.value_or("-"));
    }
    void featureUndoBehaviorDidUndoWithDescription(QVFeatureUndoBehavior&,
                                                   const std::optional<std::string>& d) override {
        events.push_back("didUndo:" + d.value_or("-"));
    }
    void featureUndoBehaviorDidRedoWithDescription(QVFeatureUndoBehavior&,
                                                   const std::optional<std::string>& d) override {
        events.push_back("didRedo:" + d.value_or("-"));
    }
    void featureUndoBehaviorFailed(QVFeatureUndoBehavior&) override { events.push_back("failed"); }

    std::vector<std::string> events;
};

class QVPlaybackEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Stored steps and snapshots name their class and are made again from that name when read,
        // so the classes must be registered before a test undoes anything.
        pf::registerClasses<ListStep, ListSnapshot, FailingPicture, WriteOnlyPicture, QVFlattenPlaybackStep,
                            QVPlaybackMultiProviderStep, QVPlaybackMultiProviderSnapshot>();
        // Must come before the first use of folder(), which would otherwise lead to the real
        // Documents folder of the application.
        pf::AppFolders::setRootOverride(root.path());
        auto made = QVPlaybackEngine::initWithPath(folder(), true, true);
        ASSERT_TRUE(made.ok());
        engine = *made;
        engine->setProvider(provider);
        engine->setDelegate(delegate);
    }
    void TearDown() override {
        // Letting go of the engine starts the removal of its folder, and drain waits for that.
        // Lifting the root override or deleting the temporary directory earlier would pull the
        // folder away during the removal.
        engine.reset();
        QVPlaybackFolderCleanup::shared()->drain();  // the engine's folder goes in the background
        pf::AppFolders::setRootOverride(std::nullopt);
    }
    std::shared_ptr<QVFilePath> folder() const {
        return QVFilePath::filePathWithPrefixPathType(QVFilePath::Documents, "FeaturePlayback");
    }
    // A failed assertion leaves only this helper, not the calling test, so the test goes on with a
    // step missing from its history.
    void push(std::shared_ptr<ListStep> step) { ASSERT_TRUE(provider->edit(*engine, std::move(step)).ok()); }
    // Both ends are included: range(0, 2) gives 0, 1 and 2.
    std::vector<std::int64_t> range(std::int64_t from, std::int64_t to) {
        std::vector<std::int64_t> numbers;
        for (auto i = from; i <= to; ++i) numbers.push_back(i);
        return numbers;
    }

    qvtest::TemporaryDirectory root;
    std::shared_ptr<ListProvider> provider = std::make_shared<ListProvider>();
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<QVPlaybackEngine> engine;
};

TEST_F(QVPlaybackEngineTest, SnapshotsFollowTheReplayCostOfTheSeries) {
    // Threshold 1.0, steps of 0.6 that never replace one another.
    const std::vector<std::uint64_t> expected = {QVPlaybackNotFound, 1, 1, 3};
    // Step 0 brings the cost to 0.6, which is under 1.0. Step 1 makes it 1.2, so a snapshot is
    // taken after it and the count starts again. Steps 2 and 3 repeat this, and the index goes
    // from 1 to 3.
    for (std::int64_t i = 0; i < 4; ++i) {
        push(listStep(i, 0.6));
        EXPECT_EQ(engine->lastSnapshotIndex(), expected[static_cast<std::size_t>(i)]) << "after push " << i;
    }
    EXPECT_EQ(std::count(provider->log.begin(), provider->log.end(), "take"), 2);
    EXPECT_EQ(engine->snapshots()->lastSnapshotIndex(), 1u);  // the older one went to disk
    EXPECT_TRUE(delegate->events.empty());                    // pushes tell the delegate nothing

    // Undo from 3 to 2: the snapshot after 3 is replaced by its predecessor (1) and step 2 replayed.
    provider->log.clear();
    ASSERT_TRUE(engine->undo().ok());
    EXPECT_EQ(provider->log, (std::vector<std::string>{"restore:0;1;", "play:2"}));
    EXPECT_EQ(provider->applied, range(0, 2));
    // The description belongs to the step being undone, 3, and not to step 2, which the provider
    // ends on.
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"willUndo:undo 3", "didUndo:undo 3"}));
}

TEST_F(QVPlaybackEngineTest, CostEqualToTheThresholdTakesNoSnapshotAndFlattenAlwaysDoes) {
    push(listStep(0, 0.5));
    push(listStep(1, 0.5));
    // 0.5 plus 0.5 is exactly 1.0 in binary, so this really tests equality: the cost has to exceed
    // the threshold.
    EXPECT_EQ(engine->lastSnapshotIndex(), QVPlaybackNotFound);
    // The flatten step lands at index 2, forces a snapshot there whatever the cost, and so sets
    // the cost since the last snapshot back to zero.
    auto flatten = std::make_shared<QVFlattenPlaybackStep>();
    ASSERT_TRUE(engine->pushStep(flatten, *provider).ok());
    EXPECT_EQ(engine->lastSnapshotIndex(), 2u);
    EXPECT_EQ(engine->costSinceLastSnapshot(), 0.0);
}

TEST_F(QVPlaybackEngineTest, ReplaySetsSkipStepsThatLaterOnesReplace) {
    push(listStep(0, 0));
    push(listStep(1, 0));
    push(listStep(2, 0));
    push(listStep(3, 0, "2"));  // replaces step 2 only
    // QVPlaybackNotFound as the first argument stands for the starting point, so step 0 is part of
    // the range. The second argument is the last step to play and must be a real index.
    auto set = engine->indexesOfStepsToPlay(QVPlaybackNotFound, 3);
    ASSERT_TRUE(set.ok());
    EXPECT_EQ(*set, (std::vector<std::uint64_t>{0, 1, 3}));
    // A real first index is itself left out: after 1 come 2 and 3, and 2 falls away because 3
    // replaces it. Equal indexes therefore give an empty set, not an error.
    auto fromOne = engine->indexesOfStepsToPlay(1, 3);
    ASSERT_TRUE(fromOne.ok());
    EXPECT_EQ(*fromOne, (std::vector<std::uint64_t>{3}));
    EXPECT_TRUE(engine->indexesOfStepsToPlay(2, 2)->empty());
    EXPECT_THROW((void)engine->indexesOfStepsToPlay(3, 2), MVInvalidArgumentException);
    EXPECT_THROW((void)engine->indexesOfStepsToPlay(0, QVPlaybackNotFound), MVInvalidArgumentException);

    engine->reset();
    // The engine's reset forgets its history but the provider's list is the test's own, so it is
    // emptied by hand.
    provider->applied.clear();
    // Each step makes the earlier ones unnecessary. Counted in full, the costs would pass 1.0 at
    // the third step with 1.2; since replaced steps drop out, the cost stays at that of the newest
    // step, 0.4.
    for (std::int64_t i = 0; i < 5; ++i) push(listStep(i, 0.4, "0,1,2,3"));
    EXPECT_EQ(*engine->indexesOfStepsToPlay(QVPlaybackNotFound, 4), (std::vector<std::uint64_t>{4}));
    // Replaced steps stop counting towards the next snapshot.
    EXPECT_EQ(engine->lastSnapshotIndex(), QVPlaybackNotFound);
    EXPECT_DOUBLE_EQ(engine->costSinceLastSnapshot(), 0.4);
}

TEST_F(QVPlaybackEngineTest, UndoingEveryStepReachesTheStartingPoint) {
    push(listStep(0, 0));
    auto withFile = listStep(1, 0);
    // Gives step 1 a file on disk that can be looked for later. Undoing step 1 replays step 0
    // alone, so the picture, which has no reader, does not get in the way.
    withFile->setPicture(std::make_shared<WriteOnlyPicture>());
    push(withFile);
    ASSERT_TRUE(engine->undo().ok());
    provider->log.clear();
    delegate->events.clear();
    ASSERT_TRUE(engine->undo().ok());
    EXPECT_EQ(provider->log, std::vector<std::string>{"restore:-"});
    // Going back to before the first step is announced as Starting Point, although step 0 has a
    // description of its own.
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"willUndo:Starting Point", "didUndo:Starting Point"}));
    EXPECT_FALSE(engine->canUndo());
    EXPECT_TRUE(engine->canRedo());
    // With no step applied the last index is QVPlaybackNotFound and the next one is 0, so the
    // following push or redo begins at the first place.
    EXPECT_EQ(engine->lastStepIndex(), QVPlaybackNotFound);
    EXPECT_EQ(engine->nextStepIndex(), 0u);
    // With nothing to undo the engine throws instead of returning a failed status, so callers have
    // to ask canUndo first.
    EXPECT_THROW((void)engine->undo(), MVInternalInconsistencyException);

    ASSERT_TRUE(engine->redo().ok());
    EXPECT_EQ(provider->applied, range(0, 0));
    EXPECT_EQ(delegate->events.back(), "didRedo:redo 0");
    // A push after an undo drops the redo steps with their files.
    push(listStep(5, 0));
    EXPECT_FALSE(engine->canRedo());
    // The new step takes index 1, the place of the dropped one, so the highest index is 1 and not
    // 2.
    EXPECT_EQ(engine->maxStepIndex(), 1u);
    EXPECT_THROW((void)engine->redo(), MVInternalInconsistencyException);
    // Counts what is left in the steps folder. The folder itself must still exist, since the
    // iterator throws when it cannot open it.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(*folder()->path() + "/steps")) ++entries;
    EXPECT_EQ(entries, 0u);  // the dropped step's picture file went with it
}

TEST_F(QVPlaybackEngineTest, ThresholdIsCheckedAndDefaultsToOne) {
    EXPECT_EQ(engine->costBetweenSnapshots(), 1.0);
    // Zero and the largest finite double are both accepted. Negative, infinite and NaN values
    // throw and leave the previous threshold in place, as the last check shows.
    engine->setCostBetweenSnapshots(0);
    engine->setCostBetweenSnapshots(std::numeric_limits<double>::max());
    for (double bad : {-1.0, std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_THROW(engine->setCostBetweenSnapshots(bad), MVInvalidArgumentException) << bad;
    EXPECT_EQ(engine->costBetweenSnapshots(), std::numeric_limits<double>::max());
}

TEST_F(QVPlaybackEngineTest, QuickUndoPlaysThePreviousStepAlone) {
    push(listStep(0, 0.7));
    push(listStep(1, 0.7, "", true));
    push(listStep(2, 0.7));
    provider->log.clear();
    // The costs left a snapshot after step 1, yet it is not restored: step 1 is the one to return
    // to, and its flag lets it be played alone. The test compares the log and not the list,
    // because this provider only appends and would now hold 1 twice.
    ASSERT_TRUE(engine->undo().ok());  // step 1 answers YES going backward
    EXPECT_EQ(provider->log, std::vector<std::string>{"play:1"});
    // Without it a cost-0 history restores the initial state and replays from step 0.
    engine->reset();
    // A cost of 0 does not exceed a threshold of 0, so these pushes take no snapshot and an undo
    // has only the starting point to begin from.
    engine->setCostBetweenSnapshots(0);
    provider->applied.clear();
    for (std::int64_t i = 0; i < 3; ++i) push(listStep(i, 0));
    provider->log.clear();
    ASSERT_TRUE(engine->undo().ok());
    EXPECT_EQ(provider->log, (std::vector<std::string>{"restore:-", "play:0", "play:1"}));
}

TEST_F(QVPlaybackEngineTest, UndoPastTheStoredSnapshotsRegeneratesAtMostSix) {
    engine->setCostBetweenSnapshots(0);
    // Each cost of 1 exceeds 0, so every push takes a snapshot. The newest, 19, is held by the
    // engine, and of the older ones only the last five are kept in the store.
    for (std::int64_t i = 0; i < 20; ++i) push(listStep(i, 1));
    EXPECT_EQ(engine->lastSnapshotIndex(), 19u);
    EXPECT_EQ(engine->snapshots()->count(), 5u);  // 14 to 18
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(engine->undo().ok());
    EXPECT_EQ(engine->lastStepIndex(), 14u);
    EXPECT_EQ(provider->applied, range(0, 14));
    EXPECT_EQ(engine->snapshots()->count(), 0u);  // the five stored ones were taken back one by one
    EXPECT_EQ(engine->lastSnapshotIndex(), 14u);

    provider->log.clear();
    // The rebuild plays 0 to 13 from the starting point and takes snapshots on the way after steps
    // 7 to 12. The engine holds the last of them, 12, as its current one, and 7 to 11 fill the
    // five stored places.
    ASSERT_TRUE(engine->undo().ok());  // to 13: no snapshot is left, so they are rebuilt
    EXPECT_EQ(provider->applied, range(0, 13));
    EXPECT_EQ(provider->log.front(), "restore:-");
    EXPECT_EQ(std::count(provider->log.begin(), provider->log.end(), "take"), 6);  // points 7 to 12
    EXPECT_EQ(engine->snapshots()->count(), 5u);
    EXPECT_EQ(engine->snapshots()->lastSnapshotIndex(), 11u);
    EXPECT_EQ(engine->lastSnapshotIndex(), 12u);
    // From step 13 it takes fourteen undos to get before step 0. Redoing all twenty afterwards
    // shows that neither the used nor the rebuilt snapshots cost the history a step.
    for (int i = 0; i < 14; ++i) ASSERT_TRUE(engine->undo().ok());
    EXPECT_TRUE(provider->applied.empty());
    EXPECT_FALSE(engine->canUndo());
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(engine->redo().ok());
    EXPECT_EQ(provider->applied, range(0, 19));
}

TEST_F(QVPlaybackEngineTest, FailedPushIsReportedOnceAndLeavesTheIndexAdvanced) {
    push(listStep(0, 0));
    auto step = listStep(1, 0);
    step->setPicture(std::make_shared<FailingPicture>());
    auto& log = CapturingLogTarget::shared();
    auto pushed = engine->pushStep(step, *provider);
    ASSERT_FALSE(pushed.ok());
    // The provider had already applied the step, so the last index moves to 1, while the highest
    // stored index stays at 0. This gap is the inconsistent state that the delegate hears of once.
    EXPECT_EQ(engine->lastStepIndex(), 1u);
    EXPECT_EQ(engine->maxStepIndex(), 0u);
    EXPECT_EQ(delegate->events, std::vector<std::string>{"inconsistent"});
    bool logged = false;
    for (const auto& line : log.lines()) logged |= line.find("Could not save step") != std::string::npos;
    EXPECT_TRUE(logged);
    // Pushing for a provider other than the engine's own is a caller's mistake and throws; it does
    // not come back as a failed status.
    auto other = std::make_shared<ListProvider>();
    EXPECT_THROW((void)engine->pushStep(listStep(2, 0), *other), MVInvalidArgumentException);
}

TEST_F(QVPlaybackEngineTest, UnreadableStepLeavesTheProviderUntouched) {
    push(listStep(0, 0));
    auto unreadable = listStep(1, 0);
    unreadable->setPicture(std::make_shared<WriteOnlyPicture>());
    push(unreadable);
    push(listStep(2, 0));
    provider->log.clear();
    auto undone = engine->undo();  // would restore the start and replay steps 0 and 1
    EXPECT_FALSE(undone.ok());
    // All costs are 0, so no snapshot helps and step 1 has to be read. Reading comes before the
    // restore: the empty log shows that not even the starting point was restored, and the list
    // still agrees with index 2.
    EXPECT_TRUE(provider->log.empty());
    EXPECT_EQ(provider->applied, range(0, 2));
    EXPECT_EQ(engine->lastStepIndex(), 2u);
    EXPECT_EQ(delegate->events.back(), "inconsistent");
}

TEST_F(QVPlaybackEngineTest, ObserversHearThePositionChange) {
    // Declared before the watches, whose blocks refer to them, so the counters outlive the
    // watches. The checks ask for more than zero because the number of notices for one push or
    // undo is not fixed.
    int canUndoChanges = 0, canRedoChanges = 0;
    auto undoWatch =
        engine->observe("canUndo", pf::ObservingOptions::New, [&](const pf::KeyValueChange&) { ++canUndoChanges; });
    auto redoWatch =
        engine->observe("canRedo", pf::ObservingOptions::New, [&](const pf::KeyValueChange&) { ++canRedoChanges; });
    push(listStep(0, 0));
    EXPECT_GT(canUndoChanges, 0);
    ASSERT_TRUE(engine->undo().ok());
    EXPECT_GT(canRedoChanges, 0);
}

class QVPlaybackMultiProviderTest : public QVPlaybackEngineTest {
protected:
    void SetUp() override {
        QVPlaybackEngineTest::SetUp();
        // The new engine uses the same folder path in place of the plain one. `engine` is null
        // from here on, so the tests of this fixture call edit on a provider and must not use
        // push().
        engine.reset();
        auto made = QVPlaybackMultiProviderEngine::initWithPath(folder(), true, true);
        ASSERT_TRUE(made.ok());
        multi = *made;
        multi->setDelegate(delegate);
        multi->registerProvider(a);
        multi->registerProvider(b);
    }
    void TearDown() override {
        // Has to come before the base teardown, whose drain waits only for removals that have
        // already been asked for.
        multi.reset();
        QVPlaybackEngineTest::TearDown();
    }

    std::shared_ptr<ListProvider> a = std::make_shared<ListProvider>("A");
    std::shared_ptr<ListProvider> b = std::make_shared<ListProvider>("B");
    std::shared_ptr<QVPlaybackMultiProviderEngine> multi;
};

TEST_F(QVPlaybackMultiProviderTest, StepsReplayOnlyInTheirProviderAndSnapshotsReachAll) {
    // Both providers share one cost count: 0.6 and 0.6 make 1.2, so a snapshot of A and B follows
    // step 1. The next two add 0.6 together, too little for another.
    ASSERT_TRUE(a->edit(*multi, listStep(0, 0.6)).ok());
    ASSERT_TRUE(b->edit(*multi, listStep(1, 0.6)).ok());  // snapshot of both after step 1
    ASSERT_TRUE(a->edit(*multi, listStep(2, 0.3)).ok());
    ASSERT_TRUE(b->edit(*multi, listStep(3, 0.3)).ok());
    a->log.clear();
    b->log.clear();
    ASSERT_TRUE(multi->undo().ok());
    // Undoing B's step 3 restores both providers to the state after step 1, so A, which lost step
    // 2 by that, gets it played again. B needs nothing more than the restore.
    EXPECT_EQ(a->log, (std::vector<std::string>{"restore:0;", "play:2"}));
    EXPECT_EQ(b->log, std::vector<std::string>{"restore:1;"});
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"willUndo:undo 3", "didUndo:undo 3"}));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(multi->undo().ok());
    EXPECT_EQ(a->log.back(), "restore:-");
    EXPECT_EQ(b->log.back(), "restore:-");
    EXPECT_EQ(multi->lastStepIndex(), QVPlaybackNotFound);
}

TEST_F(QVPlaybackMultiProviderTest, AStepItsProviderRefusesFailsTheReplayBeforeAnythingMoves) {
    // Even numbers go to A and odd ones to B, so A holds 0 and 2, and B holds 1 and 3. The total
    // cost of 0.4 leaves no snapshot, which makes an undo replay from the start.
    for (std::int64_t n = 0; n < 4; ++n) ASSERT_TRUE((n % 2 ? b : a)->edit(*multi, listStep(n, 0.1)).ok());
    a->refused = {2};
    a->log.clear();
    b->log.clear();
    // Undo restores the start and replays steps 0 to 2: step 2 is refused before anyone moves.
    auto undone = multi->undo();
    ASSERT_FALSE(undone.ok());
    // The engine's error carries the provider's own message inside it, so the reason of the
    // refusal is not lost.
    EXPECT_NE(undone.error().debugDescription().find("step 2 refused"), std::string::npos);
    EXPECT_TRUE(a->log.empty());
    EXPECT_TRUE(b->log.empty());
    EXPECT_EQ(a->applied, (std::vector<std::int64_t>{0, 2}));
    EXPECT_EQ(multi->lastStepIndex(), 3u);
    EXPECT_EQ(delegate->events.back(), "inconsistent");

    // Redo of a refused step moves nothing either.
    a->refused.clear();
    // The failed undo did not end the history: once the provider accepts step 2 again, undo works
    // from index 3 as before. Two undos leave step 2, which belongs to A, as the next one to redo.
    ASSERT_TRUE(multi->undo().ok());
    ASSERT_TRUE(multi->undo().ok());
    EXPECT_EQ(multi->lastStepIndex(), 1u);
    a->refused = {2};
    a->log.clear();
    auto redone = multi->redo();
    ASSERT_FALSE(redone.ok());
    EXPECT_TRUE(a->log.empty());
    EXPECT_EQ(multi->lastStepIndex(), 1u);
    a->refused.clear();
    ASSERT_TRUE(multi->redo().ok());
    // Redo plays the one next step on top of the present state, so there is no restore in the log.
    EXPECT_EQ(a->log, std::vector<std::string>{"play:2"});

    // A step whose provider has left the engine is refused too.
    multi->unregisterProvider(*b);
    // This undo goes from step 2 to step 1 and has to replay 0 and 1. Step 1 was recorded under
    // the name B, which no registered provider answers to now.
    auto orphaned = multi->undo();
    ASSERT_FALSE(orphaned.ok());
    EXPECT_NE(orphaned.error().debugDescription().find("No playback provider named \"B\""), std::string::npos);
}

TEST_F(QVPlaybackMultiProviderTest, RegistrationIsByUniqueName) {
    auto twin = std::make_shared<ListProvider>("A");
    EXPECT_THROW(multi->registerProvider(twin), MVInvalidArgumentException);
    // Leaving the engine frees the name, so another provider called A can register, which failed
    // two lines earlier.
    multi->unregisterProvider(*a);
    EXPECT_EQ(multi->registeredProvidersCount(), 1u);
    multi->registerProvider(twin);
    auto nameless = std::make_shared<ListProvider>("");
    EXPECT_THROW(multi->registerProvider(nameless), MVInvalidArgumentException);
    // A missing name differs from an empty one: here the class name takes its place, while the
    // empty name above is refused.
    auto byClass = std::make_shared<ListProvider>();
    EXPECT_EQ(multi->nameForProvider(*byClass), "ListProvider");
    auto stranger = std::make_shared<ListProvider>("C");
    EXPECT_THROW((void)multi->pushStep(listStep(0, 0), *stranger), MVInvalidArgumentException);
    std::vector<std::string> names;
    // Setting `stop` ends the walk after one provider. A comes first although its provider was
    // registered after B, so the order is not that of registration.
    multi->enumerateProviders([&](const std::string& name, const std::shared_ptr<QVPlaybackProvider>&, bool& stop) {
        names.push_back(name);
        stop = true;
    });
    EXPECT_EQ(names, std::vector<std::string>{"A"});

    multi->unregisterProvider(*twin);
    multi->unregisterProvider(*b);
    // With nobody registered there is no state to capture, and the engine throws instead of
    // returning an empty snapshot.
    EXPECT_THROW((void)multi->takeSnapshot(), MVInvalidArgumentException);
}

TEST_F(QVPlaybackMultiProviderTest, StoredFormsAreFlatAndCheckedWhenRead) {
    auto sa = std::make_shared<ListSnapshot>();
    sa->setList("1;");
    auto sb = std::make_shared<ListSnapshot>();
    sb->setList("2;");
    auto snapshot = QVPlaybackMultiProviderSnapshot::initWithSnapshots({{"A", sa}, {"B", sb}});
    // The providers' values share one flat dictionary, each key made of the provider's name, a
    // dollar sign and the property's name. The class is stored beside them so that each part can
    // be made again when read.
    const pf::Dictionary flat = snapshot->storedDictionary();
    EXPECT_EQ(flat, (pf::Dictionary{
                        {"A$list", "1;"}, {"A$class", "ListSnapshot"}, {"B$list", "2;"}, {"B$class", "ListSnapshot"}}));
    QVPlaybackMultiProviderSnapshot back;
    ASSERT_TRUE(back.loadStoredDictionary(flat).ok());
    EXPECT_EQ(std::dynamic_pointer_cast<ListSnapshot>(back.snapshots().at("B"))->list(), "2;");
    pf::Dictionary wrongClass = flat;
    // ListStep is a registered class, so finding it is not enough: it must also be a snapshot.
    wrongClass.set("B$class", "ListStep");
    auto refused = back.loadStoredDictionary(wrongClass);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code(), 5);
    // With two dollar signs it is unclear where the provider's name ends. Reading such a key
    // throws, and for the same reason a provider name with a dollar sign is refused below when the
    // snapshot is stored.
    EXPECT_THROW((void)back.loadStoredDictionary(pf::Dictionary{{"A$b$c", 1}}), MVInvalidArgumentException);
    auto separated = QVPlaybackMultiProviderSnapshot::initWithSnapshots({{"A$", sa}});
    EXPECT_THROW((void)separated->storedDictionary(), MVInternalInconsistencyException);

    // A step belongs to one provider, so its keys need no prefix: the provider's name and the
    // class simply stand next to the step's own properties. Cost and description are then answered
    // from the step inside.
    auto step = QVPlaybackMultiProviderStep::initWithStep(listStep(4, 0.25), "A");
    pf::Dictionary stored = step->storedDictionary();
    EXPECT_EQ(stored.get("providerName"), pf::Value("A"));
    EXPECT_EQ(stored.get("class"), pf::Value("ListStep"));
    EXPECT_EQ(stored.get("number"), pf::Value(std::int64_t{4}));
    QVPlaybackMultiProviderStep read;
    ASSERT_TRUE(read.loadStoredDictionary(stored).ok());
    EXPECT_DOUBLE_EQ(read.playbackCost(), 0.25);
    EXPECT_EQ(read.playbackUndoDescription(), std::optional<std::string>("undo 4"));

    // A nil `value` means that the key is removed, any other value replaces the stored one.
    // `associated` is what the error must carry as its data.
    struct Case {
        const char* removeOrReplace;
        pf::Value value;
        pf::Value associated;
    };
    // A missing provider name is reported by its key. A class that is not a step and a class that
    // does not exist are both reported by the class name, and a missing class by null.
    const Case cases[] = {{"providerName", pf::Value(), pf::Value("providerName")},
                          {"class", pf::Value("ListSnapshot"), pf::Value("ListSnapshot")},
                          {"class", pf::Value("NoSuchClass"), pf::Value("NoSuchClass")},
                          {"class", pf::Value(), pf::Value::null()}};
    for (const auto& c : cases) {
        pf::Dictionary damaged = stored;
        if (c.value.isNil())
            damaged.remove(c.removeOrReplace);
        else
            damaged.set(c.removeOrReplace, c.value);
        // A new object for each case, so nothing read in an earlier round can hide a failure.
        QVPlaybackMultiProviderStep failing;
        auto result = failing.loadStoredDictionary(damaged);
        ASSERT_FALSE(result.ok()) << c.removeOrReplace;
        EXPECT_EQ(result.error().code(), 5);
        EXPECT_EQ(result.error().userInfo().dictionary().get(QVAssociatedDataKey), c.associated);
    }
    EXPECT_THROW((void)QVPlaybackMultiProviderStep::initWithStep(nullptr, "A"), MVInvalidArgumentException);
}

TEST_F(QVPlaybackMultiProviderTest, AvailabilityFollowsTheInnerEngine) {
    std::vector<bool> seen;
    // The block asks the engine itself during the notice, so it records whether canUndo already
    // has its new value when observers are told.
    auto watch = multi->observe("canUndo", pf::ObservingOptions::New,
                                [&](const pf::KeyValueChange&) { seen.push_back(multi->canUndo()); });
    ASSERT_TRUE(a->edit(*multi, listStep(0, 0)).ok());
    ASSERT_TRUE(multi->undo().ok());
    // Stops the test here if no notice came, because back() on an empty vector is undefined.
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::find(seen.begin(), seen.end(), true) != seen.end());
    EXPECT_FALSE(seen.back());
    EXPECT_EQ(multi->canUndo(), multi->playbackEngine()->canUndo());
    EXPECT_EQ(multi->canRedo(), multi->playbackEngine()->canRedo());
}

// Uses the engine fixture for its temporary root, delegate and teardown. The behaviour makes an
// engine of its own, so each test first lets go of the fixture's engine.
class QVFeatureUndoBehaviorTest : public QVPlaybackEngineTest {};

TEST_F(QVFeatureUndoBehaviorTest, WorksFromACleanFolderAndStopsForGoodAfterAFailure) {
    engine.reset();
    // Without the wait, the pending removal could take away the stale file written below, and the
    // test would not show that make() clears the folder.
    QVPlaybackFolderCleanup::shared()->drain();  // the engine's folder goes in the background
    // A crash left an earlier screen's files behind.
    fs::create_directories(*folder()->path() + "/snapshots");
    std::ofstream(*folder()->path() + "/snapshots/snapshot_3_inputTexture.jpg") << "stale";
    auto behavior = QVFeatureUndoBehavior::make();
    ASSERT_TRUE(behavior->playbackEngine());
    EXPECT_FALSE(fs::exists(*folder()->path() + "/snapshots/snapshot_3_inputTexture.jpg"));
    // Copied as text now, because the path is checked at the end of the test, when the behaviour
    // no longer exists.
    const std::string own = *behavior->historyPath()->path();
    behavior->setDelegate(delegate);
    auto listA = std::make_shared<ListProvider>("A");
    behavior->registerProvider(listA);
    EXPECT_EQ(listA->playbackEngine(), std::static_pointer_cast<QVPlaybackEngineProtocol>(behavior->playbackEngine()));

    // Unlike the engine, which throws here, the behaviour accepts an undo with nothing to undo and
    // tells its delegate nothing.
    EXPECT_TRUE(behavior->undo().ok());  // nothing to undo
    EXPECT_TRUE(delegate->events.empty());

    int undoHeard = 0, redoHeard = 0;
    auto undoWatch =
        behavior->observe("canUndo", pf::ObservingOptions::New, [&](const pf::KeyValueChange&) { ++undoHeard; });
    auto redoWatch =
        behavior->observe("canRedo", pf::ObservingOptions::New, [&](const pf::KeyValueChange&) { ++redoHeard; });
    // The edit goes through the engine that registration handed to the provider, so this also
    // shows that the two are connected.
    ASSERT_TRUE(listA->edit(*listA->playbackEngine(), listStep(0, 0)).ok());
    EXPECT_TRUE(behavior->canUndo());
    EXPECT_GT(undoHeard, 0);

    // Disabling only hides the history: canUndo answers false for the time being, and the recorded
    // step is available again after enabling.
    behavior->setEnabled(false);
    EXPECT_FALSE(behavior->canUndo());
    behavior->setEnabled(true);
    EXPECT_TRUE(behavior->canUndo());
    EXPECT_EQ(behavior->playbackEngine()->maxStepIndex(), 0u);  // the history is untouched

    ASSERT_TRUE(behavior->undo().ok());
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"willUndo:Starting Point", "didUndo:Starting Point"}));
    EXPECT_TRUE(behavior->canRedo());

    // A step that cannot be stored breaks the history: undo goes off and the provider is detached.
    undoHeard = redoHeard = 0;
    auto broken = listStep(1, 0);
    broken->setPicture(std::make_shared<FailingPicture>());
    // Before this push a redo was possible. The failure closes undo and redo together, drops the
    // behaviour's engine and clears the provider's link to it, and the delegate hears one failed
    // event.
    EXPECT_FALSE(listA->edit(*listA->playbackEngine(), broken).ok());
    EXPECT_FALSE(behavior->canUndo());
    EXPECT_FALSE(behavior->canRedo());
    EXPECT_GT(undoHeard, 0);
    EXPECT_GT(redoHeard, 0);
    EXPECT_FALSE(behavior->playbackEngine());
    EXPECT_FALSE(listA->playbackEngine());
    EXPECT_EQ(std::count(delegate->events.begin(), delegate->events.end(), "failed"), 1);
    // The failure is final: enabling has no effect, and undo or redo calls stay harmless successes
    // that do nothing.
    behavior->setEnabled(true);
    EXPECT_FALSE(behavior->enabled());
    EXPECT_TRUE(behavior->redo().ok());
    behavior.reset();
    QVPlaybackFolderCleanup::shared()->drain();
    EXPECT_FALSE(fs::exists(own));  // removed with its engine
}

// Where the data folder cannot hold the history (a file where its folder should be, a full or
// read-only disk), the history is kept in memory for the screen: providers record there, nothing
// in the data folder changes, and the history's folder goes with the behaviour.
TEST_F(QVFeatureUndoBehaviorTest, WithoutADataFolderTheHistoryIsKeptInMemory) {
    engine.reset();
    // The engine's history folder inside is removed in the background: that removal ends first.
    QVPlaybackFolderCleanup::shared()->drain();
    fs::remove_all(root.path() / "Documents");
    std::ofstream(root.path() / "Documents") << "not a folder";
    const auto memory = QVFeatureUndoBehavior::memoryHistoriesFolder();
    // Stops here with a clear message where no memory-backed folder exists, since the checks below
    // depend on it.
    ASSERT_TRUE(memory) << "no memory-backed folder on this machine";
    auto behavior = QVFeatureUndoBehavior::make();
    ASSERT_TRUE(behavior->playbackEngine());
    EXPECT_TRUE(behavior->enabled());
    // Kept in a local because the last check needs the path after the behaviour is gone.
    const auto folder = behavior->historyPath()->path();
    ASSERT_TRUE(folder);
    EXPECT_EQ(fs::path(*folder).parent_path(), fs::path(*memory));
    EXPECT_TRUE(fs::is_directory(*folder));
    auto listA = std::make_shared<ListProvider>("A");
    behavior->registerProvider(listA);
    EXPECT_TRUE(listA->playbackEngine());
    EXPECT_TRUE(behavior->undo().ok());
    // Reads the whole file back to prove that the blocking file was neither replaced nor written
    // to.
    std::ifstream kept(root.path() / "Documents");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "not a folder");
    behavior->unregisterProvider(listA);
    behavior.reset();
    QVPlaybackFolderCleanup::shared()->drain();
    EXPECT_FALSE(fs::exists(*folder)) << "removed with its engine";
}

TEST_F(QVFeatureUndoBehaviorTest, UnregisteringLeavesAnotherEnginesProviderAlone) {
    engine.reset();
    auto behavior = QVFeatureUndoBehavior::make();
    auto listA = std::make_shared<ListProvider>("A");
    behavior->registerProvider(listA);
    auto elsewhere = QVPlaybackMultiProviderEngine::initWithPath(
        QVFilePath::filePathWithPrefixPathType(QVFilePath::Documents, "Elsewhere"), true, true);
    ASSERT_TRUE(elsewhere.ok());
    // Simulates a provider that another engine has taken over while it is still registered with
    // the behaviour.
    listA->setPlaybackEngine(*elsewhere);
    behavior->unregisterProvider(listA);
    // Unregistering clears the provider's link only if it leads to the behaviour's own engine. The
    // provider is still taken off that engine's list, hence the count of 0.
    EXPECT_EQ(listA->playbackEngine(), std::static_pointer_cast<QVPlaybackEngineProtocol>(*elsewhere));
    EXPECT_EQ(behavior->playbackEngine()->registeredProvidersCount(), 0u);
}

}  // namespace playback_engine_tests
}  // namespace
