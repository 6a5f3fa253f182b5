// The draggable view under synthetic touches and the pane behaviour's motion on the manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/toolbars/panes/QVDraggableView.h"
#include "app/toolbars/panes/QVPaneBehavior.h"
#include "platform/ui/animation/DynamicAnimator.h"
#include "platform/ui/animation/DynamicItemBehavior.h"
#include "platform/ui/animation/SnapBehavior.h"
#include "platform/ui/input/PanGestureRecognizer.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
namespace QVDraggableViewTests {

using pf::Point;

// Keeps the view on a vertical track x = 100, 50 ≤ y ≤ 150, and records what it is told.
class TrackDelegate : public QVDraggableViewDelegate {
public:
    void draggableViewDidBeginDragging(QVDraggableView&) override { events.push_back("begin"); }
    void draggableViewDidEndDraggingWithVelocity(QVDraggableView&, Point v) override {
        events.push_back("end");
        velocity = v;
    }
    Point draggableViewAdjustCenter(QVDraggableView&, Point p) override { return {100, std::clamp(p.y, 50.0, 150.0)}; }
    void draggableViewWillChangeCenterTo(QVDraggableView& view, Point p) override {
        will.push_back(p);
        centerWhenWill = view.center();
    }
    void draggableViewDidChangeCenterTo(QVDraggableView& view, Point p) override {
        did.push_back(p);
        EXPECT_EQ(view.center(), p);
    }
    std::vector<std::string> events;
    std::vector<Point> will, did;
    Point velocity, centerWhenWill;
};

class QVDraggableViewTest : public qvtest::UITest {
protected:
    QVDraggableViewTest() {
        window->makeKeyAndVisible();
        window->addSubview(host);
        host->addSubview(view);
        view->setDelegate(delegate);
        view->setCenter({100, 100});
        delegate->will.clear();
        delegate->did.clear();
    }
    std::shared_ptr<pf::Window> window = pf::Window::make();
    // Offset from the window, so that a measure in the wrong coordinates shows.
    std::shared_ptr<pf::View> host = pf::View::make(pf::Rect::make(20, 200, 300, 300));
    std::shared_ptr<QVDraggableView> view = QVDraggableView::make(pf::Rect::make(0, 0, 100, 100));
    std::shared_ptr<TrackDelegate> delegate = std::make_shared<TrackDelegate>();
    pf::TouchSynthesizer touches{window};
    // The view's centre in window coordinates.
    Point atView(Point local) const { return {local.x + 20, local.y + 200}; }
    void move(Point windowPoint) {
        advance(1.0 / 60);
        touches.touchMove(1, windowPoint);
    }
};

TEST_F(QVDraggableViewTest, ADragFollowsTheFingerAlongTheDelegatesTrackAndReportsItsEnd) {
    touches.touchDown(1, atView({100, 100}));
    move(atView({100, 112}));  // past the pan's hysteresis
    ASSERT_EQ(delegate->events, (std::vector<std::string>{"begin"}));
    const double startY = view->center().y;
    EXPECT_GT(startY, 100);
    move(atView({130, 132}));  // sideways movement is refused by the track
    EXPECT_EQ(view->center(), (Point{100, startY + 20}));
    // Past the end of the track the view stops; the refused movement is lost, so the way back
    // moves the view at once.
    move(atView({100, 250}));
    EXPECT_EQ(view->center(), (Point{100, 150}));
    move(atView({100, 240}));
    EXPECT_EQ(view->center(), (Point{100, 140}));
    ASSERT_FALSE(delegate->will.empty());
    EXPECT_EQ(delegate->will, delegate->did);
    EXPECT_EQ(delegate->centerWhenWill, (Point{100, 150})) << "told before the move";
    // The release velocity is measured over the pan's last tenth of a second.
    for (double y = 220; y >= 100; y -= 20) move(atView({100, y}));
    touches.touchUp(1);
    runLoop();
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"begin", "end"}));
    EXPECT_LT(delegate->velocity.y, -600) << "the finger was moving up at 20 points a frame";
}

TEST_F(QVDraggableViewTest, CodeAndCancelledPansGoThroughTheTrackTooAndACancelReportsNoEnd) {
    view->setCenter({0, 400});
    EXPECT_EQ(view->center(), (Point{100, 150}));
    EXPECT_EQ(delegate->did.back(), (Point{100, 150}));

    view->setCenter({100, 100});
    touches.touchDown(1, atView({100, 100}));
    move(atView({100, 120}));
    move(atView({100, 130}));
    const Point last = view->center();
    touches.cancel(1);
    runLoop();
    EXPECT_EQ(view->center(), last);
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"begin"}));
}

TEST_F(QVDraggableViewTest, WithItsOwnRecognizerOffOnlyPansRoutedFromAnotherViewDragIt) {
    view->setInternalPanRecognizerEnabled(false);
    EXPECT_FALSE(view->panGestureRecognizer()->isEnabled());
    touches.touchDown(1, atView({100, 100}));
    move(atView({100, 120}));
    move(atView({100, 140}));
    touches.touchUp(1);
    runLoop();
    EXPECT_EQ(view->center(), (Point{100, 100}));
    EXPECT_TRUE(delegate->events.empty());

    // A handle beside the view routes its pan; the translation is measured in the view's superview.
    auto handle = pf::View::make(pf::Rect::make(200, 0, 50, 50));
    host->addSubview(handle);
    auto pan = pf::PanGestureRecognizer::make(
        [this](pf::GestureRecognizer& r) { view->didPan(static_cast<pf::PanGestureRecognizer&>(r)); });
    handle->addGestureRecognizer(pan);
    touches.touchDown(2, atView({225, 25}));
    advance(1.0 / 60);
    touches.touchMove(2, atView({225, 40}));
    const double began = view->center().y;
    advance(1.0 / 60);
    touches.touchMove(2, atView({225, 65}));
    EXPECT_EQ(view->center().y, began + 25);
    touches.touchUp(2);
    runLoop();
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"begin", "end"}));
}

class QVPaneBehaviorTest : public qvtest::UITest {
protected:
    std::shared_ptr<pf::View> reference = pf::View::make(pf::Rect::make(0, 0, 400, 800));
    std::shared_ptr<pf::View> item = pf::View::make(pf::Rect::make(150, 50, 100, 100));
    std::shared_ptr<pf::DynamicAnimator> animator = pf::DynamicAnimator::make(reference);
    std::shared_ptr<QVPaneBehavior> behavior = QVPaneBehavior::make(item);
    QVPaneBehaviorTest() { reference->addSubview(item); }
};

TEST_F(QVPaneBehaviorTest, AFlickFollowsTheClosedFormOfTheDampedSnapAndRestsOnTheTarget) {
    EXPECT_EQ(behavior->itemBehavior()->density(), 100);
    EXPECT_EQ(behavior->itemBehavior()->resistance(), 10);
    EXPECT_FALSE(behavior->itemBehavior()->allowsRotation());

    // Owners' order: target, velocity, then the animator.
    behavior->setTargetPoint({200, 400});
    behavior->setVelocity({0, -300});
    animator->addBehavior(behavior);

    // y'' = ω²(p − y) − (2ζω + k)·y' with the snap's ω and ζ and the resistance k: an underdamped
    // oscillator, y(t) = p + e^(−ct/2)(A cos ω_d t + B sin ω_d t).
    const double w = pf::SnapBehavior::Frequency, zeta = pf::SnapBehavior::DefaultDamping;
    const double c = 2 * zeta * w + QVPaneBehavior::kResistance;
    const double wd = std::sqrt(w * w - c * c / 4);
    const double A = 100 - 400, B = (-300 + c / 2 * A) / wd;
    double t = 0;
    for (int frame = 0; frame < 30; ++frame) {
        advance(1.0 / 60);
        t += 1.0 / 60;
        const double expected = 400 + std::exp(-c * t / 2) * (A * std::cos(wd * t) + B * std::sin(wd * t));
        EXPECT_NEAR(item->center().y, expected, 0.01) << t;
        EXPECT_EQ(item->center().x, 200);
    }
    advance(3);
    EXPECT_FALSE(animator->isRunning());
    EXPECT_EQ(item->center(), (Point{200, 400}));
}

TEST_F(QVPaneBehaviorTest, VelocityIsSetNotAddedAndANewTargetReplacesTheSnapMidway) {
    behavior->setTargetPoint({200, 700});
    behavior->setVelocity({0, 500});
    behavior->setVelocity({0, 500});  // before the animator: still 500, not 1000
    animator->addBehavior(behavior);
    EXPECT_EQ(behavior->itemBehavior()->linearVelocityForItem(*item), (Point{0, 500}));
    advance(0.1);
    EXPECT_NE(behavior->itemBehavior()->linearVelocityForItem(*item), (Point{0, 500}));
    behavior->setVelocity({0, -200});
    EXPECT_EQ(behavior->itemBehavior()->linearVelocityForItem(*item), (Point{0, -200}));
    EXPECT_EQ(behavior->velocity(), (Point{0, -200}));

    const auto firstSnap = behavior->snapBehavior();
    behavior->setTargetPoint({100, 200});
    EXPECT_NE(behavior->snapBehavior(), firstSnap);
    EXPECT_EQ(behavior->childBehaviors().size(), 2u);
    EXPECT_EQ(firstSnap->dynamicAnimator(), nullptr) << "the old snap left the animation";
    advance(4);
    EXPECT_FALSE(animator->isRunning());
    EXPECT_EQ(item->center(), (Point{100, 200}));
}

}  // namespace QVDraggableViewTests
}  // namespace
