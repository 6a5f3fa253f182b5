// The quad validator with vector control objects: it reads the control object's own quad, answers
// corrected control objects of the same vector object, and never changes the object it is given
// nor the vector object behind it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "MVEngine/view/MVView.h"
#include "MVKit/MVException.h"
#include "MVKit/MVQuad.h"
#include "app/interaction/events/QVObjectRotationEvent.h"
#include "app/interaction/events/QVObjectScalingEvent.h"
#include "app/interaction/events/QVObjectTranslationEvent.h"
#include "app/interaction/objects/QVTransformableQuad.h"
#include "app/interaction/transformation/QVObjectTransformationInputData.h"
#include "app/interaction/validation/QVTransformationValidator.h"
#include "app/vg/control/QVVGControlObject.h"
#include "tests/app/vg/QVVGTestSupport.h"

namespace {
namespace vg_control_validation_tests {

// With a scale factor of 1 and the whole content visible, the numbers in the tests are content
// pixels and need no conversion.
class Canvas : public MVViewContentDimensionProvider {
public:
    double contentScaleFactor() const override { return 1; }
    cv::Size2d contentSize() const override { return {1000, 800}; }
    cv::Rect2d visibleContentRect() const override { return {0, 0, 1000, 800}; }
};

// The local pointer ends with this function, so tests reach the vector object through vgObject().
std::shared_ptr<QVVGControlObject> controlAt(double x, double y, double w, double h) {
    auto object = vgtest::mutableShapeObject(vgtest::frontLayerWithShape(vgtest::shapeWithPath(
        vgtest::polygonPath({{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}}), pf::Color::rgba(1, 0, 0))));
    object->setQuad(MVQuad::quadFromRect(pf::Rect::make(x, y, w, h)));
    return QVVGControlObject::make(object);
}

std::shared_ptr<QVVGControlObject> copyOf(const std::shared_ptr<QVVGControlObject>& control) {
    return std::dynamic_pointer_cast<QVVGControlObject>(control->transformableCopy());
}

// Describes a step in progress: `original` is the object as it was before the step, to which the
// validator can fall back.
pf::Value stepData(const std::shared_ptr<pf::Object>& original, std::shared_ptr<QVObjectMovementEvent> event) {
    return pf::Value(QVObjectTransformationInputData::make(
        QVObjectTransformationEventState(QVObjectTransformationEventStateActive), original, std::move(event)));
}

// Anything without a control object's quad gives default corners, so a wrong type shows up as a
// mismatch and not as a null access.
MVQuadCorners cornersOf(const std::shared_ptr<pf::Object>& object) {
    auto control = std::dynamic_pointer_cast<QVVGControlObject>(object);
    return control && control->quad() ? control->quad()->corners() : MVQuadCorners{};
}

void expectSameCorners(const MVQuadCorners& a, const MVQuadCorners& b, const std::string& what) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(a[i].x, b[i].x, 1e-9) << what << " corner " << i;
        EXPECT_NEAR(a[i].y, b[i].y, 1e-9) << what << " corner " << i;
    }
}

// Projects p onto the line through a and b and clamps the result to the segment; a and b must
// differ, since their squared distance is the divisor. For p = (5, 3), a = (0, 0), b = (2, 0), t
// is 10 / 4 = 2.5, clamped to 1, so the distance is taken to (2, 0), about 4.24.
double segmentDistance(pf::Point p, pf::Point a, pf::Point b) {
    const pf::Point d = b - a;
    const double t = std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / (d.x * d.x + d.y * d.y), 0.0, 1.0);
    return pf::distance(p, {a.x + t * d.x, a.y + t * d.y});
}

// Measures each corner against each edge of the other quad, both ways round. When two outlines do
// not cross, their smallest distance is reached at a corner of one of them, so this finds it; the
// modulo closes the edge from corner 3 back to corner 0.
double outlineDistance(const MVQuadCorners& a, const MVQuadCorners& b) {
    double best = 1e300;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            best = std::min(best, segmentDistance(a[i], b[j], b[(j + 1) % 4]));
            best = std::min(best, segmentDistance(b[j], a[i], a[(i + 1) % 4]));
        }
    return best;
}

// The members build on one another in declaration order: the validator needs the canvas, and the
// remembered corners need the original. Reordering them would use a member before it is
// initialized.
class QVVGControlObjectValidationTest : public ::testing::Test {
protected:
    std::shared_ptr<Canvas> canvas = std::make_shared<Canvas>();
    std::shared_ptr<QVTransformationValidator> validator = QVTransformationValidator::make(canvas);
    std::shared_ptr<QVVGControlObject> original = controlAt(400, 300, 100, 60);
    MVQuadCorners vgCorners = original->vgObject()->quad()->corners();

    // The validator's answer for a transformed copy; what it was given and the vector object are
    // left as they were.
    std::shared_ptr<pf::Object> answer(const std::shared_ptr<QVVGControlObject>& transformed,
                                       std::shared_ptr<QVObjectMovementEvent> event, bool expectValid) {
        const MVQuadCorners given = cornersOf(transformed);
        const auto data = stepData(original, std::move(event));
        EXPECT_EQ(validator->isValidTransformedObject(transformed, data), expectValid);
        // A valid copy stands as it is, so the validator is asked for a correction just when it
        // has rejected the copy.
        auto answered = expectValid ? std::shared_ptr<pf::Object>(transformed)
                                    : validator->transformedObjectForInvalidObject(transformed, data);
        // The correction must be a separate object: the copy passed in keeps its corners even when
        // it was rejected.
        expectSameCorners(cornersOf(transformed), given, "the object given");
        expectSameCorners(original->vgObject()->quad()->corners(), vgCorners, "the vector object");
        auto control = std::dynamic_pointer_cast<QVVGControlObject>(answered);
        EXPECT_TRUE(control) << "a control object is answered";
        if (control) {
            EXPECT_EQ(control->vgObject(), original->vgObject());
        }
        return answered;
    }
};

TEST_F(QVVGControlObjectValidationTest, ADragWithinReachIsValid) {
    auto moved = copyOf(original);
    // Moves the quad from (400, 300) to (430, 280), well inside the 1000 by 800 content.
    moved->translate({30, -20});
    EXPECT_EQ(QVTransformationValidator::quadFromObject(moved), moved->quad()) << "the control object's own quad";
    EXPECT_EQ(answer(moved, QVObjectTranslationEvent::translationActiveEventWithLocation({430, 310}, {30, -20}), true),
              moved);
}

TEST_F(QVVGControlObjectValidationTest, AFoldedQuadIsAnsweredAsItWasBeforeTheStep) {
    auto folded = copyOf(original);
    // One corner dragged across the opposite edge.
    folded->setTransformableQuad(std::make_shared<QVTransformableQuad>(
        MVQuadCorners{pf::Point{400, 300}, pf::Point{500, 300}, pf::Point{380, 390}, pf::Point{400, 360}}));
    // The three kinds of event share one folded quad: corner 2 went from (500, 360) by (-120, 30)
    // to (380, 390), past the edge on x = 400, so the quad is no longer convex. Whatever the
    // event, the answer is the original object itself, not a repaired copy.
    for (auto event : std::initializer_list<std::shared_ptr<QVObjectMovementEvent>>{
             QVObjectTranslationEvent::translationActiveEventWithLocation({380, 390}, {-120, 30}),
             QVObjectRotationEvent::rotationActiveEventWithAnchorPoint({450, 330}, 0.1),
             QVObjectScalingEvent::scalingActiveEventWithAnchorPoint({450, 330}, 1.1)})
        EXPECT_EQ(answer(folded, event, false), original);
}

TEST_F(QVVGControlObjectValidationTest, ADragOutOfReachIsMovedBackUntilTheOutlinesTouch) {
    auto gone = copyOf(original);
    gone->translate({4000, 3000});
    auto back = answer(gone, QVObjectTranslationEvent::translationActiveEventWithLocation({4450, 3330}, {4000, 3000}),
                       false);
    // Neither the rejected copy nor a fall-back to the start: the validator must have made a third
    // object.
    ASSERT_NE(back, gone);
    ASSERT_NE(back, original);
    EXPECT_NEAR(outlineDistance(cornersOf(back), validator->boundingQuad()->corners()), 0, 1e-6);
    // Moved, not reshaped.
    const auto b = cornersOf(back), g = cornersOf(gone);
    // Offsets from corner 0 are compared, which a pure translation leaves unchanged whatever its
    // length.
    for (int i = 1; i < 4; ++i) {
        EXPECT_NEAR(b[i].x - b[0].x, g[i].x - g[0].x, 1e-9);
        EXPECT_NEAR(b[i].y - b[0].y, g[i].y - g[0].y, 1e-9);
    }
    // An outline that just touches the bounding quad counts as within reach, so a corrected object
    // passes the next check and is not corrected over and over.
    EXPECT_TRUE(validator->isValidTransformedObject(
        back, stepData(original, QVObjectTranslationEvent::translationActiveEventWithLocation({0, 0}, {1, 0}))));
}

TEST_F(QVVGControlObjectValidationTest, APinchBelowTheMinimumStopsJustAboveItAboutItsAnchor) {
    auto pinched = copyOf(original);
    const pf::Point anchor{450, 330};
    // Shrinks the edges of 100 and 60 to 1 and 0.6.
    pinched->scale(0.01, anchor);
    auto stopped = answer(pinched, QVObjectScalingEvent::scalingActiveEventWithAnchorPoint(anchor, 0.01), false);
    ASSERT_NE(stopped, original);
    auto quad = QVTransformationValidator::quadFromObject(stopped);
    ASSERT_TRUE(quad);
    EXPECT_NEAR(quad->minimalEdgeLength(), 5.005, 1e-6);
    // Scaled about the anchor: the anchor keeps its place relative to the corners (quads keep their
    // corners in single precision).
    const auto o = original->quad()->corners();
    // The factor is about 5.005 / 60 = 0.0834, measured against the original and not the pinched
    // copy. Corner 0 at (400, 300) thus lands near (445.83, 327.50), still up and to the left of
    // the anchor.
    const double factor = quad->minimalEdgeLength() / original->quad()->minimalEdgeLength();
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(quad->corners()[i].x, anchor.x + (o[i].x - anchor.x) * factor, 1e-4);
        EXPECT_NEAR(quad->corners()[i].y, anchor.y + (o[i].y - anchor.y) * factor, 1e-4);
    }
}

TEST_F(QVVGControlObjectValidationTest, AControlObjectAndAPlainQuadDoNotMakeOneStep) {
    // Same rectangle as the original, so the type is the difference that counts.
    auto quad = MVQuad::quadFromRect<QVTransformableQuad>(pf::Rect::make(400, 300, 100, 60));
    const auto drag = [](const std::shared_ptr<pf::Object>& o) {
        return stepData(o, QVObjectTranslationEvent::translationActiveEventWithLocation({0, 0}, {1, 0}));
    };
    // Both directions are tried, because the validator must compare the kind of the transformed
    // object with that of the original whichever of them is the control object.
    EXPECT_THROW(validator->isValidTransformedObject(copyOf(original), drag(quad)), MVInvalidArgumentException);
    EXPECT_THROW(validator->isValidTransformedObject(quad, drag(original)), MVInvalidArgumentException);
}

}  // namespace vg_control_validation_tests
}  // namespace
