/*
 * Copies a quad of one texture onto a quad of another, or onto the bound framebuffer, and compares
 * the pixels with OpenCV's resize or warp. Quads are in continuous pixel coordinates, where the
 * first pixel's centre is at 0.5, while OpenCV puts it at 0, so the references carry half-pixel
 * shifts. Targets are cleared to a known colour before drawing, which lets the tests also prove
 * which pixels were left alone.
 */
#include "MVEngine/processors/filters/MVQuadCopyProcessor.h"

#include <opencv2/imgproc.hpp>

#include "MVEngine/drawers/MVQuadDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"

using namespace gputest;
using namespace proctest;

namespace {

// Callers pass exactly four corners, in order around the quad; corner i of the input quad goes to
// corner i of the output quad.
std::shared_ptr<MVQuad> quad(std::initializer_list<pf::Point> corners) {
    MVQuadCorners c;
    std::copy(corners.begin(), corners.end(), c.begin());
    return std::make_shared<MVQuad>(c);
}

std::shared_ptr<MVQuad> quadOfRect(double x, double y, double w, double h) {
    return MVQuad::quadFromRect(pf::Rect::make(x, y, w, h));
}

// OpenCV's perspective warp between the quads, with the half-pixel shifts between continuous
// coordinates and OpenCV's pixel-centre indexing.
cv::Mat warpedReference(const cv::Mat& source, const MVQuad& from, const MVQuad& to, cv::Size size) {
    std::vector<cv::Point2f> f, t;
    for (int i = 0; i < 4; ++i) {
        f.emplace_back(static_cast<float>(from.corners()[i].x), static_cast<float>(from.corners()[i].y));
        t.emplace_back(static_cast<float>(to.corners()[i].x), static_cast<float>(to.corners()[i].y));
    }
    // The matrices apply from right to left: 0.5 is added to turn an index into a continuous
    // position, the quads' transform maps it, and 0.5 is taken off again.
    cv::Mat shiftIn = (cv::Mat_<double>(3, 3) << 1, 0, 0.5, 0, 1, 0.5, 0, 0, 1);
    cv::Mat shiftOut = (cv::Mat_<double>(3, 3) << 1, 0, -0.5, 0, 1, -0.5, 0, 0, 1);
    cv::Mat warped;
    cv::warpPerspective(source, warped, shiftOut * cv::getPerspectiveTransform(f, t) * shiftIn, size, cv::INTER_LINEAR,
                        cv::BORDER_REPLICATE);
    return warped;
}

// Pixels whose centres lie at least one pixel inside the quad.
cv::Mat inside(const MVQuad& quad, cv::Size size) {
    std::vector<cv::Point> points;
    // The last argument of fillConvexPoly, 4, declares four fractional bits, so coordinates are
    // given in sixteenths of a pixel: the corner (40, 5) becomes (39.5 · 16, 4.5 · 16) = (632,
    // 72).
    for (pf::Point p : quad.corners()) points.emplace_back(cvRound((p.x - 0.5) * 16), cvRound((p.y - 0.5) * 16));
    cv::Mat mask(size, CV_8U, cv::Scalar(0));
    cv::fillConvexPoly(mask, points, cv::Scalar(255), cv::LINE_8, 4);
    // An empty kernel means 3 × 3, so one layer of pixels is peeled off. The zero border makes
    // pixels at the image's edge go as well.
    cv::erode(mask, mask, cv::Mat(), {-1, -1}, 1, cv::BORDER_CONSTANT, cv::Scalar(0));
    return mask;
}

Difference differenceInside(const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask) {
    // Pixels outside the mask are zero in both copies and so cannot raise the maximum.
    cv::Mat maskedA = cv::Mat::zeros(a.size(), a.type()), maskedB = cv::Mat::zeros(b.size(), b.type());
    a.copyTo(maskedA, mask);
    b.copyTo(maskedB, mask);
    return difference(maskedA, maskedB);
}

class MVQuadCopyProcessorTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVQuadCopyProcessorTest);

TEST_P(MVQuadCopyProcessorTest, CopiesTheWholeInputByDefaultAsALinearResize) {
    const cv::Mat image = photoLikeImage({120, 90}, 61);
    auto input = MVMMTexture::makeWithImage(image);
    auto output = rgbaTexture({173, 61});
    MVQuadCopyProcessor processor(input, output);
    // Without quads being set, each covers its whole texture. The output is wider but lower than
    // the input, so one run both enlarges and shrinks.
    EXPECT_TRUE(processor.inputQuad()->isEqual(*quadOfRect(0, 0, 120, 90)));
    EXPECT_TRUE(processor.outputQuad()->isEqual(*quadOfRect(0, 0, 173, 61)));
    processor.process();
    cv::Mat expected;
    cv::resize(image, expected, {173, 61}, 0, 0, cv::INTER_LINEAR);
    Difference d = difference(output->image(), expected);
    EXPECT_LE(d.max, 2) << d;
}

TEST_P(MVQuadCopyProcessorTest, MapsQuadOntoQuadInPerspectiveAndLeavesTheRestAlone) {
    const cv::Mat image = photoLikeImage({150, 100}, 67);
    auto input = MVMMTexture::makeWithImage(image);
    auto output = rgbaTexture({160, 120});
    MVFbo::fboWithTexture(output)->clearWithColor({0, 1, 0, 1});
    MVQuadCopyProcessor processor(input, output);
    auto from = quad({{20, 10}, {130, 25}, {140, 95}, {5, 80}});
    auto to = quad({{40, 5}, {150, 20}, {120, 110}, {10, 100}});
    processor.setInputQuad(from);
    // One quad goes in through its setter and the other through its key, so both routes are
    // exercised.
    ASSERT_TRUE(processor.setValueForKey(pf::Value(std::static_pointer_cast<pf::Object>(to)), "outputQuad"));
    processor.process();
    const cv::Mat drawn = output->image();
    Difference d = differenceInside(drawn, warpedReference(image, *from, *to, {160, 120}), inside(*to, {160, 120}));
    EXPECT_LE(d.max, 6) << d;
    EXPECT_LE(d.mean, 0.2) << d;
    // Away from the target quad the output keeps its green.
    cv::Mat around;
    // The mask was shrunk by one pixel, so three dilations reach about two pixels past the quad's
    // edge and keep edge pixels out of the check.
    cv::dilate(inside(*to, {160, 120}), around, cv::Mat(), {-1, -1}, 3);
    cv::Mat green;
    cv::inRange(drawn, cv::Scalar(0, 255, 0, 255), cv::Scalar(0, 255, 0, 255), green);
    EXPECT_EQ(cv::countNonZero(~around & ~green), 0);
    // Keeps the check above from passing on an empty area: the quad covers 10550 of the 19200
    // pixels, leaving ample room around it.
    EXPECT_GT(cv::countNonZero(~around), 3000);
}

TEST_P(MVQuadCopyProcessorTest, ShowsAPartOfTheOutputInTheBoundFramebuffer) {
    // The corners of the part shown go to the framebuffer's corners.
    auto moved = MVQuadCopyProcessor::targetQuadFromQuad(quadOfRect(50, 0, 100, 50), {2, 2}, {-50, 0});
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->v0(), (pf::Point{0, 0}));
    EXPECT_EQ(moved->v2(), (pf::Point{200, 100}));
    // A null quad or a zero scale along either axis gives null instead of a quad.
    EXPECT_FALSE(MVQuadCopyProcessor::targetQuadFromQuad(nullptr, {2, 2}, {0, 0}));
    EXPECT_FALSE(MVQuadCopyProcessor::targetQuadFromQuad(quadOfRect(0, 0, 10, 10), {0, 1}, {0, 0}));

    const cv::Mat image = photoLikeImage({100, 50}, 71);
    auto input = MVMMTexture::makeWithImage(image);
    auto output = rgbaTexture({200, 100});
    MVFbo::fboWithTexture(output)->clearWithColor({0, 0, 0, 0});
    MVQuadCopyProcessor processor(input, output);
    auto screen = rgbaTexture({200, 100});
    auto fbo = MVFbo::fboWithTexture(screen);
    fbo->clearWithColor({0, 0, 0, 0});
    // Output pixels 50..150 × 0..50 (input pixels 25..75 × 0..25) fill the framebuffer.
    fbo->bindAndDraw([&] { processor.processToFramebufferWithSize({200, 100}, {50, 0, 100, 50}); });
    // Input to output doubles and output to screen doubles again, hence 4. Input x = 25 lands on
    // screen 0, so the continuous shift is −100; for pixel indices it is −100 + 4 · 0.5 − 0.5 =
    // −98.5, and 1.5 down the other axis.
    const cv::Mat magnification = (cv::Mat_<double>(2, 3) << 4, 0, -98.5, 0, 4, 1.5);
    cv::Mat expected;
    cv::warpAffine(image, expected, magnification, {200, 100}, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    Difference d = difference(screen->image(), expected);
    EXPECT_LE(d.max, 2) << d;
    // The output texture only lends its size and quad here; the drawing goes to the framebuffer.
    EXPECT_TRUE(sameImages(output->image(), cv::Mat::zeros(100, 200, CV_8UC4)));

    // An output rect without area shows nothing and does not fail.
    fbo->clearWithColor({0, 0, 0, 0});
    fbo->bindAndDraw([&] { processor.processToFramebufferWithSize({200, 100}, {50, 0, 0, 50}); });
    EXPECT_TRUE(sameImages(screen->image(), cv::Mat::zeros(100, 200, CV_8UC4)));
}

}  // namespace
