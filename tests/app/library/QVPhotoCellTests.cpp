/*
 * Puts photo cells into real windows and checks the image request a cell makes, the images it
 * accepts, its project badge and its selection looks. HeldPhoto hands out requests that wait for
 * the test, so the order of degraded image, final image, cancel and reuse is under the test's
 * control. Images reach a cell through the main queue, so the tests run the main loop before
 * looking at it. The fixture builds a real project store in temporary folders and puts the device
 * profile back at the end, as each window is made for a profile of its own. A window must come
 * before its cell, and a cell's layout before its asset, since the size asked for depends on both.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVGLPixelFormat.h"
#include "MVEngine/gpu/MVTexture.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/library/assets/QVFilePath.h"
#include "app/library/requests/QVImageRequestOperation.h"
#include "app/library/drawer/QVPhotoCell.h"
#include "app/storage/projects/QVKeyProjects.h"
#include "app/storage/projects/QVProject.h"
#include "app/controls/QVProjectBadgeView.h"
#include "app/storage/projects/QVProjectsManager.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "app/storage/projects/QVSavedProjects.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/ImageView.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVPhotoCellTests {

namespace fs = std::filesystem;

// A request that the test answers: it neither loads nor finishes by itself.
class HeldRequest : public QVImageRequestOperation {
public:
    // Does not finish the request: it stays executing, and a final image may still follow.
    void deliverDegraded(std::shared_ptr<pf::Image> image) const { reportDegradedImage(std::move(image)); }
    void deliver(std::shared_ptr<pf::Image> image) {
        // The image goes in before finish(), which ends the request and lets its result go out.
        setImage(std::move(image));
        finish();
    }
    void cancel() override {
        QVImageRequestOperation::cancel();
        // No work is running that could notice the cancel, so the request has to finish itself.
        // The base call comes first, so that it is already marked as cancelled when it finishes.
        // One that was never started is left for its start to finish.
        if (isExecuting()) finish();
    }

protected:
    // Deliberately empty: once started, the request stays executing until deliver() or cancel().
    void startAssetOperation() override {}
};

// A photo whose thumbnail requests are held, recording the sizes asked for.
class HeldPhoto : public pf::Object, public QVAsset {
    PF_CLASS(HeldPhoto, pf::Object)
public:
    HeldPhoto() = default;
    std::shared_ptr<QVImageRequestOperation> thumbnailImageWithSize(pf::Size size, QVImageRequestSuccessBlock success,
                                                                    QVImageRequestFailureBlock failure) const override {
        auto request = std::make_shared<HeldRequest>();
        // The caller's handlers are attached but the request is returned unstarted, so a test that
        // finds it executing knows that the cell started it.
        request->setCompletionBlockWithSuccess(std::move(success), std::move(failure));
        sizes.push_back(size);
        requests.push_back(request);
        return request;
    }
    std::shared_ptr<QVImageRequestOperation> imageWithMaximalDimension(
        double, std::uint64_t, QVImageRequestSuccessBlock success, QVImageRequestFailureBlock failure) const override {
        // A request for a full image is recorded as one of 1 x 1, so it would stand out in sizes
        // if a cell made one.
        return thumbnailImageWithSize(pf::Size{1, 1}, std::move(success), std::move(failure));
    }
    // The same value for each HeldPhoto, so two of them differ only as objects and not by
    // identifier.
    pf::Value assetIdentifier() const override { return pf::Value("held"); }

    // Mutable because the asset's request methods are const. Entry i of sizes belongs to entry i
    // of requests.
    mutable std::vector<pf::Size> sizes;
    mutable std::vector<std::shared_ptr<HeldRequest>> requests;
};

std::shared_ptr<pf::Image> solidImage(int side, cv::Scalar rgba) {
    auto image = pf::Image::withMat(cv::Mat(side, side, CV_8UC4, rgba));
    // Gives null if the image could not be made. The colour is in RGBA order.
    return image.ok() ? *image : nullptr;
}

// Runs the main loop until the condition holds and returns false if that takes more than 20
// seconds.
bool settle(const std::function<bool()>& done) {
    return pf::RunLoop::main()->runUntil(done, 20);
}

class QVPhotoCellTest : public gputest::GPUTest3 {
protected:
    void SetUp() override {
        GPUTest3::SetUp();
        // Kept before any test calls windowOn(), which replaces the current profile for the whole
        // process.
        savedProfile = *pf::DeviceProfile::current();
        // Has to come before the storage is opened, because documentsDirectory() below is meant to
        // lie inside the temporary home.
        pf::AppFolders::setRootOverride(home.path());
        center = pf::NotificationCenter::make();
        storage = *QVSQLiteStorageManager::storageWithDatabase(
            (pf::AppFolders::documentsDirectory() / "Quarvel.db").string(), connections, center);
        manager = std::make_shared<QVProjectsManager>(storage);
        bus = std::make_shared<QVEventBus>();
        keyProjects = QVKeyProjects::make(manager, storage, bus);
        saved = QVSavedProjects::make(manager, bus);
        fs::copy_file(qvtest::fixturePath("photos/fruits.jpg"), library.path() / "IMG_0001.jpg");
        fs::copy_file(qvtest::fixturePath("photos/building.jpg"), library.path() / "IMG_0002.jpg");
    }
    void TearDown() override {
        // Blocks still waiting on the main queue run now, while the fixture's objects and folder
        // override are still in place, and not during the next test.
        EXPECT_TRUE(pf::RunLoop::main()->runUntilIdle());
        pf::AppFolders::setRootOverride(std::nullopt);
        pf::DeviceProfile::setCurrent(savedProfile);
        GPUTest3::TearDown();
    }
    // A portrait screen of the height at the scale, made current, with a window on it.
    std::shared_ptr<pf::Window> windowOn(double height, double scale,
                                         pf::UserInterfaceSizeClass vertical = pf::UserInterfaceSizeClass::Regular) {
        pf::DeviceProfile p;
        // From 1024 points upwards the screen counts as a pad with a 3:4 shape, so 1024 gives a
        // width of 768. Below that it is a 9:16 phone, where 667 gives about 375.
        const bool pad = height >= 1024;
        p.idiom = pad ? pf::UserInterfaceIdiom::Pad : pf::UserInterfaceIdiom::Phone;
        p.screenSize = {pad ? height * 0.75 : height * 0.5625, height};
        p.scale = p.nativeScale = scale;
        p.verticalSizeClass = vertical;
        p.horizontalSizeClass = pad ? pf::UserInterfaceSizeClass::Regular : pf::UserInterfaceSizeClass::Compact;
        // Made current before the window is created, because the window is built on the main
        // screen.
        pf::DeviceProfile::setCurrent(p);
        return pf::Window::make(pf::Screen::mainScreen());
    }
    std::shared_ptr<QVPhotoCell> cellIn(pf::Window& window, double side) {
        auto cell = QVPhotoCell::make(pf::Rect::make(10, 10, side, side));
        window.addSubview(cell);
        // Laid out at once, so the cell has its final size before a test gives it an asset.
        window.layoutIfNeeded();
        return cell;
    }
    std::shared_ptr<QVAssetFront> frontOf(std::shared_ptr<pf::Object> asset) {
        // The front shares the fixture's bus and stores, which is how an edit or a save made
        // through them can reach the cell.
        return QVAssetFront::frontWithSourceAsset(std::move(asset), keyProjects, saved, bus);
    }
    std::shared_ptr<QVFileAsset> libraryPhoto(const std::string& name) {
        return QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPath((library.path() / name).string()));
    }
    void edit(QVProject& project) {
        auto texture = MVTexture::textureWithSize(cv::Size2d(8, 8), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), true);
        texture->load(cv::Mat(8, 8, CV_8UC4, cv::Scalar(200, 40, 40, 255)));
        // The first push on a project only records the unedited picture, so a test has to call
        // this twice to get a project with edits.
        ASSERT_TRUE(project.pushEdit(texture, std::string("Edit")).ok());
    }

    pf::DeviceProfile savedProfile;
    // Both folders are declared before the storage and the connections and are therefore destroyed
    // after them, so the files are not removed beneath an open database.
    qvtest::TemporaryDirectory home{"quarvel-photo-cell-home"};
    qvtest::TemporaryDirectory library{"quarvel-photo-cell-library"};
    QVSQLiteConnectionManager connections;
    std::shared_ptr<pf::NotificationCenter> center;
    std::shared_ptr<QVSQLiteStorageManager> storage;
    std::shared_ptr<QVProjectsManager> manager;
    std::shared_ptr<QVEventBus> bus;
    std::shared_ptr<QVKeyProjects> keyProjects;
    std::shared_ptr<QVSavedProjects> saved;
};

TEST_F(QVPhotoCellTest, RequestsItsSizeInPixelsAndShowsTheDegradedThenTheFinalImage) {
    struct Case {
        double side;
        double scale;
        double pixels;
    };
    // Pixels are side times scale: 78.5 x 2 = 157, 58 x 3 = 174 and 87 x 1 = 87. The first case
    // shows that a side with half a point still comes to whole pixels.
    for (const Case& c : {Case{78.5, 2, 157}, Case{58, 3, 174}, Case{87, 1, 87}}) {
        SCOPED_TRACE(c.side);
        auto window = windowOn(667, c.scale);
        auto cell = cellIn(*window, c.side);
        auto photo = std::make_shared<HeldPhoto>();
        cell->setAsset(frontOf(photo));
        ASSERT_EQ(photo->sizes.size(), 1u);
        EXPECT_EQ(photo->sizes[0], (pf::Size{c.pixels, c.pixels}));
        // The cell keeps the very request that the photo handed out, and has already started it.
        EXPECT_EQ(cell->imageOperation(), photo->requests[0]);
        EXPECT_TRUE(photo->requests[0]->isExecuting());

        auto degraded = solidImage(8, cv::Scalar(10, 10, 10, 255));
        auto final = solidImage(16, cv::Scalar(250, 250, 250, 255));
        photo->requests[0]->deliverDegraded(degraded);
        ASSERT_TRUE(settle([&] { return cell->imageView()->image() != nullptr; }));
        EXPECT_EQ(cell->imageView()->image(), degraded);
        photo->requests[0]->deliver(final);
        // Compared as objects, so a copy or the degraded image left in place would not pass.
        ASSERT_TRUE(settle([&] { return cell->imageView()->image() == final; }));
    }
}

TEST_F(QVPhotoCellTest, AReusedOrRetargetedCellCancelsItsRequestAndDropsLateImages) {
    auto window = windowOn(667, 2);
    auto cell = cellIn(*window, 78.5);
    auto first = std::make_shared<HeldPhoto>();
    auto second = std::make_shared<HeldPhoto>();
    cell->setAsset(frontOf(first));
    auto late = first->requests.at(0);
    // The degraded image is already on its way to the main queue when the cell is reused.
    late->deliverDegraded(solidImage(4, cv::Scalar(1, 2, 3, 255)));
    cell->prepareForReuse();
    // The image sent above is still in the main queue here, as the loop has not run since. The
    // cancel cannot call it back, so the cell has to turn it away on arrival.
    EXPECT_TRUE(late->isCancelled());
    EXPECT_FALSE(cell->imageOperation());
    EXPECT_FALSE(cell->asset());
    // Lets the late image arrive. Without this the check below would pass simply because nothing
    // had been delivered yet.
    pf::RunLoop::main()->runUntil([] { return false; }, 0.1);
    EXPECT_FALSE(cell->imageView()->image());

    // Given another photo: the running request is cancelled, and the old photo's answer dropped.
    cell->setAsset(frontOf(first));
    // The photo is asked again after the reuse, so this is its second request and not the
    // cancelled one.
    auto replaced = first->requests.at(1);
    cell->setAsset(frontOf(second));
    EXPECT_TRUE(replaced->isCancelled());
    EXPECT_EQ(cell->imageOperation(), second->requests.at(0));
    // Sent by a request that is already cancelled, and ahead of the new photo's image, so it would
    // be shown first if the cell took it.
    replaced->deliverDegraded(solidImage(4, cv::Scalar(9, 9, 9, 255)));
    auto mine = solidImage(4, cv::Scalar(200, 200, 200, 255));
    second->requests.at(0)->deliver(mine);
    ASSERT_TRUE(settle([&] { return cell->imageView()->image() != nullptr; }));
    // More time on the main loop, in case the old image comes in after the right one and replaces
    // it.
    pf::RunLoop::main()->runUntil([] { return false; }, 0.1);
    EXPECT_EQ(cell->imageView()->image(), mine);
    EXPECT_EQ(first->requests.size(), 2u);  // nothing asked again for the old photo

    // A cell that goes away cancels the request it started: nobody is left to show its image.
    auto leaving = cellIn(*window, 78.5);
    leaving->setAsset(frontOf(second));
    auto orphan = second->requests.at(1);
    EXPECT_FALSE(orphan->isCancelled());
    leaving->removeFromSuperview();
    // The window's reference went with the line above and this drops the test's own, so the cell
    // is destroyed here. The photo still holds the request, which is why its flag can be read
    // afterwards.
    leaving.reset();
    EXPECT_TRUE(orphan->isCancelled());
}

TEST_F(QVPhotoCellTest, ARealLibraryPhotoShowsUnderItsUnderlineAndItsBadgeFollowsTheProject) {
    auto window = windowOn(667, 2);
    auto cell = cellIn(*window, 78.5);
    const pf::Color color = *qv_colorForCategory(QVCategory(QVCategoryMain));
    const pf::Color secondary = *qv_secondaryColorForCategory(QVCategory(QVCategoryMain));
    cell->setColor(color);
    cell->setSecondaryColor(secondary);

    // An unedited project of a library photo shows the photo, without a badge.
    auto project = QVProject::initWithSourceAsset(libraryPhoto("IMG_0001.jpg"));
    auto front = frontOf(project);
    cell->setAsset(front);
    ASSERT_TRUE(settle([&] { return cell->imageView()->image() != nullptr; }));
    const cv::Mat& shown = cell->imageView()->image()->mat();
    // 78.5 points at scale 2 are 157 pixels, so the real photo was cut to the cell's exact size.
    EXPECT_EQ(shown.cols, 157);
    EXPECT_EQ(shown.rows, 157);
    EXPECT_TRUE(cell->projectBadgeView()->isHidden());

    // Its first real edit makes the project stand for the photo: a new thumbnail, then the badge,
    // coloured as unsaved.
    auto before = cell->imageOperation();
    // Two pushes are needed: the first is the unedited starting picture and the second the actual
    // edit.
    edit(*project);
    edit(*project);
    ASSERT_TRUE(front->hasEdits());
    EXPECT_NE(cell->imageOperation(), before) << "a new version asks again";
    // The badge is waited for, because it appears only after the main loop has run.
    ASSERT_TRUE(settle([&] { return !cell->projectBadgeView()->isHidden(); }));
    EXPECT_EQ(cell->projectBadgeView()->triangleColor(), qv_unsavedProjectBadgeColor());
    // In the top right corner, 20 points square, so it starts at 78.5 - 20 = 58.5.
    EXPECT_EQ(cell->projectBadgeView()->frame(), pf::Rect::make(78.5 - 20, 0, 20, 20));

    // Saving recolours the triangle without a new request.
    const auto running = cell->imageOperation();
    ASSERT_TRUE(saved->addProject(project).ok());
    // Checked without running the loop: the colour must have changed by the time addProject()
    // returns.
    EXPECT_EQ(cell->projectBadgeView()->triangleColor(), secondary);
    EXPECT_EQ(cell->imageOperation(), running);

    cell->setSelected(true);
    EXPECT_FALSE(cell->selectionView()->isHidden());
    EXPECT_EQ(cell->selectionView(), cell->underlineView());
    // Five points high at the bottom edge, from 73.5 to 78.5.
    EXPECT_EQ(cell->underlineView()->frame(), pf::Rect::make(0, 78.5 - 5, 78.5, 5));
    window->layoutIfNeeded();
    auto shot = cell->snapshotImage();
    ASSERT_TRUE(shot.ok());
    qvtest::saveScreenshot((*shot)->mat(), "QVPhotoCell-underline-badge");
    // The underline's colour along the bottom edge; the badge's lower-left half in the top-right
    // corner; the photo in the middle is not the empty thumbnail colour.
    const cv::Vec4b bar = qvtest::pixel(**shot, 78, 155);
    // The shot is in RGBA order, so index 2 is blue. At scale 2 the underline covers rows 147 to
    // 156, and the sample at row 155 lies inside it.
    EXPECT_NEAR(bar[2], color.blue * 255, 3);
    const cv::Vec4b badgeLower = qvtest::pixel(**shot, 157 - 30, 30);
    // The badge covers columns 117 to 156 and rows 0 to 39. The sample is 10 in and 30 down, below
    // its diagonal, while the next one is 34 in and 6 down, above it.
    EXPECT_NEAR(badgeLower[0], secondary.red * 255, 3);
    EXPECT_NEAR(badgeLower[2], secondary.blue * 255, 3);
    const cv::Vec4b badgeUpper = qvtest::pixel(**shot, 157 - 6, 6);
    EXPECT_NEAR(badgeUpper[0], qv_mvViewBackgroundColor().red * 255, 3);

    cell->prepareForReuse();
    EXPECT_TRUE(cell->projectBadgeView()->isHidden());
    EXPECT_FALSE(cell->imageView()->image());
    EXPECT_TRUE(cell->selectionView()->isHidden());
}

TEST_F(QVPhotoCellTest, SelectionLooksAndSizesFollowTheScreenAndTraits) {
    struct Case {
        double height;
        pf::UserInterfaceSizeClass vertical;
        QVPhotoCellSelectionAppearance look;
        double underline;
        double badge;
    };
    const auto R = pf::UserInterfaceSizeClass::Regular, C = pf::UserInterfaceSizeClass::Compact;
    // The underline's thickness follows the screen height. The badge depends on the look too, as
    // the two 1024 rows show with 24 and 28.
    const std::vector<Case> cases = {
        {568, R, QVPhotoCellSelectionAppearanceUnderline, 4, 16},
        {667, R, QVPhotoCellSelectionAppearanceCheckmark, 5, 24},
        {736, R, QVPhotoCellSelectionAppearanceOverlay, 6, 25},
        {1024, R, QVPhotoCellSelectionAppearanceUnderline, 6, 24},  // the small badge of the 736 key
        {1024, R, QVPhotoCellSelectionAppearanceCheckmark, 6, 28},
        {667, C, QVPhotoCellSelectionAppearanceUnderline, 5, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.height << " look " << c.look);
        auto window = windowOn(c.height, 2, c.vertical);
        auto cell = cellIn(*window, 80);
        cell->setSecondaryColor(pf::Color::rgba(0, 1, 0));
        cell->setSelectionAppearance(c.look);
        // A static call with no cell to ask, so it depends on the profile that windowOn() has just
        // made current.
        EXPECT_EQ(QVPhotoCell::underlineHeight(), c.underline);
        EXPECT_EQ(cell->projectBadgeView()->frame(), pf::Rect::make(80 - c.badge, 0, c.badge, c.badge));
        // Only the look's view exists among the lazily made ones, and it shows only when selected
        // or highlighted.
        EXPECT_EQ(cell->checkmarkView() != nullptr, c.look == QVPhotoCellSelectionAppearanceCheckmark);
        EXPECT_EQ(cell->overlayView() != nullptr, c.look == QVPhotoCellSelectionAppearanceOverlay);
        EXPECT_TRUE(cell->selectionView()->isHidden());
        cell->setHighlighted(true);
        // Highlighting alone shows the selection view; the cell has not been selected in this
        // test.
        EXPECT_FALSE(cell->selectionView()->isHidden());
        cell->setHighlighted(false);
        EXPECT_TRUE(cell->selectionView()->isHidden());
        if (c.look == QVPhotoCellSelectionAppearanceUnderline) {
            // With a compact height the underline stands upright along the right edge: 5 thick
            // gives x = 75 and the full height of 80. Otherwise it lies along the bottom, so for
            // the 568 screen it starts at y = 76.
            const pf::Rect expected = c.vertical == C ? pf::Rect::make(80 - c.underline, 0, c.underline, 80)
                                                      : pf::Rect::make(0, 80 - c.underline, 80, c.underline);
            EXPECT_EQ(cell->underlineView()->frame(), expected);
        } else {
            // The other two looks cover the whole cell, and only the checkmark is partly
            // transparent.
            EXPECT_EQ(cell->selectionView()->frame(), pf::Rect::make(0, 0, 80, 80));
            EXPECT_EQ(cell->selectionView()->alpha(), c.look == QVPhotoCellSelectionAppearanceCheckmark ? 0.7 : 1.0);
        }
        // Reuse brings the underline look back.
        cell->prepareForReuse();
        EXPECT_EQ(cell->selectionAppearance(), QVPhotoCellSelectionAppearanceUnderline);
        EXPECT_EQ(cell->selectionView(), cell->underlineView());
    }
}

}  // namespace QVPhotoCellTests
}  // namespace
