/*
 * Checks a behaviour that mirrors the objects of a provider and keeps a limited, ordered selection
 * among them. Tests drive it by direct calls, by changes to the provider and by synthetic touches
 * on the canvas. The recorder turns delegate callbacks into strings, so their order and the object
 * they name can be compared as one list. A test calls makeSelection before anything else, because
 * the fixture's set-up creates the objects and the provider but no behaviour.
 */
#include "app/interaction/selection/QVObjectSelectionBehavior.h"

#include "MVKit/MVException.h"
#include "app/feature/views/MVViewCoordinates.h"
#include "app/interaction/objects/QVBasicProcessorObjectsHandler.h"
#include "app/interaction/objects/QVTransformableQuad.h"
#include "platform/ui/input/LongPressGestureRecognizer.h"
#include "platform/ui/input/PanGestureRecognizer.h"
#include "platform/ui/input/TapGestureRecognizer.h"
#include "tests/app/interaction/InteractionTestSupport.h"

namespace {
namespace selection_behavior_tests {

using namespace interactiontest;
using Objects = std::vector<std::shared_ptr<pf::Object>>;

// A named transformable quad, so logs read by name.
class NamedQuad : public QVTransformableQuad {
    PF_CLASS(NamedQuad, QVTransformableQuad)
public:
    // The rectangle is turned into four corners because the base class is built from corners.
    NamedQuad(std::string n, const pf::Rect& rect)
        : QVTransformableQuad(MVQuad::quadFromRect(rect)->corners()), name(std::move(n)) {}
    std::string description() const override { return name; }
    // Copies keep the name, so that a moved copy reads as its source.
    std::shared_ptr<MVQuad> copy() const override {
        // The unit rectangle is a placeholder that the next line overwrites with the real corners.
        // Building a NamedQuad here keeps the type and the name, on which the list EBCDA in the
        // mirror test depends once D has been replaced by its copy.
        auto quad = std::make_shared<NamedQuad>(name, pf::Rect::make(0, 0, 1, 1));
        quad->updateWithCorners(corners());
        return quad;
    }
    static void describe(pf::ClassDescription<NamedQuad>&) {}
    std::string name;
};

// Writes callbacks as the event followed by the object's name, for example "selected A".
struct SelectionRecorder : QVObjectSelectionDelegate {
    void objectWillBeSelected(const std::shared_ptr<pf::Object>& o) override { add("willSelect", o); }
    void objectSelected(const std::shared_ptr<pf::Object>& o) override { add("selected", o); }
    void objectWillBeDeselected(const std::shared_ptr<pf::Object>& o) override { add("willDeselect", o); }
    void objectDeselected(const std::shared_ptr<pf::Object>& o) override { add("deselected", o); }
    void objectLongPressBegan(const std::shared_ptr<pf::Object>& o, pf::Point p) override {
        add("pressBegan", o);
        // Kept for the start of a press alone, which is where the canvas test checks the
        // conversion to content coordinates.
        location = p;
    }
    void objectLongPressEnded(const std::shared_ptr<pf::Object>& o, pf::Point) override { add("pressEnded", o); }
    void add(const std::string& what, const std::shared_ptr<pf::Object>& o) {
        // A long press that finds no object is still reported, with a null object, so null needs a
        // text of its own.
        log.push_back(what + " " + (o ? o->description() : "nil"));
    }
    Log log;
    pf::Point location;
};

// Joins the names in list order, so one comparison checks both members and order. This stays
// unambiguous because the names are single letters.
std::string names(const Objects& objects) {
    std::string out;
    for (const auto& o : objects) out += o->description();
    return out;
}

// The members are public because the lambdas in the case table reach them through a reference to
// this class, which C++ does not allow for protected members from inside a derived test.
class QVObjectSelectionBehaviorTest : public CanvasTest {
public:
    void SetUp() override {
        CanvasTest::SetUp();
        // A spans 10 to 110 and B 60 to 160 on both axes, so (80, 80) lies in both and (150, 150)
        // in B alone. C contains (300, 200), and (390, 10) is outside the three.
        a = std::make_shared<NamedQuad>("A", pf::Rect::make(10, 10, 100, 100));
        b = std::make_shared<NamedQuad>("B", pf::Rect::make(60, 60, 100, 100));   // overlaps A
        c = std::make_shared<NamedQuad>("C", pf::Rect::make(250, 150, 100, 100));
        // The order is also the stacking order: where objects overlap, the later one is hit first.
        handler = QVBasicProcessorObjectsHandler::make({a, b, c});
    }
    void TearDown() override {
        // The behaviour works on the canvas, so it is released before the base class tears that
        // down.
        selection.reset();
        CanvasTest::TearDown();
    }
    void makeSelection(std::size_t limit) {
        selection = QVObjectSelectionBehavior::make(canvas, limit);
        // Set before the provider so that callbacks caused by the first list would be recorded
        // too. By default that list selects nothing.
        selection->setDelegate(recorder);
        selection->setObjectsProvider(handler);
    }
    std::shared_ptr<NamedQuad> a, b, c;
    std::shared_ptr<QVBasicProcessorObjectsHandler> handler;
    std::shared_ptr<QVObjectSelectionBehavior> selection;
    std::shared_ptr<SelectionRecorder> recorder = std::make_shared<SelectionRecorder>();
};

// The callbacks of taps and calls, from the edge cases, as one table.
TEST_F(QVObjectSelectionBehaviorTest, TapsAndCallsMakeTheirCallbacksInOrder) {
    // The before step prepares the selection and its callbacks are discarded; those of action are
    // compared. The last field lists the selected names in the order of their selection.
    struct Case {
        const char* name;
        std::size_t limit;
        std::function<void(QVObjectSelectionBehaviorTest&)> before, action;
        Log callbacks;
        const char* selected;
    };
    // Room is made before a new object enters: at limit 1 with A selected, a tap on C first
    // deselects A and then selects C.
    const std::vector<Case> cases = {
        {"a tap on C with A selected at limit 1", 1, [](auto& t) { t.selection->selectObject(t.a); },
         [](auto& t) { t.selection->tapAtLocation({300, 200}); },  // C: not overlapping
         {"willDeselect A", "deselected A", "willSelect C", "selected C"}, "C"},
        {"A, B, C at limit 2 drop the oldest", 2, [](auto&) {},
         [](auto& t) {
             t.selection->selectObject(t.a);
             t.selection->selectObject(t.b);
             // The limit of 2 is reached, so the object selected first goes: A leaves and B, C
             // remain.
             t.selection->selectObject(t.c);
         },
         {"willSelect A", "selected A", "willSelect B", "selected B", "willDeselect A", "deselected A", "willSelect C",
          "selected C"},
         "BC"},
        {"a tap on a selected object deselects it", 1, [](auto& t) { t.selection->selectObject(t.c); },
         [](auto& t) { t.selection->tapAtLocation({300, 200}); }, {"willDeselect C", "deselected C"}, ""},
        {"a tap on nothing deselects all, oldest first", 3,
         [](auto& t) {
             // C is selected before A although A comes first in the provider, so the expected
             // order C, A shows that age in the selection counts and not the place in the list.
             t.selection->selectObject(t.c);
             t.selection->selectObject(t.a);
         },
         [](auto& t) { t.selection->tapAtLocation({390, 10}); },
         {"willDeselect C", "deselected C", "willDeselect A", "deselected A"}, ""},
        {"a tap on nothing with nothing selected", 1, [](auto&) {},
         [](auto& t) { t.selection->tapAtLocation({390, 10}); }, {}, ""},
        {"a tap where two overlap takes the later one", 1, [](auto&) {},
         [](auto& t) { t.selection->tapAtLocation({80, 80}); }, {"willSelect B", "selected B"}, "B"},
        {"selecting a selected object again", 1, [](auto& t) { t.selection->selectObject(t.a); },
         [](auto& t) { t.selection->selectObject(t.a); }, {}, "A"},
        {"deselecting an object that is not selected", 1, [](auto&) {},
         [](auto& t) { t.selection->deselectObject(t.a); }, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new behaviour for each row applies its limit and starts with nothing selected. The
        // provider can be shared because no row changes it.
        makeSelection(c.limit);
        c.before(*this);
        recorder->log.clear();
        c.action(*this);
        EXPECT_EQ(recorder->log, c.callbacks);
        EXPECT_EQ(names(selection->objects()), c.selected);
        // Wrapped in a string because comparing two character pointers would compare addresses.
        EXPECT_EQ(selection->hasSelectedObjects(), std::string(c.selected) != "");
        // Dropped here because makeSelection builds the next behaviour before it releases the old
        // one, which would leave two on the canvas for a moment.
        selection.reset();
    }
}

TEST_F(QVObjectSelectionBehaviorTest, LongPressesFindTheirObjectByModeAndNeverSelect) {
    // A selected, B not; both under (80, 80).
    const std::vector<std::pair<std::uint64_t, const char*>> modes = {
        {QVObjectSelectionLongPressModeNone, "nil"},
        {QVObjectSelectionLongPressModeSelected, "A"},
        {QVObjectSelectionLongPressModeDeselected, "B"},
        {QVObjectSelectionLongPressModeSelectedThenDeselected, "A"},
        {QVObjectSelectionLongPressModeDeselectedThenSelected, "B"},
        {QVObjectSelectionLongPressModeAll, "B"},
        {9, "nil"},
    };
    makeSelection(1);
    selection->selectObject(a);
    // A mode that names no set of objects finds nothing, yet the press is still reported with nil.
    // With all objects allowed B is found, because it lies later in the list than A, selected or
    // not.
    for (const auto& [mode, found] : modes) {
        SCOPED_TRACE(mode);
        selection->setLongPressMode(mode);
        recorder->log.clear();
        selection->longPressAtLocation({80, 80}, pf::GestureRecognizerState::Began);
        // A change during the press adds no callback, so the expected log has just a start and an
        // end.
        selection->longPressAtLocation({80, 80}, pf::GestureRecognizerState::Changed);
        selection->longPressAtLocation({80, 80}, pf::GestureRecognizerState::Ended);
        EXPECT_EQ(recorder->log, (Log{std::string("pressBegan ") + found, std::string("pressEnded ") + found}));
        EXPECT_EQ(names(selection->objects()), "A");
    }
    // Selected then deselected falls back to the deselected objects where no selected one is hit.
    selection->setLongPressMode(QVObjectSelectionLongPressModeSelectedThenDeselected);
    recorder->log.clear();
    selection->longPressAtLocation({300, 200}, pf::GestureRecognizerState::Began);
    EXPECT_EQ(recorder->log, (Log{"pressBegan C"}));
}

// The mirror follows the provider's indexed changes, with the callbacks they imply.
TEST_F(QVObjectSelectionBehaviorTest, TheMirrorFollowsTheProvider) {
    makeSelection(1);
    EXPECT_EQ(names(selection->allObjects()), "ABC");
    // Switched on after the provider was set, so A, B and C stay unselected and the insertions
    // below are the first to select.
    selection->setSelectAddedObjects(true);

    // An insertion selects the new object unless it opts out.
    auto d = std::make_shared<NamedQuad>("D", pf::Rect::make(0, 200, 50, 50));
    auto e = std::make_shared<NamedQuad>("E", pf::Rect::make(100, 200, 50, 50));
    e->setNoAutomaticSelectionUponInsertion(true);
    handler->addObject(d);
    // The back position is index 0, which gives EABCD. At the limit of 1, selecting E would have
    // pushed out D, so D staying selected proves the opt-out.
    handler->addObject(e, QVProcessorObjectPositionBack);
    EXPECT_EQ(recorder->log, (Log{"willSelect D", "selected D"}));
    EXPECT_EQ(names(selection->allObjects()), "EABCD");
    EXPECT_EQ(names(selection->objects()), "D");

    // A replacement hands the selection over with no callback and no change of hasSelectedObjects.
    int hasSelectedChanges = 0;
    auto observation = selection->observe("hasSelectedObjects", pf::ObservingOptions::None,
                                          [&](const pf::KeyValueChange&) { ++hasSelectedChanges; });
    recorder->log.clear();
    // The copy is a different object that is also named D. The checks below therefore compare
    // pointers, since the names could not tell the two apart.
    auto moved = std::dynamic_pointer_cast<QVTransformableQuad>(d->transformableCopy());
    moved->translate({5, 5});
    handler->replaceObject(d, moved);
    EXPECT_TRUE(recorder->log.empty());
    EXPECT_EQ(hasSelectedChanges, 0);
    // Stops the test before the first element of an empty selection is read.
    ASSERT_EQ(selection->objects().size(), 1u);
    EXPECT_EQ(selection->objects()[0], moved);
    EXPECT_EQ(selection->allObjects().back(), moved);

    // Making the selected object active moves it to the end in one replacement; it stays selected.
    selection->selectObject(a);
    // Selecting A at limit 1 first removes the moved D, which makes the property false, and then
    // adds A, which makes it true again: two changes.
    EXPECT_EQ(hasSelectedChanges, 2);
    recorder->log.clear();
    handler->useAsActiveObject(a);
    // A moves from index 1 to the end, and B, C and D each shift down by one.
    EXPECT_EQ(names(handler->objects()), "EBCDA");
    EXPECT_EQ(selection->allObjects(), handler->objects());
    EXPECT_EQ(selection->objects(), (Objects{a}));
    EXPECT_TRUE(recorder->log.empty());

    // A removal deselects first; several at once remove exactly those.
    handler->removeObject(a);
    EXPECT_EQ(recorder->log, (Log{"willDeselect A", "deselected A"}));
    EXPECT_EQ(names(selection->allObjects()), "EBCD");
    // A was the selected object and is already gone, so the remaining four leave with nothing to
    // deselect.
    handler->removeAllObjects();
    EXPECT_TRUE(selection->allObjects().empty());

    // A whole new list at limit 1: each is selected in turn, the last stays.
    recorder->log.clear();
    // Adding still selects, so a list set as a whole behaves like three insertions: each new
    // object pushes out the one before it.
    auto other = QVBasicProcessorObjectsHandler::make({a, b, c});
    selection->setObjectsProvider(other);
    EXPECT_EQ(recorder->log, (Log{"willSelect A", "selected A", "willDeselect A", "deselected A", "willSelect B",
                                  "selected B", "willDeselect B", "deselected B", "willSelect C", "selected C"}));
    EXPECT_EQ(names(selection->objects()), "C");
}

// Setting another provider ends the observation of the previous one: its later changes do not
// reach the mirror; setting none deselects everything; setting the same one again does nothing.
TEST_F(QVObjectSelectionBehaviorTest, AProviderNoLongerSetIsNoLongerFollowed) {
    makeSelection(1);
    selection->selectObject(a);
    auto x = std::make_shared<NamedQuad>("X", pf::Rect::make(0, 0, 5, 5));
    auto y = std::make_shared<NamedQuad>("Y", pf::Rect::make(0, 0, 6, 6));
    auto other = QVBasicProcessorObjectsHandler::make({x});
    recorder->log.clear();
    selection->setObjectsProvider(other);
    // The objects of the old provider leave the mirror, so A has to be deselected first. X is not
    // selected, because selecting added objects is off here.
    EXPECT_EQ(recorder->log, (Log{"willDeselect A", "deselected A"}));
    EXPECT_EQ(names(selection->allObjects()), "X");

    // Changes arrive as indexes. Y is added behind the three old objects and B is removed at index
    // 1, both outside a mirror that holds X alone, so following them would damage it.
    handler->addObject(y);        // the old provider
    handler->removeObject(b);
    EXPECT_EQ(names(selection->allObjects()), "X");
    EXPECT_EQ(selection->objectsProvider(), other);

    recorder->log.clear();
    // Treating this as a real change would remove X and add it again.
    selection->setObjectsProvider(other);
    EXPECT_TRUE(recorder->log.empty());
    EXPECT_EQ(names(selection->allObjects()), "X");

    selection->selectObject(x);
    recorder->log.clear();
    selection->setObjectsProvider(nullptr);
    EXPECT_EQ(recorder->log, (Log{"willDeselect X", "deselected X"}));
    EXPECT_TRUE(selection->allObjects().empty());
    // The provider lives on and still changes, but the mirror has let go of it and stays empty.
    other->addObject(y);
    EXPECT_TRUE(selection->allObjects().empty());
}

TEST_F(QVObjectSelectionBehaviorTest, BrokenPreconditionsAreParameterErrors) {
    makeSelection(1);
    // Belongs to no provider. Even the question whether it is selected is refused, instead of
    // being answered with false.
    auto stranger = std::make_shared<NamedQuad>("S", pf::Rect::make(0, 0, 5, 5));
    EXPECT_THROW(selection->isSelectedObject(stranger), MVInvalidArgumentException);
    EXPECT_THROW(selection->selectObject(stranger), MVInvalidArgumentException);
    EXPECT_THROW(selection->selectObject(nullptr), MVInvalidArgumentException);
    EXPECT_THROW(QVObjectSelectionBehavior::make(canvas, 0), MVInvalidArgumentException);
    EXPECT_THROW(QVObjectSelectionBehavior::make(nullptr, 1), MVInvalidArgumentException);
    // The mirror depends on change notifications, so a provider that cannot send them is refused
    // when it is set.
    auto list = std::make_shared<ObjectList>();  // not observable
    EXPECT_THROW(selection->setObjectsProvider(list), MVInvalidArgumentException);
    // The refused calls leave no trace: no callback was sent before an exception.
    EXPECT_TRUE(recorder->log.empty());
}

// The toolkit's own recognizers, driven by synthetic touches on the canvas.
TEST_F(QVObjectSelectionBehaviorTest, RealTapsAndLongPressesOnTheCanvas) {
    makeSelection(1);
    EXPECT_EQ(selection->interaction()->navigationMode(), 0u);
    // The order is part of the comparison: the tap recognizer first, then the long press.
    EXPECT_EQ(selection->interaction()->gestureRecognizers(),
              (std::vector<std::shared_ptr<pf::GestureRecognizer>>{selection->tapRecognizer(),
                                                                   selection->longPressRecognizer()}));
    EXPECT_EQ(selection->interaction(), selection->interaction());
    // The point is chosen in content coordinates, inside B and outside A, and converted because
    // touches are given in view coordinates.
    const pf::Point overB = convertPointFromContentToView(*canvas, {150, 150});
    touches.tap(overB);
    frame();
    advance(0.5);
    EXPECT_EQ(names(selection->objects()), "B");

    selection->setLongPressMode(QVObjectSelectionLongPressModeAll);
    recorder->log.clear();
    touches.touchDown(1, convertPointFromContentToView(*canvas, {300, 200}));
    // Keeps the finger down and unmoved over many frames so that the touch lasts long enough to
    // become a long press.
    for (int i = 0; i < 60; ++i) frame();
    touches.touchUp(1);
    frame();
    EXPECT_EQ(recorder->log, (Log{"pressBegan C", "pressEnded C"}));
    // The press is reported in content coordinates; the tolerance covers rounding on the way to
    // view coordinates and back.
    EXPECT_NEAR(recorder->location.x, 300, 1e-6);
    EXPECT_NEAR(recorder->location.y, 200, 1e-6);
    EXPECT_EQ(names(selection->objects()), "B");

    selection->setIgnoreUserGestures(true);
    recorder->log.clear();
    touches.tap(convertPointFromContentToView(*canvas, {300, 200}));
    frame();
    // Time passes before the log is checked, so a tap recognised late would still be noticed.
    advance(0.5);
    EXPECT_TRUE(recorder->log.empty());
    // Ignoring gestures blocks the user's touches alone; a selection made by a call still works.
    selection->selectObject(c);
    EXPECT_EQ(names(selection->objects()), "C");

    // The recognizers leave the canvas with the behaviour.
    auto tap = selection->tapRecognizer();
    // The local pointer keeps the recognizer alive past the behaviour, so the search below looks
    // for an object that still exists.
    selection.reset();
    const auto& remaining = canvas->gestureRecognizers();
    EXPECT_EQ(std::find(remaining.begin(), remaining.end(), tap), remaining.end());
}

TEST_F(QVObjectSelectionBehaviorTest, OnlyTheLongPressRunsWithAPanAndOnlyWhenAsked) {
    makeSelection(1);
    // The pan is attached to no view. The delegate method is called directly with pairs of
    // recognizers, so no touches are needed.
    auto pan = pf::PanGestureRecognizer::make();
    auto& longPress = *selection->longPressRecognizer();
    auto& tap = *selection->tapRecognizer();
    EXPECT_FALSE(selection->gestureRecognizerShouldRecognizeSimultaneously(longPress, *pan));
    selection->setRecognizeLongPressAndPanSimultaneously(true);
    EXPECT_TRUE(selection->gestureRecognizerShouldRecognizeSimultaneously(longPress, *pan));
    // The answer must not depend on which of the two recognizers is passed first.
    EXPECT_TRUE(selection->gestureRecognizerShouldRecognizeSimultaneously(*pan, longPress));
    EXPECT_FALSE(selection->gestureRecognizerShouldRecognizeSimultaneously(tap, *pan));
    // The setting covers the pair of long press and pan; a tap still excludes both of them.
    EXPECT_FALSE(selection->gestureRecognizerShouldRecognizeSimultaneously(longPress, tap));
}

}  // namespace selection_behavior_tests
}  // namespace
