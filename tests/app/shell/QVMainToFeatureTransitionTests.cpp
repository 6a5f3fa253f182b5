// Opening the clarity screen over a stand-in main screen and closing it again, on the manual
// clock: the pieces the transition is made of, their frames and alphas at a few instants, the
// progress bar carried over, and interaction ignored during the transition and restored after it,
// also when a presentation is dropped or cannot run.
#include "app/shell/transitions/QVMainViewControllerTransition.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <memory>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/view/MVAnimation.h"
#include "MVKit/MVException.h"
#include "app/feature/behaviors/QVProgressAnimationBehavior.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/views/QVProgressAnimationView.h"
#include "app/features/tone/QVClarityViewController.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/views/QVViewController.h"
#include "app/shell/pane/QVMainMenuContainerView.h"
#include "app/shell/pane/QVMainMenuDataSource.h"
#include "app/shell/pane/QVMainMenuView.h"
#include "app/shell/screen/QVMainProgressOverlay.h"
#include "app/shell/transitions/QVMainToFeatureTransitionsProvider.h"
#include "app/shell/transitions/QVProgressTransition.h"
#include "app/shell/transitions/QVToolbarTransition.h"
#include "app/shell/transitions/QVTopBarTransition.h"
#include "app/shell/transitions/QVTransitionAnimator.h"
#include "app/storage/projects/QVSession.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/controllers/TransitionContext.h"
#include "platform/ui/render/Layer.h"
#include "platform/ui/views/Application.h"
#include "platform/ui/views/Window.h"
#include "tests/app/shell/QVMainScreenStandIn.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/FeatureScreenTestSupport.h"

namespace {
namespace main_to_feature_transition_tests {

// The kinds of the pieces, for failure messages.
std::string pieceKinds(const std::vector<std::shared_ptr<QVAnimatedTransition>>& pieces) {
    std::string kinds;
    for (const auto& piece : pieces) {
        if (std::dynamic_pointer_cast<QVTopBarTransition>(piece))
            kinds += "top bar ";
        else if (std::dynamic_pointer_cast<QVToolbarTransition>(piece))
            kinds += "toolbar ";
        else if (std::dynamic_pointer_cast<QVProgressTransition>(piece))
            kinds += "progress ";
        else
            kinds += "other ";
    }
    return kinds;
}

double presentedAlpha(const std::shared_ptr<pf::View>& view) {
    return view->layer()->presentationLayer()->opacity();
}
pf::AffineTransform presentedTransform(const std::shared_ptr<pf::View>& view) {
    return view->layer()->presentationLayer()->transform();
}

class QVMainToFeatureTransitionTest : public qvtest::UITest {
protected:
    // Mask screens find their brush controls, as in the application.
    qvtest::BrushControlsInstalled brushControls;
    void SetUp() override {
        QVFeatureRegisterClasses();
        QVToneFeaturesRegisterClasses();
        MVAnimation::reset();
        context = qvtest::makeCurrentScreenContext();
        ASSERT_TRUE(context);
        session = qvtest::sessionWithPhoto(cv::Mat(90, 120, CV_8UC4, cv::Scalar(180, 120, 60, 255)));
    }
    void TearDown() override {
        if (window) window->setRootViewController(nullptr);
        feature.reset();
        main.reset();
        window.reset();
        qvtest::UITest::TearDown();
        MVAnimation::reset();
        MVGLContext::setCurrentContext(nullptr);
        EXPECT_FALSE(pf::Application::shared().isIgnoringInteractionEvents()) << "a test left interaction ignored";
    }
    void open(bool compact = false) {
        pf::DeviceProfile profile;
        if (compact) {
            profile.screenSize = {667, 375};
            profile.verticalSizeClass = pf::UserInterfaceSizeClass::Compact;
        }
        window = pf::Window::make(pf::Screen::withProfile(std::make_shared<const pf::DeviceProfile>(profile)));
        main = std::make_shared<qvtest::QVMainScreenStandIn>();
        window->setRootViewController(main);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        advance(1.0 / 60);
        feature = std::make_shared<QVClarityViewController>(session);
    }
    void present() {
        main->presentFeatureViewController(feature, [this](bool presented) { presentedResults.push_back(presented); });
    }
    // Moves the clock to `fraction` of the running transition's duration.
    void advanceToFraction(const qvtest::RecordingTransitionsProvider& provider, double fraction) {
        const double target =
            provider.startedAt + QVMainViewControllerTransition::kFeatureTransitionDuration * fraction;
        if (target > now()) advance(target - now());
    }
    // Runs frames until the transition's provider was asked for its pieces. The bundle images of
    // the screen's toolbar pictures are read on background threads before the transition, and the
    // manual clock does not wait for them: between frames the main run loop waits a moment for
    // their hand-back.
    void runUntilTransitionStarts(std::size_t count) {
        auto started = [&] { return main->providers.size() >= count; };
        for (int i = 0; i < 600 && !started(); ++i) {
            advance(1.0 / 60);
            if (!started()) pf::RunLoop::main()->runUntil(started, 0.1);
        }
        ASSERT_EQ(main->providers.size(), count);
    }
    void settle() {
        for (int i = 0; i < 60; ++i) advance(1.0 / 60);
    }

    std::shared_ptr<MVGLContext> context;
    std::shared_ptr<QVSession> session;
    std::shared_ptr<pf::Window> window;
    std::shared_ptr<qvtest::QVMainScreenStandIn> main;
    std::shared_ptr<QVClarityViewController> feature;
    std::vector<bool> presentedResults;
};

// Presenting: the pane closes, the overlay dims, interaction is ignored; the clarity screen fades
// in over the main screen while the bars cross-fade and slide and the running progress bar is
// carried over and filled; at the end the overlay is off, interaction is back and the covers are
// gone. A second press during the transition is dropped.
TEST_F(QVMainToFeatureTransitionTest, PresentingCrossFadesTheBarsAndCarriesTheProgressBarOver) {
    open();
    const auto behavior = main->transitionProgressAnimationBehavior();
    ASSERT_EQ(main->pane->state(), QVMainMenuViewStateWide);
    // A photo was loading long enough for the main screen's bar to run.
    behavior->startAnimation();
    advance(0.8);
    ASSERT_TRUE(behavior->isProgressAnimationVisible());

    present();
    EXPECT_TRUE(pf::Application::shared().isIgnoringInteractionEvents());
    EXPECT_EQ(main->pane->state(), QVMainMenuViewStateClosed);
    auto second = std::make_shared<QVClarityViewController>(session);
    bool secondAnswer = true;
    main->presentFeatureViewController(second, [&](bool presented) { secondAnswer = presented; });
    EXPECT_FALSE(secondAnswer) << "a press during a presentation is dropped at once";

    runUntilTransitionStarts(1);
    ASSERT_EQ(main->realAnimators.size(), 1u);
    EXPECT_DOUBLE_EQ(main->realAnimators[0]->duration(), 0.3);
    EXPECT_FALSE(main->realAnimators[0]->isReversed());
    const qvtest::RecordingTransitionsProvider& provider = *main->providers[0];
    ASSERT_EQ(provider.pieces.size(), 3u) << pieceKinds(provider.pieces);
    auto topBar = std::dynamic_pointer_cast<QVTopBarTransition>(provider.pieces[0]);
    auto toolbar = std::dynamic_pointer_cast<QVToolbarTransition>(provider.pieces[1]);
    auto progress = std::dynamic_pointer_cast<QVProgressTransition>(provider.pieces[2]);
    ASSERT_TRUE(topBar && toolbar && progress);
    EXPECT_TRUE(pf::Application::shared().isIgnoringInteractionEvents());

    // Where the pieces stand: the cover over the clarity screen's top bar, the carried bar where
    // the main screen's bar was, as full as it was.
    const pf::Rect featureTopBar = feature->topBar()->convertRectToView(feature->topBar()->bounds(), nullptr);
    EXPECT_EQ(topBar->clippingBackground()->convertRectToView(topBar->clippingBackground()->bounds(), nullptr),
              featureTopBar);
    EXPECT_FALSE(topBar->isRotated());
    const auto mainBar = behavior->progressView();
    EXPECT_EQ(progress->progressView()->convertRectToView(progress->progressView()->bounds(), nullptr),
              mainBar->convertRectToView(mainBar->bounds(), nullptr));
    EXPECT_GT(progress->startingProgress(), 0);
    EXPECT_LT(progress->startingProgress(), 1);
    EXPECT_EQ(progress->progressColor(), mainBar->progressColor());

    const auto featureView = feature->view();
    struct Instant {
        double fraction;
        double sourceAlpha, sourceY, fadingAlpha, targetY;
    };
    // The keyframes' values at their ends; the main bar moves up by 20, the clarity bar comes from
    // 10 below.
    for (const Instant& at : {Instant{0.2, 0.4, -4, 0, 10}, Instant{0.8, 0.4, -20, 0.8, 2}}) {
        advanceToFraction(provider, at.fraction);
        SCOPED_TRACE(at.fraction);
        EXPECT_NEAR(presentedAlpha(topBar->sourceSnapshot()), at.sourceAlpha, 0.05);
        EXPECT_NEAR(presentedTransform(topBar->sourceSnapshot()).ty, at.sourceY, 1.0);
        EXPECT_NEAR(presentedAlpha(topBar->targetFadingView()), at.fadingAlpha, 0.05);
        EXPECT_NEAR(presentedTransform(topBar->targetSnapshot()).ty, at.targetY, 1.0);
        EXPECT_NEAR(presentedTransform(toolbar->sourceSnapshot()).ty, at.sourceY, 1.0);
        EXPECT_DOUBLE_EQ(presentedTransform(topBar->sourceSnapshot()).tx, 0);
        const double alpha = presentedAlpha(featureView);
        EXPECT_GT(alpha, 0);
        EXPECT_LT(alpha, 1);
    }
    // The toolbar cover fades out over the last twentieth; the carried bar is full by then and
    // fading.
    advanceToFraction(provider, 0.975);
    EXPECT_NEAR(presentedAlpha(toolbar->clippingBackground()), 0.5, 0.15);
    EXPECT_NEAR(presentedAlpha(topBar->clippingBackground()), 1, 1e-9);
    EXPECT_NEAR(progress->progressView()->presentationProgress(), 1, 0.02);
    EXPECT_LT(presentedAlpha(progress->progressView()), 0.3);

    settle();
    EXPECT_EQ(main->presentedViewController(), feature);
    EXPECT_EQ(presentedResults, std::vector<bool>{true});
    EXPECT_FALSE(pf::Application::shared().isIgnoringInteractionEvents());
    EXPECT_EQ(topBar->clippingBackground()->superview(), nullptr);
    EXPECT_EQ(toolbar->clippingBackground()->superview(), nullptr);
    EXPECT_EQ(progress->progressView()->superview(), nullptr);
    EXPECT_EQ(main->realAnimators[0]->transitionContext(), nullptr);
    EXPECT_FALSE(behavior->isProgressAnimationVisible());
    EXPECT_DOUBLE_EQ(behavior->dimmingView()->alpha(), 0);
    EXPECT_NEAR(presentedAlpha(featureView), 1, 1e-9);
    EXPECT_EQ(second->presentingViewController(), nullptr);
}

// Dismissing runs the same pieces reversed (the clarity bar moves down by 20, the main bar comes
// from 10 above), with no progress piece when no bar runs, and opens the pane again to the state
// it was closed from.
TEST_F(QVMainToFeatureTransitionTest, DismissingReversesTheSlidesAndReopensThePane) {
    open();
    main->pane->setState(QVMainMenuViewStateNarrow);
    main->pane->animatePaneWithCompletion({});
    settle();
    present();
    settle();
    ASSERT_EQ(main->presentedViewController(), feature);
    ASSERT_EQ(main->providers.size(), 1u);
    EXPECT_EQ(main->providers[0]->pieces.size(), 2u)
        << pieceKinds(main->providers[0]->pieces) << "no progress piece without a running bar";

    bool dismissed = false;
    main->dismissFeatureViewController(feature, [&] { dismissed = true; });
    runUntilTransitionStarts(2);
    ASSERT_TRUE(main->realAnimators[1]->isReversed());
    const qvtest::RecordingTransitionsProvider& provider = *main->providers[1];
    ASSERT_EQ(provider.pieces.size(), 2u) << pieceKinds(provider.pieces);
    auto topBar = std::dynamic_pointer_cast<QVTopBarTransition>(provider.pieces[0]);
    ASSERT_TRUE(topBar);
    EXPECT_TRUE(topBar->isReversed());
    EXPECT_EQ(topBar->clippingBackground()->convertRectToView(topBar->clippingBackground()->bounds(), nullptr),
              main->topBar->convertRectToView(main->topBar->bounds(), nullptr));
    EXPECT_TRUE(pf::Application::shared().isIgnoringInteractionEvents());
    advanceToFraction(provider, 0.8);
    EXPECT_NEAR(presentedTransform(topBar->sourceSnapshot()).ty, 20, 1.0);
    EXPECT_NEAR(presentedTransform(topBar->targetSnapshot()).ty, -2, 1.0);
    EXPECT_NEAR(presentedAlpha(topBar->targetFadingView()), 0.8, 0.05);

    settle();
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(main->presentedViewController(), nullptr);
    EXPECT_EQ(main->view()->window(), window);
    EXPECT_EQ(main->pane->state(), QVMainMenuViewStateNarrow);
    EXPECT_FALSE(pf::Application::shared().isIgnoringInteractionEvents());
    EXPECT_EQ(topBar->clippingBackground()->superview(), nullptr);
}

// The bars' pictures are kept between transitions while the bars do not change: opening the
// screen again shows the same picture of the unchanged toolbars, and a top bar that changed in
// between (a button added) is pictured afresh, its frames showing the button.
TEST_F(QVMainToFeatureTransitionTest, ABarChangedBetweenTransitionsIsPicturedAfresh) {
    open();
    present();
    settle();
    main->dismissFeatureViewController(feature, {});
    settle();
    ASSERT_EQ(main->providers.size(), 2u);
    ASSERT_EQ(main->presentedViewController(), nullptr);

    // A green button appears on the main screen's red top bar.
    auto button = pf::View::make(pf::Rect::make(100, 10, 24, 24));
    button->setBackgroundColor(pf::Color{0.1, 0.8, 0.1, 1});
    main->topBar->addSubview(button);
    feature = std::make_shared<QVClarityViewController>(session);
    present();
    runUntilTransitionStarts(3);
    const auto& first = main->providers[0]->pieces;
    const auto& again = main->providers[2]->pieces;
    ASSERT_GE(first.size(), 2u) << pieceKinds(first);
    ASSERT_GE(again.size(), 2u) << pieceKinds(again);
    auto firstTop = std::dynamic_pointer_cast<QVTopBarTransition>(first[0]);
    auto againTop = std::dynamic_pointer_cast<QVTopBarTransition>(again[0]);
    auto firstToolbar = std::dynamic_pointer_cast<QVToolbarTransition>(first[1]);
    auto againToolbar = std::dynamic_pointer_cast<QVToolbarTransition>(again[1]);
    ASSERT_TRUE(firstTop && againTop && firstToolbar && againToolbar);
    EXPECT_EQ(againToolbar->sourceSnapshot()->layer()->contents(),
              firstToolbar->sourceSnapshot()->layer()->contents())
        << "the unchanged toolbars keep their picture";
    const auto& pictured = againTop->sourceSnapshot()->layer()->contents();
    ASSERT_NE(pictured, firstTop->sourceSnapshot()->layer()->contents());
    auto fresh = main->topBar->snapshotImage();
    ASSERT_TRUE(fresh.ok()) << fresh.error().debugDescription();
    ASSERT_EQ(pictured->mat().size(), (*fresh)->mat().size());
    EXPECT_EQ(cv::norm(pictured->mat(), (*fresh)->mat(), cv::NORM_INF), 0);

    // A frame early in the transition: the sliding picture shows the button where it was, the
    // bar's red beside it.
    advanceToFraction(*main->providers[2], 0.1);
    auto frame = window->renderImage();
    ASSERT_TRUE(frame.ok()) << frame.error().debugDescription();
    const double scale = (*frame)->scale();
    const pf::Rect shown = button->convertRectToView(button->bounds(), nullptr);
    const cv::Vec4b atButton = qvtest::pixel(**frame, int(shown.midX() * scale), int(shown.midY() * scale));
    const cv::Vec4b beside = qvtest::pixel(**frame, int((shown.maxX() + 30) * scale), int(shown.midY() * scale));
    EXPECT_GT(atButton[1], atButton[0] + 60) << "green at the button";
    EXPECT_GT(beside[0], beside[1] + 60) << "the bar's red beside it";
    settle();
    EXPECT_EQ(main->presentedViewController(), feature);
}

// In a compact height the bars stand at the sides: both slide sideways.
TEST_F(QVMainToFeatureTransitionTest, BarsAtTheSidesSlideSideways) {
    open(true);
    present();
    runUntilTransitionStarts(1);
    const qvtest::RecordingTransitionsProvider& provider = *main->providers[0];
    ASSERT_EQ(provider.pieces.size(), 2u) << pieceKinds(provider.pieces);
    auto topBar = std::dynamic_pointer_cast<QVTopBarTransition>(provider.pieces[0]);
    auto toolbar = std::dynamic_pointer_cast<QVToolbarTransition>(provider.pieces[1]);
    ASSERT_TRUE(topBar && toolbar);
    EXPECT_TRUE(topBar->isRotated());
    EXPECT_TRUE(toolbar->isRotated());
    advanceToFraction(provider, 0.8);
    EXPECT_NEAR(presentedTransform(topBar->sourceSnapshot()).tx, -20, 1.0);
    EXPECT_NEAR(presentedTransform(topBar->targetSnapshot()).tx, 2, 1.0);
    EXPECT_DOUBLE_EQ(presentedTransform(topBar->sourceSnapshot()).ty, 0);
    settle();
    EXPECT_EQ(main->presentedViewController(), feature);
    EXPECT_FALSE(pf::Application::shared().isIgnoringInteractionEvents());
}

// While the pane closes, the clarity screen builds itself and starts its first picture's work on
// the GPU queue (the photo is far larger than the canvas). The transition waits for both the pane
// and that work: here the work, held on the queue, ends well after the pane has closed. Touches
// stay ignored all along and a second press meanwhile is dropped.
TEST_F(QVMainToFeatureTransitionTest, TheScreenPreparesWhileThePaneClosesAndTheTransitionWaitsForBoth) {
    session = qvtest::sessionWithPhoto(cv::Mat(1800, 2400, CV_8UC4, cv::Scalar(180, 120, 60, 255)));
    open();
    const auto queue = pf::Injector::defaultInjector()->get<MVGPUQueue>();
    ASSERT_TRUE(queue);
    queue->pauseWhileBlocking();
    struct Resume {
        std::shared_ptr<MVGPUQueue> queue;
        ~Resume() {
            if (queue->isPaused()) queue->resume();
        }
    } resumeAtEnd{queue};
    present();
    const auto paneMoving = [&] { return !main->pane->containerView()->layer()->animationKeys().empty(); };
    EXPECT_TRUE(paneMoving());
    // The clock stands still meanwhile: the bundle images are read on background threads.
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return feature->isPreparingForPresentation(); }, 20))
        << "the screen's first picture is not being prepared";
    EXPECT_TRUE(paneMoving()) << "built and laid out only after the pane had closed";
    EXPECT_TRUE(feature->isViewLoaded());

    // The pane has closed; the work is still held.
    for (int i = 0; i < 30; ++i) advance(1.0 / 60);
    EXPECT_FALSE(paneMoving());
    EXPECT_EQ(main->pane->state(), QVMainMenuViewStateClosed);
    EXPECT_TRUE(main->providers.empty()) << "the transition started before the screen was ready";
    EXPECT_EQ(main->presentedViewController(), nullptr);
    EXPECT_TRUE(pf::Application::shared().isIgnoringInteractionEvents());
    bool secondAnswer = true;
    main->presentFeatureViewController(std::make_shared<QVClarityViewController>(session),
                                       [&](bool presented) { secondAnswer = presented; });
    EXPECT_FALSE(secondAnswer);

    queue->resume();
    runUntilTransitionStarts(1);
    EXPECT_FALSE(feature->isPreparingForPresentation());
    settle();
    EXPECT_EQ(main->presentedViewController(), feature);
    EXPECT_EQ(presentedResults, std::vector<bool>{true});
    EXPECT_FALSE(pf::Application::shared().isIgnoringInteractionEvents());
}

// A presentation that cannot run (the main screen has left its window meanwhile) still ends the
// overlay and the ignoring, and says the feature screen is not up.
TEST_F(QVMainToFeatureTransitionTest, APresentationThatCannotRunRestoresInteraction) {
    open();
    present();
    EXPECT_TRUE(pf::Application::shared().isIgnoringInteractionEvents());
    window->setRootViewController(nullptr);
    settle();
    EXPECT_EQ(presentedResults, std::vector<bool>{false});
    EXPECT_EQ(main->presentedViewController(), nullptr);
    EXPECT_FALSE(pf::Application::shared().isIgnoringInteractionEvents());
    EXPECT_DOUBLE_EQ(main->transitionProgressAnimationBehavior()->dimmingView()->alpha(), 0);
}

// Missing parts are parameter assertions naming them; the slide transforms extrapolate past the
// end (1.4 times the end offset) and turn round when reversed.
TEST_F(QVMainToFeatureTransitionTest, MisuseRaisesAndTheSlidesExtrapolate) {
    open();
    EXPECT_THROW(QVTransitionAnimator(nullptr), MVInvalidArgumentException);
    EXPECT_THROW(QVMainToFeatureTransitionsProvider(nullptr, feature), MVInvalidArgumentException);
    EXPECT_THROW(QVMainToFeatureTransitionsProvider(main, nullptr), MVInvalidArgumentException);
    const auto bar = pf::View::make(pf::Rect::make(0, 0, 100, 44));
    EXPECT_THROW(QVTopBarTransition(nullptr, bar), MVInvalidArgumentException);
    EXPECT_THROW(QVToolbarTransition(bar, nullptr), MVInvalidArgumentException);

    QVTopBarTransition slide(bar, pf::View::make(pf::Rect::make(0, 0, 100, 44)));
    EXPECT_DOUBLE_EQ(slide.sourceTransformForProgress(1.4).ty, -28);
    EXPECT_DOUBLE_EQ(slide.sourceTransformForProgress(0.5).ty, -10);
    EXPECT_TRUE(slide.sourceTransformForProgress(0).isIdentity());
    EXPECT_DOUBLE_EQ(slide.targetTransformForProgress(0).ty, 10);
    EXPECT_TRUE(slide.targetTransformForProgress(1).isIdentity());
    // The default animator duration before the main screen sets its own.
    auto provider = std::make_shared<QVMainToFeatureTransitionsProvider>(main, feature);
    EXPECT_DOUBLE_EQ(QVTransitionAnimator(provider).duration(), 0.25);
    // Transitions the main screen does not own take the toolkit's default.
    EXPECT_EQ(main->QVMainViewControllerTransition::animationControllerForPresentedController(
                  pf::ViewController::make(), main, main),
              nullptr);
    EXPECT_EQ(main->QVMainViewControllerTransition::animationControllerForPresentedController(
                  feature, main, pf::ViewController::make()),
              nullptr);
    EXPECT_EQ(
        main->QVMainViewControllerTransition::animationControllerForDismissedController(pf::ViewController::make()),
        nullptr);
}

}  // namespace main_to_feature_transition_tests
}  // namespace
