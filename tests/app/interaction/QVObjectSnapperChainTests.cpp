/*
 * Tests how an object being moved, scaled or turned is pulled to content centres, angles, content
 * sizes and polylines. The helpers build quads and wrap movement events as step data, and a
 * snapper takes both and answers an object. Snapping depends on earlier steps, so the tests
 * usually send one step outside the snap zone to prime the modules and a second one inside it. The
 * chain passes the object through its snappers in a fixed order and forwards their snaps and
 * releases to an indication view. The factory derives the distances from a canvas geometry that it
 * refers to weakly, so the test helper keeps that geometry alive.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "MVEngine/view/MVView.h"
#include "MVKit/MVException.h"
#include "app/feature/screen/objects/QVObjectSnapIndicationView.h"
#include "app/interaction/events/QVObjectRotationEvent.h"
#include "app/interaction/events/QVObjectScalingEvent.h"
#include "app/interaction/events/QVObjectTranslationEvent.h"
#include "app/interaction/objects/QVTransformableQuad.h"
#include "app/interaction/snapping/QVObjectAngleSnapper.h"
#include "app/interaction/snapping/QVObjectAspectSnapper.h"
#include "app/interaction/snapping/QVObjectCenterSnapper.h"
#include "app/interaction/snapping/QVObjectSnapper.h"
#include "app/interaction/snapping/QVObjectSnapperFactory.h"
#include "app/interaction/snapping/QVObjectVertexSnapper.h"
#include "app/interaction/transformation/QVObjectTransformationInputData.h"

namespace {
namespace snapper_chain_tests {

constexpr double kPi = std::numbers::pi;

std::shared_ptr<QVTransformableQuad> quadAt(double x, double y, double w, double h) {
    // The corners run top-left, top-right, bottom-right, bottom-left, an order that the width and
    // height helpers and the vertex tests rely on.
    return MVQuad::quadFromRect<QVTransformableQuad>(pf::Rect::make(x, y, w, h));
}

// A w × h quad centred at c whose snappable angle is `angle`.
std::shared_ptr<QVTransformableQuad> quadCentredAt(pf::Point c, double w, double h, double angle = 0) {
    auto quad = quadAt(c.x - w / 2, c.y - h / 2, w, h);
    // The snappable angle counts against the direction of rotateByAngle, hence the minus sign: a
    // quad built with 0.02 becomes upright again through rotateByAngle(0.02). An angle of 0 skips
    // the rotation, so the corners keep the exact values that some tests compare.
    if (angle != 0) quad->rotateByAngle(-angle, c);
    return quad;
}

pf::Value stepData(const std::shared_ptr<pf::Object>& original, std::shared_ptr<QVObjectMovementEvent> event) {
    // Began and ended are carried over and every other state becomes active. The state has to be
    // read here, before the event is moved into the input data below.
    const auto state = event->state().value() == QVObjectMovementEventStateBegan  ? QVObjectTransformationEventStateBegan
                       : event->state().value() == QVObjectMovementEventStateEnded ? QVObjectTransformationEventStateEnded
                                                                                 : QVObjectTransformationEventStateActive;
    return pf::Value(
        QVObjectTransformationInputData::make(QVObjectTransformationEventState(state), original, std::move(event)));
}

pf::Value translationStep(const std::shared_ptr<pf::Object>& o) {
    // The event merely says what kind of step this is. Where the object stands comes from the quad
    // itself, so both locations can stay at the origin.
    return stepData(o, QVObjectTranslationEvent::translationActiveEventWithLocation({0, 0}, {0, 0}));
}
pf::Value scalingStep(const std::shared_ptr<pf::Object>& o) {
    // The factor 1.05 need not match the growth of the quads in the tests, because the expected
    // results follow from the sizes of the quads passed in.
    return stepData(o, QVObjectScalingEvent::scalingActiveEventWithAnchorPoint({0, 0}, 1.05));
}

// Measured along the quad's own edges, so the result stays right when the quad is turned. At a
// quarter turn this edge lies horizontally on the canvas.
double heightOf(const QVTransformableQuad& q) { return pf::distance(q.snappableVertices()[1], q.snappableVertices()[2]); }
double widthOf(const QVTransformableQuad& q) { return pf::distance(q.snappableVertices()[0], q.snappableVertices()[1]); }

// Records what the chain shows and hides, in order.
class RecordingIndicationView : public QVObjectSnapIndicationView {
public:
    // Holding shared pointers lets a test compare modules by identity.
    std::vector<std::pair<std::string, std::shared_ptr<QVSnapModule>>> calls;
    void addSnapModule(const std::shared_ptr<QVSnapModule>& m) override { calls.emplace_back("add", m); }
    void removeSnapModule(const std::shared_ptr<QVSnapModule>& m) override { calls.emplace_back("remove", m); }
    void removeAllSnapModules() override { calls.emplace_back("removeAll", nullptr); }
    void refreshSnapIndicatorVisualization() override {}
};

// A feature's own snapper: logs its turn and answers the object it was given.
class LoggingSnapper : public QVObjectModuleSnapper {
    PF_CLASS(LoggingSnapper, QVObjectModuleSnapper)
public:
    // The log is kept by reference and shared between snappers, which is what makes their relative
    // order visible. It must outlive them.
    LoggingSnapper(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
    std::shared_ptr<pf::Object> snappedObjectForObject(const std::shared_ptr<pf::Object>& object,
                                                       const pf::Value&) override {
        log.push_back(name);
        // Kept so that a test can check, by identity, which object the preceding snapper handed
        // over.
        received = object;
        return object;
    }
    void resetState() override { log.push_back(name + " reset"); }
    std::string name;
    std::vector<std::string>& log;
    std::shared_ptr<pf::Object> received;
};

// Can snap and reset but does not derive from QVObjectModuleSnapper, which makes it the incomplete
// snapper that the chain has to refuse.
class HalfSnapper : public pf::Object, public QVObjectSnapping {
    PF_CLASS(HalfSnapper, pf::Object)
public:
    std::shared_ptr<pf::Object> snappedObjectForObject(const std::shared_ptr<pf::Object>& o, const pf::Value&) override {
        return o;
    }
    void resetState() override {}
};

// A canvas geometry without a canvas.
class ContentDimensions : public MVViewContentDimensionProvider {
public:
    ContentDimensions(cv::Size2d size, cv::Rect2d visible) : size(size), visible(visible) {}
    double contentScaleFactor() const override { return 1; }
    cv::Size2d contentSize() const override { return size; }
    cv::Rect2d visibleContentRect() const override { return visible; }
    cv::Size2d size;
    cv::Rect2d visible;
};

// A factory over a canvas geometry it keeps alive (the factory holds its canvas weakly).
struct FactoryOver {
    FactoryOver(cv::Size2d size, cv::Rect2d visible)
        : dimensions(std::make_shared<ContentDimensions>(size, visible)), factory(dimensions) {}
    std::shared_ptr<pf::Object> make(std::uint64_t type) {
        return factory.defaultObjectSnapperOfType(QVObjectDefaultSnapperType(type));
    }
    // Must be declared before the factory, which is initialised from it. It is also the strong
    // reference that keeps the weakly held canvas alive.
    std::shared_ptr<ContentDimensions> dimensions;
    QVObjectSnapperFactory factory;
};

// --- The chain.

TEST(QVObjectSnapper, RunsInAFixedOrderWhateverOrderTheSnappersComeIn) {
    FactoryOver over(cv::Size2d(1000, 800), cv::Rect2d(0, 0, 1000, 800));
    auto& factory = over.factory;
    std::vector<std::string> log;
    auto first = std::make_shared<LoggingSnapper>("first own", log);
    auto second = std::make_shared<LoggingSnapper>("second own", log);
    auto center = factory.defaultObjectSnapperOfType(QVObjectDefaultSnapperType(QVObjectDefaultSnapperTypeCenter));
    auto angle = factory.defaultObjectSnapperOfType(QVObjectDefaultSnapperType(QVObjectDefaultSnapperTypeAngle90));
    auto aspect = factory.defaultObjectSnapperOfType(QVObjectDefaultSnapperType(QVObjectDefaultSnapperTypeAspect));
    // Each order must end up as centre, angle, aspect and then the feature's own snappers in the
    // order they were given. The third list names `first` twice, and the chain keeps it once, at
    // its earlier place.
    const std::vector<std::vector<std::shared_ptr<pf::Object>>> orders = {
        {first, aspect, second, angle, center},
        {center, angle, aspect, first, second},
        {aspect, first, center, second, angle, first},
    };
    for (const auto& order : orders) {
        auto chain = QVObjectSnapper::withSnappers(order, nullptr);
        EXPECT_EQ(chain->snappers(), (std::vector<std::shared_ptr<pf::Object>>{center, angle, aspect, first, second}));
        log.clear();
        auto quad = quadAt(10, 10, 50, 50);
        // One step and one reset together show that resets follow the same order as snapping, with
        // each own snapper called once.
        chain->snappedObjectForObject(quad, translationStep(quad));
        chain->resetState();
        EXPECT_EQ(log, (std::vector<std::string>{"first own", "second own", "first own reset", "second own reset"}));
    }
}

TEST(QVObjectSnapper, EachSnapperSeesThePreviousAnswerAndAnUnsnappedStepAnswersAnEqualObject) {
    FactoryOver over(cv::Size2d(1000, 800), cv::Rect2d(0, 0, 1000, 800));
    auto& factory = over.factory;
    std::vector<std::string> log;
    auto own = std::make_shared<LoggingSnapper>("own", log);
    auto center = std::dynamic_pointer_cast<QVObjectCenterSnapper>(
        factory.defaultObjectSnapperOfType(QVObjectDefaultSnapperType(QVObjectDefaultSnapperTypeCenter)));
    // The feature's snapper is listed first but still runs after the centre snapper, so what it
    // receives is already the centre snapper's answer.
    auto chain = QVObjectSnapper::withSnappers({own, center}, nullptr);

    auto far = quadCentredAt({300, 200}, 40, 40);
    auto result = chain->snappedObjectForObject(far, translationStep(far));
    EXPECT_EQ(std::dynamic_pointer_cast<MVQuad>(result)->corners(), far->corners());
    EXPECT_EQ(own->received, result) << "the centre snapper's copy reaches the feature's snapper";
    EXPECT_NE(own->received, far);

    // Primes the centre snapper at 20 from the line x = 500, just outside the snap distance. The
    // next step then moves 14, within the largest step of 15 that may enter the zone; a jump
    // straight from x = 300 would be too long. The height stays at 200, since y = 400 is far away.
    auto approach = quadCentredAt({480, 200}, 40, 40);
    chain->snappedObjectForObject(approach, translationStep(approach));
    auto near = quadCentredAt({494, 200}, 40, 40);  // 6 from the vertical centre line, snap distance 15
    result = chain->snappedObjectForObject(near, translationStep(near));
    EXPECT_EQ(std::dynamic_pointer_cast<QVTransformableQuad>(result)->snappableCenter(), (pf::Point{500, 200}));
    EXPECT_EQ(own->received, result);
}

TEST(QVObjectSnapper, SnapsAndReleasesReachTheIndicationViewInOrder) {
    FactoryOver over(cv::Size2d(1000, 800), cv::Rect2d(0, 0, 1000, 800));
    auto& factory = over.factory;
    auto view = std::make_shared<RecordingIndicationView>();
    auto center = std::dynamic_pointer_cast<QVObjectCenterSnapper>(
        factory.defaultObjectSnapperOfType(QVObjectDefaultSnapperType(QVObjectDefaultSnapperTypeCenter)));
    auto angle = std::dynamic_pointer_cast<QVObjectAngleSnapper>(
        factory.defaultObjectSnapperOfType(QVObjectDefaultSnapperType(QVObjectDefaultSnapperTypeAngle90)));
    auto chain = QVObjectSnapper::withSnappers({angle, center}, view);
    // Building the chain makes it the delegate of its snappers, and through that link their snaps
    // and releases reach the view.
    EXPECT_EQ(center->delegate().get(), chain.get());
    EXPECT_EQ(angle->delegate().get(), chain.get());
    const auto& lines = center->snapModule()->snapModules();
    const std::shared_ptr<QVSnapModule> compound = center->snapModule();
    const std::shared_ptr<QVSnapModule> angles = angle->snapModule();

    // A drag towards the content centre: the vertical line, then the horizontal one with the crossing.
    for (pf::Point c : {pf::Point{480, 380}, pf::Point{494, 380}, pf::Point{494, 394}}) {
        auto quad = quadCentredAt(c, 40, 40);
        chain->snappedObjectForObject(quad, translationStep(quad));
    }
    // A rotation onto a quarter turn.
    for (double a : {0.2, 0.1}) {
        auto quad = quadCentredAt({500, 400}, 40, 40, a);
        chain->snappedObjectForObject(quad, stepData(quad, QVObjectRotationEvent::rotationActiveEventWithAnchorPoint({500, 400}, 0.1)));
    }
    using Calls = std::vector<std::pair<std::string, std::shared_ptr<QVSnapModule>>>;
    // Each line is reported before its compound, and the compound is reported again with the
    // second line. The overlay ignores a compound while one line holds, so only the later of the
    // two reports would draw a cross.
    EXPECT_EQ(view->calls, (Calls{{"add", lines[0]}, {"add", compound}, {"add", lines[1]}, {"add", compound}, {"add", angles}}));
    view->calls.clear();
    chain->resetState();
    ASSERT_EQ(view->calls.size(), 5u) << "the reset releases both lines (each twice through the compound) and the angle";
    for (const auto& call : view->calls) EXPECT_EQ(call.first, "remove");
    // The angle was listed first when the chain was built, but the fixed order resets the centre
    // snapper before it, so its release comes last.
    EXPECT_EQ(view->calls.back().second, angles);

    // Without a view, or once it has gone, snapping works and shows nothing.
    view.reset();
    // Primes at 20 from the vertical line again, because the reset cleared the earlier steps. The
    // second quad moves 15 to stand 5 away and is pulled to x = 500, while y = 300 is too far from
    // 400 to change.
    auto quad = quadCentredAt({480, 300}, 40, 40);
    chain->snappedObjectForObject(quad, translationStep(quad));
    quad = quadCentredAt({495, 300}, 40, 40);
    EXPECT_EQ(std::dynamic_pointer_cast<QVTransformableQuad>(chain->snappedObjectForObject(quad, translationStep(quad)))
                  ->snappableCenter(),
              (pf::Point{500, 300}));
}

TEST(QVObjectSnapper, RefusesAnEmptyListAndSnappersThatAdoptOnlyOneProtocol) {
    // The list is checked at construction, so a chain that exists has at least one snapper and
    // none that is null or incomplete.
    EXPECT_THROW(QVObjectSnapper::withSnappers({}, nullptr), MVInvalidArgumentException);
    EXPECT_THROW(QVObjectSnapper::withSnappers({std::make_shared<HalfSnapper>()}, nullptr), MVInvalidArgumentException);
    EXPECT_THROW(QVObjectSnapper::withSnappers({nullptr}, nullptr), MVInvalidArgumentException);
}

// --- The aspect snapper: the worked example of a fully visible 1000 × 800 content.

class AspectSnapperTest : public ::testing::Test {
protected:
    // Declaration order matters here: the reference below binds to a part of this member, and the
    // snapper is then made through that reference.
    FactoryOver over{cv::Size2d(1000, 800), cv::Rect2d(0, 0, 1000, 800)};
    QVObjectSnapperFactory& factory = over.factory;
    std::shared_ptr<QVObjectAspectSnapper> snapper = std::dynamic_pointer_cast<QVObjectAspectSnapper>(
        factory.defaultObjectSnapperOfType(QVObjectDefaultSnapperType(QVObjectDefaultSnapperTypeAspect)));

    std::shared_ptr<QVTransformableQuad> scaled(const std::shared_ptr<QVTransformableQuad>& quad) {
        // Sends one active scaling step. The snapper remembers it, so the result of a call depends
        // on the calls made since the last reset.
        return std::dynamic_pointer_cast<QVTransformableQuad>(snapper->snappedObjectForObject(quad, scalingStep(quad)));
    }
    bool modulesReset() const {
        // A nil previous value means that a module has seen no step since it was created or reset.
        // Both the height and the width module must be in that state.
        return snapper->heightSnapModule()->snapModule()->previousValue().isNil() &&
               snapper->widthSnapModule()->snapModule()->previousValue().isNil();
    }
};

TEST_F(AspectSnapperTest, PullsANearlyUprightObjectToTheContentHeight) {
    ASSERT_TRUE(snapper);
    // The distance is 0.05 of the longer visible side, 1000. The radii are fractions of the target
    // height of 800: 0.1 gives 80 for snapping and 0.3 gives 240 for releasing.
    EXPECT_DOUBLE_EQ(snapper->allowedCenterLineDistance(), 50);
    EXPECT_DOUBLE_EQ(snapper->heightSnapModule()->center(), 800);
    EXPECT_DOUBLE_EQ(snapper->heightSnapModule()->snapRadius(), 80);
    EXPECT_DOUBLE_EQ(snapper->heightSnapModule()->releaseRadius(), 240);

    // Height 700 is 100 short of the target and so outside the snap radius of 80. The centre is 10
    // from the horizontal centre line, within the allowed 50, but 200 from the vertical one, which
    // is why only y will be corrected.
    auto step1 = quadCentredAt({300, 410}, 200, 700, 0.02);
    auto primed = scaled(step1);
    EXPECT_EQ(primed->corners(), step1->corners()) << "the first step only primes";
    EXPECT_EQ(snapper->snappedSnapModule(), nullptr);

    // Height 750 is 50 short of the target and snaps. The width has grown in proportion to about
    // 214.3, and the same factor of 800 / 750 takes it to about 228.6.
    auto step2 = quadCentredAt({300, 410}, 200 * 750 / 700.0, 750, 0.02);
    auto result = scaled(step2);
    ASSERT_TRUE(result);
    EXPECT_NE(result, step2);
    EXPECT_NEAR(result->snappableCenter().x, 300, 1e-9);
    EXPECT_NEAR(result->snappableCenter().y, 400, 1e-9);
    // An angle near 0 may come back as just under a full turn, so values above a half turn are
    // shifted down by one turn before the comparison.
    EXPECT_NEAR(result->snappableAngle() > kPi ? result->snappableAngle() - 2 * kPi : result->snappableAngle(), 0, 1e-6);
    EXPECT_NEAR(heightOf(*result), 800, 1e-6);
    EXPECT_NEAR(widthOf(*result), 200 * 800 / 700.0, 1e-6) << "the aspect ratio is kept";
    // Built by hand: moved to (300, 400), scaled by 800/750 and turned by 0.02 there.
    auto expected = quadCentredAt({300, 410}, 200 * 750 / 700.0, 750, 0.02);
    // The move has to come first, because the scaling and the rotation are both about the new
    // centre (300, 400).
    expected->translate({0, -10});
    expected->scale(800 / 750.0, {300, 400});
    expected->rotateByAngle(0.02, {300, 400});
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(pf::distance(result->corners()[i], expected->corners()[i]), 0, 1e-5);
    EXPECT_EQ(snapper->snappedSnapModule(), snapper->heightSnapModule());
    EXPECT_EQ(heightOf(*step2), 750) << "the given object is never changed";
}

TEST_F(AspectSnapperTest, HoldsTheHeightUntilTheAccumulatedHeightIsBeyondTheReleaseRadius) {
    scaled(quadCentredAt({500, 400}, 300, 700));
    ASSERT_NEAR(heightOf(*scaled(quadCentredAt({500, 400}, 300, 750))), 800, 1e-9);
    // Held at 800 while the accumulated height (800, then +100 per step) stays within 240 of 800.
    std::vector<double> heights;
    // Each step counts from the 800 answered before, as if the caller kept enlarging the held
    // object by 100. The accumulated height goes 900, 1000, 1100, and at 1100 it is 300 from the
    // target, beyond 240, so the hold ends. On the fourth step 900 is taken as it is; at 100 from
    // the target it lies outside the snap radius and does not snap again.
    for (int i = 0; i < 4; ++i) heights.push_back(heightOf(*scaled(quadCentredAt({500, 400}, 300, 900))));
    EXPECT_NEAR(heights[0], 800, 1e-9);
    EXPECT_NEAR(heights[1], 800, 1e-9);
    EXPECT_NEAR(heights[2], 800, 1e-9) << "the releasing step still answers the target";
    EXPECT_NEAR(heights[3], 900, 1e-9) << "released";
    EXPECT_EQ(snapper->snappedSnapModule(), nullptr);
}

TEST_F(AspectSnapperTest, TheWidthIsLeftAloneWhileTheHeightIsSnappedAndTriedOnlyWhenTheHeightDoesNotChange) {
    // Near both centre lines; the width (990) would snap to 1000 on its own.
    scaled(quadCentredAt({505, 405}, 990, 700));
    auto result = scaled(quadCentredAt({505, 405}, 990, 750));
    EXPECT_NEAR(heightOf(*result), 800, 1e-9);
    EXPECT_NEAR(widthOf(*result), 990 * 800 / 750.0, 1e-9) << "scaled with the height, not snapped itself";
    EXPECT_EQ(snapper->snappedSnapModule(), snapper->heightSnapModule());

    // Far from both sizes in height: the width is tried and snaps.
    snapper->resetState();
    // Heights of 300 and 310 are nowhere near 800, so the height module changes nothing and the
    // width gets its turn. A width of 850 primes it and 950 is then pulled to 1000.
    scaled(quadCentredAt({505, 405}, 850, 300));
    result = scaled(quadCentredAt({505, 405}, 950, 310));
    EXPECT_NEAR(widthOf(*result), 1000, 1e-9);
    EXPECT_NEAR(result->snappableCenter().x, 500, 1e-9);
    EXPECT_NEAR(result->snappableCenter().y, 405, 1e-9) << "moved onto the vertical centre line only";
    EXPECT_EQ(snapper->snappedSnapModule(), snapper->widthSnapModule());
}

TEST_F(AspectSnapperTest, TurnedOrFarObjectsResetBothModulesAndOtherStepsLeaveEverythingAlone) {
    // Puts a value into the modules, so that the checks below can tell a step that leaves them
    // alone from one that resets them.
    scaled(quadCentredAt({500, 400}, 300, 700));
    ASSERT_FALSE(modulesReset());
    // Other steps: the very object, nothing reset.
    auto quad = quadCentredAt({500, 400}, 300, 760);
    const std::vector<std::shared_ptr<QVObjectMovementEvent>> others = {
        QVObjectTranslationEvent::translationActiveEventWithLocation({0, 0}, {1, 1}),
        QVObjectRotationEvent::rotationActiveEventWithAnchorPoint({500, 400}, 0.1),
        QVObjectScalingEvent::scalingBeganEventWithAnchorPoint({500, 400}, 50),
        QVObjectScalingEvent::scalingEndedEventWithLocation({500, 400}),
    };
    // The answer is compared by pointer: for these steps the snapper hands back the object it was
    // given, not an equal copy. The beginning and the end of a scaling count among them; only an
    // active scaling step is worked on.
    for (const auto& event : others) EXPECT_EQ(snapper->snappedObjectForObject(quad, stepData(quad, event)), quad);
    EXPECT_FALSE(modulesReset());

    // The first quad is turned by 10 degrees where 5 are allowed. The second is upright, but its
    // centre is 300 and 250 from the two centre lines where 50 is allowed.
    for (auto away : {quadCentredAt({500, 400}, 300, 760, 10 * kPi / 180), quadCentredAt({200, 150}, 300, 760)}) {
        // Primes the modules again in each round, as the previous one left them reset and the
        // check would otherwise pass without any effect of the step.
        scaled(quadCentredAt({500, 400}, 300, 700));
        EXPECT_EQ(snapper->snappedObjectForObject(away, scalingStep(away)), away);
        EXPECT_TRUE(modulesReset());
    }
    // Upside down and at a quarter turn count as upright too.
    scaled(quadCentredAt({500, 400}, 300, 700, kPi + 0.01));
    EXPECT_NEAR(heightOf(*scaled(quadCentredAt({500, 400}, 300, 750, kPi + 0.01))), 800, 1e-9);
    // Ends the hold on the height, so that the quarter-turn case starts unprimed.
    snapper->resetState();
    // At a quarter turn the quad's first edge runs vertically: it is the height.
    scaled(quadCentredAt({500, 400}, 700, 300, kPi / 2));
    EXPECT_NEAR(widthOf(*scaled(quadCentredAt({500, 400}, 750, 300, kPi / 2))), 800, 1e-9);
}

TEST(QVObjectAspectSnapper, RefusesFactorsOutsideTheHalfOpenRange) {
    const auto rect = pf::Rect::make(0, 0, 100, 100);
    // Each pair has one bad factor, the snap factor in the first two and the release factor in the
    // others. Both must be above 0 and at most 0.5, and the two may be equal, as the accepted pair
    // below shows.
    for (auto [snap, release] : std::vector<std::pair<double, double>>{{0, 0.3}, {0.6, 0.3}, {0.1, 0}, {0.1, 0.51}})
        EXPECT_THROW(QVObjectAspectSnapper::withRect(rect, 0.1, 5, snap, release), MVInvalidArgumentException)
            << snap << " " << release;
    EXPECT_NO_THROW(QVObjectAspectSnapper::withRect(rect, 0.1, 5, 0.5, 0.5));
}

// --- The factory.

TEST(QVObjectSnapperFactory, DistancesFollowTheVisibleContentAndLinesTheWholeContent) {
    struct Case {
        cv::Rect2d visible;
        double m;
    };
    // `m` is the longer side of the visible rectangle after clipping it to the photo. The third
    // rectangle covers the whole photo and more, so it clips to 3000 × 2000 and gives 3000.
    const std::vector<Case> cases = {
        {{1000, 600, 1000, 800}, 1000},  // zoomed in, inside a 3000 × 2000 photo
        {{-200, -100, 1000, 800}, 800},  // overhanging the top-left corner: clipped to 800 × 700
        {{-500, -500, 4000, 3000}, 3000},
    };
    for (const auto& c : cases) {
        FactoryOver over(cv::Size2d(3000, 2000), c.visible);
        auto& factory = over.factory;
        auto center = std::dynamic_pointer_cast<QVObjectCenterSnapper>(
            factory.defaultObjectSnapperOfType(QVObjectDefaultSnapperType(QVObjectDefaultSnapperTypeCenter)));
        ASSERT_TRUE(center);
        const auto& lines = center->snapModule()->snapModules();
        ASSERT_EQ(lines.size(), 2u);
        auto vertical = std::dynamic_pointer_cast<QVPointToLineSnapModule>(lines[0]);
        auto horizontal = std::dynamic_pointer_cast<QVPointToLineSnapModule>(lines[1]);
        // The lines run through the middle of the whole photo, from edge to edge, even when the
        // visible part does not contain them.
        EXPECT_EQ(vertical->point(), (pf::Point{1500, 0}));
        EXPECT_EQ(vertical->secondPoint(), (pf::Point{1500, 2000}));
        EXPECT_EQ(horizontal->point(), (pf::Point{0, 1000}));
        EXPECT_EQ(horizontal->secondPoint(), (pf::Point{3000, 1000}));
        for (const auto& line : {vertical, horizontal}) {
            // For the three cases this gives snap distances of 15, 12 and 45 and release distances
            // of 75, 60 and 225, so zooming in makes snapping finer in content pixels.
            EXPECT_DOUBLE_EQ(line->snapDistance(), 0.015 * c.m);
            EXPECT_DOUBLE_EQ(line->releaseDistance(), 0.075 * c.m);
            EXPECT_DOUBLE_EQ(line->maximumSnapZoneEnterStepSize(), 0.015 * c.m);
            EXPECT_FALSE(line->useEdge());
        }
        auto aspect = std::dynamic_pointer_cast<QVObjectAspectSnapper>(
            factory.defaultObjectSnapperOfType(QVObjectDefaultSnapperType(QVObjectDefaultSnapperTypeAspect)));
        ASSERT_TRUE(aspect);
        EXPECT_EQ(aspect->rect(), pf::Rect::make(0, 0, 3000, 2000));
        EXPECT_DOUBLE_EQ(aspect->allowedCenterLineDistance(), 0.05 * c.m);
        // Five degrees, the same in all three cases: unlike the distances, the angle does not
        // depend on the visible size.
        EXPECT_DOUBLE_EQ(aspect->allowedAngleDeviation(), kPi / 36);
    }
    // The visible 1000 × 800: a centre 15 from the line snaps, one 16 away does not.
    FactoryOver over(cv::Size2d(3000, 2000), cv::Rect2d(1000, 600, 1000, 800));
    auto& factory = over.factory;
    for (auto [x, snaps] : std::vector<std::pair<double, bool>>{{1485, true}, {1484, false}}) {
        // A new snapper for each case, so the line caught in the first one is not still held in
        // the second.
        auto center = factory.defaultObjectSnapperOfType(QVObjectDefaultSnapperType(QVObjectDefaultSnapperTypeCenter));
        auto snapper = std::dynamic_pointer_cast<QVObjectSnapping>(center);
        // Starts 15 further out, at 1470 or 1469, which is outside the zone. The following move is
        // then exactly the largest step that may enter it, so the distance to the line alone
        // decides the outcome.
        auto start = quadCentredAt({x - 15, 700}, 40, 40);
        snapper->snappedObjectForObject(start, translationStep(start));
        auto quad = quadCentredAt({x, 700}, 40, 40);
        auto result = std::dynamic_pointer_cast<QVTransformableQuad>(snapper->snappedObjectForObject(quad, translationStep(quad)));
        EXPECT_EQ(result->snappableCenter().x, snaps ? 1500 : x) << x;
    }
}

TEST(QVObjectSnapperFactory, AngleSnappersOverQuarterAndEighthTurnsAndTheirLimit) {
    FactoryOver over(cv::Size2d(100, 100), cv::Rect2d(0, 0, 100, 100));
    auto& factory = over.factory;
    // A full turn divided into quarters gives 4 angles and into eighths gives 8, both counted from
    // 0.
    for (auto [type, count] : std::vector<std::pair<std::uint64_t, std::size_t>>{{QVObjectDefaultSnapperTypeAngle90, 4},
                                                                               {QVObjectDefaultSnapperTypeAngle45, 8}}) {
        auto angle = std::dynamic_pointer_cast<QVObjectAngleSnapper>(
            factory.defaultObjectSnapperOfType(QVObjectDefaultSnapperType(type)));
        ASSERT_TRUE(angle);
        EXPECT_EQ(angle->snapModule()->numberOfAngles(), count);
        EXPECT_EQ(angle->snapModule()->startAngle(), 0);
    }
    // The limit is sharp: 15 angles are accepted and 16 are refused. An unknown snapper type is
    // refused in the same way, here 4, the value after the aspect type.
    EXPECT_THROW(factory.defaultAngleProviderWithNumberOfAngles(16), MVInvalidArgumentException);
    EXPECT_NO_THROW(factory.defaultAngleProviderWithNumberOfAngles(15));
    EXPECT_THROW(factory.defaultObjectSnapperOfType(QVObjectDefaultSnapperType(4)), MVInvalidArgumentException);
    // Every call builds new snappers.
    auto a = factory.defaultObjectSnapperOfType(QVObjectDefaultSnapperType(QVObjectDefaultSnapperTypeCenter));
    // `a` is still alive during the comparison, so the second snapper cannot have been placed at
    // the same address by chance.
    EXPECT_NE(a, factory.defaultObjectSnapperOfType(QVObjectDefaultSnapperType(QVObjectDefaultSnapperTypeCenter)));
    EXPECT_EQ(QVObjectDefaultSnapperType::enumWithName("QVObjectDefaultSnapperTypeAspect").value(), 3u);
}

TEST(QVObjectSnapperFactory, ACanvasThatHasGoneIsAnError) {
    auto dimensions = std::make_shared<ContentDimensions>(cv::Size2d(100, 100), cv::Rect2d(0, 0, 100, 100));
    QVObjectSnapperFactory factory(dimensions);
    // The factory was built while the canvas still existed, so the error belongs to the request
    // for a snapper and not to the construction.
    dimensions.reset();
    EXPECT_THROW(factory.defaultObjectSnapperOfType(QVObjectDefaultSnapperType(QVObjectDefaultSnapperTypeCenter)),
                 MVInvalidArgumentException);
}

// --- The vertex snapper.

TEST(QVObjectVertexSnapper, SnapsEachVertexWithItsOwnModulesOnAnActiveTranslation) {
    // An L-shaped polyline: the top edge y = 100 from x = 0 to 400, then down x = 400.
    auto snapper = QVObjectVertexSnapper::withPolyLine({{0, 100}, {400, 100}, {400, 500}}, 5, 20, 10, 4);
    // One compound for each of the four vertices, and in each of them one module for each of the
    // polyline's two segments.
    ASSERT_EQ(snapper->snapModules().size(), 4u);
    for (const auto& compound : snapper->snapModules()) {
        EXPECT_EQ(compound->numberOfModules(), 2u);
        EXPECT_TRUE(std::dynamic_pointer_cast<QVPointToLineSnapModule>(compound->snapModules()[0])->useEdge());
    }
    // Separate compounds let one corner hold a line while another is free.
    EXPECT_NE(snapper->snapModules()[0], snapper->snapModules()[1]);

    auto step = [&](double x, double y) {
        auto quad = quadAt(x, y, 100, 50);
        return std::dynamic_pointer_cast<QVTransformableQuad>(snapper->snappedObjectForObject(quad, translationStep(quad)));
    };
    // Primes the modules with the top corners 10 below the edge, outside the snap distance of 5.
    // The next step moves 7, which is within the largest step of 10, and ends 3 away.
    step(100, 110);
    // The top-left and top-right corners come within 3 of the top edge: the first pulls the quad up.
    auto result = step(100, 103);
    EXPECT_EQ(result->corners()[0], (pf::Point{100, 100}));
    EXPECT_EQ(result->corners()[1], (pf::Point{200, 100}));
    // Right corners come near the vertical edge too: the right ones move the quad onto x = 400 as well.
    snapper->resetState();
    // The right corners stand at x = 393 and the top ones at y = 107, 7 from their lines and so
    // still outside. The next step brings both within 3.
    step(293, 107);
    result = step(297, 103);
    EXPECT_EQ(result->corners()[1], (pf::Point{400, 100}));

    // The same position that snapped above, but sent as the end of the translation, for which the
    // given object itself comes back.
    auto quad = quadAt(100, 103, 100, 50);
    EXPECT_EQ(snapper->snappedObjectForObject(quad, stepData(quad, QVObjectTranslationEvent::translationEndedEventWithLocation({0, 0}))),
              quad);
}

TEST(QVObjectVertexSnapper, RefusesBadConstructionAndObjectsWithAnotherNumberOfVertices) {
    // A polyline needs two points to have a segment. The following calls each set one argument to
    // 0, showing that all three distances and the vertex count must be positive.
    EXPECT_THROW(QVObjectVertexSnapper::withPolyLine({{0, 0}}, 5, 20, 10, 4), MVInvalidArgumentException);
    EXPECT_THROW(QVObjectVertexSnapper::withPolyLine({{0, 0}, {1, 0}}, 0, 20, 10, 4), MVInvalidArgumentException);
    EXPECT_THROW(QVObjectVertexSnapper::withPolyLine({{0, 0}, {1, 0}}, 5, 0, 10, 4), MVInvalidArgumentException);
    EXPECT_THROW(QVObjectVertexSnapper::withPolyLine({{0, 0}, {1, 0}}, 5, 20, 0, 4), MVInvalidArgumentException);
    EXPECT_THROW(QVObjectVertexSnapper::withPolyLine({{0, 0}, {1, 0}}, 5, 20, 10, 0), MVInvalidArgumentException);
    // Built for 3 vertices, which is valid in itself. The mismatch with a quad's 4 can only show
    // once an object arrives, so the exception comes from the step.
    auto snapper = QVObjectVertexSnapper::withPolyLine({{0, 0}, {100, 0}}, 5, 20, 10, 3);
    auto quad = quadAt(0, 0, 10, 10);
    EXPECT_THROW(snapper->snappedObjectForObject(quad, translationStep(quad)), MVInvalidArgumentException);
}

}  // namespace snapper_chain_tests
}  // namespace
