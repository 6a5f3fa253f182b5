// A feature pressed in the features pane opens over the open session and comes back: the clarity
// road driven by touches on the pane and a value drag, accepted into one edit of the session that
// the state bar's undo and redo step through, compare showing the original; and the faults of the
// round trip (a presentation dropped or failed puts the main screen's module back and leaves
// interaction on; an edit the session refuses keeps the feature screen up with its result).
#include "app/foundation/utilities/QVWorkInFlight.h"
#include "app/shell/screen/QVMainViewControllerEditing.h"

#include <gtest/gtest.h>

#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLTexturePool.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/view/MVAnimation.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/feature/behaviors/QVProgressAnimationBehavior.h"
#include "app/feature/behaviors/QVValueAdjustBehavior.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/features/tone/QVClarityProcessor.h"
#include "app/features/tone/QVClarityViewController.h"
#include "app/features/tone/QVAnalogProcessor.h"
#include "app/features/tone/QVAnalogViewController.h"
#include "app/features/tone/QVBWProcessor.h"
#include "app/features/tone/QVBWViewController.h"
#include "app/shell/pane/QVMainMenuDataSource.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVGestureEvent.h"
#include "app/foundation/events/QVScreenEvent.h"
#include "app/foundation/settings/QVSessionsSettings.h"
#include "app/foundation/views/QVTraitsConstraints.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/library/requests/QVImageRequestOperation.h"
#include "app/shell/pane/QVMainMenuTableView.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "app/storage/projects/QVKeyProjects.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVProjectsManager.h"
#include "app/storage/projects/QVSavedProjects.h"
#include "app/storage/projects/QVUnsavedProjects.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/input/PanGestureRecognizer.h"
#include "platform/ui/input/ScreenEdgePanGestureRecognizer.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/views/Application.h"
#include "platform/ui/views/Window.h"
#include "tests/app/shell/QVMainScreenStandIn.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace main_editing_tests {

constexpr long kImageSection = 1;  // Adjust, Clarity, Target

class ScreenEvents : public pf::Object {
    PF_CLASS(ScreenEvents, pf::Object)
public:
    void onScreen(const std::shared_ptr<QVScreenEvent>& event) { log.push_back(event->description()); }
    std::vector<std::string> log;
};

class GestureEvents : public pf::Object {
    PF_CLASS(GestureEvents, pf::Object)
public:
    void onGesture(const std::shared_ptr<QVGestureEvent>& event) { kinds.push_back(event->gesture()); }
    std::vector<std::uint64_t> kinds;
};

class QVMainViewControllerEditingTest : public qvtest::UITest {
protected:
    // Mask screens find their brush controls, as in the application.
    qvtest::BrushControlsInstalled brushControls;
    void SetUp() override {
        QVFeatureRegisterClasses();
        QVToneFeaturesRegisterClasses();
        MVAnimation::reset();
        context = qvtest::makeCurrentScreenContext();
        ASSERT_TRUE(context);
        pf::AppFolders::setRootOverride(root.path());
        center = pf::NotificationCenter::make();
        storage = *QVSQLiteStorageManager::storageWithDatabase(
            (pf::AppFolders::documentsDirectory() / "Quarvel.db").string(), connections, center);
        manager = std::make_shared<QVProjectsManager>(storage);
        bus = std::make_shared<QVEventBus>();
        saved = QVSavedProjects::make(manager, bus);
        unsaved = QVUnsavedProjects::make(manager, std::make_shared<QVSessionsSettings>());
        keyProjects = QVKeyProjects::make(manager, storage, bus);
        openSession();
        events = std::make_shared<ScreenEvents>();
        QVEventBus::instance()->observeClass(&QVScreenEvent::staticClass(), events,
                                             "onScreen:", &ScreenEvents::onScreen);
    }
    void TearDown() override {
        QVEventBus::instance()->removeObserverForClass(events.get(), nullptr);
        if (window) window->setRootViewController(nullptr);
        main.reset();
        window.reset();
        qvtest::UITest::TearDown();
        MVAnimation::reset();
        MVGLContext::setCurrentContext(nullptr);
        pf::AppFolders::setRootOverride(std::nullopt);
        EXPECT_FALSE(pf::Application::shared().isIgnoringInteractionEvents()) << "a test left interaction ignored";
    }
    // A real photograph opened as a new project with its stores.
    void openSession() {
        const auto file = qvtest::fixturePath("photos/building.jpg");
        auto asset = QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPath(file.string()));
        bool answered = false;
        auto operation = QVSession::sessionWithAsset(
            asset,
            [&](std::shared_ptr<QVSession> s) {
                session = std::move(s);
                answered = true;
            },
            [&](const pf::Error& e) {
                ADD_FAILURE() << e.debugDescription();
                answered = true;
            },
            nullptr, saved, unsaved, keyProjects);
        if (operation) {
            operation->start();
            ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return answered; }, 20));
        }
        ASSERT_TRUE(session);
    }
    void open() {
        window = pf::Window::make(pf::Screen::mainScreen());
        main = std::make_shared<qvtest::QVMainScreenStandIn>();
        main->setSession(session);
        window->setRootViewController(main);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        settle();
        touches = std::make_unique<pf::TouchSynthesizer>(window);
    }
    void settle() {
        for (int i = 0; i < 60; ++i) advance(1.0 / 60);
    }
    // Settles a feature screen the pane opened until it is presented. The bundle images its
    // toolbar's pictures are drawn from are read on background threads before it is presented,
    // and the manual clock does not wait for them: the main run loop waits for their hand-back.
    void settleOpening() {
        settle();
        auto presented = [&] {
            auto screen = main->featureViewController();
            return !screen || main->presentedViewController() == screen;
        };
        for (int turn = 0; turn < 600 && !presented(); ++turn) {
            pf::RunLoop::main()->runUntil(presented, 0.1);
            settle();
        }
        EXPECT_TRUE(presented()) << "the opened feature screen is never presented";
        settle();
    }
    // Hands an accepted result to the main screen as the feature screen does, and runs until the
    // main screen has made its files and kept it, or refused it.
    void accept(QVFeatureViewController& screen, bool changed) {
        main->featureViewControllerAcceptedChanges(screen, screen.featureTexture(), changed);
        ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return !main->isKeepingAcceptedEdit(); }, 60))
            << "the accepted edit is never kept";
    }
    pf::Point paneCenter(const pf::Rect& rect) const {
        const pf::Rect r = main->pane->containerView()->tableView()->convertRectToView(rect, nullptr);
        return {r.midX(), r.midY()};
    }
    void tap(pf::Point p) {
        touches->tap(p);
        runLoop();
        settle();
    }
    // Opens the clarity screen from the pane with two taps: its category, then its row.
    void pressClarity() {
        auto table = main->pane->containerView()->tableView();
        tap(paneCenter(table->rectForHeaderInSection(kImageSection)));
        tap(paneCenter(table->rectForRowAtIndexPath({kImageSection, 1})));
        settleOpening();
    }
    std::shared_ptr<QVClarityViewController> clarityScreen() const {
        return std::dynamic_pointer_cast<QVClarityViewController>(main->featureViewController());
    }
    cv::Mat mainScreenImage() const { return session->mainScreenTexture()->image(); }

    qvtest::TemporaryDirectory root;
    std::shared_ptr<MVGLContext> context;
    QVSQLiteConnectionManager connections;
    std::shared_ptr<pf::NotificationCenter> center;
    std::shared_ptr<QVSQLiteStorageManager> storage;
    std::shared_ptr<QVProjectsManager> manager;
    std::shared_ptr<QVEventBus> bus;
    std::shared_ptr<QVSavedProjects> saved;
    std::shared_ptr<QVUnsavedProjects> unsaved;
    std::shared_ptr<QVKeyProjects> keyProjects;
    std::shared_ptr<QVSession> session;
    std::shared_ptr<pf::Window> window;
    std::shared_ptr<qvtest::QVMainScreenStandIn> main;
    std::unique_ptr<pf::TouchSynthesizer> touches;
    std::shared_ptr<ScreenEvents> events;
};

// The whole road: pane → clarity screen over the session (module out) → a value drag → accepted
// as one edit named after the feature (module back, screen gone, pane back) → the state bar's
// undo and redo step through it, and compare shows the original while held.
TEST_F(QVMainViewControllerEditingTest, TheClarityRoadFromThePaneToOneSessionEditAndBack) {
    open();
    const cv::Mat original = mainScreenImage();
    EXPECT_TRUE(main->stateBar->isItemHidden(QVStateBarItemUndo));
    EXPECT_TRUE(main->stateBar->isItemHidden(QVStateBarItemRedo));
    EXPECT_TRUE(main->stateBar->isItemHidden(QVStateBarItemCompare));

    pressClarity();
    auto screen = clarityScreen();
    ASSERT_NE(screen, nullptr) << "the clarity row opens the clarity screen";
    EXPECT_EQ(main->presentedViewController(), screen);
    EXPECT_EQ(screen->session(), session);
    ASSERT_NE(screen->initialNavigationState(), nullptr);
    EXPECT_FALSE(main->moduleInstalled) << "the main screen's module is out while a feature screen is up";
    EXPECT_EQ(main->pane->state(), QVMainMenuViewStateClosed);
    EXPECT_FALSE(pf::Application::shared().isIgnoringInteractionEvents());

    // A value drag on the clarity screen's canvas.
    screen->setSelectedItem(screen->model()->itemForKeyPath("Adjust.Clarity"));
    auto& drag = *screen->adjustBehavior();
    drag.mvViewPanned(pf::GestureRecognizerState::Began, {0, 0});
    for (int step = 0; step < 3; ++step) {
        drag.mvViewPanned(pf::GestureRecognizerState::Changed, {60, 0});
        advance(1.0 / 60);
    }
    drag.mvViewPanned(pf::GestureRecognizerState::Ended, {0, 0});
    settle();
    ASSERT_GT(screen->featureProcessor()->clarity(), 0.3);
    const cv::Mat edited = screen->featureTexture()->image();
    ASSERT_GT(qvtest::largestDifference(edited, original), 10);

    // What the feature screen's accept hands back.
    accept(*screen, true);
    EXPECT_TRUE(main->moduleInstalled);
    EXPECT_EQ(session->project()->editingSteps(), 2u) << "the original and one edit";
    EXPECT_EQ(session->project()->descriptionOfEditingStepAtIndex(1), std::optional<std::string>("Clarity"));
    EXPECT_LE(qvtest::largestDifference(mainScreenImage(), edited), 0);
    EXPECT_EQ(main->canvasUpdates, 1);
    settle();
    EXPECT_EQ(main->presentedViewController(), nullptr);
    EXPECT_EQ(main->featureViewController(), nullptr);
    EXPECT_EQ(main->pane->state(), QVMainMenuViewStateWide);
    ASSERT_FALSE(events->log.empty());
    EXPECT_NE(events->log.back().find("QVClarityFeatureModel"), std::string::npos) << events->log.back();

    // State bar after one edit: undo on, redo off, compare shown.
    EXPECT_FALSE(main->stateBar->isItemHidden(QVStateBarItemUndo));
    EXPECT_TRUE(main->stateBar->isItemEnabled(QVStateBarItemUndo));
    EXPECT_FALSE(main->stateBar->isItemHidden(QVStateBarItemRedo));
    EXPECT_FALSE(main->stateBar->isItemEnabled(QVStateBarItemRedo));
    EXPECT_FALSE(main->stateBar->isItemHidden(QVStateBarItemCompare));

    main->stateBarViewItemTouchedDown(*main->stateBar, QVStateBarItemCompare);
    EXPECT_EQ(main->alternativeContentTexture(), session->uneditedTexture());
    EXPECT_FALSE(main->drawOriginalAsOverlay()) << "same size: the canvas swaps textures";
    main->stateBarViewItemTouchedUp(*main->stateBar, QVStateBarItemCompare);
    EXPECT_EQ(main->alternativeContentTexture(), nullptr);

    // The project keeps its steps compressed: a step read back is within a few levels of the
    // picture pushed.
    main->stateBarViewItemPressed(*main->stateBar, QVStateBarItemUndo);
    EXPECT_LE(qvtest::largestDifference(mainScreenImage(), original), 8);
    EXPECT_GT(qvtest::largestDifference(mainScreenImage(), edited), 10);
    EXPECT_FALSE(main->stateBar->isItemEnabled(QVStateBarItemUndo));
    EXPECT_TRUE(main->stateBar->isItemEnabled(QVStateBarItemRedo));
    EXPECT_TRUE(main->stateBar->isItemHidden(QVStateBarItemCompare));
    main->stateBarViewItemPressed(*main->stateBar, QVStateBarItemRedo);
    EXPECT_LE(qvtest::largestDifference(mainScreenImage(), edited), 8);
    EXPECT_GT(qvtest::largestDifference(mainScreenImage(), original), 10);
    EXPECT_EQ(main->canvasUpdates, 3);
}

// The presentation paths that do not end with a feature screen up: a press with no session does
// nothing; a press while a presentation runs takes nothing away; a presentation that cannot run
// brings the module back and leaves interaction on; rejecting brings it back too.
TEST_F(QVMainViewControllerEditingTest, EveryPathBringsTheModuleBackAndInteractionOn) {
    open();
    // No session (a photo still loading).
    main->setSession(nullptr);
    main->mainMenu(*main->pane, QVFeatureType(QVFeatureTypeClarity));
    EXPECT_EQ(main->featureViewController(), nullptr);
    EXPECT_EQ(main->moduleRemovals, 0);
    main->setSession(session);

    // A second press while the first presentation runs.
    main->mainMenu(*main->pane, QVFeatureType(QVFeatureTypeClarity));
    auto first = main->featureViewController();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(main->moduleRemovals, 1);
    main->mainMenu(*main->pane, QVFeatureType(QVFeatureTypeClarity));
    EXPECT_EQ(main->featureViewController(), first);
    EXPECT_EQ(main->moduleRemovals, 1);
    EXPECT_EQ(main->moduleAdditions, 0) << "the running presentation keeps the module out";
    settleOpening();
    EXPECT_EQ(main->presentedViewController(), first);
    EXPECT_FALSE(main->moduleInstalled);

    // Rejecting.
    main->featureViewControllerRejectedChanges(*first);
    EXPECT_TRUE(main->moduleInstalled);
    settle();
    EXPECT_EQ(main->presentedViewController(), nullptr);
    EXPECT_EQ(session->project()->editingSteps(), 0u);
    EXPECT_NE(events->log.back().find("QVClarityFeatureModel"), std::string::npos);

    // A presentation that cannot run: the main screen has left its window meanwhile.
    main->mainMenu(*main->pane, QVFeatureType(QVFeatureTypeClarity));
    EXPECT_FALSE(main->moduleInstalled);
    EXPECT_TRUE(pf::Application::shared().isIgnoringInteractionEvents());
    window->setRootViewController(nullptr);
    settle();
    EXPECT_TRUE(main->moduleInstalled);
    EXPECT_EQ(main->featureViewController(), nullptr);
    EXPECT_FALSE(pf::Application::shared().isIgnoringInteractionEvents());
}

// An edit the session cannot keep (its project folder cannot be written) is logged and reported,
// the feature screen stays up with its result and its own module, the main screen's module stays
// out, and nothing is pushed or announced; the same accept succeeds once the store is writable.
TEST_F(QVMainViewControllerEditingTest, AFailedPushKeepsTheFeatureScreenUpWithItsResult) {
    open();
    pressClarity();
    auto screen = clarityScreen();
    ASSERT_NE(screen, nullptr);
    screen->featureProcessor()->setClarity(0.9);
    screen->mvView()->setNeedsDisplayContent();
    settle();
    const cv::Mat edited = screen->featureTexture()->image();
    const std::size_t eventsBefore = events->log.size();

    // Where the project keeps its steps is taken by a file.
    const auto sessions = pf::AppFolders::documentsDirectory() / "Sessions";
    std::filesystem::remove_all(sessions);
    std::ofstream(sessions) << "not a folder";
    // As the feature screen's accept does: its module out, its progress running.
    screen->restoreInjector();
    screen->progressAnimationBehavior()->startAnimation();
    advance(0.8);
    accept(*screen, true);
    settle();
    EXPECT_FALSE(screen->progressAnimationBehavior()->isProgressAnimationVisible());
    EXPECT_EQ(main->presentedViewController(), screen) << "the feature screen stays up";
    EXPECT_EQ(main->featureViewController(), screen);
    EXPECT_FALSE(main->moduleInstalled);
    EXPECT_TRUE(screen->isInjectorInstalled());
    auto told = std::dynamic_pointer_cast<QVAlertViewController>(screen->presentedViewController());
    ASSERT_NE(told, nullptr) << "the user is told";
    // In words: the cause, with no folder, identifier, domain or number.
    const std::string message = told->model()->message();
    EXPECT_NE(message.find("Not a directory"), std::string::npos) << message;
    for (const char* inner : {"Sessions", "/", "com.quarvel"})
        EXPECT_EQ(message.find(inner), std::string::npos) << message;
    EXPECT_EQ(message.find(session->project()->identifier()), std::string::npos) << message;
    EXPECT_EQ(session->project()->editingSteps(), 0u);
    EXPECT_EQ(events->log.size(), eventsBefore) << "nothing is announced as accepted";
    EXPECT_EQ(main->canvasUpdates, 0);
    EXPECT_LE(qvtest::largestDifference(screen->featureTexture()->image(), edited), 0) << "the result is kept";
    EXPECT_FALSE(pf::Application::shared().isIgnoringInteractionEvents());

    // The user dismisses the message and accepts again once the store can be written.
    screen->dismissViewController(false);
    settle();
    std::filesystem::remove(sessions);
    screen->restoreInjector();
    accept(*screen, true);
    settle();
    EXPECT_EQ(session->project()->editingSteps(), 2u);
    EXPECT_EQ(main->presentedViewController(), nullptr);
    EXPECT_TRUE(main->moduleInstalled);
}

// The program ends (its window closed) right after the accept button: its end waits for the
// accept, and the edit is kept in the session's history and on screen.
TEST_F(QVMainViewControllerEditingTest, TheProgramsEndWaitsForAnAcceptAndTheEditIsKept) {
    open();
    pressClarity();
    auto screen = clarityScreen();
    ASSERT_NE(screen, nullptr);
    screen->featureProcessor()->setClarity(0.9);
    screen->mvView()->setNeedsDisplayContent();
    settle();
    const cv::Mat edited = screen->featureTexture()->image();
    screen->featureTopBarDidAcceptChanges(*screen->topBar());
    EXPECT_FALSE(QVWorkInFlight::pending().empty()) << "the accept is work under way";
    EXPECT_TRUE(QVWorkInFlight::finishBeforeExit());
    EXPECT_EQ(session->project()->editingSteps(), 2u) << "the accepted edit is kept";
    EXPECT_LE(qvtest::largestDifference(mainScreenImage(), edited), 2) << "the edit is the photo on screen";
    EXPECT_TRUE(QVWorkInFlight::pending().empty());
    // The screen's dismissal, which the end need not wait for, goes on as usual.
    settle();
    EXPECT_EQ(main->featureViewController(), nullptr);
    EXPECT_FALSE(pf::Application::shared().isIgnoringInteractionEvents());
}

// A result of another size than the photo (a collage, a crop) has the next feature screen's storage
// of its size reserved as soon as it is handed over, ahead of making its files, while the feature
// screen still shows its progress; a result of the photo's own size leaves that to the screen's
// dismissal, where the screen's own output comes back to the pool.
TEST_F(QVMainViewControllerEditingTest, AResultOfAnotherSizeHasTheNextScreensStorageReservedAtOnce) {
    auto queue = pf::Injector::defaultInjector()->get<MVGPUQueue>();
    ASSERT_TRUE(queue);
    for (const bool otherSize : {true, false}) {
        SCOPED_TRACE(otherSize ? "another size" : "the photo's size");
        open();
        pressClarity();
        auto screen = clarityScreen();
        ASSERT_NE(screen, nullptr);
        screen->restoreInjector();
        const cv::Size2d photo = session->mainScreenTexture()->size();
        // Three times the photo's sides, so that the mask's storage is large enough to keep too.
        const cv::Size larger(3 * int(photo.width), 3 * int(photo.height));
        const auto result = otherSize ? MVMMTexture::makeWithImage(cv::Mat(larger, CV_8UC4, cv::Scalar(20, 120, 220, 255)))
                                      : screen->featureTexture();
        MVGLTexturePool::purge();
        main->featureViewControllerAcceptedChanges(*screen, result, true);
        // The queue is serial: an empty block returns once what was queued before it has run.
        ASSERT_TRUE(queue->runSyncIfNotPaused([] {}));
        EXPECT_EQ(MVGLTexturePool::reservedCount(), otherSize ? 2u : 0u) << "the output's and the mask's storage";
        if (otherSize) {
            // The next screen's output takes it.
            auto next = MVTexture::textureWithPropertiesOf(*result);
            EXPECT_EQ(MVGLTexturePool::reservedCount(), 1u);
        }
        ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return !main->isKeepingAcceptedEdit(); }, 60));
        settle();
        EXPECT_EQ(main->featureViewController(), nullptr);
        EXPECT_EQ(session->mainScreenTexture()->size(), result->size());
        window->setRootViewController(nullptr);
        main.reset();
        window.reset();
    }
}

// Accepting without changes pushes nothing and leaves the bar; the original is drawn fitted and
// centred (rounded half away from zero) when a feature changed the photo's size.
TEST_F(QVMainViewControllerEditingTest, AcceptingUnchangedPushesNothingAndTheOverlayFits) {
    open();
    pressClarity();
    auto screen = clarityScreen();
    ASSERT_NE(screen, nullptr);
    screen->restoreInjector();
    accept(*screen, false);
    settle();
    EXPECT_EQ(session->project()->editingSteps(), 0u);
    EXPECT_TRUE(main->stateBar->isItemHidden(QVStateBarItemUndo));
    EXPECT_EQ(main->canvasUpdates, 0);
    EXPECT_TRUE(main->moduleInstalled);
    ASSERT_FALSE(events->log.empty());

    struct Case {
        cv::Size2d framebuffer, texture;
        cv::Rect2d expected;
    };
    for (const Case& c : {Case{{400, 300}, {868, 600}, {0, 12, 400, 276}}, Case{{5, 3}, {1, 2}, {1.5, 0, 2, 3}},
                          Case{{300, 400}, {100, 100}, {0, 50, 300, 300}}, Case{{101, 50}, {3, 2}, {13, 0, 75, 50}}}) {
        EXPECT_EQ(QVMainViewControllerEditing::originalOverlayRect(c.framebuffer, c.texture), c.expected)
            << c.framebuffer << " " << c.texture;
    }
}

// The canvas's gestures: a single tap toggles the pane and a double tap zooms without toggling it
// (posting its gesture event); a drag from the right edge moves the pane and not the photo; in a
// compact height the pane is dragged from the top bar instead of the edge.
TEST_F(QVMainViewControllerEditingTest, CanvasTapsAndEdgeDragsDriveThePane) {
    open();
    auto gestures = std::make_shared<GestureEvents>();
    QVEventBus::instance()->observeClass(&QVGestureEvent::staticClass(), gestures,
                                         "onGesture:", &GestureEvents::onGesture);
    const pf::Rect canvas = main->canvas->convertRectToView(main->canvas->bounds(), nullptr);
    const pf::Point inPhoto{canvas.minX() + 60, canvas.maxY() - 120};
    ASSERT_EQ(main->pane->state(), QVMainMenuViewStateWide);
    tap(inPhoto);
    EXPECT_EQ(main->pane->state(), QVMainMenuViewStateClosed);

    const double zoom = main->canvas->zoomScale();
    touches->tap(inPhoto);
    advance(0.1);
    touches->tap(inPhoto);
    runLoop();
    settle();
    EXPECT_EQ(main->pane->state(), QVMainMenuViewStateClosed) << "a double tap does not toggle the pane";
    EXPECT_GT(main->canvas->zoomScale(), zoom);
    const std::vector<std::uint64_t> doubleTap{QVGestureEvent::DoubleTap, QVGestureEvent::DoubleTap};
    EXPECT_EQ(gestures->kinds, doubleTap);
    QVEventBus::instance()->removeObserverForClass(gestures.get(), nullptr);

    // A drag in from the right edge opens the pane and leaves the photo where it was.
    const auto before = main->canvas->navigationState();
    const double y = canvas.maxY() - 60;
    touches->touchDown(1, {canvas.maxX() - 1, y});
    for (double x = canvas.maxX() - 20; x > canvas.maxX() - 240; x -= 20) {
        advance(1.0 / 60);
        touches->touchMove(1, {x, y});
    }
    touches->touchUp(1);
    runLoop();
    settle();
    EXPECT_NE(main->pane->state(), QVMainMenuViewStateClosed);
    EXPECT_TRUE(main->canvas->navigationState() == before) << "the photo does not move";

    ASSERT_NE(main->screenEdgeMenuPanRecognizer(), nullptr);
    EXPECT_TRUE(main->screenEdgeMenuPanRecognizer()->isEnabled());
    EXPECT_EQ(main->topBarMenuPanRecognizer(), nullptr);
    main->updateMenuGestureRecognizers(qv_verticalCompactTraits());
    EXPECT_FALSE(main->screenEdgeMenuPanRecognizer()->isEnabled());
    ASSERT_NE(main->topBarMenuPanRecognizer(), nullptr);
    EXPECT_EQ(main->topBarMenuPanRecognizer()->view(), main->topBar);
    main->updateMenuGestureRecognizers(qv_verticalRegularTraits());
    EXPECT_TRUE(main->screenEdgeMenuPanRecognizer()->isEnabled());
    EXPECT_EQ(main->topBarMenuPanRecognizer(), nullptr);
    for (const auto& recognizer : main->topBar->gestureRecognizers())
        EXPECT_FALSE(std::dynamic_pointer_cast<pf::PanGestureRecognizer>(recognizer)) << "the top bar's drag is gone";
}

// The black-and-white and analog roads: each opens from the Filters category of the pane, a
// choice made on its toolbar (a colour filter, a light leak) changes the picture, and accepting
// makes it one edit of the session named after the feature, which undo and redo step through.
TEST_F(QVMainViewControllerEditingTest, TheBlackAndWhiteAndAnalogRoadsEndInOneSessionEditEach) {
    constexpr long kFiltersSection = 2;  // B&W, Analog, Duo, Urban, …
    open();
    const cv::Mat original = mainScreenImage();
    const struct {
        long row;
        const char* category;
        const char* choice;
        const char* description;
    } roads[] = {{0, "Filter", "Filter.Filter.Red", "B&W"}, {1, "Leak", "Leak.LightLeak.Warm", "Analog"}};
    unsigned steps = 1;
    cv::Mat previous = original;
    for (const auto& road : roads) {
        // The pane reports the pressed row's feature, as a tap on the Filters row does.
        const auto type =
            main->pane->containerView()->dataSource()->featureTypeForIndexPath({kFiltersSection, road.row});
        ASSERT_TRUE(type);
        ASSERT_TRUE(QVMainMenuDataSource::featureHasScreen(*type)) << road.description << ": the row is enabled";
        main->mainMenu(*main->pane, *type);
        settleOpening();
        auto screen = main->featureViewController();
        ASSERT_NE(screen, nullptr) << road.description;
        auto& toolbars = *screen->toolbarsViewController();
        toolbars.selectItem(screen->model()->itemForKeyPath(road.category), true, true);
        toolbars.selectItem(screen->model()->itemForKeyPath(road.choice), true, true);
        settle();
        const cv::Mat edited = screen->featureTexture()->image();
        ASSERT_GT(qvtest::largestDifference(edited, previous), 10) << road.description;

        accept(*screen, true);
        ++steps;
        EXPECT_EQ(session->project()->editingSteps(), steps);
        EXPECT_EQ(session->project()->descriptionOfEditingStepAtIndex(steps - 1),
                  std::optional<std::string>(road.description));
        EXPECT_LE(qvtest::largestDifference(mainScreenImage(), edited), 0);
        settle();
        EXPECT_EQ(main->featureViewController(), nullptr);

        main->stateBarViewItemPressed(*main->stateBar, QVStateBarItemUndo);
        EXPECT_LE(qvtest::largestDifference(mainScreenImage(), previous), 8) << road.description;
        main->stateBarViewItemPressed(*main->stateBar, QVStateBarItemRedo);
        EXPECT_LE(qvtest::largestDifference(mainScreenImage(), edited), 8) << road.description;
        previous = mainScreenImage();
    }
}

}  // namespace main_editing_tests
}  // namespace
