/*
 * Checks how MVCircularPatchProcessor fills a disc of an output texture from an input texture in
 * its patch, heal and clone modes. The membrane tests read the vertex colours that
 * updateMembraneColors writes and compare them with values worked out from the image: the rim is
 * sampled from the texture, its colours pass inwards ring by ring, the rings are smoothed, and
 * coverage falls towards the rim. The drawing tests run process(), processInRect() or
 * processToFramebufferWithSize() and compare the pixels read back with pictures built in OpenCV.
 * The mesh indices used throughout are 0 for the centre, 1 to 8 for ring 1 and 1017 to 2040 for
 * the rim.
 */
#include "MVEngine/processors/retouch/MVCircularPatchProcessor.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <opencv2/imgproc.hpp>

#include "MVEngine/drawers/MVCircularMeshModel.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/gpu/MVMaskableProgramFactory.h"
#include "MVKit/MVException.h"
#include "tests/MVEngine/drawers/DrawerTestSupport.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"

using namespace gputest;
using namespace proctest;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The vector must already hold one colour per mesh vertex, since the processor fills it in place:
// 1 for the centre plus rings of 8, 16, 32 and so on up to 1024 makes 2041. Mode, radius, centres
// and feathering have to be set before the call, because the colours depend on them.
std::vector<MVVector4> membraneOf(const MVCircularPatchProcessor& processor) {
    std::vector<MVVector4> colors(2041);
    processor.updateMembraneColors(colors);
    return colors;
}

// The level of every mesh vertex.
unsigned levelOf(unsigned index) {
    // Climbs while the next ring starts at or before the index, so index 8 gives level 1, 9 gives
    // level 2 and 1017 gives level 8. The bound of 9 is tested first, so firstVertexIndex is not
    // asked for a level past the rim.
    unsigned level = 0;
    while (level + 1 < 9 && MVCircularMeshModel::firstVertexIndex(level + 1) <= index) ++level;
    return level;
}

// The texel under a point, as the texture's pixel reads find it: the point narrowed to single
// precision, then floored.
cv::Vec4d texelAt(const cv::Mat& image, double x, double y) {
    // Mat::at takes the row first, hence y before x. Nothing is clamped here, so callers must
    // choose discs that lie wholly inside the image. Channels are divided by 255 to match the
    // colours read from the texture.
    const cv::Vec4b p = image.at<cv::Vec4b>(int(std::floor(float(y))), int(std::floor(float(x))));
    return cv::Vec4d(p[0], p[1], p[2], p[3]) / 255.0;
}

// ASSERT_NEAR leaves only this helper on failure, so the calling test goes on to its next check.
// The tolerance of 1e-4 fits expected values written to four decimals.
void expectAlphasByLevel(const std::vector<MVVector4>& colors, const std::array<double, 9>& alphas) {
    for (unsigned i = 0; i < colors.size(); ++i) ASSERT_NEAR(colors[i].w, alphas[levelOf(i)], 1e-4) << "vertex " << i;
}

const std::array<double, 9> kAlphasWithoutFeathering = {1, 1, 1, 1, 1, 1, 1, 0.55, 0.1};

// The drawing tests use TEST_P, so they run for each parameter that INSTANTIATE_GPU_TEST supplies.
// The membrane tests use a separate fixture with TEST_F, as they mostly check numbers rather than
// drawn pixels.
class MVCircularPatchProcessorTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVCircularPatchProcessorTest);

// Gives each test its own image, textures and processor, so parameters set in one test cannot leak
// into the next. The image is kept beside the input texture so that expected rim colours can be
// read from it on the CPU.
class MVCircularPatchMembraneTest : public GPUTest3 {
protected:
    void SetUp() override {
        GPUTest3::SetUp();
        image = photoLikeImage({96, 96}, 17);
        input = MVMMTexture::makeWithImage(image);
        // The output must have the input's size, or the processor's constructor throws.
        output = rgbaTexture({96, 96});
        processor = std::make_shared<MVCircularPatchProcessor>(input, output);
    }

    cv::Mat image;
    std::shared_ptr<MVTexture> input, output;
    std::shared_ptr<MVCircularPatchProcessor> processor;
};

// Each call breaks a later condition than the one before, and the message shows which check fired.
// With both textures null the input is the one reported, which fixes the order of the checks.
TEST_F(MVCircularPatchMembraneTest, InitialiserChecksItsTexturesInOrder) {
    auto small = rgbaTexture({95, 96});
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { MVCircularPatchProcessor(nullptr, nullptr); }),
                    "failure: input in");
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { MVCircularPatchProcessor(input, nullptr); }),
                    "failure: output in");
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { MVCircularPatchProcessor(input, small); }),
                    "input->size() == output->size()");
}

TEST_F(MVCircularPatchMembraneTest, StartsAtTheDefaultsOfItsParametersAndItsDrawers) {
    EXPECT_EQ(processor->radius(), 0);
    EXPECT_EQ(processor->featheringAlpha(), 0);
    EXPECT_EQ(processor->alpha(), 1);
    EXPECT_EQ(processor->smoothingAlpha(), 1);
    EXPECT_EQ(processor->rotation(), 0);
    EXPECT_FALSE(processor->flip());
    EXPECT_EQ(processor->circularPatchMode(), MVCircularPatchModePatch);
    EXPECT_EQ(processor->sourceCenter(), (pf::Point{0, 0}));
    EXPECT_EQ(processor->targetCenter(), (pf::Point{0, 0}));
    // The processor and its drawer must share one mesh model, so that the vertices the colours are
    // computed for are the vertices that get drawn.
    EXPECT_EQ(processor->model(), processor->circularPatchDrawer()->circularMeshModel());
    EXPECT_EQ(processor->model()->numberOfVertices(), 2041u);
    processor->setRadius(7.5);
    // The square reaches one radius to each side of the centre: 10 - 7.5 = 2.5, 20 - 7.5 = 12.5,
    // and a side of 2 x 7.5 = 15.
    EXPECT_EQ(processor->rectFromCenter({10, 20}), cv::Rect2d(2.5, 12.5, 15, 15));
    processor->setRotation(-3);
    processor->setFlip(true);
    processor->setCircularPatchMode(MVCircularPatchModeHeal);
    // Rotation, flip and mode set on the processor must reach the drawer too. Otherwise the rim
    // colours would be sampled for one orientation and the pixels drawn in another.
    EXPECT_EQ(processor->circularPatchDrawer()->rotation(), -3);
    EXPECT_TRUE(processor->circularPatchDrawer()->flip());
    EXPECT_EQ(processor->circularPatchDrawer()->circularPatchMode(), MVCircularPatchModeHeal);
}

TEST_F(MVCircularPatchMembraneTest, OutOfRangeParametersAreRefusedAndTheOldValuesStay) {
    processor->setRadius(5);
    processor->setFeatheringAlpha(0.5);
    processor->setAlpha(0.25);
    processor->setRotation(1);
    struct Case {
        const char* condition;
        std::function<void()> set;
    };
    // Each case names the condition expected in the message, so a value refused for the wrong
    // reason still fails. NaN compares false with everything, which is why it is caught by the
    // lower bound, the first of the two radius checks to see it.
    const Case cases[] = {
        {"radius >= self.minRadius", [&] { processor->setRadius(-1); }},
        {"radius >= self.minRadius", [&] { processor->setRadius(kNaN); }},
        // A radius that the rim points or the drawn square could not hold as finite numbers.
        {"radius <= self.maxRadius", [&] { processor->setRadius(DBL_MAX); }},
        {"radius <= self.maxRadius", [&] { processor->setRadius(kInfinity); }},
        {"radius <= self.maxRadius", [&] { processor->setRadius(processor->maxRadius() * 2); }},
        {"featheringAlpha <= self.maxFeatheringAlpha", [&] { processor->setFeatheringAlpha(1.5); }},
        {"featheringAlpha >= self.minFeatheringAlpha", [&] { processor->setFeatheringAlpha(-0.5); }},
        {"alpha <= self.maxAlpha", [&] { processor->setAlpha(1.01); }},
        {"smoothingAlpha >= self.minSmoothingAlpha", [&] { processor->setSmoothingAlpha(-1); }},
        {"rotation <= self.maxRotation", [&] { processor->setRotation(kInfinity); }},
    };
    for (const Case& c : cases) EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>(c.set), c.condition);
    EXPECT_EQ(processor->radius(), 5);
    EXPECT_EQ(processor->featheringAlpha(), 0.5);
    EXPECT_EQ(processor->alpha(), 0.25);
    // Smoothing was not set before the refused call, so the value that must survive is its default
    // of 1.
    EXPECT_EQ(processor->smoothingAlpha(), 1);
    EXPECT_EQ(processor->rotation(), 1);
    EXPECT_EQ(processor->minRadius(), 0);
    EXPECT_EQ(processor->minAlpha(), 0);
    EXPECT_EQ(processor->maxSmoothingAlpha(), 1);
    EXPECT_EQ(processor->defaultRotation(), 0);
}

TEST_F(MVCircularPatchMembraneTest, TheLargestRadiusStillSamplesFiniteRimColours) {
    // At this radius the rim points lie far outside the image, and turning and mirroring add more
    // arithmetic on huge numbers. An overflow to infinity or NaN on the way would show up as a
    // colour that is not finite.
    processor->setRadius(processor->maxRadius());
    processor->setTargetCenter({40, 50});
    processor->setRotation(0.3);
    processor->setFlip(true);
    const std::vector<MVVector2> rim = processor->model()->boundaryVertices();
    for (const auto& colors : {processor->colorUsingVertices(rim, processor->targetCenter()),
                               processor->colorUsingVerticesWithRotationAndFlip(rim, {1e6, -1e6})}) {
        ASSERT_EQ(colors.size(), 1024u);
        // A range of 0 to 1 also shows that the distant points were brought back to real pixels of
        // the 8-bit texture.
        for (const MVVector4& c : colors) ASSERT_TRUE(std::isfinite(c.x) && c.x >= 0 && c.x <= 1);
    }
}

TEST_F(MVCircularPatchMembraneTest, CloneMembraneIsFlatWithCoverageFallingByLevel) {
    processor->setCircularPatchMode(MVCircularPatchModeClone);
    processor->setRadius(20);
    processor->setTargetCenter({50, 40});
    processor->setSourceCenter({20, 70});
    // Not const, because the same vector is passed to updateMembraneBoundaryColors below, which
    // takes it for writing.
    std::vector<MVVector4> colors = membraneOf(*processor);
    // Clone adds no colour correction, so x, y and z must be exactly 0 and only the coverage in w
    // may vary.
    for (const MVVector4& c : colors) ASSERT_EQ((MVVector4{0, 0, 0, c.w}), c);
    expectAlphasByLevel(colors, kAlphasWithoutFeathering);
    // The rim step belongs to the other modes; a mode it does not know leaves the rim alone.
    EXPECT_CONTAINS(
        reasonOf<MVInternalInconsistencyException>([&] { processor->updateMembraneBoundaryColors(colors); }),
        "Clone mode should not update membrane");
    // 5 is none of the modes used here. Unlike clone, which throws, it must pass through without
    // touching any colour.
    processor->setCircularPatchMode(5);
    std::vector<MVVector4> unknown(2041, MVVector4{0.5f, 0.5f, 0.5f, 0.5f});
    processor->updateMembraneBoundaryColors(unknown);
    EXPECT_TRUE(std::all_of(unknown.begin(), unknown.end(), [](MVVector4 c) {
        return c == MVVector4{0.5f, 0.5f, 0.5f, 0.5f};
    }));
    processor->setCircularPatchMode(MVCircularPatchModeClone);

    // Full feathering moves the start of the fall from level 6 to level 1. Level 2 then has s =
    // 6/7, the curve gives 0.9446, and 0.9 x 0.9446 + 0.1 = 0.9501.
    processor->setFeatheringAlpha(1);
    expectAlphasByLevel(membraneOf(*processor), {1, 1, 0.9501, 0.8216, 0.6458, 0.4542, 0.2784, 0.1499, 0.1});
    // Half-way, the fall starts at level 3.5: 0.9 (3 s^2 - 2 s^3) + 0.1 with s = 1 - (n - 3.5) / 4.5.
    processor->setFeatheringAlpha(0.5);
    std::array<double, 9> alphas{};
    for (int n = 0; n < 9; ++n) {
        // The clamp holds s at 1 up to level 3 and brings it to 0 at the rim. Level 4, for
        // example, has s = 1 - 0.5 / 4.5 = 0.8889, which gives an alpha of about 0.969.
        const double s = 1 - std::clamp((n - 3.5) / 4.5, 0.0, 1.0);
        alphas[n] = n == 0 ? 1 : 0.9 * (3 * s * s - 2 * s * s * s) + 0.1;
    }
    expectAlphasByLevel(membraneOf(*processor), alphas);
}

TEST_F(MVCircularPatchMembraneTest, PatchOfADiscOntoItselfHasNoCorrection) {
    processor->setRadius(18);
    processor->setTargetCenter({47, 52});
    processor->setSourceCenter({47, 52});
    const std::vector<MVVector4> colors = membraneOf(*processor);
    // Source and target rims read the same texels, so each difference is exactly 0, and averaging
    // and smoothing zeros keeps them 0. That is why the comparison needs no tolerance.
    for (const MVVector4& c : colors) ASSERT_EQ((MVVector4{0, 0, 0, c.w}), c);
    expectAlphasByLevel(colors, kAlphasWithoutFeathering);

    // Mirrored, the same disc no longer matches itself along the rim.
    processor->setFlip(true);
    const std::vector<MVVector4> mirrored = membraneOf(*processor);
    // Only the rim, from index 1017 on, is searched: that is where source and target are compared,
    // and the inner colours merely follow from it. One differing vertex is enough, since some
    // points may match their mirror image.
    EXPECT_TRUE(std::any_of(mirrored.begin() + 1017, mirrored.end(), [](MVVector4 c) { return c.x != 0; }));
}

TEST_F(MVCircularPatchMembraneTest, PatchRimIsTargetMinusTheTurnedMirroredSource) {
    processor->setRadius(15);
    // The fractional centres make the sampled points fall inside texels at varying places, which
    // tests the flooring. Both discs of radius 15 stay inside the 96 x 96 image, so texelAt needs
    // no border handling.
    processor->setTargetCenter({30.25, 60.5});
    processor->setSourceCenter({66, 35.75});
    processor->setRotation(0.7);
    processor->setFlip(true);
    const std::vector<MVVector4> colors = membraneOf(*processor);
    const std::vector<MVVector2> rim = processor->model()->boundaryVertices();
    for (unsigned i = 0; i < rim.size(); ++i) {
        // (-r v.x, r v.y) turned by -0.7, around the source centre.
        const double x = -15.0 * rim[i].x, y = 15.0 * rim[i].y, a = -0.7;
        // Mirroring comes first and turning second; the other order would turn the disc the
        // opposite way. A rim vertex at (1, 0) becomes (-15, 0), then about (-11.47, 9.66), and
        // reads the source near (54.53, 45.41), while its target point is (45.25, 60.5).
        const cv::Vec4d source =
            texelAt(image, 66 + x * std::cos(a) - y * std::sin(a), 35.75 + x * std::sin(a) + y * std::cos(a));
        const cv::Vec4d target = texelAt(image, 30.25 + 15.0 * rim[i].x, 60.5 + 15.0 * rim[i].y);
        const MVVector4 c = colors[1017 + i];
        ASSERT_NEAR(c.x, target[0] - source[0], 1e-6) << i;
        ASSERT_NEAR(c.y, target[1] - source[1], 1e-6) << i;
        ASSERT_NEAR(c.z, target[2] - source[2], 1e-6) << i;
    }
}

TEST_F(MVCircularPatchMembraneTest, HealCarriesTheTargetRimInwards) {
    processor->setCircularPatchMode(MVCircularPatchModeHeal);
    processor->setRadius(20);
    processor->setTargetCenter({48, 40});
    // The source is placed away from the target, so a rim read from the source by mistake would
    // give other colours than those expected below.
    processor->setSourceCenter({10, 10});
    const std::vector<MVVector4> colors = membraneOf(*processor);
    const std::vector<MVVector2> rim = processor->model()->boundaryVertices();
    for (unsigned i = 0; i < rim.size(); ++i) {
        const cv::Vec4d p = texelAt(image, 48 + 20.0 * rim[i].x, 40 + 20.0 * rim[i].y);
        // The rim holds the target's colour itself here, not a difference as in patch mode.
        const MVVector4 c = colors[1017 + i];
        ASSERT_NEAR(c.x, p[0], 1e-6) << i;
        ASSERT_NEAR(c.y, p[1], 1e-6) << i;
        ASSERT_NEAR(c.z, p[2], 1e-6) << i;
    }
    expectAlphasByLevel(colors, kAlphasWithoutFeathering);

    // A uniformly coloured target gives its colour at every vertex.
    input->load(cv::Mat(96, 96, CV_8UC4, cv::Scalar(10, 200, 30, 255)));
    for (const MVVector4& c : membraneOf(*processor)) {
        ASSERT_NEAR(c.x, 10 / 255.0, 1e-6);
        ASSERT_NEAR(c.y, 200 / 255.0, 1e-6);
        ASSERT_NEAR(c.z, 30 / 255.0, 1e-6);
    }
}

TEST_F(MVCircularPatchMembraneTest, InteriorTakesTheMeanOfThreeChildrenAndRingsAreSmoothedAroundTheirEnds) {
    // Rim vertices alternating 0 and 1: each level-7 vertex has children 2i, 2i + 1 and 2i + 2,
    // that is 0, 1 and 0, so every inner ring is 1/3 (children 2i - 1, 2i, 2i + 1 would give 2/3).
    std::vector<MVVector4> colors(2041);
    // The last level-7 vertex, i = 511, has children 1022, 1023 and 1024. The last of these runs
    // past the rim's end and has to wrap to rim vertex 0 for the mean to be 1/3 there as well.
    for (unsigned i = 0; i < 1024; ++i) colors[1017 + i] = {float(i % 2), 0, 0, 0.5f};
    const std::vector<MVVector4> rim(colors.begin() + 1017, colors.end());
    // The inner rings must be filled from the rim before they are smoothed. A ring of equal values
    // stays the same under smoothing, so the 1/3 can be checked after both steps.
    processor->updateMembraneInternalColors(colors);
    processor->smoothMembraneColors(colors);
    for (unsigned i = 0; i < 1017; ++i) ASSERT_NEAR(colors[i].x, 1 / 3.0, 1e-6) << i;
    EXPECT_TRUE(std::equal(rim.begin(), rim.end(), colors.begin() + 1017, [](MVVector4 a, MVVector4 b) {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    })) << "the rim is not smoothed";
    // The rim went in with a w of 0.5, so these steps set w to 1 instead of averaging it. The
    // coverage by level seen in the other tests has to be applied after them.
    for (const MVVector4& c : colors) ASSERT_EQ(c.w, 1);

    // One bright vertex on ring 1 spreads evenly both ways around the ring, across its ends, and
    // keeps its sum; the centre becomes the ring's mean.
    std::vector<MVVector4> spike(2041);
    // Index 1 is the first vertex of ring 1, so its neighbours are index 2 and, across the ring's
    // ends, index 8.
    spike[1] = {8, 0, 0, 0};
    processor->smoothMembraneColors(spike);
    float sum = 0;
    for (unsigned j = 0; j < 8; ++j) sum += spike[1 + j].x;
    EXPECT_NEAR(sum, 8, 1e-5);
    // Compares the vertices j steps away on either side: j = 1 pairs index 2 with index 8, and j =
    // 3 pairs 4 with 6. The vertex opposite, index 5, has no partner.
    for (unsigned j = 1; j < 4; ++j) EXPECT_NEAR(spike[1 + j].x, spike[1 + 8 - j].x, 1e-6) << j;
    EXPECT_GT(spike[1].x, spike[2].x);
    EXPECT_GT(spike[8].x, 0);
    // The ring's sum of 8 shared among its 8 vertices gives 1.
    EXPECT_NEAR(spike[0].x, 1, 1e-6);
}

TEST_F(MVCircularPatchMembraneTest, RimErrorIsTheMeanColourDistance) {
    struct Case {
        std::vector<MVVector4> source, target;
        double error;
    };
    // The distance covers x, y and z only; w differs in each case to show that it is ignored. The
    // first case gives sqrt(0.09 + 0.16) = 0.5. The second averages 0 and sqrt(0.36 + 0.64) = 1,
    // again 0.5.
    const Case cases[] = {
        {{{0, 0, 0, 9}}, {{0.3f, 0.4f, 0, 0}}, 0.5},
        {{{1, 1, 1, 1}, {0, 0, 0, 0}}, {{1, 1, 1, 0}, {0, 0.6f, 0.8f, 1}}, 0.5},
        {{{0.2f, 0.2f, 0.2f, 1}}, {{0.2f, 0.2f, 0.2f, 0}}, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(MVCircularPatchProcessor::boundaryErrorForBoundarySourceColors(c.source, c.target), c.error, 1e-6);
    // With no rim points the mean is not a number rather than 0, so an empty rim cannot pass for a
    // perfect match.
    EXPECT_TRUE(std::isnan(MVCircularPatchProcessor::boundaryErrorForBoundarySourceColors({}, {})));
}

TEST_F(MVCircularPatchMembraneTest, BestSourceIsTheCandidateWhoseRimMatchesTheTargetsBest) {
    processor->setRadius(12);
    processor->setTargetCenter({40, 45});
    processor->setSourceCenter({1, 1});
    // The middle candidate is the target's own centre, whose rim differs from the target's by 0.
    // Placing it between two others shows that neither the first nor the last entry is simply
    // taken.
    processor->setBestSourceCenterForCenters({{70, 20}, {40, 45}, {20, 70}});
    EXPECT_EQ(processor->sourceCenter(), (pf::Point{40, 45}));
    // A single candidate wins however poor its match, and the centre chosen before does not
    // compete with it.
    processor->setBestSourceCenterForCenters({{70, 20}});
    EXPECT_EQ(processor->sourceCenter(), (pf::Point{70, 20}));

    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([&] { processor->setBestSourceCenterForCenters({}); }),
                    "sourceCenters.size()");
    // The refused call must leave the earlier choice in place.
    EXPECT_EQ(processor->sourceCenter(), (pf::Point{70, 20}));

    // On a uniform image every candidate matches equally well: the first one wins.
    input->load(cv::Mat(96, 96, CV_8UC4, cv::Scalar(90, 90, 90, 255)));
    processor->setBestSourceCenterForCenters({{30, 30}, {60, 60}, {40, 45}});
    EXPECT_EQ(processor->sourceCenter(), (pf::Point{30, 30}));
}

TEST_F(MVCircularPatchMembraneTest, BestSourceFailsWhenNoCandidateHasAFiniteError) {
    // A float image, finite on the left and infinite or NaN on the right.
    for (float bad : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(bad);
        cv::Mat floats(64, 64, CV_32FC4, cv::Scalar(0.5, 0.5, 0.5, 1));
        floats(cv::Rect(32, 0, 32, 64)).setTo(cv::Scalar(bad, bad, bad, 1));
        auto texture = MVTexture::textureWithImage(floats);
        // The output takes its properties from the input, which gives it the matching size that
        // the constructor demands.
        MVCircularPatchProcessor floatProcessor(texture, MVTexture::textureWithPropertiesOf(*texture));
        floatProcessor.setRadius(8);
        floatProcessor.setTargetCenter({16, 32});
        floatProcessor.setSourceCenter({3, 4});
        // The candidate's disc spans x = 40 to 56, wholly in the bad right half, while the
        // target's spans 8 to 24 in the finite left half. The error is therefore infinite or NaN,
        // and no best index is found.
        EXPECT_CONTAINS(reasonOf<MVInternalInconsistencyException>([&] {
                            floatProcessor.setBestSourceCenterForCenters({{48, 32}});
                        }),
                        "minErrorIndex");
        EXPECT_EQ(floatProcessor.sourceCenter(), (pf::Point{3, 4}));
        // The bad candidate comes first, so the search must pass over it and still accept the
        // finite one after it.
        floatProcessor.setBestSourceCenterForCenters({{48, 32}, {16, 20}});
        EXPECT_EQ(floatProcessor.sourceCenter(), (pf::Point{16, 20}));
    }
}

TEST_F(MVCircularPatchMembraneTest, CentresThatAreNotNumbersReadNoPixels) {
    // Such rim points have no texel; they get null colours, so their errors are NaN and never win.
    processor->setRadius(10);
    processor->setTargetCenter({40, 40});
    const std::vector<MVVector2> rim = processor->model()->boundaryVertices();
    // The last point is finite as a double but far beyond the range of single precision, in which
    // texels are looked up, so it has to be treated like the other two.
    for (pf::Point bad : {pf::Point{kNaN, 10}, pf::Point{10, kInfinity}, pf::Point{1e300, 10}}) {
        SCOPED_TRACE(testing::Message() << bad.x << ", " << bad.y);
        for (const MVVector4& c : processor->colorUsingVertices(rim, bad)) ASSERT_TRUE(c.isNull());
        // The bad centre stands first because comparisons with NaN are false: a search that began
        // with its error as the best so far would never replace it. Which of the two good centres
        // wins depends on the image, so either is accepted.
        processor->setBestSourceCenterForCenters({bad, {60, 30}, {20, 70}});
        const pf::Point chosen = processor->sourceCenter();
        EXPECT_TRUE(chosen == (pf::Point{60, 30}) || chosen == (pf::Point{20, 70}));
        // Sets a value that is not among the candidates, so that a failed search which still
        // changed the centre would be noticed.
        processor->setSourceCenter({1, 2});
        EXPECT_CONTAINS(
            reasonOf<MVInternalInconsistencyException>([&] { processor->setBestSourceCenterForCenters({bad}); }),
            "minErrorIndex");
        EXPECT_EQ(processor->sourceCenter(), (pf::Point{1, 2}));
    }
    // With the target itself not a number, even a good candidate has a NaN error.
    processor->setTargetCenter({kNaN, kNaN});
    EXPECT_CONTAINS(reasonOf<MVInternalInconsistencyException>([&] {
                        processor->setBestSourceCenterForCenters({{40, 40}});
                    }),
                    "minErrorIndex");
    // Drawing at such a centre must not throw, unlike the search for a source.
    EXPECT_NO_THROW(processor->process());
}

// --- Drawing

TEST_P(MVCircularPatchProcessorTest, CloneWithAnIdentityMembraneIsAPlainCopyOfTheCircle) {
    const cv::Mat image = photoLikeImage({128, 128}, 23);
    auto input = MVMMTexture::makeWithImage(image);
    auto output = rgbaTexture({128, 128});
    // The blue background differs from the photo, so pixels that the disc does not reach can be
    // told apart from copied ones.
    MVFbo::fboWithTexture(output)->clearWithColor({0, 0, 1, 1});
    MVCircularPatchProcessor processor(input, output);
    processor.setCircularPatchMode(MVCircularPatchModeClone);
    processor.setRadius(24);
    processor.setSourceCenter({40, 44});
    processor.setTargetCenter({84, 80});
    processor.process();

    // The reference: the source square copied onto the target square as plain bytes.
    const cv::Mat untouched(128, 128, CV_8UC4, cv::Scalar(0, 0, 255, 255));
    cv::Mat expected = untouched.clone();
    // The squares start one radius before the centres: 40 - 24 = 16 and 44 - 24 = 20 for the
    // source, 84 - 24 = 60 and 80 - 24 = 56 for the target. The shift is a whole number of pixels,
    // so a byte copy is a fair reference.
    image(cv::Rect(16, 20, 48, 48)).copyTo(expected(cv::Rect(60, 56, 48, 48)));
    const cv::Mat result = output->image();
    // Full coverage reaches out to ring 6, 0.9375 of the radius.
    const cv::Mat covered = drawertest::awayFromEdges(drawertest::discMask({128, 128}, {84, 80}, 24 * 0.9375), 1);
    const cv::Mat outside = drawertest::awayFromEdges(drawertest::discMask({128, 128}, {84, 80}, 24), -1);
    // One level of difference is left for rounding. The band between 0.9375 of the radius and the
    // edge is not compared, because coverage falls there and the blue shows through.
    EXPECT_LE(drawertest::maximalDifference(result, expected, covered), 1);
    EXPECT_EQ(drawertest::maximalDifference(result, untouched, outside), 0) << "pixels outside the disc were written";
    // Makes sure the mask holds most of the disc, since a comparison over an empty mask would
    // prove nothing.
    EXPECT_GT(drawertest::countOf(covered), 1300);
}

TEST_P(MVCircularPatchProcessorTest, PatchCorrectsTheSourceToMeetTheTarget) {
    // The right half is the left half 40 levels brighter: a source disc on the right patched onto
    // the same place on the left gives back the left half, where a clone keeps the brightness.
    cv::Mat pattern = photoLikeImage({64, 96}, 29), image(96, 128, CV_8UC4);
    // Squeezes the values into 20 to 173, so that adding 40 gives at most 213 and nothing
    // saturates. A clipped pixel would break the constant difference between the halves.
    pattern.convertTo(pattern, CV_8UC4, 0.6, 20);
    pattern.copyTo(image(cv::Rect(0, 0, 64, 96)));
    cv::Mat brighter;
    pattern.convertTo(brighter, CV_8UC4, 1, 40);
    brighter.copyTo(image(cv::Rect(64, 0, 64, 96)));
    // The scaling above changed the alpha channel as well, so it is set back to opaque.
    image.forEach<cv::Vec4b>([](cv::Vec4b& p, const int*) { p[3] = 255; });
    auto input = MVMMTexture::makeWithImage(image);

    // The centres lie 64 pixels apart, the width of one half, so both discs show the same pattern.
    // In patch mode each rim vertex is target minus source, -40 levels, and this constant cancels
    // the brightness; clone has no correction and keeps the +40.
    for (auto [mode, offset] : {std::pair{MVCircularPatchModePatch, 0}, {MVCircularPatchModeClone, 40}}) {
        SCOPED_TRACE(mode);
        auto output = MVMMTexture::makeWithImage(image);
        MVCircularPatchProcessor processor(input, output);
        processor.setCircularPatchMode(mode);
        processor.setRadius(20);
        processor.setTargetCenter({32, 48});
        processor.setSourceCenter({96, 48});
        processor.process();
        cv::Mat expected = image.clone();
        cv::Mat(image(cv::Rect(0, 0, 64, 96)) + cv::Scalar(offset, offset, offset, 0))
            .copyTo(expected(cv::Rect(0, 0, 64, 96)));
        // Stays within full coverage, where the result does not depend on what the output held
        // before.
        const cv::Mat inside = drawertest::awayFromEdges(drawertest::discMask({128, 96}, {32, 48}, 20 * 0.9375), 1);
        EXPECT_LE(drawertest::maximalDifference(output->image(), expected, inside), 2);
    }
}

TEST_P(MVCircularPatchProcessorTest, HealFillsTheTargetDiscFromItsOwnRim) {
    cv::Mat image(96, 96, CV_8UC4, cv::Scalar(120, 90, 60, 255));
    // The dot is inside the target disc but well clear of its rim at 16, so the rim sees only the
    // background colour. The white square below lies around the source centre, so any use of the
    // source would show.
    cv::circle(image, {48, 48}, 6, cv::Scalar(10, 250, 10, 255), cv::FILLED);
    cv::rectangle(image, cv::Rect(0, 0, 20, 20), cv::Scalar(255, 255, 255, 255), cv::FILLED);
    auto input = MVMMTexture::makeWithImage(image);
    auto output = MVMMTexture::makeWithImage(image);
    MVCircularPatchProcessor processor(input, output);
    processor.setCircularPatchMode(MVCircularPatchModeHeal);
    processor.setRadius(16);
    processor.setTargetCenter({48, 48});
    // Heal draws the target from itself; a source elsewhere plays no part.
    processor.setSourceCenter({10, 10});
    processor.process();

    const cv::Mat healed(96, 96, CV_8UC4, cv::Scalar(120, 90, 60, 255));
    const cv::Mat disc = drawertest::discMask({96, 96}, {48, 48}, 16);
    // The whole disc can be checked here, edge included: where coverage is partial, the background
    // colour is blended with itself.
    EXPECT_LE(drawertest::maximalDifference(output->image(), healed, disc), 1);
    EXPECT_EQ(drawertest::maximalDifference(output->image(), image, ~disc), 0);
}

// What the application's heal screen does: the same processor over a program that mixes the input
// back in where a painted mask is 0.
class MaskedCircularPatchProcessor : public MVCircularPatchProcessor {
public:
    // Passes its own program factory to the base class and changes nothing else, so the colours
    // and geometry are those of the plain processor.
    MaskedCircularPatchProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output)
        : MVCircularPatchProcessor(std::move(input), std::move(output), std::make_shared<MVMaskableProgramFactory>()) {}
};

TEST_P(MVCircularPatchProcessorTest, AMaskingProgramFactoryReadsTheMaskWhereThePatchLands) {
    const cv::Mat image = photoLikeImage({128, 128}, 31);
    auto input = MVMMTexture::makeWithImage(image);
    auto output = MVMMTexture::makeWithImage(image);
    cv::Mat mask(128, 128, CV_8U, cv::Scalar(0));
    // The mask is set in columns 0 to 83, which include the whole source disc at x = 16 to 64.
    // Were the mask read at the source position, the clone would show across the entire target
    // disc.
    mask(cv::Rect(0, 0, 84, 128)).setTo(255);
    MaskedCircularPatchProcessor processor(input, output);
    processor.setAuxiliaryTexture(MVMMTexture::makeWithImage(mask), "_mask");
    // The input is bound a second time under its own name, because the program needs the unshifted
    // picture to mix back in where the mask is 0.
    processor.setAuxiliaryTexture(input, "_input");
    processor.setCircularPatchMode(MVCircularPatchModeClone);
    processor.setRadius(24);
    processor.setSourceCenter({40, 44});
    processor.setTargetCenter({84, 80});
    processor.process();

    // Left of the mask's edge (x = 84, the disc's centre) the clone shows; right of it the input.
    cv::Mat cloned = image.clone();
    image(cv::Rect(16, 20, 48, 48)).copyTo(cloned(cv::Rect(60, 56, 48, 48)));
    const cv::Mat covered = drawertest::awayFromEdges(drawertest::discMask({128, 128}, {84, 80}, 24 * 0.9375), 1);
    cv::Mat left = covered.clone(), right = covered.clone();
    // Together the two masks leave out columns 83 to 85, where filtering at the mask's edge may
    // mix clone and input.
    left(cv::Rect(83, 0, 45, 128)).setTo(0);
    right(cv::Rect(0, 0, 86, 128)).setTo(0);
    EXPECT_LE(drawertest::maximalDifference(output->image(), cloned, left), 1);
    EXPECT_LE(drawertest::maximalDifference(output->image(), image, right), 1);
    EXPECT_GT(drawertest::countOf(left), 500);
    EXPECT_GT(drawertest::countOf(right), 500);
}

}  // namespace

namespace {

// Partial and screen processing draw what process() draws: the membrane built anew and the patch
// where it belongs, clipped to the rectangle; on screen the output rectangle fills the framebuffer.
TEST_P(MVCircularPatchProcessorTest, PartialAndScreenProcessingMatchProcessing) {
    const cv::Mat image = photoLikeImage({128, 96}, 29);
    auto input = MVMMTexture::makeWithImage(image);
    auto output = rgbaTexture({128, 96});
    const cv::Mat old(96, 128, CV_8UC4, cv::Scalar(0, 0, 255, 255));
    for (std::uint64_t mode : {MVCircularPatchModePatch, MVCircularPatchModeHeal, MVCircularPatchModeClone}) {
        SCOPED_TRACE(mode);
        MVCircularPatchProcessor processor(input, output);
        processor.setCircularPatchMode(mode);
        processor.setRadius(20);
        processor.setFeatheringAlpha(0.5);
        processor.setSourceCenter({36, 40});
        processor.setTargetCenter({88, 52});
        // The target is reset before each drawing, because the partly covered edge blends with
        // what is already there and a second pass over it would look different.
        output->load(old);
        processor.process();
        const cv::Mat whole = output->image();
        // Guards the comparisons below: if process() drew nothing, they would all agree on an
        // untouched picture.
        ASSERT_GT(drawertest::maximalDifference(whole, old), 50);

        // The whole output first, as a fresh processor's first call: no earlier process() needed.
        MVCircularPatchProcessor fresh(input, output);
        fresh.setCircularPatchMode(mode);
        fresh.setRadius(20);
        fresh.setFeatheringAlpha(0.5);
        fresh.setSourceCenter({36, 40});
        fresh.setTargetCenter({88, 52});
        // The disc spans x = 68 to 108 and y = 32 to 72, so the second and third rectangles cut
        // through it. That shows both that the patch is clipped and that it keeps its place
        // instead of being fitted to the rectangle.
        for (cv::Rect rect : {cv::Rect(0, 0, 128, 96), cv::Rect(60, 30, 40, 30), cv::Rect(80, 0, 48, 60)}) {
            SCOPED_TRACE(testing::Message() << rect);
            output->load(old);
            fresh.processInRect(cv::Rect2d(rect));
            cv::Mat expected = old.clone();
            whole(rect).copyTo(expected(rect));
            EXPECT_LE(drawertest::maximalDifference(output->image(), expected), 1);
        }

        // On screen: the output seen from (16, 8) in a framebuffer of its size; the patch lands where
        // process() put it and the rest of the framebuffer keeps its blue.
        drawertest::Target screen({128, 96}, {0, 0, 1, 1});
        // The output rectangle starts at (16, 8), so output pixel (16, 8) lands at the
        // framebuffer's origin and the disc's centre moves from (88, 52) to (72, 44).
        screen.fbo->bindAndDrawOnScreen([&] { fresh.processToFramebufferWithSize({128, 96}, {16, 8, 128, 96}); });
        cv::Mat expected = old.clone();
        const cv::Mat disc = drawertest::discMask({128, 96}, {88, 52}, 20);
        // Only 128 - 16 = 112 columns and 96 - 8 = 88 rows of the output fall inside the
        // framebuffer. The blended edge can be taken over from the earlier result because both
        // were drawn over the same blue.
        whole(cv::Rect(16, 8, 112, 88)).copyTo(expected(cv::Rect(0, 0, 112, 88)), disc(cv::Rect(16, 8, 112, 88)));
        // Joins the inside and the outside of the disc and leaves out a thin band along its edge,
        // where the two ways of drawing may round coverage differently.
        const cv::Mat away = drawertest::awayFromEdges(drawertest::discMask({128, 96}, {72, 44}, 20), 1) |
                             drawertest::awayFromEdges(drawertest::discMask({128, 96}, {72, 44}, 20), -1);
        EXPECT_LE(drawertest::maximalDifference(screen.pictureDrawnOnScreen(), expected, away), 1);
    }
}

// A source disc that reaches out of the image reads the missing part mirrored at the image's
// edges, in the rim colours and in the drawn pixels alike: the result is that of the same patch
// from inside an image that holds the mirrored border as pixels of its own.
TEST_P(MVCircularPatchProcessorTest, ASourceDiscOutsideTheImageReadsTheImageMirroredAtItsEdges) {
    // Ramps across both axes, so that a border read any other way shows.
    cv::Mat image(96, 128, CV_8UC4);
    // The steepest values are 2 x 127 = 254 and 2.5 x 95 = 237.5, so no channel saturates and each
    // ramp keeps rising up to the image's edge.
    image.forEach<cv::Vec4b>([](cv::Vec4b& p, const int* at) {
        const int y = at[0], x = at[1];
        p = cv::Vec4b(cv::saturate_cast<uchar>(2 * x), cv::saturate_cast<uchar>(2.5 * y),
                      cv::saturate_cast<uchar>(x + y), 255);
    });
    constexpr int kBorder = 40;
    cv::Mat padded;
    // BORDER_REFLECT repeats the edge pixel itself, so column -1 equals column 0 and column -2
    // equals column 1. The source discs reach at most 17 pixels out of the image, well within the
    // border of 40.
    cv::copyMakeBorder(image, padded, kBorder, kBorder, kBorder, kBorder, cv::BORDER_REFLECT);
    const cv::Rect inner(kBorder, kBorder, 128, 96);
    struct Case {
        const char* name;
        cv::Point2d source;
        double rotation;
        bool flip;
    };
    const Case cases[] = {
        {"left", {6, 50}, 0, false},
        {"right", {121.5, 44}, 0, false},
        {"top", {70, 5}, 0, false},
        {"bottom", {58, 91}, 0, false},
        {"corner, turned and mirrored", {3, 92}, 0.6, true},
    };
    const cv::Point2d target(64, 48);
    const double radius = 20;
    const cv::Mat disc = drawertest::discMask({128, 96}, {64, 48}, radius);
    for (std::uint64_t mode : {MVCircularPatchModePatch, MVCircularPatchModeClone}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", mode " << mode);
            // Patches a copy of the given picture, moving both centres by the same offset. The
            // padded picture can so be patched at the same place as the plain one, whose content
            // starts at (40, 40) there.
            auto patched = [&](const cv::Mat& picture, cv::Point2d offset) {
                auto output = MVMMTexture::makeWithImage(picture);
                MVCircularPatchProcessor processor(MVMMTexture::makeWithImage(picture), output);
                processor.setCircularPatchMode(mode);
                processor.setRadius(radius);
                processor.setRotation(c.rotation);
                processor.setFlip(c.flip);
                processor.setSourceCenter({c.source.x + offset.x, c.source.y + offset.y});
                processor.setTargetCenter({target.x + offset.x, target.y + offset.y});
                processor.process();
                return output->image();
            };
            const cv::Mat result = patched(image, {});
            // Cropping to the inner rectangle brings the reference back to the coordinates of the
            // plain image, so that one disc mask serves both.
            const cv::Mat reference = patched(padded, {kBorder, kBorder})(inner).clone();
            // If the patch hardly changed the disc, a wrong border could go unnoticed; a
            // difference above 20 rules that out.
            ASSERT_GT(drawertest::maximalDifference(reference, image, disc), 20) << "the patch changed the disc";
            EXPECT_LE(drawertest::maximalDifference(result, reference, disc), 2);
        }
    }
}

// The patch is drawn in the drawer's own state: the owner's blending changes nothing.
TEST_P(MVCircularPatchProcessorTest, PatchesTheSameUnderAnyAmbientState) {
    const cv::Mat image = photoLikeImage({96, 96}, 31);
    auto input = MVMMTexture::makeWithImage(image);
    auto output = rgbaTexture({96, 96});
    MVCircularPatchProcessor processor(input, output);
    processor.setRadius(18);
    processor.setSourceCenter({30, 30});
    processor.setTargetCenter({62, 60});
    output->load(image);
    processor.process();
    const cv::Mat reference = output->image();
    for (const auto& ambient : drawertest::hostileAmbientStates()) {
        SCOPED_TRACE(ambient.name);
        // Reloaded for each state, since the blended rim depends on the pixels below it and would
        // build up from one run to the next.
        output->load(image);
        // The outer call puts the context back after each round, so one ambient state does not
        // carry over into the next or into the image reads.
        context->executeAndPreserveState([&](MVGLContext& current) {
            ambient.set(current);
            const MVGLContextValues before = current.valuesForCurrentState();
            processor.process();
            // The processor must leave the caller's state as it found it, as well as not being
            // influenced by it.
            EXPECT_TRUE(drawertest::sameState(current.valuesForCurrentState(), before));
        });
        // Exact equality is required: the same input, parameters and starting pixels leave no room
        // for rounding differences.
        EXPECT_EQ(drawertest::maximalDifference(output->image(), reference), 0);
    }
}

}  // namespace
