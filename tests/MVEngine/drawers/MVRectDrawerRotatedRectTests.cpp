#include <opencv2/imgproc.hpp>

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVKit/MVRotatedRect.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"

using namespace gputest;

namespace {
// Its own namespace: the helpers below have common names, and builds may merge sources.
namespace mv_rect_drawer_rotated_rect_tests {

std::shared_ptr<const MVRotatedRect> rotated(double x, double y, double w, double h, double angle) {
    return MVRotatedRect::rect(pf::Rect::make(x, y, w, h), angle);
}

// OpenCV's affine warp taking the source's corners v0, v1 and v3 onto the target's, with the
// half-pixel shifts between continuous coordinates and OpenCV's pixel-centre indexing.
cv::Mat affineReference(const cv::Mat& source, const MVRotatedRect& from, const MVRotatedRect& to, cv::Size size) {
    auto point = [](pf::Point p) { return cv::Point2f(static_cast<float>(p.x - 0.5), static_cast<float>(p.y - 0.5)); };
    const cv::Point2f f[3] = {point(from.v0()), point(from.v1()), point(from.v3())};
    const cv::Point2f t[3] = {point(to.v0()), point(to.v1()), point(to.v3())};
    cv::Mat warped;
    cv::warpAffine(source, warped, cv::getAffineTransform(f, t), size, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return warped;
}

class MVRectDrawerRotatedRectTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVRectDrawerRotatedRectTest);

TEST_P(MVRectDrawerRotatedRectTest, PutsEverySourceCornerOnTheSameTargetCorner) {
    const cv::Mat image = proctest::photoLikeImage({120, 80}, 41);
    auto drawer = MVRectDrawer::drawerWithSourceTexture(MVMMTexture::makeWithImage(image));
    auto target = MVMMTexture::make({150, 150}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    auto fbo = MVFbo::fboWithTexture(target);
    struct Case {
        std::shared_ptr<const MVRotatedRect> from, to;
    };
    const Case cases[] = {
        {rotated(0, 0, 120, 80, 0), rotated(20, 30, 110, 90, 0.5)},
        {rotated(30, 10, 60, 50, -0.3), rotated(10, 20, 120, 100, 2.0)},
        {rotated(10, 10, 80, 60, 1.2), rotated(25, 25, 100, 100, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to->description());
        fbo->clearWithColor({0, 0, 0, 0});
        drawer->drawRotatedRect(c.to, fbo, c.from);
        const cv::Mat drawn = target->image();
        const cv::Mat expected = affineReference(image, *c.from, *c.to, {150, 150});
        // Compared where both rasterisers agree on coverage: centres well inside the target.
        cv::Mat inside(150, 150, CV_8U, cv::Scalar(0));
        std::vector<cv::Point> corners;
        for (pf::Point p : {c.to->v0(), c.to->v1(), c.to->v2(), c.to->v3()})
            corners.emplace_back(cvRound((p.x - 0.5) * 16), cvRound((p.y - 0.5) * 16));
        cv::fillConvexPoly(inside, corners, cv::Scalar(255), cv::LINE_8, 4);
        cv::erode(inside, inside, cv::Mat(), {-1, -1}, 1, cv::BORDER_CONSTANT, cv::Scalar(0));
        cv::Mat masked = cv::Mat::zeros(150, 150, CV_8UC4), maskedExpected = cv::Mat::zeros(150, 150, CV_8UC4);
        drawn.copyTo(masked, inside);
        expected.copyTo(maskedExpected, inside);
        proctest::Difference d = proctest::difference(masked, maskedExpected);
        EXPECT_LE(d.max, 6) << d;
        EXPECT_GT(cv::countNonZero(inside), 5000);
    }

    // Unturned, the rotated call draws what the plain one does.
    fbo->clearWithColor({0, 0, 0, 0});
    drawer->drawRotatedRect(rotated(5, 7, 100, 60, 0), fbo, rotated(10, 10, 50, 40, 0));
    const cv::Mat unturned = target->image();
    fbo->clearWithColor({0, 0, 0, 0});
    drawer->drawRect({5, 7, 100, 60}, fbo, {10, 10, 50, 40});
    EXPECT_TRUE(sameImages(unturned, target->image()));

    // Without a framebuffer nothing is drawn and nothing fails.
    drawer->drawRotatedRect(rotated(0, 0, 10, 10, 0), nullptr, rotated(0, 0, 10, 10, 0));
    EXPECT_THROW(drawer->drawRotatedRect(nullptr, fbo, rotated(0, 0, 10, 10, 0)), MVInvalidArgumentException);
}

}  // namespace mv_rect_drawer_rotated_rect_tests
}  // namespace
