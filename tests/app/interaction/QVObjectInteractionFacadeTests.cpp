/*
 * Drives the facade that joins selection, transformation, validation, snapping and highlighting,
 * with one recording object playing the screen's parts. A step passes from the transformation
 * behaviour through the snapper and validator into the objects handler as a new object, and the
 * screen is told around that write. The tests therefore check two things: the log of calls in
 * order, and the handler's current object. The snapper is built when the interaction is read with
 * something selected, so tests that need one read it first. Most gestures are simulated by direct
 * calls; the last uses real touches.
 */
#include "app/interaction/facade/QVObjectInteractionFacade.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "MVKit/MVException.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/interaction/highlighting/QVObjectHighlightingView.h"
#include "app/interaction/indication/QVObjectSnapIndicationOverlay.h"
#include "app/interaction/objects/QVBasicProcessorObjectsHandler.h"
#include "app/interaction/objects/QVTransformableQuad.h"
#include "app/interaction/snapping/QVObjectCenterSnapper.h"
#include "app/interaction/snapping/QVObjectSnapper.h"
#include "app/interaction/snapping/QVObjectSnapperFactory.h"
#include "tests/app/interaction/InteractionTestSupport.h"

namespace {
namespace interaction_facade_tests {

using namespace interactiontest;

// The screen as the facade's delegate, validator provider and snapper provider.
class RecordingScreen : public QVObjectInteractionDelegate,
                        public QVObjectTransformationValidatorProvider,
                        public QVObjectSnapperProvider {
public:
    // The callbacks write names alone into one log, so a test can compare the order across
    // selection and transformation calls.
    void objectWillBeSelected(const std::shared_ptr<pf::Object>&) override { log.push_back("willBeSelected"); }
    void objectSelected(const std::shared_ptr<pf::Object>&) override { log.push_back("selected"); }
    void objectWillBeDeselected(const std::shared_ptr<pf::Object>&) override { log.push_back("willBeDeselected"); }
    void objectDeselected(const std::shared_ptr<pf::Object>&) override { log.push_back("deselected"); }
    void objectTransformationWillBegin() override { log.push_back("willBegin"); }
    void objectTransformationBegan() override { log.push_back("began"); }
    void objectTransformed() override { log.push_back("transformed"); }
    void objectTransformationEnded() override { log.push_back("ended"); }
    // Null until a test sets one, which means that steps are written without validation.
    std::shared_ptr<QVObjectTransformationValidation> objectTransformationValidator() const override {
        return validator;
    }
    std::vector<std::shared_ptr<pf::Object>> objectSnappers() override {
        // Counting the requests lets a test tell that the facade did not ask, which an empty
        // answer alone could not show.
        ++snapperRequests;
        return snappers;
    }
    Log log;
    std::shared_ptr<QVObjectTransformationValidation> validator;
    std::vector<std::shared_ptr<pf::Object>> snappers;
    int snapperRequests = 0;
};

// Refuses every step whose object left the band x < limit, answering the object as it was.
class BandValidator : public QVObjectTransformationValidation {
public:
    bool isValidTransformedObject(const std::shared_ptr<pf::Object>& object, const pf::Value&) override {
        // The limit itself is outside: with a limit of 133 a centre at 132 passes, and one at 133
        // or more is refused. The cast expects the tests' own quad type.
        return std::dynamic_pointer_cast<QVTransformableQuad>(object)->center().x < limit;
    }
    std::shared_ptr<pf::Object> transformedObjectForInvalidObject(const std::shared_ptr<pf::Object>&,
                                                                  const pf::Value& inputData) override {
        // The input data carries the object as it was before the step, so a refused step costs
        // just that step and not the whole gesture.
        return inputData.objectAs<QVObjectTransformationInputData>()->originalObject();
    }
    // Far beyond any quad used here, so a validator with an untouched limit refuses nothing.
    double limit = 1e9;
};

// Counts its resets and what it saw.
class CountingSnapper : public QVObjectModuleSnapper {
    PF_CLASS(CountingSnapper, QVObjectModuleSnapper)
public:
    std::shared_ptr<pf::Object> snappedObjectForObject(const std::shared_ptr<pf::Object>& object,
                                                       const pf::Value&) override {
        // The object goes back unchanged, so counting has no effect on where it ends up.
        ++steps;
        return object;
    }
    void resetState() override { ++resets; }
    int steps = 0, resets = 0;
};

std::shared_ptr<QVTransformableQuad> quadAt(double x, double y, double w, double h) {
    return MVQuad::quadFromRect<QVTransformableQuad>(pf::Rect::make(x, y, w, h));
}

class QVObjectInteractionFacadeTest : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        // The overlay is made before the facade, which takes it as an argument and refuses a null
        // one.
        snapView = QVObjectSnapIndicationOverlay::make(pf::Rect::zero(), qv_coordinateSystemInfoOfMVView(canvas));
        facade = QVObjectInteractionFacade::make(canvas, snapView, window, 1);
        facade->setObjectsHandler(handler);
        facade->setDelegate(screen);
        facade->setValidatorProvider(screen);
        facade->setObjectSnapperProvider(screen);
    }
    void TearDown() override {
        // The facade goes before the canvas and window it was built on.
        facade.reset();
        CanvasTest::TearDown();
    }
    std::shared_ptr<QVTransformableQuad> current() const {
        // Asks the handler anew each time, because a written step replaces the object and a
        // pointer kept from before the gesture shows the old position. It needs at least one
        // object in the handler and gives the first, so it suits tests with a single object.
        return std::dynamic_pointer_cast<QVTransformableQuad>(handler->objects().front());
    }
    // One translation of the selected object, by the transformation behaviour's calls.
    void translate(std::vector<pf::Point> steps, pf::Point location = {0, 0}) {
        // Runs one whole gesture: a begin, one call per step and an end. Steps are increments, not
        // totals, so {5, 0} followed by {0, 5} moves the object by (5, 5). The location stays
        // fixed; it matters when a corner has to be picked, as in perspective mode.
        auto& t = *facade->transformationBehavior();
        t.objectTranslationBeganAtLocation(location);
        for (auto step : steps) t.objectTranslated(step, location);
        t.objectTranslationEndedAtLocation(location);
    }

    std::shared_ptr<QVObjectSnapIndicationOverlay> snapView;
    std::shared_ptr<QVObjectInteractionFacade> facade;
    std::shared_ptr<QVBasicProcessorObjectsHandler> handler = QVBasicProcessorObjectsHandler::make();
    std::shared_ptr<RecordingScreen> screen = std::make_shared<RecordingScreen>();
};

TEST_F(QVObjectInteractionFacadeTest, IsMadeOfTheSelectionTransformationAndHighlighting) {
    EXPECT_EQ(facade->highlightingView()->superview(), window);
    EXPECT_TRUE(facade->highlightingView()->clipsToBounds());
    EXPECT_EQ(facade->highlightingView()->coordinateConverter(), canvas);
    EXPECT_DOUBLE_EQ(facade->highlightingView()->cornerRadius(), 6.0);
    EXPECT_DOUBLE_EQ(facade->highlightingView()->shadowBlurRadius(), 0.5);
    // The transformation behaviour takes its objects from the selection behaviour, so what is
    // selected is what a gesture moves.
    EXPECT_EQ(facade->transformationBehavior()->objectsProvider(),
              std::static_pointer_cast<QVProcessorObjectsProvider>(facade->selectionBehavior()));
    EXPECT_EQ(facade->objectsHandler(), handler);
    // Order counts in this comparison: the transformation's recognizers come first, then the
    // selection's.
    std::vector<std::shared_ptr<pf::GestureRecognizer>> expected = facade->transformationBehavior()->interaction()->gestureRecognizers();
    for (const auto& r : facade->selectionBehavior()->gestureRecognizers()) expected.push_back(r);
    EXPECT_EQ(facade->gestureRecognizers(), expected);
    // The canvas and the snap overlay are both required.
    EXPECT_THROW(QVObjectInteractionFacade::make(nullptr, snapView, window, 1), MVInvalidArgumentException);
    EXPECT_THROW(QVObjectInteractionFacade::make(canvas, nullptr, window, 1), MVInvalidArgumentException);
}

TEST_F(QVObjectInteractionFacadeTest, EachStepIsWrittenBackAndAnnouncedAroundTheWrite) {
    auto quad = quadAt(100, 100, 50, 40);
    handler->addObject(quad);
    facade->selectObject(quad);
    // The delegate sees the handler before the first write at will-begin, after it at began.
    translate({{5, 0}, {0, 5}});
    // A step yields one "transformed"; beginning and ending the gesture add none of their own.
    EXPECT_EQ(screen->log, (Log{"willBeSelected", "selected", "willBegin", "began", "transformed", "transformed", "ended"}));
    // The quad starts centred on (125, 120), and both increments have been added.
    EXPECT_EQ(current()->center(), (pf::Point{130, 125}));
    EXPECT_TRUE(facade->isSelectedObject(current())) << "the written copy stays selected";
    EXPECT_EQ(quad->center(), (pf::Point{125, 120})) << "the object on the canvas is never changed in place";

    // A validator that refuses: the object as it was is written back, and the calls are as usual.
    auto validator = std::make_shared<BandValidator>();
    validator->limit = 133;
    screen->validator = validator;
    screen->log.clear();
    translate({{2, 0}, {2, 0}, {2, 0}});
    // From 130 the first step reaches 132. The second would reach 134, so 132 is written back, and
    // the third meets the same refusal. Had the object from the start of the gesture been
    // restored, the result would be 130.
    EXPECT_EQ(current()->center().x, 132) << "the step beyond the band is refused";
    // Refused steps are announced like the others, since the restored object is written as well.
    EXPECT_EQ(screen->log, (Log{"willBegin", "began", "transformed", "transformed", "transformed", "ended"}));
}

// A gesture that began while nothing was selected reaches an object selected later only with
// Active steps; writing those would put them outside the screen's will-begin/ended bracket (its
// undo transaction). They are dropped; the next gesture works as usual.
TEST_F(QVObjectInteractionFacadeTest, StepsOfAGestureThatBeganWithNothingSelectedAreNotWritten) {
    auto quad = quadAt(100, 100, 50, 40);
    handler->addObject(quad);
    auto& t = *facade->transformationBehavior();
    t.objectTranslationBeganAtLocation({0, 0});
    // Selected between the begin and the first step, so the object never received the begin. The
    // log is cleared next to leave out the selection's own entries.
    facade->selectObject(quad);
    screen->log.clear();
    t.objectTranslated({10, 0}, {0, 0});
    t.objectTranslated({10, 0}, {0, 0});
    t.objectTranslationEndedAtLocation({0, 0});
    // Compares pointers, not positions: even an equal copy written to the handler would fail.
    EXPECT_EQ(current(), quad) << "nothing written";
    EXPECT_TRUE(screen->log.empty());
    translate({{3, 0}});
    // 125 + 3: the 20 points of the dropped steps are not caught up by the next gesture.
    EXPECT_EQ(current()->center().x, 128);
    EXPECT_EQ(screen->log, (Log{"willBegin", "began", "transformed", "ended"}));
}

TEST_F(QVObjectInteractionFacadeTest, TheInteractionRebuildsTheSnapperOnlyWhileObjectsAreSelected) {
    auto quad = quadAt(100, 100, 50, 40);
    handler->addObject(quad);
    auto counting = std::make_shared<CountingSnapper>();
    screen->snappers = {counting};
    EXPECT_EQ(facade->interaction()->navigationMode(), 0u);
    EXPECT_EQ(screen->snapperRequests, 0) << "reading it with nothing selected leaves the snapper alone";
    EXPECT_EQ(facade->snapper(), nullptr);
    EXPECT_EQ(facade->interaction()->gestureRecognizers(), facade->gestureRecognizers());

    int interactionChanges = 0;
    auto observation = qv_observe(*facade, "interaction", [&](const pf::Value&, const pf::Value&) { ++interactionChanges; });
    facade->selectObject(quad);
    EXPECT_GE(interactionChanges, 1) << "a selection change is an interaction change";
    // Reading the interaction is what rebuilds the snapper, so this has to come before the snapper
    // is looked at.
    const auto interaction = facade->interaction();
    EXPECT_EQ(interaction->navigationMode(), 4u);
    ASSERT_NE(facade->snapper(), nullptr);
    EXPECT_EQ(facade->snapper()->snappers().front(), counting);
    EXPECT_EQ(facade->snapper()->snapIndicationView(), snapView);

    // The snapper sees every step and is reset once after the Ended step.
    const int resets = counting->resets;
    translate({{1, 0}, {1, 0}});
    // Two steps make four calls: the begin and the end pass through the snapper as well.
    EXPECT_EQ(counting->steps, 4);
    EXPECT_EQ(counting->resets, resets + 1);
    // Replacing it resets it; an empty list leaves no snapper, and steps are not snapped.
    screen->snappers.clear();
    (void)facade->interaction();
    // One reset from the end of the gesture and one from being replaced.
    EXPECT_EQ(counting->resets, resets + 2);
    EXPECT_EQ(facade->snapper(), nullptr);
    translate({{1, 0}});
    // The count stands still, so the replaced snapper is no longer called.
    EXPECT_EQ(counting->steps, 4);
}

TEST_F(QVObjectInteractionFacadeTest, SnapsTheWrittenObjectUnlessItsSnappingIsOff) {
    QVObjectSnapperFactory factory(canvas);
    const cv::Size2d size = canvas->contentSize();  // 400 × 300: the centre lines x = 200, y = 150
    screen->snappers = {factory.defaultObjectSnapperOfType(QVObjectDefaultSnapperType(QVObjectDefaultSnapperTypeCenter))};
    ASSERT_EQ(size, cv::Size2d(400, 300));
    auto quad = quadAt(160, 40, 40, 20);  // centre (180, 50)
    handler->addObject(quad);
    facade->selectObject(quad);
    (void)facade->interaction();
    // Centre 190, then 195: within 0.015 × 400 = 6 of the vertical line, which shows its ticks.
    auto& t = *facade->transformationBehavior();
    // The calls are made by hand rather than through translate(), because the marks must be read
    // in the middle of the gesture, before its end clears them.
    t.objectTranslationBeganAtLocation({0, 0});
    t.objectTranslated({10, 0}, {0, 0});
    // At 190 the centre is 10 away from the line, beyond the reach of 6, so nothing is held yet.
    EXPECT_TRUE(snapView->snapModules().empty());
    t.objectTranslated({5, 0}, {0, 0});
    // The unsnapped centre would be 195; being 5 away, it is drawn onto the line. The other line
    // plays no part, as y = 50 is 100 away from 150.
    EXPECT_EQ(current()->center().x, 200);
    ASSERT_EQ(snapView->shapeLayers().size(), 1u) << "the held line's ticks";
    EXPECT_TRUE(snapView->shapeLayers()[0]->path().has_value());
    t.objectTranslationEndedAtLocation({0, 0});
    EXPECT_TRUE(snapView->snapModules().empty()) << "the reset after the gesture releases every mark";
    EXPECT_EQ(snapView->layer()->sublayers().size(), 0u);

    // A single corner dragged in perspective mode is not snapped.
    auto perspective = std::dynamic_pointer_cast<QVTransformableQuad>(current()->transformableCopy());
    // The snapped quad spans x from 180 to 220; moved 30 to the left it spans 150 to 190, which
    // gives the corners checked below.
    perspective->translate({-30, 0});
    perspective->setPerspectiveTransform(true);
    handler->replaceObject(current(), perspective);
    const pf::Point corner = perspective->v0();  // (150, 40)
    // The location is the corner itself, which makes the gesture a drag of that corner instead of
    // the whole quad.
    translate({{10, 0}, {5, 0}}, corner);
    EXPECT_EQ(current()->v0().x, 165) << "the corner alone moved, unsnapped";
    // The neighbouring corner is still at 190, where a shift of the whole quad would have taken it
    // to 205.
    EXPECT_EQ(current()->v1().x, 190);
}

// The road with real recognizers: a pinch runs, then another object is selected: the pinch is
// cancelled (and its transformation ends) before the screen hears of the new selection.
TEST_F(QVObjectInteractionFacadeTest, SelectingAnotherObjectDuringAPinchCancelsThePinchFirst) {
    // The window point midway between the two touches below, converted to content coordinates, so
    // the pinch is centred on the first quad.
    const pf::Point a = contentPoint({187, 333});
    auto first = quadAt(a.x - 60, a.y - 60, 120, 120);
    auto second = quadAt(10, 10, 30, 30);
    // The order matters at the end of the test: the object added last is found at the back of the
    // handler's list.
    handler->addObject(second);
    handler->addObject(first);
    facade->selectObject(first);
    activate(facade);
    EXPECT_EQ(canvas->navigationMode(), 4u);
    // Drops the entries from selecting the first object, so the first entry must come from the
    // pinch.
    screen->log.clear();
    touches.touchDown(1, {160, 333});
    touches.touchDown(2, {214, 333});
    frame();
    // The fingers move apart in small steps with a frame after each, from a distance of 54 to 102,
    // so the recognizer sees a gradual pinch and not a jump.
    for (int i = 1; i <= 8; ++i) {
        touches.touchMove(1, {160.0 - 3 * i, 333});
        touches.touchMove(2, {214.0 + 3 * i, 333});
        frame();
    }
    // Makes sure the pinch has really begun; otherwise there would be nothing to cancel and the
    // order below would prove nothing.
    ASSERT_FALSE(screen->log.empty());
    ASSERT_EQ(screen->log.front(), "willBegin");
    // Both fingers are still down here, so the end of the transformation has to come from the new
    // selection and not from lifting them.
    facade->selectObject(second);
    touches.touchUp(1);
    touches.touchUp(2);
    frame();
    const auto ended = std::find(screen->log.begin(), screen->log.end(), "ended");
    const auto willSelect = std::find(screen->log.begin(), screen->log.end(), "willBeSelected");
    ASSERT_NE(ended, screen->log.end());
    ASSERT_NE(willSelect, screen->log.end());
    EXPECT_LT(ended - screen->log.begin(), willSelect - screen->log.begin());
    // Lifting the fingers afterwards must not end the cancelled transformation a second time.
    EXPECT_EQ(std::count(screen->log.begin(), screen->log.end(), "ended"), 1);
    auto pinched = std::dynamic_pointer_cast<QVTransformableQuad>(handler->objects().back());
    // The first quad's side was 120 at the start. What the pinch had written before it was
    // cancelled stays in the handler.
    EXPECT_GT(pf::distance(pinched->v0(), pinched->v1()), 120.0) << "the pinch scaled the first object up";
}

}  // namespace interaction_facade_tests
}  // namespace
