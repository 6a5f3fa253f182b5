/*
 * Checks a drawer that warps a source texture by a mesh of displacements, which is itself stored
 * as a texture of half floats with one texel per mesh vertex. A displacement field is turned into
 * that texture and drawn, and the result is compared with a software reference that walks the same
 * triangles and samples through OpenCV. Other tests cover the undisplaced mesh, on-screen drawing,
 * the index buffers, meshes too thin to have cells, and refused pixel formats. The reference and
 * the drawer must split cells along the same diagonal, or the warps differ inside the cells.
 */
#include "MVEngine/drawers/MVMeshDrawer.h"

#include <cmath>

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVArrayBuffer.h"
#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/storage/MVOpenCVExtensions.h"
#include "MVKit/MVException.h"
#include "tests/MVEngine/drawers/DrawerTestSupport.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"

using namespace drawertest;
using namespace gputest;

namespace {

// A mesh texture of half floats holding the displacements.
std::shared_ptr<MVTexture> meshTexture(const cv::Mat& displacements /* CV_32FC2 */, int type = CV_16UC4) {
    cv::Mat four;
    // The four-channel variant carries the displacement in its first two channels; the other two
    // are filled with zeros.
    cv::Mat zeros(displacements.size(), CV_32FC2, cv::Scalar::all(0));
    cv::merge(std::vector<cv::Mat>{displacements, zeros}, four);
    cv::Mat halves;
    // The matrix passed in must have as many channels as the requested type, so the two-channel
    // type takes the displacements without the padding.
    MVConvertMat(type == CV_16UC4 ? four : displacements, &halves, type);
    return MVMMTexture::makeWithImage(halves);
}

// OpenCV's remap of the mesh's piecewise linear warp: every pixel centre that a displaced triangle
// covers takes the source point with the same barycentric coordinates in the undisplaced one. The
// mask marks the pixels covered at least `margin` pixels inside the warped mesh.
struct Warp {
    cv::Mat image;
    cv::Mat covered;
};
Warp remappedReference(const cv::Mat& source, const cv::Mat& displacements, const cv::Rect2d& target,
                       const cv::Rect2d& sourceRect, cv::Size framebuffer) {
    const int columns = displacements.cols, rows = displacements.rows;
    const double W = source.cols, H = source.rows;
    auto targetPoint = [&](int i, int j) {
        // A displacement is a fraction of the whole source, not of the source rectangle. In the
        // magnified case 0.04 of a width of 96 is 3.84 source pixels, and the scale of 100 / 50
        // makes that 7.68 target pixels. Note that at() takes the row first.
        const cv::Vec2f d = displacements.at<cv::Vec2f>(j, i);
        const double u = double(i) / (columns - 1), v = double(j) / (rows - 1);
        // Displacements in fractions of the source, scaled to the target rectangle.
        return cv::Point2d(target.x + u * target.width + d[0] * W * target.width / sourceRect.width,
                           target.y + v * target.height + d[1] * H * target.height / sourceRect.height);
    };
    // Source points stay on the regular lattice; only target points are displaced. The picture
    // therefore moves in the direction of the displacement.
    auto sourcePoint = [&](int i, int j) {
        return cv::Point2d(sourceRect.x + double(i) / (columns - 1) * sourceRect.width,
                           sourceRect.y + double(j) / (rows - 1) * sourceRect.height);
    };
    // Pixels that no triangle reaches keep -1000, and remap fills them from the replicated border.
    // They hold arbitrary picture content, so the image is meaningful only under the mask.
    cv::Mat mapX(framebuffer, CV_32F, cv::Scalar(-1000)), mapY(framebuffer, CV_32F, cv::Scalar(-1000));
    cv::Mat covered(framebuffer, CV_8U, cv::Scalar(0));
    auto triangle = [&](std::array<cv::Point, 3> corners) {
        cv::Point2d t[3], s[3];
        for (int k = 0; k < 3; ++k) {
            t[k] = targetPoint(corners[k].x, corners[k].y);
            s[k] = sourcePoint(corners[k].x, corners[k].y);
        }
        // This is twice the triangle's area, with a sign that depends on its winding. The cross
        // products below carry the same sign, so the weights come out positive inside a triangle
        // of either winding. A triangle collapsed to no area would divide by zero.
        const double area = (t[1] - t[0]).cross(t[2] - t[0]);
        for (int y = 0; y < framebuffer.height; ++y)
            for (int x = 0; x < framebuffer.width; ++x) {
                const cv::Point2d p(x + 0.5, y + 0.5);
                // Each weight is the share of the triangle opposite its corner, so l0 is 1 at t[0]
                // and 0 on the edge from t[1] to t[2].
                const double l0 = (t[1] - p).cross(t[2] - p) / area, l1 = (t[2] - p).cross(t[0] - p) / area;
                const double l2 = 1 - l0 - l1;
                // Points on an edge count as covered. On an edge shared by two triangles both
                // write the pixel, but they agree on the source point there, so the order does not
                // matter.
                if (l0 < 0 || l1 < 0 || l2 < 0) continue;
                const cv::Point2d q = l0 * s[0] + l1 * s[1] + l2 * s[2];
                // OpenCV addresses pixels by their centres.
                mapX.at<float>(y, x) = float(q.x - 0.5);
                mapY.at<float>(y, x) = float(q.y - 0.5);
                covered.at<std::uint8_t>(y, x) = 255;
            }
    };
    for (int j = 0; j + 1 < rows; ++j)
        for (int i = 0; i + 1 < columns; ++i) {
            // The diagonal runs from (i, j) to (i + 1, j + 1), the same split as the indices 0, 1,
            // 3 and 3, 2, 0 that the index test expects. Along the other diagonal the
            // interpolation inside a displaced cell would differ.
            triangle({cv::Point(i, j), cv::Point(i + 1, j), cv::Point(i + 1, j + 1)});
            triangle({cv::Point(i + 1, j + 1), cv::Point(i, j + 1), cv::Point(i, j)});
        }
    Warp warp;
    cv::remap(source, warp.image, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    warp.covered = covered;
    return warp;
}

// The sine of pi * u fades the horizontal shift to practically zero at the left and right sides,
// and that of pi * v does the same for the vertical shift at top and bottom. Border vertices thus
// only slide along their side, and the warped mesh still fills its rectangle. The mesh needs at
// least two vertices each way, as a single one would divide zero by zero.
cv::Mat swirl(cv::Size mesh, float amplitude) {
    cv::Mat d(mesh, CV_32FC2);
    for (int j = 0; j < mesh.height; ++j)
        for (int i = 0; i < mesh.width; ++i) {
            const float u = float(i) / float(mesh.width - 1), v = float(j) / float(mesh.height - 1);
            d.at<cv::Vec2f>(j, i) = {amplitude * std::sin(3.1f * v + 0.4f) * std::sin(3.14159f * u),
                                     amplitude * std::cos(2.3f * u) * std::sin(3.14159f * v)};
        }
    return d;
}

class MVMeshDrawerTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVMeshDrawerTest);

TEST_P(MVMeshDrawerTest, WarpsLikeOpenCVRemappingThePiecewiseLinearMesh) {
    const cv::Mat image = proctest::photoLikeImage({96, 72}, 4);
    auto source = MVMMTexture::makeWithImage(image);
    struct Case {
        const char* name;
        cv::Size mesh;
        cv::Rect2d target, sourceRect;
        cv::Size framebuffer;
    };
    const Case cases[] = {
        {"whole source onto a framebuffer of its size", {7, 5}, {0, 0, 96, 72}, {0, 0, 96, 72}, {96, 72}},
        {"a part magnified into a part", {9, 6}, {10, 8, 100, 80}, {20, 10, 50, 40}, {120, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const cv::Mat displacements = swirl(c.mesh, 0.04f);
        auto drawer = MVMeshDrawer::drawerWithSourceTexture(source, meshTexture(displacements));
        Target target(c.framebuffer);
        drawer->drawRect(c.target, target.fbo, c.sourceRect);
        const Warp reference = remappedReference(image, displacements, c.target, c.sourceRect, c.framebuffer);
        const cv::Mat inside = awayFromEdges(reference.covered, 1);
        // More than a third of the framebuffer must take part, so the comparison below cannot pass
        // on an empty mask.
        EXPECT_GT(countOf(inside), c.framebuffer.area() / 3);
        // Bilinear weights are quantised differently in OpenCV and GL.
        EXPECT_LE(maximalDifference(target.image(), reference.image, inside), 6);
        EXPECT_EQ(maximalDifference(target.image(), cv::Mat::zeros(c.framebuffer, CV_8UC4),
                                    awayFromEdges(reference.covered, -1)),
                  0)
            << "nothing outside the warped mesh";
    }
}

TEST_P(MVMeshDrawerTest, WithoutDisplacementItDrawsWhatTheRectDrawerDraws) {
    const cv::Mat image = proctest::photoLikeImage({64, 48}, 9);
    auto source = MVMMTexture::makeWithImage(image);
    // cv::Mat::zeros takes rows first, so this mesh is 4 wide and 5 high. It is also the test that
    // feeds the drawer a two-channel mesh texture.
    auto drawer = MVMeshDrawer::drawerWithSourceTexture(source, meshTexture(cv::Mat::zeros(5, 4, CV_32FC2), CV_16UC2));
    const cv::Rect2d target(6, 4, 70, 50), sourceRect(8, 6, 40, 30);
    Target mesh({80, 60}), rect({80, 60});
    drawer->drawRect(target, mesh.fbo, sourceRect);
    MVRectDrawer::drawerWithSourceTexture(source)->drawRect(target, rect.fbo, sourceRect);
    EXPECT_LE(maximalDifference(mesh.image(), rect.image()), 1);
}

TEST_P(MVMeshDrawerTest, MovesContentTheSameWayOnScreenAndScalesDisplacementsToTheFramebuffer) {
    const cv::Mat image = proctest::photoLikeImage({48, 40}, 2);
    auto source = MVMMTexture::makeWithImage(image);
    const cv::Mat displacements = swirl({6, 5}, 0.05f);
    auto drawer = MVMeshDrawer::drawerWithSourceTexture(source, meshTexture(displacements));
    Target offScreen({48, 40}), onScreen({48, 40});
    const cv::Rect2d whole(0, 0, 48, 40);
    drawer->drawRect(whole, offScreen.fbo, whole);
    // The scale has to be read before the next draw overwrites the uniform. On screen y runs the
    // other way, so only its y component changes sign.
    const MVVector2 scale = MVVector2Value(drawer->uniformForName("meshDisplacementScale"));
    onScreen.fbo->bindAndDrawOnScreen([&] { drawer->drawRectInFramebufferWithSize(whole, {48, 40}, whole); });
    EXPECT_EQ(MVVector2Value(drawer->uniformForName("meshDisplacementScale")), (MVVector2{scale.x, -scale.y}));
    EXPECT_LE(maximalDifference(onScreen.pictureDrawnOnScreen(), offScreen.image()), 1);

    // Halving the target, or doubling the framebuffer, halves the scale.
    Target bigger({96, 80});
    // Drawing into offScreen again does no harm here, since its picture has already been compared.
    // A target of 24 for a source of 48 in a framebuffer of 48 gives 0.5, and so does a target of
    // 48 in a framebuffer of 96.
    drawer->drawRect({0, 0, 24, 20}, offScreen.fbo, whole);
    EXPECT_EQ(MVVector2Value(drawer->uniformForName("meshDisplacementScale")), (MVVector2{0.5f, 0.5f}));
    drawer->drawRect(whole, bigger.fbo, whole);
    EXPECT_EQ(MVVector2Value(drawer->uniformForName("meshDisplacementScale")), (MVVector2{0.5f, 0.5f}));
}

TEST_P(MVMeshDrawerTest, IndexesCellsAsTwoTrianglesOrFourEdgesAndDrawsNothingWithoutCells) {
    auto source = MVMMTexture::makeWithImage(proctest::photoLikeImage({16, 16}));
    auto drawer = MVMeshDrawer::drawerWithSourceTexture(source, meshTexture(cv::Mat::zeros(2, 2, CV_32FC2)));
    auto indices = [](const MVIndicesArray& array) {
        const pf::Data data = array.arrayBuffer()->data();
        std::vector<std::uint32_t> values(data.size() / 4);
        std::memcpy(values.data(), data.data(), data.size());
        return values;
    };
    // Vertices are numbered row by row, so 0 and 1 are the top of the cell and 2 and 3 the bottom.
    // The wireframe lists the four sides as pairs and leaves out the diagonal from 0 to 3.
    EXPECT_EQ(indices(*drawer->indicesArray()), (std::vector<std::uint32_t>{0, 1, 3, 3, 2, 0}));
    EXPECT_EQ(indices(*drawer->wireframeIndicesArray()), (std::vector<std::uint32_t>{0, 1, 1, 3, 3, 2, 2, 0}));
    EXPECT_EQ(drawer->meshRect(), cv::Rect2d(0, 0, 2, 2));

    // The wireframe of a 3 × 2 mesh: its lines, nothing inside the cells.
    auto wire = MVMeshDrawer::drawerWithSourceTexture(source, meshTexture(cv::Mat::zeros(2, 3, CV_32FC2)));
    wire->setDrawWireframe(true);
    // The half-pixel start puts the lines on pixel centres: columns at x = 0.5, 20.5 and 40.5,
    // rows at y = 0.5 and 20.5. Pixel (10, 10) has its centre at (10.5, 10.5), right on the first
    // cell's diagonal, so a wireframe that included the triangles' shared edge would light it.
    Target lines({41, 21});
    wire->drawRect({0.5, 0.5, 40, 20}, lines.fbo, {0, 0, 16, 16});
    EXPECT_NE(lines.image().at<cv::Vec4b>(0, 10)[3], 0) << "the top edge";
    EXPECT_NE(lines.image().at<cv::Vec4b>(10, 20)[3], 0) << "the middle column";
    EXPECT_EQ(lines.image().at<cv::Vec4b>(10, 10), cv::Vec4b(0, 0, 0, 0)) << "inside a cell";

    // A mesh one vertex wide or high has no cells. The drawer must still be created, with an empty
    // index array, and drawing it must leave the target untouched.
    for (cv::Size single : {cv::Size(1, 5), cv::Size(5, 1)}) {
        auto flat = MVMeshDrawer::drawerWithSourceTexture(source, meshTexture(cv::Mat::zeros(single, CV_32FC2)));
        EXPECT_EQ(flat->indicesArray()->count(), 0u);
        Target nothing({16, 16});
        flat->drawRect({0, 0, 16, 16}, nothing.fbo, {0, 0, 16, 16});
        EXPECT_EQ(countOf(nothing.image().reshape(1)), 0);
    }
}

TEST_P(MVMeshDrawerTest, KeepsTheMeshTexturesFiltersAndRefusesOtherPixelFormats) {
    auto source = MVMMTexture::makeWithImage(proctest::photoLikeImage({16, 16}));
    auto mesh = meshTexture(cv::Mat::zeros(3, 3, CV_32FC2));
    auto drawer = MVMeshDrawer::drawerWithSourceTexture(source, mesh);
    // Asserted first, because the checks after the draw only mean something if the filters started
    // out linear.
    ASSERT_EQ(mesh->magFilterInterpolation(), MVTextureInterpolationLinear);
    Target target({16, 16});
    drawer->drawRect({0, 0, 16, 16}, target.fbo, {0, 0, 16, 16});
    EXPECT_EQ(mesh->magFilterInterpolation(), MVTextureInterpolationLinear);
    EXPECT_EQ(mesh->minFilterInterpolation(), MVTextureInterpolationLinear);

    // The size matches the accepted mesh above, so the pixel format is the only difference left to
    // cause the refusal.
    auto bytes = MVMMTexture::make({3, 3}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { MVMeshDrawer::drawerWithSourceTexture(source, bytes); }),
                    "MVGLPixelFormatRG16Float");
}

}  // namespace
