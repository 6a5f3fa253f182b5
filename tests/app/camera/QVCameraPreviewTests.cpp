/*
 * Tests the camera preview: the mapping between view points and capture device points, the frames
 * shown, the focus icon's states, touch input and the fading of the whole view. The fixture puts
 * the controller's view at a fixed size into a window and collects its delegate calls in
 * PreviewLog. Time moves through advance(), so animations can be checked at chosen moments, and
 * touches are synthesized in window coordinates. A capture session exists just where a test calls
 * startSession(), which needs the fixture's view and controller to be set up.
 */
#include "app/camera/QVCameraPreviewViewController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <opencv2/core.hpp>
#include <vector>

#include "app/camera/QVCameraFocusView.h"
#include "app/camera/QVCameraPreviewView.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVAppLifecycleEvent.h"
#include "platform/media/CaptureBackEnd.h"
#include "platform/media/CaptureSession.h"
#include "platform/ui/input/PinchGestureRecognizer.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/ImageView.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
namespace camera_preview_tests {

// Keeps the reports in order of arrival. Scales are stored one by one because the pinch test needs
// their product, not the last value.
class PreviewLog : public QVCameraPreviewViewControllerDelegate {
public:
    void cameraPreviewViewControllerDidSelectPOI(QVCameraPreviewViewController&, pf::Point point) override {
        points.push_back(point);
    }
    void cameraPreviewViewControllerDidChangeZoomBy(QVCameraPreviewViewController&, double scale) override {
        scales.push_back(scale);
    }
    std::vector<pf::Point> points;
    std::vector<double> scales;
};

// Aspect fill written out independently: the scale that covers the view, the frame centred.
pf::Point referenceViewPoint(pf::Size view, pf::Size frame, pf::Point device) {
    // The larger ratio wins, so the frame covers the view and the surplus is cropped. For a 375 by
    // 600 view and a 640 by 480 frame s is max(0.586, 1.25) = 1.25, the picture is 800 by 600, and
    // device point (0, 0) lands at (-212.5, 0), left of the view.
    const double s = std::max(view.width / frame.width, view.height / frame.height);
    return {view.width / 2 + (device.x - 0.5) * frame.width * s, view.height / 2 + (device.y - 0.5) * frame.height * s};
}

class CameraPreviewTest : public qvtest::UITest {
protected:
    void SetUp() override {
        pf::CaptureDevice::setAuthorizationStatus(pf::CaptureAuthorizationStatus::Authorized);
        window->makeKeyAndVisible();
        controller->setDelegate(log);
        controller->setCategory(QVCategory(QVCategoryMain));
        // The tests' numbers rest on this size. With the origin at (0, 0), window coordinates and
        // view coordinates are also the same, which the touch tests rely on.
        controller->view()->setFrame(pf::Rect::make(0, 0, 375, 600));
        window->addSubview(controller->view());
        window->layoutIfNeeded();
        runLoop();
    }
    void TearDown() override {
        // Stopped before the base class tears down, so that no more frames are produced for the
        // preview. Tests without a session leave this null.
        if (session) session->stopRunning();
        UITest::TearDown();
    }
    void startSession(pf::CaptureDevicePosition position) {
        session = std::make_shared<pf::CaptureSession>();
        std::shared_ptr<pf::CaptureDevice> device;
        for (const auto& d : pf::CaptureDevice::devices())
            if (d->position() == position) device = d;
        auto input = pf::CaptureDeviceInput::make(device);
        ASSERT_TRUE(input.ok());
        // The session gets its input before it starts, and the controller receives it already
        // running.
        session->addInput(*input);
        session->startRunning();
        controller->setSession(session);
    }

    std::shared_ptr<pf::Window> window = pf::Window::make();
    // Built from window, and members are initialized in the order of declaration, so it has to
    // stay below it.
    pf::TouchSynthesizer touches{window};
    std::shared_ptr<PreviewLog> log = std::make_shared<PreviewLog>();
    std::shared_ptr<QVCameraPreviewViewController> controller = QVCameraPreviewViewController::make();
    std::shared_ptr<pf::CaptureSession> session;
};

TEST_F(CameraPreviewTest, PointsConvertByTheAspectFillGeometryBothWays) {
    auto& preview = *controller->previewView();
    struct Case {
        pf::Size view, frame;
    };
    // The cases cover both sides of the maximum: height decides in the first (1.25 over 0.586) and
    // the last, width in the second (0.9375 over 0.417), and in the third both ratios are 0.5 and
    // nothing is cropped.
    const Case cases[] = {{{375, 600}, {640, 480}}, {{600, 200}, {640, 480}}, {{320, 240}, {640, 480}}, {{100, 300}, {480, 640}}};
    const pf::Point devicePoints[] = {{0.5, 0.5}, {0, 0}, {1, 1}, {0.25, 0.8}, {0.9, 0.1}};
    for (const Case& c : cases) {
        preview.setFrame(pf::Rect{pf::Point{0, 0}, c.view});
        preview.setFrameSize(c.frame);
        for (const pf::Point& p : devicePoints) {
            const pf::Point v = preview.viewPointFromCaptureDevicePoint(p);
            const pf::Point expected = referenceViewPoint(c.view, c.frame, p);
            EXPECT_NEAR(v.x, expected.x, 1e-9);
            EXPECT_NEAR(v.y, expected.y, 1e-9);
            // Converting back must return the starting point. The tolerance is tighter than above
            // because device coordinates are near 1, while view coordinates run into the hundreds.
            const pf::Point back = preview.captureDevicePointFromViewPoint(v);
            EXPECT_NEAR(back.x, p.x, 1e-12);
            EXPECT_NEAR(back.y, p.y, 1e-12);
        }
        // The view's corners lie inside the frame: nothing is letterboxed.
        const pf::Point corner = preview.captureDevicePointFromViewPoint({0, 0});
        // In the first case the view's corner maps to x = 0.5 - 187.5 / 800, about 0.266, and y =
        // 0: inside the frame on the cropped axis and on its edge along the other. The small
        // negative bound allows for rounding.
        EXPECT_GE(corner.x, -1e-12);
        EXPECT_GE(corner.y, -1e-12);
        EXPECT_TRUE(std::abs(corner.x) < 1e-12 || std::abs(corner.y) < 1e-12) << "one side fills exactly";
    }
}

TEST_F(CameraPreviewTest, ShowsTheSessionsFramesAtTheDevicesRate) {
    startSession(pf::CaptureDevicePosition::Back);
    // Lets the session deliver a frame; the expected picture is then drawn for the time after this
    // step.
    advance(0.05);
    auto image = controller->previewView()->imageView()->image();
    ASSERT_TRUE(image);
    const cv::Mat expected = pf::CaptureBackEnd::syntheticFrame({640, 480}, now(), pf::CaptureDevicePosition::Back);
    EXPECT_GT(cv::PSNR(image->mat(), expected), 40);
    // Filled: the picture's rectangle covers the view.
    const pf::Rect shown = controller->previewView()->imageView()->frame();
    // 640 by 480 at scale 1.25 gives 800 by 600, so the picture is wider than the 375 points of
    // the view.
    EXPECT_NEAR(shown.size.height, 600, 1e-9);
    EXPECT_NEAR(shown.size.width, 800, 1e-9);
    session->stopRunning();
    advance(0.5);
    EXPECT_EQ(controller->previewView()->imageView()->image(), image) << "a stopped session leaves the last picture";
}

TEST_F(CameraPreviewTest, FocusIconModesFollowTheirTable) {
    using C = QVCameraPreviewViewController;
    auto& focus = *controller->focusView();
    EXPECT_EQ(focus.bounds().size, (pf::Size{66, 66}));
    EXPECT_EQ(controller->focusIconMode(), C::FocusIconNone);
    controller->hideFocusIcon();
    EXPECT_EQ(controller->focusIconMode(), C::FocusIconNone);

    controller->showIndefiniteFocusIconAt({0.5, 0.5});
    // In continuous mode the icon has three rules, checked in turn: hiding does nothing, the fade
    // leaves the mode as it is, and a second indefinite request does not move the icon.
    EXPECT_EQ(controller->focusIconMode(), C::FocusIconContinuous);
    EXPECT_EQ(focus.center(), controller->previewView()->viewPointFromCaptureDevicePoint({0.5, 0.5}));
    controller->hideFocusIcon();  // nothing while continuous
    EXPECT_EQ(controller->focusIconMode(), C::FocusIconContinuous);
    EXPECT_EQ(focus.color(), pf::Color::white());
    advance(2);
    // The presentation layer gives the value on screen during an animation, so the fade is read
    // there and not from the view's own properties.
    EXPECT_NEAR(focus.layer()->presentationLayer()->opacity(), 0, 1e-9) << "faded, mode kept";
    controller->showIndefiniteFocusIconAt({0.1, 0.1});
    EXPECT_EQ(focus.center(), controller->previewView()->viewPointFromCaptureDevicePoint({0.5, 0.5})) << "nothing";

    // A tap does take over from the continuous mode, unlike the repeated indefinite request just
    // before.
    controller->showFocusIconAt({0.25, 0.75});
    EXPECT_EQ(controller->focusIconMode(), C::FocusIconTap);
    EXPECT_EQ(focus.center(), controller->previewView()->viewPointFromCaptureDevicePoint({0.25, 0.75}));
    advance(0.2);
    EXPECT_NEAR(focus.layer()->presentationLayer()->opacity(), 1, 1e-9);
    EXPECT_TRUE(focus.transform().isIdentity());
    controller->showFocusIconAt({0.75, 0.25});  // a second tap restarts at the new point
    EXPECT_EQ(focus.center(), controller->previewView()->viewPointFromCaptureDevicePoint({0.75, 0.25}));

    // From tap mode hiding works: mode and colour change at once, while the fade comes later.
    controller->hideFocusIcon();
    EXPECT_EQ(controller->focusIconMode(), C::FocusIconNone);
    EXPECT_EQ(focus.color(), *qv_colorForCategory(QVCategory(QVCategoryMain))) << "settled in the category colour";
    // After 0.4 the half second of waiting is not over, so the icon is still visible; 0.9 in total
    // covers both the wait and the fade.
    advance(0.4);
    EXPECT_GT(focus.layer()->presentationLayer()->opacity(), 0.5) << "it waits half a second";
    advance(0.5);
    EXPECT_NEAR(focus.layer()->presentationLayer()->opacity(), 0, 1e-9);

    // With the mode back at none, an indefinite request is accepted again.
    controller->showIndefiniteFocusIconAt({0.5, 0.5});
    EXPECT_EQ(controller->focusIconMode(), C::FocusIconContinuous);
}

TEST_F(CameraPreviewTest, TapsFocusPinchStepsMultiplyAndDisabledZoomIgnoresPinches) {
    const pf::Point tap{100, 250};
    touches.tap(tap);
    runLoop();
    ASSERT_EQ(log->points.size(), 1u);
    const pf::Point expected = controller->previewView()->captureDevicePointFromViewPoint(tap);
    EXPECT_NEAR(log->points[0].x, expected.x, 1e-9);
    EXPECT_NEAR(log->points[0].y, expected.y, 1e-9);

    // Two fingers move symmetrically about a fixed centre while their distance goes from one value
    // to the other in six equal steps: 100 to 144 passes through about 107.3, 114.7, 122 and so
    // on. The ratio of the distances is the pinch's whole scale.
    const auto pinch = [&](double from, double to) {
        const pf::Point c{187, 300};
        touches.touchesDown({{1, {c.x - from / 2, c.y}}, {2, {c.x + from / 2, c.y}}});
        runLoop();
        for (int i = 1; i <= 6; ++i) {
            const double d = from + (to - from) * i / 6;
            touches.touchesMove({{1, {c.x - d / 2, c.y}}, {2, {c.x + d / 2, c.y}}});
            advance(0.016);
        }
        touches.touchesUp({1, 2});
        advance(0.5);
    };
    pinch(100, 144);
    ASSERT_GE(log->scales.size(), 2u);
    double product = 1;
    // Each report is relative to the one before, so multiplying them gives 144 / 100 = 1.44.
    // Reports measured from the start of the pinch would multiply to far more.
    for (double s : log->scales) product *= s;
    EXPECT_NEAR(product, 1.44, 1e-6) << "steps report changes, which multiply to the whole pinch";
    // The recognizer's scale is back at 1 after a report, which is what makes the following one a
    // step and not a running total.
    EXPECT_DOUBLE_EQ(controller->pinchGestureRecognizer()->scale(), 1);

    log->scales.clear();
    controller->setZoomEnabled(false);
    pinch(100, 200);
    EXPECT_TRUE(log->scales.empty());
    touches.tap(tap);
    advance(0.5);
    // Two taps in all, one before and one after the pinches: neither pinch was taken for a tap,
    // and turning zoom off leaves focusing alone.
    EXPECT_EQ(log->points.size(), 2u) << "a tap still focuses";
}

TEST_F(CameraPreviewTest, BackgroundHidesThePictureAndTheShutterFlashesFromTransparent) {
    QVEventBus::post(QVAppLifecycleEvent::event(QVAppLifecycleEvent::DidEnterBackground));
    EXPECT_TRUE(controller->view()->isHidden());
    QVEventBus::post(QVAppLifecycleEvent::event(QVAppLifecycleEvent::DidBecomeActive));
    // Becoming active is not enough to bring the picture back; it returns with
    // WillEnterForeground. The events take effect during post(), as no run loop turns in between.
    EXPECT_TRUE(controller->view()->isHidden());
    QVEventBus::post(QVAppLifecycleEvent::event(QVAppLifecycleEvent::WillEnterForeground));
    EXPECT_FALSE(controller->view()->isHidden());

    auto root = controller->view();
    controller->animateImageCapture();
    advance(0.1);
    // Kept as a number for the comparison below. The bounds just need the fade to be under way,
    // neither at its start nor finished.
    const double halfway = root->layer()->presentationLayer()->opacity();
    EXPECT_GT(halfway, 0.05);
    EXPECT_LT(halfway, 0.95);
    controller->animateImageCapture();  // again from fully transparent
    runLoop();
    // A second shot during the fade starts over from zero. If it carried on from the current
    // value, the opacity would not be below halfway here.
    EXPECT_LT(root->layer()->presentationLayer()->opacity(), halfway);
    advance(0.3);
    EXPECT_NEAR(root->layer()->presentationLayer()->opacity(), 1, 1e-9);
}

}  // namespace camera_preview_tests
}  // namespace
