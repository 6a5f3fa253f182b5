// The road a user walks with objects on the canvas: the toolkit's real recognizers and the
// canvas's raw touches, driven by synthetic touches in an offscreen window, select a quad of an
// objects handler, move, pinch, rotate and corner-drag it through the transformation behaviour
// (written back into the handler as the interaction behaviour does), while the highlighting frame
// follows; then two fingers on the multi-touch behaviour move it by their similarity.

#include "MVEngine/view/MVViewNavigationView.h"
#include "app/feature/views/MVViewCoordinates.h"
#include "app/interaction/highlighting/QVObjectHighlightingView.h"
#include "app/interaction/movement/QVObjectMovementBehavior.h"
#include "app/interaction/movement/QVObjectMultiTouchMovementBehavior.h"
#include "app/interaction/objects/QVBasicProcessorObjectsHandler.h"
#include "app/interaction/objects/QVTransformableQuad.h"
#include "app/interaction/selection/QVObjectSelectionBehavior.h"
#include "app/interaction/transformation/QVObjectTransformationBehavior.h"
#include "platform/ui/render/ShapeLayer.h"
#include "tests/app/interaction/InteractionTestSupport.h"

namespace {
namespace objects_on_the_canvas_tests {

using namespace interactiontest;

// Stands in for the interaction behaviour and the screen: the selection makes the active object,
// each transformed copy takes its source's place in the handler, and the frame follows the active
// object.
struct ScreenStandIn : QVObjectSelectionDelegate, QVObjectTransformationBehaviorDelegate {
    void objectSelected(const std::shared_ptr<pf::Object>& object) override {
        handler->useAsActiveObject(object);
        follow();
    }
    void objectDeselected(const std::shared_ptr<pf::Object>&) override {
        handler->useAsActiveObject(nullptr);
        follow();
    }
    void transformedObject(const std::shared_ptr<pf::Object>& copy,
                           const std::shared_ptr<QVObjectTransformationInputData>& data) override {
        handler->replaceObject(data->originalObject(), copy);
        follow();
    }
    void follow() { highlighting->setQuad(std::dynamic_pointer_cast<MVQuad>(handler->activeObject())); }
    std::shared_ptr<QVBasicProcessorObjectsHandler> handler;
    std::shared_ptr<QVObjectHighlightingView> highlighting;
};

struct BusListener : pf::Object {
    void on(const std::shared_ptr<QVGestureEvent>& e) {
        if (e->gesture() == QVGestureEvent::ObjectTransform)
            log.push_back(e->state() == QVGestureEvent::Began ? "transform began" : "transform ended");
    }
    Log log;
};

class QVObjectsOnTheCanvasTest : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        auto quad = [&](const pf::Rect& rect) {
            auto q = MVQuad::quadFromRect<QVTransformableQuad>(rect);
            q->setPerspectiveTransform(true);
            q->setMaximalCornerSnapDistance(36);
            q->setCoordinateConverter(canvas);
            return q;
        };
        back = quad(pf::Rect::make(40, 40, 160, 120));
        front = quad(pf::Rect::make(120, 80, 160, 120));
        handler = QVBasicProcessorObjectsHandler::make({back, front});
        highlighting = QVObjectHighlightingView::make(window->bounds());
        window->addSubview(highlighting);
        highlighting->setCoordinateConverter(canvas);
        screen->handler = handler;
        screen->highlighting = highlighting;
        selection = QVObjectSelectionBehavior::make(canvas, 1);
        selection->setDelegate(screen);
        selection->setObjectsProvider(handler);
        transformation = QVObjectTransformationBehavior::make(canvas);
        transformation->setObjectsProvider(selection);
        transformation->setDelegate(screen);
        activate(transformation);
        QVEventBus::instance()->observeClass(&QVGestureEvent::staticClass(), bus, "on:", &BusListener::on);
        frame();
    }
    void TearDown() override {
        QVEventBus::instance()->removeObserverForClass(bus.get(), nullptr);
        switcher.reset();
        multiTouch.reset();
        transformation.reset();
        selection.reset();
        highlighting->removeFromSuperview();
        CanvasTest::TearDown();
    }
    std::shared_ptr<QVTransformableQuad> active() const {
        return std::dynamic_pointer_cast<QVTransformableQuad>(handler->activeObject());
    }
    pf::Point windowPoint(pf::Point content) const { return convertPointFromContentToView(*canvas, content); }
    // Two fingers from a0, b0 moved by the similarity (scale, angle about their centre) over frames.
    void twoFingers(pf::Point a0, pf::Point b0, double scale, double angle, int frames = 30) {
        const pf::Point centre = (a0 + b0) * 0.5;
        auto place = [&](pf::Point p, double f) {
            const double s = 1 + (scale - 1) * f, t = angle * f;
            const pf::Point d = p - centre;
            return centre + pf::Point{s * (std::cos(t) * d.x - std::sin(t) * d.y), s * (std::sin(t) * d.x + std::cos(t) * d.y)};
        };
        touches.touchesDown({{1, a0}, {2, b0}});
        for (int i = 1; i <= frames; ++i) {
            frame();
            touches.touchesMove({{1, place(a0, double(i) / frames)}, {2, place(b0, double(i) / frames)}});
        }
        frame();
        lastFingers = {contentPoint(a0), contentPoint(b0), contentPoint(place(a0, 1)), contentPoint(place(b0, 1))};
        touches.touchesUp({1, 2});
        frame();
    }
    void expectFrameFollows() {
        ASSERT_TRUE(highlighting->quad());
        EXPECT_EQ(highlighting->quad()->corners(), active()->corners());
        std::vector<pf::Point> points;
        for (const auto& element : *highlighting->boundingBox()->path())
            for (const auto& p : element.points) points.push_back(p);
        ASSERT_GE(points.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            const pf::Point expected = windowPoint(active()->corners()[i]);
            EXPECT_NEAR(points[i].x, expected.x, 1e-3) << "corner " << i;
            EXPECT_NEAR(points[i].y, expected.y, 1e-3) << "corner " << i;
        }
    }

    std::shared_ptr<QVTransformableQuad> back, front;
    std::shared_ptr<QVBasicProcessorObjectsHandler> handler;
    std::shared_ptr<QVObjectHighlightingView> highlighting;
    std::shared_ptr<QVObjectSelectionBehavior> selection;
    std::shared_ptr<QVObjectTransformationBehavior> transformation;
    std::shared_ptr<QVObjectMultiTouchMovementBehavior> multiTouch;
    std::shared_ptr<ScreenStandIn> screen = std::make_shared<ScreenStandIn>();
    std::shared_ptr<BusListener> bus = std::make_shared<BusListener>();
    std::vector<pf::Point> lastFingers;
};

TEST_F(QVObjectsOnTheCanvasTest, SelectMovePinchRotateAndDragACorner) {
    // A tap where both quads lie selects the front-most, which becomes active.
    touches.tap(windowPoint({150, 110}));
    frame();
    advance(0.5);
    ASSERT_EQ(selection->objects(), (std::vector<std::shared_ptr<pf::Object>>{front}));
    EXPECT_EQ(handler->activeObject(), front);
    expectFrameFollows();

    // A drag from inside (far from the corners) moves the whole quad by the finger's movement.
    const auto start = active()->corners();
    const pf::Point from = windowPoint({200, 140}), to = from + pf::Point{30, 20};
    drag(from, to);
    const pf::Point moved = contentPoint(to) - contentPoint(from);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(active()->corners()[i].x, start[i].x + moved.x, 1e-6);
        EXPECT_NEAR(active()->corners()[i].y, start[i].y + moved.y, 1e-6);
    }
    EXPECT_NE(active(), front) << "a transformed copy took its place";
    EXPECT_TRUE(selection->isSelectedObject(active()));
    expectFrameFollows();

    // A pinch scales it by the fingers' scale, a rotation turns it by their angle.
    const double edge = std::hypot(active()->v1().x - active()->v0().x, active()->v1().y - active()->v0().y);
    const double angle = active()->snappableAngle();
    const pf::Point centre = windowPoint(active()->center());
    twoFingers(centre - pf::Point{40, 0}, centre + pf::Point{40, 0}, 1.5, 0);
    Similarity fitted = fittedSimilarity({{lastFingers[0].x, lastFingers[0].y}, {lastFingers[1].x, lastFingers[1].y}},
                                         {{lastFingers[2].x, lastFingers[2].y}, {lastFingers[3].x, lastFingers[3].y}});
    const double scaledEdge = std::hypot(active()->v1().x - active()->v0().x, active()->v1().y - active()->v0().y);
    EXPECT_NEAR(scaledEdge / edge, fitted.scale, 1e-6);
    EXPECT_NEAR(active()->snappableAngle(), angle, 1e-5);

    twoFingers(windowPoint(active()->center()) - pf::Point{40, 0}, windowPoint(active()->center()) + pf::Point{40, 0},
               1, 0.5);
    fitted = fittedSimilarity({{lastFingers[0].x, lastFingers[0].y}, {lastFingers[1].x, lastFingers[1].y}},
                              {{lastFingers[2].x, lastFingers[2].y}, {lastFingers[3].x, lastFingers[3].y}});
    // Clockwise on screen lowers the snappable angle.
    EXPECT_NEAR(std::remainder(angle - active()->snappableAngle() - fitted.angle, 2 * std::numbers::pi), 0, 1e-5);
    EXPECT_NEAR(std::hypot(active()->v1().x - active()->v0().x, active()->v1().y - active()->v0().y), scaledEdge,
                scaledEdge * 1e-6);
    expectFrameFollows();
    EXPECT_TRUE(bus->log.empty());

    // In perspective mode a drag that starts at a corner moves that corner alone.
    const auto before = active()->corners();
    const pf::Point corner = windowPoint(before[1]);
    drag(corner - pf::Point{2, -2}, corner + pf::Point{13, -8});
    const pf::Point cornerMoved = contentPoint(corner + pf::Point{13, -8}) - contentPoint(corner - pf::Point{2, -2});
    EXPECT_NEAR(active()->v1().x, before[1].x + cornerMoved.x, 1e-6);
    EXPECT_NEAR(active()->v1().y, before[1].y + cornerMoved.y, 1e-6);
    for (int i : {0, 2, 3}) EXPECT_EQ(active()->corners()[i], before[i]) << "corner " << i;
    EXPECT_EQ(bus->log, (Log{"transform began", "transform ended"}));
    expectFrameFollows();

    // The frame follows the zoom.
    canvas->navigationView()->zoomToRect({100, 60, 200, 150}, false);
    frame();
    highlighting->setNeedsDisplay();
    expectFrameFollows();
    canvas->navigationView()->navigateToDefaultState();
    frame();

    // A tap on nothing deselects: no active object, no frame.
    touches.tap(windowPoint({20, 285}));
    frame();
    advance(0.5);
    EXPECT_FALSE(handler->activeObject());
    EXPECT_FALSE(highlighting->currentBoundingBox());
}

TEST_F(QVObjectsOnTheCanvasTest, TwoFingersOnTheMultiTouchBehaviourMoveAQuadByTheirSimilarity) {
    selection->selectObject(front);
    multiTouch = QVObjectMultiTouchMovementBehavior::make(canvas);
    multiTouch->setDisableNavigationWhileActive(true);
    multiTouch->setDelegate(transformation);
    activate(multiTouch);
    frame();
    const auto start = active()->corners();
    const pf::Point a0 = windowPoint({150, 120}), b0 = windowPoint({250, 160});
    const pf::Point a1 = a0 + pf::Point{12, -6}, b1 = b0 + pf::Point{-20, 35};
    touches.touchesDown({{1, a0}, {2, b0}});
    frame();
    touches.touchesMove({{1, a1}, {2, b1}});
    frame();
    const auto ca0 = contentPoint(a0), cb0 = contentPoint(b0), ca1 = contentPoint(a1), cb1 = contentPoint(b1);
    touches.touchesUp({1, 2});
    frame();
    const Similarity fitted = fittedSimilarity({{ca0.x, ca0.y}, {cb0.x, cb0.y}}, {{ca1.x, ca1.y}, {cb1.x, cb1.y}});
    for (int i = 0; i < 4; ++i) {
        const cv::Point2d expected = fitted.apply({start[i].x, start[i].y});
        // OpenCV's fit is good to about 1e-8 of the coordinates.
        EXPECT_NEAR(active()->corners()[i].x, expected.x, 1e-4) << "corner " << i;
        EXPECT_NEAR(active()->corners()[i].y, expected.y, 1e-4) << "corner " << i;
    }
    EXPECT_EQ(multiTouch->activeGestures(), 0u);
    EXPECT_EQ(transformation->currentMovements(), 0u);
    expectFrameFollows();
}

}  // namespace objects_on_the_canvas_tests
}  // namespace
