// The pane under synthetic touches and programmatic slides, on the manual clock.
#include "app/toolbars/panes/QVPaneView.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "MVKit/MVException.h"
#include "app/toolbars/panes/QVPaneBehavior.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
namespace QVPaneViewTests {

using pf::Point;
using State = QVPaneViewTopViewState;
constexpr State Up = State::QVPaneViewTopViewStateUp;
constexpr State Down = State::QVPaneViewTopViewStateDown;

// Keeps the state and the on-screen centre of the top view for each report, at matching indexes in
// the two vectors.
class StateLog : public QVPaneViewDelegate {
public:
    void paneViewTopViewStateChanged(QVPaneView& pane) override {
        states.push_back(pane.topViewState());
        // The presentation layer gives the position on screen at this moment, whereas the view's
        // own centre may already hold the end of the slide.
        centersWhenTold.push_back(pane.topView()->layer()->presentationLayer()->position());
    }
    std::vector<State> states;
    std::vector<Point> centersWhenTold;
};

class QVPaneViewTest : public qvtest::UITest {
protected:
    QVPaneViewTest() {
        window->makeKeyAndVisible();
        window->addSubview(pane);
        pane->setDelegate(log);
        window->layoutIfNeeded();
    }
    ~QVPaneViewTest() override {
        if (compact)
            window->setScreen(
                pf::Screen::withProfile(std::make_shared<pf::DeviceProfile>(pf::DeviceProfile::phoneDefault())));
    }
    // Changes the window's screen but not the pane's frame, so the pane stays 320 by 100 and the
    // expected centres can be worked out from that size.
    void useCompactTraits() {
        pf::DeviceProfile landscape;
        landscape.screenSize = {667, 375};
        landscape.verticalSizeClass = pf::UserInterfaceSizeClass::Compact;
        window->setScreen(pf::Screen::withProfile(std::make_shared<pf::DeviceProfile>(landscape)));
        compact = true;
        window->layoutIfNeeded();
    }
    Point topCenter() const { return pane->topView()->center(); }
    // The offsets are the pane's origin in the window, (10, 300), and must change with the frame
    // given to the pane below.
    Point inWindow(Point panePoint) const { return {panePoint.x + 10, panePoint.y + 300}; }
    // Drags the finger through the pane points, one frame apart, and lifts it at the last.
    void drag(const std::vector<Point>& path) {
        // The path must hold at least one point, since front() on an empty vector is undefined.
        touches.touchDown(1, inWindow(path.front()));
        for (std::size_t i = 1; i < path.size(); ++i) {
            advance(1.0 / 60);
            touches.touchMove(1, inWindow(path[i]));
        }
        advance(1.0 / 60);
        touches.touchUp(1);
        runLoop();
    }
    // Three seconds on the manual clock, within which the animator is expected to stop.
    void settle() {
        advance(3);
        window->layoutIfNeeded();
    }

    // Must stay declared before the touch synthesizer, which is built from it: members are
    // initialised in the order of their declaration.
    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<QVPaneView> pane = QVPaneView::make(pf::Rect::make(10, 300, 320, 100));
    std::shared_ptr<StateLog> log = std::make_shared<StateLog>();
    pf::TouchSynthesizer touches{window};
    bool compact = false;
};

TEST_F(QVPaneViewTest, APaneStartsUpWithTheTopViewAboveItAndRefusesAZeroSize) {
    EXPECT_THROW(QVPaneView::make(pf::Rect::make(5, 5, 0, 0)), MVInvalidArgumentException);
    EXPECT_NO_THROW(QVPaneView::make(pf::Rect::make(0, 0, 1, 1)));
    EXPECT_EQ(pane->topViewState(), Up);
    EXPECT_TRUE(pane->clipsToBounds());
    EXPECT_EQ(pane->bottomView()->frame(), pf::Rect::make(0, 0, 320, 100));
    // Up parks the top view one pane height above the pane, where clipping hides it. Its centre is
    // then at y = -100 + 50 = -50, the target point checked next.
    EXPECT_EQ(pane->topView()->frame(), pf::Rect::make(0, -100, 320, 100));
    EXPECT_EQ(pane->targetPoint(), (Point{160, -50}));
    EXPECT_TRUE(pane->bottomView()->isUserInteractionEnabled());
    EXPECT_FALSE(pane->topView()->isUserInteractionEnabled());
    EXPECT_EQ(pane->topView()->delegate().get(), pane.get());
    EXPECT_EQ(pane->paneBehavior()->item(), pane->topView());
}

TEST_F(QVPaneViewTest, SlidesInCodeChangeStateOnlyWhenTheyMoveAndCompleteAsStated) {
    struct Case {
        const char* what;
        std::optional<State> slideTo;  // slideToState; none: slideDown
        bool animated;
        State expected;
        bool completes;
        // A running total over the cases, because the log is not cleared between them.
        std::size_t told;
    };
    // The cases share one pane and build on each other, so their order matters. Repeating
    // slideDown neither reports nor completes, while slideToState with the current state completes
    // without a report.
    const Case cases[] = {
        {"slide down", std::nullopt, false, Down, true, 1},
        {"slide down again", std::nullopt, false, Down, false, 1},
        {"to the current state", Down, false, Down, true, 1},
        {"up, animated", Up, true, Up, true, 2},
    };
    for (const Case& c : cases) {
        std::vector<bool> completions;
        auto done = [&completions](bool finished) { completions.push_back(finished); };
        if (c.slideTo)
            pane->slideToState(*c.slideTo, c.animated, done);
        else
            pane->slideDownAnimated(c.animated, done);
        EXPECT_EQ(log->states.size(), c.told) << c.what;
        if (c.animated) {
            EXPECT_TRUE(completions.empty()) << c.what;
            // Samples the slide at 0.1 seconds, strictly between the two resting places, and the
            // next step takes it to 0.25, by when it must have completed.
            advance(0.1);
            const double midway = pane->topView()->layer()->presentationLayer()->position().y;
            EXPECT_GT(midway, -50) << c.what;
            EXPECT_LT(midway, 50) << c.what;
            advance(0.15);
        }
        runLoop();
        EXPECT_EQ(pane->topViewState(), c.expected) << c.what;
        EXPECT_EQ(completions, c.completes ? std::vector<bool>{true} : std::vector<bool>{}) << c.what;
        EXPECT_EQ(topCenter(), c.expected == Down ? (Point{160, 50}) : (Point{160, -50})) << c.what;
        EXPECT_EQ(pane->topView()->isUserInteractionEnabled(), c.expected == Down) << c.what;
        EXPECT_EQ(pane->bottomView()->isUserInteractionEnabled(), c.expected == Up) << c.what;
    }
    // The delegate heard of the animated slide before it moved.
    EXPECT_EQ(log->centersWhenTold.back(), (Point{160, 50}));
    // The pane is already up, so this call must do nothing. Advancing the clock afterwards gives a
    // wrongly scheduled completion time to fire and fail the test.
    pane->slideUpAnimated(true, [](bool) { ADD_FAILURE() << "no slide, no completion"; });
    advance(0.3);
}

TEST_F(QVPaneViewTest, OnlyTheSignOfTheReleaseVelocityPicksTheState) {
    struct Case {
        const char* what;
        std::vector<Point> path;  // pane coordinates, one frame apart
        State expected;
    };
    // The first path moves just 14 points up and still gives Up. The second ends 53 points above
    // its start, from 90 to 37, yet gives Down because its last seven moves go down by one point
    // each.
    const Case cases[] = {
        {"a short flick up", {{160, 80}, {160, 68}, {160, 66}}, Up},
        {"dragged far up, released moving down",
         {{160, 90}, {160, 60}, {160, 30}, {160, 31}, {160, 32}, {160, 33}, {160, 34}, {160, 35}, {160, 36}, {160, 37}},
         Down},
        {"a long slow drag down", {{160, 20}, {160, 40}, {160, 60}, {160, 80}}, Down},
    };
    for (const Case& c : cases) {
        pane->slideDownAnimated(false);
        // The slide that resets the pane may itself be reported, as it is after a case that ended
        // Up, so the log is cleared after it.
        log->states.clear();
        drag(c.path);
        EXPECT_EQ(pane->topViewState(), c.expected) << c.what;
        EXPECT_EQ(log->states, c.expected == Up ? std::vector<State>{Up} : std::vector<State>{}) << c.what;
        EXPECT_TRUE(pane->animator()->isRunning()) << c.what;
        // The animation carries the top view from where the finger left it, even through a
        // layout pass; it does not jump to its resting place.
        const Point released = topCenter();
        advance(1.0 / 60);
        window->layoutIfNeeded();
        // A drag can end exactly at the target and leave nothing to animate, as in the third case,
        // which pushes down a top view already resting at Down.
        if (released != pane->targetPoint()) {
            EXPECT_NE(topCenter(), pane->targetPoint()) << c.what;
            EXPECT_NE(topCenter(), released) << c.what;
        }
        // Checked before settling: the layer that takes touches is switched while the animation is
        // still to finish.
        EXPECT_EQ(pane->topView()->isUserInteractionEnabled(), c.expected == Down) << c.what;
        EXPECT_EQ(pane->bottomView()->isUserInteractionEnabled(), c.expected == Up) << c.what;
        settle();
        EXPECT_FALSE(pane->animator()->isRunning()) << c.what;
        EXPECT_EQ(topCenter(), pane->targetPoint()) << c.what;
    }
}

TEST_F(QVPaneViewTest, ADraggedTopViewStaysOnItsTrackAndNeitherLayerTakesTouchesMeanwhile) {
    pane->slideDownAnimated(false);
    touches.touchDown(1, inWindow({100, 50}));
    advance(1.0 / 60);
    touches.touchMove(1, inWindow({130, 30}));
    EXPECT_FALSE(pane->topView()->isUserInteractionEnabled());
    EXPECT_FALSE(pane->bottomView()->isUserInteractionEnabled());
    EXPECT_EQ(topCenter().x, 160) << "the slide axis only";
    // The height under the finger is kept, so that the check after the forced layout can compare
    // it exactly.
    const double y = topCenter().y;
    EXPECT_LT(y, 50);
    // Something else in the window asks for layout: the top view stays under the finger.
    window->setNeedsLayout();
    pane->setNeedsUpdateConstraints();
    window->layoutIfNeeded();
    EXPECT_EQ(topCenter().y, y);
    advance(1.0 / 60);
    touches.touchMove(1, inWindow({100, 140}));
    EXPECT_EQ(topCenter(), (Point{160, 50})) << "never past Down";
    advance(1.0 / 60);
    touches.touchMove(1, inWindow({100, -300}));
    EXPECT_EQ(topCenter(), (Point{160, -50})) << "never past Up";
    advance(1.0 / 60);
    touches.touchUp(1);
    runLoop();
    settle();
    EXPECT_EQ(pane->topViewState(), Up);
    EXPECT_EQ(topCenter(), (Point{160, -50}));

    // A flick keeps to the track while the animation carries it: a hard flick down does not
    // overshoot the Down position.
    pane->slideDownAnimated(false);
    pane->animatePaneWithInitialVelocity({0, 5000});
    // Starts far below any real position so that the first sample replaces it. Since y grows
    // downwards, the largest value is the lowest point reached.
    double lowest = -1e9;
    for (int i = 0; i < 60; ++i) {
        advance(1.0 / 60);
        lowest = std::max(lowest, topCenter().y);
    }
    EXPECT_EQ(lowest, 50);
}

TEST_F(QVPaneViewTest, CompactTraitsSlideSidewaysAndARotationMovesTheTopViewToTheOtherAxis) {
    pane->slideDownAnimated(false);
    useCompactTraits();
    EXPECT_EQ(topCenter(), (Point{160, 50}));
    pane->slideUpAnimated(false);
    // Sideways, Up is one pane width to the left: 160 - 320 = -160, with y staying at 50.
    EXPECT_EQ(topCenter(), (Point{-160, 50}));
    EXPECT_EQ(pane->centerForTopViewWhenUp(), (Point{-160, 50}));

    // A mostly vertical flick counts only through its horizontal part.
    pane->slideDownAnimated(false);
    // The finger goes 70 points down but 10 to the left. The leftward part decides for Up, where
    // the vertical part would have meant Down.
    drag({{200, 20}, {196, 40}, {192, 60}, {190, 90}});
    EXPECT_EQ(pane->topViewState(), Up);
    settle();
    EXPECT_EQ(topCenter(), (Point{-160, 50}));
    EXPECT_EQ(pane->paneBehavior()->velocity().y, 0);

    // Back to regular traits: Up is above the pane again.
    window->setScreen(pf::Screen::withProfile(std::make_shared<pf::DeviceProfile>(pf::DeviceProfile::phoneDefault())));
    // The regular screen is already back, so the destructor need not set it again.
    compact = false;
    window->layoutIfNeeded();
    // The state stayed Up through the rotation and its resting place was worked out anew, from
    // (-160, 50) to (160, -50).
    EXPECT_EQ(topCenter(), (Point{160, -50}));
}

}  // namespace QVPaneViewTests
}  // namespace
