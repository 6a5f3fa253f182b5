// The canvas's reduced copy of large content and its partial redraws: content finer than a screen
// pixel shown without aliasing, the copy's levels following the rectangles redrawn, and changes
// declared for a part of the content redrawing only that part.

#include "MVEngine/view/MVView.h"

#include <opencv2/imgproc.hpp>
#include <vector>

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/gpu/MVRenderState.h"
#include "tests/MVEngine/view/MVViewTestSupport.h"

using namespace viewtest;

namespace {

using pf::Rect;

// Vertical stripes two pixels dark and one light, finer than a screen pixel at the fit.
cv::Mat stripes(cv::Size size) {
    cv::Mat image(size, CV_8UC4, cv::Scalar(30, 30, 30, 255));
    for (int x = 2; x < size.width; x += 3) image.col(x).setTo(cv::Scalar(230, 230, 230, 255));
    return image;
}

TEST_F(MVViewTest, LargeContentIsShownWithoutAliasingAndFollowsItsUpdates) {
    const cv::Mat content = stripes({4000, 3000});
    setUpCanvas(content);
    const double zoom = 750.0 / 4000;
    EXPECT_NEAR(canvas->zoomScale(), zoom, 1e-12);
    const double margin = (1334 - 3000 * zoom) / 2;
    const cv::Rect inside(8, int(std::ceil(margin)) + 8, 750 - 16, int(3000 * zoom) - 17);
    auto deviation = [](const cv::Mat& rgba) {
        cv::Mat grey, mean, stddev;
        cv::cvtColor(rgba, grey, cv::COLOR_RGBA2GRAY);
        cv::meanStdDev(grey, mean, stddev);
        return stddev.at<double>(0);
    };
    cv::Mat area;
    cv::resize(content, area, {750, int(std::round(3000 * zoom))}, 0, 0, cv::INTER_AREA);
    const double reference = deviation(area(cv::Rect(8, 8, inside.width, inside.height)));
    const double shown = deviation(screenshot("canvas_stripes_fit")(inside));
    EXPECT_LE(shown, 1.5 * reference) << "area average " << reference;
    const double mean = cv::mean(screenshot("canvas_stripes_fit")(inside))[0];
    EXPECT_NEAR(mean, (2 * 30 + 230) / 3.0, 4) << "the copy keeps the content's mean";

    // Redrawn content shows at the next frame.
    draw->paint = paintRed;
    canvas->setNeedsDisplayContentInRect({1000, 1000, 1000, 1000});
    frame();
    EXPECT_EQ(qvtest::pixel(**window->renderImage(), int(1500 * zoom), int(margin + 1500 * zoom)),
              cv::Vec4b(255, 0, 0, 255));
}

void paintGreenDirectly(const std::shared_ptr<MVTexture>& texture, const cv::Rect2d& rect) {
    auto green = MVMMTexture::makeWithImage(solid({1, 1}, {0, 255, 0, 255}));
    MVRectDrawer::drawerWithSourceTexture(green)->drawRect(rect, MVFbo::fboWithTexture(texture), {0, 0, 1, 1});
}

// The largest difference of any channel between two screenshots inside a mask (all when empty).
double largestDifference(const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask = {}) {
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    cv::Mat channelMask(difference.size(), CV_8UC4, cv::Scalar::all(255));
    if (!mask.empty()) cv::merge(std::vector<cv::Mat>(4, mask), channelMask);
    double largest = 0;
    cv::minMaxLoc(difference.reshape(1), nullptr, &largest, nullptr, nullptr, channelMask.reshape(1));
    return largest;
}

TEST_F(MVViewTest, TheReducedCopyFollowsRedrawnRectanglesAndRedrawsAllAfterOtherChanges) {
    const cv::Mat content = stripes({4000, 3000});
    setUpCanvas(content);
    const double zoom = 750.0 / 4000;
    const double margin = (1334 - 3000 * zoom) / 2;
    auto onScreen = [&](cv::Point2d p) { return cv::Point(int(p.x * zoom), int(margin + p.y * zoom)); };
    const cv::Mat before = screenshot("canvas_copy_before");

    // A small redrawn rectangle at odd content pixels.
    draw->paint = paintRed;
    const cv::Rect2d painted(1201, 1003, 64, 64);
    canvas->setNeedsDisplayContentInRect(painted);
    frame();
    const cv::Mat partial = screenshot("canvas_copy_rect");
    const cv::Point centre = onScreen({1233, 1035});
    EXPECT_EQ(qvtest::pixel(**window->renderImage(), centre.x, centre.y), cv::Vec4b(255, 0, 0, 255));
    EXPECT_LE(largestDifference(partial, drawnInFull("canvas_copy_rect_full")), 1);
    // Away from the rectangle (its screen footprint grown by four pixels) nothing moved.
    cv::Mat far(partial.size(), CV_8U, cv::Scalar(255));
    const cv::Point corner = onScreen(painted.tl()), end = onScreen(painted.br());
    cv::rectangle(far, cv::Rect(corner - cv::Point(4, 4), end + cv::Point(5, 5)), cv::Scalar(0), cv::FILLED);
    EXPECT_EQ(largestDifference(partial, before, far), 0);

    // Rectangles redrawn while the copy is not shown are followed once it is again.
    canvas->navigationView()->zoomToRect({2000, 2000, 750, 1334}, false);
    frame();
    canvas->setNeedsDisplayContentInRect({3001, 401, 40, 30});
    frame();
    canvas->setNeedsDisplayContentInRect({199, 2601, 30, 20});
    frame();
    canvas->navigationView()->navigateToDefaultState();
    frame();
    ASSERT_NEAR(canvas->zoomScale(), zoom, 1e-12);
    const cv::Mat followed = screenshot("canvas_copy_rects_later");
    for (const cv::Point2d p : {cv::Point2d(3021, 416), cv::Point2d(214, 2611)})
        EXPECT_EQ(qvtest::pixel(**window->renderImage(), onScreen(p).x, onScreen(p).y), cv::Vec4b(255, 0, 0, 255));
    EXPECT_LE(largestDifference(followed, drawnInFull("canvas_copy_rects_later_full")), 1);

    // The same, with the content also changed outside any rectangle before the copy is shown.
    canvas->navigationView()->zoomToRect({2000, 2000, 750, 1334}, false);
    frame();
    canvas->setNeedsDisplayContentInRect({2201, 1801, 40, 30});
    frame();
    paintGreenDirectly(canvas->contentTexture(), {3401, 1201, 100, 100});
    canvas->navigationView()->navigateToDefaultState();
    frame();
    const cv::Point directly = onScreen({3451, 1251});
    EXPECT_EQ(qvtest::pixel(**window->renderImage(), directly.x, directly.y), cv::Vec4b(0, 255, 0, 255));

    // The content changed outside any redrawn rectangle, then a rectangle is redrawn: the copy
    // shows both changes.
    paintGreenDirectly(canvas->contentTexture(), {2601, 2201, 100, 100});
    canvas->setNeedsDisplayContentInRect({401, 401, 40, 40});
    frame();
    const cv::Point green = onScreen({2651, 2251});
    EXPECT_EQ(qvtest::pixel(**window->renderImage(), green.x, green.y), cv::Vec4b(0, 255, 0, 255));
    // And without any redrawn rectangle at all.
    paintGreenDirectly(canvas->contentTexture(), {601, 2501, 100, 100});
    canvas->setNeedsDisplay();
    frame();
    const cv::Point alsoGreen = onScreen({651, 2551});
    EXPECT_EQ(qvtest::pixel(**window->renderImage(), alsoGreen.x, alsoGreen.y), cv::Vec4b(0, 255, 0, 255));
    EXPECT_LE(largestDifference(screenshot("canvas_copy_other_changes"), drawnInFull("canvas_copy_other_full")), 1);
}

// A frame asked for by content rectangles alone redraws only the part of the screen that shows
// them: a mark left in the view's framebuffer elsewhere survives it, and every other pixel is what
// a whole frame draws, magnified or through the reduced copy. Any other request redraws it all.
TEST_F(MVViewTest, ContentRectanglesRedrawOnlyTheirPartOfTheFrame) {
    struct Case {
        const char* name;
        cv::Mat content;
        cv::Rect2d painted;
    };
    const Case cases[] = {
        {"magnified", photo, {101.5, 83, 37, 21}},
        {"reduced copy", stripes({4000, 3000}), {1201, 1003, 301, 64}},
    };
    // Bottom left on screen, over the background.
    const cv::Rect mark(0, 1334 - 40, 40, 40);
    auto leaveMark = [&] {
        canvas->eaglView()->framebuffer()->bindAndDraw([] {
            MVRenderState::replace().withScissorBox({0, 0, 40, 40}).executeInScope([] {
                MVGLContext::currentContext()->clearWithColor({1, 0, 1, 1});
            });
        });
    };
    const cv::Vec4b magenta(255, 0, 255, 255), background(0, 0, 128, 255);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        draw->paint = nullptr;
        setUpCanvas(c.content);
        draw->paint = paintRed;
        leaveMark();
        canvas->setNeedsDisplayContentInRect(c.painted);
        frame();
        const cv::Mat partial = screenshot("canvas_partial_frame");
        EXPECT_EQ(qvtest::pixel(**window->renderImage(), 20, 1314), magenta) << "the rest of the frame is kept";
        canvas->setNeedsDisplay();
        frame();
        const cv::Mat full = screenshot("canvas_partial_frame_full");
        EXPECT_EQ(qvtest::pixel(**window->renderImage(), 20, 1314), background);
        cv::Mat unmarked(partial.size(), CV_8U, cv::Scalar(255));
        unmarked(mark).setTo(0);
        EXPECT_EQ(largestDifference(partial, full, unmarked), 0);
        const double zoom = canvas->zoomScale();
        const double margin = (1334 - c.content.rows * zoom) / 2;
        const cv::Point2d centre = (c.painted.tl() + c.painted.br()) * 0.5;
        EXPECT_EQ(qvtest::pixel(**window->renderImage(), int(centre.x * zoom), int(margin + centre.y * zoom)),
                  cv::Vec4b(255, 0, 0, 255));

        // After a move of the content, or a request of the whole frame, all of it is drawn.
        canvas->navigationView()->zoomToRect({0, 0, c.content.cols / 2.0, c.content.rows / 2.0}, false);
        frame();
        leaveMark();
        canvas->setNeedsDisplayContentInRect(c.painted);
        canvas->navigationView()->navigateToDefaultState();
        frame();
        EXPECT_EQ(qvtest::pixel(**window->renderImage(), 20, 1314), background) << "navigated";
        leaveMark();
        canvas->setNeedsDisplayContentInRect(c.painted);
        canvas->setNeedsDisplayContent();
        frame();
        EXPECT_EQ(qvtest::pixel(**window->renderImage(), 20, 1314), background) << "the whole content";
        canvas->removeFromSuperview();
    }
}

// The owner of the content texture draws into it itself (as a painter does) and declares where:
// the next frame redraws only the part of the screen that shows it, and equals a frame drawn in
// full from a fresh texture of the same pixels, magnified and through the reduced copy. The draw
// delegate is not asked to redraw. A change the view saw undeclared is still drawn in full.
TEST_F(MVViewTest, DeclaredChangesOfTheContentRedrawOnlyTheirPartAndEqualAFullRedraw) {
    struct Case {
        const char* name;
        cv::Mat content;
        // Two patches drawn into the content; their union is declared.
        cv::Rect2d first, second;
        // Drawn undeclared while the copy is not shown, then a declared patch.
        cv::Rect2d undeclared, declaredLater;
    };
    const Case cases[] = {
        {"magnified", photo, {101.5, 83, 37, 21}, {121, 95.25, 30, 30}, {301, 201, 40, 40}, {21, 31, 20, 20}},
        {"reduced copy",
         stripes({4000, 3000}),
         {1201, 1003, 205, 205},
         {1333, 1101, 205, 205},
         {3001, 2201, 300, 300},
         {401, 2401, 200, 200}},
    };
    auto patch = MVMMTexture::makeWithImage(proctest::photoLikeImage({32, 32}, 5));
    auto drawPatch = [&](const cv::Rect2d& rect) {
        MVRectDrawer::drawerWithSourceTexture(patch)->drawRect(rect, MVFbo::fboWithTexture(texture), {0, 0, 1, 1});
    };
    const cv::Rect mark(0, 1334 - 40, 40, 40);
    auto leaveMark = [&] {
        canvas->eaglView()->framebuffer()->bindAndDraw([] {
            MVRenderState::replace().withScissorBox({0, 0, 40, 40}).executeInScope([] {
                MVGLContext::currentContext()->clearWithColor({1, 0, 1, 1});
            });
        });
    };
    const cv::Vec4b magenta(255, 0, 255, 255);
    cv::Mat unmarked(1334, 750, CV_8U, cv::Scalar(255));
    unmarked(mark).setTo(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        draw->paint = nullptr;
        setUpCanvas(c.content);
        const cv::Mat before = screenshot("canvas_declared_before");
        draw->updates.clear();
        leaveMark();
        drawPatch(c.first);
        drawPatch(c.second);
        canvas->contentDidChangeInRect(c.first | c.second);
        frame();
        const cv::Mat partial = screenshot("canvas_declared_partial");
        EXPECT_TRUE(draw->updates.empty()) << "the delegate is not asked to redraw what the owner drew";
        EXPECT_EQ(qvtest::pixel(**window->renderImage(), 20, 1314), magenta) << "the rest of the frame is kept";
        EXPECT_GT(largestDifference(partial, before, unmarked), 20) << "the patches show";
        EXPECT_EQ(largestDifference(partial, drawnInFull("canvas_declared_full"), unmarked), 0);

        // Drawn undeclared while the copy is not shown and seen by a frame, then a declared
        // change: back at the fit the undeclared one shows as well.
        canvas->navigationView()->zoomToRect({0, 0, 375, 667}, false);
        frame();
        drawPatch(c.undeclared);
        canvas->setNeedsDisplay();
        frame();
        drawPatch(c.declaredLater);
        canvas->contentDidChangeInRect(c.declaredLater);
        canvas->navigationView()->navigateToDefaultState();
        frame();
        const cv::Mat later = screenshot("canvas_declared_later");
        EXPECT_EQ(largestDifference(later, drawnInFull("canvas_declared_full")), 0);
        canvas->removeFromSuperview();
    }
}

// The reduced copy shown at the fit is close to OpenCV's area average of the content, and each
// level follows the changes declared while another is shown (the first between half and full
// size, the deeper ones at the fit): every screen equals a whole frame drawn afresh.
TEST_F(MVViewTest, TheReducedCopyAtTheFitIsAnAreaAverageAndEachLevelFollowsChangesMadeWhileAnotherIsShown) {
    // A photo under a fine lattice (a light texel in three along each axis, finer than a screen
    // pixel at the fit), which a reduction that skips or underweighs texels shows as beats.
    cv::Mat lattice = stripes({4000, 3000});
    lattice = cv::max(lattice, stripes({3000, 4000}).t());
    cv::Mat content;
    cv::addWeighted(proctest::photoLikeImage({4000, 3000}, 9), 0.5, lattice, 0.5, 0, content);
    setUpCanvas(content);
    const double fit = 750.0 / 4000;
    ASSERT_NEAR(canvas->zoomScale(), fit, 1e-12);
    // Content (x0, y0) at the top left of the screen at 0.6: the first level is shown.
    const cv::Point2d corner(1500, 600);
    const double half = 0.6;
    auto zoomToFirstLevel = [&] {
        canvas->navigationView()->zoomToRect({corner.x, corner.y, 750 / half, 1334 / half}, false);
        frame();
        ASSERT_NEAR(canvas->zoomScale(), half, 1e-9);
    };
    // The area average of the content at the fit, placed as the view places the content.
    const double margin = (1334 - 3000 * fit) / 2;
    cv::Mat area, difference;
    cv::resize(content, area, {}, fit, fit, cv::INTER_AREA);
    cv::absdiff(screenshot("canvas_levels_fit"), reference(area, 1, {0, 0}, {0, margin}, cv::INTER_LINEAR), difference);
    const cv::Scalar mean = cv::mean(difference, awayFromEdges({0, margin, 750, 3000 * fit}));
    // 1.4 here; taps that reach only the middle texels of a pixel's footprint give 2.3.
    EXPECT_LE((mean[0] + mean[1] + mean[2]) / 3, 1.8);

    // Declared at the fit, shown at 0.6; declared there, shown at the fit; and back.
    auto patch = MVMMTexture::makeWithImage(proctest::photoLikeImage({32, 32}, 5));
    auto drawDeclared = [&](const cv::Rect2d& rect) {
        MVRectDrawer::drawerWithSourceTexture(patch)->drawRect(rect, MVFbo::fboWithTexture(texture), {0, 0, 1, 1});
        canvas->contentDidChangeInRect(rect);
        frame();
    };
    const cv::Rect2d patches[] = {{1701, 803, 205, 205}, {2001, 1203, 301, 99}, {1601, 1501, 150, 150}};
    drawDeclared(patches[0]);
    zoomToFirstLevel();
    EXPECT_EQ(largestDifference(screenshot("canvas_levels_first_later"), drawnInFull("canvas_levels_first_full")), 0);
    drawDeclared(patches[1]);
    canvas->navigationView()->navigateToDefaultState();
    frame();
    EXPECT_EQ(largestDifference(screenshot("canvas_levels_fit_later"), drawnInFull("canvas_levels_fit_full")), 0);
    drawDeclared(patches[2]);
    zoomToFirstLevel();
    EXPECT_EQ(largestDifference(screenshot("canvas_levels_first_last"), drawnInFull("canvas_levels_first_last_full")),
              0);
}

// A change declared while a shallower level is shown reaches the deeper ones when they are shown:
// at the fit of a wide content the third level shows, at 0.2 the second.
TEST_F(MVViewTest, DeeperLevelsOfTheReducedCopyCatchUpWithChangesWhenShown) {
    setUpCanvas(stripes({8000, 1500}));
    const double fit = 750.0 / 8000;
    ASSERT_NEAR(canvas->zoomScale(), fit, 1e-12);
    canvas->navigationView()->zoomToRect({3000, 0, 3750, 1334 / 0.2}, false);
    frame();
    ASSERT_NEAR(canvas->zoomScale(), 0.2, 1e-9);
    const cv::Rect2d painted(4001, 601, 400, 300);
    paintGreenDirectly(texture, painted);
    canvas->contentDidChangeInRect(painted);
    frame();
    canvas->navigationView()->navigateToDefaultState();
    frame();
    const cv::Mat atFit = screenshot("canvas_deeper_levels_fit");
    const double margin = (1334 - 1500 * fit) / 2;
    EXPECT_EQ(qvtest::pixel(**window->renderImage(), int(4201 * fit), int(margin + 751 * fit)),
              cv::Vec4b(0, 255, 0, 255));
    EXPECT_EQ(largestDifference(atFit, drawnInFull("canvas_deeper_levels_fit_full")), 0);
}

}  // namespace
