#include "MVEngine/processors/retouch/MVMeshProcessor.h"

#include <functional>
#include <opencv2/imgproc.hpp>

#include "MVEngine/drawers/MVPassthroughShaderFsh.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/storage/MVOpenCVExtensions.h"
#include "tests/MVEngine/drawers/DrawerTestSupport.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"

using namespace drawertest;
using namespace gputest;
using namespace proctest;

namespace {

// A displacement field over the mesh: (u, v) of a vertex in normalised input coordinates to its
// displacement in the same units.
using Field = std::function<cv::Vec2f(double u, double v)>;

// The field sampled at the mesh's vertices, as the half floats the mesh texture holds (read back
// as floats, so that the reference sees exactly what the GPU sees).
cv::Mat sampledField(const Field& field, cv::Size mesh) {
    cv::Mat four(mesh, CV_32FC4), halves, floats;
    for (int j = 0; j < mesh.height; ++j)
        for (int i = 0; i < mesh.width; ++i) {
            const cv::Vec2f d = field(double(i) / (mesh.width - 1), double(j) / (mesh.height - 1));
            four.at<cv::Vec4f>(j, i) = {d[0], d[1], 0, 0};
        }
    MVConvertMat(four, &halves, CV_16UC4);
    MVConvertMat(halves, &floats, CV_32FC4);
    return floats;
}

void loadField(MVTexture& mesh, const cv::Mat& field) {
    cv::Mat halves;
    MVConvertMat(field, &halves, CV_16UC4);
    mesh.load(halves);
}

// The displacement at a point of the input (pixels), interpolated bilinearly between vertices, in
// pixels. For the affine fields used against it this is the mesh's own piecewise linear field.
cv::Point2d displacementAt(const cv::Mat& field, cv::Size input, cv::Point2d p) {
    const double gx = std::clamp(p.x / input.width * (field.cols - 1), 0.0, field.cols - 1.0);
    const double gy = std::clamp(p.y / input.height * (field.rows - 1), 0.0, field.rows - 1.0);
    const int i = std::min(int(gx), field.cols - 2), j = std::min(int(gy), field.rows - 2);
    const double fx = gx - i, fy = gy - j;
    auto at = [&](int a, int b) { return field.at<cv::Vec4f>(b, a); };
    const cv::Vec4f d =
        (at(i, j) * (1 - fx) + at(i + 1, j) * fx) * (1 - fy) + (at(i, j + 1) * (1 - fx) + at(i + 1, j + 1) * fx) * fy;
    return {d[0] * input.width, d[1] * input.height};
}

// The forward warp as cv::remap sees it: every output pixel centre q takes the input point p with
// p + D(p) = q (solved by fixed-point steps), addressed by OpenCV's pixel-centre convention. The
// mask marks pixels whose source lies at least a pixel and a half inside the input.
struct Remapped {
    cv::Mat image;
    cv::Mat inside;
};
Remapped remapReference(const cv::Mat& image, const cv::Mat& field) {
    const cv::Size size = image.size();
    cv::Mat mapX(size, CV_32F), mapY(size, CV_32F), inside(size, CV_8U, cv::Scalar(0));
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const cv::Point2d q(x + 0.5, y + 0.5);
            cv::Point2d p = q;
            for (int step = 0; step < 50; ++step) p = q - displacementAt(field, size, p);
            mapX.at<float>(y, x) = float(p.x - 0.5);
            mapY.at<float>(y, x) = float(p.y - 0.5);
            const bool within = p.x > 1.5 && p.y > 1.5 && p.x < size.width - 1.5 && p.y < size.height - 1.5;
            inside.at<std::uint8_t>(y, x) = within ? 255 : 0;
        }
    Remapped result;
    cv::remap(image, result.image, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    result.inside = inside;
    return result;
}

class MVMeshProcessorTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVMeshProcessorTest);

TEST_P(MVMeshProcessorTest, WarpsLikeOpenCVRemapDrivenByTheSameDisplacementField) {
    const cv::Mat image = photoLikeImage({96, 72}, 21);
    auto input = MVMMTexture::makeWithImage(image);
    const cv::Size mesh(13, 10);
    struct Case {
        const char* name;
        Field field;
        int tolerance;
    };
    const Case cases[] = {
        {"no displacement: the identity", [](double, double) { return cv::Vec2f(0, 0); }, 1},
        {"a constant one: a translation by whole pixels",
         [](double, double) { return cv::Vec2f(5.0f / 96, -3.0f / 72); }, 1},
        {"a constant one: a translation by fractions of a pixel",
         [](double, double) { return cv::Vec2f(2.25f / 96, 1.5f / 72); }, 4},
        {"an affine one: turned, sheared and scaled about the middle",
         [](double u, double v) {
             return cv::Vec2f(float(0.06 * (u - 0.5) + 0.03 * (v - 0.5) + 0.01),
                              float(-0.04 * (u - 0.5) + 0.05 * (v - 0.5) - 0.02));
         },
         6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto output = rgbaTexture(image.size());
        MVMeshProcessor processor(input, mesh, output);
        const cv::Mat field = sampledField(c.field, mesh);
        loadField(*processor.meshDisplacementTexture(), field);
        processor.process();
        const Remapped reference = remapReference(image, field);
        EXPECT_GT(countOf(reference.inside), image.size().area() / 2);
        EXPECT_LE(maximalDifference(output->image(), reference.image, reference.inside), c.tolerance);
    }
}

TEST_P(MVMeshProcessorTest, DrawsTheInputUnchangedWhenNewAndAfterAReset) {
    const cv::Mat image = photoLikeImage({64, 40}, 23);
    auto input = MVMMTexture::makeWithImage(image);
    auto output = rgbaTexture(image.size());
    MVMeshProcessor processor(input, {9, 6}, output);
    auto mesh = processor.meshDisplacementTexture();
    EXPECT_EQ(mesh->pixelFormat().value(), MVGLPixelFormatRGBA16Float);
    EXPECT_EQ(mesh->size(), cv::Size2d(9, 6));
    EXPECT_EQ(mesh->image().reshape(1).size(), cv::Size(36, 6));
    EXPECT_EQ(cv::countNonZero(mesh->image().reshape(1)), 0);
    processor.process();
    EXPECT_LE(maximalDifference(output->image(), image), 1);

    loadField(*mesh, sampledField([](double, double) { return cv::Vec2f(0.1f, 0.1f); }, {9, 6}));
    processor.process();
    EXPECT_GT(maximalDifference(output->image(), image), 50);
    processor.resetMesh();
    EXPECT_EQ(processor.meshDisplacementTexture(), mesh) << "the same texture for the processor's life";
    processor.process();
    EXPECT_LE(maximalDifference(output->image(), image), 1);
}

// Moving the vertex (4, 3) of a 9 × 7 mesh over a 64 × 48 input changes only the four cells around
// it: pixels 24 to 40 across and 16 to 32 down.
TEST_P(MVMeshProcessorTest, ADisplacedVertexDeformsOnlyTheFourCellsAroundIt) {
    const cv::Mat image = photoLikeImage({64, 48}, 29);
    auto input = MVMMTexture::makeWithImage(image);
    auto output = rgbaTexture(image.size());
    MVMeshProcessor processor(input, {9, 7}, output);
    cv::Mat field(7, 9, CV_32FC4, cv::Scalar::all(0));
    field.at<cv::Vec4f>(3, 4) = {3.0f / 64, -2.0f / 48, 0, 0};
    loadField(*processor.meshDisplacementTexture(), field);
    processor.process();
    cv::Mat cells(image.size(), CV_8U, cv::Scalar(0));
    cells(cv::Rect(24, 16, 16, 16)).setTo(255);
    EXPECT_LE(maximalDifference(output->image(), image, awayFromEdges(cells, -1)), 1) << "elsewhere";
    EXPECT_GT(maximalDifference(output->image(), image, cells), 20) << "around the vertex";
}

// Partial processing redraws the rectangle as process() draws it, with the displacements read
// where they belong, and leaves the rest of the output alone.
TEST_P(MVMeshProcessorTest, RedrawsOnlyTheGivenRectangleOfTheOutputAsProcessDrawsIt) {
    const cv::Mat image = photoLikeImage({48, 32}, 31);
    auto input = MVMMTexture::makeWithImage(image);
    auto output = rgbaTexture(image.size());
    MVMeshProcessor processor(input, {7, 5}, output);
    const std::pair<const char*, Field> fields[] = {
        {"identity", [](double, double) { return cv::Vec2f(0, 0); }},
        {"a swirl",
         [](double u, double v) { return cv::Vec2f(float(0.05 * std::sin(6 * v)), float(-0.04 * std::cos(5 * u))); }},
    };
    for (const auto& [name, f] : fields) {
        loadField(*processor.meshDisplacementTexture(), sampledField(f, {7, 5}));
        output->clearWithColor({0, 0, 0, 0});
        processor.process();
        const cv::Mat whole = output->image();
        for (cv::Rect rect : {cv::Rect(8, 8, 16, 12), cv::Rect(0, 0, 48, 32), cv::Rect(30, 2, 18, 29)}) {
            SCOPED_TRACE(testing::Message() << name << " in " << rect);
            output->clearWithColor({0, 0, 0, 0});
            processor.processInRect(cv::Rect2d(rect));
            cv::Mat expected(image.size(), CV_8UC4, cv::Scalar::all(0));
            whole(rect).copyTo(expected(rect));
            EXPECT_LE(maximalDifference(output->image(), expected), 1);
        }
    }
}

TEST_P(MVMeshProcessorTest, RefusesMissingArgumentsInOrderAndMeshesWithoutCells) {
    auto texture = rgbaTexture({16, 16});
    const std::string source = MVPassthroughShaderFsh::source();
    auto reason = [](auto make) { return reasonOf<MVInvalidArgumentException>(make); };
    EXPECT_CONTAINS(reason([&] { std::make_shared<MVMeshProcessor>("", nullptr, cv::Size2d(2, 2), nullptr); }),
                    "fragmentSource");
    EXPECT_CONTAINS(reason([&] { std::make_shared<MVMeshProcessor>(source, nullptr, cv::Size2d(2, 2), nullptr); }),
                    "input");
    EXPECT_CONTAINS(reason([&] { std::make_shared<MVMeshProcessor>(source, texture, cv::Size2d(2, 2), nullptr); }),
                    "output");
    for (cv::Size2d mesh : {cv::Size2d(1, 5), cv::Size2d(5, 1), cv::Size2d(0, 0)})
        EXPECT_CONTAINS(reason([&] { std::make_shared<MVMeshProcessor>(texture, mesh, texture); }), "2 x 2");
}

}  // namespace
