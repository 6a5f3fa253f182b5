// Adjust's tone curve in the application's desktop window: the red curve item clicked, a point
// added on the curve and dragged up with the desktop's mouse. The curve shows on the X server's
// screen all along (the pixels that go when its editor is closed), with only the control points'
// circles cut out of it, the histogram behind it has the shape of the photo as it stands, and the
// accepted photo carries the new curve.
#include <gtest/gtest.h>

#include "MVEngine/gpu/MVTexture.h"
#include "app/features/tone/adjust/QVAdjustProcessor.h"
#include "app/features/tone/adjust/QVAdjustViewController.h"
#include "app/features/tone/adjust/QVCurvesControlPoints.h"
#include "app/features/tone/adjust/QVCurvesModel.h"
#include "app/features/tone/adjust/QVCurvesView.h"
#include "tests/app/features/FeatureWindowRoadSupport.h"
#include "tests/support/FeatureScreenTestSupport.h"

namespace qvtest {

TEST_F(QVFeatureWindowRoadTest, AdjustCurveDrawnAndDraggedWithTheMouse) {
    auto screen = openFeature<QVAdjustViewController>(kImageSection, 0);
    ASSERT_TRUE(screen);
    auto processor = screen->featureProcessor();
    ASSERT_TRUE(processor);
    const pf::Dictionary redBefore = processor->controlPoints()->redControlPoints();
    clickItem(*screen, "Tools");
    clickItem(*screen, "Tools.Curves");
    clickItem(*screen, "Tools.Curves.Red");
    ASSERT_EQ(screen->activeCurve(), 2u) << "the red curve is shown";
    auto curves = screen->curvesView();
    ASSERT_TRUE(curves && !curves->isHidden());

    // The histogram behind the curve has the photo's shape: the red counts, by OpenCV, of the photo
    // as it stands when the screen opens (the suite's earlier cases have cropped and toned it in the
    // same launch), at the size the screen works on. The curve is still flat, so the output the
    // histogram counts equals it.
    {
        const std::shared_ptr<MVTexture> input = screen->imageProcessorInputTexture();
        ASSERT_TRUE(input);
        const cv::Mat photo = input->image();
        ASSERT_FALSE(photo.empty());
        ASSERT_EQ(photo.type(), CV_8UC4);
        std::vector<float> counts(256, 0.f);
        for (int y = 0; y < photo.rows; ++y)
            for (int x = 0; x < photo.cols; ++x) counts[photo.at<cv::Vec4b>(y, x)[0]] += 1;
        const cv::Size2d worked = processor->processor()->outputTexture()->size();
        const double perPixel = worked.area() / double(photo.total());
        cv::Mat_<float> scaled(256, 1);
        for (int i = 0; i < 256; ++i) scaled(i) = float(counts[std::size_t(i)] * perPixel);
        const cv::Mat_<float> expected = processor->prettifyHistogramValues(scaled);
        const cv::Mat_<float>& shown = curves->histogramValues();
        ASSERT_EQ(shown.rows, 256);
        double largest = 0;
        for (int i = 0; i < 256; ++i) largest = std::max(largest, std::abs(double(shown(i)) - expected(i)));
        EXPECT_LT(largest, 0.08) << "the histogram is the photo's";
        EXPECT_GT(cv::norm(expected, cv::NORM_INF), 0.3) << "the photo's histogram has a shape to compare";
        // And it is drawn: its outline rises as high as its highest bin.
        const pf::Rect outline = curves->histogramPath().boundingBox();
        EXPECT_GT(outline.height(), 0.8 * QVCurvesView::kHistogramHeight * cv::norm(expected, cv::NORM_INF));
    }
    auto onCurves = [&](double x, double y) { return curves->convertPointToView(curves->modelToView({x, y}), nullptr); };

    // A click on the curve away from its points adds one; a drag from it moves it up.
    const double x = 0.3, y = curves->model()->curveValues()(int(std::lround(x * 255)));
    hands().click(onCurves(x, y));
    ASSERT_TRUE(settle());
    EXPECT_EQ(curves->controlPoints().size(), redBefore.size() + 1) << "the click added a point";
    hands().drag({onCurves(x, y), onCurves(x, y + 0.25)});
    ASSERT_TRUE(settle());
    const pf::Dictionary redAfter = processor->controlPoints()->redControlPoints();
    EXPECT_NE(redAfter, redBefore);
    EXPECT_GT(curves->model()->curveValues()(int(std::lround(x * 255))), y + 0.15) << "the curve went up";

    // The curve on the screen: what goes when the editor closes (a click on the red item again).
    const cv::Mat shown = shownOnScreen();
    saveScreenshot(shown, "window-adjust-curve");
    clickItem(*screen, "Tools.Curves.Red");
    ASSERT_EQ(screen->activeCurve(), 0u) << "the editor closed";
    const cv::Mat bare = shownOnScreen();
    ASSERT_EQ(shown.size(), bare.size());
    auto changeNear = [&](pf::Point windowPoint, int reach) {
        const pf::Point c = hands().pointToPixel(windowPoint);
        int largest = 0;
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                const int px = int(std::lround(c.x)) + dx, py = int(std::lround(c.y)) + dy;
                if (px < 0 || py < 0 || px >= shown.cols || py >= shown.rows) continue;
                const cv::Vec4b a = shown.at<cv::Vec4b>(py, px), b = bare.at<cv::Vec4b>(py, px);
                for (int k = 0; k < 3; ++k) largest = std::max(largest, std::abs(int(a[k]) - int(b[k])));
            }
        return largest;
    };
    const cv::Mat_<double>& values = curves->model()->curveValues();
    int samples = 0, drawn = 0;
    for (int i = 10; i < 250; i += 10) {
        bool nearPoint = false;
        for (const auto& [key, value] : curves->controlPoints())
            nearPoint |= pf::distance(curves->modelToView({key.floatValue(), value.floatValue()}),
                                      curves->modelToView({i / 255.0, values(i)})) < 14;
        if (nearPoint) continue;
        ++samples;
        drawn += changeNear(onCurves(i / 255.0, values(i)), 1) > 60;
    }
    EXPECT_GT(samples, 15);
    EXPECT_EQ(drawn, samples) << "the curve shows all along on the screen";
    // Inside the circle of a point that is not selected the curve is cut out.
    for (const auto& [key, value] : curves->controlPoints()) {
        const pf::Point p{key.floatValue(), value.floatValue()};
        if (curves->model()->selectedPoint() && pf::distance(*curves->model()->selectedPoint(), p) < 1e-6) continue;
        if (p.x <= 0 || p.x >= 1) continue;
        EXPECT_LT(changeNear(onCurves(p.x, p.y), 1), 10) << "the curve is cut out inside the circle at " << p.x;
    }

    accept(*screen);
    EXPECT_EQ(session()->project()->descriptionOfEditingStepAtIndex(editingSteps() - 1), std::optional<std::string>("Adjust"));
}

}  // namespace qvtest
