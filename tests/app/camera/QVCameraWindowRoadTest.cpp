// The camera in the application's desktop window, opened with the desktop's mouse from the main
// top bar: the camera screen covers the main screen whole, down to the window's bottom, before and
// after a shot (the main screen's photo strip, where the shot's thumbnail appears, never shows
// under the camera's bottom bar).
#include <gtest/gtest.h>

#include <filesystem>
#include <opencv2/core.hpp>

#include "app/camera/QVCameraShootButton.h"
#include "app/camera/QVCameraToolbarView.h"
#include "app/camera/QVCameraViewController.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/library/drawer/QVPhotoDrawerBehavior.h"
#include "app/library/drawer/QVPhotoDrawerViewController.h"
#include "app/toolbars/bars/QVBadgedTopBarButton.h"
#include "app/toolbars/bars/QVMainTopBarView.h"
#include "platform/media/CaptureBackEnd.h"
#include "platform/media/CaptureDevice.h"
#include "platform/photos/PhotoLibrary.h"
#include "tests/support/WindowRoadSupport.h"

namespace qvtest {

class QVCameraWindowRoadTest : public WindowRoadTest {
protected:
    void SetUp() override {
        pf::CaptureBackEnd::useSyntheticCamera();
        pf::CaptureDevice::setAuthorizationStatus(pf::CaptureAuthorizationStatus::Authorized);
        WindowRoadTest::SetUp();
    }
    static std::shared_ptr<QVCameraViewController> camera() {
        auto drawer = main()->photoDrawerBehavior()->photoDrawerViewController();
        return drawer ? drawer->cameraViewController() : nullptr;
    }
    static pf::Rect inWindow(const pf::View& view) { return view.convertRectToView(view.bounds(), nullptr); }

    // The window's band under the camera's bottom bar, down to its bottom edge, shows nothing but
    // the bar's own colour, and a finger there lands on the camera screen.
    static void expectOnlyTheCameraAtTheBottom(QVCameraViewController& screen, const char* when) {
        SCOPED_TRACE(when);
        const pf::Rect window = delegate()->window()->bounds();
        EXPECT_GE(inWindow(*screen.view()).maxY(), window.maxY() - 0.5) << "the camera ends above the window's bottom";
        const pf::Rect bar = inWindow(*screen.cameraToolbarView());
        const pf::Rect band = pf::Rect::make(0, window.maxY() - 8, window.width(), 8);
        EXPECT_GE(bar.maxY(), band.maxY() - 0.5) << "the camera's bottom bar ends above the window's bottom";
        for (double x : {5.0, window.midX(), window.maxX() - 5}) {
            auto hit = delegate()->window()->hitTest({x, band.midY()}, nullptr);
            EXPECT_TRUE(hit && (hit == screen.view() || hit->isDescendantOfView(screen.view().get())))
                << "a finger at the bottom, x " << x << ", lands beside the camera";
        }
        // Seen on the X server: every pixel of the band in the bar's colour (the last-photo button
        // sits well above it).
        const cv::Mat shown = hands().screenshot(band);
        ASSERT_FALSE(shown.empty());
        const pf::Color colour = qv_cameraToolbarBackgroundColor();
        const cv::Vec4b expected(cv::saturate_cast<uchar>(colour.red * 255), cv::saturate_cast<uchar>(colour.green * 255),
                                 cv::saturate_cast<uchar>(colour.blue * 255), 255);
        int others = 0;
        for (int y = 0; y < shown.rows; ++y)
            for (int x = 0; x < shown.cols; ++x) {
                const cv::Vec4b p = shown.at<cv::Vec4b>(y, x);
                if (std::abs(p[0] - expected[0]) > 3 || std::abs(p[1] - expected[1]) > 3 ||
                    std::abs(p[2] - expected[2]) > 3)
                    ++others;
            }
        EXPECT_EQ(others, 0) << "pixels of something else than the camera's bar under it";
    }
};

TEST_F(QVCameraWindowRoadTest, TheCameraCoversTheMainScreenWholeBeforeAndAfterAShot) {
    click(*main()->topBarView()->buttons().at(QVMainTopBarButtonCamera));
    ASSERT_TRUE(waitFor([] { return camera() && camera()->isViewLoaded(); })) << "the top bar opens the camera";
    auto screen = camera();
    // The preview draws every frame: the screen is never still, so the shoot button is waited for
    // in place under the finger.
    ASSERT_TRUE(waitFor([&] { return screen->sessionRunningAndCameraAuthorized() && screen->shootButton()->isEnabled(); }));
    ASSERT_TRUE(waitUntilInPlaceUnderTheFinger(*screen->shootButton(), std::nullopt, kSettle));
    expectOnlyTheCameraAtTheBottom(*screen, "open");

    // A shot: its thumbnail comes up on the camera's last-photo button, and nothing of the main
    // screen's strip under the camera.
    const auto lastPhoto = screen->cameraToolbarView()->lastPhotoButton();
    const auto before = lastPhoto->currentImage();
    click(*screen->shootButton());
    ASSERT_TRUE(waitFor([&] { return lastPhoto->currentImage() && lastPhoto->currentImage() != before; }))
        << "the shot shows no thumbnail";
    ASSERT_TRUE(waitUntilInPlaceUnderTheFinger(*screen->shootButton(), std::nullopt, kSettle));
    expectOnlyTheCameraAtTheBottom(*screen, "after a shot");
    // Leaves the launch for the next suite's start rather than closing the camera by hand.
    launched().reset();
}

}  // namespace qvtest
