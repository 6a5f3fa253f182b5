/*
 * Draws textured quads through the quad drawer and compares the resulting pixels with pictures
 * that OpenCV makes from the same corner lists. Each drawing test fills the fixture's framebuffer
 * through target(), builds a drawer over a source texture and reads the target texture back as an
 * image. Nearest sampling serves the exact copies, while projective mappings are held to small
 * tolerances inside an eroded mask and to zero outside a dilated one. The remaining checks cover
 * null and empty input, lists of unequal length, on-screen orientation, and uniforms and textures
 * passed on to the inner single drawer.
 */
#include "MVEngine/drawers/MVQuadDrawer.h"

#include <opencv2/imgproc.hpp>

#include "MVEngine/drawers/MVPassthroughShaderFsh.h"
#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/gpu/MVProgram.h"
#include "MVKit/MVQuad.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"

using namespace gputest;

namespace {

using Corners = std::array<cv::Point2d, 4>;

// Corner order is kept as given, since the drawer pairs source and target corners by index;
// reordering them turns or mirrors the picture.
std::shared_ptr<const MVQuad> quad(const Corners& c) {
    return std::make_shared<MVQuad>(MVQuadCorners{pf::Point{c[0].x, c[0].y}, pf::Point{c[1].x, c[1].y},
                                                  pf::Point{c[2].x, c[2].y}, pf::Point{c[3].x, c[3].y}});
}

// Corners run from (x, y) along the top edge and back along the bottom: (10, 10, 180, 130) gives
// (10, 10), (190, 10), (190, 140), (10, 140).
Corners cornersOfRect(double x, double y, double w, double h) {
    return {{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}};
}

// OpenCV's perspective warp of the same mapping. The drawer maps continuous pixel coordinates
// (pixel centres at +0.5); OpenCV indexes pixels by their centres, hence the half-pixel shifts
// on both sides of the homography.
cv::Mat warpedReference(const cv::Mat& source, const Corners& from, const Corners& to, cv::Size size) {
    // getPerspectiveTransform needs single-precision points, hence the narrowing from double.
    std::vector<cv::Point2f> f, t;
    for (int i = 0; i < 4; ++i) {
        f.emplace_back(static_cast<float>(from[i].x), static_cast<float>(from[i].y));
        t.emplace_back(static_cast<float>(to[i].x), static_cast<float>(to[i].y));
    }
    cv::Mat h = cv::getPerspectiveTransform(f, t);
    cv::Mat shiftIn = (cv::Mat_<double>(3, 3) << 1, 0, 0.5, 0, 1, 0.5, 0, 0, 1);
    cv::Mat shiftOut = (cv::Mat_<double>(3, 3) << 1, 0, -0.5, 0, 1, -0.5, 0, 0, 1);
    cv::Mat warped;
    // Read right to left, the product turns a source index into a continuous position, maps it,
    // and turns the result back into an index. Without WARP_INVERSE_MAP, OpenCV inverts this
    // source-to-target matrix itself. Replicating the border keeps black from blending into
    // samples at the source's edge.
    cv::warpPerspective(source, warped, shiftOut * h * shiftIn, size, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return warped;
}

// The pixels whose centres lie inside the quad by at least `margin` pixels (margin < 0: within
// -margin outside it), so that edge coverage, which the two rasterisers decide differently,
// stays out of the comparison.
cv::Mat quadMask(const Corners& corners, cv::Size size, int margin) {
    // Corners are passed in sixteenths of a pixel, so this must stay equal to 2 to the power of
    // the shift 4 given to fillConvexPoly. A corner at x = 30 becomes (30 - 0.5) * 16 = 472, which
    // is 29.5 in pixel indices.
    const int scale = 16;
    std::vector<cv::Point> points;
    for (const auto& c : corners) points.emplace_back(cvRound((c.x - 0.5) * scale), cvRound((c.y - 0.5) * scale));
    cv::Mat mask(size, CV_8U, cv::Scalar(0));
    cv::fillConvexPoly(mask, points, cv::Scalar(255), cv::LINE_8, 4);
    // Either sign of margin gives the same square: 1 and -1 both make it 3 × 3, reaching one pixel
    // each way. A margin of 0 leaves the mask as filled.
    cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, {2 * std::abs(margin) + 1, 2 * std::abs(margin) + 1});
    // The constant zero border makes everything beyond the image count as outside. With OpenCV's
    // default border, a quad touching the image's edge would keep its outermost pixels there.
    if (margin > 0) cv::erode(mask, mask, kernel, {-1, -1}, 1, cv::BORDER_CONSTANT, cv::Scalar(0));
    if (margin < 0) cv::dilate(mask, mask, kernel);
    return mask;
}

// Of all channels, over the mask.
double maximalMaskedDifference(const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask) {
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    double maximum = 0;
    // minMaxLoc takes a mask only for single-channel data, so the channels are laid side by side
    // and each mask value is repeated once per channel. For a 200 × 150 image of four channels,
    // both become 150 rows of 800 values. The mask must be continuous for its reshape into one
    // column.
    cv::minMaxLoc(difference.reshape(1), nullptr, &maximum, nullptr, nullptr,
                  cv::repeat(mask.reshape(1, mask.rows * mask.cols), 1, a.channels()).reshape(1, a.rows));
    return maximum;
}

// Averages over the masked pixels and then over the channels. Scalar entries beyond the image's
// channel count are zero, so adding all four is right for fewer channels too; an empty mask gives
// 0.
double meanDifference(const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask) {
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    const cv::Scalar means = cv::mean(difference, mask);
    return (means[0] + means[1] + means[2] + means[3]) / a.channels();
}

// The framebuffer is shared state: target() must run before a test draws into fbo, and a second
// call replaces it.
class MVQuadDrawerTest : public GPUTest {
protected:
    // Ask for nearest when the test expects exact texels; otherwise the texture keeps its default
    // filters, which the comparison with OpenCV's bilinear warp relies on.
    std::shared_ptr<MVTexture> source(const cv::Mat& pixels, bool nearest = false) {
        auto texture = MVMMTexture::makeWithImage(pixels);
        if (nearest) {
            texture->setMinFilterInterpolation(MVTextureInterpolationNearest);
            texture->setMagFilterInterpolation(MVTextureInterpolationNearest);
        }
        return texture;
    }
    // Returns the texture for reading back and keeps the framebuffer over it in fbo. Clearing to
    // zero lets later checks tell untouched pixels from drawn ones.
    std::shared_ptr<MVTexture> target(cv::Size size) {
        auto texture = MVMMTexture::make(size, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
        fbo = MVFbo::fboWithTexture(texture);
        fbo->clearWithColor({0, 0, 0, 0});
        return texture;
    }
    static std::shared_ptr<MVQuadDrawer> passthrough(const std::shared_ptr<MVTexture>& texture) {
        auto program =
            MVProgram::programWithSources(MVPassthroughShaderVsh::source(), MVPassthroughShaderFsh::source());
        return MVQuadDrawer::drawerWithProgram(program, texture);
    }
    std::shared_ptr<MVFbo> fbo;
};
INSTANTIATE_GPU_TEST(MVQuadDrawerTest);

TEST_P(MVQuadDrawerTest, MatchesOpenCVPerspectiveWarpInsideTheTargetAndLeavesTheRestAlone) {
    const cv::Mat image = proctest::photoLikeImage({160, 120}, 3);
    struct Case {
        const char* name;
        Corners from, to;
    };
    // Corners of both quads go round in the same direction from the top-left one, so no case
    // mirrors the image. The targets stay within the 200 × 150 output.
    const Case cases[] = {
        {"rectangle onto a trapezoid", cornersOfRect(0, 0, 160, 120), {{{30, 10}, {170, 20}, {190, 130}, {5, 140}}}},
        // The source is no parallelogram: its transform is projective, which sampling at the
        // interpolated coordinate without the division would get visibly wrong.
        {"trapezoid onto a rectangle", {{{40, 10}, {120, 10}, {155, 115}, {5, 115}}}, cornersOfRect(10, 10, 180, 130)},
        {"quad onto quad",
         {{{12, 20}, {150, 4}, {140, 110}, {30, 100}}},
         {{{50, 30}, {180, 8}, {160, 140}, {20, 120}}}},
        {"magnified part", cornersOfRect(40, 30, 40, 30), {{{0, 0}, {200, 10}, {190, 150}, {10, 140}}}},
    };
    const cv::Size size(200, 150);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto output = target(size);
        auto drawer = passthrough(source(image));
        // The drawer takes the target first and the source last, the reverse of the from, to order
        // in Case and warpedReference.
        drawer->drawQuad(quad(c.to), fbo, quad(c.from));
        const cv::Mat drawn = output->image();
        const cv::Mat reference = warpedReference(image, c.from, c.to, size);
        const cv::Mat inside = quadMask(c.to, size, 1);
        // Bilinear weights are quantised differently (to 1/32 in OpenCV, finer in GL); sampling
        // without the projective division is off by up to 200 levels here.
        EXPECT_LE(maximalMaskedDifference(drawn, reference, inside), 6);
        // The maximum alone would let every pixel be off by up to 6 levels; the mean catches such
        // a small but widespread shift.
        EXPECT_LE(meanDifference(drawn, reference, inside), 0.4);
        // Growing the quad by a pixel before inverting leaves a band along its edges that neither
        // check looks at.
        const cv::Mat outside = ~quadMask(c.to, size, -1);
        EXPECT_EQ(maximalMaskedDifference(drawn, cv::Mat::zeros(size, CV_8UC4), outside), 0);
    }
}

TEST_P(MVQuadDrawerTest, CopiesRectanglesExactlyAndRotatesWithTheCornerOrder) {
    const cv::Mat image = proctest::photoLikeImage({40, 40}, 5);
    auto texture = source(image, true);
    auto output = target({40, 40});
    auto drawer = passthrough(texture);
    const Corners whole = cornersOfRect(0, 0, 40, 40);
    drawer->drawQuad(quad(whole), fbo, quad(whole));
    EXPECT_TRUE(sameImages(output->image(), image));

    // Through the rectangle calls, a part of the source onto a part of the target.
    fbo->clearWithColor({0, 0, 0, 0});
    // Both rectangles are 20 × 15, so each target pixel takes one texel: source (12, 3) lands on
    // (5, 10).
    drawer->drawRect(cv::Rect2d(5, 10, 20, 15), fbo, cv::Rect2d(12, 3, 20, 15));
    cv::Mat expected = cv::Mat::zeros(40, 40, CV_8UC4);
    image(cv::Rect(12, 3, 20, 15)).copyTo(expected(cv::Rect(5, 10, 20, 15)));
    EXPECT_TRUE(sameImages(output->image(), expected));

    // The source's first corner lands on the target's first: starting the target at its top-right
    // corner turns the copy a quarter clockwise.
    drawer->drawQuad(quad({{{40, 0}, {40, 40}, {0, 40}, {0, 0}}}), fbo, quad(whole));
    // No clearing is needed before this draw, because the turned quad covers all 40 × 40 pixels.
    cv::Mat turned;
    cv::rotate(image, turned, cv::ROTATE_90_CLOCKWISE);
    EXPECT_TRUE(sameImages(output->image(), turned));
}

TEST_P(MVQuadDrawerTest, DrawsNothingWithoutATargetQuadOrFramebuffer) {
    const cv::Mat image = proctest::photoLikeImage({20, 20});
    auto output = target({20, 20});
    auto drawer = passthrough(source(image));
    // A target of zero width has no area to fill, though its framebuffer and source are valid.
    drawer->drawRect(cv::Rect2d(2, 2, 0, 10), fbo, cv::Rect2d(0, 0, 20, 20));
    drawer->drawQuad(nullptr, fbo, quad(cornersOfRect(0, 0, 20, 20)));
    // With a null framebuffer there is nowhere to draw, so what matters for this call and the next
    // is that they return without throwing.
    drawer->singleQuadDrawer()->drawQuads({quad(cornersOfRect(0, 0, 20, 20))}, nullptr,
                                          {quad(cornersOfRect(0, 0, 20, 20))});
    drawer->drawQuad(quad(cornersOfRect(0, 0, 20, 20)), nullptr, quad(cornersOfRect(0, 0, 20, 20)));
    EXPECT_TRUE(sameImages(output->image(), cv::Mat::zeros(20, 20, CV_8UC4)));
}

TEST_P(MVQuadDrawerTest, DrawsUprightOnScreenAndOffScreen) {
    const cv::Mat image = proctest::photoLikeImage({48, 32});
    auto output = target({48, 32});
    auto drawer = passthrough(source(image));
    const Corners to = {{{4, 2}, {46, 6}, {40, 30}, {2, 26}}};
    drawer->drawQuad(quad(to), fbo, quad(cornersOfRect(0, 0, 48, 32)));
    // Read before the clear below, since the on-screen draw reuses the same texture.
    const cv::Mat offScreen = output->image();

    fbo->clearWithColor({0, 0, 0, 0});
    fbo->bindAndDrawOnScreen(
        [&] { drawer->drawQuadInFramebufferWithSize(quad(to), fbo->size(), quad(cornersOfRect(0, 0, 48, 32))); });
    // The screen shows its framebuffer's last row at the top.
    cv::Mat onScreen;
    cv::flip(output->image(), onScreen, 0);
    EXPECT_TRUE(sameImages(onScreen, offScreen));
    // The winding flag belongs to the context and outlives a draw, so it must read false once the
    // on-screen draw is over.
    EXPECT_FALSE(context->clockwiseFrontFacingPolygons());
}

TEST_P(MVQuadDrawerTest, DrawsQuadListsInOrderIntoOneFramebuffer) {
    const cv::Mat image = proctest::photoLikeImage({30, 30}, 9);
    auto output = target({30, 30});
    // The outer drawer is a temporary whose reference ends with this statement, so the list drawer
    // has to work without it.
    auto drawer = passthrough(source(image, true))->singleQuadDrawer();
    // The second pair overlaps the first and wins where they meet.
    drawer->drawQuads({quad(cornersOfRect(0, 0, 20, 20)), quad(cornersOfRect(10, 10, 20, 20))}, fbo,
                      {quad(cornersOfRect(0, 0, 20, 20)), quad(cornersOfRect(0, 0, 20, 20))});
    // Copying in list order gives the same overlap: pixel (15, 15) ends up with image pixel (5, 5)
    // from the second pair, not (15, 15) from the first.
    cv::Mat expected = cv::Mat::zeros(30, 30, CV_8UC4);
    image(cv::Rect(0, 0, 20, 20)).copyTo(expected(cv::Rect(0, 0, 20, 20)));
    image(cv::Rect(0, 0, 20, 20)).copyTo(expected(cv::Rect(10, 10, 20, 20)));
    EXPECT_TRUE(sameImages(output->image(), expected));

    // From a cleared target, the final comparison shows that neither the empty lists nor the
    // refused call left a pixel behind.
    fbo->clearWithColor({0, 0, 0, 0});
    drawer->drawQuads({}, fbo, {});
    std::string reason =
        reasonOf<MVInvalidArgumentException>([&] { drawer->drawQuads({quad(cornersOfRect(0, 0, 20, 20))}, fbo, {}); });
    EXPECT_CONTAINS(reason, "targetQuads.size() == sourceQuads.size()");
    EXPECT_TRUE(sameImages(output->image(), cv::Mat::zeros(30, 30, CV_8UC4)));
}

TEST_P(MVQuadDrawerTest, SharesOneProgramAndRefusesAttributeNames) {
    auto texture = source(proctest::photoLikeImage({8, 8}));
    auto drawer = passthrough(texture);
    EXPECT_EQ(drawer->mandatoryUniforms(),
              (std::set<std::string>{"projection", "modelview", "texture", "sourceTexture"}));
    EXPECT_EQ(drawer->program(), drawer->singleQuadDrawer()->program());
    // A diagonal of 3 differs from an identity matrix, so finding it in the inner drawer shows
    // that the value was passed on.
    glm::mat4 scale(3.0f);
    drawer->setObjectForKeyedSubscript(valueWithGLKMatrix4(scale), "modelview");
    EXPECT_EQ(GLKMatrix4Value(drawer->singleQuadDrawer()->uniformForName("modelview")), scale);
    // Both names are vertex attributes, which the drawer feeds itself, so they are refused as
    // uniforms.
    for (const char* name : {"position", "texcoord"}) {
        std::string reason =
            reasonOf<MVInternalInconsistencyException>([&] { drawer->setObjectForKeyedSubscript(pf::Value(1), name); });
        EXPECT_CONTAINS(reason, "Uniform name cannot be position or texcoord");
    }
    // The refused calls must leave uniforms set earlier as they were.
    EXPECT_EQ(GLKMatrix4Value(drawer->uniformForName("modelview")), scale);

    auto other = source(proctest::photoLikeImage({8, 8}, 2));
    drawer->setSourceTexture(other);
    EXPECT_EQ(drawer->singleQuadDrawer()->uniformToTexture().at("sourceTexture"), other);
    // The source texture can be changed through setSourceTexture only; the auxiliary call refuses
    // its name.
    EXPECT_THROW(drawer->setAuxiliaryTexture(other, "sourceTexture"), MVInvalidArgumentException);

    // This vertex shader declares projection and modelview but no texture uniform, so the linked
    // program lacks one of the four mandatory names and the drawer must refuse it on creation.
    const char* noTexture =
        "attribute vec4 position; attribute vec2 texcoord; uniform mat4 projection;"
        "uniform mat4 modelview; varying highp vec2 vTexcoord;"
        "void main() { vTexcoord = texcoord; gl_Position = projection * modelview * position; }";
    auto lacking = MVProgram::programWithSources(noTexture, MVPassthroughShaderFsh::source());
    std::string reason =
        reasonOf<MVInvalidArgumentException>([&] { MVQuadDrawer::drawerWithProgram(lacking, texture); });
    EXPECT_CONTAINS(reason, "At least one of the required uniforms");
}

}  // namespace
