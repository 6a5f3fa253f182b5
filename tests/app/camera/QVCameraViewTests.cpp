/*
 * Checks the zoom slider and the focus marker of the camera screen, from exact layer geometry up
 * to rendered pixels. The zoom layer is tested alone first, then inside a camera view in a window,
 * where synthesized touches go through hit testing and the pan recognizer and come out as values
 * in a recording delegate. A drag reports values but leaves the circle where it is; setting the
 * slider value is what moves it. Touch points are written in the zoom layer's own coordinates and
 * converted to the window's, so the window must be laid out after a turn before they are computed.
 */
#include "app/camera/QVCameraView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <opencv2/core.hpp>
#include <vector>

#include "app/camera/QVCameraFocusView.h"
#include "app/camera/QVCameraZoomLayer.h"
#include "app/foundation/views/QVViewUtilities.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/input/PanGestureRecognizer.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
namespace camera_view_tests {

// A line's drawn length: the height of its frame, unscaled (a line stretched by a scale would
// smear its ends' soft pixels along the track).
double lineLength(const pf::Layer& layer) {
    // EXPECT is used because ASSERT returns without a value and would not compile in a function
    // that returns a double. The check comes first since a layer's frame includes its transform:
    // under a scale the height would no longer be the length the line was laid out with.
    EXPECT_TRUE(layer.transform().isIdentity()) << "the line is drawn at its length, not stretched";
    return layer.frame().height();
}

TEST(QVCameraZoomLayerTest, PartsFollowTheSliderValue) {
    auto layer = QVCameraZoomLayer::make();
    layer->setFrame(pf::Rect{pf::Point{0, 0}, QVCameraZoomLayer::intrinsicSize()});
    layer->layoutSublayers();
    EXPECT_EQ(QVCameraZoomLayer::intrinsicSize(), (pf::Size{12, 292}));
    // Centre of the 12 by 292 layer. The track runs 125 points either way from it, from y = 21 to
    // y = 271.
    const double cx = 6, cy = 146;
    struct Case {
        double v, circleY, top, bottom;
        bool topHidden, bottomHidden;
    };
    // The circle's centre is at cy + 125 - 250 v, and each line stops 5.5 points short of it. For
    // v = 0.978 that is 271 - 244.5 = 26.5, so the top line spans 21 to 21 and has length 0, while
    // the bottom one spans 32 to 271, which is 239. The -5.5 and 0 entries just record this
    // arithmetic: a hidden line's length is not compared.
    const Case cases[] = {
        {0, cy + 125, 244.5, -5.5, false, true},
        {1, cy - 125, -5.5, 244.5, true, false},
        {0.5, cy, 119.5, 119.5, false, false},
        {0.978, cy - 119.5, 0, 239, true, false},  // a line shorter than a point hides
    };
    for (const Case& c : cases) {
        layer->setSliderValue(c.v);
        EXPECT_DOUBLE_EQ(layer->sliderValue(), c.v);
        EXPECT_NEAR(layer->circleLayer()->position().y, c.circleY, 1e-9) << c.v;
        EXPECT_NEAR(layer->circleLayer()->position().x, cx, 1e-9);
        EXPECT_EQ(layer->circleOutlineLayer()->position(), layer->circleLayer()->position());
        if (!c.topHidden) {
            EXPECT_NEAR(lineLength(*layer->topLineLayer()), c.top, 1e-9) << c.v;
            // The outline is half a point longer than the line it lies under.
            EXPECT_NEAR(lineLength(*layer->topLineOutlineLayer()), c.top + 0.5, 1e-9) << c.v;
        }
        if (!c.bottomHidden) {
            EXPECT_NEAR(lineLength(*layer->bottomLineLayer()), c.bottom, 1e-9) << c.v;
            EXPECT_NEAR(lineLength(*layer->bottomLineOutlineLayer()), c.bottom + 0.5, 1e-9) << c.v;
        }
        EXPECT_EQ(layer->topLineLayer()->isHidden(), c.topHidden) << c.v;
        EXPECT_EQ(layer->topLineOutlineLayer()->isHidden(), c.topHidden) << c.v;
        EXPECT_EQ(layer->bottomLineLayer()->isHidden(), c.bottomHidden) << c.v;
        EXPECT_EQ(layer->bottomLineOutlineLayer()->isHidden(), c.bottomHidden) << c.v;
        // The lines end at the circle's edge: the top line's lower end, the bottom line's upper end.
        EXPECT_NEAR(layer->topLineLayer()->position().y, c.circleY - 5.5, 1e-9);
        // Positions are checked for hidden lines as well. At v = 0 the bottom line's position is
        // 271 + 5.5 = 276.5, already past the track's end at 271, which is why that line has to
        // hide.
        EXPECT_NEAR(layer->bottomLineLayer()->position().y, c.circleY + 5.5, 1e-9);
        if (!c.topHidden) {
            const pf::Rect top = layer->topLineLayer()->frame();
            EXPECT_NEAR(top.minY(), cy - 125, 1e-9) << "the top line reaches the track's top end";
            EXPECT_NEAR(top.maxY(), c.circleY - 5.5, 1e-9) << "and comes down to the circle";
        }
        if (!c.bottomHidden) {
            const pf::Rect bottom = layer->bottomLineLayer()->frame();
            EXPECT_NEAR(bottom.minY(), c.circleY + 5.5, 1e-9) << "the bottom line starts at the circle";
            EXPECT_NEAR(bottom.maxY(), cy + 125, 1e-9) << "and reaches the track's bottom end";
        }
    }
    // The signs sit 20 points beyond the ends of the track, and they stay there whatever the
    // value.
    EXPECT_EQ(layer->plusLayer()->position(), (pf::Point{cx, cy - 145}));
    EXPECT_EQ(layer->minusLayer()->position(), (pf::Point{cx, cy + 145}));
    EXPECT_EQ(layer->plusOutlineLayer()->position(), layer->plusLayer()->position());

    // Outlines first, then the visible parts.
    const std::vector<std::shared_ptr<pf::Layer>> order = {
        layer->plusOutlineLayer(), layer->minusOutlineLayer(), layer->topLineOutlineLayer(),
        layer->bottomLineOutlineLayer(), layer->circleOutlineLayer(), layer->plusLayer(),
        layer->minusLayer(), layer->topLineLayer(), layer->bottomLineLayer(), layer->circleLayer()};
    // The size is asserted first because the loop below indexes the sublayers by the length of the
    // expected list.
    ASSERT_EQ(layer->sublayers().size(), order.size());
    // Later sublayers are drawn over earlier ones. An outline placed after a visible part could
    // darken a neighbour that it overlaps.
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(layer->sublayers()[i], order[i]) << i;
    EXPECT_EQ(layer->circleLayer()->lineWidth(), 1);
    // A stroke is centred on its path, so an outline of 2 under a line of 1 shows half a point on
    // each side.
    EXPECT_EQ(layer->circleOutlineLayer()->lineWidth(), 2);
    EXPECT_EQ(layer->plusOutlineLayer()->lineWidth(), 3);
    EXPECT_EQ(layer->circleOutlineLayer()->strokeColor(), pf::Color::black().withAlpha(0.25));
}

TEST(QVCameraZoomLayerTest, PointsMapToValuesAndTheHitAreaIsWiderThanTheLayer) {
    auto layer = QVCameraZoomLayer::make();
    layer->setFrame(pf::Rect{pf::Point{0, 0}, QVCameraZoomLayer::intrinsicSize()});
    layer->layoutSublayers();
    // The value is (276 - y) / 250: y = 151 gives 125 / 250 = 0.5. The mapping does not clamp, so
    // y = 1 gives 1.1 and y = 301 gives -0.1; keeping the zoom in range is left to whoever
    // receives the value.
    const std::pair<double, double> values[] = {{276, 0}, {26, 1}, {1, 1.1}, {151, 0.5}, {301, -0.1}};
    for (const auto& [y, v] : values) {
        EXPECT_NEAR(layer->sliderValueFromPoint({6, y}), v, 1e-12) << y;
        // The circle is compared for values on the track alone, because it does not leave the
        // track for the others.
        if (v >= 0 && v <= 1) {
            layer->setSliderValue(v);
            EXPECT_NEAR(layer->circleLayer()->position().y, y - 5, 1e-9) << "the circle sits 5 points above the touch";
        }
    }
    struct Hit {
        double x, y;
        bool inside;
    };
    // The pairs close in on the border from both sides. Across, a touch 19 points outside the
    // layer still counts and one 24 points outside does not. Along the track, 49 points past an
    // end counts and 51 does not.
    const Hit hits[] = {{6, 146, true},  {-19, 146, true}, {31, 146, true},  {-26, 146, false}, {36, 146, false},
                        {6, -49, true},  {6, 341, true},   {6, -51, false},  {6, 343, false}};
    for (const Hit& h : hits) EXPECT_EQ(layer->containsPoint({h.x, h.y}), h.inside) << h.x << ", " << h.y;
}

// Keeps the reported values in the order they arrive, so a test can check both the last one and
// the direction of the whole drag. It does not set the value back on the view.
class SliderLog : public QVCameraViewDelegate {
public:
    void cameraViewDidChangeZoomTo(QVCameraView&, double value) override { values.push_back(value); }
    std::vector<double> values;
};

class CameraViewTest : public qvtest::UITest {
protected:
    void SetUp() override {
        window->makeKeyAndVisible();
        // A plain view fills the window beneath the camera view. Hit testing then shows whether a
        // touch is taken by the camera view or falls through to this one.
        behind = pf::View::make(window->bounds());
        window->addSubview(behind);
        view = QVCameraView::make(window->bounds());
        view->setDelegate(log);
        window->addSubview(view);
        // The widget area is set off from the window's origin, so window and widget coordinates
        // differ by 40 points and mixing them up shows.
        view->widgetView()->setFrame(pf::Rect::make(0, 40, 375, 500));
        window->layoutIfNeeded();
        runLoop();
    }
    // One finger from `from` to `to` in `steps` moves, then up.
    void drag(pf::Point from, pf::Point to, int steps) {
        touches.touchDown(1, from);
        runLoop();
        // Starting at 1 makes the last t exactly 1, so the final move lands on the end point. With
        // 8 steps from y = 276 to y = 26 each move covers 31.25 points, or 0.125 of the slider.
        for (int i = 1; i <= steps; ++i) {
            const double t = double(i) / steps;
            touches.touchMove(1, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
            advance(0.016);
        }
        touches.touchUp(1);
        runLoop();
    }
    // A point of the zoom layer's own space in window coordinates.
    pf::Point inWindow(pf::Point p) const {
        // The layer conversion takes the slider's position and rotation into account, so the same
        // layer point stays on the slider after a turn. The second step goes from the view to the
        // window.
        const pf::Point inView = view->layer()->convertPointFrom(p, view->zoomLayer().get());
        return view->convertPointToView(inView, nullptr);
    }

    std::shared_ptr<pf::Window> window = pf::Window::make();
    // Initialized from the window, which must therefore stay declared above it.
    pf::TouchSynthesizer touches{window};
    std::shared_ptr<SliderLog> log = std::make_shared<SliderLog>();
    std::shared_ptr<pf::View> behind;
    std::shared_ptr<QVCameraView> view;
};

TEST_F(CameraViewTest, SliderSitsAtTheEdgeTheIconAngleNamesAndTurnsWithIt) {
    EXPECT_TRUE(view->zoomEnabled());
    EXPECT_EQ(view->zoomSliderValue(), 0);
    const double q = std::numbers::pi / 2;
    struct Case {
        double angle;
        pf::Point position;
    };
    const pf::Rect r = view->widgetView()->bounds();
    // The angle picks the edge by its nearest quarter turn: 0 is right, a quarter is bottom, a
    // half is left, and minus a quarter or three quarters is top. The last two cases lie on either
    // side of the switch: 0.49 of a quarter still counts as 0, while -0.51 already goes to the
    // top.
    const Case cases[] = {
        {0, {r.maxX() - 23, r.midY()}},
        {q, {r.midX(), r.maxY() - 23}},
        {2 * q, {r.minX() + 23, r.midY()}},
        {-q, {r.midX(), r.minY() + 23}},
        {3 * q, {r.midX(), r.minY() + 23}},
        {q * 0.49, {r.maxX() - 23, r.midY()}},
        {-q * 0.51, {r.midX(), r.minY() + 23}},
    };
    for (const Case& c : cases) {
        view->setIconCorrectionAngle(c.angle);
        EXPECT_DOUBLE_EQ(view->zoomLayerCorrectionAngle(), c.angle) << "phone screens add nothing";
        window->layoutIfNeeded();
        EXPECT_NEAR(view->zoomLayer()->position().x, c.position.x, 1e-9) << c.angle;
        EXPECT_NEAR(view->zoomLayer()->position().y, c.position.y, 1e-9) << c.angle;
        // The rotation follows the exact angle, not the rounded one: at 0.49 of a quarter the
        // slider stays at the right edge but is tilted by that much.
        const pf::AffineTransform turn = pf::AffineTransform::makeRotation(c.angle);
        const pf::AffineTransform t = view->zoomLayer()->transform();
        EXPECT_NEAR(t.a, turn.a, 1e-12);
        EXPECT_NEAR(t.b, turn.b, 1e-12);
    }
}

TEST_F(CameraViewTest, SliderValueIsShownClampedAndKeptAsGiven) {
    // The getter returns what was set, and the layer gets the value limited to 0 to 1: after 1.1
    // the view says 1.1 while the circle stands at 1.
    const std::pair<double, double> values[] = {{1.1, 1}, {-0.3, 0}, {0, 0}, {0.25, 0.25}, {1, 1}};
    for (const auto& [given, shown] : values) {
        view->setZoomSliderValue(given);
        EXPECT_DOUBLE_EQ(view->zoomSliderValue(), given);
        EXPECT_DOUBLE_EQ(view->zoomLayer()->sliderValue(), shown);
    }
}

TEST_F(CameraViewTest, DragOnTheSliderReportsValuesAndOtherTouchesPassThrough) {
    // Touches beside the slider reach the view behind.
    const pf::Point beside = inWindow({6 - 30, 146});
    EXPECT_EQ(window->hitTest(beside, nullptr), behind);
    EXPECT_EQ(window->hitTest(inWindow({6, 146}), nullptr), view);

    drag(inWindow({6, 276}), inWindow({6, 26}), 8);
    runLoop();
    // A pan needs some movement before it begins, so the first moves may go unreported and the
    // exact number of values is left open. Two are needed for the comparison of neighbours below.
    ASSERT_GE(log->values.size(), 2u);
    EXPECT_NEAR(log->values.back(), 1.0, 1e-6);
    // The finger moves steadily towards the plus, so no value may be lower than the one before it.
    for (std::size_t i = 1; i < log->values.size(); ++i) EXPECT_GE(log->values[i], log->values[i - 1]);
    EXPECT_EQ(view->zoomSliderValue(), 0) << "the view never moves the circle itself";

    log->values.clear();
    // A touch that starts outside the margin belongs to the view behind from the start, so its
    // movement reports nothing.
    drag(beside, pf::Point{beside.x, beside.y - 100}, 5);
    runLoop();
    EXPECT_TRUE(log->values.empty());

    // Turned by a quarter, a drag towards the plus still raises the value.
    view->setIconCorrectionAngle(-std::numbers::pi / 2);
    // The slider has moved to another edge. Without this layout pass inWindow() would convert
    // through its old place.
    window->layoutIfNeeded();
    log->values.clear();
    drag(inWindow({6, 200}), inWindow({6, 100}), 5);
    runLoop();
    ASSERT_FALSE(log->values.empty());
    // The same mapping as for the upright layer: 292 - 16 is 276, and (276 - 100) / 250 = 0.704.
    EXPECT_NEAR(log->values.back(), (292 - 16 - 100) / 250.0, 1e-6);
}

// The slider as drawn: on a black background its white track runs between the plus and the minus
// sign and never past them, whatever the position, so at 1x (the bottom end) the track ends at the
// minus sign as it does at mid-zoom.
TEST_F(CameraViewTest, DrawnTrackStaysBetweenThePlusAndTheMinusAtEveryPosition) {
    // Black behind the slider makes brightness in the rendered image stand for the slider's white
    // parts.
    behind->setBackgroundColor(pf::Color::black());
    for (double v : {0.0, 0.5, 1.0}) {
        SCOPED_TRACE(v);
        view->setZoomSliderValue(v);
        window->layoutIfNeeded();
        runLoop();
        auto shot = window->renderImage();
        ASSERT_TRUE(shot.ok());
        const cv::Mat& rgba = (*shot)->mat();
        // Pixels per point. Image rows and columns are divided by it, or points multiplied by it,
        // before the two are compared.
        const double scale = rgba.cols / window->bounds().width();
        // The zoom layer's centre and its column in the window.
        const pf::Point centre = inWindow({6, 146});
        // A single pixel column through the slider's centre crosses both signs, both lines and the
        // circle, so scanning it is enough to find where the drawing starts and ends.
        const int x = int(std::lround(centre.x * scale));
        int top = -1, bottom = -1;
        for (int y = 0; y < rgba.rows; ++y) {
            const cv::Vec4b p = rgba.at<cv::Vec4b>(y, x);
            if (p[0] > 128 && p[1] > 128 && p[2] > 128) {
                if (top < 0) top = y;
                bottom = y;
            }
        }
        ASSERT_GE(top, 0) << "the slider is drawn";
        // The plus's upper end lies 151 points above the centre, the minus 145 below it.
        EXPECT_NEAR(top / scale, centre.y - 151, 2) << "the drawing starts at the plus sign";
        EXPECT_LE(bottom / scale, centre.y + 146 + 1) << "nothing is drawn below the minus sign";
        EXPECT_GE(bottom / scale, centre.y + 145 - 1) << "the minus sign is drawn";
        // Not even a faint trace of the track beyond the signs (a stretched line's soft ends).
        int faintTop = -1, faintBottom = -1;
        for (int y = 0; y < rgba.rows; ++y) {
            const cv::Vec4b p = rgba.at<cv::Vec4b>(y, x);
            // The first scan asks for solid white in three channels. This one takes the brightest
            // channel and a limit just above black, so it also finds half-transparent edge pixels
            // that the first would miss.
            if (std::max({p[0], p[1], p[2]}) > 6) {
                if (faintTop < 0) faintTop = y;
                faintBottom = y;
            }
        }
        EXPECT_GE(faintTop / scale, centre.y - 151 - 2) << "something is drawn above the plus sign";
        EXPECT_LE(faintBottom / scale, centre.y + 146 + 2) << "something is drawn below the minus sign";
        // The track itself: white over the span from its top end to its bottom end, but for the
        // circle's inside.
        const double circle = centre.y + 125 - 250 * v;
        int missing = 0;
        for (double y = centre.y - 124; y <= centre.y + 124; y += 1) {
            // The circle's edge lies 5.5 points from its centre; one more point leaves room for
            // soft pixels. At v = 0 this skips the samples from 119 to 124 below the centre.
            if (std::abs(y - circle) < 6.5) continue;
            const cv::Vec4b p = rgba.at<cv::Vec4b>(int(std::lround(y * scale)), x);
            if (!(p[0] > 128 && p[1] > 128 && p[2] > 128)) ++missing;
        }
        // Of up to 249 samples, two may fall short through rounding to pixels. A line that ended
        // early would miss more.
        EXPECT_LE(missing, 2) << "the track runs from the plus to the minus";
    }
}

TEST_F(CameraViewTest, DisabledSliderHidesAndIgnoresDragsButKeepsItsTouches) {
    view->setZoomEnabled(false);
    EXPECT_TRUE(view->zoomLayer()->isHidden());
    EXPECT_FALSE(view->panGestureRecognizer()->isEnabled());
    // A disabled slider still claims touches at its place. They do not fall through to the view
    // behind, where a drag might be taken for something else.
    EXPECT_EQ(window->hitTest(inWindow({6, 146}), nullptr), view);
    drag(inWindow({6, 276}), inWindow({6, 26}), 5);
    runLoop();
    EXPECT_TRUE(log->values.empty());
    view->setZoomEnabled(true);
    EXPECT_FALSE(view->zoomLayer()->isHidden());
    EXPECT_TRUE(view->panGestureRecognizer()->isEnabled());
}

TEST(QVCameraFocusViewTest, SquareAndPlusAreDrawnLineOverOutline) {
    auto focus = QVCameraFocusView::make(pf::Rect::make(0, 0, 66, 66));
    focus->setPlusLength(20);
    focus->setLineWidth(1);
    focus->setOutlineWidth(0.5);
    focus->setColor(pf::Color::white());
    focus->setOutlineColor(pf::Color::black().withAlpha(0.25));
    // The line's width plus the outline on both sides: 1 + 2 x 0.5 = 2.
    EXPECT_DOUBLE_EQ(focus->outlineStroke(), 2);
    // The square is inset by half the outline's stroke, 1 point, so the outer edge of the stroke
    // falls on the view's edge and is not cut off.
    EXPECT_EQ(focus->squareRect(), pf::Rect::make(1, 1, 64, 64));
    EXPECT_FALSE(focus->isOpaque());

    // The pixels start fully transparent, so an alpha above 0 afterwards means that something was
    // drawn there.
    cv::Mat pixels(66, 66, CV_8UC4, cv::Scalar(0, 0, 0, 0));
    auto context = pf::BitmapContext::withMat(pixels);
    ASSERT_TRUE(context.ok());
    focus->draw(**context, focus->bounds());
    (*context)->flush();
    // Takes x before y and swaps them for the matrix, which is addressed by row and then column.
    const auto at = [&](int x, int y) { return pixels.at<cv::Vec4b>(y, x); };
    // The square's line covers x in [0.5, 1.5]: the pixel column 1 straddles it half and half.
    EXPECT_GT(at(1, 20)[3], 100);
    EXPECT_GT(at(1, 20)[0], 100) << "white over the outline";
    EXPECT_EQ(at(5, 20)[3], 0) << "inside the frame, away from the plus";
    // The plus's lines straddle the pixel rows and columns 32 and 33 around the centre (33, 33).
    EXPECT_GT(at(33, 33)[0], 200) << "the plus crosses at the centre";
    EXPECT_GT(at(32, 32)[3], 200);
    // It runs from -10 to 10 around the centre, its outline to 10.5.
    EXPECT_GT(at(33 + 9, 33)[3], 100);
    EXPECT_EQ(at(33 + 12, 33)[3], 0);
    EXPECT_EQ(at(33, 33 - 12)[3], 0);
}

}  // namespace camera_view_tests
}  // namespace
