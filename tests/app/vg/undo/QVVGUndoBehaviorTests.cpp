/*
 * Exercises the undo behavior of vector objects against a plain list of models instead of a
 * rendering screen. The tests change the list first and then report the edit to the behavior,
 * which records it in a playback engine whose folder lies in a temporary directory. Undo and redo
 * travel the other way, from the engine through the behavior to the delegate, which changes the
 * list and logs the call. Models are compared by their JSON text, because those read back from the
 * store are different objects. Further tests feed damaged dictionaries, indices and quads, and
 * expect them to be refused before the delegate is called.
 */
#include "app/vg/undo/QVVGUndoBehavior.h"

#include <gtest/gtest.h>

#include <cmath>

#include <functional>
#include <string>
#include <vector>

#include "app/library/assets/QVFilePath.h"
#include "app/storage/playback/QVPlaybackEngine.h"
#include "app/vg/models/QVVGObjectModels.h"
#include "app/storage/playback/QVPlaybackFolderCleanup.h"
#include "platform/foundation/AppFolders.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/app/vg/QVVGTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace vg_undo_tests {

// Only the left edge of the quad depends on x, so models made with different x have different
// signatures, and two made with the same x can stand for each other in comparisons.
std::shared_ptr<QVVGObjectModel> modelAt(double x) {
    auto object = vgtest::mutableShapeObject(vgtest::frontLayerWithShape(vgtest::shapeWithPath(
        vgtest::polygonPath({{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}}), pf::Color::rgba(1, 0, 0))));
    object->setQuad(MVQuad::quadFromRect(pf::Rect::make(x, 10, 40, 30)));
    return object->model();
}

// Compares by content, since a model that went through the store is no longer the same pointer.
std::string signature(const std::shared_ptr<QVVGObjectModel>& model) {
    auto json = model->JSONValue();
    return json ? json->description() : "?";
}

std::vector<std::string> signatures(const std::vector<std::shared_ptr<QVVGObjectModel>>& models) {
    std::vector<std::string> out;
    for (const auto& model : models) out.push_back(signature(model));
    return out;
}

// The screen: a list of models that the edits and the replays change.
struct Screen : QVVGUndoBehaviorDelegate {
    // initial is what the screen returns to when it is given no list; models is the current list,
    // which the tests also change directly.
    std::vector<std::shared_ptr<QVVGObjectModel>> initial, models;
    // Holds delegate calls only. Edits the tests make on models directly leave no entry, so after
    // a clear this shows exactly what the behavior did.
    std::vector<std::string> calls;
    // One entry for each clone call, empty when the clone came without an offset.
    std::vector<std::optional<pf::Point>> cloneOffsets;

    std::vector<std::shared_ptr<QVVGObjectModel>> objectModels() override { return models; }
    void useObjectModels(const std::optional<std::vector<std::shared_ptr<QVVGObjectModel>>>& given) override {
        // The two words tell a restored snapshot from a return to the start.
        calls.push_back(given ? "use" : "initial");
        models = given ? *given : initial;
    }
    void addVGObjectWithModel(const std::shared_ptr<QVVGObjectModel>& model) override {
        calls.push_back("add");
        models.push_back(model);
    }
    void replaceVGObjectAtIndex(std::uint64_t index, const std::shared_ptr<QVVGObjectModel>& model) override {
        // Logged before the list is touched, so even a call with a bad index would leave a trace.
        calls.push_back("replace");
        models.at(index) = model;
    }
    void cloneVGObjectAtIndex(std::uint64_t index, std::optional<pf::Point> offset) override {
        calls.push_back("clone");
        cloneOffsets.push_back(offset);
        // Appends the same model without moving it, as the clone edit in the tests does, so
        // replayed and original lists have equal signatures.
        models.push_back(models.at(index));
    }
    void deleteVGObjectAtIndex(std::uint64_t index) override {
        calls.push_back("delete");
        models.erase(models.begin() + static_cast<long>(index));
    }
};

class QVVGUndoBehaviorTest : public ::testing::Test {
protected:
    void SetUp() override {
        QVVGRegisterUndoClasses();
        pf::AppFolders::setRootOverride(root.path());
        auto made = QVPlaybackEngine::initWithPath(
            QVFilePath::filePathWithPrefixPathType(QVFilePath::Documents, "VGPlayback"), true, true);
        ASSERT_TRUE(made.ok());
        engine = *made;
        // One object is there from the start, so index 0 is valid before any edit and index 1 is
        // the first one added.
        screen->initial = {modelAt(1)};
        screen->models = screen->initial;
        behavior->setDelegate(screen);
        behavior->setPlaybackEngine(engine);
        engine->setProvider(behavior);
    }
    void TearDown() override {
        engine.reset();
        // The drain comes before the override is dropped, so the removal ends while the temporary
        // root still applies.
        QVPlaybackFolderCleanup::shared()->drain();  // the engine's folder goes in the background
        pf::AppFolders::setRootOverride(std::nullopt);
    }

    // Declared first so that it is destroyed last, after the engine that stores its files in it.
    qvtest::TemporaryDirectory root;
    std::shared_ptr<Screen> screen = std::make_shared<Screen>();
    std::shared_ptr<QVVGUndoBehavior> behavior = std::make_shared<QVVGUndoBehavior>();
    std::shared_ptr<QVPlaybackEngine> engine;
};

// Add, replace (twice of one index, once of another), clone and delete, undone and redone one by
// one through the engine's store on disk, with snapshots far apart and close together.
TEST_F(QVVGUndoBehaviorTest, EveryEditIsUndoneAndRedoneThroughTheStore) {
    // A replace or clone step costs 0.05, as a later test checks. If all six steps cost as much
    // they come to 0.3, which stays below a spacing of 1.0 but passes 0.1 several times.
    for (double spacing : {1.0, 0.1}) {
        // Drops the steps of the previous spacing, so that each round counts only its own six.
        engine->reset();
        engine->setCostBetweenSnapshots(spacing);
        screen->models = screen->initial;
        const auto b = modelAt(2), c = modelAt(3), d = modelAt(4), e = modelAt(5);
        // With the left edges as names, the list goes from [1] to [1, 2], [1, 3], [1, 4], [5, 4],
        // [5, 4, 4] and finally [4, 4].
        const std::vector<std::function<void()>> edits = {
            [&] { screen->models.push_back(b); behavior->vgObjectAddedWithModel(b, nullptr); },
            [&] { screen->models[1] = c; behavior->vgObjectReplacedAtIndex(1, c, nullptr); },
            [&] { screen->models[1] = d; behavior->vgObjectReplacedAtIndex(1, d, nullptr); },
            [&] { screen->models[0] = e; behavior->vgObjectReplacedAtIndex(0, e, nullptr); },
            [&] { screen->models.push_back(screen->models[1]); behavior->vgObjectClonedAtIndex(1, nullptr); },
            [&] { screen->models.erase(screen->models.begin()); behavior->vgObjectDeletedAtIndex(0, nullptr); },
        };
        // Seven entries in the end: states[i] is the list after i edits.
        std::vector<std::vector<std::string>> states = {signatures(screen->models)};
        for (const auto& edit : edits) {
            edit();
            states.push_back(signatures(screen->models));
        }
        screen->calls.clear();
        // The two replaces of index 1 must still come back one at a time: undoing the third edit
        // has to give [1, 3], not [1, 2], although a replay may skip a replace that a later one
        // overrides.
        for (std::size_t i = edits.size(); i > 0; --i) {
            ASSERT_TRUE(engine->undo().ok()) << spacing << " undo " << i;
            EXPECT_EQ(signatures(screen->models), states[i - 1]) << spacing << " after undoing edit " << i;
        }
        // Six undos use up the history, so each edit was recorded as exactly one step.
        EXPECT_FALSE(engine->canUndo());
        for (std::size_t i = 1; i <= edits.size(); ++i) {
            ASSERT_TRUE(engine->redo().ok()) << spacing << " redo " << i;
            EXPECT_EQ(signatures(screen->models), states[i]) << spacing << " after redoing edit " << i;
        }
        // Close snapshots are restored from the store; without them the replays start from the
        // initial objects.
        const bool restored = std::find(screen->calls.begin(), screen->calls.end(), "use") != screen->calls.end();
        EXPECT_EQ(restored, spacing < 1) << spacing;
    }
    // Undoing the only step returns to the initial objects.
    engine->reset();
    screen->models = screen->initial;
    screen->models.push_back(modelAt(9));
    behavior->vgObjectAddedWithModel(screen->models.back(), nullptr);
    screen->calls.clear();
    ASSERT_TRUE(engine->undo().ok());
    // A single call is expected: with no steps left before the position, nothing is replayed after
    // the return to the start.
    EXPECT_EQ(screen->calls, std::vector<std::string>{"initial"});
    EXPECT_EQ(signatures(screen->models), signatures(screen->initial));
}

TEST_F(QVVGUndoBehaviorTest, OnlyAReplaceOfTheSameIndexReplacesAReplace) {
    // The constructor throws when a model is given to a type that has none or is left out where
    // one is needed, so the helper asks the type first.
    auto step = [](std::uint64_t type, std::uint64_t index) {
        return std::make_shared<QVVGPlaybackStep>(QVVGPlaybackStepType(type),
                                                  QVVGPlaybackStep::typeHasModel(QVVGPlaybackStepType(type))
                                                      ? modelAt(double(index))
                                                      : nullptr,
                                                  index, nullptr);
    };
    struct Case {
        // In the order of the history: earlier was recorded before later.
        std::shared_ptr<QVPlaybackStep> earlier, later;
        bool replaces;
        const char* what;
    };
    // A replace carries a whole model, so of two in a row on index 1 only the later one shows in
    // the result. With any other pair in this table, both steps matter.
    const std::vector<Case> cases = {
        {step(QVVGPlaybackStepTypeReplace, 1), step(QVVGPlaybackStepTypeReplace, 1), true, "replace, same index"},
        {step(QVVGPlaybackStepTypeReplace, 1), step(QVVGPlaybackStepTypeReplace, 2), false, "replace, other index"},
        {step(QVVGPlaybackStepTypeAdd, 0), step(QVVGPlaybackStepTypeReplace, 0), false, "add before"},
        {step(QVVGPlaybackStepTypeReplace, 1), step(QVVGPlaybackStepTypeClone, 1), false, "clone after"},
        {step(QVVGPlaybackStepTypeDelete, 1), step(QVVGPlaybackStepTypeReplace, 1), false, "delete before"},
        {std::make_shared<QVPlaybackStep>(), step(QVVGPlaybackStepTypeReplace, 0), false, "another provider's step"},
    };
    for (const Case& c : cases) {
        // The same question is put from both ends, to the earlier step about the later and to the
        // later about the earlier, and the answers have to agree.
        EXPECT_EQ(c.earlier->shouldReplaceStepGoingBackward(*c.later), c.replaces) << c.what;
        EXPECT_EQ(c.later->shouldReplaceStepGoingForward(*c.earlier), c.replaces) << c.what;
        EXPECT_EQ(c.later->playbackCost(), 0.05);
    }
}

TEST_F(QVVGUndoBehaviorTest, StepsCarryTheirTextsAndModelsAreRequiredExactlyForAddAndReplace) {
    const QVVGPlaybackStep add(QVVGPlaybackStepType(QVVGPlaybackStepTypeAdd), modelAt(1), 0, nullptr);
    // The undo text is the redo text with "Undo: " in front, both for the default texts and for a
    // description given with the step.
    EXPECT_EQ(add.playbackUndoDescription(), "Undo: Add object");
    EXPECT_EQ(add.playbackRedoDescription(), "Add object");
    const QVVGPlaybackStep clone(QVVGPlaybackStepType(QVVGPlaybackStepTypeClone), nullptr, 2, nullptr);
    EXPECT_EQ(clone.playbackRedoDescription(), "Copy object");
    // A description passed with the step takes the place of the type's default text.
    const QVVGPlaybackStep named(QVVGPlaybackStepType(QVVGPlaybackStepTypeDelete), nullptr, 0,
                                 QVVGPlaybackInformation::playbackInformationWithDescription("Delete text"));
    EXPECT_EQ(named.playbackUndoDescription(), "Undo: Delete text");
    EXPECT_EQ(named.playbackRedoDescription(), "Delete text");
    // The rule is checked in both directions: an add without a model and a delete with one both
    // throw.
    EXPECT_THROW(QVVGPlaybackStep(QVVGPlaybackStepType(QVVGPlaybackStepTypeAdd), nullptr, 0, nullptr),
                 MVInvalidArgumentException);
    EXPECT_THROW(QVVGPlaybackStep(QVVGPlaybackStepType(QVVGPlaybackStepTypeDelete), modelAt(1), 0, nullptr),
                 MVInvalidArgumentException);

    // Without an engine a report adds nothing.
    behavior->setPlaybackEngine(nullptr);
    behavior->vgObjectAddedWithModel(modelAt(3), nullptr);
    EXPECT_FALSE(engine->canUndo());
}

// Stored steps and snapshots are checked where they are read, and what reaches the player is
// checked before the screen sees it: refused with a logged error, never an assertion.
// A clone keeps the offset measured when it was made, through the store, and replays with it; a
// clone stored before clones kept one replays with none; an offset is refused where it does not
// belong or is not a pair of finite numbers.
TEST_F(QVVGUndoBehaviorTest, AClonesOffsetIsStoredAndReplayed) {
    // Both coordinates are exact in binary, so they can be compared for equality after the round
    // trip.
    const pf::Dictionary stored = QVVGPlaybackStep::cloneStep(0, {7.5, -2.25}, nullptr)->storedDictionary();
    QVVGPlaybackStep read;
    ASSERT_TRUE(read.loadStoredDictionary(stored).ok());
    ASSERT_TRUE(read.cloneOffset());
    EXPECT_EQ(read.cloneOffset()->x, 7.5);
    EXPECT_EQ(read.cloneOffset()->y, -2.25);
    screen->calls.clear();
    // Index 0 exists on the screen, so the step passes the index check and the offset reaches the
    // delegate.
    behavior->playVGPlaybackStep(read);
    ASSERT_EQ(screen->cloneOffsets.size(), 1u);
    ASSERT_TRUE(screen->cloneOffsets[0]);
    EXPECT_EQ(screen->cloneOffsets[0]->x, 7.5);

    pf::Dictionary older = stored;
    // Both keys have to go. With neither present the clone counts as having no offset, while with
    // only one left the dictionary is refused, as the first case below shows.
    older.remove("offsetX");
    older.remove("offsetY");
    QVVGPlaybackStep legacy;
    ASSERT_TRUE(legacy.loadStoredDictionary(older).ok());
    EXPECT_FALSE(legacy.cloneOffset());
    behavior->playVGPlaybackStep(legacy);
    ASSERT_EQ(screen->cloneOffsets.size(), 2u);
    EXPECT_FALSE(screen->cloneOffsets[1]);

    struct Case {
        const char* what;
        std::function<void(pf::Dictionary&)> damage;
    };
    const std::vector<Case> cases = {
        {"one coordinate", [](pf::Dictionary& d) { d.remove("offsetY"); }},
        {"text", [](pf::Dictionary& d) { d.set("offsetX", pf::Value("5")); }},
        {"not finite", [](pf::Dictionary& d) { d.set("offsetX", pf::Value(std::nan(""))); }},
        {"on a delete", [](pf::Dictionary& d) { d.set("type", pf::Value(3)); }},
    };
    // Each case damages a fresh copy, so a refusal can come from that one change only.
    for (const Case& c : cases) {
        pf::Dictionary damaged = stored;
        c.damage(damaged);
        QVVGPlaybackStep step;
        EXPECT_FALSE(step.loadStoredDictionary(damaged).ok()) << c.what;
    }
}

TEST_F(QVVGUndoBehaviorTest, DamagedStoredStepsAndSnapshotsAreRefused) {
    const pf::Dictionary good =
        QVVGPlaybackStep(QVVGPlaybackStepType(QVVGPlaybackStepTypeReplace), modelAt(1), 1, nullptr).storedDictionary();
    // Taken as a copy, so removing the key leaves the good dictionary whole; it is loaded
    // successfully further down.
    pf::Dictionary incompleteModel = *good.find("model")->asDictionary();
    incompleteModel.remove("propertiesModel");
    struct Case {
        const char* what;
        std::function<void(pf::Dictionary&)> damage;
    };
    // The starting point is a valid replace of index 1 with a model. Changing the type to 2 makes
    // it a clone that still has its model, which breaks the rule that only add and replace carry
    // one.
    const std::vector<Case> cases = {
        {"no type", [](pf::Dictionary& d) { d.remove("type"); }},
        {"unknown type", [](pf::Dictionary& d) { d.set("type", pf::Value(7)); }},
        {"type of text", [](pf::Dictionary& d) { d.set("type", pf::Value("Replace")); }},
        {"no index", [](pf::Dictionary& d) { d.remove("index"); }},
        {"negative index", [](pf::Dictionary& d) { d.set("index", pf::Value(-1)); }},
        {"replace without model", [](pf::Dictionary& d) { d.remove("model"); }},
        {"incomplete model", [&](pf::Dictionary& d) { d.set("model", pf::Value(incompleteModel)); }},
        {"model of another form", [](pf::Dictionary& d) { d.set("model", pf::Value(3)); }},
        {"clone with a model", [](pf::Dictionary& d) { d.set("type", pf::Value(2)); }},
    };
    for (const Case& c : cases) {
        pf::Dictionary damaged = good;
        c.damage(damaged);
        QVVGPlaybackStep step;
        EXPECT_FALSE(step.loadStoredDictionary(damaged).ok()) << c.what;
    }
    // The undamaged dictionary is accepted, which shows that the refusals above come from the
    // damage and not from the starting point.
    QVVGPlaybackStep read;
    ASSERT_TRUE(read.loadStoredDictionary(good).ok());
    EXPECT_EQ(read.index(), 1u);
    EXPECT_EQ(signature(read.model()), signature(modelAt(1)));

    const pf::Dictionary snapshot = QVVGPlaybackSnapshot({modelAt(1), modelAt(2)}).storedDictionary();
    QVVGPlaybackSnapshot restored;
    ASSERT_TRUE(restored.loadStoredDictionary(snapshot).ok());
    EXPECT_EQ(signatures(restored.objectModels()), signatures({modelAt(1), modelAt(2)}));
    pf::Dictionary damagedSnapshot;
    // One incomplete model is enough to refuse the whole snapshot.
    damagedSnapshot.set("objectModels", pf::Value(pf::Array{pf::Value(incompleteModel)}));
    EXPECT_FALSE(QVVGPlaybackSnapshot().loadStoredDictionary(damagedSnapshot).ok());
    // A missing model list is an error and is not read as an empty one.
    EXPECT_FALSE(QVVGPlaybackSnapshot().loadStoredDictionary(pf::Dictionary()).ok());

    // Indices that address no object and snapshots of another class reach nothing.
    screen->calls.clear();
    // Index 5 is past the only object. Add is left out because the delegate appends the model and
    // takes no index.
    for (std::uint64_t type : {QVVGPlaybackStepTypeReplace, QVVGPlaybackStepTypeClone, QVVGPlaybackStepTypeDelete}) {
        auto step = std::make_shared<QVVGPlaybackStep>(
            QVVGPlaybackStepType(type), QVVGPlaybackStep::typeHasModel(QVVGPlaybackStepType(type)) ? modelAt(1) : nullptr,
            5, nullptr);
        // The delegate would throw from at() for a replace or clone, and an erase past the end is
        // undefined, so the index has to be checked before the delegate is called.
        EXPECT_NO_THROW(behavior->playStep(step));
    }
    // Plain base class objects are neither vector snapshots nor vector steps, so they must be
    // passed over without a call.
    EXPECT_NO_THROW(behavior->restoreSnapshot(std::make_shared<QVPlaybackSnapshot>()));
    EXPECT_NO_THROW(behavior->playStep(std::make_shared<QVPlaybackStep>()));
    EXPECT_TRUE(screen->calls.empty());
    EXPECT_EQ(screen->models.size(), 1u);
}

// A stored step or snapshot whose quad could not hold an object (folded into a bow tie, absurdly
// large, or next to nothing) reads back, but is refused when it would be played, with a logged
// error; the steps before and after it play as they did.
TEST_F(QVVGUndoBehaviorTest, StepsAndSnapshotsWhoseQuadCannotHoldAnObjectAreRefused) {
    // Keeps the import and properties models of a valid model and swaps only the quad, so the quad
    // alone can cause a refusal.
    const auto placed = [](const MVQuadCorners& corners) {
        const auto model = modelAt(1);
        return std::make_shared<QVVGObjectModel>(model->importModel(), model->propertiesModel(),
                                                 std::make_shared<QVQuadModel>(corners));
    };
    // In the bow tie the edge from (100, 0) to (0, 100) crosses the edge from (100, 100) to (0, 0)
    // at (50, 50). The other two are squares with sides of 1e15 and 0.001. The last field is the
    // part of the logged reason that tells the cases apart.
    const struct {
        const char* what;
        MVQuadCorners corners;
        const char* logged;
    } cases[] = {
        {"bow tie", {{{0, 0}, {100, 0}, {0, 100}, {100, 100}}}, "folded"},
        {"absurdly large", {{{0, 0}, {1e15, 0}, {1e15, 1e15}, {0, 1e15}}}, "longer than"},
        {"degenerate", {{{0, 0}, {0.001, 0}, {0.001, 0.001}, {0, 0.001}}}, "shorter than"},
    };
    auto& log = CapturingLogTarget::shared();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine->reset();
        screen->models = screen->initial;
        // Stored and read back as a step on disk would be.
        const pf::Dictionary stored =
            QVVGPlaybackStep(QVVGPlaybackStepType(QVVGPlaybackStepTypeAdd), placed(c.corners), 0, nullptr)
                .storedDictionary();
        auto bad = std::make_shared<QVVGPlaybackStep>();
        // Reading succeeds on purpose: the dictionary is well formed, and the shape of the quad is
        // judged only when the step is played.
        ASSERT_TRUE(bad->loadStoredDictionary(stored).ok());

        const auto before = modelAt(2), after = modelAt(3);
        screen->models.push_back(before);
        behavior->vgObjectAddedWithModel(before, nullptr);
        // Pushed straight to the engine with the behavior as provider, and the screen is not
        // changed, since such an object could never have been placed. The history is now add,
        // refused add, add.
        ASSERT_TRUE(engine->pushStep(bad, *behavior).ok());
        screen->models.push_back(after);
        behavior->vgObjectAddedWithModel(after, nullptr);

        // The refused step still counts as one, so three undos are needed to get back to the
        // start.
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(engine->undo().ok());
        EXPECT_EQ(signatures(screen->models), signatures(screen->initial));
        // Cleared after the undos, so that the lines searched below come from the redos.
        log.clear();
        // The second redo reports success although nothing is added. The position moves past the
        // refused step, and the third redo can add the last object.
        EXPECT_NO_THROW({
            for (int i = 0; i < 3; ++i) ASSERT_TRUE(engine->redo().ok());
        });
        EXPECT_EQ(signatures(screen->models), signatures({screen->initial[0], before, after}))
            << "the refused object is not added; the next one is";
        bool said = false;
        // The refusal and its reason must stand in the same line, so two unrelated messages cannot
        // satisfy the check.
        for (const auto& line : log.lines())
            said = said ||
                   (line.find("Vector step refused") != std::string::npos && line.find(c.logged) != std::string::npos);
        EXPECT_TRUE(said) << "the refusal is logged with its reason";

        // A snapshot holding such a model is refused whole.
        screen->calls.clear();
        const auto kept = screen->models;
        // The first model is valid and the second is not. An empty call log shows that the valid
        // one is not used alone either.
        EXPECT_NO_THROW(behavior->restoreSnapshot(std::make_shared<QVVGPlaybackSnapshot>(
            std::vector<std::shared_ptr<QVVGObjectModel>>{modelAt(4), placed(c.corners)})));
        EXPECT_TRUE(screen->calls.empty());
        EXPECT_EQ(signatures(screen->models), signatures(kept));
    }
}

}  // namespace vg_undo_tests
}  // namespace
