/*
 * Drags a simulated finger across a test canvas and checks that a vector object follows it through
 * the real interaction behaviour. The behaviour takes its objects from the handler and reports
 * each accepted copy to a small delegate, which passes it back to the handler. The handler writes
 * the copy's quad into the vector object and lists a fresh control object, from which the next
 * step starts.
 */
#include <gtest/gtest.h>

#include "app/interaction/transformation/QVObjectTransformationBehavior.h"
#include "app/interaction/transformation/QVObjectTransformationInputData.h"
#include "app/vg/control/QVVGControlObject.h"
#include "app/vg/control/QVVGProcessorObjectsHandler.h"
#include "tests/app/interaction/InteractionTestSupport.h"
#include "tests/app/vg/QVVGTestSupport.h"

namespace {
namespace vg_control_gesture_tests {

// Accepts every transformed copy, as the interaction behaviour does once a copy is validated.
struct HandlerWriteBack : QVObjectTransformationBehaviorDelegate {
    void transformedObject(const std::shared_ptr<pf::Object>& object,
                           const std::shared_ptr<QVObjectTransformationInputData>& data) override {
        // The first argument must be the control object still in the handler's list, so it comes
        // from the step's data rather than from a pointer kept since the start.
        handler->replaceObject(data->originalObject(), object);
        ++steps;
    }
    std::shared_ptr<QVVGProcessorObjectsHandler> handler;
    int steps = 0;
};

class QVVGControlObjectGestureTest : public interactiontest::CanvasTest {};

// A finger dragged over the canvas moves the vector object by the finger's way in content pixels:
// every step's copy goes through the handler, which writes its quad into the shared object.
TEST_F(QVVGControlObjectGestureTest, AFingerDragMovesTheVectorObjectThroughTheHandler) {
    auto vg = vgtest::mutableShapeObject(vgtest::frontLayerWithShape(vgtest::shapeWithPath(
        vgtest::polygonPath({{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}}), pf::Color::rgba(0, 0, 1))));
    vg->setQuad(MVQuad::quadFromRect(pf::Rect::make(100, 100, 120, 80)));
    // Taken by value, because each accepted step gives the vector object another quad.
    const MVQuadCorners start = vg->quad()->corners();
    auto handler = QVVGProcessorObjectsHandler::make({QVVGControlObject::make(vg)});
    handler->useAsActiveObject(handler->objects()[0]);

    auto behavior = QVObjectTransformationBehavior::make(canvas);
    auto writeBack = std::make_shared<HandlerWriteBack>();
    writeBack->handler = handler;
    behavior->setDelegate(writeBack);
    behavior->setObjectsProvider(handler);
    activate(behavior);

    const pf::Point from{120, 300}, to{200, 260};
    // On the canvas the way is (80, -40); both ends are converted before subtracting because the
    // corners are in content pixels.
    const pf::Point way = contentPoint(to) - contentPoint(from);
    drag(from, to);
    EXPECT_GT(writeBack->steps, 2);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(vg->quad()->corners()[i].x, start[i].x + way.x, 1e-6) << "corner " << i;
        EXPECT_NEAR(vg->quad()->corners()[i].y, start[i].y + way.y, 1e-6) << "corner " << i;
    }
    ASSERT_EQ(handler->count(), 1u);
    auto listed = std::dynamic_pointer_cast<QVVGControlObject>(handler->activeObject());
    ASSERT_TRUE(listed) << "the fresh control object stays the active one";
    EXPECT_EQ(listed->vgObject(), vg);
    EXPECT_EQ(listed->quad()->corners(), vg->quad()->corners());
    activate(nullptr);
    behavior.reset();
}

}  // namespace vg_control_gesture_tests
}  // namespace
