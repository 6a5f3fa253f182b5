#include "MVEngine/drawers/MVMultiRectDrawer.h"

#include <cmath>
#include <cstring>
#include <opencv2/imgproc.hpp>

#include "MVEngine/drawers/MVPassthroughShaderFsh.h"
#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVArrayBuffer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/gpu/MVPlatformGeometry.h"
#include "MVEngine/gpu/MVProgram.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"

using namespace gputest;

namespace {

using RotatedRects = MVMultiRectDrawerProtocol::RotatedRects;

std::shared_ptr<MVRotatedRect> rotated(double x, double y, double width, double height, double angle = 0) {
    return MVRotatedRect::rect(pf::Rect::make(x, y, width, height), angle);
}

class MVMultiRectDrawerTest : public GPUTest {
protected:
    std::shared_ptr<MVTexture> source(const cv::Mat& pixels) {
        image = pixels;
        auto texture = MVMMTexture::makeWithImage(image);
        texture->setMinFilterInterpolation(MVTextureInterpolationNearest);
        texture->setMagFilterInterpolation(MVTextureInterpolationNearest);
        return texture;
    }
    std::shared_ptr<MVFbo> target(cv::Size size) {
        targetTexture =
            MVMMTexture::make({double(size.width), double(size.height)}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
        auto fbo = MVFbo::fboWithTexture(targetTexture);
        fbo->clearWithColor({0, 0, 0, 0});
        return fbo;
    }
    // Pixels in blocks of 4 × 4, so that sampling a hair off a texel centre changes nothing
    // except at block borders.
    static cv::Mat blocky(cv::Size size) {
        cv::Mat small = randomImage(CV_8UC4, {size.width / 4, size.height / 4}, 5), large;
        cv::resize(small, large, size, 0, 0, cv::INTER_NEAREST);
        return large;
    }

    cv::Mat image;
    std::shared_ptr<MVTexture> targetTexture;
};
INSTANTIATE_GPU_TEST(MVMultiRectDrawerTest);

TEST_P(MVMultiRectDrawerTest, ListsDrawEachSourceRectIntoItsTargetInOrder) {
    auto texture = source(randomImage(CV_8UC4, {16, 12}, 3));
    auto drawer = MVRectDrawer::drawerWithSourceTexture(texture);
    auto fbo = target({32, 24});
    // A copy, a stretch, a shrink by 2/3 (whose pixel centres fall between texel borders), and
    // two rects over earlier ones.
    const std::vector<std::pair<cv::Rect, cv::Rect>> pairs = {{{0, 0, 16, 12}, {0, 0, 16, 12}},
                                                              {{16, 0, 16, 24}, {0, 0, 8, 12}},
                                                              {{24, 18, 8, 6}, {2, 1, 12, 9}},
                                                              {{4, 4, 8, 8}, {8, 4, 8, 8}},
                                                              {{12, 10, 12, 6}, {2, 3, 12, 6}}};
    RotatedRects targets, sources;
    cv::Mat expected(24, 32, CV_8UC4, cv::Scalar::all(0));
    for (const auto& [t, s] : pairs) {
        targets.push_back(rotated(t.x, t.y, t.width, t.height));
        sources.push_back(rotated(s.x, s.y, s.width, s.height));
        // Nearest at pixel centres, as GL samples.
        cv::Mat resized;
        cv::resize(image(s), resized, t.size(), 0, 0, cv::INTER_NEAREST_EXACT);
        resized.copyTo(expected(t));
    }
    drawer->drawRotatedRects(targets, fbo, sources);
    EXPECT_TRUE(sameImages(targetTexture->image(), expected));

    // The single drawer's list, one draw call each, gives the same picture.
    fbo->clearWithColor({0, 0, 0, 0});
    drawer->singleRectDrawer()->drawRotatedRects(targets, fbo, sources);
    EXPECT_TRUE(sameImages(targetTexture->image(), expected));

    // On screen the first row is at the top, that is the framebuffer's last row.
    fbo->clearWithColor({0, 0, 0, 0});
    fbo->bindAndDrawOnScreen([&] { drawer->drawRotatedRectsInFramebufferWithSize(targets, fbo->size(), sources); });
    cv::Mat flipped;
    cv::flip(expected, flipped, 0);
    EXPECT_TRUE(sameImages(targetTexture->image(), flipped));
}

TEST_P(MVMultiRectDrawerTest, UploadsSixVerticesARectWithDepthsInListOrder) {
    auto texture = source(randomImage(CV_8UC4, {16, 8}));
    auto drawer = MVMultiRectDrawer::drawerWithProgram(
        MVProgram::programWithSources(MVPassthroughShaderVsh::source(), MVPassthroughShaderFsh::source()), texture);
    auto fbo = target({16, 16});
    EXPECT_EQ(drawer->arrayBuffer()->size(), 0u);
    EXPECT_EQ(drawer->arrayBuffer()->usage(), GL_STREAM_DRAW);

    drawer->drawRotatedRects({rotated(0, 0, 4, 4), rotated(4, 0, 4, 4, M_PI / 2), rotated(8, 8, 8, 4)}, fbo,
                             {rotated(0, 0, 16, 8), rotated(8, 0, 8, 8), rotated(4, 2, 8, 4, M_PI)});
    pf::Data data = drawer->arrayBuffer()->data();
    ASSERT_EQ(data.size(), 18 * sizeof(MVMultiRectDrawerVertex));
    std::vector<MVMultiRectDrawerVertex> vertices(18);
    std::memcpy(vertices.data(), data.data(), data.size());
    for (int i = 0; i < 18; ++i) EXPECT_FLOAT_EQ(vertices[i].position.z, float(i / 6) / 3) << "vertex " << i;
    // Corners 0, 1, 2, then 2, 3, 0: the second rect is turned a quarter, so its v0 is the
    // top-right of its footprint; texcoords are normalised source corners.
    EXPECT_EQ(vertices[0].position.x, 0);
    EXPECT_EQ(vertices[2].position.x, 4);
    EXPECT_EQ(vertices[2].position.y, 4);
    EXPECT_EQ(vertices[3].texcoord.x, vertices[2].texcoord.x);
    EXPECT_EQ(vertices[5].texcoord.x, vertices[0].texcoord.x);
    EXPECT_NEAR(vertices[6].position.x, 8, 1e-5);
    EXPECT_NEAR(vertices[6].position.y, 0, 1e-5);
    EXPECT_EQ(vertices[6].texcoord.x, 0.5f);
    EXPECT_EQ(vertices[1].texcoord.x, 1.0f);
    // A half turn of the source: its v0 is the bottom-right of its footprint, (12, 6) of 16 × 8.
    EXPECT_NEAR(vertices[12].texcoord.x, 0.75f, 1e-6);
    EXPECT_NEAR(vertices[12].texcoord.y, 0.75f, 1e-6);
}

TEST_P(MVMultiRectDrawerTest, EmptyAndMismatchedListsDrawNothing) {
    auto texture = source(randomImage(CV_8UC4, {8, 8}));
    auto drawer = MVRectDrawer::drawerWithSourceTexture(texture);
    auto fbo = target({8, 8});
    drawer->drawRotatedRects({rotated(0, 0, 8, 8)}, fbo, {rotated(0, 0, 8, 8)});
    pf::Data uploaded = drawer->multiRectDrawer()->arrayBuffer()->data();
    glm::mat4 marker(3.0f);
    drawer->setUniform("modelview", valueWithGLKMatrix4(marker));

    // Nothing is uploaded and no uniform set for empty lists.
    fbo->bindAndDraw([&] { drawer->drawRotatedRectsInFramebufferWithSize({}, fbo->size(), {}); });
    EXPECT_EQ(GLKMatrix4Value(drawer->uniformForName("modelview")), marker);
    EXPECT_TRUE(drawer->multiRectDrawer()->arrayBuffer()->data() == uploaded);
    std::string generation = targetTexture->generationID();

    // Lists of different lengths fail before anything is uploaded or bound.
    std::string reason =
        reasonOf<MVInvalidArgumentException>([&] { drawer->drawRotatedRects({rotated(0, 0, 1, 1)}, fbo, {}); });
    EXPECT_CONTAINS(reason, "targetRects.size() == sourceRects.size()");
    EXPECT_THROW(drawer->singleRectDrawer()->drawRotatedRects({}, fbo, {rotated(0, 0, 1, 1)}),
                 MVInvalidArgumentException);
    EXPECT_TRUE(drawer->multiRectDrawer()->arrayBuffer()->data() == uploaded);
    EXPECT_EQ(targetTexture->generationID(), generation);
    EXPECT_FALSE(fbo->bound());

    // Without a framebuffer the rotated and list calls draw nothing and do not fail (the plain
    // rectangle call does fail); the multi drawer's count check happens only inside the binding.
    EXPECT_NO_THROW(drawer->drawRotatedRects({rotated(0, 0, 1, 1)}, nullptr, {rotated(0, 0, 1, 1)}));
    EXPECT_NO_THROW(drawer->drawRotatedRects({}, nullptr, {rotated(0, 0, 1, 1)}));
    EXPECT_NO_THROW(drawer->drawRotatedRect(rotated(0, 0, 1, 1), nullptr, rotated(0, 0, 1, 1)));
    EXPECT_NO_THROW(drawer->singleRectDrawer()->drawRotatedRects({}, nullptr, {}));
    EXPECT_THROW(drawer->singleRectDrawer()->drawRotatedRects({}, nullptr, {rotated(0, 0, 1, 1)}),
                 MVInvalidArgumentException);
    EXPECT_EQ(targetTexture->generationID(), generation);
}

// The reference for a rotated draw: each target pixel takes the source texel under the point
// that the target's corners map onto the source's, as OpenCV's affine warp finds it (nearest,
// edges clamped). Pixels within a pixel of the target's edges are left out of the comparison.
struct RotatedCase {
    pf::Rect target;
    double targetAngle;
    pf::Rect source;
    double sourceAngle;
};

cv::Mat warpReference(const cv::Mat& sourceImage, cv::Size size, const MVRotatedRect& target,
                      const MVRotatedRect& source, cv::Mat* inside) {
    auto frame = [](const MVRotatedRect& r) {
        cv::Matx33d m(r.v1().x - r.v0().x, r.v3().x - r.v0().x, r.v0().x, r.v1().y - r.v0().y, r.v3().y - r.v0().y,
                      r.v0().y, 0, 0, 1);
        return m;
    };
    cv::Matx33d targetFrame = frame(target), toUnit = targetFrame.inv();
    cv::Matx33d targetToSource = frame(source) * toUnit;
    // Pixel-centre coordinates in, texel indices out.
    cv::Matx33d centre(1, 0, 0.5, 0, 1, 0.5, 0, 0, 1), index(1, 0, -0.5, 0, 1, -0.5, 0, 0, 1);
    cv::Matx33d map = index * targetToSource * centre;
    cv::Mat affine = (cv::Mat_<double>(2, 3) << map(0, 0), map(0, 1), map(0, 2), map(1, 0), map(1, 1), map(1, 2));
    cv::Mat warped;
    cv::warpAffine(sourceImage, warped, affine, size, cv::INTER_NEAREST | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);

    *inside = cv::Mat::zeros(size, CV_8UC1);
    double marginU = 1 / target.rect().size.width, marginV = 1 / target.rect().size.height;
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            cv::Vec3d unit = toUnit * cv::Vec3d(x + 0.5, y + 0.5, 1);
            bool in = unit[0] > marginU && unit[0] < 1 - marginU && unit[1] > marginV && unit[1] < 1 - marginV;
            bool out = unit[0] < -marginU || unit[0] > 1 + marginU || unit[1] < -marginV || unit[1] > 1 + marginV;
            inside->at<std::uint8_t>(y, x) = in ? 255 : out ? 0 : 128;
        }
    return warped;
}

TEST_P(MVMultiRectDrawerTest, RotatedRectsLandCornerOnCornerAsAnAffineWarp) {
    auto texture = source(blocky({32, 32}));
    auto drawer = MVRectDrawer::drawerWithSourceTexture(texture);
    cv::Size size(48, 40);
    auto fbo = target(size);
    const RotatedCase cases[] = {{pf::Rect::make(8, 6, 24, 16), 0.3, pf::Rect::make(4, 4, 20, 12), 0},
                                 {pf::Rect::make(10, 10, 20, 20), -1.1, pf::Rect::make(8, 2, 16, 24), 0.7},
                                 {pf::Rect::make(16, 8, 16, 24), M_PI, pf::Rect::make(0, 0, 32, 32), M_PI / 2},
                                 {pf::Rect::make(4, 4, 40, 30), 2.5, pf::Rect::make(6, 10, 12, 8), -2.0}};
    for (const RotatedCase& c : cases) {
        auto targetRect = MVRotatedRect::rect(c.target, c.targetAngle);
        auto sourceRect = MVRotatedRect::rect(c.source, c.sourceAngle);
        cv::Mat inside;
        cv::Mat expected = warpReference(image, size, *targetRect, *sourceRect, &inside);
        for (bool single : {true, false}) {
            SCOPED_TRACE(std::string(single ? "single" : "multi") + " draw, target angle " +
                         std::to_string(c.targetAngle));
            fbo->clearWithColor({0, 0, 0, 0});
            if (single)
                drawer->drawRotatedRect(targetRect, fbo, sourceRect);
            else
                drawer->drawRotatedRects({targetRect}, fbo, {sourceRect});
            cv::Mat drawn = targetTexture->image();
            int compared = 0, differing = 0, outsideDrawn = 0;
            for (int y = 0; y < size.height; ++y)
                for (int x = 0; x < size.width; ++x) {
                    std::uint8_t where = inside.at<std::uint8_t>(y, x);
                    if (where == 255) {
                        ++compared;
                        differing += drawn.at<cv::Vec4b>(y, x) != expected.at<cv::Vec4b>(y, x);
                    } else if (where == 0) {
                        outsideDrawn += drawn.at<cv::Vec4b>(y, x) != cv::Vec4b(0, 0, 0, 0);
                    }
                }
            EXPECT_GT(compared, 100);
            // Only texel centres a rounding error away from a block border may differ.
            EXPECT_LE(differing, compared / 100) << differing << " of " << compared;
            EXPECT_EQ(outsideDrawn, 0);
        }
    }
}

TEST_P(MVMultiRectDrawerTest, QuarterTurnsAndUnturnedRectsAreExact) {
    auto texture = source(randomImage(CV_8UC4, {4, 8}, 9));
    auto drawer = MVRectDrawer::drawerWithSourceTexture(texture);
    auto fbo = target({8, 8});
    // A 4 × 8 rect turned a quarter clockwise about its centre (4, 4) covers (0, 2)–(8, 6); the
    // source's top-left corner lands on the footprint's top-right.
    cv::Mat expected(8, 8, CV_8UC4, cv::Scalar::all(0));
    cv::rotate(image, expected(cv::Rect(0, 2, 8, 4)), cv::ROTATE_90_CLOCKWISE);
    for (bool single : {true, false}) {
        fbo->clearWithColor({0, 0, 0, 0});
        if (single)
            drawer->drawRotatedRect(rotated(2, 0, 4, 8, M_PI / 2), fbo, rotated(0, 0, 4, 8));
        else
            drawer->drawRotatedRects({rotated(2, 0, 4, 8, M_PI / 2)}, fbo, {rotated(0, 0, 4, 8)});
        EXPECT_TRUE(sameImages(targetTexture->image(), expected)) << (single ? "single" : "multi");
    }

    // Angle 0 draws as the plain rectangle does.
    fbo->clearWithColor({0, 0, 0, 0});
    drawer->drawRect(cv::Rect2d(1, 2, 6, 5), fbo, cv::Rect2d(1, 1, 3, 6));
    cv::Mat plain = targetTexture->image();
    fbo->clearWithColor({0, 0, 0, 0});
    drawer->drawRotatedRect(rotated(1, 2, 6, 5), fbo, rotated(1, 1, 3, 6));
    EXPECT_TRUE(sameImages(targetTexture->image(), plain));
    fbo->clearWithColor({0, 0, 0, 0});
    fbo->bindAndDraw([&] {
        drawer->multiRectDrawer()->drawRectInFramebufferWithSize(cv::Rect2d(1, 2, 6, 5), fbo->size(),
                                                                 cv::Rect2d(1, 1, 3, 6));
    });
    EXPECT_TRUE(sameImages(targetTexture->image(), plain));
}

TEST_P(MVMultiRectDrawerTest, TheFacadeKeepsBothDrawersInStep) {
    const char* tinted =
        "precision highp float; uniform sampler2D sourceTexture; uniform vec4 tint; varying highp vec2 vTexcoord;"
        "void main() { gl_FragColor = texture2D(sourceTexture, vTexcoord) * tint; }";
    auto first = source(cv::Mat(4, 4, CV_8UC4, cv::Scalar(200, 100, 50, 255)));
    auto second = source(cv::Mat(4, 4, CV_8UC4, cv::Scalar(20, 40, 60, 255)));
    auto drawer =
        MVRectDrawer::drawerWithProgram(MVProgram::programWithSources(MVPassthroughShaderVsh::source(), tinted), first);
    EXPECT_EQ(drawer->mandatoryUniforms(),
              (std::set<std::string>{"projection", "modelview", "texture", "sourceTexture"}));
    auto fbo = target({8, 4});
    drawer->setUniform("tint", valueWithMVVector4({0.5f, 1, 0, 1}));
    drawer->setSourceTexture(second);
    // One rect drawn singly on the left, one through a list on the right: both tinted, both
    // from the new source.
    drawer->drawRect(cv::Rect2d(0, 0, 4, 4), fbo, cv::Rect2d(0, 0, 4, 4));
    drawer->drawRotatedRects({rotated(4, 0, 4, 4)}, fbo, {rotated(0, 0, 4, 4)});
    cv::Mat drawn = targetTexture->image();
    for (cv::Point p : {cv::Point(1, 1), cv::Point(6, 2)}) EXPECT_EQ(drawn.at<cv::Vec4b>(p), cv::Vec4b(10, 40, 0, 255));
    EXPECT_THROW(drawer->setUniform("position", pf::Value(1)), MVInternalInconsistencyException);
}

}  // namespace
