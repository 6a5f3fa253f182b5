// The window closed while work the user started is under way, as a user closes it: the desktop's
// close of the application's window (the window manager's WM_DELETE_WINDOW message), read by the
// window's host, which ends the main run loop; the application then ends as the program ends it.
// A save of three 12-megapixel photos to the camera roll, started from the share screen with the
// mouse, reaches the library whole and leaves no copy in the temporary folder; a collage of six
// photos accepted with ✓ is kept, and a restart opens it.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/export/share/QVExportViewController.h"
#include "app/export/sharers/QVMultipleImageSharingButton.h"
#include "app/export/sharers/QVSharerViewModel.h"
#include "app/export/sharers/QVSharerViewModels.h"
#include "app/export/sharers/QVSharersDataSource.h"
#include "app/feature/behaviors/QVProgressAnimationBehavior.h"
#include "app/features/compose/QVComposeFeatureClasses.h"
#include "app/features/compose/collage/QVCollageImageModel.h"
#include "app/features/compose/collage/QVCollageProcessor.h"
#include "app/features/compose/collage/QVCollageViewController.h"
#include "app/foundation/utilities/QVWorkInFlight.h"
#include "app/library/assets/QVPhotosAsset.h"
#include "app/library/items/QVFeaturePhotoItem.h"
#include "app/library/grid/QVPhotosDataSource.h"
#include "app/library/grid/QVPhotosViewController.h"
#include "app/toolbars/bars/QVMainTopBarView.h"
#include "app/toolbars/bars/QVSavingProgressView.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/containers/CollectionViewCell.h"
#include "tests/app/features/FeatureWindowRoadSupport.h"

namespace qvtest {

namespace fs = std::filesystem;

namespace {

constexpr long kFinalizeSection = 7;  // Border, Frame, Collage
constexpr long kCollageRow = 2;
// The longest a step over 12-megapixel photos may take under the sanitizers beside other tests.
constexpr double kLongStep = 120;

class QVQuitMidWorkWindowRoadTest : public QVFeatureWindowRoadTest {
protected:
    void SetUp() override {
        QVComposeFeaturesRegisterClasses();
        QVFeatureWindowRoadTest::SetUp();
    }
    // Every case ends the application as the program ends it; the next launches it anew.
    void TearDown() override {
        eachTurn() = nullptr;
        launched().reset();
    }

    static fs::path cameraRollFolder() {
        return pf::PhotoLibrary::sharedPhotoLibrary()->rootDirectory() / pf::PhotoLibrary::CameraRollFolderName;
    }
    static std::set<fs::path> filesIn(const fs::path& folder) {
        std::set<fs::path> files;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec)) files.insert(entry.path());
        return files;
    }
    // Photos that arrive in the camera roll from elsewhere (a camera): the fixture photos at the
    // size given, each turned a different way so that no two are alike.
    static void photosArriveInTheCameraRoll(std::size_t count, cv::Size size) {
        fs::create_directories(cameraRollFolder());
        const char* fixtures[] = {"building.jpg", "fruits.jpg", "leuvenA.jpg"};
        for (std::size_t k = 0; k < count; ++k) {
            cv::Mat photo = cv::imread(fixturePath(std::string("photos/") + fixtures[k % 3]).string(), cv::IMREAD_COLOR);
            ASSERT_FALSE(photo.empty());
            if (k >= 3) cv::flip(photo, photo, 1);
            cv::resize(photo, photo, size, 0, 0, cv::INTER_CUBIC);
            ASSERT_TRUE(cv::imwrite((cameraRollFolder() / ("arrived" + std::to_string(k) + ".jpg")).string(), photo));
        }
        auto library = pf::PhotoLibrary::sharedPhotoLibrary();
        library->setAuthorizationStatus(pf::PhotoAuthorizationStatus::Authorized);
        library->reloadFromDisk();
    }

    // Closes the window through the desktop and ends the application as the program does once
    // its main run loop has stopped.
    static void closeTheWindowAndEnd() {
        hands().closeWindow();
        ASSERT_TRUE(waitFor([] { return pf::RunLoop::main()->isStopRequested(); }))
            << "the window's close does not reach the application";
        delegate()->runUntilQuit();
    }

    static std::shared_ptr<pf::CollectionViewCell> sharerCell(QVExportViewController& screen, const std::string& name) {
        for (const auto& model : screen.sharerViewModels()->models())
            if (model->sharerClass() && model->sharerClass()->name() == name)
                if (auto path = screen.dataSource()->indexPathForSharerClass(model->sharerClass()))
                    return screen.sharersSelectorView()->cellForItemAtIndexPath(*path);
        return nullptr;
    }
};

}  // namespace

TEST_F(QVQuitMidWorkWindowRoadTest, TheWindowClosedDuringASaveOfThreePhotosLeavesThemInTheLibraryAndNoCopy) {
    photosArriveInTheCameraRoll(3, {4000, 3000});
    if (HasFatalFailure()) return;
    const auto before = filesIn(cameraRollFolder());
    ASSERT_EQ(before.size(), 3u);

    click(*main()->topBarView()->buttons().at(QVMainTopBarButtonShare));
    std::shared_ptr<QVExportViewController> screen;
    ASSERT_TRUE(waitFor([&] {
        screen = main()->exportViewController();
        return screen && screen->sharingVisible() && still();
    })) << "the share button opens the share screen";
    click(*screen->multipleImageSharingButton());
    ASSERT_TRUE(waitFor([&] { return screen->sharingMultipleImages() && still(); }))
        << "the button opens the choice of several photos";
    // The camera roll's three photos, each chosen by a click on its cell in the grid.
    auto grid = screen->photosViewController();
    std::vector<pf::IndexPath> photoCells;
    ASSERT_TRUE(waitFor([&] {
        photoCells.clear();
        auto source = grid->dataSource();
        if (!source) return false;
        for (std::size_t section = 0; section < source->numberOfSections(); ++section)
            for (std::size_t item = 0; item < source->numberOfItemsInSection(long(section)); ++item) {
                const auto path = pf::IndexPath::make(long(item), long(section));
                if (std::dynamic_pointer_cast<QVPhotosAsset>(source->assetForIndexPath(path))) photoCells.push_back(path);
            }
        return photoCells.size() == 3 && still();
    })) << "the grid shows the camera roll's three photos, not " << photoCells.size();
    const std::size_t chosenBefore = screen->assetsToShare().size();
    for (std::size_t k = 0; k < photoCells.size(); ++k) {
        auto cell = grid->selectorView()->cellForItemAtIndexPath(photoCells[k]);
        ASSERT_TRUE(cell) << "photo " << k << " has no cell on screen";
        click(*cell);
        ASSERT_TRUE(waitFor([&] { return screen->assetsToShare().size() == chosenBefore + k + 1 && still(); }))
            << "the click on photo " << k << " adds it to the share";
    }
    ASSERT_EQ(screen->assetsToShare().size(), 3u);

    auto cameraRoll = sharerCell(*screen, "Camera roll");
    ASSERT_TRUE(cameraRoll);
    click(*cameraRoll);
    // The save has begun once the screen shows its progress.
    ASSERT_TRUE(waitFor([&] {
        auto progress = screen->savingProgressView();
        return screen->savingMultipleImages() && progress && !progress->isHidden() && progress->alpha() > 0;
    })) << "the click on Camera roll starts the save";
    const std::size_t savedAtTheClose = filesIn(cameraRollFolder()).size() - before.size();
    EXPECT_LT(savedAtTheClose, 3u) << "the save had ended before the window was closed";

    closeTheWindowAndEnd();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(QVWorkInFlight::pending().empty());
    const auto after = filesIn(cameraRollFolder());
    EXPECT_EQ(after.size(), before.size() + 3) << "the three photos are in the library";
    for (const auto& file : after) {
        if (before.count(file)) continue;
        const cv::Mat saved = cv::imread(file.string(), cv::IMREAD_COLOR);
        EXPECT_EQ(saved.size(), cv::Size(4000, 3000)) << "the saved photo is whole: " << file;
    }
    std::vector<std::string> leftovers;
    for (const auto& file : filesIn(pf::AppFolders::temporaryDirectory())) leftovers.push_back(file.filename().string());
    EXPECT_TRUE(leftovers.empty()) << "left in the temporary folder: " << ::testing::PrintToString(leftovers);
}

TEST_F(QVQuitMidWorkWindowRoadTest, TheWindowClosedDuringACollageAcceptKeepsTheCollageForTheNextStart) {
    photosArriveInTheCameraRoll(5, {1200, 900});
    if (HasFatalFailure()) return;
    auto screen = openFeature<QVCollageViewController>(kFinalizeSection, kCollageRow);
    ASSERT_TRUE(screen) << "the Collage row opens the collage screen";
    auto processor = screen->featureProcessor();
    ASSERT_TRUE(waitFor([&] { return processor->isReady() && screen->selectedItem() && still(); }))
        << "the collage does not become ready with a grid picked";
    // The Six grid lies past the bar's right edge: one drag from right to left brings it in.
    {
        auto& toolbars = *screen->toolbarsViewController();
        ASSERT_TRUE(waitFor([&] { return toolbarsAtRest(toolbars); }));
        auto bar = toolbars.visibleBar();
        ASSERT_TRUE(bar);
        const pf::Rect shown = bar->convertRectToView(bar->bounds(), nullptr).intersection(delegate()->window()->bounds());
        hands().drag({{shown.maxX() - 10, shown.midY()}, {shown.minX() + 10, shown.midY()}}, 12, 0, 0.3);
        ASSERT_TRUE(waitFor([&] { return toolbarsAtRest(toolbars); }));
    }
    clickItem(*screen, "Grid.Six");
    ASSERT_TRUE(waitFor([&] { return processor->numberOfCollageImages() == 6 && still(); })) << "the Six grid is not taken";
    clickItem(*screen, "Photos");
    if (HasFatalFailure()) return;
    // The strip's photos of the camera roll (it also shows projects opened before).
    std::vector<std::shared_ptr<QVFeaturePhotoItem>> photos;
    ASSERT_TRUE(waitFor([&] {
        photos.clear();
        screen->model()->enumerateItemsWithBlock([&](const QVFeatureItemPtr& item, bool&) {
            auto photo = std::dynamic_pointer_cast<QVFeaturePhotoItem>(item);
            if (photo && !photo->isDeletable()) photos.push_back(photo);
        });
        return photos.size() >= 5 && still();
    })) << "the camera roll does not fill the photo strip";
    // Each click fills the blank cell the collage has chosen, which then moves to the next one.
    for (std::size_t k = 0; k < photos.size() && processor->numberOfNonBlankCollageImages() < 6; ++k) {
        const auto target = processor->selectedImageModel();
        ASSERT_TRUE(target && target->isBlank()) << "no blank cell is chosen for photo " << k;
        auto cell = toolbarCellOnScreen(*screen->toolbarsViewController(), photos[k], "photo " + std::to_string(k));
        ASSERT_TRUE(cell);
        click(*cell);
        ASSERT_TRUE(waitFor([&] { return processor->isReady() && !target->isBlank() && still(); }))
            << "photo " << k << " does not land in its cell";
    }
    ASSERT_EQ(processor->numberOfNonBlankCollageImages(), 6u);
    const cv::Size2d collageSize = processor->outputTexture()->size();
    ASSERT_NE(collageSize, session()->mainScreenTexture()->size()) << "the collage has the photo's size";

    const std::size_t stepsBefore = editingSteps();
    click(*screen->topBar()->acceptButton());
    ASSERT_TRUE(waitFor([&] {
        auto progress = screen->progressAnimationBehavior();
        return progress && progress->isProgressAnimationVisible();
    })) << "the click on ✓ starts the accept";
    ASSERT_EQ(editingSteps(), stepsBefore) << "the accept had ended before the window was closed";

    closeTheWindowAndEnd();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(QVWorkInFlight::pending().empty());
    EXPECT_GT(editingSteps(), stepsBefore) << "the collage is kept in the session";
    // The full-size collage, of the collage's shape.
    const cv::Size2d kept = session()->mainScreenTexture()->size();
    EXPECT_NEAR(kept.width / kept.height, collageSize.width / collageSize.height, 0.01);
    cv::Mat keptPixels;
    cv::resize(session()->mainScreenTexture()->image(), keptPixels, cv::Size(256, 256), 0, 0, cv::INTER_AREA);

    // The next start opens the photo as it was left: the collage.
    restart();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(session());
    EXPECT_GT(editingSteps(), stepsBefore);
    ASSERT_EQ(session()->mainScreenTexture()->size(), kept) << "the next start shows the collage";
    cv::Mat reopened;
    cv::resize(session()->mainScreenTexture()->image(), reopened, cv::Size(256, 256), 0, 0, cv::INTER_AREA);
    cv::Mat difference;
    cv::absdiff(reopened, keptPixels, difference);
    const cv::Scalar mean = cv::mean(difference);
    EXPECT_LE(std::max({mean[0], mean[1], mean[2]}), 3) << "the reopened photo is the collage kept";
}

}  // namespace qvtest
