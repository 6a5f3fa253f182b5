// Reshape's freeze mask walked through the application's real window with the desktop's mouse:
// the Freeze category opens with nothing frozen and the photo untinted on the screen; an Apply
// stroke freezes a band, which the screen tints; Reshape drags and Restore leave the band where
// it is while the photo around it moves; the mask brush's Size item reads where the brush is and
// comes back there when reset, and Strength shows its preview panel; the result is accepted.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/MVRoundBrush.h"
#include "MVEngine/view/MVView.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/screen/brushes/QVBrushOverlayDrawer.h"
#include "app/feature/views/MVViewCoordinates.h"
#include "app/features/brushes/QVMaskBehavior.h"
#include "app/features/retouch/QVReshapeViewController.h"
#include "app/features/retouch/QVRetouchFeatureClasses.h"
#include "app/storage/projects/QVSession.h"
#include "tests/support/WindowRoadSupport.h"

namespace {
namespace QVReshapeWindowRoadTest_ {

constexpr long kToolsSection = 3;  // the features pane's Heal, Reshape, Mixer

double patchDifference(const cv::Mat& a, const cv::Mat& b, cv::Point at, int half = 3) {
    const cv::Rect square(at.x - half, at.y - half, 2 * half + 1, 2 * half + 1);
    const cv::Rect inside = square & cv::Rect(0, 0, a.cols, a.rows);
    cv::Mat difference;
    cv::absdiff(a(inside), b(inside), difference);
    const cv::Scalar mean = cv::mean(difference);
    return (mean[0] + mean[1] + mean[2]) / 3;
}

// How much redder than green the screen's pixels (RGBA) are about a point, on average.
double redness(const cv::Mat& rgba, cv::Point at, int half = 4) {
    const cv::Rect square(at.x - half, at.y - half, 2 * half + 1, 2 * half + 1);
    const cv::Scalar mean = cv::mean(rgba(square & cv::Rect(0, 0, rgba.cols, rgba.rows)));
    return mean[0] - mean[1];
}

class QVReshapeWindowRoadTest : public qvtest::WindowRoadTest {
protected:
    void SetUp() override {
        QVFeatureRegisterClasses();
        QVRetouchFeaturesRegisterClasses();
        qvtest::WindowRoadTest::SetUp();
    }
};

TEST_F(QVReshapeWindowRoadTest, AFrozenBandStaysUnderEveryToolAndTheMaskBrushReadsItsSize) {
    auto session = main()->session();
    const cv::Mat original = session->mainScreenTexture()->image();
    auto screen = openFeature<QVReshapeViewController>(kToolsSection, 1);
    ASSERT_TRUE(screen);
    auto view = screen->mvView();
    const pf::Rect canvas = view->convertRectToView(view->bounds(), nullptr);
    // The canvas's window points as the X screen shows them.
    auto onScreen = [&](pf::Point windowPoint) {
        const pf::Point p{(windowPoint.x - canvas.minX()) / canvas.width(),
                          (windowPoint.y - canvas.minY()) / canvas.height()};
        return p;
    };
    auto screenPixel = [&](const cv::Mat& shot, pf::Point windowPoint) {
        const pf::Point f = onScreen(windowPoint);
        return cv::Point(int(f.x * shot.cols), int(f.y * shot.rows));
    };
    const cv::Mat opened = shownOnScreen(canvas);
    ASSERT_FALSE(opened.empty()) << "the X screen cannot be read";

    // Freeze: nothing is frozen yet, so the photo shows as it was, untinted.
    clickItem(*screen, "Freeze");
    ASSERT_TRUE(waitFor([&] { return screen->featureProcessor()->maskColor().w == 0.5f && still(); }));
    const cv::Mat freezeOpened = shownOnScreen(canvas);
    cv::Mat shift;
    cv::absdiff(freezeOpened, opened, shift);
    const cv::Scalar meanShift = cv::mean(shift);
    EXPECT_LT(meanShift[0], 4) << "the photo turned red with nothing frozen";
    EXPECT_EQ(cv::norm(screen->maskTexture()->image(), cv::NORM_INF), 0) << "something is frozen at the start";

    // An Apply stroke freezes a band across the middle, tinted on the screen.
    clickItem(*screen, "Freeze.Apply");
    const pf::Point middle{canvas.midX(), canvas.midY()};
    hands().drag(
        {{canvas.minX() + 0.15 * canvas.width(), middle.y}, {canvas.minX() + 0.85 * canvas.width(), middle.y}});
    const cv::Mat banded = shownOnScreen(canvas);
    EXPECT_GT(redness(banded, screenPixel(banded, middle)), redness(opened, screenPixel(opened, middle)) + 30)
        << "the frozen band is not tinted";
    EXPECT_LT(std::abs(redness(banded, screenPixel(banded, {middle.x, canvas.minY() + 0.15 * canvas.height()})) -
                       redness(opened, screenPixel(opened, {middle.x, canvas.minY() + 0.15 * canvas.height()}))),
              4)
        << "a part that is not frozen is tinted";

    // Reshape drags down across the band, and Restore rests on it: the band stays the photo,
    // above it the photo moves.
    auto contentOf = [&](pf::Point windowPoint) {
        const pf::Point inView = view->convertPointFromView(windowPoint, nullptr);
        const pf::Point c = convertPointFromViewToContent(*view, inView);
        return cv::Point(int(c.x), int(c.y));
    };
    clickItem(*screen, "Tools");
    clickItem(*screen, "Tools.Reshape");
    const pf::Point above{middle.x, middle.y - 70};
    const cv::Point bandContent = contentOf(middle), aboveContent = contentOf(above);
    for (int i = 0; i < 3; ++i) hands().drag({{middle.x, middle.y - 110}, {middle.x, middle.y + 60}});
    cv::Mat warped;
    ASSERT_TRUE(waitFor([&] {
        warped = screen->featureTexture()->image();
        return patchDifference(warped, original, aboveContent) > 10;
    })) << "the drags did not move the photo above the band";
    EXPECT_LT(patchDifference(warped, original, bandContent), 3) << "the frozen band moved";
    clickItem(*screen, "Tools.Restore");
    hands().hold(middle, 1.0);
    hands().hold(above, 1.0);
    cv::Mat restored;
    ASSERT_TRUE(waitFor([&] {
        restored = screen->featureTexture()->image();
        return cv::norm(restored, warped, cv::NORM_INF) > 0;
    })) << "restore changed nothing";
    EXPECT_LT(patchDifference(restored, original, bandContent), 3) << "restore moved the frozen band";

    // The mask brush's Size item reads the brush where it opens (the middle of its slider), moves
    // with a drag on the canvas and comes back with a reset (a long press on the item).
    clickItem(*screen, "Freeze");
    clickItem(*screen, "Freeze.Brush");
    clickItem(*screen, "Freeze.Brush.BrushSize");
    auto size = screen->model()->itemForKeyPath("Freeze.Brush.BrushSize");
    ASSERT_TRUE(size);
    EXPECT_EQ(size->presentableValue(), std::optional<std::string>("50"));
    EXPECT_DOUBLE_EQ(screen->maskBehavior()->paintingBrush()->scale(), 0.75);
    hands().drag({{canvas.minX() + 0.3 * canvas.width(), middle.y + 100}, {canvas.maxX() - 10, middle.y + 100}});
    ASSERT_TRUE(waitFor([&] { return size->presentableValue() != std::optional<std::string>("50"); }))
        << "a drag on the canvas does not move the size";
    EXPECT_GT(screen->maskBehavior()->paintingBrush()->scale(), 0.75);
    holdItem(*screen, "Freeze.Brush.BrushSize");
    EXPECT_TRUE(waitFor([&] { return size->presentableValue() == std::optional<std::string>("50"); }))
        << "after a reset the item reads " << size->presentableValue().value_or("nothing");
    EXPECT_DOUBLE_EQ(screen->maskBehavior()->paintingBrush()->scale(), 0.75);

    // Strength brings up the preview panel with the strength's brush.
    clickItem(*screen, "Freeze.Brush.BrushStrength");
    EXPECT_TRUE(waitFor([&] { return screen->shouldDrawBrushOverlay() && still(); })) << "Strength shows no preview";
    ASSERT_TRUE(screen->brushOverlayDrawer());
    EXPECT_EQ(screen->brushOverlayDrawer()->brush(), screen->maskBehavior()->strengthPreviewBrush());

    accept(*screen);
    const cv::Mat accepted = session->mainScreenTexture()->image();
    EXPECT_LT(patchDifference(accepted, original, bandContent), 3) << "the accepted photo moved the band";
    EXPECT_GT(cv::norm(accepted, original, cv::NORM_INF), 10) << "the accepted photo is warped";
}

}  // namespace QVReshapeWindowRoadTest_
}  // namespace
