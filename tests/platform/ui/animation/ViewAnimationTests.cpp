/*
 * Checks view, keyframe and layer animations by moving a manual clock and reading the presentation
 * layer, which shows the value at the current time, while the view itself already holds the final
 * value. Moving the clock alone changes what is shown; completions arrive when the main run loop
 * runs, so tests that look midway use the clock directly and tests that wait for an end use
 * advance or runLoop. The fixture's completions list collects the finished flags in the order they
 * arrive. Rendered images, touch handling and the scheduling of frames are checked through a
 * window and the shared render server.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/ui/animation/BasicAnimation.h"
#include "platform/ui/animation/TimingFunction.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/views/View.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/Label.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {

using pf::Color;
using pf::Rect;
using pf::TimingFunction;
using pf::View;

class ViewAnimationTest : public qvtest::UITest {
protected:
    std::shared_ptr<View> view = View::make(Rect::make(0, 0, 100, 100));
    std::vector<bool> completions;
    // Gives a completion that appends its flag to the fixture's list. Its length therefore tells
    // how many animations have reported, and its values whether they ran to the end.
    View::Completion record() {
        return [this](bool finished) { completions.push_back(finished); };
    }
};

TEST_F(ViewAnimationTest, ValuesMidwayFollowTheCurveAndTheCompletionComesAtTheEnd) {
    View::animateWithDuration(
        1.0, [&] { view->setAlpha(0); }, record());
    EXPECT_EQ(view->alpha(), 0) << "the model takes the new value at once";
    const auto curve = TimingFunction::named(TimingFunction::Name::EaseInEaseOut);
    for (double t : {0.25, 0.5, 0.75}) {
        // The fixture's clock starts at 100, so this is t seconds into the animation. setNow does
        // not run the loop, and the presentation layer has to work out its value from the clock
        // alone.
        clock->setNow(100 + t);
        EXPECT_NEAR(view->layer()->presentationLayer()->opacity(), 1 - curve.evaluate(t), 1e-9) << t;
    }
    runLoop();
    EXPECT_TRUE(completions.empty());
    // From 100.75 to 101.01, just past the end at 101, so the completion is due when advance runs
    // the loop.
    advance(0.26);
    EXPECT_EQ(completions, std::vector<bool>{true});
    EXPECT_EQ(view->layer()->presentationLayer()->opacity(), 0);
}

TEST_F(ViewAnimationTest, OnlyViewPropertiesAnimateAndLayerPropertiesChangeAtOnce) {
    View::animateWithDuration(
        0.5, 0, pf::ViewAnimationOptionCurveLinear,
        [&] {
            view->setFrame(Rect::make(100, 50, 200, 100));
            view->setBackgroundColor(Color::rgba(1, 0, 0));
            view->setHidden(true);
            view->layer()->setBorderColor(Color::rgba(0, 1, 0));
        },
        record());
    // setFrame counts as two animations, since a layer's frame is made up of its bounds and
    // position. Hiding the view and colouring the layer's border add none.
    EXPECT_EQ(view->layer()->animationKeys().size(), 3u);  // bounds, position, background colour
    EXPECT_EQ(view->layer()->animationForKey("borderColor"), nullptr);
    clock->advance(0.25);
    auto shown = view->layer()->presentationLayer();
    // Size and centre are blended separately. Half-way the size is 150 by 100 and the centre is
    // between (50, 50) and (200, 100), at (125, 75), so the origin is (125 − 75, 75 − 50) = (50,
    // 25).
    EXPECT_EQ(shown->frame(), Rect::make(50, 25, 150, 100));
    // The view had no background before, so the red fades in: half-way it has its full colour at
    // half its alpha.
    EXPECT_EQ(*shown->backgroundColor(), Color::rgba(1, 0, 0, 0.5));
    EXPECT_TRUE(shown->isHidden());
    EXPECT_EQ(shown->borderColor(), Color::rgba(0, 1, 0));
    advance(0.3);
    EXPECT_EQ(completions, std::vector<bool>{true});
}

TEST_F(ViewAnimationTest, AnInterruptedAnimationReportsUnfinishedAndTheNextStartsWhereItShows) {
    View::animateWithDuration(
        1, 0, pf::ViewAnimationOptionCurveLinear,
        [&] {
            view->setCenter({150, 50});
        },
        record());
    advance(0.5);
    // The centre goes from 50 to 150, so it shows 100 at half time. This is the value the next
    // animation has to start from, although the model already says 150.
    EXPECT_EQ(view->layer()->presentationLayer()->position().x, 100);
    View::animateWithDuration(
        1, 0, pf::ViewAnimationOptionCurveLinear,
        [&] {
            view->setCenter({0, 50});
        },
        record());
    // The clock stays where it is: the interrupted animation's completion is due as soon as the
    // loop runs, not at its planned end.
    runLoop();
    EXPECT_EQ(completions, std::vector<bool>{false});
    EXPECT_EQ(view->layer()->presentationLayer()->position().x, 100) << "no jump";
    clock->advance(0.5);
    // Half-way from the shown 100 to 0. Had the second animation started from the model's 150,
    // this would be 75.
    EXPECT_EQ(view->layer()->presentationLayer()->position().x, 50);
    advance(0.5);
    EXPECT_EQ(completions, (std::vector<bool>{false, true}));
}

TEST_F(ViewAnimationTest, DelaySpringAndImmediateForms) {
    View::animateWithDuration(
        0.5, 0.5, pf::ViewAnimationOptionCurveLinear, [&] { view->setAlpha(0); }, record());
    clock->advance(0.25);
    EXPECT_EQ(view->layer()->presentationLayer()->opacity(), 1) << "the old value during the delay";
    clock->advance(0.5);
    // 0.75 seconds have passed, of which 0.5 were the delay, so the fade is 0.25 into its 0.5
    // seconds.
    EXPECT_NEAR(view->layer()->presentationLayer()->opacity(), 0.5, 1e-9);
    advance(0.3);
    EXPECT_EQ(completions, std::vector<bool>{true});

    // A bouncy spring passes its end value and is there at the end.
    View::animateWithDuration(
        1, 0, 0.3, 0, pf::ViewAnimationOptionNone,
        [&] {
            view->setCenter({200, 50});
        },
        record());
    double furthest = 0;
    // A hundred steps of 0.01 come to about one second, sampled finely enough to catch the peak
    // beyond 200. The loop is not run here, so the completion waits for the advance below, which
    // also takes the clock clearly past the end despite rounding.
    for (int i = 0; i < 100; ++i) {
        clock->advance(0.01);
        furthest = std::max(furthest, view->layer()->presentationLayer()->position().x);
    }
    EXPECT_GT(furthest, 200);
    advance(0.01);
    EXPECT_EQ(view->layer()->presentationLayer()->position().x, 200);
    EXPECT_EQ(completions, (std::vector<bool>{true, true}));

    // No duration, or no animation at all: changed at once, told at the next turn of the main queue.
    View::animateWithDuration(
        0, [&] { view->setAlpha(1); }, record());
    EXPECT_FALSE(view->layer()->hasAnimations());
    // A tag is not an animatable property, so the block creates no animation and there is nothing
    // to wait for, in spite of its 0.3 seconds.
    View::animateWithDuration(
        0.3, [&] { view->setTag(3); }, record());
    View::animateWithDuration(
        0.3, [&] { View::performWithoutAnimation([&] { view->setAlpha(0.5); }); }, record());
    EXPECT_FALSE(view->layer()->hasAnimations());
    // Three more blocks have been given by now, yet the list still holds the two earlier entries:
    // a completion is not called from inside the animate call, even when nothing animates.
    EXPECT_EQ(completions.size(), 2u);
    runLoop();
    EXPECT_EQ(completions, (std::vector<bool>{true, true, true, true, true}));
}

TEST_F(ViewAnimationTest, AnimatingViewsTakeNoTouchesUnlessAllowed) {
    auto window = pf::Window::make();
    window->makeKeyAndVisible();
    window->addSubview(view);
    View::animateWithDuration(1, [&] { view->setAlpha(0.5); });
    // The point lies inside the view, but the touch falls through to the window while the view
    // animates.
    EXPECT_EQ(window->hitTest({50, 50}, nullptr), window);
    advance(1.1);
    EXPECT_EQ(window->hitTest({50, 50}, nullptr), view);
    View::animateWithDuration(1, 0, pf::ViewAnimationOptionAllowUserInteraction, [&] { view->setAlpha(1); }, {});
    EXPECT_EQ(window->hitTest({50, 50}, nullptr), view);
    // Lets the second animation end within the test.
    advance(1.1);
}

TEST_F(ViewAnimationTest, FramesOnScreenShowTheAnimationMidway) {
    // Screen pixels are two per point in the image, so the pixel row 100 read below is the view's
    // centre line at 50 points.
    auto window = pf::Window::make();
    window->makeKeyAndVisible();
    auto background = View::make(window->bounds());
    background->setBackgroundColor(Color::white());
    window->addSubview(background);
    view->setBackgroundColor(Color::rgba(0, 0, 1));
    window->addSubview(view);
    View::animateWithDuration(1, 0, pf::ViewAnimationOptionCurveLinear,
                              [&] {
                                  view->setAlpha(0);
                                  view->setCenter({250, 50});
                              },
                              {});
    clock->advance(0.5);
    auto image = window->renderImage();
    ASSERT_TRUE(image.ok());
    // Blue at half alpha over white gives 255 · 0.5 = 127.5 for red and green, hence 128 with a
    // tolerance of 1, and leaves blue at 255. The pixels at 190 and 410 lie 10 pixels outside the
    // moved view and have to stay white.
    qvtest::saveScreenshot((*image)->mat(), "animation-midway");
    // Half transparent blue, moved half way: from x 100 to 200 points (pixels 200 to 400).
    EXPECT_LE(qvtest::channelDistance(qvtest::pixel(**image, 300, 100), cv::Vec4b(128, 128, 255, 255)), 1);
    EXPECT_EQ(qvtest::pixel(**image, 190, 100), cv::Vec4b(255, 255, 255, 255));
    EXPECT_EQ(qvtest::pixel(**image, 410, 100), cv::Vec4b(255, 255, 255, 255));
    // Ends the first animation, which leaves the blue view at alpha 0, so it can't add to the ink
    // counted below.
    advance(0.6);

    // A label whose size animates is drawn from its own drawing midway, not left blank.
    auto label = pf::Label::make(Rect::make(0, 300, 100, 40));
    label->setText("MMMM");
    label->setFont(pf::Font::withName("DejaVu Sans", 24));
    window->addSubview(label);
    View::animateWithDuration(1, [&] { label->setFrame(Rect::make(0, 300, 300, 80)); }, {});
    clock->advance(0.5);
    image = window->renderImage();
    ASSERT_TRUE(image.ok());
    // Counts dark pixels by their red channel. The area covers the label's final frame: 300 points
    // down is pixel row 600, and 300 points of width are 600 pixels. Midway the label is 200 by 60
    // points and lies wholly within it.
    int ink = 0;
    for (int y = 600; y < 800; ++y)
        for (int x = 0; x < 600; ++x) ink += qvtest::pixel(**image, x, y)[0] < 100;
    EXPECT_GT(ink, 500);
    advance(0.6);
}

TEST_F(ViewAnimationTest, TheFrameLoopRunsOnlyWhileThereIsSomethingToDo) {
    auto& server = pf::RenderServer::shared();
    // The render server is shared, so frames still pending from earlier work are run off first.
    // Otherwise the check for an idle server could fail for reasons outside this test.
    runLoop();
    advance(0.1);
    EXPECT_FALSE(server.isFrameScheduled());
    View::animateWithDuration(
        0.2, [&] { view->setAlpha(0.2); }, record());
    // The frame is requested as part of starting the animation, before the run loop has had a
    // turn.
    EXPECT_TRUE(server.isFrameScheduled());
    advance(0.1);
    EXPECT_TRUE(server.isFrameScheduled());
    advance(0.15);
    EXPECT_EQ(completions, std::vector<bool>{true});
    // The completion may come in a frame that has already asked for another one, so a little more
    // time passes before the server is expected to be idle.
    advance(0.05);
    EXPECT_FALSE(server.isFrameScheduled());
    EXPECT_FALSE(server.hasAnimations());
}

// A view that leaves the tree or is released mid-animation still calls the completion, unfinished.
TEST_F(ViewAnimationTest, AViewRemovedOrReleasedMidAnimationCompletesUnfinished) {
    auto window = pf::Window::make();
    for (const bool release : {false, true}) {
        SCOPED_TRACE(release ? "released" : "removed");
        // Starts the second pass with an empty list, since the checks below compare the whole
        // list.
        completions.clear();
        auto moving = View::make(Rect::make(0, 0, 50, 50));
        window->addSubview(moving);
        View::animateWithDuration(
            1.0, [&] { moving->setAlpha(0.2); }, record());
        advance(0.3);
        moving->removeFromSuperview();
        if (release) {
            // The window let go of the view in removeFromSuperview, so this drops the test's own
            // reference. The view can't be looked at afterwards, which is why the layer is checked
            // in the other branch.
            moving.reset();
        } else {
            EXPECT_FALSE(moving->layer()->hasAnimations()) << "a removed layer shows no animation";
        }
        advance(0.1);
        EXPECT_EQ(completions, std::vector<bool>{false});
        // Takes the clock to 1.4 seconds after the start, beyond the planned end at 1.0, where a
        // second call would show up.
        advance(1.0);
        EXPECT_EQ(completions, std::vector<bool>{false}) << "told once";
    }
    // A view moved to another superview keeps its animation.
    completions.clear();
    auto moving = View::make(Rect::make(0, 0, 50, 50));
    auto other = View::make(Rect::make(0, 0, 100, 100));
    window->addSubview(moving);
    window->addSubview(other);
    View::animateWithDuration(
        1.0, [&] { moving->setAlpha(0.2); }, record());
    advance(0.3);
    // Added straight to the new superview without a removeFromSuperview first. That is what
    // separates a move, which keeps the animation, from the removal above, which ends it.
    other->addSubview(moving);
    advance(1.0);
    EXPECT_EQ(completions, std::vector<bool>{true});
}

// A released layer (no view) tells its animation's handler, unfinished.
TEST_F(ViewAnimationTest, AReleasedLayerStopsItsAnimationsUnfinished) {
    std::vector<bool> stops;
    auto layer = pf::Layer::make();
    auto fade = pf::BasicAnimation::withKeyPath("opacity");
    fade->setToValue(pf::Value(0.0));
    fade->setDuration(1);
    fade->setDidStop([&](const pf::Animation&, bool finished) { stops.push_back(finished); });
    layer->addAnimation(*fade, "fade");
    advance(0.2);
    // Released 0.2 seconds into a one-second fade. The handler captures stops by reference, so the
    // list has to be declared before the layer and outlive it.
    layer.reset();
    advance(1.0);
    EXPECT_EQ(stops, std::vector<bool>{false});
}

// Keyframes reach their values over their own part of the duration and hold between; the mode
// decides how: straight, held to the key time, or on a smooth curve through the values.
TEST_F(ViewAnimationTest, KeyframesReachTheirValuesInTheirPartOfTheDuration) {
    // t is a fraction of the whole block; linear and discrete are the alpha expected in that mode.
    // Cubic has no exact column and is checked by bounds further down.
    struct Sample {
        double t, linear, discrete;
    };
    // Alpha 1 → 0.5 over [0.2, 0.4], then → 0 over [0.6, 1.0], in a 2-second block.
    const Sample samples[] = {{0.1, 1, 1},     {0.25, 0.875, 1},  {0.41, 0.5, 0.5},
                              {0.5, 0.5, 0.5}, {0.7, 0.375, 0.5}, {0.9, 0.125, 0.5}};
    for (auto mode :
         {pf::ViewKeyframeAnimationOptionCalculationModeLinear, pf::ViewKeyframeAnimationOptionCalculationModeDiscrete,
          pf::ViewKeyframeAnimationOptionCalculationModeCubic}) {
        SCOPED_TRACE(unsigned(mode));
        // The earlier pass left alpha at 0 with its animation on the layer. Both are reset so that
        // the next mode also starts from 1.
        view->layer()->removeAllAnimations();
        view->setAlpha(1);
        completions.clear();
        const double start = clock->now();
        View::animateKeyframesWithDuration(
            2.0, 0, mode,
            [&] {
                // Start and length are fractions of the block: 0.2 and 0.2 mean from 0.4 to 0.8
                // seconds. At 0.25 a quarter of this part is over, so linear shows 1 − 0.25 · 0.5
                // = 0.875, while discrete stays at 1 until 0.4 is reached.
                View::addKeyframeWithRelativeStartTime(0.2, 0.2, [&] { view->setAlpha(0.5); });
                // At 0.7 a quarter of this part is over, so linear shows 0.5 − 0.25 · 0.5 = 0.375.
                // Discrete holds 0.5 up to the very end of the block, so 0.9 still shows 0.5.
                View::addKeyframeWithRelativeStartTime(0.6, 0.4, [&] { view->setAlpha(0); });
            },
            record());
        EXPECT_EQ(view->alpha(), 0) << "the model takes the last value at once";
        ASSERT_NE(view->layer()->animationForKey("opacity"), nullptr);
        EXPECT_EQ(view->layer()->animationKeys().size(), 1u) << "one animation per property";
        std::vector<double> cubic;
        for (const Sample& sample : samples) {
            // Turns the fraction into seconds of the two-second block. The loop isn't run between
            // samples, so the completion can't come early.
            clock->setNow(start + 2 * sample.t);
            const double shown = view->layer()->presentationLayer()->opacity();
            if (mode == pf::ViewKeyframeAnimationOptionCalculationModeLinear)
                EXPECT_NEAR(shown, sample.linear, 1e-6) << sample.t;
            else if (mode == pf::ViewKeyframeAnimationOptionCalculationModeDiscrete)
                EXPECT_NEAR(shown, sample.discrete, 1e-6) << sample.t;
            else
                cubic.push_back(shown);
        }
        // Filled in the cubic pass alone. Index 1 is the sample at 0.25, inside the first fade,
        // and index 2 the one at 0.41, just after the key time where alpha is 0.5.
        if (!cubic.empty()) {
            // Through the same values at the key times, smoothly in between.
            EXPECT_NEAR(cubic[2], 0.5, 0.02);
            EXPECT_GT(cubic[1], 0.5);
            EXPECT_LT(cubic[1], 1.0);
            EXPECT_GT(std::fabs(cubic[1] - 0.875), 0.005) << "not the straight line";
        }
        clock->setNow(start + 2.01);
        runLoop();
        EXPECT_EQ(completions, std::vector<bool>{true});
        EXPECT_EQ(view->layer()->presentationLayer()->opacity(), 0);
    }
}

// Changes outside any keyframe take the whole duration; keyframes outside a keyframe block and
// blocks of no duration change at once; several properties animate together.
TEST_F(ViewAnimationTest, KeyframeBlocksEdgeCases) {
    // There is no block around this call, so its start and length have nothing to refer to and the
    // change is applied directly.
    View::addKeyframeWithRelativeStartTime(0, 1, [&] { view->setAlpha(0.3); });
    EXPECT_FALSE(view->layer()->hasAnimations());
    EXPECT_EQ(view->alpha(), 0.3);

    // Also sets the alpha of 0.6 from which the keyframe in the next block starts.
    View::animateKeyframesWithDuration(
        0, 0, pf::ViewKeyframeAnimationOptionNone, [&] { view->setAlpha(0.6); }, record());
    EXPECT_FALSE(view->layer()->hasAnimations());
    runLoop();
    EXPECT_EQ(completions, std::vector<bool>{true});

    const double start = clock->now();
    View::animateKeyframesWithDuration(
        1.0, 0, pf::ViewKeyframeAnimationOptionNone,
        [&] {
            // Not inside a keyframe, so it spans the full second from 50 to 150 and shows 100 at
            // half time.
            view->setCenter({150, 50});
            View::addKeyframeWithRelativeStartTime(0.5, 0.5, [&] { view->setAlpha(1); });
        },
        record());
    clock->setNow(start + 0.5);
    auto shown = view->layer()->presentationLayer();
    EXPECT_NEAR(shown->position().x, 100, 1e-6) << "the whole duration, linearly";
    EXPECT_NEAR(shown->opacity(), 0.6, 1e-6) << "held until its keyframe starts";
    clock->setNow(start + 0.75);
    // Half-way through the keyframe's own part, from 0.5 to 1.0 seconds: 0.6 + 0.5 · 0.4 = 0.8.
    EXPECT_NEAR(view->layer()->presentationLayer()->opacity(), 0.8, 1e-6);
    clock->setNow(start + 1.01);
    runLoop();
    // One entry from the block of no duration and one from this block; the lone keyframe at the
    // top takes no completion.
    EXPECT_EQ(completions, (std::vector<bool>{true, true}));
}

}  // namespace
