#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include <memory>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVGLContext.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/features/compose/QVComposeFeatureClasses.h"
#include "app/features/compose/QVMixerViewController.h"
#include "app/features/tone/QVClarityViewController.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVVisibilityChangedEvent.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/help/drawer/QVHelpDrawerBehavior.h"
#include "app/help/drawer/QVHelpDrawerViewController.h"
#include "app/help/resources/QVHelpRemoteResourcesProvider.h"
#include "app/help/views/QVHelpViewController.h"
#include "app/help/views/QVHelpCells.h"
#include "app/feature/behaviors/QVDrawerMutexBehavior.h"
#include "app/library/drawer/QVPhotoDrawerBehavior.h"
#include "app/library/drawer/QVDrawerView.h"
#include "app/library/drawer/QVPhotoDrawerViewController.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/launch/QVHeadlessRun.h"
#include "app/shell/pane/QVMainMenuContainerView.h"
#include "app/shell/pane/QVMainMenuTableView.h"
#include "app/shell/root/QVWindow.h"
#include "app/shell/screen/QVMainViewController.h"
#include "app/storage/database/QVStorageKeys.h"
#include "app/storage/database/QVStorageManager.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RoadTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolbarTestSupport.h"

namespace {
namespace QVHelpDrawerRoadTest_ {

constexpr double kSettleSeconds = 30;
constexpr long kImageSection = 1;  // the features pane's Adjust, Clarity, Target
constexpr long kClarityRow = 1;
constexpr long kToolsSection = 3;  // Heal, Reshape, Mixer
constexpr long kMixerRow = 2;

// Records the help visibility events the screen posts.
class HelpEvents : public pf::Object {
    PF_CLASS(HelpEvents, pf::Object)
public:
    void handle(const std::shared_ptr<QVVisibilityChangedEvent>& event) {
        if (event->item() == QVVisibilityChangedEvent::Help || event->item() == QVVisibilityChangedEvent::HelpFirstUse)
            log.push_back((event->item() == QVVisibilityChangedEvent::HelpFirstUse ? std::string("first use ")
                                                                                     : std::string("help ")) +
                          (event->state() == QVVisibilityChangedEvent::Shown ? "shown" : "hidden"));
    }
    std::vector<std::string> log;
};

// The road a user walks on the help drawer of Clarity in the launched application: the drawer
// opens by itself on the first entrance after the prefetch, its clip plays while it is nearest
// the middle and pauses for the slideshow, the handle closes it, the help button opens it on the
// tool's section, a drag from the top bar pulls it, a photo-drawer drag on the Mixer disables
// it while it runs, and a second entrance leaves it closed.
class QVHelpDrawerRoadTest : public qvtest::ApplicationRoadTest {
protected:
    void SetUp() override {
        QVFeatureRegisterClasses();
        QVToneFeaturesRegisterClasses();
        QVComposeFeaturesRegisterClasses();
        qvtest::ApplicationRoadTest::SetUp();
        // As for a person at the window: help opens by itself at a feature's first entrance.
        QVHelpDrawerBehavior::setOpensOnFirstEntrance(true);
    }
    void TearDown() override {
        QVHelpDrawerBehavior::setOpensOnFirstEntrance(false);
        QVEventBus::removeObserver(events.get(), nullptr);
        qvtest::ApplicationRoadTest::TearDown();
    }
    template <class Screen>
    std::shared_ptr<Screen> openFeature(long section, long row) {
        // Up and at rest: a help drawer that opens on the entrance has opened by then.
        return openFeatureRow<Screen>(*touches, section, row, kSettleSeconds);
    }
    std::shared_ptr<QVClarityViewController> openClarity() {
        return openFeature<QVClarityViewController>(kImageSection, kClarityRow);
    }
    template <class Cell>
    std::shared_ptr<Cell> visibleCell(const QVHelpView& view) {
        for (const auto& cell : view.collectionView()->visibleCells())
            if (auto found = std::dynamic_pointer_cast<Cell>(cell)) return found;
        return nullptr;
    }

    std::unique_ptr<pf::TouchSynthesizer> touches;
    std::shared_ptr<HelpEvents> events = std::make_shared<HelpEvents>();
};

TEST_F(QVHelpDrawerRoadTest, ClarityShowsItsHelpOnceAndFromTheTopBar) {
    launch();
    auto opened = QVHeadlessRun::openPhoto(*delegate, qvtest::fixturePath("photos/building.jpg"));
    ASSERT_TRUE(opened.ok());
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kSettleSeconds, *opened).ok());
    touches = std::make_unique<pf::TouchSynthesizer>(delegate->window());
    auto storage = pf::Injector::defaultInjector()->get<QVStorageManager>();
    ASSERT_TRUE(pf::RunLoop::main()->runUntil(
        [&] { return storage->objectForKeyedSubscript(qv_keyForPrefetchedHelpResources()).boolValue(); }, kSettleSeconds))
        << "the help media are prefetched at launch";
    QVEventBus::instance()->observeClass(&QVVisibilityChangedEvent::staticClass(), events, "handle:", &HelpEvents::handle);

    // 1. The first entrance opens the drawer by itself, on the first section. The box nearest the
    // drawer's middle may play as it opens (the overview's text is a few lines tall), so the
    // screen is waited for until its entrance has ended and the drawer rests open.
    qvtest::tapFeatureRow(*main(), *touches, kImageSection, kClarityRow, kSettleSeconds);
    std::shared_ptr<QVClarityViewController> screen;
    ASSERT_TRUE(pf::RunLoop::main()->runUntil(
        [&] {
            screen = qvtest::featureScreenUp<QVClarityViewController>(*delegate);
            return screen && !screen->transitionCoordinator() && screen->helpDrawerBehavior() &&
                   screen->helpDrawerBehavior()->isHelpVisible() && !screen->helpDrawerBehavior()->isAnimating() &&
                   pf::DynamicAnimator::runningCount() == 0 && pf::ScrollView::movingCount() == 0;
        },
        kSettleSeconds))
        << "the Clarity row brings its screen up with the help drawer open";
    auto behavior = screen->helpDrawerBehavior();
    ASSERT_TRUE(behavior);
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return behavior->isHelpVisible() && !behavior->isAnimating(); },
                                              kSettleSeconds));
    // The behaviour's fade of the top bar is over before the drawer has slid open, and a sliding
    // drawer takes no touches: the drawer is open once a finger on its handle would land there
    // and the handle stays put.
    auto drawerView = behavior->helpDrawerViewController()->helpDrawerView();
    ASSERT_TRUE(qvtest::waitUntilInPlaceUnderTheFinger(*drawerView->handleView(), std::nullopt, kSettleSeconds))
        << "the drawer slides open";
    EXPECT_EQ(events->log, std::vector<std::string>{"first use shown"});
    EXPECT_FALSE(behavior->helpDrawerViewController()->helpTopic());
    EXPECT_EQ(screen->topBar()->delegate(), behavior);
    EXPECT_EQ(screen->topBar()->acceptAlpha(), 0);
    const pf::Value shown = storage->objectForKeyedSubscript(qv_keyForHelpDrawer());
    ASSERT_TRUE(shown.asDictionary());
    EXPECT_TRUE(shown.asDictionary()->get(pf::Value(screen->model()->key())).boolValue());
    auto content = behavior->helpDrawerViewController()->helpViewController();
    ASSERT_TRUE(content);
    auto helpView = content->helpView();
    pf::RenderServer::shared().renderFrame();
    qvtest::saveScreenshot(delegate->window()->renderImage().value()->mat(), "help-drawer-clarity");

    // 2. Scrolled until the clip is nearest the middle, its pictures advance; the slideshow
    // nearest pauses it.
    auto document = content->helpDocument();
    ASSERT_TRUE(document);
    // The first item of a kind in a section, as near the help's middle as it scrolls.
    auto centreFirst = [&](long section, auto isOfKind) {
        const auto& items = document->sections.at(static_cast<std::size_t>(section))->items;
        const auto found = std::find_if(items.begin(), items.end(), isOfKind);
        ASSERT_NE(found, items.end());
        const auto placed = helpView->collectionView()->layoutAttributesForItemAtIndexPath(
            pf::IndexPath{section, static_cast<long>(found - items.begin())});
        ASSERT_TRUE(placed);
        auto collection = helpView->collectionView();
        helpView->showSection(section, false);
        const double y = placed->frame.midY() - collection->bounds().height() / 2;
        collection->setContentOffset(
            {0, std::clamp(y, collection->minimumContentOffset().y, collection->maximumContentOffset().y)});
    };
    centreFirst(2, [](const auto& item) { return std::dynamic_pointer_cast<QVHelpVideoItem>(item) != nullptr; });
    ASSERT_TRUE(pf::RunLoop::main()->runUntil(
        [&] {
            auto clip = visibleCell<QVHelpVideoCell>(*helpView);
            return clip && clip->videoView()->player() && clip->videoView()->player()->isPlaying();
        },
        kSettleSeconds));
    auto clip = visibleCell<QVHelpVideoCell>(*helpView);
    EXPECT_EQ(helpView->cellAtCenterOfAttention(), clip);
    const double before = clip->videoView()->player()->currentTime();
    EXPECT_TRUE(pf::RunLoop::main()->runUntil(
        [&] { return clip->videoView()->player()->currentTime() > before; }, kSettleSeconds))
        << "the clip's pictures advance";
    centreFirst(0, [](const auto& item) { return std::dynamic_pointer_cast<QVHelpSlideshowItem>(item) != nullptr; });
    EXPECT_TRUE(pf::RunLoop::main()->runUntil(
        [&] {
            return std::dynamic_pointer_cast<QVHelpSlideshowCell>(helpView->cellAtCenterOfAttention()) &&
                   !clip->videoView()->player()->isPlaying();
        },
        kSettleSeconds))
        << "the slideshow nearest the middle pauses the clip";

    // 3. The handle closes it; the content goes once the slide has finished, and its clip's
    // player (and the display link that paces it) with it.
    std::weak_ptr<pf::VideoPlayer> clipPlayer = clip->videoView()->player();
    clip.reset();
    content.reset();
    helpView.reset();
    ASSERT_TRUE(qvtest::waitUntilInPlaceUnderTheFinger(*drawerView->handleView(), std::nullopt, kSettleSeconds));
    qvtest::tapView(*touches, *drawerView->handleView(), std::nullopt, 0);
    ASSERT_TRUE(pf::RunLoop::main()->runUntil(
        [&] {
            return !behavior->isHelpVisible() && !behavior->isAnimating() &&
                   !behavior->helpDrawerViewController()->helpViewController() && !clipPlayer.lock();
        },
        kSettleSeconds))
        << "the handle closes the drawer and its content goes";
    EXPECT_FALSE(clipPlayer.lock()) << "the closed drawer's clip player lives on";
    EXPECT_EQ(screen->topBar()->delegate(), screen);
    EXPECT_EQ(events->log.back(), "help hidden");

    // 4. With a tool selected, the top bar's help area opens it on the tools.
    qvtest::chooseToolbarItems(*screen, *touches, {"Adjust", "Adjust.Clarity"}, kSettleSeconds);
    ASSERT_FALSE(HasFatalFailure());
    // The finger goes down once the screen is at rest and the help button is what it would touch.
    const auto helpButton = screen->topBar()->helpButton();
    const pf::Rect helpRect = helpButton->convertRectToView(helpButton->bounds(), nullptr);
    const auto helpButtonTakesTheFinger = [&] {
        return screen->topBar()->isUserInteractionEnabled() &&
               delegate->window()->hitTest({helpRect.midX(), helpRect.midY()}, nullptr) == helpButton;
    };
    ASSERT_TRUE(qvtest::waitForStillScreen(kSettleSeconds));
    ASSERT_TRUE(pf::RunLoop::main()->runUntil(helpButtonTakesTheFinger, kSettleSeconds));
    qvtest::tapView(*touches, *helpButton, std::nullopt, 0);
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return behavior->isHelpVisible() && !behavior->isAnimating(); },
                                              kSettleSeconds))
        << "the help button opens the drawer";
    EXPECT_EQ(behavior->helpDrawerViewController()->helpTopic(), std::optional<QVHelpTopic>(QVHelpTopicTool));
    EXPECT_EQ(events->log.back(), "help shown");
    content = behavior->helpDrawerViewController()->helpViewController();
    ASSERT_TRUE(content);
    std::vector<long> sections;
    for (const auto& path : content->helpView()->collectionView()->indexPathsForVisibleItems())
        sections.push_back(path.section);
    EXPECT_NE(std::find(sections.begin(), sections.end(), 2), sections.end()) << "the tools section shows";
    // The test lets go of the content, so that it goes (and its playing clip stops) as the drawer
    // closes.
    content.reset();
    // The help button closes it again while the drawer holds the bar (its clip may play: the
    // drawer at rest is what counts).
    ASSERT_TRUE(pf::RunLoop::main()->runUntil(helpButtonTakesTheFinger, kSettleSeconds));
    qvtest::tapView(*touches, *helpButton, std::nullopt, 0);
    EXPECT_TRUE(pf::RunLoop::main()->runUntil([&] { return !behavior->isHelpVisible(); }, kSettleSeconds));
    // The drawer has slid home before the next finger comes.
    ASSERT_TRUE(qvtest::waitForStillScreen(kSettleSeconds));

    // 5. A drag down from the top bar pulls the drawer open. The finger lifts as it moves: a
    // finger that stops before it lifts lets the drawer slide back, whatever the distance.
    const pf::Rect bar = screen->topBar()->convertRectToView(screen->topBar()->bounds(), nullptr);
    touches->touchDown(2, {bar.midX(), bar.midY()});
    wait(1.0 / 30);
    for (int i = 1; i <= 10; ++i) {
        touches->touchMove(2, {bar.midX(), bar.midY() + 30.0 * i});
        if (i < 10) wait(1.0 / 30);
    }
    touches->touchUp(2);
    ASSERT_TRUE(pf::RunLoop::main()->runUntil(
        [&] {
            return behavior->isHelpVisible() && !behavior->isAnimating() &&
                   behavior->helpDrawerViewController()->helpViewController();
        },
        kSettleSeconds))
        << "the pulled drawer opens with its content";
    behavior->closeHelpDrawer();
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return !behavior->isHelpVisible() && !behavior->isAnimating(); },
                                              kSettleSeconds));

    // 6. On a screen with a photo drawer (the Mixer), a finger drags that drawer: while it does,
    // the help area does not react and its arrow fades; once the photo drawer is back, help
    // reacts again.
    screen->featureTopBarDidRejectChanges(*screen->topBar());
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return !main()->featureViewController(); }, kSettleSeconds));
    ASSERT_TRUE(qvtest::waitForStillScreen(kSettleSeconds)) << "the main screen is at rest again";
    screen.reset();
    behavior.reset();
    auto mixer = openFeature<QVMixerViewController>(kToolsSection, kMixerRow);
    ASSERT_TRUE(mixer) << "the Mixer row opens the mixer screen";
    auto mixerHelp = mixer->helpDrawerBehavior();
    ASSERT_TRUE(mixerHelp);
    // Its first entrance may open its help by itself: close it first.
    if (pf::RunLoop::main()->runUntil([&] { return mixerHelp->isHelpVisible() && !mixerHelp->isAnimating(); }, 2)) {
        mixerHelp->closeHelpDrawer();
        ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return !mixerHelp->isHelpVisible() && !mixerHelp->isAnimating(); },
                                                  kSettleSeconds));
    }
    auto photoDrawer = mixer->photoDrawerBehavior();
    ASSERT_TRUE(photoDrawer && photoDrawer->photoDrawerViewController());
    qvtest::chooseToolbarItems(*mixer, *touches, {"Photos"}, kSettleSeconds);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return !photoDrawer->isHidden(); }, kSettleSeconds));
    ASSERT_TRUE(qvtest::waitForStillScreen(kSettleSeconds));
    ASSERT_TRUE(mixerHelp->isDrawerInteractionEnabled());
    EXPECT_TRUE(pf::RunLoop::main()->runUntil([&] { return mixer->topBar()->arrowAlpha() == 1; }, kSettleSeconds));
    const std::size_t eventsBeforeDrag = events->log.size();

    const auto handle = photoDrawer->photoDrawerViewController()->handleView();
    ASSERT_TRUE(handle);
    const pf::Rect grip = handle->convertRectToView(handle->bounds(), nullptr);
    const pf::Point start{grip.midX(), grip.midY()};
    // A quarter of the drawer's travel up, and held.
    const double lift = photoDrawer->photoDrawerViewController()->drawerView()->bounds().height() * 0.25 / 8;
    ASSERT_GT(lift, 0);
    touches->touchDown(3, start);
    touches->endInputFrame();
    wait(1.0 / 30);
    for (int i = 1; i <= 8; ++i) {
        touches->touchMove(3, {start.x, start.y - lift * i});
        touches->endInputFrame();
        wait(1.0 / 30);
    }
    ASSERT_TRUE(photoDrawer->isDrawerInteractionInProgress()) << "the finger drags the photo drawer";
    EXPECT_EQ(mixer->drawerMutexBehavior()->interactingDrawerBehavior(), photoDrawer);
    EXPECT_FALSE(mixerHelp->isDrawerInteractionEnabled());
    EXPECT_TRUE(pf::RunLoop::main()->runUntil([&] { return mixer->topBar()->arrowAlpha() == 0; }, kSettleSeconds))
        << "the help arrow fades";
    // A second finger on the help area: nothing opens.
    const pf::Rect help = mixer->topBar()->helpButton()->convertRectToView(mixer->topBar()->helpButton()->bounds(), nullptr);
    touches->touchDown(4, {help.midX(), help.midY()});
    touches->endInputFrame();
    wait(1.0 / 30);
    touches->touchUp(4);
    touches->endInputFrame();
    wait(0.6);
    EXPECT_FALSE(mixerHelp->isHelpVisible());
    EXPECT_FALSE(mixerHelp->isDrawerInteractionInProgress());
    EXPECT_EQ(events->log.size(), eventsBeforeDrag) << "no help was shown";

    // The finger goes back down and lets go: the photo drawer closes, and help reacts again.
    for (int i = 7; i >= 0; --i) {
        touches->touchMove(3, {start.x, start.y - lift * i});
        touches->endInputFrame();
        wait(1.0 / 30);
    }
    touches->touchUp(3);
    touches->endInputFrame();
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return !photoDrawer->isDrawerInteractionInProgress(); },
                                              kSettleSeconds));
    EXPECT_TRUE(pf::RunLoop::main()->runUntil(
        [&] { return mixerHelp->isDrawerInteractionEnabled() && mixer->topBar()->arrowAlpha() == 1; }, kSettleSeconds))
        << "help reacts again once the photo drawer is back";
    mixer->featureTopBarDidRejectChanges(*mixer->topBar());
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return !main()->featureViewController(); }, kSettleSeconds));
    ASSERT_TRUE(qvtest::waitForStillScreen(kSettleSeconds)) << "the main screen is at rest again";
    mixer.reset();
    mixerHelp.reset();
    photoDrawer.reset();

    // 7. Entering Clarity again: it does not open by itself.
    const std::size_t eventsBefore = events->log.size();
    screen = openClarity();
    ASSERT_TRUE(screen);
    wait(0.6);
    EXPECT_FALSE(screen->helpDrawerBehavior()->isHelpVisible());
    EXPECT_EQ(events->log.size(), eventsBefore);
}

// 8. With the help server on a loopback port that refuses connections and nothing cached, opening
// the drawer shows the failure alert once; failing again within two hours shows none.
TEST_F(QVHelpDrawerRoadTest, ARefusedHelpServerAlertsOnceInTwoHours) {
    const int port = qvtest::refusedLoopbackPort();
    ASSERT_GT(port, 0);
    const std::string server = "http://127.0.0.1:" + std::to_string(port) + "/help/";
    ASSERT_EQ(::setenv(QVHelpRemoteResourcesProvider::ServerURLEnvironmentVariable, server.c_str(), 1), 0);
    struct Unset {
        ~Unset() { ::unsetenv(QVHelpRemoteResourcesProvider::ServerURLEnvironmentVariable); }
    } unset;
    launch();
    auto opened = QVHeadlessRun::openPhoto(*delegate, qvtest::fixturePath("photos/building.jpg"));
    ASSERT_TRUE(opened.ok());
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kSettleSeconds, *opened).ok());
    touches = std::make_unique<pf::TouchSynthesizer>(delegate->window());
    auto storage = pf::Injector::defaultInjector()->get<QVStorageManager>();
    ASSERT_TRUE(storage);
    EXPECT_FALSE(storage->objectForKeyedSubscript(qv_keyForHelpDrawerTimeOfLastDisplayedAlert()).asDate())
        << "a fresh store holds no alert time";

    auto screen = openClarity();
    ASSERT_TRUE(screen);
    auto behavior = screen->helpDrawerBehavior();
    ASSERT_TRUE(behavior);
    auto root = delegate->rootViewController();
    auto alertShown = [&] { return std::dynamic_pointer_cast<QVAlertViewController>(root->topPresentedViewController()); };
    // Nothing was prefetched, so the drawer does not open by itself: the help button opens it,
    // once the screen has come to rest and its top bar takes touches.
    ASSERT_TRUE(pf::RunLoop::main()->runUntil(
        [&] { return !behavior->isAnimating() && screen->topBar()->isUserInteractionEnabled(); }, kSettleSeconds));
    // Under load the screen's entrance can leave a view over the top bar for a moment after the
    // bar takes touches: the finger goes down once the help button is what it would touch.
    const auto helpButton = screen->topBar()->helpButton();
    const pf::Rect helpRect = helpButton->convertRectToView(helpButton->bounds(), nullptr);
    ASSERT_TRUE(pf::RunLoop::main()->runUntil(
        [&] { return delegate->window()->hitTest({helpRect.midX(), helpRect.midY()}, nullptr) == helpButton; },
        kSettleSeconds))
        << "the help button is uncovered";
    if (!behavior->isHelpVisible()) qvtest::tapView(*touches, *screen->topBar()->helpButton(), std::nullopt, 0);
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return behavior->isHelpVisible(); }, kSettleSeconds))
        << "the help button opens the drawer";
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return alertShown() != nullptr; }, kSettleSeconds))
        << "the refused media give an alert";
    EXPECT_TRUE(storage->objectForKeyedSubscript(qv_keyForHelpDrawerTimeOfLastDisplayedAlert()).asDate());
    // Dismissed as its button does, once its presentation has ended (a controller in a transition
    // is not dismissed).
    auto alert = alertShown();
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return !alert->isBeingPresented(); }, kSettleSeconds));
    alert->presentingViewController()->dismissViewController(false);
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return alertShown() != alert; }, kSettleSeconds));
    alert.reset();
    wait(1.0);
    EXPECT_FALSE(alertShown()) << "the other boxes' failures show no second alert";
    behavior->closeHelpDrawer();
    ASSERT_TRUE(pf::RunLoop::main()->runUntil(
        [&] { return !behavior->isAnimating() && !behavior->helpDrawerViewController()->helpViewController(); },
        kSettleSeconds))
        << "the closed drawer drops its content";

    // Again, within two hours: the boxes fail, and no alert comes.
    behavior->openHelpDrawer();
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return behavior->isHelpVisible() && !behavior->isAnimating(); },
                                              kSettleSeconds));
    wait(3.0);
    EXPECT_FALSE(alertShown());
    behavior->closeHelpDrawer();
    EXPECT_TRUE(pf::RunLoop::main()->runUntil([&] { return !behavior->isHelpVisible() && !behavior->isAnimating(); },
                                              kSettleSeconds));
}

}  // namespace QVHelpDrawerRoadTest_
}  // namespace
