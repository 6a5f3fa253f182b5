#include "app/feature/behaviors/QVProgressAnimationBehavior.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "MVKit/MVException.h"
#include "app/feature/views/QVProgressAnimationView.h"
#include "app/foundation/appearance/QVPalette.h"
#include "platform/ui/render/Layer.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
namespace progress_animation_behavior_tests {

// A 300-point bar over a dimming view, with the delays a feature screen gives them.
class QVProgressAnimationBehaviorTest : public qvtest::UITest {
protected:
    void SetUp() override {
        window->makeKeyAndVisible();
        dimming = pf::View::make(window->bounds());
        window->addSubview(dimming);
        bar = QVProgressAnimationView::make(pf::Rect::make(0, 44, 300, 5));
        window->addSubview(bar);
        behavior = QVProgressAnimationBehavior::make(bar, dimming);
        behavior->setFadingStartDelay(0.5);
        behavior->setProgressStartDelay(0.5);
        advance(0);
    }
    double shownDimming() const {
        auto layer = dimming->layer()->presentationLayer();
        return (layer ? layer : dimming->layer())->opacity();
    }

    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<pf::View> dimming;
    std::shared_ptr<QVProgressAnimationView> bar;
    std::shared_ptr<QVProgressAnimationBehavior> behavior;
};

TEST_F(QVProgressAnimationBehaviorTest, ProgressIsClampedAndFillsThatShareOfTheWidth) {
    EXPECT_EQ(bar->progressColor(), qv_mainScreenSecondaryColor());
    EXPECT_EQ(dimming->alpha(), 0) << "made undimmed";
    const struct {
        double set, stored, width;
    } cases[] = {{1.5, 1, 300}, {-0.2, 0, 0}, {0.5, 0.5, 150}, {0.3333, 0.3333, 100}};
    for (const auto& c : cases) {
        behavior->setProgress(c.set);
        EXPECT_DOUBLE_EQ(behavior->progress(), c.stored) << c.set;
        EXPECT_DOUBLE_EQ(bar->progress(), c.stored) << c.set;
        EXPECT_EQ(bar->progressBar()->frame(), pf::Rect::make(0, 0, c.width, 5)) << c.set;
        EXPECT_NEAR(behavior->presentationProgress(), c.width / 300, 1e-12) << c.set;
    }
    try {
        (void)QVProgressAnimationBehavior::make(nullptr, dimming);
        ADD_FAILURE() << "made without a progress view";
    } catch (const MVInvalidArgumentException&) {
    }
}

TEST_F(QVProgressAnimationBehaviorTest, TheIntermediateProgressFollowsItsCurveAfterTheDelays) {
    behavior->startAnimation();
    EXPECT_TRUE(behavior->isIntermediateAnimationInProgress());
    EXPECT_FALSE(behavior->isProgressAnimationVisible());
    EXPECT_EQ(behavior->presentationProgress(), 0);
    advance(0.44);
    EXPECT_FALSE(behavior->isProgressAnimationVisible());
    EXPECT_NEAR(shownDimming(), 0, 1e-9) << "the dimming waits for its delay";
    advance(0.02);
    EXPECT_TRUE(behavior->isProgressAnimationVisible()) << "0.05 s before the bar moves";

    // The dimming takes 0.25 s from 0.5 s on; the bar runs along p(t) = 1 - 1/(8 t) up to 8 s.
    advance(0.29);
    EXPECT_NEAR(shownDimming(), QVProgressAnimationBehavior::kDimmedAlpha, 1e-9);
    EXPECT_NEAR(behavior->presentationProgress(), 0.5, 0.01) << "half the width 0.25 s after the delay";
    double elapsed = 0.25;
    for (double t : {0.5, 1.0, 2.0, 4.0, 8.0}) {
        advance(t - elapsed);
        elapsed = t;
        EXPECT_NEAR(behavior->presentationProgress(), 1 - 1 / (8 * t), 0.01) << t << " s";
    }
    // A second start neither restarts the bar nor ends it; the dimming is started again.
    behavior->startAnimation();
    advance(0.1);
    EXPECT_GT(behavior->presentationProgress(), 0.98);
    advance(16 - elapsed);
    EXPECT_NEAR(behavior->presentationProgress(), 1, 1e-9);
    EXPECT_FALSE(behavior->isIntermediateAnimationInProgress()) << "the curve completed";
    EXPECT_FALSE(behavior->isProgressAnimationVisible());
}

TEST_F(QVProgressAnimationBehaviorTest, EndingEmptiesAtOnceAndTheNextStartBeginsFromZero) {
    behavior->setProgress(0.4);
    behavior->startAnimation();
    EXPECT_EQ(behavior->presentationProgress(), 0) << "the intermediate progress starts from 0";
    advance(2);
    ASSERT_GT(behavior->presentationProgress(), 0.8);
    behavior->endAnimation();
    EXPECT_EQ(behavior->presentationProgress(), 0);
    EXPECT_EQ(shownDimming(), 0);
    EXPECT_FALSE(behavior->isIntermediateAnimationInProgress());
    // Stored values stay as they were.
    EXPECT_TRUE(behavior->dimming());
    EXPECT_EQ(behavior->progress(), 1);

    behavior->startAnimation();
    EXPECT_TRUE(behavior->isIntermediateAnimationInProgress());
    advance(0.5 + 0.25);
    EXPECT_NEAR(behavior->presentationProgress(), 0.5, 0.01) << "a new animation along the curve";
    // The completion of the removed animation does not end the new one.
    advance(1);
    EXPECT_TRUE(behavior->isIntermediateAnimationInProgress());
}

// Where the bar's sweep shows now (its left edge), or none while it is hidden.
std::optional<double> shownSweep(const QVProgressAnimationView& bar) {
    if (bar.sweepView()->isHidden()) return std::nullopt;
    auto layer = bar.sweepView()->layer()->presentationLayer();
    return (layer ? layer : bar.sweepView()->layer())->frame().minX();
}

// Long after the curve has flattened (a pixel every few seconds), the sweep still moves the bar on
// every frame, from the moment the bar starts until the animation ends, when the view leaves its
// window too; a new start runs it again.
TEST_F(QVProgressAnimationBehaviorTest, TheSweepMovesOnEveryFrameUntilTheAnimationEnds) {
    behavior->startAnimation();
    advance(0.4);
    const auto waiting = shownSweep(*bar);
    ASSERT_TRUE(waiting);
    EXPECT_LE(*waiting + bar->sweepView()->frame().width(), 0) << "left of the bar during the start delay";
    advance(0.1);
    for (double upTo : {1.0, 20.0, 60.0}) {
        // Frames 1/60 s apart over two runs of the sweep, at that time after the start.
        advance(upTo - (now() - 100));
        std::optional<double> last = shownSweep(*bar);
        int moved = 0, frames = 0;
        for (int i = 0; i < 144; ++i, ++frames) {
            advance(1.0 / 60);
            const auto at = shownSweep(*bar);
            ASSERT_TRUE(at) << upTo;
            if (last && std::abs(*at - *last) >= 1) ++moved;
            last = at;
        }
        // A run crosses 300 + 60 points in 1.2 s: 5 points a frame; the wrap from the end to the
        // start moves it too.
        EXPECT_EQ(moved, frames) << "the sweep stood still in some frames " << upTo << " s after the start";
        EXPECT_TRUE(pf::RenderServer::shared().hasAnimations());
    }
    behavior->endAnimation();
    EXPECT_FALSE(shownSweep(*bar)) << "no sweep stays after the work";
    EXPECT_FALSE(bar->isSweeping());

    behavior->startAnimation();
    advance(0.5 + 0.3);
    EXPECT_TRUE(shownSweep(*bar));
    bar->removeFromSuperview();
    EXPECT_FALSE(bar->isSweeping()) << "a sweep off screen stops";
    EXPECT_FALSE(shownSweep(*bar));
}

TEST_F(QVProgressAnimationBehaviorTest, DeterminateProgressAndVisibilityAnimate) {
    behavior->setDimming(true, true);
    behavior->showProgressAnimated(true);
    behavior->setProgress(0.6, true);
    advance(0.125);
    EXPECT_NEAR(behavior->presentationProgress(), 0.3, 0.1) << "mid-way";
    advance(0.2);
    EXPECT_NEAR(behavior->presentationProgress(), 0.6, 1e-9);
    EXPECT_NEAR(shownDimming(), 0.7, 1e-9);
    behavior->hideProgressAnimated(false);
    EXPECT_EQ(bar->alpha(), 0);
    behavior->setDimming(false, false);
    EXPECT_EQ(dimming->alpha(), 0);
}

TEST_F(QVProgressAnimationBehaviorTest, WithoutADimmingViewNothingIsDimmedAndTheBarRuns) {
    auto plain = QVProgressAnimationBehavior::make(bar, nullptr);
    plain->setProgressStartDelay(0);
    plain->startAnimation();
    plain->setDimming(true, false);
    advance(0.25);
    EXPECT_NEAR(plain->presentationProgress(), 0.5, 0.01);
    EXPECT_EQ(dimming->alpha(), 0);
    plain->endAnimation();
    EXPECT_EQ(plain->presentationProgress(), 0);
}

}  // namespace progress_animation_behavior_tests
}  // namespace
