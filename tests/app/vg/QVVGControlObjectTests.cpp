/*
 * Checks how a control object stands in for a vector object while it is being transformed, and how
 * the handler turns an accepted transformation into a change of that vector object. A gesture
 * works on a copy of the control object, which has its own quad, so the vector object stays put
 * until replaceObject is called. That call hands the copy's quad to the vector object and lists a
 * newly made control object, so callers must read the list again after each replacement. The
 * remaining tests cover what the control object and the handler refuse, and when a re-render is
 * requested.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "MVKit/MVException.h"
#include "MVKit/MVQuad.h"
#include "app/interaction/objects/QVTransformableQuad.h"
#include "app/vg/control/QVVGControlObject.h"
#include "app/vg/control/QVVGProcessorObjectsHandler.h"
#include "tests/app/vg/QVVGTestSupport.h"

namespace {
namespace vg_control_tests {

using Objects = std::vector<std::shared_ptr<pf::Object>>;

// The path is the same for each object and the quad alone sets its place. Corners run from the top
// left through top right and bottom right to bottom left: (10, 20, 100, 50) gives (10, 20), (110,
// 20), (110, 70), (10, 70).
std::shared_ptr<vgtest::StrokeOpacityObject> placedObject(double x, double y, double w, double h) {
    auto object = vgtest::mutableShapeObject(vgtest::frontLayerWithShape(vgtest::shapeWithPath(
        vgtest::polygonPath({{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}}), pf::Color::rgba(1, 0, 0))));
    object->setQuad(MVQuad::quadFromRect(pf::Rect::make(x, y, w, h)));
    return object;
}

// Compares by index, so the same outline starting from another corner counts as different.
void expectCorners(const MVQuad& quad, const MVQuadCorners& expected, const std::string& what) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(quad.corners()[i].x, expected[i].x, 1e-9) << what << " corner " << i;
        EXPECT_NEAR(quad.corners()[i].y, expected[i].y, 1e-9) << what << " corner " << i;
    }
}

MVQuadCorners translated(const MVQuadCorners& corners, double dx, double dy) {
    MVQuadCorners out = corners;
    for (auto& c : out) c = {c.x + dx, c.y + dy};
    return out;
}

// Counts the three requests separately, so that one request for all objects can't be mistaken for
// a pair of partial ones.
struct CountingRerenderDelegate : QVVGObjectsRerenderDelegate {
    void setNeedsRerendingAllObjects() override { ++all; }
    void setNeedsRerendingActiveObject() override { ++active; }
    void setNeedsRerendingInactiveObjects() override { ++inactive; }
    int all = 0, active = 0, inactive = 0;
};

TEST(QVVGControlObjectTest, ACopyTransformsItsOwnQuadAndTheHandlerWritesTheAcceptedQuadBack) {
    auto vg = placedObject(10, 20, 100, 50);
    const MVQuadCorners start = vg->quad()->corners();
    auto control = QVVGControlObject::make(vg);
    // The control object's quad is a separate transformable quad with the object's corners.
    ASSERT_TRUE(control->quad());
    // Compares pointers: equal corners in a shared quad would let a gesture move the vector object
    // before its step is accepted.
    EXPECT_NE(control->quad(), vg->quad());
    expectCorners(*control->quad(), start, "control at start");

    auto handler = QVVGProcessorObjectsHandler::make({control});
    auto copy = std::dynamic_pointer_cast<QVVGControlObject>(control->transformableCopy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->vgObject(), vg);
    copy->translate({5, 0});
    expectCorners(*control->quad(), start, "control after moving the copy");
    expectCorners(*vg->quad(), start, "vector object after moving the copy");

    // The replacement has two effects: the vector object takes over the copy's quad, and the list
    // gets a new control object built from the vector object.
    handler->replaceObject(control, copy);
    expectCorners(*vg->quad(), translated(start, 5, 0), "vector object after the replacement");
    EXPECT_EQ(vg->quad(), copy->quad()) << "the very quad of the accepted copy";
    ASSERT_EQ(handler->count(), 1u);
    auto fresh = std::dynamic_pointer_cast<QVVGControlObject>(handler->objects()[0]);
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, control);
    EXPECT_NE(fresh, copy) << "the accepted copy never enters the list";
    EXPECT_EQ(fresh->vgObject(), vg);
    // The vector object now holds the copy's quad, so the listed object needs another one;
    // otherwise the next transformation would write straight through.
    EXPECT_NE(fresh->quad(), vg->quad());
    expectCorners(*fresh->quad(), vg->quad()->corners(), "fresh control object");

    // Moving the fresh object's copy leaves the vector object alone again.
    auto second = std::dynamic_pointer_cast<QVVGControlObject>(fresh->transformableCopy());
    second->translate({0, 7});
    expectCorners(*vg->quad(), translated(start, 5, 0), "vector object after moving the second copy");
}

TEST(QVVGControlObjectTest, ForwardsHitTestsSnappingValuesAndPerspectiveToItsQuad) {
    auto vg = placedObject(0, 0, 200, 100);
    auto control = QVVGControlObject::make(vg);
    // Read again after the rotation and the scaling, so this reference relies on the control
    // object keeping the same quad while it is transformed in place.
    const auto& quad = *control->transformableQuad();
    EXPECT_TRUE(control->containsPoint({100, 50}));
    EXPECT_FALSE(control->containsPoint({250, 50}));
    EXPECT_EQ(control->snappingAllowed(), quad.snappingAllowed());
    EXPECT_DOUBLE_EQ(control->snappableAngle(), quad.snappableAngle());
    EXPECT_DOUBLE_EQ(control->snappableCenter().x, 100);
    EXPECT_DOUBLE_EQ(control->snappableCenter().y, 50);
    EXPECT_EQ(control->snappableVertices().size(), 4u);

    control->rotateByAngle(M_PI / 2, {100, 50});
    // The angle starts at 0; a quarter turn lowers it to -π/2, which is reported as the equivalent
    // 3π/2.
    EXPECT_NEAR(control->snappableAngle(), 3 * M_PI / 2, 1e-5) << "a clockwise quarter turn lowers the angle";
    control->scale(0.5, {100, 50});
    // The first edge was 200 long and is halved to 100. After the turn it no longer runs along the
    // x axis, so its length is measured from both coordinates.
    EXPECT_NEAR(std::hypot(control->quad()->v1().x - control->quad()->v0().x,
                           control->quad()->v1().y - control->quad()->v0().y),
                100, 1e-9);
    expectCorners(*vg->quad(), MVQuad::quadFromRect(pf::Rect::make(0, 0, 200, 100))->corners(),
                  "the vector object is not touched by its control object");

    control->setPerspectiveTransform(true);
    // Set on the control object and read from the quad: the setting lives in the quad, which is
    // why a copy of the quad carries it along.
    EXPECT_TRUE(quad.perspectiveTransform());
    auto copy = std::dynamic_pointer_cast<QVVGControlObject>(control->snappableCopy());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->perspectiveTransform()) << "the quad's settings travel with the copy";
    EXPECT_NE(copy->transformableQuad(), control->transformableQuad());
}

TEST(QVVGControlObjectTest, AGestureRunsAcrossCopiesThroughTheHandler) {
    // Each step transforms a copy of the handler's object and hands it back, as the interaction
    // machinery does; a perspective drag that starts at a corner moves that corner alone.
    auto vg = placedObject(0, 0, 200, 100);
    auto handler = QVVGProcessorObjectsHandler::make({QVVGControlObject::make(vg)});
    auto step = [&](const std::function<void(QVVGControlObject&)>& call) {
        // Fetched anew in each step, since the previous replacement put another control object in
        // the list and the old one would be refused.
        auto current = handler->objects()[0];
        auto copy = std::dynamic_pointer_cast<QVVGControlObject>(
            std::dynamic_pointer_cast<QVVGControlObject>(current)->transformableCopy());
        call(*copy);
        handler->replaceObject(current, copy);
    };
    step([](auto& c) { c.setPerspectiveTransform(true); });
    // The start lies one unit from corner 2 at (200, 100) in both directions, near enough to grab
    // it. Which corner was grabbed has to survive the copying, because the later calls arrive at
    // other copies.
    step([](auto& c) { c.objectTranslationBeganAtLocation({199, 99}); });
    step([](auto& c) { c.objectTranslated({10, 20}, {209, 119}); });
    EXPECT_FALSE(std::dynamic_pointer_cast<QVVGControlObject>(handler->objects()[0])->snappingAllowed())
        << "a single dragged corner is not snapped";
    // Translations are increments since the previous step, not totals: corner 2 goes from (200,
    // 100) by (10, 20) to (210, 120), then by (5, 0) to (215, 120).
    step([](auto& c) { c.objectTranslated({5, 0}, {214, 119}); });
    step([](auto& c) { c.objectTranslationEndedAtLocation({214, 119}); });
    expectCorners(*vg->quad(), {pf::Point{0, 0}, {200, 0}, {215, 120}, {0, 100}}, "after the corner drag");
    EXPECT_NE(std::dynamic_pointer_cast<QVVGControlObject>(handler->objects()[0])->quad(), vg->quad())
        << "the listed control object owns a copy of the accepted quad";
}

TEST(QVVGControlObjectTest, ACopyDoesNotInheritTheAutomaticSelectionOptOut) {
    auto control = QVVGControlObject::make(placedObject(0, 0, 10, 10));
    // This flag belongs to the control object itself and starts as false in a copy, unlike the
    // perspective setting, which travels with the quad.
    control->setNoAutomaticSelectionUponInsertion(true);
    EXPECT_TRUE(control->noAutomaticSelectionUponInsertion());
    for (const auto& copy : {control->transformableCopy(), control->snappableCopy()}) {
        const auto* c = dynamic_cast<const QVVGControlObject*>(copy.get());
        ASSERT_TRUE(c);
        EXPECT_FALSE(c->noAutomaticSelectionUponInsertion());
    }
}

TEST(QVVGControlObjectTest, RefusesAVectorObjectWithoutAQuad) {
    auto vg = placedObject(0, 0, 10, 10);
    // A control object takes its starting corners from the vector object's quad, so without a quad
    // there is nothing to build from; a null vector object is refused with the same exception.
    vg->setQuad(nullptr);
    EXPECT_THROW(QVVGControlObject::make(vg), MVInvalidArgumentException);
    EXPECT_THROW(QVVGControlObject::make(nullptr), MVInvalidArgumentException);
}

TEST(QVVGProcessorObjectsHandlerTest, RefusesReplacementsThatDoNotHoldTheSameVectorObject) {
    auto a = placedObject(0, 0, 100, 100), b = placedObject(200, 0, 100, 100);
    auto controlA = QVVGControlObject::make(a), controlB = QVVGControlObject::make(b);
    auto handler = QVVGProcessorObjectsHandler::make({controlA, controlB});
    const MVQuadCorners startA = a->quad()->corners();

    // Each case breaks one condition: the update must be a control object of the same vector
    // object, and the replaced object must be a control object that is in the list.
    struct Case {
        const char* name;
        std::shared_ptr<pf::Object> object, updated;
    };
    auto movedOther = controlB->copy();
    movedOther->translate({3, 3});
    auto movedA = controlA->copy();
    movedA->translate({4, 0});
    // The last case holds the right vector object but is another control object than the listed
    // one, so membership goes by the control object's identity.
    const std::vector<Case> cases = {
        {"a control object of another vector object", controlA, movedOther},
        {"a plain transformable quad", controlA, std::make_shared<QVTransformableQuad>(startA)},
        {"a replaced object that is not a control object", std::make_shared<QVTransformableQuad>(startA), movedA},
        {"a control object that is not in the list", QVVGControlObject::make(a), movedA},
    };
    for (const auto& c : cases) {
        // A refusal must happen before anything is written: the count, both list entries and the
        // corners of the first vector object are the same after each case.
        EXPECT_THROW(handler->replaceObject(c.object, c.updated), MVInvalidArgumentException) << c.name;
        ASSERT_EQ(handler->count(), 2u) << c.name;
        EXPECT_EQ(handler->objects()[0], controlA) << c.name;
        EXPECT_EQ(handler->objects()[1], controlB) << c.name;
        expectCorners(*a->quad(), startA, c.name);
        EXPECT_NE(a->quad(), movedA->quad()) << c.name;
    }
}

TEST(QVVGProcessorObjectsHandlerTest, AddingAndRemovingAreRefusedWithTheirTextsEvenOnAnEmptyList) {
    const std::string noAdding =
        "The VG processor is initialized with objects and does not allow objects to be added after its initialization.";
    const std::string noRemoving =
        "The VG processor is initialized with objects and does not allow objects to be removed after its "
        "initialization.";
    auto control = QVVGControlObject::make(placedObject(0, 0, 10, 10));
    // The empty list matters because removing from it would change nothing, yet the call must
    // still be refused and not quietly succeed.
    for (const Objects& initial : {Objects{}, Objects{control}}) {
        auto handler = QVVGProcessorObjectsHandler::make(initial);
        if (!initial.empty()) handler->useAsActiveObject(control);
        const std::vector<std::pair<std::function<void()>, std::string>> operations = {
            {[&] { handler->addObject(control); }, noAdding},
            {[&] { handler->addObject(control, QVProcessorObjectPositionBack); }, noAdding},
            {[&] { handler->removeActiveObject(); }, noRemoving},
            {[&] { handler->removeObject(control); }, noRemoving},
            {[&] { handler->removeAllObjects(); }, noRemoving},
        };
        for (std::size_t i = 0; i < operations.size(); ++i) {
            // Caught by hand because the message is checked as well as the type; searching within
            // it allows for text around the expected sentence.
            try {
                operations[i].first();
                ADD_FAILURE() << "operation " << i << " was not refused";
            } catch (const MVInternalInconsistencyException& e) {
                EXPECT_NE(std::string(e.what()).find(operations[i].second), std::string::npos)
                    << "operation " << i << ": " << e.what();
            }
            EXPECT_EQ(handler->count(), initial.size()) << "operation " << i;
        }
    }
    // A plain quad has no vector object behind it, so the handler refuses it at construction, here
    // as an invalid argument and not as an inconsistency.
    EXPECT_THROW(QVVGProcessorObjectsHandler::make({std::make_shared<QVTransformableQuad>(
                     MVQuad::quadFromRect(pf::Rect::make(0, 0, 1, 1))->corners())}),
                 MVInvalidArgumentException);
}

TEST(QVVGProcessorObjectsHandlerTest, MakingAnObjectActiveAsksTheDelegateToRerenderAllObjects) {
    auto a = QVVGControlObject::make(placedObject(0, 0, 10, 10));
    auto b = QVVGControlObject::make(placedObject(20, 0, 10, 10));
    auto handler = QVVGProcessorObjectsHandler::make({a, b});
    // Without a delegate only the base's work happens.
    handler->useAsActiveObject(a);
    EXPECT_EQ(handler->activeObject(), a);
    // Making an object active moves it to the end of the list: {a, b} becomes {b, a}, and making b
    // active later restores {a, b}.
    EXPECT_EQ(handler->objects()[0], b);

    auto delegate = std::make_shared<CountingRerenderDelegate>();
    handler->setVgObjectsRerenderDelegate(delegate);
    handler->useAsActiveObject(b);
    EXPECT_EQ(handler->activeObject(), b);
    // One and not two, because the first activation came before the delegate was set.
    EXPECT_EQ(delegate->all, 1);
    EXPECT_EQ(delegate->active + delegate->inactive, 0);

    // A replacement is no reason to re-render: the processor sees the new quad itself.
    auto moved = b->copy();
    moved->translate({1, 1});
    handler->replaceObject(b, moved);
    EXPECT_EQ(delegate->all, 1);
    EXPECT_NE(handler->activeObject(), b) << "the fresh control object is active in the old one's place";
    EXPECT_EQ(std::dynamic_pointer_cast<QVVGControlObject>(handler->activeObject())->vgObject(), b->vgObject());

    // The delegate is held weakly.
    delegate.reset();
    // The test held the only owning pointer, so the handler now answers null, and the activation
    // below must get by without a delegate.
    EXPECT_FALSE(handler->vgObjectsRerenderDelegate());
    handler->useAsActiveObject(handler->objects()[0]);
}

}  // namespace vg_control_tests
}  // namespace
