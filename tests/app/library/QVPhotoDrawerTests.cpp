/*
 * Runs the photo drawer inside a small host screen over a real photo-library folder and follows it
 * from touch to result: dragging, browsing albums, picking a photo, switching to the camera, and
 * restoring its navigation state. The host builds the toolbars and the drawer behavior when its
 * view loads, so its inputs are set beforehand. Two logs record what comes out, the toolbar
 * selections and the visibility events. Library work runs on queues in real time while animations
 * follow the manual clock, so tests wait with waitFor for the former and use settle for the
 * latter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <set>
#include <string>
#include <vector>

#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVException.h"
#include "app/camera/QVCameraViewController.h"
#include "app/feature/behaviors/QVViewContainerBehavior.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/model/QVNavigationState.h"
#include "app/feature/views/QVContainerViewController.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVVisibilityChangedEvent.h"
#include "app/foundation/settings/QVSessionsSettings.h"
#include "app/foundation/views/QVTraitsConstraints.h"
#include "app/foundation/views/QVViewController.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/library/assets/QVPhotosAsset.h"
#include "app/library/assets/QVPhotosAssetCache.h"
#include "app/library/assets/QVPhotosFetchingAdapter.h"
#include "app/library/collections/QVActiveAlbums.h"
#include "app/library/collections/QVAssetCollectionProvider.h"
#include "app/library/collections/QVPhotosAssetCollectionProvider.h"
#include "app/library/drawer/QVAlbumCell.h"
#include "app/library/drawer/QVNavigationController.h"
#include "app/library/drawer/QVPhotoCell.h"
#include "app/library/drawer/QVPhotoDrawerBehavior.h"
#include "app/library/drawer/QVPhotoDrawerNavigationState.h"
#include "app/library/drawer/QVPhotoDrawerViewController.h"
#include "app/library/grid/QVPhotoDrawerPhotosViewController.h"
#include "app/library/items/QVFeaturePhotoItem.h"
#include "app/library/items/QVFeaturePhotosCategory.h"
#include "app/library/requests/QVImageRequestOperation.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "app/storage/projects/QVKeyProjects.h"
#include "app/storage/projects/QVProjectsManager.h"
#include "app/storage/projects/QVSavedProjects.h"
#include "app/storage/projects/QVUnsavedProjects.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Screen.h"
#include "platform/photos/PhotoAsset.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/InjectorModule.h"
#include "platform/ui/containers/CollectionView.h"
#include "platform/ui/containers/CollectionViewCell.h"
#include "platform/ui/containers/NavigationItem.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/BarButtonItem.h"
#include "platform/ui/widgets/Button.h"
#include "platform/ui/widgets/Label.h"
#include "tests/platform/photos/PhotoLibraryTestSupport.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/PhotoDrawerTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TouchTestSupport.h"

namespace {
namespace QVPhotoDrawerTests {

namespace fs = std::filesystem;
using pf::Point;

// What a screen gives the drawer: z-layer containers over its view, its toolbars along the
// bottom (the right edge when vertically compact) in container 6 and its top bar in container 8.
class DrawerHostScreen : public QVViewController, public QVContainerViewController {
public:
    // The model, the drawer state and the toolbars' delegate are inputs and must be set before the
    // view loads. The other members are null until viewDidLoad fills them.
    std::shared_ptr<QVFeature> model;
    std::shared_ptr<QVPhotoDrawerNavigationState> drawerState;
    std::shared_ptr<QVToolbarsViewController> toolbars;
    std::shared_ptr<QVView> topBar;
    std::shared_ptr<QVViewContainerBehavior> containers;
    std::shared_ptr<QVPhotoDrawerBehavior> behavior;
    std::shared_ptr<QVToolbarsViewControllerDelegate> toolbarsDelegate;

    // The steps build on each other. The containers come first because both add functions go
    // through them, and the behavior comes last because it is given the toolbars and the top bar.
    void viewDidLoad() override {
        QVViewController::viewDidLoad();
        pf::View& root = *view();
        containers = QVViewContainerBehavior::make(root, 9);
        toolbars = QVToolbarsViewController::withFeature(model);
        toolbars->setDelegate(toolbarsDelegate);
        qv_addChildViewController(toolbars, 6);
        pf::View& bars = *toolbars->view();
        pf::View* r = &root;
        const double height = qv_toolbarsHeight(*pf::Screen::mainScreen());
        (void)bars.setTranslatesAutoresizingMaskIntoConstraints(false);
        (void)qv_makeDefaultConstraints(
            bars,
            [&bars, r, height](QVConstraintMaker& make) {
                // Regular height: a strip along the bottom edge over the full width, with the
                // toolbars' height as its height.
                make.add(bars.leftAnchor().constraintEqualTo(r->leftAnchor()));
                make.add(bars.rightAnchor().constraintEqualTo(r->rightAnchor()));
                make.add(bars.bottomAnchor().constraintEqualTo(r->bottomAnchor()));
                make.add(bars.heightAnchor().constraintEqualToConstant(height));
            },
            [&bars, r, height](QVConstraintMaker& make) {
                // Compact height: a column down the right edge. The same measure now serves as the
                // width.
                make.add(bars.topAnchor().constraintEqualTo(r->topAnchor()));
                make.add(bars.rightAnchor().constraintEqualTo(r->rightAnchor()));
                make.add(bars.bottomAnchor().constraintEqualTo(r->bottomAnchor()));
                make.add(bars.widthAnchor().constraintEqualToConstant(height));
            });
        // Placed by a frame taken from the view's width at load time, not by constraints as the
        // toolbars are.
        topBar = QVView::make(pf::Rect::make(0, 0, root.bounds().size.width, 44));
        topBar->setBackgroundColor(pf::Color{0.2, 0.3, 0.9, 1});
        qv_addSubview(topBar, 8);
        // shared_from_this needs the host to be owned by a shared_ptr already and throws
        // otherwise, so a host has to be made with make_shared, as show does.
        behavior = QVPhotoDrawerBehavior::initWithModel(
            model, drawerState, std::static_pointer_cast<pf::ViewController>(shared_from_this()), toolbars, topBar);
    }

    // Goes through the containers, which exist only after viewDidLoad has begun, so neither this
    // nor the two functions below may be called earlier.
    void qv_addChildViewController(const std::shared_ptr<pf::ViewController>& child, std::size_t container) override {
        containers->addChildViewController(*this, child, container);
    }
    void qv_addSubview(const std::shared_ptr<pf::View>& view, std::size_t container) override {
        containers->addSubview(view, container);
    }
    std::shared_ptr<QVTransparentView> qv_containerView(std::size_t index) const override {
        return containers->containerView(index);
    }
};

// Keeps the items the toolbars report as selected, in order of arrival. Tests clear it just before
// the action they want to observe.
class SelectionLog : public QVToolbarsViewControllerDelegate {
public:
    std::vector<QVFeatureItemPtr> selected;
    void toolbarViewControllerDidSelectItem(QVToolbarsViewController&, const QVFeatureItemPtr& item) override {
        selected.push_back(item);
    }
};

// Turns the drawer's visibility events into short strings, so that a test can compare a whole
// sequence at once.
class VisibilityLog : public pf::Object {
    PF_CLASS(VisibilityLog, pf::Object)
public:
    std::vector<std::string> events;
    void onVisibility(const std::shared_ptr<QVVisibilityChangedEvent>& e) {
        // The event class also serves other parts of the screen, and their events must not enter
        // the log.
        if (e->item() != QVVisibilityChangedEvent::PhotoDrawer) return;
        // A shown event carries the section as its key and gives "shown Photos"; an event without
        // a key gives "hidden -".
        events.push_back(std::string(e->state() == QVVisibilityChangedEvent::Shown ? "shown " : "hidden ") +
                         e->key().value_or("-"));
    }
};

// Holds no photos category, so it serves as it stands for a screen without a drawer; model() adds
// the category in code when one is wanted.
constexpr std::string_view DrawerTestModel = R"({"key": "QVDrawerTestModel", "featureCategory": "QVCategoryMain",
  "categories": [{"key": "Tools", "items": [{"key": "One"}, {"key": "Two"}]}]})";

// A phone on the manual clock over a real photo-library folder: a camera roll of three copies of
// the fixture photos and an album "Trip" of two, sessions in a store in a temporary folder.
class PhotoDrawerTest : public qvtest::UITest {
protected:
    void SetUp() override {
        // Comes before any test builds a model, as features are made from a dictionary that names
        // their parts by key.
        QVFeatureRegisterClasses();
        savedProfile = *pf::DeviceProfile::current();
        setProfile(false);
        pf::AppFolders::setRootOverride(home.path());
        // Some copies get a new name: leuvenA becomes leuven, and the two in Trip repeat fruits
        // and building as market and hall. A file name alone therefore does not tell the picture,
        // and the screenshot test keeps a map back to the fixtures.
        pf::phototest::copyFixture("building.jpg", library.path() / "Camera Roll" / "building.jpg", 10);
        pf::phototest::copyFixture("fruits.jpg", library.path() / "Camera Roll" / "fruits.jpg", 20);
        pf::phototest::copyFixture("leuvenA.jpg", library.path() / "Camera Roll" / "leuven.jpg", 30);
        pf::phototest::copyFixture("fruits.jpg", library.path() / "Trip" / "market.jpg", 40);
        pf::phototest::copyFixture("building.jpg", library.path() / "Trip" / "hall.jpg", 50);
        // Opened once the files are in place, so that the library has the photos from the start.
        photoLibrary = *pf::PhotoLibrary::libraryWithRootDirectory(library.path());
        module->adapter = std::make_shared<QVPhotosFetchingAdapter>(photoLibrary);
        // The cache is shared by the whole process. It gets the same adapter that the module
        // binds, so both see one library, and TearDown clears it again.
        QVPhotosAssetCache::setSharedCache(QVPhotosAssetCache::make(module->adapter));
        center = pf::NotificationCenter::make();
        storage = *QVSQLiteStorageManager::storageWithDatabase(
            (pf::AppFolders::documentsDirectory() / "Quarvel.db").string(), connections, center);
        manager = std::make_shared<QVProjectsManager>(storage);
        module->saved = QVSavedProjects::make(manager, QVEventBus::instance());
        module->unsaved = QVUnsavedProjects::make(manager, std::make_shared<QVSessionsSettings>());
        module->keyProjects = QVKeyProjects::make(manager, storage, QVEventBus::instance());
        injector->addModule(module);
        previousInjector = pf::Injector::defaultInjector();
        pf::Injector::setDefaultInjector(injector);
        // The event bus outlives the test, so this observer is removed by hand in TearDown.
        visibility = std::make_shared<VisibilityLog>();
        QVEventBus::instance()->observeClass(&QVVisibilityChangedEvent::staticClass(), visibility,
                                             "onVisibility:", &VisibilityLog::onVisibility);
    }
    // Takes things down from the outside in: the observer, the window, the screens, then the
    // library's pending work, and last the global settings. Each step may still use what is
    // released after it.
    void TearDown() override {
        QVEventBus::instance()->removeObserverForClass(visibility.get(), nullptr);
        // A test that fails before it calls show has no window.
        if (window) window->setHidden(true);
        qvtest::UITest::TearDown();
        hosts.clear();
        window.reset();
        // The empty block returns once the work queued before it is done, and runLoop then
        // delivers what that work left for the main thread. Both must happen before the cache and
        // the injector are taken away.
        photoLibrary->changeQueue()->sync([] {});
        runLoop();
        QVPhotosAssetCache::setSharedCache(nullptr);
        pf::Injector::setDefaultInjector(previousInjector);
        pf::AppFolders::setRootOverride(std::nullopt);
        pf::DeviceProfile::setCurrent(savedProfile);
    }
    // Compact means a phone on its side, 667 by 375 with a compact height. The width class stays
    // compact in both cases, so a phone does not have both classes regular, which the camera
    // section requires before it rotates.
    static void setProfile(bool compact) {
        pf::DeviceProfile p;
        p.idiom = pf::UserInterfaceIdiom::Phone;
        p.screenSize = compact ? pf::Size{667, 375} : pf::Size{375, 667};
        p.scale = p.nativeScale = 2;
        p.horizontalSizeClass = pf::UserInterfaceSizeClass::Compact;
        p.verticalSizeClass = compact ? pf::UserInterfaceSizeClass::Compact : pf::UserInterfaceSizeClass::Regular;
        pf::DeviceProfile::setCurrent(p);
    }
    // Builds a new feature on every call, so screens shown one after another do not share
    // categories.
    std::shared_ptr<QVFeature> model(bool withPhotos = true) {
        auto made = QVFeature::featureFromDictionary(*pf::Json::parse(DrawerTestModel), "DrawerTest.plist");
        EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error().debugDescription());
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // with EXPECT and null is returned by hand.
        if (!made.ok()) return nullptr;
        auto feature = *made;
        if (withPhotos) {
            auto photos = QVFeaturePhotosCategory::make();
            photos->setKey("Photos");
            // This is a copy of the list; adding to it changes nothing until it is set back on the
            // feature. Attaching comes last, so that the new category is covered too.
            auto categories = feature->categories();
            categories.push_back(photos);
            feature->setCategories(categories);
            feature->attachCategories();
        }
        return feature;
    }
    // Makes a new window and host for each call. Earlier hosts stay alive in the hosts list, so a
    // test can show a second screen and still hold the first.
    std::shared_ptr<DrawerHostScreen> show(std::shared_ptr<QVFeature> feature,
                                           std::shared_ptr<QVPhotoDrawerNavigationState> state = nullptr) {
        window = pf::Window::make(pf::Screen::mainScreen());
        window->makeKeyAndVisible();
        auto host = std::make_shared<DrawerHostScreen>();
        // The inputs go in before the host becomes the window's root, as that is what leads to its
        // view being loaded.
        host->model = std::move(feature);
        host->drawerState = std::move(state);
        host->toolbarsDelegate = log;
        window->setRootViewController(host);
        hosts.push_back(host);
        touches = std::make_unique<pf::TouchSynthesizer>(window);
        settle(0.5);
        return host;
    }
    // Library work runs on its queues in real time; the manual clock moves along while waiting.
    bool waitFor(const std::function<bool()>& done) {
        // The condition is asked again and again until it holds, so it must be safe to repeat.
        // False means the limit ran out, and callers assert on the result.
        return pf::RunLoop::main()->runUntil(
            [&] {
                clock->advance(0.05);
                if (window) window->layoutIfNeeded();
                return done();
            },
            20);
    }
    void settle(double seconds) {
        // Moves the clock in small steps so that animations and timers pass through their
        // intermediate states and do not jump to the end. Half a second takes about ten steps.
        for (double t = 0; t < seconds; t += 0.05) advance(0.05);
        if (window) window->layoutIfNeeded();
    }
    // Time for a tap to take effect, on the test's clock.
    const std::function<void(double)> onTestClock = [this](double seconds) { settle(seconds); };
    // A finger drags from `from` by `by` in `steps` frames of 1/60 s, and stays down.
    void drag(Point from, Point by, int steps) {
        // The caller has to lift finger 1 with touchUp, or go on moving it as the browsing test
        // does.
        touches->touchDown(1, from);
        // Each move is counted from the start point, so rounding does not add up and the last one
        // lands exactly on the target. A drag of -200 in 8 steps passes through -25, -50 and so on
        // to -200.
        for (int i = 1; i <= steps; ++i) {
            advance(1.0 / 60);
            touches->touchMove(1, {from.x + by.x * i / steps, from.y + by.y * i / steps});
            touches->endInputFrame();
        }
        advance(1.0 / 60);
    }
    template <class Cell>
    std::shared_ptr<Cell> visibleCell(QVPhotosViewController& grid, const std::function<bool(Cell&)>& match) {
        // Both views are laid out first, because the list of visible cells is only as fresh as the
        // last layout.
        grid.view()->layoutIfNeeded();
        grid.selectorView()->collectionView()->layoutIfNeeded();
        // Returns the first cell that has the wanted type and passes the test, or null. Cells of
        // other types are passed over by the cast, so a grid may mix them.
        for (const auto& cell : grid.selectorView()->collectionView()->visibleCells())
            if (auto c = std::dynamic_pointer_cast<Cell>(cell); c && match(*c)) return c;
        return nullptr;
    }

    pf::DeviceProfile savedProfile;
    // Declared ahead of the library, the connections and the storage, so the folders are removed
    // after the objects that work in them have been destroyed.
    qvtest::TemporaryDirectory home{"quarvel-drawer-home"};
    qvtest::TemporaryDirectory library{"quarvel-drawer-library"};
    std::shared_ptr<pf::PhotoLibrary> photoLibrary;
    std::shared_ptr<pf::NotificationCenter> center;
    QVSQLiteConnectionManager connections;
    std::shared_ptr<QVSQLiteStorageManager> storage;
    std::shared_ptr<QVProjectsManager> manager;
    std::shared_ptr<qvtest::PhotoDrawerModule> module = std::make_shared<qvtest::PhotoDrawerModule>();
    std::shared_ptr<pf::Injector> injector = std::make_shared<pf::Injector>();
    std::shared_ptr<pf::Injector> previousInjector;
    std::shared_ptr<SelectionLog> log = std::make_shared<SelectionLog>();
    std::shared_ptr<VisibilityLog> visibility;
    std::shared_ptr<pf::Window> window;
    std::unique_ptr<pf::TouchSynthesizer> touches;
    std::vector<std::shared_ptr<DrawerHostScreen>> hosts;
};

// Compares by name, because every call that makes a provider gives a separate object. A null
// pointer or another kind of provider fails the cast and gives false.
bool isCameraRollProvider(const std::shared_ptr<pf::Object>& provider) {
    auto* albums = dynamic_cast<QVPhotosAssetCollectionProvider*>(provider.get());
    return albums && albums->name() == QVPhotosAssetCollectionProvider::providerWithCameraRoll()->name();
}

// Follows one navigation state from the main screen to a feature screen and then to the empty
// state. The state leaves out the root, so a stack of n controllers has n - 1 entries.
TEST_F(PhotoDrawerTest, NavigationStateIsKeptAndRestoredAcrossScreens) {
    auto mainScreen = show(model());
    auto drawer = mainScreen->behavior->photoDrawerViewController();
    ASSERT_TRUE(drawer);
    const auto& navigation = drawer->photosNavigationController();
    // No state given: the camera roll above the album list.
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_EQ(navigation->viewControllers().front()->title(), "Albums");
    EXPECT_EQ(drawer->currentSection(), QVPhotoDrawerSectionPhotos);
    auto state = mainScreen->behavior->navigationState();
    // Two controllers but one entry, as the album list at the root is implied.
    ASSERT_EQ(state->providersStack().size(), 1u);
    ASSERT_EQ(state->providersStack()[0].size(), 1u);
    EXPECT_TRUE(isCameraRollProvider(state->providersStack()[0][0]));
    // The level shown became the active albums.
    auto active = injector->get<QVActiveAlbums>()->activeAlbumProviders();
    ASSERT_EQ(active.size(), 1u);
    EXPECT_TRUE(isCameraRollProvider(active[0].asObject()));

    // Two levels applied: three controllers, the last on top.
    auto trip = QVPhotosAssetCollectionProvider::providerWithCameraRoll();
    // The second level holds this one provider object, and the checks below compare pointers, so
    // they prove that the object itself is carried along and not an equal one.
    auto twoLevels = QVPhotoDrawerNavigationState::navigationStateWithProvidersStack(
        {{QVPhotosAssetCollectionProvider::providerWithRootAssetCollection()}, {trip}});
    mainScreen->behavior->setNavigationState(twoLevels);
    settle(0.5);
    ASSERT_EQ(navigation->viewControllers().size(), 3u);
    auto top = std::dynamic_pointer_cast<QVPhotosViewController>(navigation->topViewController());
    ASSERT_TRUE(top);
    EXPECT_EQ(top->assetCollectionProviders().front(), trip);

    // The state travels to a feature screen inside its navigation state and back.
    auto carried =
        QVNavigationState::navigationStateWithMVViewState(std::nullopt, mainScreen->behavior->navigationState());
    // A second screen with its own model, built from the state carried over. The first host is
    // still alive, but its window has been replaced.
    auto feature = show(model(), carried->photoDrawerState());
    auto featureNavigation = feature->behavior->photoDrawerViewController()->photosNavigationController();
    ASSERT_EQ(featureNavigation->viewControllers().size(), 3u);
    auto restored = feature->behavior->navigationState();
    ASSERT_EQ(restored->providersStack().size(), 2u);
    EXPECT_EQ(restored->providersStack()[1].front(), trip);

    // An empty state leaves only the root.
    feature->behavior->setNavigationState(QVPhotoDrawerNavigationState::navigationStateWithProvidersStack({}));
    EXPECT_EQ(featureNavigation->viewControllers().size(), 1u);
    EXPECT_TRUE(feature->behavior->navigationState()->providersStack().empty());
    // Given now, a null state does not bring the camera roll level back, unlike a null state when
    // the screen is made.
    feature->behavior->setNavigationState(nullptr);
    EXPECT_EQ(featureNavigation->viewControllers().size(), 1u);
}

// Tries two models that must not get a drawer: one with no photos category and one whose category
// merely derives from the photos class.
TEST_F(PhotoDrawerTest, AModelWithoutAnExactPhotosCategoryGetsNoDrawer) {
    class SpecialPhotos : public QVFeaturePhotosCategory {};
    auto withSubclass = model(false);
    auto special = std::make_shared<SpecialPhotos>();
    special->setKey("Special");
    auto categories = withSubclass->categories();
    categories.push_back(special);
    withSubclass->setCategories(categories);
    withSubclass->attachCategories();
    for (const auto& feature : {model(false), withSubclass}) {
        auto host = show(feature);
        // The behavior object exists even without a drawer, so each call below has to do nothing
        // and must not fail on the missing controller.
        auto& behavior = *host->behavior;
        EXPECT_FALSE(behavior.photoDrawerViewController());
        EXPECT_FALSE(behavior.navigationState());
        behavior.openCamera();
        behavior.showPhotoDrawer();
        behavior.hidePhotoDrawer();
        behavior.setDrawerInteractionEnabled(true);
        EXPECT_TRUE(behavior.shouldAutorotate());
        // Container 5 is where the drawer would have been placed.
        EXPECT_TRUE(host->qv_containerView(5)->subviews().empty());
    }
    // A host without containers is refused once there is a drawer to place.
    auto plain = std::make_shared<QVViewController>();
    auto bars = QVToolbarsViewController::withFeature(model());
    EXPECT_THROW((void)QVPhotoDrawerBehavior::initWithModel(model(), nullptr, plain, bars, nullptr),
                 MVInvalidArgumentException);
}

// Drag the handle up, browse from the album list into "Trip", and pick a photo there: the drawer
// closes and the toolbars select that photo's item.
TEST_F(PhotoDrawerTest, BrowsingARealLibraryAndPickingAPhotoSelectsItsToolbarItem) {
    auto host = show(model());
    auto& behavior = *host->behavior;
    auto drawer = behavior.photoDrawerViewController();
    behavior.setDrawerInteractionEnabled(true);
    EXPECT_TRUE(drawer->photoDrawerEnabled());
    // The drawer lies in container 5 and its handle in the toolbars' container 6.
    EXPECT_EQ(drawer->view()->superview().get(), host->qv_containerView(5).get());
    EXPECT_EQ(drawer->handleView()->superview().get(), host->qv_containerView(6).get());

    // Halfway up and held: the top bar fades linearly, gone at one half.
    const Point handle = qvtest::windowCentreOf(*drawer->handleView());
    // The height of the drawer's view is the measure for the drags, so they stay in proportion if
    // the layout changes.
    const double travel = drawer->drawerView()->bounds().size.height;
    drag(handle, {0, -travel * 0.25}, 10);
    double open = drawer->drawerView()->openPercentage();
    // The bounds are wide because a recognizer may use up part of the movement before it starts.
    // The fade is then checked against the open value actually reached: at 0.25 the top bar's
    // alpha must be 0.5.
    EXPECT_GT(open, 0.1);
    EXPECT_LT(open, 0.45);
    EXPECT_NEAR(host->topBar->alpha(), 1 - 2 * open, 0.02);
    // While the finger is down the interaction counts as in progress and the drawer not yet as
    // open.
    EXPECT_TRUE(behavior.isDrawerInteractionInProgress());
    EXPECT_FALSE(behavior.isOpen());
    // The same finger goes on from where drag left it, to 0.6 of the travel measured from the
    // start, and is then lifted. The drawer covers the rest by itself.
    touches->touchMove(1, {handle.x, handle.y - travel * 0.6});
    touches->touchUp(1);
    settle(1.0);
    EXPECT_TRUE(drawer->drawerView()->isOpen());
    EXPECT_TRUE(behavior.isOpen());
    EXPECT_DOUBLE_EQ(host->topBar->alpha(), 0);
    // The whole list is compared, so a second event for the same opening would fail here too.
    EXPECT_EQ(visibility->events, std::vector<std::string>{"shown Photos"});

    // Back to the album list, then into "Trip".
    auto navigation = drawer->photosNavigationController();
    auto cameraRoll = std::dynamic_pointer_cast<QVPhotoDrawerPhotosViewController>(navigation->topViewController());
    ASSERT_TRUE(cameraRoll && cameraRoll->backButton());
    qvtest::tapView(*touches, *cameraRoll->backButton()->customView(), std::nullopt, 0.6, onTestClock);
    ASSERT_EQ(navigation->viewControllers().size(), 1u);
    auto& albums = *drawer->photosViewController();
    std::shared_ptr<QVAlbumCell> tripCell;
    // The albums are fetched on the library's queues, so the cell turns up at some later poll.
    ASSERT_TRUE(waitFor([&]() -> bool {
        tripCell = visibleCell<QVAlbumCell>(albums, [](QVAlbumCell& c) { return c.titleLabel()->text() == "Trip"; });
        return tripCell != nullptr;
    })) << "no album Trip in the list";
    qvtest::tapView(*touches, *tripCell, std::nullopt, 0.6, onTestClock);
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    auto tripLevel = std::dynamic_pointer_cast<QVPhotosViewController>(navigation->topViewController());
    ASSERT_TRUE(tripLevel);
    auto active = injector->get<QVActiveAlbums>()->activeAlbumProviders();
    ASSERT_EQ(active.size(), 1u);
    // Entering the album made its provider the active one, and the photo strip in the toolbars
    // follows from that.
    EXPECT_EQ(active[0].asObject(), tripLevel->assetCollectionProviders().front());

    // The photo strip follows the album; then a tap on a photo in the drawer picks it.
    auto photos = std::dynamic_pointer_cast<QVFeaturePhotosCategory>(host->model->itemForKeyPath("Photos"));
    std::shared_ptr<QVPhotoCell> photoCell;
    // Waits for two things that load separately: a cell with its asset, and an album with items in
    // the strip. Tapped before the strip is filled, the photo would have no toolbar item to
    // select.
    ASSERT_TRUE(waitFor([&]() -> bool {
        photoCell = visibleCell<QVPhotoCell>(*tripLevel, [](QVPhotoCell& c) { return c.asset() != nullptr; });
        if (!photoCell || photos->items().empty()) return false;
        auto album = std::dynamic_pointer_cast<QVFeatureItemCollection>(photos->items()[0]);
        return album && !album->items().empty();
    }));
    // Read before the tap, since the cell may be reused or emptied once the drawer closes.
    auto picked = photoCell->asset();
    log->selected.clear();
    qvtest::tapView(*touches, *photoCell, std::nullopt, 0.6, onTestClock);
    settle(0.5);
    EXPECT_FALSE(drawer->drawerView()->isOpen());
    EXPECT_FALSE(behavior.isOpen());
    EXPECT_FALSE(behavior.isDrawerInteractionInProgress());
    EXPECT_DOUBLE_EQ(host->topBar->alpha(), 1);
    ASSERT_EQ(log->selected.size(), 1u);
    auto item = std::dynamic_pointer_cast<QVFeaturePhotoItem>(log->selected[0]);
    ASSERT_TRUE(item);
    // Compared by value, because the strip's item and the drawer's cell may hold different objects
    // for one photo.
    EXPECT_TRUE(item->assetFront()->isEqual(*picked));
    // Picking a photo must not leave it marked as selected in the grid.
    EXPECT_TRUE(tripLevel->selectedAssets().empty());
    EXPECT_EQ(visibility->events.back(), "hidden -");

    // A photo that is not in the strip selects nothing.
    log->selected.clear();
    // Calls the behavior directly, as the drawer would, with an empty asset that matches no item
    // in the strip.
    behavior.photoDrawerAssetSelected(*drawer, std::make_shared<QVAssetFront>());
    EXPECT_TRUE(log->selected.empty());
}

// The camera entry shows the camera screen with its live preview, and any close returns to the
// photos without it.
TEST_F(PhotoDrawerTest, CameraEntryShowsTheCameraAndEveryCloseReturnsToPhotos) {
    auto host = show(model());
    auto& behavior = *host->behavior;
    auto drawer = behavior.photoDrawerViewController();
    behavior.setDrawerInteractionEnabled(true);
    // Opens the drawer and switches its section in one call; no drag comes first.
    behavior.openCamera();
    settle(0.6);
    EXPECT_TRUE(drawer->drawerView()->isOpen());
    EXPECT_EQ(drawer->currentSection(), QVPhotoDrawerSectionCamera);
    EXPECT_EQ(behavior.currentSection(), QVPhotoDrawerSectionCamera);
    ASSERT_TRUE(drawer->cameraViewController());
    ASSERT_TRUE(drawer->cameraViewController()->isViewLoaded());
    ASSERT_TRUE(drawer->cameraViewController()->previewViewController());
    EXPECT_TRUE(drawer->cameraViewController()->previewViewController()->view()->isDescendantOfView(
        drawer->cameraViewController()->view().get()));
    ASSERT_TRUE(drawer->cameraViewController()->session());
    // The photos stay in place under the camera with an alpha of 0, ready for the fade back.
    EXPECT_DOUBLE_EQ(drawer->cameraViewController()->view()->alpha(), 1);
    EXPECT_DOUBLE_EQ(drawer->photosNavigationController()->view()->alpha(), 0);
    EXPECT_NEAR(drawer->handleView()->alpha(), QVPhotoDrawerViewController::CameraHandleAlpha, 1e-9);
    EXPECT_EQ(visibility->events, std::vector<std::string>{"shown Camera"});
    // The camera section only rotates with both size classes regular; a phone is not.
    EXPECT_FALSE(behavior.shouldAutorotate());

    // Photos by the top bar's button: a cross-fade, then the camera goes.
    visibility->events.clear();
    qvtest::tapView(*touches, *drawer->topBarView()->photosButton(), std::nullopt, 0.6, onTestClock);
    EXPECT_EQ(drawer->currentSection(), QVPhotoDrawerSectionPhotos);
    // The camera screen is dropped when the fade ends and not just hidden, so the time given to
    // the tap must cover the whole fade.
    EXPECT_FALSE(drawer->cameraViewController());
    EXPECT_DOUBLE_EQ(drawer->photosNavigationController()->view()->alpha(), 1);
    // Pressing the selected section again changes and posts nothing.
    qvtest::tapView(*touches, *drawer->topBarView()->photosButton(), std::nullopt, 0.6, onTestClock);
    // One event for two presses: the first changed the section and the second found it already
    // selected.
    EXPECT_EQ(visibility->events, std::vector<std::string>{"shown Photos"});

    // Camera again, then a close: Photos, no camera, one hidden event.
    qvtest::tapView(*touches, *drawer->topBarView()->cameraButton(), std::nullopt, 0.6, onTestClock);
    ASSERT_TRUE(drawer->cameraViewController());
    visibility->events.clear();
    drawer->closePhotoDrawerAnimated(true);
    settle(0.6);
    EXPECT_EQ(drawer->currentSection(), QVPhotoDrawerSectionPhotos);
    EXPECT_FALSE(drawer->cameraViewController());
    // Closing from the camera also returns to Photos, but just the hiding is reported; no "shown
    // Photos" comes with it.
    EXPECT_EQ(visibility->events, std::vector<std::string>{"hidden -"});
    EXPECT_TRUE(behavior.shouldAutorotate());
}

// The drawer can be dragged while interaction is on and it is not hidden; either one alone is not
// enough.
TEST_F(PhotoDrawerTest, TheDrawerIsDraggableOnlyWhileEnabledAndShown) {
    auto host = show(model());
    auto& behavior = *host->behavior;
    auto drawer = behavior.photoDrawerViewController();
    struct Step {
        const char* what;
        std::function<void()> act;
        bool enabled;
    };
    // The steps run on one screen and build on each other, so their order matters. The first row
    // is true without any setting, yet after a hide and a show the third row is false, because
    // interaction has still not been switched on.
    const std::vector<Step> steps = {
        // Until the screen's drawer mutex first sets interaction, the drawer keeps its own default.
        {"before interaction is first set", [] {}, true},
        {"hidden", [&] { behavior.hidePhotoDrawer(); }, false},
        {"shown while interaction is off", [&] { behavior.showPhotoDrawer(); }, false},
        {"interaction enabled", [&] { behavior.setDrawerInteractionEnabled(true); }, true},
        {"hidden again", [&] { behavior.setIsHidden(true); }, false},
        {"shown again", [&] { behavior.setIsHidden(false); }, true},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(drawer->photoDrawerEnabled(), step.enabled) << step.what;
        // The controller's flag and the state of the drawer view's recognizers have to agree after
        // every step.
        EXPECT_EQ(drawer->drawerView()->internalRecognizersEnabled(), step.enabled) << step.what;
    }
    // Hiding closes an open drawer at once and hides its handle.
    drawer->openPhotoDrawerAnimated(false);
    behavior.hidePhotoDrawer();
    // Checked without letting time pass, so the close has to be immediate and not animated.
    EXPECT_FALSE(drawer->drawerView()->isOpen());
    EXPECT_TRUE(drawer->view()->isHidden());
    EXPECT_TRUE(drawer->handleView()->isHidden());
    for (const auto& pan : drawer->drawerGestureRecognizers()) EXPECT_FALSE(pan->isEnabled());

    // A sideways pan on the toolbars does not move the drawer in portrait; an upward one does.
    behavior.showPhotoDrawer();
    settle(0.2);
    const Point bars = qvtest::windowCentreOf(*host->toolbars->view());
    // Almost level, 120 points sideways against 4 upward. The second drag starts from the same
    // point and goes straight up, so direction alone makes the difference.
    drag(bars, {-120, -4}, 8);
    touches->touchUp(1);
    settle(0.5);
    EXPECT_FALSE(drawer->drawerView()->isOpen());
    drag(bars, {0, -200}, 8);
    touches->touchUp(1);
    settle(0.5);
    EXPECT_TRUE(drawer->drawerView()->isOpen());
}

// With photo-library access denied the "My Albums" provider fails; the album list still shows the
// application's own albums from the other provider.
TEST_F(PhotoDrawerTest, AFailingProviderLeavesTheOtherAlbumsInTheList) {
    // Set before the screen is shown, so the first fetch already meets the refusal.
    photoLibrary->setAuthorizationStatus(pf::PhotoAuthorizationStatus::Denied);
    // An empty state keeps the album list on top, whereas no state would open the camera roll over
    // it.
    auto host = show(model(), QVPhotoDrawerNavigationState::navigationStateWithProvidersStack({}));
    auto drawer = host->behavior->photoDrawerViewController();
    drawer->openPhotoDrawerAnimated(false);
    auto& albums = *drawer->photosViewController();
    ASSERT_TRUE(waitFor([&] { return albums.dataSource() != nullptr; }));
    const auto& slots = albums.assetCollections();
    // One slot per provider, in the providers' order. The failed one keeps its place as null, so a
    // position still tells which provider it belongs to.
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_TRUE(slots[0]) << "the application's albums are missing";
    EXPECT_FALSE(slots[1]) << "the denied library still gave albums";
    std::shared_ptr<QVAlbumCell> cell;
    ASSERT_TRUE(waitFor([&]() -> bool {
        cell = visibleCell<QVAlbumCell>(albums, [](QVAlbumCell&) { return true; });
        return cell != nullptr;
    }));
    EXPECT_FALSE(cell->titleLabel()->text().empty());
}

// Both layouts open, for a person to look at. The thumbnails load on the asset queues in real
// time: the screenshot waits (bounded) until every visible cell has its own, then each cell on
// screen must show its own photo, aspect-filled, and not the background or another cell's photo.
// A few pixels show where the drawer's bar stands.
TEST_F(PhotoDrawerTest, ScreenshotsOfBothLayoutsShowEachPhotosThumbnail) {
    for (bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "compact" : "regular");
        // The profile must be set before show, which makes the window from the main screen.
        setProfile(compact);
        auto host = show(model());
        auto drawer = host->behavior->photoDrawerViewController();
        drawer->openPhotoDrawerAnimated(false);
        settle(0.5);
        EXPECT_EQ(drawer->drawerView()->layout(), compact ? QVDrawerViewLayoutRight : QVDrawerViewLayoutBottom);
        auto grid = std::dynamic_pointer_cast<QVPhotosViewController>(
            drawer->photosNavigationController()->topViewController());
        ASSERT_TRUE(grid);
        std::vector<std::shared_ptr<QVPhotoCell>> cells;
        const bool loaded = waitFor([&] {
            // The list is refilled on every poll, since cells may be reused between two of them.
            cells.clear();
            for (const auto& c : grid->selectorView()->collectionView()->visibleCells())
                if (auto cell = std::dynamic_pointer_cast<QVPhotoCell>(c)) cells.push_back(cell);
            // Five cells: the three photos in Camera Roll and the two in Trip all appear in this
            // grid. A cell counts as done when it has an image and no request is still running, as
            // a running one may yet replace the picture.
            return cells.size() == 5 && std::all_of(cells.begin(), cells.end(), [](const auto& cell) {
                       return cell->asset() && cell->imageView()->image() &&
                              !(cell->imageOperation() && cell->imageOperation()->isExecuting());
                   });
        });
        ASSERT_TRUE(loaded) << cells.size() << " cells, not all with their final thumbnails";
        settle(0.1);

        auto image = window->renderImage();
        ASSERT_TRUE(image.ok());
        const cv::Mat& shot = (*image)->mat();
        qvtest::saveScreenshot(shot, compact ? "photo-drawer-compact" : "photo-drawer-regular");
        // Pixels per point, used to turn window coordinates into places in the image. A 375-point
        // window drawn 750 pixels wide gives 2.
        const double scale = shot.cols / window->bounds().size.width;

        // Each cell against its own photo file and against the other photos: its own is nearest,
        // and near enough to be that photo resized.
        // The fixture each file of the roll was copied from (see SetUp).
        const std::map<std::string, std::string> copiedFrom = {{"building.jpg", "building.jpg"},
                                                               {"fruits.jpg", "fruits.jpg"},
                                                               {"leuven.jpg", "leuvenA.jpg"},
                                                               {"market.jpg", "fruits.jpg"},
                                                               {"hall.jpg", "building.jpg"}};
        // Collects the file names seen; in a set, a photo shown twice would count once.
        std::set<std::string> files;
        for (const auto& cell : cells) {
            auto photo = QVPhotosAssetCache::sharedCache()->assetForLocalIdentifier(
                std::dynamic_pointer_cast<QVPhotosAsset>(cell->asset()->sourceAsset())->localIdentifier());
            ASSERT_TRUE(photo);
            const fs::path file = library.path() / photo->record().relativePath;
            files.insert(file.filename().string());
            // Converting to a null view gives window coordinates, which is what the image covers.
            const pf::Rect r = cell->convertRectToView(cell->bounds(), nullptr);
            const cv::Rect area(int(std::lround(r.origin.x * scale)), int(std::lround(r.origin.y * scale)),
                                int(std::lround(r.size.width * scale)), int(std::lround(r.size.height * scale)));
            // The overlap with the image equals the area only if the cell lies fully inside it.
            // Cutting out a part beyond the edge would make OpenCV throw.
            ASSERT_EQ(area & cv::Rect(0, 0, shot.cols, shot.rows), area) << file;
            // Clear of the edges, where the spacing and a selection look may lie.
            const cv::Rect inner(area.width / 8, area.height / 8, area.width * 3 / 4, area.height * 3 / 4);
            cv::Mat shown;
            // Cuts out the cell and then its middle: an eighth is left off on each side, so a
            // 160-pixel cell is compared over 120 pixels from offset 20. The channels are
            // reordered because imread gives BGR.
            cv::cvtColor(shot(area)(inner), shown, cv::COLOR_RGBA2BGR);
            // Rebuilds what the cell should look like from a photo file and returns the mean
            // difference per channel, from 0 for the same picture up to 255.
            auto distanceTo = [&](const fs::path& path) {
                const cv::Mat bgr = cv::imread(path.string(), cv::IMREAD_COLOR);
                EXPECT_FALSE(bgr.empty()) << path;
                // Aspect-fill in a square cell shows the largest centred square. A photo of 640 by
                // 480 is cut to 480 by 480 from x = 80.
                const int side = std::min(bgr.cols, bgr.rows);
                cv::Mat square;
                cv::resize(bgr(cv::Rect((bgr.cols - side) / 2, (bgr.rows - side) / 2, side, side)), square, area.size(),
                           0, 0, cv::INTER_AREA);
                cv::Mat diff;
                // The rebuilt picture is resized to the whole cell first and cut to the same
                // middle afterwards, so the two line up.
                cv::absdiff(square(inner), shown, diff);
                const cv::Scalar m = cv::mean(diff);
                return (m[0] + m[1] + m[2]) / 3;
            };
            const double own = distanceTo(file);
            EXPECT_LT(own, 12) << file << " does not show its photo";
            const std::string source = copiedFrom.at(file.filename().string());
            for (const char* other : {"building.jpg", "fruits.jpg", "leuvenA.jpg"}) {
                // Compares fixture names and not library names: market.jpg is a copy of fruits.jpg
                // and cannot be expected to differ from it.
                if (source == other) continue;
                // Another photo must be worse by a clear margin, so a blurred or flat cell that is
                // about equally far from all of them does not pass.
                EXPECT_GT(distanceTo(qvtest::fixturePath(std::string("photos/") + other)), own + 10)
                    << file << " looks like " << other;
            }
        }
        EXPECT_EQ(files.size(), 5u) << "each cell shows another photo of the roll";

        auto at = [&](Point p) { return qvtest::pixel(**image, int(p.x * scale), int(p.y * scale)); };
        const pf::Color bg = qv_backgroundColor();
        // The expected pixel in the image's own RGBA order. The saturating cast rounds to the
        // nearest value and keeps it within 0 to 255.
        const cv::Vec4b barColor(cv::saturate_cast<uchar>(bg.red * 255), cv::saturate_cast<uchar>(bg.green * 255),
                                 cv::saturate_cast<uchar>(bg.blue * 255), 255);
        const pf::Rect bar = drawer->topBarView()->convertRectToView(drawer->topBarView()->bounds(), nullptr);
        const pf::Size size = window->bounds().size;
        if (compact) {
            // A column at the left edge, the full height.
            EXPECT_NEAR(bar.size.width, 44, 0.5);
            EXPECT_NEAR(bar.size.height, size.height, 0.5);
            // Sampled 3 points in from the bottom left corner, at the far end of the column, so a
            // bar that stops short would be noticed.
            EXPECT_LE(qvtest::channelDistance(at({3, size.height - 3}), barColor), 2);
        } else {
            EXPECT_NEAR(bar.size.height, 44, 0.5);
            EXPECT_NEAR(bar.size.width, size.width, 0.5);
            // The same check for the bar across the top, at its right end.
            EXPECT_LE(qvtest::channelDistance(at({size.width - 3, 3}), barColor), 2);
        }
        // The screen's own top bar has faded away over the open drawer.
        EXPECT_DOUBLE_EQ(host->topBar->alpha(), 0);
        // Put away before the next round changes the profile, so that the old screen does not live
        // on under a layout it was not made for.
        window->setHidden(true);
        hosts.clear();
    }
}

}  // namespace QVPhotoDrawerTests
}  // namespace
