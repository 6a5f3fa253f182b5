// The share screen on the launched application, driven by synthetic touches in its offscreen
// window: opening from the top bar, closing on the dimmed photo, saving to the camera roll (the
// photo library stand-in of a temporary folder) with its banner, a save that fails, and saving
// several photos behind the progress view.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVGLContext.h"
#include "app/controls/alerts/QVAlertModel.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/export/share/QVExportViewController.h"
#include "app/export/sharers/QVCameraRollSharer.h"
#include "app/export/sharers/QVMultipleImageSharingButton.h"
#include "app/export/sharers/QVSharerViewModel.h"
#include "app/export/sharers/QVSharerViewModels.h"
#include "app/export/sharers/QVSharersDataSource.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVShareEvent.h"
#include "app/library/assets/QVPhotosAsset.h"
#include "app/library/grid/QVPhotosDataSource.h"
#include "app/library/grid/QVPhotosViewController.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/launch/QVHeadlessRun.h"
#include "app/shell/pane/QVMainMenuView.h"
#include "app/shell/root/QVRootViewController.h"
#include "app/shell/root/QVWindow.h"
#include "app/shell/screen/QVMainViewController.h"
#include "app/toolbars/bars/QVBadgedTopBarButton.h"
#include "app/toolbars/bars/QVMainTopBarView.h"
#include "app/toolbars/bars/QVSavingProgressView.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/containers/CollectionViewCell.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/services/ComposeViewControllers.h"
#include "platform/ui/services/DocumentInteractionController.h"
#include "platform/ui/controllers/AlertAction.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/widgets/Button.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/Label.h"
#include "platform/ui/widgets/ProgressView.h"
#include "platform/ui/widgets/VisualEffectView.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/platform/photos/PhotoLibraryTestSupport.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/RoadTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVShareScreenRoadTests_ {

constexpr double kSettleSeconds = 30;

class ShareEventLog : public pf::Object {
    PF_CLASS(ShareEventLog, pf::Object)
public:
    void onEvent(const std::shared_ptr<pf::Object>& event) {
        if (auto e = std::dynamic_pointer_cast<QVShareEvent>(event))
            events.push_back((e->action() == 0 ? "started " : "ended ") + e->sharerName() + " " +
                             std::to_string(e->numberOfSharedImages()));
    }
    std::vector<std::string> events;
    static void describe(pf::ClassDescription<ShareEventLog>& d) { d.handler("onEvent:", &ShareEventLog::onEvent); }
};

class QVShareScreenRoadTest : public qvtest::ApplicationRoadTest {
protected:
    void SetUp() override {
        QVFeatureRegisterClasses();
        QVToneFeaturesRegisterClasses();
        qvtest::ApplicationRoadTest::SetUp();
        library = *pf::PhotoLibrary::libraryWithRootDirectory(home.path() / "Photo Library");
        pf::PhotoLibrary::setSharedPhotoLibrary(library);
        setProfile(false);
    }
    void TearDown() override {
        quit();
        pf::PhotoLibrary::setSharedPhotoLibrary(nullptr);
        qvtest::ApplicationRoadTest::TearDown();
    }
    static void setProfile(bool verticalCompact) {
        pf::DeviceProfile p;
        p.idiom = pf::UserInterfaceIdiom::Phone;
        p.screenSize = verticalCompact ? pf::Size{667, 375} : pf::Size{375, 667};
        p.scale = p.nativeScale = 2;
        p.horizontalSizeClass = pf::UserInterfaceSizeClass::Compact;
        p.verticalSizeClass =
            verticalCompact ? pf::UserInterfaceSizeClass::Compact : pf::UserInterfaceSizeClass::Regular;
        pf::DeviceProfile::setCurrent(p);
    }
    // Launches on the photo at the path and waits for it to show.
    void launchWithPhoto(const std::filesystem::path& photo) {
        launch();
        if (HasFatalFailure()) return;
        auto opened = QVHeadlessRun::openPhoto(*delegate, photo);
        ASSERT_TRUE(opened.ok());
        ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kSettleSeconds, *opened).ok());
        touches = std::make_unique<pf::TouchSynthesizer>(delegate->window());
        log = std::make_shared<ShareEventLog>();
        QVEventBus::instance()->observeClass(&QVShareEvent::staticClass(), log, "onEvent:", &ShareEventLog::onEvent);
    }
    // A tap at a window point, once; the caller waits for what it does.
    void tapAt(pf::Point point) { touches->tap(point); }
    static bool waitFor(const std::function<bool()>& condition) {
        return pf::RunLoop::main()->runUntil(condition, kSettleSeconds);
    }
    // A tap on the top bar's share button; the open screen once its strip has come in.
    std::shared_ptr<QVExportViewController> pressShare() {
        qvtest::tapView(*touches, *main()->topBarView()->buttons().at(QVMainTopBarButtonShare), std::nullopt, 0);
        std::shared_ptr<QVExportViewController> screen;
        EXPECT_TRUE(waitFor([&] {
            screen = main()->exportViewController();
            return screen && screen->sharingVisible() && qvtest::screenStill();
        })) << "the share button opens the share screen";
        return screen;
    }
    static pf::Rect inWindow(const pf::View& view) { return view.convertRectToView(view.bounds(), nullptr); }
    std::shared_ptr<pf::CollectionViewCell> cellOf(QVExportViewController& screen, const std::string& sharerName) {
        for (const auto& model : screen.sharerViewModels()->models())
            if (model->sharerClass() && model->sharerClass()->name() == sharerName)
                if (auto path = screen.dataSource()->indexPathForSharerClass(model->sharerClass()))
                    return screen.sharersSelectorView()->cellForItemAtIndexPath(*path);
        return nullptr;
    }
    // Chooses every photo of the camera roll in the share screen's grid, each by a tap on its cell
    // once the grid shows them all, and waits after each tap until the share holds one more photo.
    void chooseEveryPhotoOfTheRoll(QVExportViewController& screen, std::size_t photos) {
        auto grid = screen.photosViewController();
        ASSERT_TRUE(grid);
        std::vector<pf::IndexPath> photoCells;
        ASSERT_TRUE(waitFor([&] {
            photoCells.clear();
            auto source = grid->dataSource();
            if (!source) return false;
            for (std::size_t section = 1; section < source->numberOfSections(); section += 2)
                for (std::size_t item = 0; item < source->numberOfItemsInSection(long(section)); ++item) {
                    const auto path = pf::IndexPath::make(long(item), long(section));
                    if (std::dynamic_pointer_cast<QVPhotosAsset>(source->assetForIndexPath(path)))
                        photoCells.push_back(path);
                }
            return photoCells.size() == photos && qvtest::screenStill();
        })) << "the grid shows the camera roll's " << photos << " photos, not " << photoCells.size();
        const std::size_t before = screen.assetsToShare().size();
        for (std::size_t k = 0; k < photoCells.size(); ++k) {
            auto cell = grid->selectorView()->cellForItemAtIndexPath(photoCells[k]);
            ASSERT_TRUE(cell) << "photo " << k << " has no cell on screen";
            ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(*cell, std::nullopt, kSettleSeconds))
                << "photo " << k << " is at rest under the finger";
            qvtest::tapView(*touches, *cell, std::nullopt, 0);
            ASSERT_TRUE(waitFor([&] { return screen.assetsToShare().size() == before + k + 1 && qvtest::screenStill(); }))
                << "the tap on photo " << k << " adds it to the share";
        }
    }
    std::vector<std::filesystem::path> cameraRoll() const {
        std::vector<std::filesystem::path> files;
        const auto folder = library->rootDirectory() / pf::PhotoLibrary::CameraRollFolderName;
        std::error_code ec;
        if (!std::filesystem::exists(folder, ec)) return files;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files;
    }
    cv::Mat screenshot(const std::string& name) {
        auto shot = delegate->window()->renderImage();
        EXPECT_TRUE(shot.ok());
        if (!shot.ok()) return {};
        qvtest::saveScreenshot((*shot)->mat(), name);
        return (*shot)->mat().clone();
    }

    std::shared_ptr<pf::PhotoLibrary> library;
    std::unique_ptr<pf::TouchSynthesizer> touches;
    std::shared_ptr<ShareEventLog> log;
};

// The share button opens the strip right below the main top bar, with the button under it over
// the dimmed photo, while the features pane is closed; a tap on the dimmed photo closes the screen
// and the pane comes back as it was. In landscape the strip is a column right of the top bar.
TEST_F(QVShareScreenRoadTest, ShareOpensTheStripBelowTheTopBarAndATapOnThePhotoClosesIt) {
    for (bool landscape : {false, true}) {
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        setProfile(landscape);
        launchWithPhoto(qvtest::fixturePath("photos/building.jpg"));
        const QVMainMenuViewState paneBefore = main()->mainMenu()->state();
        auto screen = pressShare();
        ASSERT_TRUE(screen);
        EXPECT_EQ(main()->mainMenu()->state(), QVMainMenuViewStateClosed) << "the pane closes first";
        EXPECT_TRUE(screen->view()->isDescendantOfView(main()->qv_containerView(QVMainViewController::kTopBarContainer).get()));

        const pf::Rect bar = inWindow(*main()->topBarView());
        const pf::Rect strip = inWindow(*screen->sharersSelectorBackgroundView());
        const pf::Rect button = inWindow(*screen->multipleImageSharingButton());
        const pf::Rect window = delegate->window()->bounds();
        if (!landscape) {
            // 667 points high: items of 69 × 85.
            EXPECT_DOUBLE_EQ(strip.minY(), bar.maxY());
            EXPECT_DOUBLE_EQ(strip.height(), 85);
            EXPECT_DOUBLE_EQ(strip.width(), window.width());
            EXPECT_DOUBLE_EQ(button.minY(), strip.maxY());
            EXPECT_DOUBLE_EQ(button.height(), 44);
            EXPECT_DOUBLE_EQ(inWindow(*screen->imageOverlayView()).minY(), button.maxY());
            EXPECT_FALSE(screen->sharersSelectorView()->scrollsVertically());
        } else {
            // A column of items 87 × 70 right of the top bar's column, the button right of it.
            EXPECT_DOUBLE_EQ(strip.minX(), bar.maxX());
            EXPECT_DOUBLE_EQ(strip.width(), 87);
            EXPECT_DOUBLE_EQ(strip.height(), window.height());
            EXPECT_DOUBLE_EQ(button.minX(), strip.maxX());
            EXPECT_DOUBLE_EQ(button.width(), 44);
            EXPECT_DOUBLE_EQ(inWindow(*screen->imageOverlayView()).minX(), button.maxX());
            EXPECT_TRUE(screen->sharersSelectorView()->scrollsVertically());
        }
        EXPECT_DOUBLE_EQ(screen->imageOverlayView()->alpha(), 1);
        EXPECT_DOUBLE_EQ(screen->shareTopBarView()->alpha(), 0) << "the main top bar stays visible";
        EXPECT_TRUE(screen->photosViewController()->view()->isHidden()) << "no part of the grid shows yet";
        auto cameraRollCell = cellOf(*screen, "Camera roll");
        ASSERT_TRUE(cameraRollCell) << "the camera roll has a cell";
        EXPECT_TRUE(inWindow(*cameraRollCell).intersects(strip));
        screenshot(landscape ? "QVShareScreen-open-landscape" : "QVShareScreen-open");

        // A tap on the dimmed photo, away from the strip and the button.
        const pf::Rect overlay = inWindow(*screen->imageOverlayView()).intersection(window);
        tapAt({overlay.midX(), overlay.midY()});
        ASSERT_TRUE(waitFor([&] { return !main()->exportViewController() && qvtest::screenStill(); })) << "the tap closes it";
        EXPECT_FALSE(screen->view()->superview()) << "the screen is taken out";
        EXPECT_FALSE(screen->parentViewController());
        EXPECT_DOUBLE_EQ(screen->imageOverlayView()->alpha(), 0);
        const pf::Rect gone = inWindow(*screen->sharersSelectorBackgroundView());
        if (landscape)
            EXPECT_LE(gone.maxX(), bar.maxX()) << "the strip leaves to the left";
        else
            EXPECT_LE(gone.maxY(), bar.maxY()) << "the strip leaves upward";
        EXPECT_EQ(main()->mainMenu()->state(), paneBefore) << "the pane returns as it was";
        EXPECT_TRUE(log->events.empty());

        // The share button toggles: a second press closes an open screen.
        ASSERT_TRUE(pressShare());
        qvtest::tapView(*touches, *main()->topBarView()->buttons().at(QVMainTopBarButtonShare), std::nullopt, 0);
        EXPECT_TRUE(waitFor([&] { return !main()->exportViewController() && qvtest::screenStill(); }));
        quit();
    }
}

// Camera roll: "Saving…" comes down, the photo is saved as a real JPEG in the library's camera
// roll, the banner reads "Saved" as it fades, the screen goes, and the share's start and end were
// posted.
TEST_F(QVShareScreenRoadTest, CameraRollSavesThePhotoBehindTheBannerAndCloses) {
    const auto photo = qvtest::fixturePath("photos/building.jpg");
    launchWithPhoto(photo);
    auto screen = pressShare();
    ASSERT_TRUE(screen);
    auto cell = cellOf(*screen, "Camera roll");
    ASSERT_TRUE(cell);
    qvtest::tapView(*touches, *cell, std::nullopt, 0);
    std::vector<std::string> texts;
    ASSERT_TRUE(waitFor([&] {
        const std::string& text = screen->saveLabel()->text();
        if (!screen->saveLabel()->isHidden() && (texts.empty() || texts.back() != text)) texts.push_back(text);
        return !main()->exportViewController() && qvtest::screenStill();
    })) << "the save closes the screen";
    EXPECT_EQ(texts, (std::vector<std::string>{"Saving…", "Saved"}));
    EXPECT_FALSE(delegate->rootViewController()->presentedViewController()) << "no alert";
    EXPECT_EQ(log->events, (std::vector<std::string>{"started Camera roll 1", "ended Camera roll 1"}));

    const auto saved = cameraRoll();
    ASSERT_EQ(saved.size(), 1u);
    const cv::Mat written = cv::imread(saved[0].string(), cv::IMREAD_COLOR);
    const cv::Mat original = cv::imread(photo.string(), cv::IMREAD_COLOR);
    ASSERT_FALSE(written.empty()) << saved[0];
    ASSERT_EQ(written.size(), original.size());
    cv::Mat difference;
    cv::absdiff(written, original, difference);
    EXPECT_LT(cv::mean(difference)[0], 6) << "the saved photo is the shown one";
}

// A save whose photo cannot be loaded never says "Saved": the error shows in the application's
// alert, the screen closes, nothing is written and no end is posted.
TEST_F(QVShareScreenRoadTest, AFailedSaveShowsTheErrorInsteadOfSaved) {
    const auto photo = home.path() / "vanishing.jpg";
    std::filesystem::copy_file(qvtest::fixturePath("photos/building.jpg"), photo);
    launchWithPhoto(photo);
    auto screen = pressShare();
    ASSERT_TRUE(screen);
    std::filesystem::remove(photo);
    auto cell = cellOf(*screen, "Camera roll");
    ASSERT_TRUE(cell);
    qvtest::tapView(*touches, *cell, std::nullopt, 0);
    std::vector<std::string> texts;
    ASSERT_TRUE(waitFor([&] {
        const std::string& text = screen->saveLabel()->text();
        if (!screen->saveLabel()->isHidden() && (texts.empty() || texts.back() != text)) texts.push_back(text);
        return !main()->exportViewController() && qvtest::screenStill();
    })) << "the failed save closes the screen too";
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Saved"), texts.end()) << "a failure is not reported as saved";
    auto alert = std::dynamic_pointer_cast<QVAlertViewController>(delegate->rootViewController()->presentedViewController());
    ASSERT_TRUE(alert) << "the failure shows in the application's alert";
    EXPECT_FALSE(alert->model()->message().empty());
    EXPECT_TRUE(cameraRoll().empty());
    EXPECT_EQ(log->events, (std::vector<std::string>{"started Camera roll 1"}));
}

// Several photos: the progress grows in thirds while every cell is disabled and no cell can be
// chosen, then each cell's state comes back for the photos. A photo that fails to load on the way
// ends the saving state the same way and shows the error.
TEST_F(QVShareScreenRoadTest, SavingSeveralPhotosShowsProgressAndGivesTheCellsBack) {
    library->setAuthorizationStatus(pf::PhotoAuthorizationStatus::Authorized);
    const auto roll = library->rootDirectory() / pf::PhotoLibrary::CameraRollFolderName;
    for (bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "a photo fails" : "all saved");
        // Three photos in the camera roll, which the grid shows newest first.
        pf::phototest::copyFixture("building.jpg", roll / "building.jpg", 10);
        pf::phototest::copyFixture("fruits.jpg", roll / "fruits.jpg", 20);
        pf::phototest::copyFixture("leuvenA.jpg", roll / "leuven.jpg", 30);
        library->reloadFromDisk();
        const auto inRoll = cameraRoll();
        auto newInRoll = [&] {
            std::vector<std::filesystem::path> added;
            for (const auto& file : cameraRoll())
                if (std::find(inRoll.begin(), inRoll.end(), file) == inRoll.end()) added.push_back(file);
            return added;
        };
        launchWithPhoto(qvtest::fixturePath("photos/building.jpg"));
        auto screen = pressShare();
        ASSERT_TRUE(screen);
        qvtest::tapView(*touches, *screen->multipleImageSharingButton(), std::nullopt, 0);
        ASSERT_TRUE(waitFor([&] { return screen->sharingMultipleImages() && qvtest::screenStill(); }))
            << "the button opens the choice of several photos";
        EXPECT_TRUE(screen->sharingMultipleImages());
        EXPECT_DOUBLE_EQ(screen->shareTopBarView()->alpha(), 1);
        EXPECT_FALSE(screen->photosViewController()->view()->isHidden());
        const pf::Rect strip = inWindow(*screen->sharersSelectorBackgroundView());
        EXPECT_DOUBLE_EQ(strip.maxY(), delegate->window()->bounds().height()) << "the strip sits at the bottom";
        // The shown photo is unedited and not in the grid: the button took it out of the share.
        EXPECT_TRUE(screen->assetsToShare().empty());
        // The camera roll's three photos, each chosen by a tap on its cell in the grid.
        chooseEveryPhotoOfTheRoll(*screen, 3);
        ASSERT_EQ(screen->assetsToShare().size(), 3u);
        // A photo that another application takes away after it was chosen fails to load.
        if (failing) std::filesystem::remove(roll / "fruits.jpg");

        auto cell = cellOf(*screen, "Camera roll");
        ASSERT_TRUE(cell);
        qvtest::tapView(*touches, *cell, std::nullopt, 0);
        std::vector<double> progress;
        bool cellsDisabledWhileSaving = true;
        ASSERT_TRUE(waitFor([&] {
            if (screen->savingMultipleImages()) {
                const double p = screen->savingProgressView()->progressView()->progress();
                if (progress.empty() || progress.back() != p) progress.push_back(p);
                // Once the photos are being saved every cell is drawn disabled.
                if (p > 0)
                    for (const auto& model : screen->sharerViewModels()->models())
                        if (model->enabled()) cellsDisabledWhileSaving = false;
                if (screen->selectorViewShouldSelectItemAtIndexPath(*screen->sharersSelectorView(), {0, 0}).value_or(true))
                    cellsDisabledWhileSaving = false;
            }
            return progress.size() > 1 && !screen->savingMultipleImages() && qvtest::screenStill();
        })) << "the save ends its saving state";
        EXPECT_TRUE(cellsDisabledWhileSaving);
        EXPECT_TRUE(main()->exportViewController()) << "the screen stays open";
        EXPECT_TRUE(screen->sharerViewModels()->models().front()->enabled()) << "the cells come back";
        EXPECT_TRUE(screen->selectorViewShouldSelectItemAtIndexPath(*screen->sharersSelectorView(), {0, 0}).value_or(false));
        if (!failing) {
            EXPECT_NEAR(progress.back(), 1.0, 1e-9);
            for (double p : progress) EXPECT_NEAR(p * 3, std::round(p * 3), 1e-6) << "steps of thirds";
            EXPECT_EQ(newInRoll().size(), 3u);
            EXPECT_EQ(log->events, (std::vector<std::string>{"started Camera roll 3", "ended Camera roll 3"}));
            EXPECT_FALSE(delegate->rootViewController()->presentedViewController());
        } else {
            EXPECT_LT(progress.back(), 0.99);
            auto alert =
                std::dynamic_pointer_cast<QVAlertViewController>(delegate->rootViewController()->presentedViewController());
            ASSERT_TRUE(alert) << "the failure is shown";
            EXPECT_FALSE(alert->model()->message().empty());
            EXPECT_EQ(log->events, (std::vector<std::string>{"started Camera roll 3"}));
        }
        screenshot(failing ? "QVShareScreen-multiple-failed" : "QVShareScreen-multiple-saved");
        quit();
        for (const auto& file : cameraRoll()) std::filesystem::remove(file);
    }
}

// Mail with two photos: the share screen presents the composer; Send leaves one message in the
// outbox and posts the end; a cancelled mail leaves nothing and posts no end.
TEST_F(QVShareScreenRoadTest, MailWithTwoPhotosIsSentFromTheComposerTheScreenPresents) {
    const auto outbox = home.path() / "Mail Out";
    library->setAuthorizationStatus(pf::PhotoAuthorizationStatus::Authorized);
    const auto roll = library->rootDirectory() / pf::PhotoLibrary::CameraRollFolderName;
    pf::phototest::copyFixture("fruits.jpg", roll / "fruits.jpg", 10);
    pf::phototest::copyFixture("leuvenA.jpg", roll / "leuven.jpg", 20);
    library->reloadFromDisk();
    launchWithPhoto(qvtest::fixturePath("photos/building.jpg"));
    pf::UserDefaults::standard()->set(pf::MailComposeViewController::OutboxDefaultsKey, pf::Value(outbox.string()));
    auto mailFiles = [&] {
        std::size_t n = 0;
        std::error_code ec;
        if (std::filesystem::exists(outbox, ec))
            for (const auto& entry : std::filesystem::directory_iterator(outbox))
                n += entry.path().extension() == ".eml";
        return n;
    };
    auto root = delegate->rootViewController();
    for (bool send : {true, false}) {
        SCOPED_TRACE(send ? "sent" : "cancelled");
        log->events.clear();
        auto screen = pressShare();
        ASSERT_TRUE(screen);
        qvtest::tapView(*touches, *screen->multipleImageSharingButton(), std::nullopt, 0);
        ASSERT_TRUE(waitFor([&] { return screen->sharingMultipleImages() && qvtest::screenStill(); }))
            << "the button opens the choice of several photos";
        chooseEveryPhotoOfTheRoll(*screen, 2);
        ASSERT_EQ(screen->assetsToShare().size(), 2u);
        auto cell = cellOf(*screen, "Mail");
        ASSERT_TRUE(cell) << "mail is offered while its outbox can be written";
        qvtest::tapView(*touches, *cell, std::nullopt, 0);
        std::shared_ptr<pf::MailComposeViewController> composer;
        ASSERT_TRUE(waitFor([&] {
            composer = std::dynamic_pointer_cast<pf::MailComposeViewController>(root->presentedViewController());
            return composer && !composer->transitionCoordinator() && qvtest::screenStill();
        })) << "the share screen presents the composer";
        EXPECT_EQ(composer->attachmentCount(), 2u);
        qvtest::tapView(*touches, send ? *composer->sendButton() : *composer->cancelButton(), std::nullopt, 0);
        ASSERT_TRUE(waitFor([&] { return !root->presentedViewController() && qvtest::screenStill(); })) << "the composer goes";
        EXPECT_TRUE(main()->exportViewController()) << "the share screen stays";
        EXPECT_EQ(mailFiles(), 1u);
        const std::vector<std::string> expected =
            send ? std::vector<std::string>{"started Mail 2", "ended Mail 2"} : std::vector<std::string>{"started Mail 2"};
        EXPECT_EQ(log->events, expected);
        qvtest::tapView(*touches, *screen->shareTopBarView()->rejectButton(), std::nullopt, 0);
        ASSERT_TRUE(waitFor([&] { return !main()->exportViewController() && qvtest::screenStill(); })) << "reject closes";
    }
}

// The topmost screen presented over the application.
static std::shared_ptr<pf::ViewController> topPresented(const std::shared_ptr<pf::ViewController>& root) {
    auto top = root ? root->presentedViewController() : nullptr;
    while (top && top->presentedViewController()) top = top->presentedViewController();
    return top;
}

// "Other apps" hands the photo to Pictures from its open-in menu, with a finger: two hand-offs
// leave two files (nothing of the user's is replaced), and a hand-off that cannot be done shows
// its cause in the application's alert and posts no end.
TEST_F(QVShareScreenRoadTest, HandOffsToPicturesKeepEveryFileAndAFailureSaysWhy) {
    launchWithPhoto(qvtest::fixturePath("photos/building.jpg"));
    auto root = delegate->rootViewController();
    const auto pictures = pf::DocumentInteractionController::picturesDirectory();
    // A tap on the cell, then on the menu's "Pictures".
    auto handOff = [&](QVExportViewController& screen) {
        auto cell = cellOf(screen, "Other apps");
        ASSERT_TRUE(cell) << "the strip offers other apps";
        qvtest::tapView(*touches, *cell, std::nullopt, 0);
        std::shared_ptr<pf::AlertController> menu;
        ASSERT_TRUE(waitFor([&] {
            menu = std::dynamic_pointer_cast<pf::AlertController>(topPresented(root));
            return menu && !menu->isBeingPresented() && qvtest::screenStill();
        })) << "the open-in menu comes up";
        std::shared_ptr<pf::AlertAction> picturesAction;
        for (const auto& action : menu->actions())
            if (action->title() == pf::DocumentInteractionController::PicturesTarget) picturesAction = action;
        ASSERT_TRUE(picturesAction);
        auto button = menu->buttonForAction(*picturesAction);
        ASSERT_TRUE(button);
        qvtest::tapView(*touches, *button, std::nullopt, 0);
    };
    auto screen = pressShare();
    ASSERT_TRUE(screen);
    for (const char* name : {"Quarvel.jpg", "Quarvel 2.jpg"}) {
        SCOPED_TRACE(name);
        handOff(*screen);
        ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(pictures / name) && qvtest::screenStill(); }));
        EXPECT_FALSE(std::dynamic_pointer_cast<QVAlertViewController>(topPresented(root))) << "no alert";
    }
    EXPECT_EQ(log->events, (std::vector<std::string>{"started Other apps 1", "ended Other apps 1",
                                                     "started Other apps 1", "ended Other apps 1"}));
    for (const char* name : {"Quarvel.jpg", "Quarvel 2.jpg"})
        EXPECT_FALSE(cv::imread((pictures / name).string()).empty()) << name;

    // A file where the Pictures folder should be.
    std::filesystem::remove_all(pictures);
    std::ofstream(pictures) << "not a folder";
    log->events.clear();
    handOff(*screen);
    std::shared_ptr<QVAlertViewController> alert;
    ASSERT_TRUE(waitFor([&] {
        alert = std::dynamic_pointer_cast<QVAlertViewController>(topPresented(root));
        return alert && qvtest::screenStill();
    })) << "the failure shows in the application's alert";
    EXPECT_NE(alert->model()->message().find(pictures.string()), std::string::npos) << alert->model()->message();
    EXPECT_EQ(log->events, (std::vector<std::string>{"started Other apps 1"}));
    EXPECT_TRUE(main()->exportViewController()) << "the share screen stays";
}

// A mail whose outbox cannot be written when Send is tapped (the folder was replaced by a file
// meanwhile) is not lost in silence: the composer goes and the alert says why.
TEST_F(QVShareScreenRoadTest, AMailThatCannotBeWrittenSaysWhy) {
    const auto outbox = home.path() / "Mail Out";
    launchWithPhoto(qvtest::fixturePath("photos/building.jpg"));
    pf::UserDefaults::standard()->set(pf::MailComposeViewController::OutboxDefaultsKey, pf::Value(outbox.string()));
    auto root = delegate->rootViewController();
    auto screen = pressShare();
    ASSERT_TRUE(screen);
    auto cell = cellOf(*screen, "Mail");
    ASSERT_TRUE(cell) << "mail is offered while its outbox can be written";
    qvtest::tapView(*touches, *cell, std::nullopt, 0);
    std::shared_ptr<pf::MailComposeViewController> composer;
    ASSERT_TRUE(waitFor([&] {
        composer = std::dynamic_pointer_cast<pf::MailComposeViewController>(root->presentedViewController());
        return composer && !composer->transitionCoordinator() && qvtest::screenStill();
    }));
    std::filesystem::remove_all(outbox);
    std::ofstream(outbox) << "not a folder";
    qvtest::tapView(*touches, *composer->sendButton(), std::nullopt, 0);
    std::shared_ptr<QVAlertViewController> alert;
    ASSERT_TRUE(waitFor([&] {
        alert = std::dynamic_pointer_cast<QVAlertViewController>(topPresented(root));
        return alert && qvtest::screenStill();
    })) << "the failure shows in the application's alert";
    EXPECT_NE(alert->model()->message().find(outbox.string()), std::string::npos) << alert->model()->message();
    EXPECT_EQ(log->events, (std::vector<std::string>{"started Mail 1"}));
    EXPECT_FALSE(std::dynamic_pointer_cast<pf::MailComposeViewController>(root->presentedViewController()))
        << "the composer went";
}

}  // namespace QVShareScreenRoadTests_
}  // namespace
