/*
 * Checks a drawer that copies a four-cornered region of a texture onto a four-cornered region of a
 * target. Expected pictures come from OpenCV's warp, flip and rotate, so the drawer is not
 * measured against itself. Scaling is compared with a tolerance under linear filtering, while
 * copies at the original size use nearest filtering and must match exactly. The corners of both
 * regions are paired by name, which is what lets one call mirror or turn the picture.
 */
#include "MVEngine/drawers/MVCropDrawer.h"

#include "MVEngine/gpu/MVArrayBuffer.h"
#include "MVKit/MVException.h"
#include "tests/MVEngine/drawers/DrawerTestSupport.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"

using namespace drawertest;
using namespace gputest;

namespace {

// The top corners have the smaller y, so rows count downwards as in a cv::Mat. Doubles are
// narrowed to float, which is exact for the whole numbers used here.
MVCropDrawerRect rectOf(double x, double y, double w, double h) {
    MVCropDrawerRect r;
    r.topLeft() = {float(x), float(y)};
    r.topRight() = {float(x + w), float(y)};
    r.bottomLeft() = {float(x), float(y + h)};
    r.bottomRight() = {float(x + w), float(y + h)};
    return r;
}

class MVCropDrawerTest : public GPUTest {
protected:
    std::shared_ptr<MVTexture> source(const cv::Mat& image, bool nearest) {
        auto texture = MVMMTexture::makeWithImage(image);
        // Nearest filtering lets a copy at the original size be compared bit for bit. Otherwise
        // the texture keeps the filters it was created with.
        if (nearest) {
            texture->setMinFilterInterpolation(MVTextureInterpolationNearest);
            texture->setMagFilterInterpolation(MVTextureInterpolationNearest);
        }
        return texture;
    }
};
INSTANTIATE_GPU_TEST(MVCropDrawerTest);

TEST_P(MVCropDrawerTest, CopiesTheWholeTextureScaledLikeOpenCVsAffineWarp) {
    const cv::Mat image = proctest::photoLikeImage({60, 40}, 6);
    auto drawer = MVCropDrawer::drawerWithTexture(source(image, false));
    Target target({150, 90});
    drawer->drawRect(rectOf(0, 0, 150, 90), target.fbo, rectOf(0, 0, 60, 40));
    // Pixel centres at +0.5 on both sides.
    const double sx = 150.0 / 60, sy = 90.0 / 40;
    // With sx = 2.5 the offset is 0.75, so the centre of source column 0 lands on 0.75 in the
    // target. Target column 0 then reads source position -0.3, which is why the border is
    // replicated. Leaving out the half-pixel terms would shift the whole reference.
    const cv::Mat map = (cv::Mat_<double>(2, 3) << sx, 0, 0.5 * sx - 0.5, 0, sy, 0.5 * sy - 0.5);
    cv::Mat reference;
    cv::warpAffine(image, reference, map, target.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    EXPECT_LE(maximalDifference(target.image(), reference), 4);
    EXPECT_EQ(drawer->arrayBuffer()->size(), 96u);
}

TEST_P(MVCropDrawerTest, HandsEveryTargetCornerTheSourceCornerOfItsNameSoTurnsAndMirrorsCopy) {
    const cv::Mat image = proctest::photoLikeImage({32, 20}, 8);
    auto drawer = MVCropDrawer::drawerWithTexture(source(image, true));
    const MVCropDrawerRect whole = rectOf(0, 0, 32, 20);
    struct Case {
        const char* name;
        MVCropDrawerRect source;
        cv::Size size;
        cv::Mat expected;
    };
    // The arguments say which source corner each target corner receives, counted as 0 top left, 1
    // top right, 2 bottom left, 3 bottom right. For the quarter turn (2, 0, 3, 1) the target's top
    // left takes the source's bottom left and its top right takes the source's top left.
    auto permuted = [&](int tl, int tr, int bl, int br) {
        MVCropDrawerRect r;
        r.corners = {whole.corners[tl], whole.corners[tr], whole.corners[bl], whole.corners[br]};
        return r;
    };
    cv::Mat mirrored, upsideDown, turned;
    cv::flip(image, mirrored, 1);
    cv::flip(image, upsideDown, 0);
    // The top-left corner of the copy shows the source's bottom-left: a clockwise quarter turn.
    cv::rotate(image, turned, cv::ROTATE_90_CLOCKWISE);
    const Case cases[] = {
        {"as it is", whole, {32, 20}, image},
        {"mirrored left to right (reversed winding)", permuted(1, 0, 3, 2), {32, 20}, mirrored},
        {"mirrored top to bottom", permuted(2, 3, 0, 1), {32, 20}, upsideDown},
        {"a quarter turn", permuted(2, 0, 3, 1), {20, 32}, turned},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Target target(c.size);
        drawer->drawRect(rectOf(0, 0, c.size.width, c.size.height), target.fbo, c.source);
        EXPECT_TRUE(sameImages(target.image(), c.expected));
    }
}

TEST_P(MVCropDrawerTest, DrawsUprightOnScreenAndNothingForACollapsedTarget) {
    const cv::Mat image = proctest::photoLikeImage({24, 16}, 3);
    auto drawer = MVCropDrawer::drawerWithTexture(source(image, true));
    Target target({24, 16});
    target.fbo->bindAndDrawOnScreen([&] {
        drawer->drawRectInFramebufferWithSize(rectOf(0, 0, 24, 16), {24, 16}, rectOf(0, 0, 24, 16));
    });
    EXPECT_TRUE(sameImages(target.pictureDrawnOnScreen(), image));
    // Drawing on screen must not leave culling or a changed winding behind in the shared context,
    // where later drawing would inherit it.
    EXPECT_FALSE(context->faceCullingEnabled());
    EXPECT_FALSE(context->clockwiseFrontFacingPolygons());

    Target empty({24, 16});
    MVCropDrawerRect point;
    // All four corners coincide, so the triangles have no area and produce no pixels. The call is
    // expected to go through without throwing.
    point.corners.fill({5, 5});
    drawer->drawRect(point, empty.fbo, rectOf(0, 0, 24, 16));
    EXPECT_EQ(countOf(empty.image().reshape(1)), 0);

    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([] { MVCropDrawer::drawerWithTexture(nullptr); }), "texture");
}

}  // namespace
