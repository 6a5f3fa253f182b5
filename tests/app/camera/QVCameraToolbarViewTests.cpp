/*
 * Runs the camera toolbar against a temporary photo library on disk and checks its thumbnail,
 * forwarding and layout, then draws the shoot button into a bitmap and reads its pixels. The
 * fixture writes photos to the camera roll, puts its own adapter behind the shared cache and the
 * default injector, and then builds the toolbar over them. File changes go through the library,
 * and each is followed by a drain of the library's queue and the main loop, so assertions see the
 * toolbar after it has caught up. Taps and forwarded presses end in a recording delegate, and log
 * output ends in a recording logger target. The cache, injector and logger target are shared
 * across the process, so each test replaces or clears them.
 */
#include "app/camera/QVCameraToolbarView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "MVKit/MVLogger.h"
#include "app/camera/QVCameraShootButton.h"
#include "app/foundation/appearance/QVScreenMetrics.h"
#include "app/library/assets/QVAsset.h"
#include "app/library/assets/QVPhotosAssetCache.h"
#include "app/library/assets/QVPhotosFetchingAdapter.h"
#include "app/library/collections/QVPhotosAssetCollectionProvider.h"
#include "app/library/drawer/QVPhotoDrawerMetrics.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/photos/PhotoAsset.h"
#include "platform/photos/PhotoCollection.h"
#include "platform/photos/PhotoFetchResult.h"
#include "platform/photos/PhotoLibraryIndex.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/Button.h"
#include "tests/platform/photos/PhotoLibraryTestSupport.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {
namespace camera_toolbar_tests {

// Records what the toolbar reports, in order. A selection is stored even when its asset is null,
// so the size of selected counts the taps and a tap on an empty thumbnail can still be checked.
class ToolbarLog : public QVCameraToolbarViewDelegate {
public:
    void cameraToolbarViewFlipPressed(QVCameraToolbarView&) override { presses.push_back("flip"); }
    void cameraToolbarViewFlashPressed(QVCameraToolbarView&) override { presses.push_back("flash"); }
    void cameraToolbarViewDidSelectAsset(QVCameraToolbarView&, const std::shared_ptr<pf::Object>& asset) override {
        presses.push_back("asset");
        selected.push_back(asset);
    }
    std::vector<std::string> presses;
    std::vector<std::shared_ptr<pf::Object>> selected;
};

// Collects log lines for a test to search. The mutex guards lines, so a line logged from another
// thread cannot collide with a search or a clear.
class ToolbarLogLines : public MVLoggerTarget {
public:
    static ToolbarLogLines& shared() {
        // The static initialiser runs once, so the target is registered a single time however many
        // tests ask for it. It then gathers lines from test to test until cleared.
        static const std::shared_ptr<ToolbarLogLines> target = [] {
            auto made = std::make_shared<ToolbarLogLines>();
            MVLogger::sharedLogger().registerTarget(made);
            return made;
        }();
        return *target;
    }
    void outputString(const std::string& line) override {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    }
    bool contains(const std::string& text) {
        std::lock_guard lock(mutex);
        for (const auto& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    void clear() {
        std::lock_guard lock(mutex);
        lines.clear();
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

// A null asset, or one that is not a QVAsset, gives "(none)", since dynamic_cast yields null for
// both.
std::string identifierOf(const std::shared_ptr<pf::Object>& asset) {
    auto* a = dynamic_cast<QVAsset*>(asset.get());
    return a ? a->assetIdentifier().description() : std::string("(none)");
}

// A library whose camera roll holds two photos, the fruits the newer one.
class CameraToolbarTest : public qvtest::UITest {
protected:
    // The photos are copied before the library opens on the directory. The larger last argument
    // goes with the newer photo: 15 for the fruits against 10 for the building, and 50 for the
    // photo that a later test adds on top.
    void SetUp() override {
        pf::phototest::copyFixture("building.jpg", root.path() / "Camera Roll" / "building.jpg", 10);
        pf::phototest::copyFixture("fruits.jpg", root.path() / "Camera Roll" / "fruits.jpg", 15);
        library = *pf::PhotoLibrary::libraryWithRootDirectory(root.path());
        adapter = std::make_shared<QVPhotosFetchingAdapter>(library);
        QVPhotosAssetCache::setSharedCache(QVPhotosAssetCache::make(adapter));
        // Binds the fixture's adapter, so a lookup through the default injector reaches the
        // temporary library.
        struct Module : pf::InjectorModule {
            std::shared_ptr<QVPhotosFetchingAdapter> adapter;
            void configure() override { bind<QVPhotosFetchingAdapter>(adapter); }
        };
        auto module = std::make_shared<Module>();
        module->adapter = adapter;
        auto injector = std::make_shared<pf::Injector>();
        injector->addModule(module);
        // Kept before the default is replaced, because TearDown has to put it back for the tests
        // that follow.
        previousInjector = pf::Injector::defaultInjector();
        pf::Injector::setDefaultInjector(injector);
        window->makeKeyAndVisible();
        ToolbarLogLines::shared().clear();
    }
    void TearDown() override {
        // The toolbar goes first and the queues are drained after it, so work still under way
        // finishes while the injector and the cache are in place.
        toolbar.reset();
        settle();
        pf::Injector::setDefaultInjector(previousInjector);
        QVPhotosAssetCache::setSharedCache(nullptr);
        UITest::TearDown();
    }
    void makeToolbar() {
        toolbar = QVCameraToolbarView::make(pf::Rect::make(0, 567, 375, 100), QVCategory(QVCategoryMain));
        toolbar->setDelegate(log);
        window->addSubview(toolbar);
        window->layoutIfNeeded();
        // Lets the work started by building the toolbar finish, so callers can look at
        // displayedAsset straight away.
        settle();
    }
    // Waits for work in flight in two stages: the library's change queue, then the main queue that
    // its results arrive on. It returns void because ASSERT_TRUE needs that, and a failure there
    // leaves this helper without stopping the calling test.
    void settle() {
        // The empty block returns once the queue has reached it, so changes queued earlier have
        // run. This comes before the main queue's marker, which then lands behind whatever those
        // changes posted there.
        library->changeQueue()->sync([] {});
        bool drained = false;
        pf::DispatchQueue::main()->async([&drained] { drained = true; });
        ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return drained; }, 20));
        pf::RunLoop::main()->runUntilIdle();
    }
    // Thumbnails load off the main thread, so settling is not enough to have one. Returns false if
    // no image has come when the time limit of 20 runs out.
    bool waitForImage() {
        return pf::RunLoop::main()->runUntil(
            [&] { return toolbar->lastPhotoButton()->imageForState(pf::ControlStateNormal) != nullptr; }, 20);
    }
    // Edits the files inside a library change, so the library takes them up as one change, then
    // settles so the toolbar has heard of it before the test goes on.
    void change(const std::function<void()>& files) {
        ASSERT_TRUE(library->performChanges([&](pf::PhotoLibraryIndex&) -> pf::Status {
            files();
            return {};
        }));
        settle();
    }
    // The local identifier of the camera roll's photo from a file, as its asset names it.
    std::string identifierOfFile(const std::string& file) {
        auto roll = std::dynamic_pointer_cast<pf::PhotoAssetCollection>(
            adapter
                ->fetchAssetCollectionsWithType(pf::PhotoAssetCollectionType::SmartAlbum,
                                                pf::PhotoAssetCollectionSubtype::SmartAlbumUserLibrary, nullptr)
                ->firstObject());
        // The failure texts differ from the "(none)" of identifierOf, so an asset missing on both
        // sides cannot compare as equal.
        if (!roll) return "(no roll)";
        // The identifier is turned to text through pf::Value so that it reads the same as the
        // assetIdentifier description it is compared with.
        for (const auto& asset : adapter->fetchAssetsInAssetCollection(roll, nullptr)->objectsOfType<pf::PhotoAsset>())
            if (asset->record().relativePath.filename() == file) return pf::Value(asset->record().localIdentifier).description();
        return "(no " + file + ")";
    }
    // Taps the middle of the button in window coordinates, which is what converting to a null view
    // gives. It does not check for an image, so it also serves the tests with an empty roll.
    void tapThumbnail() {
        const auto& b = *toolbar->lastPhotoButton();
        const pf::Rect r = b.convertRectToView(b.bounds(), nullptr);
        touches.tap({r.midX(), r.midY()});
        runLoop();
    }

    // Members are destroyed in reverse order, so the directory declared first outlives the library
    // opened on it. For construction, window has to stand before touches, which is initialised
    // from it.
    qvtest::TemporaryDirectory root;
    std::shared_ptr<pf::PhotoLibrary> library;
    std::shared_ptr<QVPhotosFetchingAdapter> adapter;
    std::shared_ptr<pf::Injector> previousInjector;
    std::shared_ptr<pf::Window> window = pf::Window::make();
    pf::TouchSynthesizer touches{window};
    std::shared_ptr<ToolbarLog> log = std::make_shared<ToolbarLog>();
    std::shared_ptr<QVCameraToolbarView> toolbar;
};

TEST_F(CameraToolbarTest, ThumbnailFollowsTheNewestCameraRollPhoto) {
    makeToolbar();
    ASSERT_TRUE(toolbar->displayedAsset());
    EXPECT_EQ(identifierOf(toolbar->displayedAsset()), identifierOfFile("fruits.jpg"));
    ASSERT_TRUE(waitForImage());
    EXPECT_EQ(toolbar->thumbnailRequestCount(), 1u);
    // The thumbnail is asked for at the drawer's item size in pixels.
    const pf::Screen& screen = *pf::Screen::mainScreen();
    // Held on to for later: the wait for the next photo's thumbnail ends when the button's image
    // is no longer this one.
    const auto image = toolbar->lastPhotoButton()->imageForState(pf::ControlStateNormal);
    // It covers the drawer's item size in pixels (the library may answer with a larger one).
    EXPECT_GE(std::min(image->pixelWidth(), image->pixelHeight()), int(qv_photoDrawerItemSize(screen).width * screen.scale()));

    // A change that leaves the newest photo as it was asks for nothing.
    change([&] { fs::remove(root.path() / "Camera Roll" / "building.jpg"); });
    // The building was the older photo, so the fruits stay the newest and the count stays at 1.
    EXPECT_EQ(toolbar->thumbnailRequestCount(), 1u);

    // A new photo becomes the thumbnail; a tap hands it on.
    change([&] { pf::phototest::copyFixture("leuvenA.jpg", root.path() / "Camera Roll" / "leuven.jpg", 50); });
    // The fixture leuvenA.jpg is stored as leuven.jpg, and the lookup goes by the stored name.
    EXPECT_EQ(identifierOf(toolbar->displayedAsset()), identifierOfFile("leuven.jpg"));
    EXPECT_EQ(toolbar->thumbnailRequestCount(), 2u);
    tapThumbnail();
    ASSERT_EQ(log->selected.size(), 1u);
    EXPECT_EQ(log->selected[0], toolbar->displayedAsset());

    // An emptied roll shows nothing new: the button keeps its image, a tap reports none.
    // (once the new photo's thumbnail has come: it loads off the main thread)
    ASSERT_TRUE(pf::RunLoop::main()->runUntil(
        [&] { return toolbar->lastPhotoButton()->imageForState(pf::ControlStateNormal) != image; }, 20));
    // Runs out what is still pending, so the image taken next is the one the button has come to
    // rest with.
    pf::RunLoop::main()->runUntilIdle();
    const auto before = toolbar->lastPhotoButton()->imageForState(pf::ControlStateNormal);
    change([&] {
        fs::remove(root.path() / "Camera Roll" / "fruits.jpg");
        fs::remove(root.path() / "Camera Roll" / "leuven.jpg");
    });
    EXPECT_FALSE(toolbar->displayedAsset());
    EXPECT_EQ(toolbar->lastPhotoButton()->imageForState(pf::ControlStateNormal), before);
    tapThumbnail();
    // The tap on the emptied roll is still reported, as a second entry whose asset is null.
    ASSERT_EQ(log->selected.size(), 2u);
    EXPECT_FALSE(log->selected[1]);
}

TEST_F(CameraToolbarTest, RefusedLibraryIsLoggedAndTheThumbnailStaysEmpty) {
    // Access is refused before the toolbar exists, so its very first fetch meets the refusal.
    library->setAuthorizationStatus(pf::PhotoAuthorizationStatus::Denied);
    settle();
    makeToolbar();
    EXPECT_TRUE(ToolbarLogLines::shared().contains("Error fetching saved photos:"));
    EXPECT_FALSE(toolbar->cameraRollAssetCollection());
    EXPECT_FALSE(toolbar->lastPhotoButton()->imageForState(pf::ControlStateNormal));
    tapThumbnail();
    ASSERT_EQ(log->selected.size(), 1u);
    EXPECT_FALSE(log->selected[0]);
}

TEST_F(CameraToolbarTest, ControlsPassThroughToTheAuxiliaryViewAndPressesReachTheDelegate) {
    makeToolbar();
    toolbar->setCameraFlashMode(1);
    EXPECT_EQ(toolbar->auxiliaryView()->cameraFlashMode(), 1);
    // Set on the inner view and read through the toolbar, the reverse of the step before. A value
    // cached in the toolbar would still read 1 here.
    toolbar->auxiliaryView()->setCameraFlashMode(0);
    EXPECT_EQ(toolbar->cameraFlashMode(), 0) << "the toolbar keeps no copy";
    toolbar->setCameraFlipEnabled(true);
    toolbar->setCameraFlashModeEnabled(true);
    EXPECT_TRUE(toolbar->auxiliaryView()->cameraFlipEnabled());
    EXPECT_TRUE(toolbar->cameraFlashModeEnabled());
    toolbar->setCameraControlsEnabled(true);
    EXPECT_TRUE(toolbar->auxiliaryView()->cameraControlsEnabled());
    EXPECT_TRUE(toolbar->lastPhotoButton()->isEnabled());
    toolbar->setCameraControlsEnabled(false);
    EXPECT_TRUE(toolbar->lastPhotoButton()->isEnabled()) << "the thumbnail is not a camera control";

    // Calls the toolbar's own callbacks in place of tapping, so this covers the forwarding to the
    // delegate and not the buttons' touch handling.
    toolbar->cameraAuxiliaryViewFlashPressed(*toolbar->auxiliaryView());
    toolbar->cameraAuxiliaryViewFlipPressed(*toolbar->auxiliaryView());
    EXPECT_EQ(log->presses, (std::vector<std::string>{"flash", "flip"}));

    const auto turn = pf::AffineTransform::makeRotation(1.0);
    toolbar->setIconTransform(turn);
    EXPECT_EQ(toolbar->lastPhotoButton()->transform(), turn);
    EXPECT_EQ(toolbar->auxiliaryView()->iconTransform(), turn);

    toolbar->hideAllControls();
    EXPECT_TRUE(toolbar->auxiliaryView()->isHidden());
    EXPECT_TRUE(toolbar->lastPhotoButton()->isHidden());
    EXPECT_FALSE(toolbar->isHidden());
    toolbar->showAllControls();
    EXPECT_FALSE(toolbar->auxiliaryView()->isHidden());
    EXPECT_FALSE(toolbar->lastPhotoButton()->isHidden());
}

TEST_F(CameraToolbarTest, ThumbnailAndControlsSitAtTheBarsEnds) {
    makeToolbar();
    toolbar->setCameraFlipEnabled(true);
    toolbar->setCameraFlashModeEnabled(true);
    // Laid out again after both controls are enabled, so the frame and the intrinsic size compared
    // below belong to the same state.
    window->layoutIfNeeded();
    const pf::Screen& screen = *pf::Screen::mainScreen();
    const double H = qv_toolbarHeight(screen);
    const pf::Size item = qv_photoDrawerItemSize(screen);
    const double d = qv_cameraToolbarButtonsOffset(screen);
    const auto& thumb = *toolbar->lastPhotoButton();
    const pf::Rect t = thumb.convertRectToView(thumb.bounds(), toolbar.get());
    EXPECT_NEAR(t.size.width, item.width, 1e-6);
    // The thumbnail sits centred in a square of the bar's height at the right end, so its right
    // margin equals the space above and below it. With a height of 100 and an item 80 wide, the
    // margin would be 10.
    EXPECT_NEAR(toolbar->bounds().maxX() - t.maxX(), (H - item.width) / 2, 1e-6);
    EXPECT_NEAR(t.midY(), toolbar->bounds().midY(), 1e-6);
    const auto& aux = *toolbar->auxiliaryView();
    const pf::Rect a = aux.convertRectToView(aux.bounds(), toolbar.get());
    EXPECT_NEAR(a.minX(), d, 1e-6);
    EXPECT_NEAR(a.midY(), toolbar->bounds().midY(), 1e-6);
    EXPECT_EQ(a.size, aux.intrinsicContentSize());
}

TEST(QVCameraShootButtonTest, RingAndDiscGeometryAndPressedColour) {
    auto button = QVCameraShootButton::make(pf::Rect::make(0, 0, 62, 62));
    button->setRingSize({52, 52});
    button->setRingWidth(3);
    button->setOvalSize({42, 42});
    button->setColor(pf::Color::white());
    button->setHighlightColor(pf::Color{0, 0, 1, 1});
    EXPECT_FALSE(button->isOpaque());
    // The 52-point ring is centred in 62 points, so its outer edge starts at 5. A stroke of 3
    // spreads 1.5 to each side of its path, which puts the path at 6.5 with a size of 52 - 3 = 49.
    // The disc starts at (62 - 42) / 2 = 10.
    EXPECT_EQ(button->ringPathRect(), pf::Rect::make(6.5, 6.5, 49, 49)) << "a 49 x 49 ellipse stroked 3 wide";
    EXPECT_EQ(button->ovalRect(), pf::Rect::make(10, 10, 42, 42));

    // Draws at one pixel per point on a new transparent bitmap. Each call has its own pixels, so
    // the pressed picture does not overwrite the normal one, and untouched places keep alpha 0.
    const auto render = [&] {
        cv::Mat pixels(62, 62, CV_8UC4, cv::Scalar(0, 0, 0, 0));
        auto context = pf::BitmapContext::withMat(pixels);
        EXPECT_TRUE(context.ok());
        button->draw(**context, button->bounds());
        (*context)->flush();
        return pixels;
    };
    const cv::Mat normal = render();
    button->setHighlighted(true);
    const cv::Mat pressed = render();
    // The disc's centre takes the highlight colour; the ring (its outer edge on the 52-point
    // ellipse) and the gap between them keep theirs.
    EXPECT_EQ(normal.at<cv::Vec4b>(31, 31), cv::Vec4b(255, 255, 255, 255));
    // Channels are in red, green, blue, alpha order, so this is the opaque blue highlight colour.
    EXPECT_EQ(pressed.at<cv::Vec4b>(31, 31), cv::Vec4b(0, 0, 255, 255));
    // The indices are row, then column. Column 6 covers x 6 to 7, well inside the ring, so no
    // softened edge pixel disturbs the exact comparison.
    EXPECT_EQ(normal.at<cv::Vec4b>(31, 6), cv::Vec4b(255, 255, 255, 255)) << "ring at x 5 to 8";
    EXPECT_EQ(pressed.at<cv::Vec4b>(31, 6), cv::Vec4b(255, 255, 255, 255));
    // Column 9 covers x 9 to 10, between the ring's inner edge at 8 and the disc's edge at 10.
    // Alpha alone tells that nothing was painted there.
    EXPECT_EQ(normal.at<cv::Vec4b>(31, 9)[3], 0) << "the gap between ring and disc";
    EXPECT_EQ(normal.at<cv::Vec4b>(31, 3)[3], 0) << "outside the ring";
}

}  // namespace camera_toolbar_tests
}  // namespace
