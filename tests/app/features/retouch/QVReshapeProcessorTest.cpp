// The Reshape processor against the engine and OpenCV, and its gesture history over the real
// playback engine: what each tool hands the engine, the warped photo against cv::remap, replays
// that rebuild the live mesh across snapshots, and damaged stored steps that never raise.
#include "app/features/retouch/QVReshapeProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/processors/masks/MVMaskOverlayProcessor.h"
#include "MVEngine/storage/MVOpenCVExtensions.h"
#include "MVKit/MVException.h"
#include "app/features/retouch/QVReshapePlaybackStep.h"
#include "app/features/retouch/QVReshapeUndoBehavior.h"
#include "app/features/retouch/QVRetouchFeatureClasses.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "platform/foundation/AppFolders.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVReshapeProcessorTest_ {

// Runs the reshape processor on small photos and checks it in three ways: against a bare engine
// processor given the same arguments, against an independent inverse warp, and against meshes
// recorded live and then rebuilt by undo and redo. The displacement mesh is the state they share:
// the tools change it, process() draws the output from it, and meshOf() reads it back as floats.
// The history tests add an undo behaviour, which reaches the processor through its delegate and
// must be registered with the undo engine before its gestures become steps. In a gesture, samples
// go to the processor and then to the history, between a begin and an end call.
cv::Mat reshapePhoto(int width, int height) {
    cv::Mat bgr = cv::imread(qvtest::fixturePath("photos/building.jpg").string());
    // A photo that can't be read is reported here, before cv::resize throws on the empty image.
    EXPECT_FALSE(bgr.empty());
    cv::Mat resized, rgba;
    // The photo is scaled to the size asked for without keeping its proportions. INTER_AREA
    // averages the pixels it covers, which suits shrinking.
    cv::resize(bgr, resized, cv::Size(width, height), 0, 0, cv::INTER_AREA);
    // OpenCV loads images as BGR while the textures hold RGBA. The conversion swaps red and blue
    // and fills alpha with 255, so the matrix can be compared directly with what the output
    // texture returns.
    cv::cvtColor(resized, rgba, cv::COLOR_BGR2RGBA);
    return rgba;
}

// Converts to four 32-bit floats per vertex, so that meshes can be compared with cv::norm and read
// as Vec4f. Channels 0 and 1 are the x and y displacement as fractions of the photo's width and
// height.
cv::Mat meshOf(const std::shared_ptr<MVTexture>& mesh) {
    cv::Mat floats;
    MVConvertMat(mesh->image(), &floats, CV_32FC4);
    return floats;
}

// Gives the largest absolute difference over all vertices and channels, so 0 means equal in every
// value. Meshes of different sizes give infinity, which fails each bound the tests use, where
// cv::norm would throw instead.
double largestMeshDifference(const cv::Mat& a, const cv::Mat& b) {
    if (a.size() != b.size()) return INFINITY;
    return cv::norm(a, b, cv::NORM_INF);
}

// Holds one processor with its textures, and the photo as a matrix to compare the output with.
// Without withMask the mask pointer stays null and the processor is built with no mask at all,
// which differs from a mask of zeros: only the second can be painted later.
struct ReshapeFixture {
    ReshapeFixture(int width, int height, bool withMask = false) {
        image = reshapePhoto(width, height);
        input = MVMMTexture::makeWithImage(image);
        output = MVTexture::byteRGBATextureWithSize(cv::Size2d(width, height));
        // Nothing frozen.
        if (withMask) mask = MVTexture::textureWithImage(cv::Mat(height, width, CV_8U, cv::Scalar(0)));
        processor = std::make_shared<QVReshapeProcessor>(input, mask, output);
    }
    cv::Mat image;
    std::shared_ptr<MVTexture> input, output, mask;
    std::shared_ptr<QVReshapeProcessor> processor;
};

class QVReshapeProcessorTest : public gputest::GPUTest3 {
protected:
    void SetUp() override {
        gputest::GPUTest3::SetUp();
        QVRetouchFeaturesRegisterClasses();
    }
};

TEST_F(QVReshapeProcessorTest, StartsAtItsDefaultsAndChecksItsBounds) {
    ReshapeFixture f(64, 48);
    auto& p = *f.processor;
    // The diameter starts at 0, so the tests set one before they use a tool.
    EXPECT_DOUBLE_EQ(p.baseDiameter(), 0);
    EXPECT_DOUBLE_EQ(p.baseDensity(), 1);
    EXPECT_DOUBLE_EQ(p.basePressure(), 1);
    EXPECT_EQ(p.maskColor(), (MVVector4{1, 0, 0, 0.5f}));
    // The overlay processor exists only together with a mask.
    EXPECT_FALSE(p.hasMask());
    EXPECT_FALSE(p.overlayProcessor());
    // The key set is present but empty. This agrees with the reset checked further down, which
    // clears the mesh and leaves the base diameter and pressure alone.
    EXPECT_TRUE(p.classInputModelPropertyKeys() && p.classInputModelPropertyKeys()->empty());
    EXPECT_FALSE(p.classIsPassthroughForDefaultInputModel());

    EXPECT_CONTAINS(gputest::reasonOf<MVInvalidArgumentException>([&] { p.setMaskColor({1, 0, 0, 1.01f}); }),
                    "maskColor <= self.maxMaskColor");
    EXPECT_CONTAINS(gputest::reasonOf<MVInvalidArgumentException>([&] { p.setBaseDiameter(-1); }),
                    "baseDiameter >= self.minBaseDiameter");
    EXPECT_CONTAINS(gputest::reasonOf<MVInvalidArgumentException>([&] { p.setBaseDensity(1.5); }),
                    "baseDensity <= self.maxBaseDensity");
    // The refused colour had only its last component out of range. The setter throws before it
    // stores anything, so the whole default colour is still there.
    EXPECT_EQ(p.maskColor(), (MVVector4{1, 0, 0, 0.5f}));
    // There is a lower bound on the diameter but none that 10000 would reach, even though this
    // photo is only 64 pixels wide.
    p.setBaseDiameter(10000);
    EXPECT_DOUBLE_EQ(p.baseDiameter(), 10000);
}

// The figures of each tool: the diameter as a part of the longer side, density and pressure
// scaled by the tool's factors.
TEST_F(QVReshapeProcessorTest, BrushParametersFollowTheToolFactorsAndTheLongerSide) {
    // Only the size of these textures matters, as brushParamsWithFactors() does arithmetic and no
    // tool is run. No photo needs to be loaded for them.
    auto input = MVTexture::textureWithSize(cv::Size2d(4000, 3000), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), false);
    auto output = MVTexture::textureWithSize(cv::Size2d(4000, 3000), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), false);
    QVReshapeProcessor p(input, nullptr, output);
    p.setBaseDiameter(400);
    struct Case {
        QVReshapeProcessor::Factors factors;
        double diameter, density, pressure;
    };
    // A base of 400 over the longer side of 4000 is 0.1, so each expected diameter is a tenth of
    // its factor: refine's 2.6 gives 0.26. Dividing by the height would give about 0.35. With
    // density and pressure still at 1, the other two columns are the factors themselves.
    const Case cases[] = {
        {QVReshapeProcessor::kRefineFactors, 0.26, 1.0, 0.266},
        {QVReshapeProcessor::kReshapeFactors, 0.38, 1.5, 0.525},
        {QVReshapeProcessor::kPushLeftFactors, 0.4, 0.56, 0.1},
        {QVReshapeProcessor::kBloatFactors, 0.16, 0.93, 0.46},
        {QVReshapeProcessor::kRestoreFactors, 0.26, 1.0, 0.27},
    };
    for (const auto& c : cases) {
        const auto brush = p.brushParamsWithFactors(c.factors.diameter, c.factors.density, c.factors.pressure);
        EXPECT_NEAR(brush.diameter, c.diameter, 1e-12);
        EXPECT_NEAR(brush.density, c.density, 1e-12);
        EXPECT_NEAR(brush.pressure, c.pressure, 1e-12);
    }
    p.setBaseDensity(0.5);
    p.setBasePressure(0.5);
    // These are the refine factors again. At half the base values the density is 1.0 * 0.5 = 0.5
    // and the pressure is 0.266 * 0.5 = 0.133.
    const auto halved = p.brushParamsWithFactors(2.6, 1.0, 0.266);
    EXPECT_NEAR(halved.density, 0.5, 1e-12);
    EXPECT_NEAR(halved.pressure, 0.133, 1e-12);
}

// Each operation makes the one engine call with the arguments written out here: the same call on
// a bare engine processor over the same photo leaves the same mesh, bit for bit.
TEST_F(QVReshapeProcessorTest, EachToolMakesItsOneEngineCallWithNormalisedArguments) {
    // The width is twice the height, so a value divided by the wrong side comes out wrong by a
    // factor of two and the meshes differ.
    ReshapeFixture f(1000, 500);
    // The bare engine has an output and a mesh of its own and shares just the input photo, so
    // neither processor can disturb the other's result.
    MVReshapeProcessor engine(f.input, MVTexture::byteRGBATextureWithSize(cv::Size2d(1000, 500)));
    f.processor->setBaseDiameter(200);
    struct Case {
        const char* name;
        std::function<void(QVReshapeProcessor&)> tool;
        std::function<pf::Status(MVReshapeProcessor&)> reference;
    };
    // Centres and directions are divided by width for x and height for y: refine's (20, -10)
    // becomes (20 / 1000, -10 / 500) = (0.02, -0.02). Push left first turns the direction by a
    // quarter, so (10, 0) becomes (0, -10) and then (0, -0.02). Diameters are divided by the
    // longer side whatever the direction.
    const Case cases[] = {
        {"push left", [](QVReshapeProcessor& p) { p.pushLeftWithCenter({500, 250}, {10, 0}); },
         [](MVReshapeProcessor& e) { return e.reshapeWithCenter({0.5, 0.5}, {0, -0.02}, {4.0 * 200 / 1000, 0.56, 0.1}); }},
        {"refine", [](QVReshapeProcessor& p) { p.refineWithCenter({300, 100}, {20, -10}); },
         [](MVReshapeProcessor& e) { return e.reshapeWithCenter({0.3, 0.2}, {0.02, -0.02}, {2.6 * 200 / 1000, 1.0, 0.266}); }},
        {"reshape", [](QVReshapeProcessor& p) { p.reshapeWithCenter({700, 300}, {-15, 5}); },
         [](MVReshapeProcessor& e) { return e.reshapeWithCenter({0.7, 0.6}, {-0.015, 0.01}, {3.8 * 200 / 1000, 1.5, 0.525}); }},
        {"bloat", [](QVReshapeProcessor& p) { p.bloatWithCenter({400, 250}, 1.2); },
         [](MVReshapeProcessor& e) { return e.resizeWithCenter({0.4, 0.5}, 1.2, {1.6 * 200 / 1000, 0.93, 0.46}); }},
        {"bloat by 1", [](QVReshapeProcessor& p) { p.bloatWithCenter({400, 250}, 1); },
         [](MVReshapeProcessor& e) { return e.resizeWithCenter({0.4, 0.5}, 1, {1.6 * 200 / 1000, 0.93, 0.46}); }},
        {"restore", [](QVReshapeProcessor& p) { p.reconstructWithCenter({500, 250}); },
         [](MVReshapeProcessor& e) { return e.unwarpWithCenter({0.5, 0.5}, {2.6 * 200 / 1000, 1.0, 0.27}); }},
    };
    // The meshes are not cleared between cases, so the changes build up on both sides in the same
    // order. That gives restore, the last case, something to undo. It also means that one wrong
    // tool can make the cases after it fail as well.
    for (const auto& c : cases) {
        c.tool(*f.processor);
        ASSERT_TRUE(c.reference(engine).ok()) << c.name;
        EXPECT_EQ(largestMeshDifference(meshOf(f.processor->meshDisplacementTexture()),
                                        meshOf(engine.meshDisplacementTexture())),
                  0)
            << c.name;
    }
    // Two meshes that both stayed at zero would pass the comparisons above. This rules that out.
    EXPECT_GT(cv::norm(meshOf(f.processor->meshDisplacementTexture()), cv::NORM_INF), 1e-3) << "the tools moved the mesh";

    // A reset removes every displacement and keeps the base parameters.
    f.processor->setBasePressure(0.4);
    f.processor->resetInputModel();
    EXPECT_EQ(cv::norm(meshOf(f.processor->meshDisplacementTexture()), cv::NORM_INF), 0);
    EXPECT_DOUBLE_EQ(f.processor->baseDiameter(), 200);
    EXPECT_DOUBLE_EQ(f.processor->basePressure(), 0.4);
}

// The engine draws the content of each mesh vertex v at v + d(v). The reference inverts that map
// per output pixel by fixed-point iteration over the bilinearly interpolated displacement read back
// from the mesh texture, and samples the input there with cv::remap.
cv::Mat remapReference(const cv::Mat& input, const cv::Mat& mesh) {
    const int w = input.cols, h = input.rows;
    cv::Mat dx(mesh.size(), CV_32F), dy(mesh.size(), CV_32F);
    for (int j = 0; j < mesh.rows; ++j)
        for (int i = 0; i < mesh.cols; ++i) {
            // The mesh stores fractions of the photo, so they are scaled to pixels first: 0.02 on
            // a width of 1000 is 20 pixels.
            dx.at<float>(j, i) = mesh.at<cv::Vec4f>(j, i)[0] * w;
            dy.at<float>(j, i) = mesh.at<cv::Vec4f>(j, i)[1] * h;
        }
    // Reads a displacement between vertices by bilinear interpolation. On a photo 240 wide with 31
    // vertices in a row, x = 120 falls on vertex 120 / 240 * 30 = 15. Positions outside the photo
    // are clamped to the outermost vertices.
    auto sample = [&](const cv::Mat& field, double x, double y) {
        // Pixel centre (x, y) in input pixels to the mesh's vertex grid (corners on corners).
        const double u = std::clamp(x / w * (mesh.cols - 1), 0.0, double(mesh.cols - 1));
        const double v = std::clamp(y / h * (mesh.rows - 1), 0.0, double(mesh.rows - 1));
        // The cell index stops one short of the last vertex so that i + 1 and j + 1 exist. At the
        // far edge of 31 vertices u is 30, so i is 29 and a is 1, which takes the last vertex
        // alone.
        const int i = std::min(int(u), mesh.cols - 2), j = std::min(int(v), mesh.rows - 2);
        const double a = u - i, b = v - j;
        return (1 - a) * (1 - b) * field.at<float>(j, i) + a * (1 - b) * field.at<float>(j, i + 1) +
               (1 - a) * b * field.at<float>(j + 1, i) + a * b * field.at<float>(j + 1, i + 1);
    };
    cv::Mat mapX(h, w, CV_32F), mapY(h, w, CV_32F);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The mesh covers the photo from edge to edge, so a pixel is represented by its centre
            // at + 0.5. cv::remap counts whole numbers as pixel centres, which is why 0.5 is taken
            // off again when the map is stored.
            const double ox = x + 0.5, oy = y + 0.5;
            double sx = ox, sy = oy;
            // Looks for the point s with s + d(s) = o by repeating s = o - d(s), starting from the
            // output pixel itself. This settles while neighbouring displacements differ by less
            // than the distance between them. The number of rounds is fixed and there is no test
            // for convergence, so a much stronger warp could leave the reference inexact.
            for (int k = 0; k < 30; ++k) {
                sx = ox - sample(dx, sx, sy);
                sy = oy - sample(dy, sx, sy);
            }
            mapX.at<float>(y, x) = float(sx - 0.5);
            mapY.at<float>(y, x) = float(sy - 0.5);
        }
    cv::Mat out;
    // Points that fall outside the photo take the nearest edge pixel, so no black border enters
    // the comparison.
    cv::remap(input, out, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return out;
}

TEST_F(QVReshapeProcessorTest, TheWarpedPhotoMatchesRemappingTheInputThroughTheMesh) {
    // Neither side is a multiple of the mesh's 8-pixel spacing, so the test also covers vertices
    // that don't fall on whole pixels.
    ReshapeFixture f(321, 215, true);
    auto& p = *f.processor;
    p.setBaseDiameter(60);
    for (int i = 0; i < 6; ++i) p.refineWithCenter({100.0 + 4 * i, 100}, {4, 1});
    p.pushLeftWithCenter({220, 90}, {0, 12});
    p.bloatWithCenter({160, 150}, 1.15);
    // The tools only changed the mesh. The output has to be drawn before it is read, and drawing
    // once after the last tool is enough.
    p.process();
    const cv::Mat reference = remapReference(f.image, meshOf(p.meshDisplacementTexture()));
    const cv::Mat warped = f.output->image();
    ASSERT_GT(cv::norm(warped, f.image, cv::NORM_L1) / warped.total(), 1.0) << "the photo was warped";
    // The inner part, away from the pinned border: rasterising triangles and the linear reference
    // differ by a fraction of a pixel on the photo's sharp edges.
    const cv::Rect inner(8, 8, warped.cols - 16, warped.rows - 16);
    cv::Mat difference;
    cv::absdiff(warped(inner), reference(inner), difference);
    // cv::mean gives one figure per channel and this takes the first, red. The grey image below
    // brings the colours together for the count of outliers.
    const double meanDifference = cv::mean(difference)[0];
    EXPECT_LT(meanDifference, 2.0);
    cv::Mat grey;
    cv::cvtColor(difference, grey, cv::COLOR_RGBA2GRAY);
    // At most one pixel in a hundred may be off by more than 24. The inner part is 305 by 199, or
    // 60695 pixels, which allows fewer than 606 of them.
    EXPECT_LT(cv::countNonZero(grey > 24), int(grey.total() / 100)) << "mean difference " << meanDifference;
}

// What is frozen (the mask's 1) keeps the input pixel for pixel under a drag across it, and the
// restore tool leaves a warp that was frozen after it was made; a freeze painted after the
// processor was made, and taken away again, is seen by the next operation.
TEST_F(QVReshapeProcessorTest, FrozenPartsStayUnderEveryToolAndFollowTheMaskAsPainted) {
    ReshapeFixture f(240, 160, true);
    auto& p = *f.processor;
    p.setBaseDiameter(120);
    const cv::Rect frozen(80, 40, 80, 80);
    // The engine's mesh has a vertex every 8 pixels: the frozen square less one cell each side.
    const cv::Rect inside(frozen.x + 8, frozen.y + 8, frozen.width - 16, frozen.height - 16);
    const cv::Rect left(0, 0, 60, 160);
    // Writes into the texture the processor already holds, so the new mask counts for the next
    // operation without building another processor. Everything outside the square is set to 0,
    // free, on each call.
    auto paint = [&](double value) {
        cv::Mat mask(160, 240, CV_8U, cv::Scalar(0));
        mask(frozen).setTo(value);
        f.mask->mappedImageForWriting([&](cv::Mat* m, bool) { mask.copyTo(*m); });
    };
    // Makes 32 samples from x = 40 to 195 along y = 80, so the path enters the square from the
    // free part on the left and leaves it on the right. The result is cloned to keep it
    // independent of the output texture, which the next drag draws again.
    auto drag = [&] {
        for (int x = 40; x < 200; x += 5) p.reshapeWithCenter({double(x), 80}, {5, 2});
        p.process();
        return f.output->image().clone();
    };

    paint(255);
    cv::Mat warped = drag();
    EXPECT_EQ(cv::norm(warped(inside), f.image(inside), cv::NORM_INF), 0) << "the frozen square moved";
    EXPECT_GT(cv::norm(warped(left), f.image(left), cv::NORM_INF), 20) << "the free part stayed";

    // Unfrozen, the same drag moves the square; frozen again, restore all over leaves it warped
    // while the free part goes back to the photo.
    paint(0);
    // Clears the first drag's displacement, so that the second starts from the same state and only
    // the mask differs between them.
    p.resetMeshTexture();
    warped = drag();
    EXPECT_GT(cv::norm(warped(inside), f.image(inside), cv::NORM_INF), 20) << "the unfrozen square stayed";
    paint(255);
    // The 31 × 21 mesh has its vertices 8 pixels apart: those well inside the square, and a strip
    // of free ones on the left.
    const cv::Rect frozenVertices(11, 6, 9, 9), freeVertices(1, 1, 4, 19);
    // With 8 pixels to a vertex, columns 11 to 19 lie at x = 88 to 152 and rows 6 to 14 at y = 48
    // to 112, all at least one cell inside the frozen square. The copy is taken before restore
    // runs over the same mesh.
    const cv::Mat meshWarped = meshOf(p.meshDisplacementTexture()).clone();
    ASSERT_GT(cv::norm(meshWarped(frozenVertices), cv::NORM_INF), 1e-3) << "the drag moved the square's vertices";
    // The brush is made wider than the photo, so each restore sample can reach the square as well
    // as the strip on the left. If the square holds still, it is because of the mask and not
    // because it was out of reach.
    p.setBaseDiameter(400);
    // One restore sample takes away only part of a displacement, so six points across the photo
    // are visited 40 times. Some of it may remain, and the check on the free strip allows up to a
    // tenth of the earlier maximum.
    for (int i = 0; i < 40; ++i)
        for (int x = 20; x < 240; x += 40) p.reconstructWithCenter({double(x), 80});
    const cv::Mat meshRestored = meshOf(p.meshDisplacementTexture());
    EXPECT_EQ(cv::norm(meshRestored(frozenVertices), meshWarped(frozenVertices), cv::NORM_INF), 0)
        << "restore reached the frozen square";
    EXPECT_LT(cv::norm(meshRestored(freeVertices), cv::NORM_INF), 0.1 * cv::norm(meshWarped(freeVertices), cv::NORM_INF))
        << "restore left the free part warped";
}

// The overlay takes the processor's colour when it is drawn, not before.
TEST_F(QVReshapeProcessorTest, TheOverlayDrawsTheMaskInTheColourSetLast) {
    ReshapeFixture f(32, 32, true);
    // All frozen: the tint shows everywhere.
    f.mask->mappedImageForWriting([&](cv::Mat* m, bool) { m->setTo(255); });
    auto& p = *f.processor;
    ASSERT_TRUE(p.hasMask());
    ASSERT_TRUE(p.overlayProcessor());
    p.process();
    p.setMaskColor({0, 1, 0, 0.25f});
    // Neither process() nor the setter hands the new colour to the overlay, which still has the
    // default. Code that reads the overlay's own colour before a draw gets the old one.
    EXPECT_EQ(p.overlayProcessor()->maskColor(), (MVVector4{1, 0, 0, 0.5f}));
    auto target = MVTexture::byteRGBATextureWithSize(cv::Size2d(32, 32));
    auto fbo = MVFbo::fboWithTexture(target);
    // An opaque black ground has no green or blue, so any green in the pixel read below comes from
    // the overlay.
    fbo->clearWithColor({0, 0, 0, 1});
    fbo->bindAndDraw([&] { p.drawOverlayOnFramebufferWithSize({32, 32}, {{0, 0}, {32, 32}}); });
    EXPECT_EQ(p.overlayProcessor()->maskColor(), (MVVector4{0, 1, 0, 0.25f}));
    const cv::Vec4b pixel = target->image().at<cv::Vec4b>(16, 16);
    EXPECT_GT(pixel[1], pixel[2]) << "tinted green";

    // Without a mask nothing is drawn.
    ReshapeFixture bare(32, 32);
    auto untouched = MVTexture::byteRGBATextureWithSize(cv::Size2d(32, 32));
    auto untouchedFbo = MVFbo::fboWithTexture(untouched);
    // The ground is pure blue, and the exact comparison that follows would notice even a faint
    // tint. The draw call itself must also be harmless when the processor has no mask.
    untouchedFbo->clearWithColor({0, 0, 1, 1});
    untouchedFbo->bindAndDraw([&] { bare.processor->drawOverlayOnFramebufferWithSize({32, 32}, {{0, 0}, {32, 32}}); });
    EXPECT_EQ(untouched->image().at<cv::Vec4b>(16, 16), cv::Vec4b(0, 0, 255, 255));
}

// --- The gesture history.

class ReshapeHistoryOwner : public pf::Object, public QVReshapeUndoBehaviorDelegate {
    PF_CLASS(ReshapeHistoryOwner, pf::Object)
public:
    // The undo behaviour asks for the processor through this call when it records a sample's base
    // parameters or replays a step, so the field has to be set before the first gesture.
    std::shared_ptr<QVReshapeProcessor> reshapeProcessor() override { return processor; }
    std::shared_ptr<QVReshapeProcessor> processor;
};

class QVReshapeHistoryTest : public QVReshapeProcessorTest {
protected:
    void SetUp() override {
        QVReshapeProcessorTest::SetUp();
        // The storage root is moved to the temporary folder before the undo engine is made, so the
        // engine's files go there and not into the user's folders.
        pf::AppFolders::setRootOverride(home.path());
        fixture = std::make_unique<ReshapeFixture>(200, 150);
        owner = std::make_shared<ReshapeHistoryOwner>();
        owner->processor = fixture->processor;
        history = std::make_shared<QVReshapeUndoBehavior>();
        history->setDelegate(owner);
        undo = QVFeatureUndoBehavior::make();
        ASSERT_TRUE(undo->playbackEngine());
        // Registration connects the history to the engine. Without it a transaction can still be
        // opened and closed, but no step is pushed.
        undo->registerProvider(history);
    }
    // The undo engine and the history are released first, while the storage root still points to
    // the temporary folder. The root is put back only after they are gone.
    void TearDown() override {
        undo.reset();
        history.reset();
        fixture.reset();
        pf::AppFolders::setRootOverride(std::nullopt);
        QVReshapeProcessorTest::TearDown();
    }
    QVReshapeProcessor& processor() { return *fixture->processor; }
    cv::Mat mesh() { return meshOf(processor().meshDisplacementTexture()); }

    // One gesture as the screen runs it: processor first, then the record.
    void gesture(QVReshapeMode mode, int samples, double diameter, const std::string& title) {
        // The history stores the processor's base parameters with each sample, so the diameter
        // must be set before the first one is recorded.
        processor().setBaseDiameter(diameter);
        history->beginTransactionWithReshapeMode(mode);
        for (int i = 0; i < samples; ++i) {
            // The remainders keep long gestures inside the 200 by 150 photo: x runs from 40 to 158
            // and y from 50 to 80. Sample 61, for example, lies at (42, 75).
            const pf::Point center{40.0 + (i % 60) * 2, 50.0 + (i % 7) * 5}, direction{2, 1};
            switch (mode.value()) {
                case QVReshapeModeRefine:
                    processor().refineWithCenter(center, direction);
                    history->refineWithCenter(center, direction);
                    break;
                case QVReshapeModeReshape:
                    processor().reshapeWithCenter(center, direction);
                    history->reshapeWithCenter(center, direction);
                    break;
                case QVReshapeModePushLeft:
                    processor().pushLeftWithCenter(center, direction);
                    history->pushLeftWithCenter(center, direction);
                    break;
                case QVReshapeModeBloat:
                    processor().bloatWithCenter({100, 75}, 1.02);
                    history->bloatWithCenter({100, 75}, 1.02);
                    break;
                default:
                    // A held finger alternates with moving samples.
                    processor().setBaseDiameter(i % 2 ? 2 * diameter : diameter);
                    // Diameter and pressure change from one sample to the next. A replay that used
                    // a single set of parameters for the whole gesture would build a different
                    // mesh.
                    processor().setBasePressure(i % 2 ? 0.5 : 1);
                    processor().reconstructWithCenter(center);
                    history->reconstructWithCenter(center);
            }
        }
        // However many samples were sent, they become one step here, and undo takes them back
        // together.
        history->endTransactionWithLocalizedTitle(title);
    }

    // Members are destroyed in reverse order, so this folder, declared first, is removed after the
    // objects below that may have used it.
    qvtest::TemporaryDirectory home{"quarvel-reshape-history"};
    std::unique_ptr<ReshapeFixture> fixture;
    std::shared_ptr<ReshapeHistoryOwner> owner;
    std::shared_ptr<QVReshapeUndoBehavior> history;
    std::shared_ptr<QVFeatureUndoBehavior> undo;
};

TEST_F(QVReshapeHistoryTest, AGestureIsOneStepWithItsSamplesCostAndDescriptions) {
    processor().setBaseDiameter(30);
    history->beginTransactionWithReshapeMode(QVReshapeMode(QVReshapeModeRefine));
    for (int i = 0; i < 3; ++i) {
        processor().refineWithCenter({50.0 + i, 60}, {1, 0});
        history->refineWithCenter({50.0 + i, 60}, {1, 0});
    }
    EXPECT_EQ(history->transactionCenters().size(), 3u);
    ASSERT_EQ(history->transactionArguments().size(), 3u);
    EXPECT_EQ(history->transactionArguments()[2].structValue<pf::Point>(), (pf::Point{1, 0}));
    auto metadata = history->transactionMetadata()[0].objectAs<QVReshapeTransactionMetadata>();
    ASSERT_TRUE(metadata);
    EXPECT_DOUBLE_EQ(metadata->diameter(), 30);
    EXPECT_DOUBLE_EQ(metadata->density(), 1);
    // This step is built from the open transaction's arrays just to read its cost and is never
    // pushed. Three samples cost 0.03, or 0.01 each.
    auto step = QVReshapePlaybackStep::initWithMode(QVReshapeMode(QVReshapeModeRefine), history->transactionMetadata(),
                                                    history->transactionCenters(), history->transactionArguments());
    EXPECT_NEAR(step->playbackCost(), 0.03, 1e-12);
    history->endTransactionWithLocalizedTitle("Refine");
    EXPECT_FALSE(history->isInTransaction());
    ASSERT_TRUE(undo->canUndo());

    std::optional<std::string> described;
    // This was the only step, so undo leads back to the start, where each vertex has a
    // displacement of exactly 0.
    ASSERT_TRUE(undo->playbackEngine()->undo().ok());
    EXPECT_EQ(cv::norm(mesh(), cv::NORM_INF), 0) << "undone to no displacement";
    ASSERT_TRUE(undo->playbackEngine()->redo().ok());
    EXPECT_GT(cv::norm(mesh(), cv::NORM_INF), 0);

    // An empty gesture is a step of cost 0 that changes nothing.
    const cv::Mat before = mesh();
    history->beginTransactionWithReshapeMode(QVReshapeMode(QVReshapeModeBloat));
    history->endTransactionWithLocalizedTitle(std::nullopt);
    // Undo goes back to the state after the refine gesture, and redo then plays a step without
    // samples. Both have to end at the same mesh, bit for bit.
    ASSERT_TRUE(undo->playbackEngine()->undo().ok());
    ASSERT_TRUE(undo->playbackEngine()->redo().ok());
    EXPECT_EQ(largestMeshDifference(mesh(), before), 0);
}

TEST_F(QVReshapeHistoryTest, StepsNameTheirToolAndStoreTheirDescriptions) {
    // The first step's undo goes to the starting point, which the engine names itself.
    gesture(QVReshapeMode(QVReshapeModeBloat), 2, 30, "");
    gesture(QVReshapeMode(QVReshapeModeRefine), 3, 30, "Refine");
    auto step = QVReshapePlaybackStep::initWithMode(QVReshapeMode(QVReshapeModeRefine), {}, {}, {});
    EXPECT_EQ(step->playbackCost(), 0);
    // Descriptions as the engine hands them to the screen.
    struct Listener : QVPlaybackEngineDelegate {
        std::optional<std::string> last;
        // The step's own description comes with "will"; "did" names the state reached.
        void playbackEngineWillUndoWithDescription(QVPlaybackEngineProtocol&, const std::optional<std::string>& d) override {
            last = d;
        }
        void playbackEngineWillRedoWithDescription(QVPlaybackEngineProtocol&, const std::optional<std::string>& d) override {
            last = d;
        }
        // The "did" calls are left empty on purpose of the check: if they wrote to last as well,
        // they would replace the step's own description before the test reads it.
        void playbackEngineDidUndoWithDescription(QVPlaybackEngineProtocol&, const std::optional<std::string>&) override {}
        void playbackEngineDidRedoWithDescription(QVPlaybackEngineProtocol&, const std::optional<std::string>&) override {}
        void playbackEngineDidReachInconsistentState(QVPlaybackEngineProtocol&) override {}
    };
    auto listener = std::make_shared<Listener>();
    auto engine = undo->playbackEngine();
    // The engine already has a delegate. It is kept and put back at the end, so the listener
    // receives calls only during this undo and redo.
    auto previous = engine->delegate();
    engine->setDelegate(listener);
    ASSERT_TRUE(engine->undo().ok());
    // The prefix is added to the title that was given when the transaction ended, and the
    // direction decides which prefix it is.
    EXPECT_EQ(listener->last, std::optional<std::string>("Undo: Refine"));
    ASSERT_TRUE(engine->redo().ok());
    EXPECT_EQ(listener->last, std::optional<std::string>("Redo: Refine"));
    engine->setDelegate(previous);
}

// Undoing every gesture comes back to no displacement; redoing each rebuilds the live mesh, also
// past a snapshot taken inside a gesture of more than 100 samples.
TEST_F(QVReshapeHistoryTest, ReplaysRebuildTheLiveMeshAcrossSnapshots) {
    // Entry i is the mesh right after gesture i, taken while the processor was driven directly. It
    // is what the replays are measured against.
    std::vector<cv::Mat> live;
    gesture(QVReshapeMode(QVReshapeModeRefine), 20, 40, "Refine");
    live.push_back(mesh());
    gesture(QVReshapeMode(QVReshapeModeReshape), 130, 30, "Reshape");
    live.push_back(mesh());
    gesture(QVReshapeMode(QVReshapeModePushLeft), 40, 50, "Push Left");
    live.push_back(mesh());
    gesture(QVReshapeMode(QVReshapeModeBloat), 10, 60, "Bloat");
    live.push_back(mesh());
    // Restore comes after the others because it needs displacement to work on. It is also the
    // gesture that changes its diameter and pressure from sample to sample.
    gesture(QVReshapeMode(QVReshapeModeRestore), 12, 30, "Restore");
    live.push_back(mesh());
    gesture(QVReshapeMode(QVReshapeModeRefine), 110, 25, "Refine");
    live.push_back(mesh());

    auto engine = undo->playbackEngine();
    // The first undo leads back to the fifth of the six gestures, so i starts at 4. The last round
    // has i = -1, which means the empty start and is compared with zero. The cast to int is needed
    // because an unsigned index could not go below 0.
    for (int i = int(live.size()) - 2; i >= -1; --i) {
        ASSERT_TRUE(engine->undo().ok());
        const double difference =
            i >= 0 ? largestMeshDifference(mesh(), live[i]) : cv::norm(mesh(), cv::NORM_INF);
        EXPECT_LE(difference, 1e-6) << "after undoing back to gesture " << i;
    }
    EXPECT_FALSE(engine->canUndo());
    for (std::size_t i = 0; i < live.size(); ++i) {
        ASSERT_TRUE(engine->redo().ok());
        EXPECT_LE(largestMeshDifference(mesh(), live[i]), 1e-6) << "after redoing gesture " << i;
    }
    // A replay leaves the base parameters of its last sample.
    EXPECT_DOUBLE_EQ(processor().baseDiameter(), 25);
}

TEST_F(QVReshapeHistoryTest, SnapshotsAreIndependentCopiesAndNoneMeansNoDisplacement) {
    gesture(QVReshapeMode(QVReshapeModeRefine), 10, 40, "Refine");
    const cv::Mat taken = mesh();
    auto snapshot = std::dynamic_pointer_cast<QVReshapePlaybackSnapshot>(history->takeSnapshot());
    ASSERT_TRUE(snapshot);
    // A snapshot must have a texture of its own. Sharing the live one would let the next gesture
    // change a state already stored.
    EXPECT_NE(snapshot->meshTexture(), processor().meshDisplacementTexture());
    // The same pixel format means that values are not rounded on the way into the snapshot and
    // back, so the checks below can ask for a difference of 0.
    EXPECT_EQ(snapshot->meshTexture()->pixelFormat(), processor().meshDisplacementTexture()->pixelFormat());
    gesture(QVReshapeMode(QVReshapeModePushLeft), 10, 40, "Push Left");
    EXPECT_EQ(largestMeshDifference(meshOf(snapshot->meshTexture()), taken), 0);
    history->restoreSnapshot(snapshot);
    EXPECT_EQ(largestMeshDifference(mesh(), taken), 0);
    history->restoreSnapshot(nullptr);
    EXPECT_EQ(cv::norm(mesh(), cv::NORM_INF), 0);
    // The history accepts snapshots of its own type only. A plain base-class snapshot has no mesh
    // to restore and is refused with an exception that names the type expected.
    EXPECT_CONTAINS(gputest::reasonOf<MVInvalidArgumentException>(
                        [&] { history->restoreSnapshot(std::make_shared<QVPlaybackSnapshot>()); }),
                    "QVReshapePlaybackSnapshot");
}

TEST_F(QVReshapeHistoryTest, TransactionMisuseIsAnInternalInconsistency) {
    EXPECT_CONTAINS(gputest::reasonOf<MVInternalInconsistencyException>(
                        [&] { history->endTransactionWithLocalizedTitle("Refine"); }),
                    "Cannot end a transaction while not in one");
    EXPECT_CONTAINS(gputest::reasonOf<MVInternalInconsistencyException>(
                        [&] { history->refineWithCenter({1, 1}, {1, 0}); }),
                    "Should not receive mini-steps while not in transaction");
    // This transaction stays open through the two refusals that follow. A refused begin neither
    // closes it nor changes its mode, which is why the refine sample after it is still judged
    // against bloat.
    history->beginTransactionWithReshapeMode(QVReshapeMode(QVReshapeModeBloat));
    EXPECT_CONTAINS(gputest::reasonOf<MVInternalInconsistencyException>(
                        [&] { history->beginTransactionWithReshapeMode(QVReshapeMode(QVReshapeModeRefine)); }),
                    "Cannot start a transaction while already in one");
    EXPECT_CONTAINS(gputest::reasonOf<MVInternalInconsistencyException>(
                        [&] { history->refineWithCenter({1, 1}, {1, 0}); }),
                    "Should only receive refine mini-steps in the current transaction");
    // Ending works normally here, so the refused calls left the transaction usable.
    history->endTransactionWithLocalizedTitle(std::nullopt);

    // Without an engine a transaction still closes, and nothing is pushed.
    undo->unregisterProvider(history);
    // With the provider unregistered there is no engine to take the step. Begin and end must still
    // pair up, or the next gesture would be refused as a second transaction.
    history->beginTransactionWithReshapeMode(QVReshapeMode(QVReshapeModeRefine));
    history->endTransactionWithLocalizedTitle("Refine");
    EXPECT_FALSE(history->isInTransaction());
}

// Steps come back from disk: each kind of damage is refused when the step is rebuilt, fails the
// check before a replay, and a replay of such a step does nothing instead of raising.
TEST_F(QVReshapeHistoryTest, DamagedStoredStepsAreRefusedAndNeverRaiseInAReplay) {
    gesture(QVReshapeMode(QVReshapeModeRefine), 3, 30, "Refine");
    // The arrays of the last gesture stay readable after it has ended, and they are the intact
    // material that each damage below is made from.
    auto good = QVReshapePlaybackStep::initWithMode(QVReshapeMode(QVReshapeModeRefine), history->transactionMetadata(),
                                                    history->transactionCenters(), history->transactionArguments());
    const pf::Dictionary stored = good->storedDictionary();
    // The intact step goes through the same rebuilding and the same check first. This shows that
    // the later refusals come from the damage and not from storing a step.
    auto rebuilt = qv_playbackObjectWithStoredDictionary<QVPlaybackStep>(QVReshapePlaybackStep::staticClass(), stored);
    ASSERT_TRUE(rebuilt.ok()) << rebuilt.error().debugDescription();
    EXPECT_TRUE(history->verifyStep(*rebuilt).ok());

    // Each damage both as a stored dictionary and as a step holding it.
    const pf::Array metadata = history->transactionMetadata(), centers = history->transactionCenters(),
                    arguments = history->transactionArguments();
    auto without = [](pf::Array a) {
        a.pop_back();
        return a;
    };
    // Replaces the second element, so the array needs at least two. Both helpers take their array
    // by value and leave the original whole for the next case.
    auto with = [](pf::Array a, pf::Value value) {
        a[1] = std::move(value);
        return a;
    };
    struct Damage {
        const char* name;
        QVReshapeMode mode;
        pf::Array metadata, centers, arguments;
    };
    const QVReshapeMode refine(QVReshapeModeRefine);
    // Each case departs from the good step in one respect: a list one entry short, an entry of the
    // wrong type, a density of 2 where the limit is 1, a mode with no tool, or points where bloat
    // expects numbers.
    const Damage cases[] = {
        {"fewer arguments", refine, metadata, centers, without(arguments)},
        {"fewer metadata", refine, without(metadata), centers, arguments},
        {"fewer centres", refine, metadata, without(centers), arguments},
        {"a centre that is a number", refine, metadata, with(centers, pf::Value(3.0)), arguments},
        {"metadata that is a point", refine, with(metadata, pf::Value::fromStruct(pf::Point{1, 2})), centers, arguments},
        {"a density past its bound", refine,
         with(metadata, pf::Value(QVReshapeTransactionMetadata::initWithDensity(2, 1, 30))), centers, arguments},
        {"an unknown mode", QVReshapeMode(9), metadata, centers, arguments},
        {"points where bloat has scales", QVReshapeMode(QVReshapeModeBloat), metadata, centers, arguments},
    };
    // Sets the fields directly through the setters, so a step in a damaged state can be handed to
    // the history as well as stored.
    struct DamagedStep : QVReshapePlaybackStep {
        DamagedStep(const Damage& d) {
            setMode(d.mode);
            setMetadata(d.metadata);
            setCenters(d.centers);
            setArguments(d.arguments);
        }
    };
    const cv::Mat before = mesh();
    for (const auto& damage : cases) {
        auto step = std::make_shared<DamagedStep>(damage);
        auto reread = qv_playbackObjectWithStoredDictionary<QVPlaybackStep>(QVReshapePlaybackStep::staticClass(),
                                                                             step->storedDictionary());
        EXPECT_FALSE(reread.ok()) << damage.name << ": refused when rebuilt";
        EXPECT_FALSE(history->verifyStep(step).ok()) << damage.name;
        CapturingLogTarget& log = CapturingLogTarget::shared();
        // The log target is shared by all cases. Clearing it here makes sure that the message
        // found below was written for this case and not left by an earlier one.
        log.clear();
        // Calls the replay without the check that comes before it, so playStep has to catch the
        // damage itself.
        EXPECT_NO_THROW(history->playStep(step)) << damage.name;
        // In several cases the first sample is intact and the damage sits in the second. An
        // unchanged mesh therefore shows that the step is refused as a whole, with no valid
        // samples applied first.
        EXPECT_EQ(largestMeshDifference(mesh(), before), 0) << damage.name;
        bool logged = false;
        for (const auto& line : log.lines()) logged |= line.find("Could not replay reshape playback step") != std::string::npos;
        EXPECT_TRUE(logged) << damage.name;
    }
}

}  // namespace QVReshapeProcessorTest_
}  // namespace
