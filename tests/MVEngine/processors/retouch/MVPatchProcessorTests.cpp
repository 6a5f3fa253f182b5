/*
 * Checks the stages of patching one by one and then together: the boundary pass that outlines a
 * mask, the solver that spreads the target-minus-source difference along that outline into a
 * smooth membrane, the compositor that draws source plus membrane into a target rect, and the
 * processor that joins them. Results are compared with CPU references written out here or taken
 * from OpenCV, on drawn shapes and on photographs. Tolerances are a level or so where colours are
 * merely copied or blended, and wider where a different method serves as the reference. Many
 * checks come in pairs, where one proves that something changed so that the other cannot pass on
 * an untouched output.
 */
#include "MVEngine/processors/retouch/MVPatchProcessor.h"

#include <cmath>
#include <numbers>
#include <opencv2/imgproc.hpp>
#ifdef QV_HAVE_OPENCV_PHOTO
#include <opencv2/photo.hpp>
#endif

#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/processors/retouch/MVPatchBoundaryProcessor.h"
#include "MVEngine/processors/retouch/MVPatchCompositorProcessor.h"
#include "MVEngine/processors/retouch/MVPatchSolverProcessor.h"
#include "MVEngine/storage/MVOpenCVExtensions.h"
#include "MVKit/MVException.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"
#include "tests/MVEngine/processors/retouch/RetouchTestSupport.h"

using namespace gputest;
using namespace proctest;

namespace {

// The membrane holds signed differences, so its texture needs a format that can store negative
// values; the solver refuses an 8-bit output.
std::shared_ptr<MVTexture> halfTexture(cv::Size size) {
    return MVTexture::textureWithSize(cv::Size2d(size), MVGLPixelFormat(MVGLPixelFormatRGBA16Float), true);
}

// A half-float texture's contents as four float channels.
cv::Mat floatsOf(const std::shared_ptr<MVTexture>& texture) {
    cv::Mat floats;
    MVConvertMat(texture->image(), &floats, CV_32FC4);
    return floats;
}

// The grey value is copied to red, green and blue, while alpha becomes 255 throughout. A texel
// outside the region is therefore opaque black, not transparent.
cv::Mat rgbaMask(const cv::Mat& single) {
    cv::Mat rgba;
    cv::cvtColor(single, rgba, cv::COLOR_GRAY2RGBA);
    return rgba;
}

// The region's own outermost texels in the four-neighbourhood, beyond the edges counting as
// outside: the CPU reference of the boundary pass.
cv::Mat boundaryOnTheCPU(const cv::Mat& region) {
    cv::Mat eroded;
    // The border value must be given: by default OpenCV's erosion treats texels beyond the image
    // as no obstacle, and a region touching the image's edge would get no outline there. With 0
    // outside, a 20 by 64 block at the origin loses rows 0 and 63 and columns 0 and 19, which then
    // form its outline. The cross element leaves diagonal neighbours out.
    cv::erode(region, eroded, cv::getStructuringElement(cv::MORPH_CROSS, {3, 3}), {-1, -1}, 1, cv::BORDER_CONSTANT,
              cv::Scalar(0));
    // The eroded region lies within the region, so this leaves 255 on the outline and 0 elsewhere
    // for an input of 0 and 255.
    return region - eroded;
}

class MVPatchTest : public GPUTest3 {};
// Tests on this fixture are declared with TEST_P and run once per parameter of the instantiation
// below; those on the fixture above use TEST_F and run once.
class MVPatchProcessorTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVPatchProcessorTest);

// --- Boundary.

TEST_P(MVPatchProcessorTest, BoundaryIsTheRegionsOutlineOneTexelWide) {
    struct Case {
        const char* name;
        std::function<void(cv::Mat&)> draw;
    };
    // The last two shapes are drawn with 200 and 1 instead of 255. With the default threshold of 0
    // a value of 1 already counts as inside, and the outline must still come out at full strength.
    const std::vector<Case> cases = {
        {"empty", [](cv::Mat&) {}},
        {"rectangle", [](cv::Mat& m) { m(cv::Rect(10, 12, 30, 20)).setTo(255); }},
        {"disc and ring",
         [](cv::Mat& m) {
             cv::circle(m, {30, 30}, 18, cv::Scalar(255), cv::FILLED);
             cv::circle(m, {30, 30}, 7, cv::Scalar(0), cv::FILLED);
         }},
        {"touching the edges", [](cv::Mat& m) { m(cv::Rect(0, 0, 20, 64)).setTo(200); }},
        {"faint", [](cv::Mat& m) { m(cv::Rect(40, 40, 10, 10)).setTo(1); }},
    };
    for (const Case& c : cases) {
        cv::Mat region(64, 64, CV_8U, cv::Scalar(0));
        c.draw(region);
        auto output = MVTexture::byteRedTextureWithSize({64, 64});
        MVPatchBoundaryProcessor boundary(MVMMTexture::makeWithImage(rgbaMask(region)), output);
        boundary.process();
        // The comparison turns any non-zero value into 255, so the reference sees the same
        // full-strength region whatever value the shape was drawn with.
        cv::Mat inside = region > 0;
        EXPECT_EQ(cv::countNonZero(output->image() != boundaryOnTheCPU(inside)), 0) << c.name;
    }
}

TEST_F(MVPatchTest, BoundaryTexelOffsetAndThreshold) {
    MVPatchBoundaryProcessor square(rgbaTexture({64, 64}), MVTexture::byteRedTextureWithSize({64, 64}));
    // The offset is one over the size on each axis: 1/64 here, then 1/128 and 1/32 for the wide
    // texture. These are powers of two, which floats hold exactly, so plain equality is enough.
    EXPECT_EQ(square.texelOffset().x, 0.015625f);
    EXPECT_EQ(square.texelOffset().y, 0.015625f);
    MVPatchBoundaryProcessor wide(rgbaTexture({128, 32}), MVTexture::byteRedTextureWithSize({128, 32}));
    EXPECT_EQ(wide.texelOffset().x, 0.0078125f);
    EXPECT_EQ(wide.texelOffset().y, 0.03125f);
    EXPECT_EQ(wide.threshold(), 0);
    wide.setThreshold(0.5);
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { wide.setThreshold(1.5); }),
                    "threshold <= self.maxThreshold");
    // The refused 1.5 must leave the earlier 0.5 in place, so the range check has to come before
    // the value is stored.
    EXPECT_EQ(wide.threshold(), 0.5);
}

// --- Solver.

TEST_F(MVPatchTest, SolverSizesAndKernel) {
    auto mask = rgbaTexture({50, 50}), image = rgbaTexture({50, 50});
    struct Case {
        cv::Size output;
        double n;
    };
    // The working frame is a square whose side is the smallest power of two not below the output's
    // longer side: 100 by 60 gives 128, 64 stays 64, and 65 by 10 jumps to 128. The padded frame
    // doubles it on both axes.
    for (const Case& c : {Case{{100, 60}, 128}, Case{{64, 64}, 64}, Case{{65, 10}, 128}, Case{{1, 1}, 1}}) {
        MVPatchSolverProcessor solver(mask, image, image, halfTexture(c.output));
        EXPECT_EQ(solver.workingSize(), cv::Size2d(c.n, c.n)) << c.output;
        EXPECT_EQ(solver.paddedWorkingSize(), cv::Size(int(2 * c.n), int(2 * c.n)));
    }
    MVPatchSolverProcessor solver(mask, image, image, halfTexture({100, 60}));
    // The 128 frame is centred in the padded 256, which puts its origin at (256 - 128) / 2 = 64.
    // The mask keeps its own 100 by 60 size at the top left of the working frame and is not
    // centred in it.
    EXPECT_EQ(solver.unpaddedRect(), cv::Rect(64, 64, 128, 128));
    EXPECT_EQ(solver.maskWorkingRect(), cv::Rect2d(0, 0, 100, 60));

    // The kernel is 1 / (d + 0.1)^2.5, with d the distance from the centre texel (32, 32). At d =
    // 0 that is 0.1^-2.5 = 316.23, at d = 1 it is 1.1^-2.5 = 0.788, and at d = 10 it has fallen to
    // 0.0031. The 0.1 keeps the centre finite.
    const cv::Mat_<float> k = MVPatchSolverProcessor::kernelForPaddedSize({64, 64});
    EXPECT_FLOAT_EQ(k(32, 32), 316.22775f);
    EXPECT_FLOAT_EQ(k(32, 33), 0.78798556f);
    EXPECT_FLOAT_EQ(k(34, 32), 0.15647747f);
    EXPECT_FLOAT_EQ(k(42, 32), 0.0030845834f);

    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] {
                        MVPatchSolverProcessor(mask, image, image, rgbaTexture({8, 8}));
                    }),
                    "Output texture must be of half-float precision, got: MVGLPixelFormatRGBA8Unorm");
}

// The FFT convolution against a direct sum of the kernel over a sparse grid, offsets within N.
TEST_F(MVPatchTest, ConvolutionMatchesADirectSum) {
    auto image = rgbaTexture({16, 16});
    // A 16 by 16 output gives a padded grid of 32 with the unpadded part at 8 to 23, which is
    // where the points are placed and the result is read.
    MVPatchSolverProcessor solver(image, image, image, halfTexture({16, 16}));
    cv::Mat_<float> grid = cv::Mat_<float>::zeros(32, 32);
    cv::RNG rng(4);
    std::vector<cv::Point> points;
    for (int i = 0; i < 12; ++i) {
        // The upper bound of uniform() is exclusive, so coordinates run from 8 to 23. Two of them
        // differ by at most 15, less than half of the padded 32, which keeps the wrapped copies of
        // an FFT convolution out of the compared area. The fixed seed repeats the same points on
        // each run.
        const cv::Point p(8 + rng.uniform(0, 16), 8 + rng.uniform(0, 16));
        grid(p) = rng.uniform(-1.0f, 1.0f);
        points.push_back(p);
    }
    const cv::Mat_<float> convolved = solver.convolveKernelWith(grid);
    for (int y = 8; y < 24; ++y)
        for (int x = 8; x < 24; ++x) {
            double direct = 0;
            for (const cv::Point& p : points) {
                const double d = std::hypot(x - p.x, y - p.y);
                direct += grid(p) / std::pow(d + 0.1, 2.5);
            }
            // The tolerance grows with the sum, since values on top of a point reach about 316
            // times its weight while those far away are tiny; the added 1 keeps it from vanishing
            // where the sum is near zero.
            ASSERT_NEAR(convolved(y, x), direct, 1e-3 * (1 + std::abs(direct))) << x << "," << y;
        }
}

// The membrane against a brute-force Shepard sum over the boundary texels (power 2.5), on a small
// grid of a real photo's colours, read back from the half-float output.
TEST_P(MVPatchProcessorTest, MembraneMatchesABruteForceShepardSum) {
    const cv::Mat photo = retouchtest::photo("leuvenA.jpg", {96, 72});
    ASSERT_FALSE(photo.empty());
    // A cv::Mat takes rows first and cv::Size takes width first, so this 30 by 40 region matches
    // the 40 by 30 output and rects below.
    cv::Mat region(30, 40, CV_8U, cv::Scalar(0));
    cv::ellipse(region, {20, 15}, {14, 10}, 20, 0, 360, cv::Scalar(255), cv::FILLED);
    auto source = MVMMTexture::makeWithImage(photo), target = MVMMTexture::makeWithImage(photo);
    auto output = halfTexture({40, 30});
    MVPatchSolverProcessor solver(MVMMTexture::makeWithImage(rgbaMask(region)), source, target, output);
    // Both rects have the mask's size, so nothing is scaled, but they cover different parts of the
    // same photo. That gives differences which vary along the outline.
    solver.setSourceRect(MVRotatedRect::rect(pf::Rect::make(10, 8, 40, 30)));
    solver.setTargetRect(MVRotatedRect::rect(pf::Rect::make(50, 36, 40, 30)));
    solver.process();

    cv::Mat s, t;
    MVConvertMat(solver.sourceResized()->image(), &s, CV_32FC4);
    MVConvertMat(solver.targetResized()->image(), &t, CV_32FC4);
    // The boundary shares its coordinates with the resized source and target. As the mask sits at
    // the working frame's origin, an output pixel (x, y) uses them too, and the distances below
    // need no shift.
    const cv::Mat_<float>& boundary = solver.boundary();
    std::vector<cv::Point> b;
    for (int y = 0; y < boundary.rows; ++y)
        for (int x = 0; x < boundary.cols; ++x)
            if (boundary(y, x) > 0.5f) b.emplace_back(x, y);
    // Guards the comparison: with no boundary texels the weights would sum to 0 and the division
    // below would have no meaning.
    ASSERT_GT(b.size(), 40u);
    const cv::Mat membrane = floatsOf(output);
    double largest = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            cv::Vec4d num(0, 0, 0, 0);
            double den = 0;
            for (const cv::Point& p : b) {
                // Each boundary texel votes with its own colour difference, weighted by nearness,
                // and dividing by the summed weights makes it an average. At a boundary texel its
                // own weight of about 316 outweighs a direct neighbour's 0.79, so the membrane
                // there stays close to that texel's own difference.
                const double w = 1 / std::pow(std::hypot(x - p.x, y - p.y) + 0.1, 2.5);
                const cv::Vec4f diff = t.at<cv::Vec4f>(p) - s.at<cv::Vec4f>(p);
                for (int c = 0; c < 3; ++c) num[c] += w * diff[c];
                den += w;
            }
            const cv::Vec4f m = membrane.at<cv::Vec4f>(y, x);
            for (int c = 0; c < 3; ++c) largest = std::max(largest, std::abs(m[c] - num[c] / den));
            // Alpha must be exactly 0: the membrane is a correction to colour alone.
            ASSERT_EQ(m[3], 0) << x << "," << y;
        }
    // Half floats hold about three decimal digits.
    EXPECT_LT(largest, 2e-3);
}

// An average of equal differences is that same difference at any distance, so a uniform source and
// target must give a flat membrane. Going from red 200 to 100 gives -100/255, about -0.392, and
// from green 100 to 150 gives +50/255, about 0.196.
TEST_F(MVPatchTest, MembraneOfUniformAndAbsentDifferences) {
    cv::Mat region(32, 32, CV_8U, cv::Scalar(0));
    cv::circle(region, {16, 16}, 10, cv::Scalar(255), cv::FILLED);
    auto mask = MVMMTexture::makeWithImage(rgbaMask(region));
    const cv::Mat sourceImage(32, 32, CV_8UC4, cv::Scalar(200, 100, 50, 255));
    auto source = MVMMTexture::makeWithImage(sourceImage);
    struct Case {
        cv::Scalar target;
        cv::Vec3f delta;
        std::shared_ptr<MVTexture> mask;
    };
    // With an empty mask there is no boundary and the weights sum to nothing. The result has to be
    // 0, not a NaN, even though source and target differ here; a NaN would fail the comparison
    // below.
    auto empty = MVMMTexture::makeWithImage(cv::Mat(32, 32, CV_8UC4, cv::Scalar(0, 0, 0, 255)));
    for (const Case& c :
         {Case{{200, 100, 50, 255}, {0, 0, 0}, mask}, Case{{100, 150, 50, 255}, {-100 / 255.f, 50 / 255.f, 0}, mask},
          Case{{0, 0, 0, 255}, {0, 0, 0}, empty}}) {
        auto output = halfTexture({32, 32});
        MVPatchSolverProcessor solver(c.mask, source, MVMMTexture::makeWithImage(cv::Mat(32, 32, CV_8UC4, c.target)),
                                      output);
        solver.process();
        const cv::Mat m = floatsOf(output);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const cv::Vec4f v = m.at<cv::Vec4f>(y, x);
                for (int ch = 0; ch < 3; ++ch) ASSERT_NEAR(v[ch], c.delta[ch], 1e-3) << x << "," << y;
                ASSERT_EQ(v[3], 0);
            }
    }
}

// The boundary and its normaliser are computed once per mask contents; the membrane once per
// change of anything it depends on.
TEST_F(MVPatchTest, SolverCachesByTheMasksContentsAndItsInputs) {
    cv::Mat region(32, 32, CV_8U, cv::Scalar(0));
    region(cv::Rect(8, 8, 16, 16)).setTo(255);
    auto mask = MVMMTexture::makeWithImage(rgbaMask(region));
    auto source = MVMMTexture::makeWithImage(photoLikeImage({64, 64}, 1));
    auto target = MVMMTexture::makeWithImage(photoLikeImage({64, 64}, 2));
    auto output = halfTexture({32, 32});
    MVPatchSolverProcessor solver(mask, source, target, output);
    solver.process();
    solver.process();
    EXPECT_EQ(solver.boundaryComputations(), 1u);
    EXPECT_EQ(solver.membraneComputations(), 1u);
    const cv::Mat first = floatsOf(output);

    // The outline depends on the mask alone, so moving the target rect must redo the membrane and
    // leave the boundary count at 1.
    solver.setTargetRect(MVRotatedRect::rect(pf::Rect::make(20, 20, 32, 32)));
    solver.process();
    EXPECT_EQ(solver.boundaryComputations(), 1u);
    EXPECT_EQ(solver.membraneComputations(), 2u);
    // Besides the counter, the output itself has to change, which shows that the new membrane was
    // really written.
    EXPECT_GT(difference(floatsOf(output), first).max, 0.01);
    // The smallest move is a change too.
    solver.setTargetRect(MVRotatedRect::rect(pf::Rect::make(20.000001, 20, 32, 32)));
    solver.process();
    EXPECT_EQ(solver.membraneComputations(), 3u);

    region(cv::Rect(8, 8, 16, 16)).setTo(0);
    region(cv::Rect(4, 4, 8, 20)).setTo(255);
    // The mask stays the same texture object and only its contents are replaced, so a cache keyed
    // on the object alone would miss this.
    mask->load(rgbaMask(region));
    solver.process();
    EXPECT_EQ(solver.boundaryComputations(), 2u);
    // This square holds the bottom right corner of the old region's outline, at (23, 23). The new
    // region spans columns 4 to 11 and does not reach it, so a stale boundary would show up here.
    EXPECT_EQ(cv::countNonZero(solver.boundary()(cv::Rect(20, 20, 4, 4))), 0);

    target->load(photoLikeImage({64, 64}, 3));
    solver.process();
    // Recomputing for the new mask made the fourth membrane, and reloading the target in place
    // makes the fifth.
    EXPECT_EQ(solver.membraneComputations(), 5u);
}

// --- Compositor.

class MVCompositorTest : public GPUTest3 {
protected:
    void SetUp() override {
        GPUTest3::SetUp();
        // Source, target and output start out red, photo-like and blue, so a pixel's colour tells
        // which of them it came from.
        sourceImage = cv::Mat(40, 40, CV_8UC4, cv::Scalar(200, 40, 40, 255));
        targetImage = photoLikeImage({64, 48}, 8);
        source = MVMMTexture::makeWithImage(sourceImage);
        target = MVMMTexture::makeWithImage(targetImage);
        membrane = halfTexture({40, 40});
        cv::Mat zeroHalf;
        // A membrane of zeros adds nothing, so the compositor should show the source's colour
        // unchanged and the tests can check blending on its own.
        MVConvertMat(cv::Mat(40, 40, CV_32FC4, cv::Scalar::all(0)), &zeroHalf, CV_16UC4);
        membrane->load(zeroHalf);
        mask = MVMMTexture::makeWithImage(cv::Mat(40, 40, CV_8UC4, cv::Scalar(255, 255, 255, 255)));
        output = MVMMTexture::makeWithImage(cv::Mat(48, 64, CV_8UC4, cv::Scalar(0, 0, 255, 255)));
    }
    cv::Mat sourceImage, targetImage;
    std::shared_ptr<MVTexture> source, target, membrane, mask, output;
};

TEST_F(MVCompositorTest, DrawsOnlyTheTargetRectBlendedByMaskAndOpacity) {
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] {
                        MVPatchCompositorProcessor(source, target, membrane, mask, rgbaTexture({64, 47}));
                    }),
                    "Target and output textures should have the same size");
    MVPatchCompositorProcessor c(source, target, membrane, mask, output);
    // Until they are set, the rects cover their whole textures.
    EXPECT_EQ(c.sourceRect()->rect(), pf::Rect::make(0, 0, 40, 40));
    EXPECT_EQ(c.targetRect()->rect(), pf::Rect::make(0, 0, 64, 48));
    // The target rect is smaller than the 40 by 40 source, so the patch is scaled down; with a
    // uniform source the expected colour is the same however it is sampled.
    const cv::Rect rect(10, 8, 20, 16);
    c.setTargetRect(MVRotatedRect::rect(pf::Rect::make(rect.x, rect.y, rect.width, rect.height)));
    c.process();
    cv::Mat actual = output->image();
    EXPECT_LE(difference(actual(rect), cv::Mat(rect.size(), CV_8UC4, cv::Scalar(200, 40, 40, 255))).max, 1);
    cv::Mat outside = actual.clone();
    // Painting the rect back to the starting blue lets the whole image be compared at once. The
    // allowed difference is 0, since pixels outside the rect must not be written at all.
    outside(rect).setTo(cv::Scalar(0, 0, 255, 255));
    EXPECT_EQ(difference(outside, cv::Mat(48, 64, CV_8UC4, cv::Scalar(0, 0, 255, 255))).max, 0);

    // The output still holds the red patch from the last call. Seeing the target now shows that
    // the blend starts from the target texture and not from what was drawn before.
    c.setSourceOpacity(0);
    c.process();
    EXPECT_LE(difference(output->image()(rect), targetImage(rect)).max, 1);
    c.setSourceOpacity(0.5);
    // This mask is black but its alpha is 255, like the white one's, so coverage has to come from
    // its colour.
    mask->load(cv::Mat(40, 40, CV_8UC4, cv::Scalar(0, 0, 0, 255)));
    c.process();
    EXPECT_LE(difference(output->image()(rect), targetImage(rect)).max, 1);
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { c.setSourceOpacity(-0.1); }),
                    "sourceOpacity >= self.minSourceOpacity");
    EXPECT_EQ(c.sourceOpacity(), 0.5);
}

// A quarter-turned target rect draws the patch turned about its centre, and reads the target
// under the same turned quad.
TEST_F(MVCompositorTest, TurnedTargetRectTurnsThePatch) {
    cv::Mat halfMask(40, 40, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    halfMask(cv::Rect(0, 0, 40, 20)).setTo(cv::Scalar(255, 255, 255, 255));  // the source's top half
    mask->load(halfMask);
    MVPatchCompositorProcessor c(source, target, membrane, mask, output);
    // A square turned a quarter about its centre (32, 24) covers the same pixels, columns 12 to 51
    // and rows 4 to 43, so any change comes from the patch's content having turned.
    c.setTargetRect(MVRotatedRect::rect(pf::Rect::make(12, 4, 40, 40), std::numbers::pi / 2));
    c.process();
    const cv::Mat actual = output->image();
    // Turned clockwise, the top half lands on the right: source colour there, target on the left.
    EXPECT_LE(difference(actual(cv::Rect(36, 10, 12, 28)), cv::Mat(28, 12, CV_8UC4, cv::Scalar(200, 40, 40, 255))).max,
              1);
    // Both checked strips stay 4 pixels clear of column 32, where the mask's edge lands and the
    // two colours mix.
    EXPECT_LE(difference(actual(cv::Rect(16, 10, 12, 28)), targetImage(cv::Rect(16, 10, 12, 28))).max, 1);
}

// --- Patch processor.

TEST_F(MVPatchTest, WorkingSizesAndMembraneSizes) {
    auto image = rgbaTexture({64, 64});
    // The one image serves as source and target, and the output must match the target's size, so
    // only the working sizes and the mask vary between calls.
    auto make = [&](std::vector<pf::Size> sizes, cv::Size maskSize) {
        return std::make_shared<MVPatchProcessor>(sizes, rgbaTexture(maskSize), image, image, rgbaTexture({64, 64}));
    };
    auto p = make({{64, 64}, {256, 256}}, {1000, 500});
    // The first size in the list is the one in use at the start.
    EXPECT_EQ(p->workingSize(), (pf::Size{64, 64}));
    struct Case {
        cv::Size mask;
        pf::Size working, membrane;
        double frame;
    };
    // The mask is shrunk until its longer side fits the working size, keeping its shape, and is
    // not enlarged. So 300 by 301 is scaled by 256/301 and its width of 255.1 becomes 255, while
    // 100 by 50 keeps its size and the solver uses a frame of 128 for it, not 256.
    const std::vector<Case> cases = {
        {{1000, 500}, {256, 256}, {256, 128}, 256},
        {{1000, 500}, {64, 64}, {64, 32}, 64},
        {{100, 50}, {256, 256}, {100, 50}, 128},
        {{300, 301}, {256, 256}, {255, 256}, 256},
        {{1920, 1080}, {256, 256}, {256, 144}, 256},
        // A very thin mask keeps one texel across instead of none.
        {{4096, 2}, {64, 64}, {64, 1}, 64},
        {{3, 9000}, {64, 64}, {1, 64}, 64},
    };
    for (const Case& c : cases) {
        auto processor = make({c.working}, c.mask);
        const auto& internal = processor->processorForWorkingSize(c.working);
        EXPECT_EQ(internal->maskSizeForCurrentWorkingSize(), c.membrane) << c.mask;
        EXPECT_EQ(internal->membrane()->size(), cv::Size2d(c.membrane.width, c.membrane.height));
        EXPECT_EQ(internal->solver()->workingSize(), cv::Size2d(c.frame, c.frame));
    }
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] {
                        p->setWorkingSize({128, 128});
                    }),
                    "is not one of the possible working sizes");
    // A refused size must leave the one in use as it was.
    EXPECT_EQ(p->workingSize(), (pf::Size{64, 64}));
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] {
                        make({{100, 100}}, {10, 10});
                    }),
                    "Working size must be a power of two, got: {100");
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] {
                        make({}, {10, 10});
                    }),
                    "Working sizes must have at least one size");
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] {
                        MVPatchProcessor({{64, 64}}, image, image, image, rgbaTexture({64, 63}));
                    }),
                    "Output size must equal target size");
    // Opacity reaches every size, in use or not.
    p->setSourceOpacity(0.5);
    p->setWorkingSize({256, 256});
    EXPECT_EQ(p->processorForWorkingSize({256, 256})->sourceOpacity(), 0.5);
    EXPECT_EQ(p->processorForWorkingSize({64, 64})->sourceOpacity(), 0.5);
    EXPECT_EQ(*MVPatchProcessor::inputModelPropertyKeys(),
              (MVKeySet{"sourceRect", "targetRect", "workingSize", "sourceOpacity"}));
    const pf::Dictionary model = p->inputModel();
    EXPECT_EQ(model.get(pf::Value("sourceOpacity")).doubleValue(), 0.5);
}

// Moving the patch: the previous rect shows the target again, the patch shows at the new one, and
// the rest of the output is untouched.
TEST_P(MVPatchProcessorTest, MovingThePatchRestoresTheTarget) {
    const cv::Mat targetImage = retouchtest::photo("building.jpg", {128, 96});
    const cv::Mat sourceImage = retouchtest::photo("fruits.jpg", {48, 48});
    ASSERT_FALSE(targetImage.empty());
    cv::Mat region(48, 48, CV_8U, cv::Scalar(0));
    cv::circle(region, {24, 24}, 18, cv::Scalar(255), cv::FILLED);
    // The output starts as a copy of the target, so pixels that are not drawn already match it.
    auto output = MVMMTexture::makeWithImage(targetImage);
    MVPatchProcessor p({{64, 64}}, MVMMTexture::makeWithImage(rgbaMask(region)),
                       MVMMTexture::makeWithImage(sourceImage), MVMMTexture::makeWithImage(targetImage), output);
    // The rects do not overlap: the first ends at column 57 and the second starts at 70. What is
    // found at the old place is therefore the restored target and no part of the new patch.
    const cv::Rect a(10, 10, 48, 48), b(70, 40, 48, 48);
    p.setTargetRect(MVRotatedRect::rect(pf::Rect::make(a.x, a.y, a.width, a.height)));
    p.process();
    // Without this check, a processor that drew nothing would pass the restoring check below.
    EXPECT_GT(difference(output->image()(a), targetImage(a)).mean, 5);
    p.setTargetRect(MVRotatedRect::rect(pf::Rect::make(b.x, b.y, b.width, b.height)));
    p.process();
    const cv::Mat actual = output->image();
    EXPECT_LE(difference(actual(a), targetImage(a)).max, 1);
    EXPECT_GT(difference(actual(b), targetImage(b)).mean, 5);
    cv::Mat elsewhere = actual.clone(), expectedElsewhere = targetImage.clone();
    // Blanking the new rect in both images leaves the comparison with the pixels that should equal
    // the target.
    elsewhere(b).setTo(cv::Scalar::all(0));
    expectedElsewhere(b).setTo(cv::Scalar::all(0));
    EXPECT_LE(difference(elsewhere, expectedElsewhere).max, 1);
}

// A patch within one photo, drawn into the photo itself: source, target and output are one
// texture. No pass samples what it draws into (each reads a copy), so the result is what separate
// textures give.
TEST_P(MVPatchProcessorTest, PatchingAPhotoInPlaceEqualsPatchingACopy) {
    const cv::Mat image = retouchtest::photo("building.jpg", {128, 96});
    ASSERT_FALSE(image.empty());
    cv::Mat region(40, 40, CV_8U, cv::Scalar(0));
    cv::circle(region, {20, 20}, 15, cv::Scalar(255), cv::FILLED);
    auto mask = MVMMTexture::makeWithImage(rgbaMask(region));
    auto inPlace = MVMMTexture::makeWithImage(image);
    auto output = MVMMTexture::makeWithImage(image);
    MVPatchProcessor same({{64, 64}}, mask, inPlace, inPlace, inPlace);
    MVPatchProcessor separate({{64, 64}}, mask, MVMMTexture::makeWithImage(image), MVMMTexture::makeWithImage(image),
                              output);
    for (MVPatchProcessor* p : {&same, &separate}) {
        // The source rect ends before column 50 and the target rect, even turned by 0.3, starts at
        // about column 55, so drawing does not touch the source pixels in the shared photo.
        p->setSourceRect(MVRotatedRect::rect(pf::Rect::make(10, 10, 40, 40)));
        p->setTargetRect(MVRotatedRect::rect(pf::Rect::make(60, 40, 40, 40), 0.3));
        p->process();
    }
    // Shows that the patch is visible, so that the equality below is not between two unchanged
    // photos.
    EXPECT_GT(difference(output->image(), image).max, 20);
    EXPECT_LE(difference(inPlace->image(), output->image()).max, 1);
}

// On real photographs: along the seam the patched result meets the target (that is the point of
// the membrane), and it stays close to OpenCV's Poisson seamless clone of the same region, a
// different but related method.
TEST_P(MVPatchProcessorTest, SeamlessPatchOnAPhotoMeetsTheTargetAlongTheSeam) {
    const cv::Mat targetImage = retouchtest::photo("leuvenA.jpg", {256, 192});
    const cv::Mat sourceImage = retouchtest::photo("fruits.jpg", {256, 192});
    ASSERT_FALSE(targetImage.empty());
    ASSERT_FALSE(sourceImage.empty());
    // Both rects and the mask are 96 by 80, so mask, source and target pixels line up one to one
    // and can be compared directly.
    const cv::Rect sourceRect(60, 40, 96, 80), targetRect(120, 70, 96, 80);
    cv::Mat region(80, 96, CV_8U, cv::Scalar(0));
    cv::ellipse(region, {48, 40}, {38, 30}, 0, 0, 360, cv::Scalar(255), cv::FILLED);
    auto output = MVMMTexture::makeWithImage(targetImage);
    MVPatchProcessor p({{64, 64}, {256, 256}}, MVMMTexture::makeWithImage(rgbaMask(region)),
                       MVMMTexture::makeWithImage(sourceImage), MVMMTexture::makeWithImage(targetImage), output);
    p.setSourceRect(
        MVRotatedRect::rect(pf::Rect::make(sourceRect.x, sourceRect.y, sourceRect.width, sourceRect.height)));
    p.setTargetRect(
        MVRotatedRect::rect(pf::Rect::make(targetRect.x, targetRect.y, targetRect.width, targetRect.height)));
    // At 256 the mask keeps its 96 by 80 size. At the initial 64 it would shrink to 64 by 53 and
    // the outline would be coarser than the band measured below.
    p.setWorkingSize({256, 256});
    p.process();
    const cv::Mat actual = output->image();

    // A band two texels wide just inside the mask's edge, in output pixels.
    cv::Mat inner;
    // An empty element means a 3 by 3 square, so each iteration takes one texel off the region.
    cv::erode(region, inner, cv::Mat(), {-1, -1}, 2);
    const cv::Mat band = region - inner;
    const cv::Mat seamOurs = actual(targetRect), seamTarget = targetImage(targetRect);
    cv::Mat diff;
    cv::absdiff(seamOurs, seamTarget, diff);
    const cv::Scalar atSeam = cv::mean(diff, band);
    // Without the membrane the pasted source differs from the target there by far more.
    cv::Mat plain;
    cv::absdiff(sourceImage(sourceRect), seamTarget, plain);
    const cv::Scalar unpatched = cv::mean(plain, band);
    // The band is inside the mask, where the source's own detail shows: the colours meet, the
    // texture differs (about 9 to 13 levels on these photographs against 33 to 85 unpatched).
    for (int c = 0; c < 3; ++c) {
        EXPECT_LT(atSeam[c], 16) << c;
        // A low difference alone could come from two photos that already agree there; the ratio
        // shows that the membrane brought it down.
        EXPECT_LT(atSeam[c], unpatched[c] / 2) << c;
    }
    // The interior keeps the source's detail: its gradients, not the target's.
    cv::Mat ourGray, sourceGray, ourEdges, sourceEdges;
    cv::cvtColor(seamOurs, ourGray, cv::COLOR_RGBA2GRAY);
    cv::cvtColor(sourceImage(sourceRect), sourceGray, cv::COLOR_RGBA2GRAY);
    // The Laplacian of a constant offset is 0, and a slowly varying one adds little. The patch
    // shifts the source's colours by a smooth membrane, so its Laplacian should stay near the
    // source's own.
    cv::Laplacian(ourGray, ourEdges, CV_32F);
    cv::Laplacian(sourceGray, sourceEdges, CV_32F);
    cv::Mat core;
    // Stays 8 texels inside the region, since the membrane varies fastest near the outline and
    // would disturb the gradients there.
    cv::erode(region, core, cv::Mat(), {-1, -1}, 8);
    cv::Mat edgeDiff;
    cv::absdiff(ourEdges, sourceEdges, edgeDiff);
    EXPECT_LT(cv::mean(edgeDiff, core)[0], 6);

#ifdef QV_HAVE_OPENCV_PHOTO
    cv::Mat sourceBGR, targetBGR, cloned;
    cv::cvtColor(sourceImage, sourceBGR, cv::COLOR_RGBA2BGR);
    cv::cvtColor(targetImage, targetBGR, cv::COLOR_RGBA2BGR);
    // The source patch is moved to its target position on a canvas of the photo's size, with the
    // mask placed likewise. The ellipse stays about 10 pixels inside the rect, so the black around
    // the patch does not touch the cloned region.
    cv::Mat sourceOnly(sourceImage.size(), CV_8UC3, cv::Scalar::all(0)),
        fullMask(sourceImage.size(), CV_8U, cv::Scalar(0));
    sourceBGR(sourceRect).copyTo(sourceOnly(targetRect));
    region.copyTo(fullMask(targetRect));
    // seamlessClone puts the centre of the mask's bounding box at the given point. The ellipse is
    // centred in the rect, so the rect's centre, (168, 110), makes the clone land exactly where
    // the patch was drawn.
    cv::seamlessClone(sourceOnly, targetBGR, fullMask,
                      cv::Point(targetRect.x + targetRect.width / 2, targetRect.y + targetRect.height / 2), cloned,
                      cv::NORMAL_CLONE);
    cv::Mat clonedRGBA;
    cv::cvtColor(cloned, clonedRGBA, cv::COLOR_BGR2RGBA);
    cv::Mat vsClone;
    cv::absdiff(clonedRGBA(targetRect), seamOurs, vsClone);
    cv::Mat wide;
    cv::erode(region, wide, cv::Mat(), {-1, -1}, 4);
    const cv::Mat seamBand = region - wide;
    // The two methods spread the seam's difference inward differently, so the band near the seam
    // and the whole region are measured apart, each with its own limit.
    const cv::Scalar nearSeam = cv::mean(vsClone, seamBand), whole = cv::mean(vsClone, region);
    for (int c = 0; c < 3; ++c) {
        // Measured: about 11 to 15 levels near the seam and 8 to 10 over the patch.
        EXPECT_LT(nearSeam[c], 20) << c;
        EXPECT_LT(whole[c], 14) << c;
    }
#endif
}

}  // namespace
