/*
 * Drives the tutorial screens inside a test window with a fake tutorials provider: the presenter,
 * the slide screen, the state bar behaviour and the catalogue, and at the end the loading of
 * shipped store pages. The fixture installs an injector holding the fake provider, a tutorial
 * state and the record of seen tutorials, and puts a log on the event bus. The tests call button
 * handlers and delegate methods directly, let time pass with settle(), then compare callbacks,
 * posted events, stored state and button alphas. The default injector, the device profile and the
 * main bundle path are shared by the whole process, so each override is undone after use.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "app/controls/alerts/QVAlertViewController.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/events/QVScreenEvent.h"
#include "app/menu/QVMenuClasses.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "app/toolbars/bars/QVStateBarView.h"
#include "app/tutorials/QVTutorialsClasses.h"
#include "app/tutorials/intro/QVIntroScreenView.h"
#include "app/tutorials/screens/QVTutorialModeBehavior.h"
#include "app/tutorials/screens/QVTutorialPresenter.h"
#include "app/tutorials/screens/QVTutorialSlideViewController.h"
#include "app/tutorials/screens/QVTutorialViewController.h"
#include "app/tutorials/screens/QVTutorialsCatalogViewController.h"
#include "app/tutorials/state/QVTutorialState.h"
#include "app/tutorials/state/QVUnseenTutorialsProvider.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/containers/NavigationController.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/Button.h"
#include "platform/ui/widgets/PageControl.h"
#include "tests/app/tutorials/TutorialsTestSupport.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/TestSupport.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Bundle.h"
#include "app/foundation/localization/QVError.h"

namespace {
namespace QVTutorialScreensTests_ {

// Collects what the screens post on the event bus, in order of arrival. Tests look at the newest
// button or the first slide key, so unrelated events in between do no harm.
class EventLog : public pf::Object {
    PF_CLASS(EventLog, pf::Object)
public:
    std::vector<std::string> screens, buttons;
    void onScreen(const std::shared_ptr<QVScreenEvent>& e) { screens.push_back(e->key()); }
    void onButton(const std::shared_ptr<QVButtonPressedEvent>& e) { buttons.push_back(e->keyPath()); }
};

// Writes down each presenter callback under a short name, so that a whole sequence can be compared
// as one vector; a missing, doubled or swapped call makes the comparison fail.
struct PresenterLog : QVTutorialPresenterDelegate {
    std::vector<std::string> calls;
    // The answer to the animation question below. No test here changes it, so the presenter is
    // told to animate each dismissal, and the tests let time pass before they look for didDismiss.
    bool animate = true;
    void tutorialPresenterWillPresentTutorial(QVTutorialPresenter&, QVTutorialViewController&) override {
        calls.push_back("willPresent");
    }
    void tutorialPresenterDidPresentTutorial(QVTutorialPresenter&, QVTutorialViewController&) override {
        calls.push_back("didPresent");
    }
    void tutorialPresenterWillDismissTutorial(QVTutorialPresenter&, QVTutorialViewController&) override {
        calls.push_back("willDismiss");
    }
    void tutorialPresenterDidDismissTutorial(QVTutorialPresenter&, QVTutorialViewController&) override {
        calls.push_back("didDismiss");
    }
    // Logged like the plain notices although it is a question. The expected order has it before
    // willDismiss, so the presenter must settle the animation before it announces the dismissal.
    bool tutorialPresenterShouldAnimateDismissalOfTutorial(QVTutorialPresenter&, QVTutorialViewController&) override {
        calls.push_back("shouldAnimate");
        return animate;
    }
};

// The smallest controller that can own a presenter: nothing is overridden, so the host interface
// acts with its defaults.
class HostScreen : public pf::ViewController, public QVTutorialHostController {};

// Supplies the dependencies that the screens look up. The members are public and bound as shared
// pointers, so a test can still change the fake provider or the state after the injector has been
// built.
class TutorialsTestModule : public pf::InjectorModule {
public:
    std::shared_ptr<qvtest::FakeTutorialsProvider> provider = std::make_shared<qvtest::FakeTutorialsProvider>();
    std::shared_ptr<QVTutorialState> state = std::make_shared<QVTutorialState>();
    // Null until SetUp fills it, because it needs the test's own storage. That must happen before
    // the injector is built from this module, or configure() could bind a null pointer.
    std::shared_ptr<QVUnseenTutorialsProvider> unseen;
    void configure() override {
        bind<QVTutorialsProvider>(std::static_pointer_cast<QVTutorialsProvider>(provider));
        bind<QVTutorialState>(state);
        bind<QVUnseenTutorialsProvider>(unseen);
    }
};

}  // namespace QVTutorialScreensTests_
}  // namespace

using namespace QVTutorialScreensTests_;

// Gives each test a window, a host screen and fresh tutorial dependencies. A test either calls
// showHost() or builds its own stack; in the second case it has to store the stack in navigation_,
// because topTutorial() decides by that member where to look.
class QVTutorialScreensTest : public qvtest::UITest {
protected:
    void SetUp() override {
        // A copy by value, so a later change to the current profile cannot reach the saved one.
        saved_ = *pf::DeviceProfile::current();
        QVMenuRegisterClasses();
        QVTutorialsRegisterClasses();
        module_ = std::make_shared<TutorialsTestModule>();
        // The seen keys go into this test's temporary store, so what one test marks as seen does
        // not change the counts of another.
        module_->unseen = std::make_shared<QVUnseenTutorialsProvider>(store_.storage);
        // Has to be read before the next statement replaces the default injector; TearDown needs
        // it to undo the swap.
        previous_ = pf::Injector::defaultInjector();
        pf::Injector::setDefaultInjector(
            std::make_shared<pf::Injector>(std::vector<std::shared_ptr<pf::InjectorModule>>{module_}));
        log_ = std::make_shared<EventLog>();
        QVEventBus::instance()->observeClass(&QVScreenEvent::staticClass(), log_, "onScreen:", &EventLog::onScreen);
        QVEventBus::instance()->observeClass(&QVButtonPressedEvent::staticClass(), log_, "onButton:", &EventLog::onButton);
        window_ = pf::Window::make();
        window_->makeKeyAndVisible();
        // Later numbers are worked from this width of 375: half of it is 187.5 for a bottom
        // button, and a catalogue box of 305 leaves 35 on each side.
        window_->setFrame(pf::Rect::make(0, 0, 375, 667));
        host_ = std::make_shared<HostScreen>();
    }
    // The log leaves the shared bus first. The references to the host and window and the base
    // class's own clean-up follow while the test's injector is still the default, so code that
    // runs as screens go away still finds these dependencies. The earlier injector and profile
    // return last.
    void TearDown() override {
        QVEventBus::instance()->removeObserverForClass(log_.get(), nullptr);
        host_.reset();
        window_.reset();
        qvtest::UITest::TearDown();
        pf::Injector::setDefaultInjector(previous_);
        pf::DeviceProfile::setCurrent(saved_);
    }
    // The host alone, or as the root of a navigation stack.
    void showHost(bool inNavigation) {
        // Only this branch sets navigation_, and nothing clears it on the other one. A test that
        // shows hosts in turn must reset it itself before a modal pass.
        if (inNavigation) {
            navigation_ = pf::NavigationController::make(host_);
            window_->setRootViewController(navigation_);
        } else {
            window_->setRootViewController(host_);
        }
        settle();
    }
    // Advances in 20 steps of 0.1, 2 in all, instead of one jump, so that work set off by one step
    // can go on in the following ones, such as a load that ends in an alert being presented.
    void settle() {
        for (int i = 0; i < 20; ++i) advance(0.1);
    }
    // Looks at the top of the stack if there is one, otherwise at what the host presents. The cast
    // gives null both when nothing is there and when it is another kind of screen, so null reads
    // as "no tutorial shown".
    std::shared_ptr<QVTutorialViewController> topTutorial() const {
        if (navigation_) return std::dynamic_pointer_cast<QVTutorialViewController>(navigation_->topViewController());
        return std::dynamic_pointer_cast<QVTutorialViewController>(host_->presentedViewController());
    }

    pf::DeviceProfile saved_;
    // Declared before module_ and therefore destroyed after it, so the storage outlasts the
    // fixture's hold on the provider built on it.
    qvtest::TemporaryStore store_;
    std::shared_ptr<TutorialsTestModule> module_;
    std::shared_ptr<pf::Injector> previous_;
    std::shared_ptr<EventLog> log_;
    std::shared_ptr<pf::Window> window_;
    std::shared_ptr<HostScreen> host_;
    std::shared_ptr<pf::NavigationController> navigation_;
};

// Every close request of the tutorial screen, pushed and presented: the callbacks in order and what
// the presenter leaves in the tutorial state.
TEST_F(QVTutorialScreensTest, PresenterCallbacksAndStateWritesFollowTheTables) {
    struct Case {
        const char* name;
        bool inNavigation;
        // Also picks the tutorial: when true, the one already active in the state is opened again;
        // when false, a new one is opened over an empty state.
        bool tutorialModeBefore;
        // A member pointer, so one loop can run each closing route through the same checks.
        void (QVTutorialViewController::*action)();
        // Whether a tutorial is still active after closing: practising and continuing keep one,
        // discarding and dismissing leave none.
        bool activeAfter;
    };
    // Two rows traced: "practice, modal" starts with no tutorial and slide 0 and ends with "k"
    // active at slide 2; "dismiss, pushed" starts with "before" active at slide 1 and ends with no
    // tutorial and slide 0.
    const Case cases[] = {
        {"practice, pushed", true, false, &QVTutorialViewController::practiceNowPressed, true},
        {"practice, modal", false, false, &QVTutorialViewController::practiceNowPressed, true},
        {"discard, modal", false, false, &QVTutorialViewController::introTopBarViewDiscardButtonPressed, false},
        {"continue, modal", false, true, &QVTutorialViewController::continueEditingPressed, true},
        {"dismiss, pushed", true, true, &QVTutorialViewController::dismissTutorialPressed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a modal case after a pushed one would have topTutorial() search the old
        // stack. The host is replaced too, so no case inherits a controller that another one has
        // shown.
        navigation_.reset();
        host_ = std::make_shared<HostScreen>();
        showHost(c.inNavigation);
        auto before = qvtest::makeTutorial("before", 3);
        module_->state->setActiveTutorial(c.tutorialModeBefore ? before : nullptr);
        // The stored slide starts at 1 or 0 while the tutorial opens at 2, so finding 2 afterwards
        // proves that the presenter wrote it.
        module_->state->setCurrentSlideIndex(c.tutorialModeBefore ? 1 : 0);
        auto presenter = QVTutorialPresenter::make(host_);
        auto log = std::make_shared<PresenterLog>();
        presenter->setDelegate(log);
        auto tutorial = c.tutorialModeBefore ? before : qvtest::makeTutorial("k", 5);
        presenter->presentTutorial(tutorial, 2, c.tutorialModeBefore, true);
        // Checked before any time passes: for a push, both callbacks come within the call itself.
        // A modal presentation is held to the same pair only after settle().
        if (c.inNavigation) { EXPECT_EQ(log->calls, (std::vector<std::string>{"willPresent", "didPresent"})) << "at once"; }
        // A second request while one is shown changes nothing.
        presenter->presentTutorial(qvtest::makeTutorial("other"), 0, false, true);
        settle();
        EXPECT_EQ(log->calls, (std::vector<std::string>{"willPresent", "didPresent"}));
        auto screen = topTutorial();
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->tutorial()->key, tutorial->key);
        EXPECT_EQ(presenter->presentedSlideIndex(), 2u);
        // A modal screen needs its own way out, so it has the top bar; a pushed one does without.
        // bool() turns the pointer into a flag that can be compared with the case.
        EXPECT_EQ(bool(screen->topBarView()), !c.inNavigation);
        ((*screen).*(c.action))();
        // The presenter is free for a new request as soon as the handler returns. The callbacks
        // and the removal of the screen are checked only after settle(), since they may wait for
        // the animation.
        EXPECT_FALSE(presenter->isTutorialPresented()) << "idle at once";
        settle();
        EXPECT_EQ(log->calls, (std::vector<std::string>{"willPresent", "didPresent", "shouldAnimate", "willDismiss",
                                                        "didDismiss"}));
        EXPECT_FALSE(topTutorial());
        EXPECT_EQ(bool(module_->state->activeTutorial()), c.activeAfter);
        if (c.activeAfter) {
            EXPECT_EQ(module_->state->activeTutorial()->key, tutorial->key);
            EXPECT_EQ(module_->state->currentSlideIndex(), 2u) << "the visible slide, written after the tutorial";
        } else {
            // Leaving tutorial mode also puts the stored slide back to 0, so no index from the
            // closed tutorial lingers for the next one.
            EXPECT_EQ(module_->state->currentSlideIndex(), 0u);
        }
    }
}

// Leaves a pushed tutorial by the back button instead of a closing button. This route brings no
// dismissal callbacks and no state write, yet the presenter must notice that its screen is gone,
// or it would turn down the next request as a second one.
TEST_F(QVTutorialScreensTest, APushedTutorialLeftByItsBackButtonLeavesThePresenterIdle) {
    auto root = pf::ViewController::make();
    navigation_ = pf::NavigationController::make(root);
    // The host sits above a separate root, so going back from the tutorial uncovers the host and
    // not the bottom of the stack.
    navigation_->pushViewController(host_, false);
    window_->setRootViewController(navigation_);
    settle();
    auto presenter = QVTutorialPresenter::make(host_);
    auto log = std::make_shared<PresenterLog>();
    presenter->setDelegate(log);
    presenter->presentTutorial(qvtest::makeTutorial("k"), 0, false, false);
    settle();
    auto screen = topTutorial();
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->topBarView()) << "a back button instead";
    ASSERT_TRUE(screen->navigationItem()->leftBarButtonItem());
    screen->backPressed();
    // Drops the test's own reference, which would otherwise keep the screen alive while the
    // presenter is asked whether it still shows one.
    screen.reset();
    settle();
    EXPECT_FALSE(presenter->isTutorialPresented());
    EXPECT_EQ(log->calls, (std::vector<std::string>{"willPresent", "didPresent"}));
    EXPECT_FALSE(module_->state->activeTutorial());
    EXPECT_EQ(log_->buttons.back(), "Back");
}

// Opens a five-slide tutorial at index 3. Slides count from 0, so this is the fourth, with a
// neighbour on each side for the scroll check further down.
TEST_F(QVTutorialScreensTest, TheTutorialScreenLoadsItsPicturesThenPagesFromTheOpeningSlide) {
    showHost(false);
    auto tutorial = qvtest::makeTutorial("k", 5);
    // Made without a presenter, so the test sets the opening slide itself, and does so before the
    // screen is presented.
    auto screen = std::make_shared<QVTutorialViewController>(tutorial, false);
    screen->setVisibleSlideIndex(3);
    host_->presentViewController(screen, false);
    runLoop();
    settle();
    // One request covers the whole tutorial instead of one per slide. The pages are built from its
    // result, which is why they are looked at only after settle().
    ASSERT_EQ(module_->provider->pictureRequests.size(), 1u);
    EXPECT_EQ(module_->provider->pictureRequests[0].size(), 6u) << "the thumbnail and five slide pictures";
    ASSERT_TRUE(screen->pageViewController());
    EXPECT_EQ(screen->pageViewController()->pageIndex(), 3u);
    EXPECT_EQ(screen->pageControl()->currentPage(), 3);
    // Progress 1 stands for a slide fully in view. Its slideshow plays then and, as the
    // half-scrolled check below shows, no longer at 0.5.
    EXPECT_DOUBLE_EQ(screen->screenControllers()[3]->transitionProgress(), 1);
    EXPECT_TRUE(screen->screenControllers()[3]->isSlideshowPlaying());
    // The log mixes events of the tutorial with those of its slides, so the slide keys are
    // filtered out first. The first of them must be the opening slide: a screen that started at
    // slide 0 and then jumped to 3 would fail here.
    std::vector<std::string> slides;
    for (const auto& key : log_->screens)
        if (key.find(".Slide") != std::string::npos) slides.push_back(key);
    ASSERT_FALSE(slides.empty());
    EXPECT_EQ(slides.front(), "Tutorial.k.Slide 3");
    EXPECT_NE(std::find(log_->screens.begin(), log_->screens.end(), "Tutorial.k"), log_->screens.end());
    EXPECT_EQ(module_->unseen->seenTutorialsKeys().size(), 1u) << "the tutorial is seen";

    // Halfway to the next page: the current and next slides share the progress, the one before keeps 0.
    screen->screenControllers()[2]->setTransitionProgress(0);
    // The fraction counts from the current page: at 0.5 on page 3, slides 3 and 4 both get 0.5.
    // Slide 2 was set to 0 just before, so a scroll that also wrote to the previous slide would
    // show.
    screen->pageViewControllerDidScrollWithFraction(*screen->pageViewController(), 0.5);
    EXPECT_DOUBLE_EQ(screen->screenControllers()[3]->transitionProgress(), 0.5);
    EXPECT_DOUBLE_EQ(screen->screenControllers()[4]->transitionProgress(), 0.5);
    EXPECT_DOUBLE_EQ(screen->screenControllers()[2]->transitionProgress(), 0);
    EXPECT_FALSE(screen->screenControllers()[3]->isSlideshowPlaying());
    // The intro view fades with the progress, so half the way gives half the alpha. The tiny
    // tolerance only absorbs floating-point error.
    EXPECT_NEAR(screen->screenControllers()[3]->introScreenView()->alpha(), 0.5, 1e-12);

    // Outside tutorial mode: Practice Now across the bottom, no redirection; the mode's buttons hidden.
    EXPECT_EQ(screen->practiceNowButton()->alpha(), 1);
    EXPECT_EQ(screen->dismissTutorialButton()->alpha(), 0);
    EXPECT_EQ(screen->continueEditingButton()->alpha(), 0);
    EXPECT_FALSE(screen->redirectionButton());
    // Nothing shares the bottom row here, so the button has the full 375; a redirection button
    // would take half of it.
    EXPECT_NEAR(screen->practiceNowButton()->frame().width(), 375, 0.5);
    EXPECT_FALSE(screen->topBarView()->discardButtonHidden());
    EXPECT_FALSE(screen->isBlurEffectActive()) << "a phone shows the gradient";
    // A slide's picture that the dictionary lacks leaves an empty slide, not a failure.
    auto slide = std::make_shared<QVTutorialSlideViewController>(tutorial->slides[0], QVTutorialImages{});
    (void)slide->view();
    // The picture dictionary is empty, yet the count is 1 and not 0, so the slideshow keeps one
    // blank page to show.
    EXPECT_EQ(slide->slideshowViewNumberOfSlides(*slide->slideshowView()), 1u);
}

// Shows the same tutorial outside and then inside tutorial mode, with a redirection registered for
// it. The mode swaps the buttons by alpha and does not remove them, so their frames can be checked
// in both passes.
TEST_F(QVTutorialScreensTest, TutorialModeAndRedirectionChangeTheButtons) {
    showHost(false);
    auto tutorial = qvtest::makeTutorial("Wild & Wacky", 2);
    // Looked up by the tutorial's key, so the two strings have to match exactly, spaces and
    // ampersand included; with no match there is no redirection button to test.
    auto redirections = std::make_shared<QVRedirectionInfoProvider>(std::map<std::string, QVRedirectionInfo>{
        {"Wild & Wacky", {"Opaltone2", "Opaltone 2 (Free)", "abc1234", "no-such-item"}}});
    for (bool mode : {false, true}) {
        SCOPED_TRACE(mode);
        auto screen = std::make_shared<QVTutorialViewController>(tutorial, mode, nullptr, nullptr, redirections);
        host_->presentViewController(screen, false);
        settle();
        ASSERT_TRUE(screen->redirectionButton());
        EXPECT_EQ(screen->topBarView()->discardButtonHidden(), mode);
        EXPECT_EQ(screen->redirectionButton()->alpha(), mode ? 0 : 1);
        EXPECT_EQ(screen->practiceNowButton()->alpha(), mode ? 0 : 1);
        EXPECT_EQ(screen->continueEditingButton()->alpha(), mode ? 1 : 0);
        // Two buttons share 375, so each is 187.5 wide and the second one starts at 187.5. The
        // tolerance of 0.5 leaves room for rounding to whole points.
        EXPECT_NEAR(screen->redirectionButton()->frame().width(), 187.5, 0.5);
        EXPECT_NEAR(screen->practiceNowButton()->frame().minX(), 187.5, 0.5) << "on the right half";
        if (!mode) {
            // An item the store does not know fails the load: the redirection alert, the screen stays.
            screen->redirectPressed();
            settle();
            auto alert = std::dynamic_pointer_cast<QVAlertViewController>(screen->presentedViewController());
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->model()->key(), "App Store Redirection Error");
            // The posted key is "redirect" followed by the first field of the redirection entry.
            EXPECT_EQ(log_->buttons.back(), "redirectOpaltone2");
            // The alert is closed first and then, after the branch, the screen that presented it,
            // so the next pass finds the host free to present again.
            screen->dismissViewController(false);
            settle();
        }
        host_->dismissViewController(false);
        settle();
    }
}

// One missing picture, here on the last slide, must keep the whole tutorial from opening. The
// check runs in a stack and modally, because the screen is removed in a different way in each.
TEST_F(QVTutorialScreensTest, FailedPicturesAlertAndTheAlertLeavesTheScreen) {
    for (bool inNavigation : {true, false}) {
        SCOPED_TRACE(inNavigation);
        // The pushed pass comes first, so its stack must be dropped before the modal pass calls
        // topTutorial().
        navigation_.reset();
        host_ = std::make_shared<HostScreen>();
        showHost(inNavigation);
        auto tutorial = qvtest::makeTutorial("k", 2);
        // Matched by the full address string. The assignment replaces the list, so a failure from
        // the earlier pass does not carry over.
        module_->provider->failingPictures = {tutorial->slides[1].images[0].image->absoluteString()};
        auto presenter = QVTutorialPresenter::make(host_);
        presenter->presentTutorial(tutorial, 0, true, false);
        settle();
        auto screen = topTutorial();
        ASSERT_TRUE(screen);
        EXPECT_FALSE(screen->pageViewController()) << "no pages without every picture";
        // A pushed screen presents from the root of its containers, as the platform does.
        auto alert = std::dynamic_pointer_cast<QVAlertViewController>(
            (inNavigation ? navigation_->presentedViewController() : screen->presentedViewController()));
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->model()->key(), "remote resource downloading failed");
        // Calls the handler as a tap would, which also runs what the alert was told to do for that
        // button, here leaving the tutorial.
        alert->alertViewDidTapButton(*alert->alertView(), QVAlertButtonTop);
        settle();
        EXPECT_FALSE(topTutorial());
        // Outside a stack the presenter closed it, keeping tutorial mode as it was (on).
        if (!inNavigation) { EXPECT_EQ(module_->state->activeTutorial()->key, "k"); }
    }
}

// The behaviour object ties the state bar to the tutorial state: an active tutorial shows the bar
// item, pressing it reopens the tutorial at the stored slide, and dismissing the tutorial empties
// the state, which hides the item again.
TEST_F(QVTutorialScreensTest, TheModeBehaviourShowsTheButtonAndReopensAtTheStoredSlide) {
    showHost(false);
    auto bar = QVStateBarView::make(pf::Rect::make(0, 0, 375, 44), std::nullopt, QVStateBarGroupTutorial);
    auto tutorial = qvtest::makeTutorial("k", 5);
    // The state is filled before the behaviour exists, so the item can only become visible if the
    // behaviour reads the current state and does not just wait for a change.
    module_->state->setActiveTutorial(tutorial);
    module_->state->setCurrentSlideIndex(3);
    auto behavior = QVTutorialModeBehavior::make(host_);
    behavior->setTutorialBar(bar);
    bar->setDelegate(behavior);
    EXPECT_FALSE(bar->isItemHidden(QVStateBarItemTutorial)) << "shown from the state as it is";
    // Each of these two calls differs from the one that opens the tutorial in a single respect:
    // the first has another item, the second another phase of the touch.
    behavior->stateBarViewItemPressed(*bar, QVStateBarItemUndo);
    behavior->stateBarViewItemTouchedDown(*bar, QVStateBarItemTutorial);
    settle();
    EXPECT_FALSE(host_->presentedViewController()) << "other items and touches do nothing";
    behavior->stateBarViewItemPressed(*bar, QVStateBarItemTutorial);
    settle();
    auto screen = topTutorial();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->isTutorialModeActive());
    EXPECT_EQ(screen->visibleSlideIndex(), 3u);
    EXPECT_EQ(screen->continueEditingButton()->alpha(), 1);
    // Pressed again while the tutorial is open. Comparing pointers tells the same screen from a
    // second one with equal content.
    behavior->stateBarViewItemPressed(*bar, QVStateBarItemTutorial);
    settle();
    EXPECT_EQ(topTutorial(), screen) << "one tutorial at a time";
    screen->dismissTutorialPressed();
    settle();
    EXPECT_FALSE(module_->state->activeTutorial());
    EXPECT_TRUE(bar->isItemHidden(QVStateBarItemTutorial));
}

// Three of five tutorials start as seen. Opening the catalogue must mark the rest, turn several
// failed thumbnails into a single alert, and still let a tutorial be opened.
TEST_F(QVTutorialScreensTest, TheCatalogMarksAllSeenAndAlertsOncePerScreen) {
    module_->provider->catalog = qvtest::makeCatalog({"a", "b", "c", "d", "e"});
    // The order matters: a, b and c are first recorded as seen, then all five become the recent
    // ones, which leaves d and e, hence the 2 checked next.
    module_->unseen->bootstrapSeenTutorialsIfNeeded(qvtest::makeCatalog({"a", "b", "c"}));
    module_->unseen->updateRecentTutorials(module_->provider->catalog);
    ASSERT_EQ(module_->unseen->unseenTutorialsCount(), 2u);
    // Three thumbnails fail one after the other.
    for (const auto& key : {"a", "b", "c"})
        module_->provider->failingPictures.push_back(module_->provider->catalog->tutorialWithKey(key)->thumbnail->absoluteString());
    auto root = pf::ViewController::make();
    navigation_ = pf::NavigationController::make(root);
    window_->setRootViewController(navigation_);
    settle();
    auto catalog = std::make_shared<QVTutorialsCatalogViewController>();
    navigation_->pushViewController(catalog, false);
    settle();
    // A single entry, so the catalogue was requested once and in one language.
    EXPECT_EQ(module_->provider->languages, std::vector<std::string>{"en"});
    EXPECT_EQ(catalog->numberOfTutorials(), 5u);
    EXPECT_EQ(module_->unseen->unseenTutorialsCount(), 0u) << "browsing marks every tutorial seen";
    EXPECT_TRUE(catalog->navigationItem()->leftBarButtonItem()) << "below the root: a back button";
    EXPECT_TRUE(catalog->displayedFailedToLoadResourcesAlert());
    // Presented from the root of the catalog's containers.
    auto alert = std::dynamic_pointer_cast<QVAlertViewController>(navigation_->presentedViewController());
    ASSERT_TRUE(alert) << "one alert";
    // The second and third failure must not put alerts of their own on top of the first.
    EXPECT_FALSE(alert->presentedViewController());
    // The boxes: one per row, centred, at the worked size of a 375-point column.
    const auto box = catalog->tutorialsCatalogView()->boxSize();
    // The box and both margins fill the column: 305 + 2 × 35 = 375.
    EXPECT_NEAR(box.width, 305, 1e-9);
    EXPECT_NEAR(catalog->tutorialsCatalogView()->sideMargin(), 35, 1e-9);

    // A tap posts the tutorial's key and pushes it at its first slide, outside tutorial mode.
    alert->alertViewDidTapButton(*alert->alertView(), QVAlertButtonTop);
    settle();
    // Indices count from 0, so 3 is "d", whose thumbnail is not among the failing ones.
    catalog->tutorialsCatalogViewDidSelectTutorialAtIndex(*catalog->tutorialsCatalogView(), 3);
    settle();
    EXPECT_EQ(log_->buttons.back(), "d");
    auto screen = topTutorial();
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->isTutorialModeActive());
    EXPECT_EQ(screen->visibleSlideIndex(), 0u);
}

// Without a catalogue there is nothing to browse, so this alert's button also takes the screen off
// the stack. After failed thumbnails, as in the test before, the same button leaves the catalogue
// in place.
TEST_F(QVTutorialScreensTest, AFailedCatalogAlertsAndItsButtonPopsTheScreen) {
    module_->provider->catalogError = qv_errorWithCode(QVErrorCodeLoadingFailed, std::string("offline"));
    auto root = pf::ViewController::make();
    navigation_ = pf::NavigationController::make(root);
    window_->setRootViewController(navigation_);
    settle();
    auto catalog = std::make_shared<QVTutorialsCatalogViewController>();
    navigation_->pushViewController(catalog, false);
    settle();
    auto alert = std::dynamic_pointer_cast<QVAlertViewController>(navigation_->presentedViewController());
    ASSERT_TRUE(alert);
    alert->alertViewDidTapButton(*alert->alertView(), QVAlertButtonTop);
    settle();
    EXPECT_EQ(navigation_->topViewController(), root);
}

namespace {
namespace QVTutorialScreensTests_StorePages_ {

// The shipped store pages a tutorial's store button opens, edited by hand: a page cut short comes
// back as an error naming its file and where the reader stopped, one that is not an object says
// so, and a whole one still reads.
TEST(QVTutorialStorePageTest, ADamagedShippedStorePageIsAnErrorNamingItsFile) {
    // Read before any override is set, so it is the real bundle that each case copies from.
    const auto shipped = pf::Bundle::main().path();
    std::string whole;
    {
        // Binary mode keeps the bytes as they are, so the "whole" case writes back exactly what
        // was shipped.
        std::ifstream in(shipped / "StorePages" / "opaltone-2.json", std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), {});
    }
    // A file that could not be opened would leave an empty string and make the cut case
    // meaningless, so the test stops here.
    ASSERT_GT(whole.size(), 40u);
    struct Case {
        const char* name;
        std::string contents;
        std::vector<std::string> said;  // what the error's words hold; empty: the page reads
    };
    // The two damaged pages fail at different stages: half an object does not parse, so the error
    // tells a position, while "[1, 2]" parses but has the wrong type.
    const std::vector<Case> cases = {
        {"cut in half", whole.substr(0, whole.size() / 2), {"opaltone-2.json", "line"}},
        {"not an object", "[1, 2]", {"opaltone-2.json", "is not an object"}},
        {"whole", whole, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qvtest::TemporaryDirectory bundle{"quarvel-store-pages"};
        // Rebuilds the bundle from links, except for StorePages, which becomes a real folder.
        // Writing the damaged page through a link would change the shipped file itself.
        for (const auto& entry : std::filesystem::directory_iterator(shipped))
            if (entry.path().filename() != "StorePages")
                std::filesystem::create_symlink(entry.path(), bundle.path() / entry.path().filename());
        std::filesystem::create_directories(bundle.path() / "StorePages");
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the page is loaded.
        std::ofstream(bundle.path() / "StorePages" / "opaltone-2.json", std::ios::binary) << c.contents;
        pf::Bundle::setMainPathOverride(bundle.path());
        // Stays empty until the callback runs, which keeps "no answer" apart from an answer that
        // is an error.
        std::optional<pf::Result<pf::StoreProductPage>> page;
        qv_loadStoreProductPage("opaltone-2", "", "", [&](pf::Result<pf::StoreProductPage> loaded) {
            page = std::move(loaded);
        });
        // Runs the main loop until the callback has filled the page, or gives up at the limit of
        // 10, so a lost answer fails the test and does not hang it.
        const bool answered = pf::RunLoop::main()->runUntil([&] { return page.has_value(); }, 10);
        // Undone before the first assertion: a failing ASSERT returns at once and would leave
        // later tests with the path of a deleted folder.
        pf::Bundle::setMainPathOverride(std::nullopt);
        ASSERT_TRUE(answered) << "the page never comes back";
        if (c.said.empty()) {
            ASSERT_TRUE(page->ok()) << qv_errorCauseDescription(page->error());
            EXPECT_EQ(page->value().name, "Opaltone 2");
            continue;
        }
        ASSERT_FALSE(page->ok());
        const std::string words = qv_errorCauseDescription(page->error());
        for (const auto& part : c.said) EXPECT_NE(words.find(part), std::string::npos) << words;
    }
}

}  // namespace QVTutorialScreensTests_StorePages_
}  // namespace
