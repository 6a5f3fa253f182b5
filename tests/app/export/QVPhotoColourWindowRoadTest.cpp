// A wide-gamut photo of the library on its way through the application's desktop window, worked
// with the desktop's mouse: picked in the photo strip, it shows in its own colours (its thumbnail
// in the strip too), and saved to the camera roll it is written in sRGB with the colours it had; a
// damaged photo picked in the strip is named in the alert that says it cannot be opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <opencv2/imgproc.hpp>
#include <set>

#include "app/controls/alerts/QVAlertModel.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/export/share/QVExportViewController.h"
#include "app/export/sharers/QVSharerViewModel.h"
#include "app/export/sharers/QVSharerViewModels.h"
#include "app/export/sharers/QVSharersDataSource.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/library/assets/QVPhotoFailureMessage.h"
#include "app/library/drawer/QVPhotoCell.h"
#include "app/library/items/QVFeaturePhotoItem.h"
#include "app/library/requests/QVImageRequestOperation.h"
#include "app/toolbars/bars/QVBadgedTopBarButton.h"
#include "app/toolbars/bars/QVMainTopBarView.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/containers/CollectionViewCell.h"
#include "platform/ui/widgets/ImageView.h"
#include "tests/support/ColourTestSupport.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/WindowRoadSupport.h"

namespace qvtest {

namespace fs = std::filesystem;

class QVPhotoColourWindowRoadTest : public WindowRoadTest {
protected:
    // Smooth ramps of every hue, saturated at the top, the saturated ones beyond sRGB in Display
    // P3: a photo whose colours a wrong reading shifts and a JPEG re-encoding keeps.
    static cv::Mat widePattern() {
        cv::Mat hsv(240, 360, CV_8UC3);
        for (int y = 0; y < hsv.rows; ++y)
            for (int x = 0; x < hsv.cols; ++x)
                hsv.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<std::uint8_t>(x / 2), static_cast<std::uint8_t>(255 - y / 2),
                                                    static_cast<std::uint8_t>(230));
        cv::Mat bgr;
        cv::cvtColor(hsv, bgr, cv::COLOR_HSV2BGR);
        return bgr;
    }
    static fs::path cameraRollFolder() {
        return pf::PhotoLibrary::sharedPhotoLibrary()->rootDirectory() / pf::PhotoLibrary::CameraRollFolderName;
    }
    static std::set<fs::path> cameraRoll() {
        std::set<fs::path> files;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(cameraRollFolder(), ec)) files.insert(entry.path());
        return files;
    }
    // Clicks the photo strip's category button, once the bars rest.
    static void showPhotoStrip() {
        auto& toolbars = *main()->toolbarsViewController();
        auto photos = main()->model()->itemForKeyPath(QVMainViewController::kPhotosKey);
        ASSERT_TRUE(photos);
        auto button = categoryButtonOnScreen(toolbars, photos);
        ASSERT_TRUE(button) << "the photo strip has a button in the category bar";
        click(*button);
        ASSERT_TRUE(waitFor([&] { return toolbarsAtRest(toolbars); }));
        ASSERT_EQ(toolbars.categoryBar()->selectedCategory(), photos);
    }
    // The photo items of the strip's collection and the albums in it.
    static std::vector<std::shared_ptr<QVFeaturePhotoItem>> photoItems(const QVFeatureItemPtr& item, int depth = 0) {
        std::vector<std::shared_ptr<QVFeaturePhotoItem>> found;
        if (auto photo = std::dynamic_pointer_cast<QVFeaturePhotoItem>(item)) found.push_back(photo);
        if (auto collection = std::dynamic_pointer_cast<QVFeatureItemCollection>(item); collection && depth < 4)
            for (const auto& inner : collection->items())
                for (auto& photo : photoItems(inner, depth + 1)) found.push_back(std::move(photo));
        return found;
    }
    // The strip's cell of the library photo of that file name, once the strip shows it at rest.
    static std::shared_ptr<QVPhotoCell> stripCellOf(const std::string& name) {
        auto& toolbars = *main()->toolbarsViewController();
        const auto photos = main()->model()->itemForKeyPath(QVMainViewController::kPhotosKey);
        std::shared_ptr<QVPhotoCell> cell;
        std::string shown;
        EXPECT_TRUE(waitFor([&] {
            if (!toolbarsAtRest(toolbars)) return false;
            auto bar = toolbars.visibleBar();
            shown.clear();
            for (const auto& photo : photoItems(photos)) {
                const auto photoName = qv_photoDisplayName(photo->assetFront());
                shown += photoName.value_or("(unnamed)") + " ";
                if (photoName != name) continue;
                const auto path = bar ? qv_indexPathForItem(*bar, photo) : std::nullopt;
                cell = path ? std::dynamic_pointer_cast<QVPhotoCell>(bar->cellForItemAtIndexPath(*path)) : nullptr;
                return cell != nullptr;
            }
            return false;
        })) << "the strip shows " << name << "; it shows " << shown;
        return cell;
    }
    // The share screen's cell of a sharer, once the screen is open at rest.
    static std::shared_ptr<pf::CollectionViewCell> sharerCell(QVExportViewController& screen, const std::string& name) {
        for (const auto& model : screen.sharerViewModels()->models())
            if (model->sharerClass() && model->sharerClass()->name() == name)
                if (auto path = screen.dataSource()->indexPathForSharerClass(model->sharerClass()))
                    return screen.sharersSelectorView()->cellForItemAtIndexPath(*path);
        return nullptr;
    }
    static double meanDifference(const cv::Mat& a, const cv::Mat& b) {
        if (a.size() != b.size() || a.type() != b.type()) return 1e9;
        cv::Mat difference;
        cv::absdiff(a, b, difference);
        const cv::Scalar mean = cv::mean(difference);
        return std::max({mean[0], mean[1], mean[2]});
    }
};

TEST_F(QVPhotoColourWindowRoadTest, ADisplayP3PhotoKeepsItsColoursFromTheStripToTheCameraRoll) {
    if (!haveColourReferenceTools()) QV_SKIP_WITHOUT_REFERENCE_TOOL("lcms2's tificc or ImageMagick is not installed");
    TemporaryDirectory work;
    // A Display P3 photo and a damaged one arrive in the camera roll.
    fs::create_directories(cameraRollFolder());
    const fs::path wide = cameraRollFolder() / "p3.jpg", damaged = cameraRollFolder() / "v003.jpg";
    writeJPEGWithProfile(wide, widePattern(), displayP3Profile());
    {
        const auto bytes = bytesOfFile(fixturePath("photos/building.jpg"));
        writeBytes(damaged, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2));
    }
    auto library = pf::PhotoLibrary::sharedPhotoLibrary();
    library->setAuthorizationStatus(pf::PhotoAuthorizationStatus::Authorized);
    library->reloadFromDisk();
    const cv::Mat original = referenceInSRGB(wide, work.path());
    ASSERT_FALSE(original.empty()) << "the reference tools convert the photo";
    ASSERT_GT(cv::norm(original, storedSamples(wide, work.path()), cv::NORM_INF), 8) << "the photo is beyond sRGB";

    showPhotoStrip();
    if (HasFatalFailure()) return;

    // A click on the damaged photo: the alert names it and says it is damaged.
    auto damagedCell = stripCellOf("v003.jpg");
    ASSERT_TRUE(damagedCell);
    click(*damagedCell);
    std::shared_ptr<QVAlertViewController> alert;
    ASSERT_TRUE(waitFor([&] {
        alert = std::dynamic_pointer_cast<QVAlertViewController>(
            delegate()->rootViewController()->topPresentedViewController());
        return alert && !alert->isBeingPresented() && !alert->transitionCoordinator() && still();
    })) << "a damaged photo picked in the strip is said to fail";
    const std::string message = alert->model()->message();
    EXPECT_EQ(message.rfind("“v003.jpg” cannot be opened. The photo is damaged: ", 0), 0u) << message;
    auto ok = buttonTitled(*alert->view(), "OK");
    ASSERT_TRUE(ok);
    click(*ok);
    ASSERT_TRUE(waitFor([] { return !delegate()->rootViewController()->presentedViewController() && still(); }));

    // The wide photo's thumbnail in the strip has its colours in sRGB.
    auto wideCell = stripCellOf("p3.jpg");
    ASSERT_TRUE(wideCell);
    std::shared_ptr<pf::Image> thumbnail;
    ASSERT_TRUE(waitFor([&] {
        thumbnail = wideCell->imageView()->image();
        auto operation = wideCell->imageOperation();
        return thumbnail && (!operation || operation->isFinished()) && still();
    })) << "the strip shows the photo's thumbnail";
    cv::Mat shownThumbnail, expectedThumbnail;
    cv::cvtColor(thumbnail->uprightMat(), shownThumbnail, cv::COLOR_RGBA2BGR);
    cv::resize(original, expectedThumbnail, shownThumbnail.size(), 0, 0, cv::INTER_AREA);
    EXPECT_LE(meanDifference(shownThumbnail, expectedThumbnail), 2) << "the thumbnail has the photo's colours";

    // Picked in the strip, it opens.
    click(*wideCell);
    ASSERT_TRUE(waitFor([] {
        auto m = main();
        return m->session() && qv_photoDisplayName(m->activeAsset()) == "p3.jpg" && !m->activeImageRequestOperation() &&
               still();
    })) << "the photo picked in the strip opens";

    // Saved to the camera roll, it is written in sRGB with the colours it had.
    const auto before = cameraRoll();
    click(*main()->topBarView()->buttons().at(QVMainTopBarButtonShare));
    std::shared_ptr<QVExportViewController> screen;
    ASSERT_TRUE(waitFor([&] {
        screen = main()->exportViewController();
        return screen && screen->sharingVisible() && still();
    })) << "the share button opens the share screen";
    auto cameraRollCell = sharerCell(*screen, "Camera roll");
    ASSERT_TRUE(cameraRollCell);
    click(*cameraRollCell);
    ASSERT_TRUE(waitFor([&] { return !main()->exportViewController() && cameraRoll().size() == before.size() + 1 && still(); }))
        << "the photo is saved and the share screen closes";
    fs::path saved;
    for (const auto& file : cameraRoll())
        if (!before.count(file)) saved = file;
    const cv::Mat written = referenceInSRGB(saved, work.path());
    ASSERT_FALSE(written.empty()) << saved;
    EXPECT_LE(meanDifference(written, original), 2) << "the saved photo in sRGB is the original in sRGB";
    EXPECT_LE(meanDifference(storedSamples(saved, work.path()), original), 2)
        << "the saved numbers are sRGB numbers, as its profile says";
}

}  // namespace qvtest
