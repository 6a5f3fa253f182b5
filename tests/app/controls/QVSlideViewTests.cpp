/*
 * Drives a view that shows an outgoing and an incoming view on either side of a movable boundary,
 * by setting its progress, by synthesized drags and by calling its release handler directly.
 * Progress 0 shows only the outgoing view and 1 only the incoming one, with the boundary moving
 * left as progress grows. Results are read from the clip views' frames, from rendered pixels, from
 * the presentation layer during an animation and from the strings a recording delegate collects.
 * Time moves only through the fixture's clock, so an animation has to be advanced past its end
 * before its final state is checked.
 */
#include "app/controls/QVSlideView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
namespace slide_view_tests {

using Log = std::vector<std::string>;

constexpr double kTop = 100, kW = 300, kH = 200;

// Turns delegate calls into strings, so one comparison covers their order, their number and the
// progress at the time of each call. std::to_string prints six decimals, hence entries such as
// "end 0.500000".
class Recorder : public QVSlideViewDelegate {
public:
    void slideViewDidBeginSlide(QVSlideView&) override { log.push_back("begin"); }
    void slideViewDidEndSlide(QVSlideView& v) override { log.push_back("end " + std::to_string(v.progress())); }
    void slideViewDidEndSlideAnimation(QVSlideView& v) override {
        log.push_back("animation end " + std::to_string(v.progress()));
    }
    Log log;
};

class QVSlideViewTest : public qvtest::UITest {
protected:
    // The slide view starts at x = 0 in the window, so horizontal touch positions are also
    // positions in the view. Red and blue let a pixel tell which view is drawn there. Layout is
    // done here so that the first test step starts from placed clip views.
    void SetUp() override {
        window->makeKeyAndVisible();
        slide = QVSlideView::make(pf::Rect::make(0, kTop, kW, kH));
        outgoing = pf::View::make();
        outgoing->setBackgroundColor(pf::Color::rgba(1, 0, 0));
        incoming = pf::View::make();
        incoming->setBackgroundColor(pf::Color::rgba(0, 0, 1));
        slide->setOutgoingView(outgoing);
        slide->setIncomingView(incoming);
        slide->setDelegate(recorder);
        window->addSubview(slide);
        slide->layoutIfNeeded();
        runLoop();
    }
    void TearDown() override {
        slide->removeFromSuperview();
        UITest::TearDown();
    }
    // A horizontal drag in steps of a frame, from x0 to x1 at the slide view's middle height.
    void drag(double x0, double x1, bool lift = true, double dy = 0) {
        // The touch goes down and then moves in ten equal parts with a frame after each. Without
        // the lift, touch 1 stays down and the caller has to finish or cancel it.
        const double y = kTop + kH / 2;
        touches.touchDown(1, {x0, y});
        advance(1.0 / 60);
        const int steps = 10;
        for (int i = 1; i <= steps; ++i) {
            touches.touchMove(1, {x0 + (x1 - x0) * i / steps, y + dy * i / steps});
            advance(1.0 / 60);
        }
        if (lift) touches.touchUp(1);
    }
    // The presentation layer gives the width as drawn at this moment, which is what differs from
    // the final frame while the release animation runs.
    double shownIncomingWidth() const {
        return slide->incomingClipView()->layer()->presentationLayer()->bounds().width();
    }

    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<QVSlideView> slide;
    std::shared_ptr<pf::View> outgoing, incoming;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    pf::TouchSynthesizer touches{window};
};

TEST_F(QVSlideViewTest, ProgressIsClampedAndPlacesTheBoundaryForBothTransitions) {
    EXPECT_EQ(slide->progress(), 0);
    EXPECT_EQ(slide->incomingClipView()->frame().width(), 0) << "only the outgoing view shows";
    EXPECT_EQ(outgoing->superview(), slide->outgoingClipView());
    EXPECT_EQ(incoming->superview(), slide->incomingClipView());
    EXPECT_TRUE(slide->panGestureRecognizer()->isEnabled());
    slide->setProgress(1.5);
    EXPECT_EQ(slide->progress(), 1);
    slide->setProgress(-0.2);
    EXPECT_EQ(slide->progress(), 0);

    struct Case {
        unsigned transition;
        double outgoingX, incomingX;  // in the slide view's coordinates
    };
    // At progress 0.5 the boundary is at 150 for both transitions, and only the content inside the
    // clips differs. The curtain leaves both views at 0..300 and uncovers them. The slide puts the
    // outgoing view at -150..150 and the incoming one at 150..450, so they touch at the boundary.
    for (const Case& c :
         {Case{QVSlideViewTransitionCurtain, 0, 0}, Case{QVSlideViewTransitionSlide, -kW / 2, kW / 2}}) {
        SCOPED_TRACE(c.transition);
        slide->setTransition(c.transition);
        slide->setProgress(0.5);
        slide->layoutIfNeeded();
        EXPECT_EQ(slide->incomingClipView()->frame(), pf::Rect::make(kW / 2, 0, kW / 2, kH));
        EXPECT_EQ(slide->outgoingClipView()->frame(), pf::Rect::make(0, 0, kW / 2, kH));
        EXPECT_EQ(outgoing->convertRectToView(outgoing->bounds(), slide.get()), pf::Rect::make(c.outgoingX, 0, kW, kH));
        EXPECT_EQ(incoming->convertRectToView(incoming->bounds(), slide.get()), pf::Rect::make(c.incomingX, 0, kW, kH));
    }
    auto image = window->renderImage();
    ASSERT_TRUE(image.ok());
    qvtest::saveScreenshot((*image)->mat(), "slide-view");
    const double s = (*image)->scale();
    const int y = int((kTop + kH / 2) * s);
    // Samples 10 points to each side of the boundary at 150, far enough to miss its edge pixels.
    // The slide transition from the last case is still set here.
    EXPECT_LE(qvtest::channelDistance(qvtest::pixel(**image, int(140 * s), y), {255, 0, 0, 255}), 4);
    EXPECT_LE(qvtest::channelDistance(qvtest::pixel(**image, int(160 * s), y), {0, 0, 255, 255}), 4);
}

TEST_F(QVSlideViewTest, APanMovesTheProgressByWidthsAndAReleaseSwingsByItsDirection) {
    slide->setSwipeEnabled(false);
    // The finger travels 150 of 300 points to the left, which adds 0.5 to the progress.
    drag(250, 100);
    EXPECT_NEAR(slide->progress(), 0.5, 1e-9) << "half the width to the left";
    EXPECT_EQ(recorder->log, (Log{"begin", "end 0.500000", "animation end 0.500000"}))
        << "without swipe the release ends at once where the finger left";
    recorder->log.clear();
    slide->setProgress(0);
    drag(100, 250);
    EXPECT_EQ(slide->progress(), 0) << "rightwards from 0 stays at 0";

    // The release: rightward velocity returns to 0 even from 0.9; otherwise it goes to 1.
    slide->setSwipeEnabled(true);
    struct Case {
        double from, vx, to;
    };
    // The sign of the velocity alone picks the end, not the nearer side: 0.9 with 50 goes back to
    // 0, and 0.1 with no velocity goes on to 1.
    for (const Case& c : {Case{0.9, 50, 0}, Case{0.1, 0, 1}, Case{0.6, -400, 1}}) {
        SCOPED_TRACE(c.from);
        recorder->log.clear();
        slide->setProgress(c.from);
        slide->layoutIfNeeded();
        // Called without a touch, so the log holds no begin or end entry, only the end of the
        // animation.
        slide->didEndPanWithVelocity({c.vx, 0});
        EXPECT_FALSE(slide->animatingLayers().empty());
        // Longer than the 0.35 s the spring takes, so the animation has ended and its layers are
        // released.
        advance(0.4);
        EXPECT_EQ(slide->progress(), c.to);
        EXPECT_EQ(slide->incomingClipView()->frame().width(), c.to * kW);
        EXPECT_EQ(recorder->log, Log{std::string("animation end ") + (c.to == 1 ? "1.000000" : "0.000000")});
        EXPECT_TRUE(slide->animatingLayers().empty());
    }
}

// The release spring is critically damped and settles in 0.35 s to a thousandth: the distance
// left is x(t) = e^(−ωt)(1 + (ω − v)t) of the whole with ω = ln(1000) / 0.35, v being the
// release speed over the distance to travel.
TEST_F(QVSlideViewTest, TheReleaseFollowsTheCriticallyDampedSpring) {
    slide->setProgress(0.5);
    slide->layoutIfNeeded();
    const double vx = -225;  // leftwards, 150 points to go: 1.5 distances a second
    const double v = slide->springVelocityForPanVelocity(vx);
    EXPECT_DOUBLE_EQ(v, 1.5);
    const double start = now();
    slide->didEndPanWithVelocity({vx, 0});
    const double omega = std::log(1000.0) / 0.35;
    // Starts at 150 points for t = 0, where the exponential term is 1, and approaches the full 300
    // as that term dies away.
    auto expected = [&](double t) { return kW / 2 + kW / 2 * (1 - std::exp(-omega * t) * (1 + (omega - v) * t)); };
    for (double t : {0.03, 0.08, 0.15, 0.25}) {
        // Advances to an absolute time after the start, so rounding in one step does not carry
        // over into the next sample.
        advance(start + t - now());
        // The tolerance is the distance the curve covers in one frame plus 0.01 point, so a sample
        // that is a frame off still passes while a different curve shape does not.
        EXPECT_NEAR(shownIncomingWidth(), expected(t), std::abs(expected(t + 1.0 / 60) - expected(t)) + 0.01)
            << "t = " << t;
    }
    advance(0.2);
    EXPECT_EQ(shownIncomingWidth(), kW);
}

TEST_F(QVSlideViewTest, AReleaseAtTheEndItSwingsToHasADefinedVelocity) {
    for (double progress : {0.0, 1.0}) {
        slide->setProgress(progress);
        slide->layoutIfNeeded();
        for (double vx : {-300.0, 0.0, 300.0}) {
            SCOPED_TRACE(testing::Message() << progress << " " << vx);
            const double v = slide->springVelocityForPanVelocity(vx);
            EXPECT_TRUE(std::isfinite(v));
            // A velocity above 0 heads for 0 and any other heads for 1. At the end it heads for,
            // the distance is 0, and dividing by it would give infinity for -300 and NaN for 0, so
            // the result has to be 0 there.
            const bool nothingToTravel = (vx > 0 && progress == 0) || (vx <= 0 && progress == 1);
            if (nothingToTravel) {
                EXPECT_EQ(v, 0);
            }
        }
    }
    // Released at 1 with no velocity: it stays at 1, every frame on the way finite.
    slide->didEndPanWithVelocity({0, 0});
    // The loop above leaves the progress at 1. Five steps of 0.05 s cover 0.25 s, which lies
    // within the spring's 0.35 s, so a bad value on the way would show.
    for (int i = 0; i < 5; ++i) {
        advance(0.05);
        EXPECT_EQ(shownIncomingWidth(), kW);
    }
    EXPECT_EQ(slide->progress(), 1);
}

TEST_F(QVSlideViewTest, VerticalAndCancelledPansAndADisabledPan) {
    // Moves 5 points left but 60 down, ending at y = 260 and so still inside the view; only the
    // direction keeps the pan from beginning.
    drag(200, 195, true, 60);
    EXPECT_EQ(slide->progress(), 0) << "a mostly vertical pan does not begin";
    EXPECT_TRUE(recorder->log.empty());

    // Moves 60 of 300 points and keeps the finger down, so that the cancel below meets a pan in
    // progress.
    drag(250, 190, false);
    const double moved = slide->progress();
    EXPECT_NEAR(moved, 0.2, 1e-9);
    touches.cancel(1);
    advance(0.5);
    EXPECT_NEAR(slide->progress(), 0.2, 1e-9) << "a cancelled pan starts no animation";
    // The cancelled pan reports neither an end nor an animation end, so a delegate that pairs
    // begin with end gets no second call here.
    EXPECT_EQ(recorder->log, Log{"begin"});

    slide->setPanEnabled(false);
    EXPECT_FALSE(slide->panGestureRecognizer()->isEnabled());
    drag(250, 100);
    EXPECT_NEAR(slide->progress(), 0.2, 1e-9);
}

}  // namespace slide_view_tests
}  // namespace
