// The road a user walks through the settings screen on the launched application, driven by
// synthetic touches in its offscreen window: the screen from the product menu, the export quality
// and a photo saved from the share screen, the save-location switch and a camera photo, the
// animated session's background and step, the removal of the unsaved sessions, the tool tips'
// reset, the feedback mail, the way back to the main screen, and a restart.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <opencv2/core.hpp>
#include <set>
#include <string>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "app/camera/QVCameraShootButton.h"
#include "app/camera/QVCameraViewController.h"
#include "app/export/share/QVExportViewController.h"
#include "app/export/sharers/QVSharerViewModel.h"
#include "app/export/sharers/QVSharerViewModels.h"
#include "app/export/sharers/QVSharersDataSource.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/foundation/settings/QVSettings.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/library/assets/QVFilePath.h"
#include "app/library/drawer/QVPhotoDrawerBehavior.h"
#include "app/library/drawer/QVPhotoDrawerViewController.h"
#include "app/menu/cells/QVMenuCell.h"
#include "app/menu/cells/QVMenuSliderCell.h"
#include "app/menu/cells/QVMenuSwitchCell.h"
#include "app/menu/model/QVMenuLabelItem.h"
#include "app/menu/model/QVMenuSettingsModel.h"
#include "app/menu/model/QVMenuSwitchItem.h"
#include "app/menu/screen/QVMenuDataSource.h"
#include "app/menu/screen/QVMenuViewController.h"
#include "app/menu/top/QVMenuTopViewController.h"
#include "app/shell/pane/QVMainMenuView.h"
#include "app/shell/root/QVWindow.h"
#include "app/toolbars/bars/QVBadgedTopBarButton.h"
#include "app/controls/QVSwitch.h"
#include "tests/platform/ui/UITestSupport.h"
#include "app/storage/database/QVStorageKeys.h"
#include "app/storage/database/QVStorageManager.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVUnsavedProjects.h"
#include "app/toolbars/bars/QVMainTopBarView.h"
#include "app/controls/QVSlider.h"
#include "platform/media/CaptureBackEnd.h"
#include "platform/media/CaptureDevice.h"
#include "platform/photos/PhotoAsset.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/location/LocationManager.h"
#include "platform/ui/containers/CollectionViewCell.h"
#include "platform/ui/controllers/AlertAction.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/containers/NavigationController.h"
#include "platform/ui/containers/TableView.h"
#include "platform/ui/services/ComposeViewControllers.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/Button.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/RoadTestSupport.h"

namespace {
namespace QVSettingsRoadTest_ {

// Runs one launched application through a single long test in which a stage starts from the state
// the stages before it left behind. The fixture puts a photo library, a mail outbox, a synthetic
// camera and a fixed location under the test's control. Its helpers find a menu row, bring it to
// rest and wait for the result of a touch, and the test then reads the effect from the settings
// object, the models or the files on disk. The settings changed in stages 2 to 4 are the ones read
// after the restart, so their order and final values matter. kSettle limits one wait, not the
// whole road.
constexpr double kSettle = 30;

// Three -s options make exiftool print bare values without tag names, so a file lacking the asked
// tags gives an empty string. A missing tool or a failed popen gives an empty string too, which is
// why callers run "exiftool -ver" before they trust an empty answer. The single quotes keep a path
// with a space, as in "Photo Library", in one shell argument.
std::string exifOutput(const std::filesystem::path& file, const std::string& arguments) {
    std::string out;
    if (FILE* pipe = ::popen(("exiftool -s -s -s " + arguments + " '" + file.string() + "' 2>/dev/null").c_str(), "r")) {
        // fgets takes at most 511 characters at a time; a longer line arrives in pieces and is
        // whole again once appended.
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        ::pclose(pipe);
    }
    return out;
}

class QVSettingsRoadTest : public qvtest::ApplicationRoadTest {
protected:
    // The substitutes are process-wide, and launchWithPhoto starts the application only after they
    // are in place. TearDown has to undo those that a later test in the same process must not
    // inherit.
    void SetUp() override {
        QVFeatureRegisterClasses();
        pf::CaptureBackEnd::useSyntheticCamera();
        // The permission is granted beforehand because the camera stage waits for a session that
        // is both running and authorized.
        pf::CaptureDevice::setAuthorizationStatus(pf::CaptureAuthorizationStatus::Authorized);
        ApplicationRoadTest::SetUp();
        // libraryFiles walks this same folder by name, so the two paths have to change together.
        library = *pf::PhotoLibrary::libraryWithRootDirectory(home.path() / "Photo Library");
        pf::PhotoLibrary::setSharedPhotoLibrary(library);
        ::setenv(pf::MailComposeViewController::OutboxEnvironmentVariable, (home.path() / "Outbox").c_str(), 1);
        pf::LocationSource::shared().reset();
        pf::LocationSource::shared().setAuthorizationStatus(pf::LocationAuthorizationStatus::AuthorizedWhenInUse);
        // A known position with permission granted gives the later GPS check its meaning: without
        // one, a photo would lack GPS data whatever the switch said.
        pf::LocationSource::shared().setLocation(pf::Location{46.5, 6.625, 400, 5, 5, -1, -1, std::nullopt});
    }
    // The touches go first, as they were made for the application's window, and the base class
    // then takes the application down. Only after that are the outbox variable, the location and
    // the shared library withdrawn.
    void TearDown() override {
        touches.reset();
        ApplicationRoadTest::TearDown();
        ::unsetenv(pf::MailComposeViewController::OutboxEnvironmentVariable);
        pf::LocationSource::shared().reset();
        pf::PhotoLibrary::setSharedPhotoLibrary(nullptr);
    }
    // Called once at the start and again for the restart. The touches are made last because they
    // need the window of the application just launched; on the second call emplace destroys the
    // synthesizer bound to the earlier window.
    void launchWithPhoto() {
        launch();
        auto opened = QVHeadlessRun::openPhoto(*delegate, qvtest::fixturePath("photos/building.jpg"));
        ASSERT_TRUE(opened.ok());
        ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kSettle, *opened).ok());
        touches.emplace(std::static_pointer_cast<pf::Window>(delegate->window()));
    }
    // Keeps the main run loop turning while it waits, so animations and callbacks go on. The
    // condition is evaluated repeatedly, and many callers assign a captured variable inside it;
    // after success that variable holds what the last evaluation found. A timeout shows only as
    // false, so the result belongs in an ASSERT or EXPECT.
    static bool waitFor(const std::function<bool()>& condition) {
        return pf::RunLoop::main()->runUntil(condition, kSettle);
    }
    // Null whenever something other than the menu is presented on top. An alert or the mail
    // composer over an open menu therefore gives null as well, which the feedback stage uses to
    // see the composer go.
    std::shared_ptr<QVMenuTopViewController> menu() const {
        return std::dynamic_pointer_cast<QVMenuTopViewController>(delegate->rootViewController()->topPresentedViewController());
    }
    // The menu screen on top of the menu's stack.
    std::shared_ptr<QVMenuViewController> topScreen() const {
        auto top = menu();
        if (!top) return nullptr;
        // Detail screens win over the master's stack, and the last of them is the topmost. With no
        // detail screen the answer is the top of the master's navigation stack.
        auto detail = top->detailScreens();
        if (!detail.empty()) return std::dynamic_pointer_cast<QVMenuViewController>(detail.back());
        return std::dynamic_pointer_cast<QVMenuViewController>(top->splitMasterController()->topViewController());
    }
    // The row of an item of a screen, scrolled into view.
    std::shared_ptr<QVMenuCell> rowOf(QVMenuViewController& screen, const std::string& key) {
        // An unknown key and an item without a place in the table both end in null, so callers
        // check the row before they touch it.
        auto item = screen.model()->itemWithKey(key);
        if (!item) return nullptr;
        auto path = screen.dataSource()->indexPathForItem(*item);
        if (!path) return nullptr;
        // The scroll is not animated and the layout is forced at once, so the cell is asked for
        // after the table has arranged its rows for the new offset.
        screen.tableView()->scrollToRow(*path, pf::TableViewScrollPosition::Middle, false);
        screen.tableView()->layoutIfNeeded();
        auto cell = std::dynamic_pointer_cast<QVMenuCell>(screen.tableView()->cellForRowAtIndexPath(*path));
        // The next step puts a finger on the row: it waits until the row is at rest under it.
        if (cell) {
            // A row that never comes to rest is reported with its key but still returned, so the
            // caller's own step shows what follows from it.
            EXPECT_TRUE(qvtest::waitUntilTakesTheFinger(*cell, std::nullopt, kSettle)) << key;
        }
        return cell;
    }
    // Goes from the main screen through the product menu to the settings screen and returns it, or
    // null when the menu or its row is not found. The test closes an open menu with closeMenu
    // before calling this again, and then replaces the screen and model it held.
    std::shared_ptr<QVMenuViewController> openSettings() {
        EXPECT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kSettle).ok());
        step("the product menu");
        EXPECT_TRUE(QVHeadlessRun::openProductMenu(*delegate, kSettle).ok());
        auto top = menu();
        if (!top) return nullptr;
        auto row = rowOf(*top->rootController(), "settings");
        EXPECT_TRUE(row) << "the product menu has its settings row";
        if (!row) return nullptr;
        step("a tap on the settings row");
        qvtest::tapView(*touches, *row, std::nullopt, 0);
        std::shared_ptr<QVMenuViewController> screen;
        EXPECT_TRUE(waitFor([&] {
            // The product menu and the settings screen are both QVMenuViewController, so the type
            // of the model is what tells that the tap has led on.
            screen = topScreen();
            return screen && std::dynamic_pointer_cast<QVMenuSettingsModel>(screen->model()) && qvtest::screenStill();
        })) << "the settings row opens the settings screen";
        return screen;
    }
    // Needs the menu on top, with no alert or composer over it. It returns once the menu is gone
    // and the screen still, so the next step can work on the main screen.
    void closeMenu() {
        menu()->exitPressed();
        ASSERT_TRUE(waitFor([&] { return !menu() && qvtest::screenStill(); }));
    }
    // Moves a slider row's control as a drag that ends at the position does.
    void slide(QVMenuViewController& screen, const std::string& key, double position) {
        auto cell = std::dynamic_pointer_cast<QVMenuSliderCell>(rowOf(screen, key));
        ASSERT_TRUE(cell) << key;
        // The position is on the slider's own scale, not in the setting's unit. Both events follow
        // the new value in the order of a finished drag: first the change, then its end.
        cell->slider()->setValue(position, false);
        cell->slider()->sendActionsForControlEvents(pf::ControlEventValueChanged);
        cell->slider()->sendActionsForControlEvents(QVControlEventValueChangeEnded);
        EXPECT_TRUE(qvtest::waitForStillScreen(kSettle)) << key << ": the row shows its new value";
    }
    std::shared_ptr<QVMenuSettingsModel> settingsModel(QVMenuViewController& screen) const {
        return std::dynamic_pointer_cast<QVMenuSettingsModel>(screen.model());
    }
    // Lists regular files at any depth. With the error code passed in, a folder that does not
    // exist yet gives an empty set instead of an exception.
    std::set<std::filesystem::path> libraryFiles() const {
        std::set<std::filesystem::path> files;
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path() / "Photo Library", error))
            if (entry.is_regular_file()) files.insert(entry.path());
        return files;
    }
    // Compares the library with an earlier listing and returns the first new picture in path
    // order, or an empty path while there is none. The extension filter passes over other files
    // written beside the photos: with a.jpg listed before and b.json and b.png added since, the
    // answer is b.png. Extensions are compared with their case, so a spelling not in the set is
    // not found.
    std::filesystem::path newFile(const std::set<std::filesystem::path>& before) const {
        static const std::set<std::string> pictures = {".png", ".jpg", ".jpeg", ".tiff", ".tif", ".PNG", ".JPG"};
        for (const auto& file : libraryFiles())
            if (!before.count(file) && pictures.count(file.extension().string())) return file;
        return {};
    }

    // Writes where the road has got to, with the seconds since it began: a road that fails under
    // load shows which wait took the time.
    void step(const std::string& what) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        std::fprintf(stderr, "road %.2f s: %s\n", seconds, what.c_str());
    }

    // The same object that is installed as the shared library; the camera stage asks it whether
    // the new photo is listed.
    std::shared_ptr<pf::PhotoLibrary> library;
    // Empty until launchWithPhoto has run, so no tap can come before it.
    std::optional<pf::TouchSynthesizer> touches;
    // Set when the fixture is constructed, so the times printed by step include the set-up and the
    // launch, and they run on across the restart.
    std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();
};

// ASSERT guards what later stages cannot do without and ends the road there; EXPECT records a
// wrong result and lets the road go on.
TEST_F(QVSettingsRoadTest, EverySettingChangesTheApplicationAndSurvivesARestart) {
    launchWithPhoto();
    // Taken before the menu is first opened, to be compared after the last closing in stage 8.
    const QVMainMenuViewState paneBefore = main()->mainMenu()->state();

    // 1. The settings screen from the product menu.
    step("the settings screen");
    auto screen = openSettings();
    ASSERT_TRUE(screen);
    auto model = settingsModel(*screen);
    // Checks read this object rather than the row's control, so they show that a change got past
    // the screen into the settings.
    auto settings = pf::Injector::defaultInjector()->get<QVSettings>();
    {
        auto shot = delegate->window()->renderImage();
        ASSERT_TRUE(shot.ok());
        // The picture is only saved for viewing; nothing compares it here.
        qvtest::saveScreenshot((*shot)->mat(), "QVSettings-open");
    }

    // 2. Export quality PNG; a photo saved from the share screen is a PNG without EXIF.
    step("export quality PNG");
    // Position 2 of this slider stands for PNG; the same 2 is expected on the slider after the
    // restart.
    slide(*screen, "qualityLevel", 2);
    EXPECT_EQ(settings->exportSettings()->qualityLevel().value(), QVExportQualityLevelPNG);
    closeMenu();
    step("the share screen");
    ASSERT_TRUE(QVHeadlessRun::openShare(*delegate, kSettle).ok());
    {
        auto share = main()->exportViewController();
        ASSERT_TRUE(share);
        std::shared_ptr<pf::CollectionViewCell> cameraRoll;
        // The tile is reached by way of its class: the view model with the matching class name
        // gives the class, the data source gives that class's index path, and the selector gives
        // the cell there. Without a match, or without a cell at that path, cameraRoll stays null
        // and the assertion below stops the road.
        for (const auto& vm : share->sharerViewModels()->models())
            if (vm->sharerClass() && vm->sharerClassName() == "QVCameraRollSharer")
                if (auto path = share->dataSource()->indexPathForSharerClass(vm->sharerClass()))
                    cameraRoll = share->sharersSelectorView()->cellForItemAtIndexPath(*path);
        ASSERT_TRUE(cameraRoll) << "the share screen offers the camera roll";
        // The share screen's tiles slide in and its list may still be springing back: the finger
        // goes down once the tile is at rest under it.
        ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(*cameraRoll, std::nullopt, kSettle)) << "the camera roll tile at rest";
        // Listed right before the tap, so only a file that appears afterwards counts as the saved
        // photo.
        const auto before = libraryFiles();
        step("a tap on the camera roll");
        qvtest::tapView(*touches, *cameraRoll, std::nullopt, 0);
        std::filesystem::path saved;
        // The assignment inside the condition keeps the path that ended the wait for the checks
        // below.
        ASSERT_TRUE(waitFor([&] { return !(saved = newFile(before)).empty(); })) << "the photo is saved";
        step("saved " + saved.filename().string());
        EXPECT_EQ(saved.extension(), ".png");
        // Without this check a machine lacking exiftool would pass the EXIF test, since the output
        // would be empty there too.
        if (std::system("exiftool -ver >/dev/null 2>&1") != 0) {
            ADD_FAILURE_AT(__FILE__, __LINE__) << "exiftool is needed to look for EXIF";
        } else {
            EXPECT_EQ(exifOutput(saved, "-EXIF:all"), "") << "a PNG export carries no EXIF";
        }
        // A single photo saved, the share screen closes by itself.
        ASSERT_TRUE(waitFor([&] { return !main()->exportViewController() && qvtest::screenStill(); }))
            << "the share screen closes once its photo is saved";
    }

    // 3. The save location off: a camera photo carries no GPS.
    step("the save location");
    screen = openSettings();
    ASSERT_TRUE(screen);
    model = settingsModel(*screen);
    {
        auto row = std::dynamic_pointer_cast<QVMenuSwitchCell>(rowOf(*screen, "saveLocation"));
        ASSERT_TRUE(row);
        // A tap toggles, so the switch has to be on beforehand for the tap to turn it off.
        EXPECT_TRUE(model->saveLocationItem()->enabled());
        qvtest::tapView(*touches, *row->valueSwitch(), std::nullopt, 0);
        EXPECT_TRUE(waitFor([&] { return !settings->cameraSettings()->saveLocation() && qvtest::screenStill(); }));
        EXPECT_FALSE(settings->cameraSettings()->saveLocation()) << "a tap on the switch turns it off";
    }

    // 4. The dark background and a 2-second step.
    step("the background and the step");
    {
        auto row = rowOf(*screen, "backgroundType");
        ASSERT_TRUE(row);
        qvtest::tapView(*touches, *row, std::nullopt, 0);
        std::shared_ptr<QVMenuViewController> background;
        ASSERT_TRUE(waitFor([&] {
            // Until the new screen is up, topScreen still gives the settings screen; comparing the
            // pointers tells the two apart.
            background = topScreen();
            return background && background != screen && qvtest::screenStill();
        })) << "the background row opens its screen";
        auto dark = rowOf(*background, "darkColor");
        ASSERT_TRUE(dark);
        qvtest::tapView(*touches, *dark, std::nullopt, 0);
        EXPECT_TRUE(waitFor([&] {
            return settings->animatedSessionSettings()->backgroundType().value() ==
                       QVAnimatedSessionBackgroundTypeDarkColor &&
                   qvtest::screenStill();
        }));
        EXPECT_EQ(settings->animatedSessionSettings()->backgroundType().value(), QVAnimatedSessionBackgroundTypeDarkColor);
        // The wait after the pop asks for the very same settings screen object, so the screen and
        // model held since stage 3 can be used for the slider.
        menu()->splitMasterController()->popViewController(false);
        ASSERT_TRUE(waitFor([&] { return topScreen() == screen && qvtest::screenStill(); }));
        // Here position and value differ: 0.5 on the slider gives a step duration of 2.
        slide(*screen, "stepDuration", 0.5);
        EXPECT_DOUBLE_EQ(settings->animatedSessionSettings()->stepDuration(), 2);
    }

    // 5. An unsaved session, then its removal: the list empties and the sessions label drops.
    step("the unsaved sessions");
    // The menu is opened again only after the session has been pushed, so the new model's size
    // label is read with the session in the list.
    closeMenu();
    {
        // Random bytes hardly compress, so the 256 by 256 edit, 262144 bytes raw, has a real size
        // for the label to show. The upper bound of randu is exclusive, which makes 256 cover the
        // byte values 0 to 255.
        auto texture = MVTexture::textureWithSize(cv::Size2d(256, 256), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), true);
        cv::Mat noise(256, 256, CV_8UC4);
        cv::randu(noise, 0, 256);
        texture->load(noise);
        auto project = QVProject::initWithSourceAsset(QVFileAsset::assetWithFilePath(
            QVFilePath::filePathWithPrefixPathType(QVFilePath::Bundle, "DemoPhoto1.jpg")));
        ASSERT_TRUE(project->pushEdit(texture, std::string("Edit")).ok());
        ASSERT_TRUE(main()->unsavedProjects()->pushProject(project).ok());
    }
    screen = openSettings();
    ASSERT_TRUE(screen);
    model = settingsModel(*screen);
    ASSERT_FALSE(main()->unsavedProjects()->projects().empty());
    const std::string sizeBefore = *model->savedSessionsSize()->value();
    // Shows that the label starts from something else, so that "Zero KB" after the removal proves
    // a change.
    EXPECT_NE(sizeBefore, "Zero KB");
    {
        auto row = rowOf(*screen, "removeUnsavedSessions");
        ASSERT_TRUE(row);
        qvtest::tapView(*touches, *row, std::nullopt, 0);
        std::shared_ptr<pf::AlertController> alert;
        ASSERT_TRUE(waitFor([&] {
            // The alert lies over the menu, so it is looked for as the topmost presented
            // controller; menu() gives null while it is up.
            alert = std::dynamic_pointer_cast<pf::AlertController>(delegate->rootViewController()->topPresentedViewController());
            return alert && qvtest::screenStill();
        })) << "the removal asks first";
        ASSERT_FALSE(alert->actions().empty());
        // The removal is taken to be the alert's first action. Another action put before it would
        // be tapped instead, and the wait for an empty list would then time out.
        auto remove = alert->buttonForAction(*alert->actions().front());
        ASSERT_TRUE(remove);
        qvtest::tapView(*touches, *remove, std::nullopt, 0);
        ASSERT_TRUE(waitFor([&] { return main()->unsavedProjects()->projects().empty(); }));
        // Read from the model obtained before the removal, so the label must follow the list
        // without the screen being opened again.
        EXPECT_EQ(model->savedSessionsSize()->value(), "Zero KB") << "the label drops";
    }

    // 6. The tool tips come back.
    step("the tool tips");
    auto storage = pf::Injector::defaultInjector()->get<QVStorageManager>();
    // Plants a key under the prefix, so there is something for the reset to remove; with no key
    // stored, the empty result below would prove nothing.
    ASSERT_TRUE(storage->setObject(pf::Value(true), qv_keyPrefixForToolTips() + ".Crop").ok());
    qvtest::tapView(*touches, *rowOf(*screen, "resetToolTips"), std::nullopt, 0);
    EXPECT_TRUE(waitFor([&] { return storage->keysWithPrefix(qv_keyPrefixForToolTips()).empty() && qvtest::screenStill(); }));
    EXPECT_TRUE(storage->keysWithPrefix(qv_keyPrefixForToolTips()).empty());

    // 7. Feedback: the mail goes to the outbox.
    step("the feedback mail");
    {
        // topScreen gives the settings screen only when the menu is on top, so this also waits out
        // anything still presented over it.
        ASSERT_TRUE(waitFor([&] { return qvtest::screenStill() && topScreen() == screen; }));
        qvtest::tapView(*touches, *rowOf(*screen, "feedback"), std::nullopt, 0);
        std::shared_ptr<pf::MailComposeViewController> composer;
        ASSERT_TRUE(waitFor([&] {
            composer = std::dynamic_pointer_cast<pf::MailComposeViewController>(
                delegate->rootViewController()->topPresentedViewController());
            return composer && qvtest::screenStill();
        })) << "the feedback row brings the mail composer";
        EXPECT_EQ(composer->toRecipients().size(), 1u);
        qvtest::tapView(*touches, *composer->sendButton(), std::nullopt, 0);
        // menu() is tested first because two null pointers would compare equal: with nothing
        // presented at all, the comparison alone would hold.
        ASSERT_TRUE(waitFor([&] { return menu() && delegate->rootViewController()->topPresentedViewController() == menu(); }))
            << "the composer goes once sent";
        // Each .eml file adds one, as the comparison converts to 0 or 1. Other files in the folder
        // do not count.
        std::size_t mails = 0;
        for (const auto& entry : std::filesystem::directory_iterator(home.path() / "Outbox"))
            mails += entry.path().extension() == ".eml";
        EXPECT_EQ(mails, 1u);
    }

    // 8. Closing the menu brings back the features pane as it was.
    step("back to the main screen");
    closeMenu();
    EXPECT_EQ(main()->mainMenu()->state(), paneBefore);

    // A camera photo now carries no GPS position (the location is known and allowed).
    step("a camera photo");
    {
        // A fresh listing is needed: the PNG saved in stage 2 is in the library by now and would
        // otherwise be taken for the camera's photo.
        const auto before = libraryFiles();
        qvtest::tapView(*touches, *main()->topBarView()->buttons().at(QVMainTopBarButtonCamera), std::nullopt, 0);
        std::shared_ptr<QVCameraViewController> camera;
        ASSERT_TRUE(waitFor([&] {
            auto drawer = main()->photoDrawerBehavior()->photoDrawerViewController();
            // The drawer may not be there on the first evaluations, so the camera is looked up
            // anew each time. The shot waits for a loaded view, a running authorized session and
            // an enabled button together.
            camera = drawer ? drawer->cameraViewController() : nullptr;
            return camera && camera->isViewLoaded() && camera->sessionRunningAndCameraAuthorized() &&
                   camera->shootButton()->isEnabled();
        })) << "the camera opens";
        step("the shot");
        camera->shootButton()->sendActionsForControlEvents(pf::ControlEventTouchUpInside);
        std::filesystem::path photo;
        ASSERT_TRUE(waitFor([&] { return !(photo = newFile(before)).empty(); })) << "the camera saves its photo";
        step("the camera saved " + photo.filename().string());
        // The save ends with the photo in the library's index. The camera's preview goes on
        // drawing a frame after another, so the screen is not waited still here: on a loaded
        // machine a preview frame can take longer to draw than the next takes to come.
        EXPECT_TRUE(waitFor([&] {
            // Compared by file name alone, since the record holds a relative path and the photo
            // was found through the library's full path.
            for (const auto& asset : library->fetchAssetsWithOptions(nullptr)->objectsOfType<pf::PhotoAsset>())
                if (asset->record().relativePath.filename() == photo.filename()) return true;
            return false;
        })) << "the library lists the camera's photo";
        step("listed in the library");
        // The same guard as for the PNG: an empty answer counts only when exiftool runs.
        if (std::system("exiftool -ver >/dev/null 2>&1") == 0) {
            EXPECT_EQ(exifOutput(photo, "-GPSLatitude"), "") << "no GPS with the save location off";
        } else {
            ADD_FAILURE() << "exiftool is needed to look for GPS";
        }
    }

    // 9. A restart: every changed setting is in force.
    step("a restart");
    // Application and window are replaced within the same process and fixture. SetUp does not run
    // again, so the second launch finds the home folder as the first one left it.
    quit();
    launchWithPhoto();
    // Fetched anew after the launch, so the checks do not read the settings object held since
    // before the application quit.
    auto again = pf::Injector::defaultInjector()->get<QVSettings>();
    EXPECT_EQ(again->exportSettings()->qualityLevel().value(), QVExportQualityLevelPNG);
    EXPECT_FALSE(again->cameraSettings()->saveLocation());
    EXPECT_EQ(again->animatedSessionSettings()->backgroundType().value(), QVAnimatedSessionBackgroundTypeDarkColor);
    EXPECT_DOUBLE_EQ(again->animatedSessionSettings()->stepDuration(), 2);
    // The removal has to last as well: a session brought back by the launch would show here.
    EXPECT_TRUE(main()->unsavedProjects()->projects().empty());
    screen = openSettings();
    ASSERT_TRUE(screen);
    // The rows are read besides the settings object, to show that the screen is filled from the
    // kept values; 2 is the slider position that was set for PNG.
    EXPECT_DOUBLE_EQ(std::dynamic_pointer_cast<QVMenuSliderItem>(screen->model()->itemWithKey("qualityLevel"))->value(), 2);
    EXPECT_FALSE(std::dynamic_pointer_cast<QVMenuSwitchItem>(screen->model()->itemWithKey("saveLocation"))->value());
}

}  // namespace QVSettingsRoadTest_
}  // namespace
