/*
 * Opens a level of the photo drawer over a session list or a file collection, taps it as a finger
 * would, and compares its title, bar buttons, toolbar and alerts with what the session stores then
 * hold. The fixture puts its own stores behind the default injector, and push builds a root level
 * with the tested level on top of it. Sessions go into a store before push, because an empty album
 * offers no selection. Taps find views by their place on screen, so layout and the manual clock
 * are moved on around them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "MVEngine/storage/MVImageLoader.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/settings/QVSessionsSettings.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/library/assets/QVFilePath.h"
#include "app/library/collections/QVBasicAssetCollectionProvider.h"
#include "app/library/collections/QVFileAssetCollection.h"
#include "app/library/drawer/QVNavigationController.h"
#include "app/library/grid/QVPhotoDrawerPhotosViewController.h"
#include "app/library/grid/QVPhotosDataSource.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "app/storage/projects/QVKeyProjects.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVProjectsManager.h"
#include "app/storage/projects/QVSavedProjects.h"
#include "app/storage/projects/QVUnsavedProjects.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/InjectorModule.h"
#include "platform/ui/containers/CollectionView.h"
#include "platform/ui/containers/CollectionViewCell.h"
#include "platform/ui/containers/NavigationItem.h"
#include "platform/ui/controllers/AlertAction.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/input/ScreenEdgePanGestureRecognizer.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/BarButtonItem.h"
#include "platform/ui/widgets/Button.h"
#include "platform/ui/widgets/Label.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/PhotoDrawerTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TouchTestSupport.h"

namespace {
namespace photo_drawer_level_tests {

using pf::IndexPath;

// Hands the fixture's objects to the injector. The three pointers start out null, and configure
// binds whatever they hold when it runs, so SetUp fills them before it adds the module.
class LevelModule : public pf::InjectorModule {
public:
    std::shared_ptr<QVUnsavedProjects> unsaved;
    std::shared_ptr<QVSavedProjects> saved;
    std::shared_ptr<QVKeyProjects> keyProjects;
    void configure() override {
        // The cast to the base type makes the pointer match the bound type, so that code asking
        // for an MVImageLoader gets the test loader.
        bind<MVImageLoader>(std::static_pointer_cast<MVImageLoader>(std::make_shared<qvtest::PlainIconLoader>()));
        bind<QVUnsavedProjects>(unsaved);
        bind<QVSavedProjects>(saved);
        bind<QVKeyProjects>(keyProjects);
    }
};

// A phone in portrait on the manual clock: the drawer's navigation stack in the window, the
// session lists over a store in a temporary folder, and sessions made from copies of the fixture
// photos. The sessions have no edits, as every freshly opened photo.
class PhotoDrawerLevelTest : public qvtest::UITest {
protected:
    void SetUp() override {
        // A copy by value, because the current profile is replaced a few lines below and TearDown
        // has to put the old one back.
        savedProfile = *pf::DeviceProfile::current();
        pf::DeviceProfile p;
        p.idiom = pf::UserInterfaceIdiom::Phone;
        p.screenSize = {375, 667};
        p.scale = p.nativeScale = 2;
        p.horizontalSizeClass = pf::UserInterfaceSizeClass::Compact;
        pf::DeviceProfile::setCurrent(p);
        // The root must be overridden before documentsDirectory() is read for the database path,
        // or the store would be made outside the temporary folder.
        pf::AppFolders::setRootOverride(home.path());
        center = pf::NotificationCenter::make();
        storage = *QVSQLiteStorageManager::storageWithDatabase(
            (pf::AppFolders::documentsDirectory() / "Quarvel.db").string(), connections, center);
        // One manager serves the three lists, so they work on the same store and a session can
        // move from the unsaved list to the saved one.
        manager = std::make_shared<QVProjectsManager>(storage);
        module->saved = QVSavedProjects::make(manager, QVEventBus::instance());
        module->unsaved = QVUnsavedProjects::make(manager, std::make_shared<QVSessionsSettings>());
        module->keyProjects = QVKeyProjects::make(manager, storage, QVEventBus::instance());
        injector->addModule(module);
        // The old default is read before it is replaced, since TearDown restores it from here.
        previousInjector = pf::Injector::defaultInjector();
        pf::Injector::setDefaultInjector(injector);
        // The copies keep their names and lie directly in the home folder, which is where
        // session() and photoAsset() look. With no options copy_file throws if the target exists,
        // so the folder has to be fresh for each test.
        for (const char* name : {"fruits.jpg", "building.jpg", "leuvenA.jpg"})
            std::filesystem::copy_file(qvtest::fixturePath(std::string("photos/") + name), home.path() / name);
        window = pf::Window::make(pf::Screen::mainScreen());
        window->makeKeyAndVisible();
        touches = std::make_unique<pf::TouchSynthesizer>(window);
    }
    // The order matters: the navigation stack and window are released while the test's injector,
    // folder and profile are still in force, and the global settings go back to their old values
    // after that. Whatever code runs as the views go therefore still finds the test's objects.
    void TearDown() override {
        qvtest::UITest::TearDown();
        navigation.reset();
        window.reset();
        pf::Injector::setDefaultInjector(previousInjector);
        pf::AppFolders::setRootOverride(std::nullopt);
        pf::DeviceProfile::setCurrent(savedProfile);
    }
    // Makes a new project over the copied photo. It belongs to no list until the test pushes or
    // adds it, so two calls with one name give two projects.
    std::shared_ptr<QVProject> session(const std::string& photo) {
        return QVProject::initWithSourceAsset(
            QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPath((home.path() / photo).string())));
    }
    // The same file as session() uses, but as a bare asset with no project around it. The last
    // test needs both kinds side by side.
    std::shared_ptr<pf::Object> photoAsset(const std::string& photo) {
        return QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPath((home.path() / photo).string()));
    }
    static std::shared_ptr<pf::Object> providerOf(std::shared_ptr<pf::Object> collection) {
        return QVBasicAssetCollectionProvider::providerWithAssetCollection(std::move(collection));
    }
    // The root level "Albums" with the given level pushed on it.
    std::shared_ptr<QVPhotoDrawerPhotosViewController> push(std::shared_ptr<pf::Object> collection,
                                                            const std::string& rootTitle = "Albums") {
        // The root gets no providers. It is there to give the tested level a predecessor, whose
        // title decides what the back button says.
        auto root = QVPhotoDrawerPhotosViewController::make(QVCategory(QVCategoryMain), {});
        root->setTitle(rootTitle);
        // A second call to push replaces the whole stack and the window's root, so a test may call
        // it repeatedly and starts each time from exactly two levels.
        navigation = QVNavigationController::make(root);
        window->setRootViewController(navigation);
        runLoop();
        auto level =
            QVPhotoDrawerPhotosViewController::make(QVCategory(QVCategoryMain), {providerOf(std::move(collection))});
        // Pushed without animation. The second that follows lets delayed work run, and the layout
        // after it gives the bar buttons and cells the frames that taps are aimed at.
        navigation->pushViewController(level, false);
        advance(1);
        window->layoutIfNeeded();
        return level;
    }
    // Taps a view that is on screen, then lets half a second pass on the test's clock.
    void tapOnScreen(const std::shared_ptr<pf::View>& view) {
        // A failed ASSERT returns from this helper alone. The failure is recorded, but the calling
        // test carries on with its next line.
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->window(), nullptr) << "not on screen";
        // The lambda is how time passes during the tap: it moves the manual clock and lays the
        // window out again, so that changes caused by the tap have taken place when the call
        // returns.
        qvtest::tapView(*touches, *view, std::nullopt, 0.5, [this](double seconds) {
            advance(seconds);
            window->layoutIfNeeded();
        });
    }
    // Both the selector view and its collection view are laid out first, because a cell exists
    // only once its item has been laid out. If there is still no cell, the null check in
    // tapOnScreen reports it.
    void tapItem(QVPhotoDrawerPhotosViewController& level, IndexPath p) {
        level.selectorView()->layoutIfNeeded();
        level.selectorView()->collectionView()->layoutIfNeeded();
        tapOnScreen(level.selectorView()->cellForItemAtIndexPath(p));
    }
    // Gives null both when the level has no right item and when the item has no custom view.
    std::shared_ptr<pf::View> rightBarView(QVPhotoDrawerPhotosViewController& level) {
        auto item = level.navigationItem()->rightBarButtonItem();
        return item ? item->customView() : nullptr;
    }
    // Casting a null pointer gives null again, so a missing item, a missing view and a view that
    // is no button all read as "none". A check on the title then fails with a readable text
    // instead of crashing.
    std::string rightBarTitle(QVPhotoDrawerPhotosViewController& level) {
        auto button = std::dynamic_pointer_cast<pf::Button>(rightBarView(level));
        return button ? button->titleLabel()->text() : "none";
    }
    static std::string titleOf(const std::shared_ptr<pf::Button>& button) {
        return button ? button->titleLabel()->text() : "none";
    }
    // Looks first at what the level itself presents and then climbs through its parents, because
    // the alert may have been presented by a container such as the navigation controller. The
    // nearest one wins, and null means no alert is up.
    std::shared_ptr<pf::AlertController> alert(QVPhotoDrawerPhotosViewController& level) {
        if (auto shown = std::dynamic_pointer_cast<pf::AlertController>(level.presentedViewController())) return shown;
        for (auto c = level.parentViewController(); c; c = c->parentViewController())
            if (auto shown = std::dynamic_pointer_cast<pf::AlertController>(c->presentedViewController())) return shown;
        return nullptr;
    }
    // Presses the first action with the given title. The extra second leaves time for the alert to
    // go and for its handler to take effect before the test looks at the stores.
    void tapAlertAction(QVPhotoDrawerPhotosViewController& level, const std::string& title) {
        auto shown = alert(level);
        ASSERT_NE(shown, nullptr);
        for (const auto& action : shown->actions())
            if (action->title() == title) {
                tapOnScreen(shown->buttonForAction(*action));
                advance(1);
                return;
            }
        // Reached only when no title matched, as a match returns from inside the loop.
        FAIL() << "no action " << title;
    }
    // Reduces projects to the file names of their source photos, in the same order. A project
    // without a file path yields "?" and is not skipped, so the result always has as many entries
    // as the input.
    std::vector<std::string> namesOf(const std::vector<std::shared_ptr<QVProject>>& projects) {
        std::vector<std::string> names;
        for (const auto& p : projects) {
            auto file = std::dynamic_pointer_cast<QVFileAsset>(p->sourceAsset());
            auto path = file && file->filePath() ? file->filePath()->path() : std::nullopt;
            names.push_back(path ? std::filesystem::path(*path).filename().string() : "?");
        }
        return names;
    }

    pf::DeviceProfile savedProfile;
    qvtest::TemporaryDirectory home;
    // C++ destroys members in reverse order of declaration. Standing before the storage, the
    // manager and the module, the connections outlive them, and the temporary folder above
    // outlives the connections.
    QVSQLiteConnectionManager connections;
    std::shared_ptr<pf::NotificationCenter> center;
    std::shared_ptr<QVSQLiteStorageManager> storage;
    std::shared_ptr<QVProjectsManager> manager;
    std::shared_ptr<LevelModule> module = std::make_shared<LevelModule>();
    std::shared_ptr<pf::Injector> injector = std::make_shared<pf::Injector>();
    std::shared_ptr<pf::Injector> previousInjector;
    std::shared_ptr<pf::Window> window;
    std::shared_ptr<QVNavigationController> navigation;
    std::unique_ptr<pf::TouchSynthesizer> touches;
};

// Walks once round the selection mode: enter it, select one session, deselect it, cancel. The
// right bar button serves as both Select and Cancel, and the last checks expect the state from
// before the first tap.
TEST_F(PhotoDrawerLevelTest, SelectingSessionsDrivesTitleToolbarAndBackButton) {
    auto& unsaved = *module->unsaved;
    for (const char* photo : {"fruits.jpg", "building.jpg"}) ASSERT_TRUE(unsaved.pushProject(session(photo)));
    auto level = push(module->unsaved);
    ASSERT_NE(level->dataSource(), nullptr);
    EXPECT_EQ(level->title(), unsaved.name());
    EXPECT_EQ(rightBarTitle(*level), "Select");
    ASSERT_NE(level->backButton(), nullptr);
    EXPECT_EQ(level->navigationItem()->leftBarButtonItem(), level->backButton());
    EXPECT_TRUE(navigation->interactivePopGestureRecognizer()->isEnabled());

    // The button is read from the navigation item anew for every tap, so the test does not depend
    // on Select and Cancel being the same view.
    tapOnScreen(rightBarView(*level));
    EXPECT_TRUE(level->inProjectsSelectionMode());
    EXPECT_TRUE(level->allowsMultipleSelection());
    EXPECT_EQ(rightBarTitle(*level), "Cancel");
    EXPECT_EQ(level->title(), "Select Sessions");
    // Three ways back are checked as closed while selecting: the level's own button, the
    // navigation's default one and the edge swipe.
    EXPECT_EQ(level->navigationItem()->leftBarButtonItem(), nullptr);
    EXPECT_TRUE(level->navigationItem()->hidesBackButton());
    EXPECT_FALSE(navigation->interactivePopGestureRecognizer()->isEnabled());
    EXPECT_FALSE(navigation->isToolbarHidden());
    ASSERT_EQ(level->toolbarItems().size(), 5u);  // space, Save, space, Delete, space
    // With nothing selected the buttons act on the whole album, and their titles say so.
    EXPECT_EQ(titleOf(level->saveButton()), "Save All");
    EXPECT_EQ(titleOf(level->deleteButton()), "Delete All");
    // A copy of the size, taken under the long title "Save All", to compare after the title has
    // shrunk to "Save".
    const pf::Size saveSize = level->saveButton()->frame().size;

    tapItem(*level, IndexPath::make(0, 1));
    EXPECT_EQ(level->title(), "1 Session Selected");
    EXPECT_EQ(titleOf(level->saveButton()), "Save");
    EXPECT_EQ(titleOf(level->deleteButton()), "Delete");
    EXPECT_EQ(level->saveButton()->frame().size, saveSize);  // sized for its longest title
    // A second tap on the same item takes it out of the selection. With none left, the title and
    // buttons return to their whole-album wording and the mode stays on.
    tapItem(*level, IndexPath::make(0, 1));
    EXPECT_EQ(level->title(), "Select Sessions");
    EXPECT_EQ(titleOf(level->saveButton()), "Save All");

    tapOnScreen(rightBarView(*level));  // Cancel
    EXPECT_FALSE(level->inProjectsSelectionMode());
    EXPECT_EQ(level->title(), unsaved.name());
    EXPECT_EQ(rightBarTitle(*level), "Select");
    EXPECT_TRUE(navigation->isToolbarHidden());
    EXPECT_EQ(level->navigationItem()->leftBarButtonItem(), level->backButton());
}

// Freshly opened photos are sessions without edits: Save All must move them too.
TEST_F(PhotoDrawerLevelTest, SaveAllMovesSessionsWithoutEditsAndEmptiesTheAlbum) {
    auto& unsaved = *module->unsaved;
    for (const char* photo : {"fruits.jpg", "building.jpg"}) ASSERT_TRUE(unsaved.pushProject(session(photo)));
    // A precondition of the test: with an edited session it would pass without showing anything
    // about unedited ones.
    ASSERT_FALSE(unsaved.projects()[0]->hasEdits());
    auto level = push(module->unsaved);
    tapOnScreen(rightBarView(*level));
    tapOnScreen(level->saveButton());

    // The vectors are compared element by element, so the order in the saved list counts as well
    // as its content.
    EXPECT_EQ(namesOf(module->saved->projects()), (std::vector<std::string>{"fruits.jpg", "building.jpg"}));
    EXPECT_TRUE(unsaved.projects().empty());
    // The album is empty now: no Select, out of the selection mode, the toolbar gone.
    EXPECT_FALSE(level->inProjectsSelectionMode());
    EXPECT_EQ(level->navigationItem()->rightBarButtonItem(), nullptr);
    EXPECT_TRUE(navigation->isToolbarHidden());
}

// Runs Delete twice on the saved album, first with one session selected and the alert cancelled,
// then with nothing selected and the alert confirmed.
TEST_F(PhotoDrawerLevelTest, DeleteRemovesWhatWasCoveredWhenPressedAndCancelKeepsEverything) {
    auto& saved = *module->saved;
    for (const char* photo : {"fruits.jpg", "building.jpg"}) ASSERT_TRUE(saved.addProject(session(photo)));
    auto level = push(module->saved);
    tapOnScreen(rightBarView(*level));
    // Saved sessions need no saving, so the toolbar here has one button fewer than that of the
    // unsaved album.
    EXPECT_EQ(level->saveButton(), nullptr);
    ASSERT_EQ(level->toolbarItems().size(), 3u);  // space, Delete, space

    // Cancelling the confirmation leaves the sessions, the mode and the selection as they were.
    tapItem(*level, IndexPath::make(1, 1));  // fruits, the older one
    tapOnScreen(level->deleteButton());
    ASSERT_NE(alert(*level), nullptr);
    EXPECT_EQ(alert(*level)->alertTitle(), "Delete Sessions?");
    EXPECT_EQ(alert(*level)->message(), "This cannot be undone");
    tapAlertAction(*level, "Cancel");
    EXPECT_EQ(saved.projects().size(), 2u);
    EXPECT_TRUE(level->inProjectsSelectionMode());
    EXPECT_EQ(level->selectedAssets().size(), 1u);

    // With nothing selected Delete covers every session shown when it is pressed; a session saved
    // while the alert is up is not among them.
    tapItem(*level, IndexPath::make(1, 1));
    // This must hold before Delete is pressed: with a session still selected, Delete would cover
    // that one alone and the last check would test something else.
    ASSERT_TRUE(level->selectedAssets().empty());
    tapOnScreen(level->deleteButton());
    // Added between the press and the confirmation. The set to delete is fixed at the press, so
    // fruits and building go and leuvenA stays.
    ASSERT_TRUE(saved.addProject(session("leuvenA.jpg")));
    tapAlertAction(*level, "Delete");
    EXPECT_EQ(namesOf(saved.projects()), (std::vector<std::string>{"leuvenA.jpg"}));
    EXPECT_FALSE(level->inProjectsSelectionMode());
    // One session is left, so Select is offered again, unlike after a Save All that empties the
    // album.
    EXPECT_EQ(rightBarTitle(*level), "Select");
}

// "Albums!" with 7 characters is still shown in full, while "Camera Roll" with 11 becomes "Back".
// The cases leave open where between the two the limit lies.
TEST_F(PhotoDrawerLevelTest, BackButtonTitleFollowsThePreviousLevelsTitleLength) {
    struct Case {
        const char* previous;
        const char* shown;
    };
    for (const Case& c : {Case{"Photos", "Photos"}, Case{"Albums!", "Albums!"}, Case{"Camera Roll", "Back"}}) {
        // The pushed collection is empty, since its content plays no part here. Each round builds
        // a new stack with another root title.
        auto level = push(QVFileAssetCollection::collectionWithName("Roll", {}), c.previous);
        EXPECT_EQ(level->backButtonTitle(), std::optional<std::string>(c.shown)) << c.previous;
        auto button = std::dynamic_pointer_cast<pf::Button>(level->backButton()->customView());
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->titleLabel()->text(), c.shown);
        // The back button pops the level.
        tapOnScreen(button);
        // Time for the pop to finish; until then the stack may still count the level being left.
        advance(1);
        EXPECT_EQ(navigation->viewControllers().size(), 1u);
    }
    // The stack of the last round, popped back to its root. With no level before it, the root has
    // neither a back title nor a back button.
    auto root = std::dynamic_pointer_cast<QVPhotoDrawerPhotosViewController>(navigation->viewControllers()[0]);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->backButtonTitle(), std::nullopt);
    EXPECT_EQ(root->backButton(), nullptr);
}

TEST_F(PhotoDrawerLevelTest, OnlySessionAlbumsOfferSelectionAndOnlySessionsCount) {
    auto photos = QVFileAssetCollection::collectionWithName(
        "Roll", {QVFilePath::filePathWithPath((home.path() / "fruits.jpg").string())});
    auto level = push(photos);
    EXPECT_EQ(level->navigationItem()->rightBarButtonItem(), nullptr);
    EXPECT_TRUE(level->toolbarItems().empty());
    // Outside the selection mode a photo is picked as usual.
    EXPECT_EQ(level->selectorViewShouldSelectItemAtIndexPath(*level->selectorView(), IndexPath::make(0, 1)), true);

    // A session counts as itself, edited or not; a photo counts only through an edited project.
    auto plain = session("building.jpg");
    // Three assets go in and one comes out. Neither photo has an edited project, so both are
    // dropped, and the session is returned as the very object passed in.
    auto found = QVPhotoDrawerPhotosViewController::projectsOfAssets(
        {photoAsset("fruits.jpg"), plain, photoAsset("leuvenA.jpg")});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], plain);

    // An empty session album shows no Select either.
    auto empty = push(module->unsaved);
    EXPECT_EQ(empty->navigationItem()->rightBarButtonItem(), nullptr);
    EXPECT_FALSE(empty->shouldShowSelectButton());
    // The album is recognised by its kind and not by its content, so this holds although it has no
    // sessions.
    EXPECT_TRUE(empty->isUnsavedProjectsAlbum());
}

}  // namespace photo_drawer_level_tests
}  // namespace
