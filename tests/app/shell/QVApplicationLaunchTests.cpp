// The launch of the application: the main screen with a demo photo, the remembered project, a
// damaged or newer store, the empty screen, unsaved sessions, the window's life on the bus and a
// photo that cannot be opened.

#include <chrono>
#include <fstream>
#include "tests/app/shell/ApplicationLaunchTestSupport.h"

namespace {
namespace QVApplicationLaunchTests_ {

using namespace QVApplicationLaunchTestSupport_;

class WindowEventLog : public pf::Object {
    PF_CLASS(WindowEventLog, pf::Object)
public:
    void onEvent(const std::shared_ptr<pf::Object>& event) {
        if (auto e = std::dynamic_pointer_cast<QVWindowLifecycleEvent>(event)) types.push_back(e->type());
    }
    std::vector<std::uint64_t> types;
    static void describe(pf::ClassDescription<WindowEventLog>& d) { d.handler("onEvent:", &WindowEventLog::onEvent); }
};

// The launch goes all the way to the main screen showing a demo photo: the window's root shows
// the main screen, whose module is in the application's injector, and the canvas shows the photo
// as OpenCV decodes it. In both size classes.
TEST_F(QVApplicationLaunchTest, LaunchShowsTheMainScreenWithADemoPhotoInBothSizeClasses) {
    for (bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "vertically compact" : "regular");
        // A store of its own: a remembered project would open instead of a demo photo.
        pf::AppFolders::setRootOverride(home.path() / (compact ? "compact" : "regular"));
        setProfile(compact);
        launch();
        settle();
        auto root = delegate->rootViewController();
        ASSERT_TRUE(root);
        EXPECT_EQ(root->activeViewController(), main());
        EXPECT_TRUE(main()->areModulesInInjector());
        EXPECT_TRUE(pf::Injector::defaultInjector()->get<QVPresetNamingStrategy>() != nullptr);
        // The sharers were set up: their kinds are known and the print service has its key.
        EXPECT_TRUE(QVSharer::sharerClassForClass(QVPrintSharer::staticClass()) != nullptr);
        EXPECT_TRUE(pf::PrintOrderKit::apiKey().has_value());
        ASSERT_TRUE(main()->session());
        EXPECT_FALSE(main()->disableMainScreenInteraction());
        EXPECT_TRUE(main()->noPhotoMessageLabel()->isHidden());
        const auto photo = shownDemoPhoto();
        EXPECT_LE(canvasDistanceToPhoto(*main()->mvView(), photo), 8);
        // The canvas lies beside the top bar in the compact layout and under it otherwise.
        const pf::Rect canvas = main()->mvView()->convertRectToView(main()->mvView()->bounds(), nullptr);
        const pf::Rect bar = main()->topBarView()->convertRectToView(main()->topBarView()->bounds(), nullptr);
        if (compact)
            EXPECT_NEAR(canvas.origin.x, bar.origin.x + bar.size.width, 0.5);
        else
            EXPECT_NEAR(canvas.origin.y, bar.origin.y + bar.size.height, 0.5);
        // The features pane: a column down the right of the canvas under the top bar, or, in the
        // compact height, a column 140 points wide from the top beside the top bar.
        const pf::Rect window = delegate->window()->bounds();
        const pf::Rect pane = main()->mainMenu()->convertRectToView(main()->mainMenu()->bounds(), nullptr);
        // It ends 5 points above the state bar, which stays in reach while the pane is open.
        const pf::Rect stateBar = main()->stateBar()->convertRectToView(main()->stateBar()->bounds(), nullptr);
        EXPECT_NEAR(pane.maxY(), stateBar.minY() - 5, 0.5);
        if (compact) {
            EXPECT_NEAR(pane.width(), 140, 0.5);
            EXPECT_NEAR(pane.minY(), 0, 0.5);
            EXPECT_NEAR(stateBar.maxY(), window.height() - 5, 0.5);
        } else {
            EXPECT_NEAR(pane.width(), 120, 0.5);
            EXPECT_NEAR(pane.minY(), bar.maxY(), 0.5);
            EXPECT_NEAR(stateBar.maxY(), canvas.maxY() - 5, 0.5);
        }
        // Its list fills it.
        auto list = main()->mainMenu()->containerView();
        const pf::Rect shown = list->convertRectToView(list->bounds(), nullptr);
        EXPECT_NEAR(shown.width(), pane.width(), 0.5);
        EXPECT_NEAR(shown.minY(), pane.minY(), 0.5);
        EXPECT_NEAR(shown.height(), pane.height(), 0.5);
        // Every category shows in the closed list without a scroll (the upright phone; a phone on
        // its side scrolls it), each header a finger's size.
        auto table = list->tableView();
        ASSERT_EQ(table->openedSection(), QVMainMenuTableView::kNotFound);
        ASSERT_EQ(table->numberOfSections(), 8);
        for (long section = 0; section < table->numberOfSections(); ++section) {
            const pf::Rect header = table->convertRectToView(table->rectForHeaderInSection(section), nullptr);
            EXPECT_GE(header.height(), 44) << "category " << section;
            if (compact) continue;
            EXPECT_GE(header.minY(), shown.minY() - 0.5) << "category " << section;
            EXPECT_LE(header.maxY(), shown.maxY() + 0.5) << "category " << section;
        }
        const cv::Mat shot = screenshot(compact ? "QVMainScreen-compact" : "QVMainScreen-regular");
        expectToolbarCellsShowTheirImagesAndTitles(shot);
        quit();
    }
}

// The project of the shown photo is remembered in the store: the next launch opens it again.
TEST_F(QVApplicationLaunchTest, ARestartReopensTheRememberedProject) {
    const auto photo = qvtest::fixturePath("photos/building.jpg");
    launch();
    auto opened = QVHeadlessRun::openPhoto(*delegate, photo);
    ASSERT_TRUE(opened.ok());
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kSettleSeconds, *opened).ok());
    ASSERT_TRUE(main()->session());
    const std::string project = main()->session()->project()->identifier();
    quit();

    launch();
    settle();
    auto reopened = std::dynamic_pointer_cast<QVProject>(main()->activeAsset());
    ASSERT_TRUE(reopened) << "the remembered project is opened, not a demo photo";
    EXPECT_EQ(reopened->identifier(), project);
    EXPECT_LE(canvasDistanceToPhoto(*main()->mvView(), photo), 8);
}

// Copies an earlier run left in the temporary folder (it ended during a save, say) are removed
// at the next launch; what the folder got since the launch began stays.
TEST_F(QVApplicationLaunchTest, TheLaunchRemovesTheTemporaryFilesOfAnEarlierRun) {
    const auto tmp = pf::AppFolders::temporaryDirectory();
    for (const char* name : {"Quarvel1.jpg", "Quarvel2.jpg"}) std::ofstream(tmp / name) << "3.6 MB of a photo";
    std::filesystem::create_directories(tmp / "render" / "frames");
    std::ofstream(tmp / "render" / "frames" / "1.png") << "a frame";
    const auto earlier = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    for (const char* name : {"Quarvel1.jpg", "Quarvel2.jpg", "render"}) std::filesystem::last_write_time(tmp / name, earlier);
    launch();
    EXPECT_TRUE(std::filesystem::is_empty(tmp)) << "the earlier run's copies are gone";
    // One written during this run is this run's own.
    std::ofstream(tmp / "Quarvel1.jpg") << "this run's";
    const auto launchBegan = std::filesystem::last_write_time(tmp / "Quarvel1.jpg") - std::chrono::seconds(1);
    EXPECT_EQ(QVAppDelegate::removeTemporaryLeftovers(launchBegan), 0u);
    EXPECT_TRUE(std::filesystem::exists(tmp / "Quarvel1.jpg"));
}

// A store that cannot be read is set aside with everything in it, and the launch goes on with an
// empty one instead of failing at every start. The user is told once.
TEST_F(QVApplicationLaunchTest, ADamagedStoreIsSetAsideAndTheLaunchGoesOn) {
    const auto documents = pf::AppFolders::documentsDirectory();
    std::filesystem::create_directories(documents / "Sessions" / "Old");
    const std::string garbage(4096, '\x5a');
    std::ofstream(documents / "Quarvel.db", std::ios::binary) << garbage;
    launch();
    settle();
    EXPECT_TRUE(main()->session());
    std::ifstream kept(documents / "Quarvel.db.damaged", std::ios::binary);
    ASSERT_TRUE(kept.good()) << "the damaged store is kept beside the new one";
    const std::string keptBytes((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(keptBytes, garbage);
    EXPECT_TRUE(std::filesystem::is_directory(documents / "Sessions.damaged" / "Old")) << "its sessions go with it";
    auto alert = presented<QVAlertViewController>();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->model()->key(), "store notice");
    EXPECT_NE(alert->model()->message().find("Quarvel.db.damaged"), std::string::npos) << alert->model()->message();
    alert->handler()(QVAlertButtonTop);
    dismissPresented();
    // The new store works: the shown photo's project is remembered in it, and the notice is not
    // shown again.
    quit();
    launch();
    settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<QVProject>(main()->activeAsset()));
    pf::RunLoop::main()->runUntil([] { return false; }, 0.3);
    EXPECT_FALSE(delegate->rootViewController()->presentedViewController());
}

// A store that cannot be opened but is not damaged (here one of a newer version) stays as it is;
// the launch goes on and says, in every run, that nothing of it will be kept.
TEST_F(QVApplicationLaunchTest, AStoreOfANewerVersionIsKeptAndTheUserIsTold) {
    const auto documents = pf::AppFolders::documentsDirectory();
    std::filesystem::create_directories(documents);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((documents / "Quarvel.db").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE later (x); PRAGMA user_version = 7;", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    std::ifstream in(documents / "Quarvel.db", std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (int run = 0; run < 2; ++run) {
        launch();
        settle();
        EXPECT_TRUE(main()->session());
        auto alert = presented<QVAlertViewController>();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->model()->key(), "store notice");
        EXPECT_NE(alert->model()->message().find("newer version"), std::string::npos) << alert->model()->message();
        alert->handler()(QVAlertButtonTop);
        dismissPresented();
        quit();
    }
    EXPECT_FALSE(std::filesystem::exists(documents / "Quarvel.db.damaged"));
    std::ifstream after(documents / "Quarvel.db", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), before);
}

// A store that opens on a data folder that takes no writes (here a file stands where the
// Application Support folder should be; a full disk is the same to the launch): the user is told
// in an alert, with the cause, that nothing of this run will be kept.
TEST_F(QVApplicationLaunchTest, AStoreThatOpensWhereNothingCanBeWrittenStillTellsTheUser) {
    const auto support = pf::AppFolders::applicationSupportDirectory();
    std::filesystem::remove_all(support);
    std::ofstream(support) << "a file where the folder should be";
    launch();
    settle();
    EXPECT_TRUE(main()->session());
    ASSERT_TRUE(pf::AppFolders::writesRefused());
    auto alert = presented<QVAlertViewController>();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->model()->key(), "store notice");
    const std::string message = alert->model()->message();
    EXPECT_NE(message.find("cannot write in its folder (" + *pf::AppFolders::writesRefused() + ")"), std::string::npos)
        << message;
    EXPECT_NE(message.find("will not be kept"), std::string::npos) << message;
    alert->handler()(QVAlertButtonTop);
    dismissPresented();
    quit();
    std::filesystem::remove(support);
    pf::AppFolders::checkWritable();
}

// Without a demo photo that opens, the main screen stays empty, dimmed, with its message, and
// does not go on trying: no load runs afterwards.
TEST_F(QVApplicationLaunchTest, NoDemoPhotoThatOpensGivesTheEmptyScreenWithItsMessage) {
    struct Case {
        const char* name;
        bool damagedDemoPhoto;
    };
    for (const Case& c : {Case{"no demo photos", false}, Case{"a damaged demo photo", true}}) {
        SCOPED_TRACE(c.name);
        ScratchBundle bundle(false);
        if (c.damagedDemoPhoto) std::ofstream(bundle.path() / "DemoPhoto1.jpg", std::ios::binary) << "not a photo";
        pf::Bundle::setMainPathOverride(bundle.path());
        launch();
        ASSERT_TRUE(
            pf::RunLoop::main()->runUntil([&] { return !main()->noPhotoMessageLabel()->isHidden(); }, kSettleSeconds));
        EXPECT_FALSE(main()->session());
        EXPECT_TRUE(main()->disableMainScreenInteraction());
        // Running on starts nothing new.
        pf::RunLoop::main()->runUntil([] { return false; }, 0.3);
        EXPECT_FALSE(main()->activeImageRequestOperation());
        EXPECT_FALSE(main()->noPhotoMessageLabel()->isHidden());
        // A photo that failed with the alert flag set is reported once.
        auto presented = delegate->rootViewController()->presentedViewController();
        EXPECT_EQ(std::dynamic_pointer_cast<QVAlertViewController>(presented) != nullptr, c.damagedDemoPhoto);
        // The message lies in the canvas beside the features pane, not across it.
        main()->view()->layoutIfNeeded();
        const auto& label = main()->noPhotoMessageLabel();
        const pf::Rect message = label->convertRectToView(label->bounds(), nullptr);
        const pf::Rect pane = main()->mainMenu()->convertRectToView(main()->mainMenu()->bounds(), nullptr);
        const pf::Rect canvas = main()->mvView()->convertRectToView(main()->mvView()->bounds(), nullptr);
        EXPECT_LE(message.maxX(), pane.minX()) << "message ends at " << message.maxX() << ", pane starts at " << pane.minX();
        EXPECT_GE(message.minX(), canvas.minX());
        EXPECT_NEAR(message.midX(), (canvas.minX() + pane.minX()) / 2, 1);
        EXPECT_LE(label->sizeThatFits({message.size.width, 0}).height, message.size.height + 0.5)
            << "the whole text fits";
        if (!c.damagedDemoPhoto) screenshot("QVMainScreen-no-photo");
        quit();
        pf::Bundle::setMainPathOverride(std::nullopt);
    }
}

// A newer load replaces the running one; the replaced load's completion (its cancellation)
// arrives after the newer load began and must leave it alone: the active operation stays the
// newer one until that one ends.
TEST_F(QVApplicationLaunchTest, AStaleCompletionLeavesTheNewerLoadAlone) {
    launch();
    settle();
    auto first = QVFileAsset::assetWithFilePath(
        QVFilePath::filePathWithPath(qvtest::fixturePath("photos/building.jpg").string()));
    main()->loadAsset(first, false);
    auto firstOperation = main()->activeImageRequestOperation();
    ASSERT_TRUE(firstOperation);
    const auto secondPath = qvtest::fixturePath("photos/fruits.jpg");
    auto second = QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPath(secondPath.string()));
    main()->loadAsset(second, false);
    auto secondOperation = main()->activeImageRequestOperation();
    ASSERT_TRUE(secondOperation);
    ASSERT_NE(secondOperation, firstOperation);
    bool replaced = false;
    ASSERT_TRUE(pf::RunLoop::main()->runUntil(
        [&] {
            if (!main()->session() && main()->activeImageRequestOperation() != secondOperation) replaced = true;
            return main()->session() != nullptr;
        },
        kSettleSeconds));
    EXPECT_FALSE(replaced) << "the first load's completion cleared the second load's operation";
    EXPECT_EQ(main()->activeAsset(), second);
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kSettleSeconds, second).ok());
    EXPECT_LE(canvasDistanceToPhoto(*main()->mvView(), secondPath), 8);
}

// The unsaved-sessions messages: the intro once there is an unsaved session, then the reminder
// when one more would reach the capacity; each at most once per store, written when its button
// is tapped. With unlimited capacity the intro names no number.
TEST_F(QVApplicationLaunchTest, TheUnsavedSessionsMessagesShowOnceEach) {
    launch();
    settle();
    auto unsaved = main()->unsavedProjects();
    ASSERT_TRUE(unsaved);
    ASSERT_TRUE(unsaved->setCapacity(2).ok());
    auto session = main()->session();
    ASSERT_TRUE(session->pushEdit(session->mainScreenTexture()->clone(), "Edit").ok());
    ASSERT_EQ(unsaved->assets().size(), 1u);
    auto storage = main()->storage();

    struct Expected {
        const char* key;
        const char* text;
        std::string storageKey;
    };
    for (const Expected& e : {Expected{"unsaved sessions intro", "Quarvel keeps your last 2 unsaved sessions.",
                                       qv_keyForUnsavedProjectsIntroMessage()},
                              Expected{"unsaved sessions reminder", "You have 1 unsaved sessions.",
                                       qv_keyForUnsavedProjectsReminderMessage()}}) {
        SCOPED_TRACE(e.key);
        main()->showUnsavedSessionsMessageIfNeeded();
        auto alert = presented<QVAlertViewController>();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->model()->key(), e.key);
        EXPECT_NE(alert->model()->message().find(e.text), std::string::npos) << alert->model()->message();
        EXPECT_TRUE(storage->objectForKeyedSubscript(e.storageKey).isNil()) << "written only when tapped";
        alert->handler()(QVAlertButtonTop);
        EXPECT_TRUE(storage->objectForKeyedSubscript(e.storageKey).boolValue());
        dismissPresented();
    }
    main()->showUnsavedSessionsMessageIfNeeded();
    pf::RunLoop::main()->runUntil([] { return false; }, 0.2);
    EXPECT_FALSE(delegate->rootViewController()->presentedViewController()) << "both were shown already";

    ASSERT_TRUE(unsaved->setCapacity(2147483647).ok());
    main()->showUnsavedSessionsIntroMessageWithCompletion({});
    auto alert = presented<QVAlertViewController>();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->model()->message().find_first_of("0123456789"), std::string::npos) << alert->model()->message();
    dismissPresented();
}

// A long press on an edited photo offers to delete or unlink its session (an unedited one offers
// nothing); deleting drops the session and reopens the photo from its source.
TEST_F(QVApplicationLaunchTest, TheSessionSheetDeletesAnEditedSession) {
    launch();
    auto photo = qvtest::fixturePath("photos/building.jpg");
    auto opened = QVHeadlessRun::openPhoto(*delegate, photo);
    ASSERT_TRUE(opened.ok());
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kSettleSeconds, *opened).ok());
    auto root = delegate->rootViewController();
    auto project = main()->session()->project();

    auto front = [&] {
        return QVAssetFront::frontWithSourceAsset(*opened, main()->keyProjects(), main()->savedProjects());
    };
    main()->showSessionActionSheetIfNeeded(front());
    pf::RunLoop::main()->runUntil([] { return false; }, 0.2);
    EXPECT_FALSE(root->presentedViewController()) << "a photo without edits";

    auto session = main()->session();
    ASSERT_TRUE(session->pushEdit(session->mainScreenTexture()->clone(), "Edit").ok());
    ASSERT_EQ(main()->unsavedProjects()->projects().size(), 1u);
    main()->showSessionActionSheetIfNeeded(front());
    auto sheet = presented<pf::AlertController>();
    ASSERT_TRUE(sheet);
    std::vector<std::string> titles;
    for (const auto& action : sheet->actions()) titles.push_back(action->title());
    EXPECT_EQ(titles, (std::vector<std::string>{"Delete Session", "Unlink Session", "Cancel"}));
    EXPECT_EQ(sheet->preferredStyle(), pf::AlertControllerStyle::ActionSheet);
    auto remove = sheet->actions().front();
    dismissPresented();
    remove->perform();
    EXPECT_TRUE(main()->unsavedProjects()->projects().empty());
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return main()->session() != nullptr; }, kSettleSeconds));
    EXPECT_FALSE(main()->session()->hasEdits());
    EXPECT_NE(main()->session()->project()->identifier(), project->identifier());
}

// The window reports its life: created, made key, and a frame change only when the frame is not
// the one it reported last (a layout with the same frame posts nothing); destroyed when it goes.
TEST_F(QVApplicationLaunchTest, TheWindowReportsItsLifeOnTheBus) {
    auto log = std::make_shared<WindowEventLog>();
    QVEventBus::instance()->observeClass(&QVWindowLifecycleEvent::staticClass(), log,
                                         "onEvent:", &WindowEventLog::onEvent);
    {
        auto window = QVWindow::make();
        EXPECT_EQ(window->lastPostedSplitScreenMode(), QVSplitScreenMode(QVSplitScreenModeUndefined));
        window->makeKeyAndVisible();
        window->setNeedsLayout();
        window->layoutIfNeeded();
        const auto afterFirstLayout = log->types;
        window->setNeedsLayout();
        window->layoutIfNeeded();
        EXPECT_EQ(log->types, afterFirstLayout) << "an unchanged frame posts nothing";
        EXPECT_EQ(window->lastPostedFrame(), window->frame());
        window->setHidden(true);
    }
    QVEventBus::instance()->removeObserverForClass(log.get(), nullptr);
    ASSERT_GE(log->types.size(), 4u);
    EXPECT_EQ(log->types.front(), QVWindowLifecycleEvent::Created);
    EXPECT_EQ(log->types[1], QVWindowLifecycleEvent::BecameKey);
    EXPECT_EQ(std::count(log->types.begin(), log->types.end(), std::uint64_t(QVWindowLifecycleEvent::FrameChanged)), 1);
    EXPECT_EQ(log->types.back(), QVWindowLifecycleEvent::Destroyed);
}

// The root controller shows the main screen as its one child; showing it again changes nothing,
// and the application context carries the controller on top of everything.
TEST_F(QVApplicationLaunchTest, TheRootShowsTheMainScreenAndKnowsWhatIsOnTop) {
    launch();
    settle();
    auto root = delegate->rootViewController();
    ASSERT_EQ(root->childViewControllers().size(), 1u);
    EXPECT_EQ(root->childViewControllers().front(), main());
    root->setActiveViewController(main());
    EXPECT_EQ(root->childViewControllers().size(), 1u);
    EXPECT_EQ(main()->viewIfLoaded()->alpha(), 1.0);
    EXPECT_EQ(root->supportedInterfaceOrientations(), unsigned(QVInterfaceOrientationMaskAll));
    EXPECT_EQ(delegate->applicationContext()->activeViewController(), main());
    main()->showLoadFailedError();
    auto alert = presented<QVAlertViewController>();
    ASSERT_TRUE(alert);
    EXPECT_EQ(root->topPresentedViewController(), alert);
    EXPECT_EQ(delegate->applicationContext()->activeViewController(), alert);
    dismissPresented();
}

// A photo asked for by name that cannot be opened is said so with the alert, and the photo that
// was shown stays on the canvas.
// The alert names the file and says why it cannot be read, not a passing trouble.
TEST_F(QVApplicationLaunchTest, APhotoThatCannotBeOpenedIsSaidSoAndTheShownOneStays) {
    launch();
    settle();
    const auto shown = shownDemoPhoto();
    for (const char* name : {"notes.jpg", "notes.txt"}) {
        SCOPED_TRACE(name);
        std::ofstream(home.path() / name) << "not a photo at all\n";
        auto opened = QVHeadlessRun::openPhoto(*delegate, home.path() / name);
        ASSERT_TRUE(opened.ok());
        pf::Status settled = QVHeadlessRun::waitUntilSettled(*delegate, kSettleSeconds, *opened);
        ASSERT_FALSE(settled.ok());
        const std::string cause = "It is not an image file. Quarvel opens JPEG, PNG and TIFF photos.";
        EXPECT_EQ(qv_errorCauseDescription(settled.error()), "The photo could not be opened. " + cause);
        auto alert = presented<QVAlertViewController>();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->model()->message(), "“" + std::string(name) + "” cannot be opened. " + cause);
        EXPECT_TRUE(main()->noPhotoMessageLabel()->isHidden());
        EXPECT_LE(canvasDistanceToPhoto(*main()->mvView(), shown), 8);
        dismissPresented();
    }
}

}  // namespace QVApplicationLaunchTests_
}  // namespace
