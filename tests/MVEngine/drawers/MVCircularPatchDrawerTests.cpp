/*
 * Checks a drawer that paints a round patch of a source texture into a rectangle of a target. The
 * tests work from the outside in: property values and the shader uniforms that mirror them, then
 * the raw vertex, index and colour buffers, and finally the drawn pixels. Drawers are built over a
 * texture, mostly the one the fixture prepares, and the pixel tests compare with a mask or a
 * formula worked out without the drawer. Refused values must throw and leave the earlier state in
 * place.
 */
#include "MVEngine/drawers/MVCircularPatchDrawer.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "MVEngine/drawers/MVCircularMeshModel.h"
#include "MVEngine/gpu/MVArrayBuffer.h"
#include "MVEngine/gpu/MVDrawingContext.h"
#include "MVEngine/gpu/MVVertexArray.h"
#include "MVEngine/processors/framework/MVGPUImageProcessor.h"
#include "MVKit/MVException.h"
#include "tests/MVEngine/drawers/DrawerTestSupport.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"

using namespace drawertest;
using namespace gputest;

namespace {

std::shared_ptr<MVCircularPatchDrawer> drawerOver(const std::shared_ptr<MVTexture>& texture) {
    return MVCircularPatchDrawer::drawerWithProgramFactory(MVGPUImageProcessor::programFactory(), texture);
}

// T has to be trivially copyable and match the buffer's layout, since the bytes are copied
// straight into the vector. The element count comes from an integer division, so trailing bytes
// shorter than one T are dropped: 9168 indices of four bytes are 36672 bytes and give back 9168
// values.
template <class T>
std::vector<T> contentsOf(const std::shared_ptr<MVArrayBuffer>& buffer) {
    const pf::Data bytes = buffer->data();
    std::vector<T> values(bytes.size() / sizeof(T));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
    return values;
}

class MVCircularPatchDrawerTest : public GPUTest {
protected:
    void SetUp() override {
        GPUTest::SetUp();
        // The base class sets up first, and the texture is made only after that. Each test gets a
        // new one, so nothing a test does to it reaches the next.
        source = MVMMTexture::makeWithImage(proctest::photoLikeImage({96, 96}, 5));
    }

    std::shared_ptr<MVTexture> source;
};
INSTANTIATE_GPU_TEST(MVCircularPatchDrawerTest);

TEST_P(MVCircularPatchDrawerTest, StartsAtItsDefaultsAndWritesThemToTheProgram) {
    auto drawer = drawerOver(source);
    EXPECT_EQ(drawer->rotation(), 0);
    EXPECT_EQ(drawer->alpha(), 1);
    EXPECT_EQ(drawer->smoothingAlpha(), 1);
    EXPECT_FALSE(drawer->flip());
    EXPECT_EQ(drawer->circularPatchMode(), MVCircularPatchModePatch);
    EXPECT_EQ(drawer->uniformForName("alpha").doubleValue(), 1);
    EXPECT_EQ(drawer->uniformForName("smoothingAlpha").doubleValue(), 1);
    EXPECT_FALSE(drawer->uniformForName("isCircularPatchModeHeal").boolValue());

    // Only mode 1 turns the heal uniform on. The order goes in and out of it twice, so a setter
    // that raised the flag without lowering it again would fail at the second entry. The value 7
    // shows that a number outside 0 to 2 is stored as given and draws without healing.
    for (auto [mode, heal] : {std::pair{1u, true}, {0u, false}, {2u, false}, {1u, true}, {7u, false}}) {
        drawer->setCircularPatchMode(mode);
        EXPECT_EQ(drawer->circularPatchMode(), mode);
        EXPECT_EQ(drawer->uniformForName("isCircularPatchModeHeal").boolValue(), heal) << mode;
    }
    drawer->setFlip(true);
    EXPECT_TRUE(drawer->uniformForName("flip").boolValue());
    drawer->setAlpha(0.25);
    EXPECT_FLOAT_EQ(static_cast<float>(drawer->uniformForName("alpha").doubleValue()), 0.25f);
}

TEST_P(MVCircularPatchDrawerTest, RangeChecksRefuseValuesAndKeepThePreviousOnes) {
    auto drawer = drawerOver(source);
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    drawer->setAlpha(0.5);
    drawer->setSmoothingAlpha(0.75);
    drawer->setRotation(100);
    EXPECT_EQ(drawer->rotation(), 100);
    // The most negative finite double is accepted, so the rotation's limits exclude infinities and
    // NaN but do not wrap or clamp large angles.
    drawer->setRotation(-DBL_MAX);
    EXPECT_EQ(drawer->rotation(), -DBL_MAX);
    drawer->setRotation(2);

    struct Case {
        const char* condition;
        std::function<void()> set;
    };
    // The text is the condition expected in the exception's reason, which also pins the order of
    // the checks. NaN fails every comparison, so it is reported by whichever bound is tested
    // first, and that has to be the lower one. Infinity passes the lower bound and fails the
    // upper.
    const Case cases[] = {
        {"alpha <= self.maxAlpha", [&] { drawer->setAlpha(1.5); }},
        {"alpha >= self.minAlpha", [&] { drawer->setAlpha(-0.01); }},
        {"alpha >= self.minAlpha", [&] { drawer->setAlpha(nan); }},
        {"smoothingAlpha <= self.maxSmoothingAlpha", [&] { drawer->setSmoothingAlpha(2); }},
        {"smoothingAlpha >= self.minSmoothingAlpha", [&] { drawer->setSmoothingAlpha(-1); }},
        {"rotation >= self.minRotation", [&] { drawer->setRotation(nan); }},
        {"rotation <= self.maxRotation", [&] { drawer->setRotation(inf); }},
        {"rotation >= self.minRotation", [&] { drawer->setRotation(-inf); }},
    };
    for (const Case& c : cases) EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>(c.set), c.condition);
    // All eight refused calls went to the same drawer, so these values show that none of them
    // stored anything before throwing. The uniforms are read as well because a setter could keep
    // the property and still write the program.
    EXPECT_EQ(drawer->alpha(), 0.5);
    EXPECT_EQ(drawer->smoothingAlpha(), 0.75);
    EXPECT_EQ(drawer->rotation(), 2);
    EXPECT_FLOAT_EQ(static_cast<float>(drawer->uniformForName("alpha").doubleValue()), 0.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(drawer->uniformForName("smoothingAlpha").doubleValue()), 0.75f);
}

TEST_P(MVCircularPatchDrawerTest, RefusesAMissingProgramFactory) {
    EXPECT_CONTAINS(
        reasonOf<MVInvalidArgumentException>([&] { MVCircularPatchDrawer::drawerWithProgramFactory(nullptr, source); }),
        "programFactory");
}

TEST_P(MVCircularPatchDrawerTest, BuffersHoldTheMeshMappedIntoTheUnitSquare) {
    auto drawer = drawerOver(source);
    const std::vector<MVVector2> model = drawer->circularMeshModel()->vertices();
    auto element = drawer->context()->vertexArray()->elementForStructName("MVCircularPatchDrawerVertex");
    ASSERT_TRUE(element);
    const auto vertices = contentsOf<MVCircularPatchDrawerVertex>(element->arrayBuffer());
    // One centre vertex, 1016 between it and the rim, and 1024 on the rim, which starts at index
    // 1017, make 2041. The size is asserted before the loop indexes the model with the same i.
    ASSERT_EQ(vertices.size(), 2041u);
    EXPECT_EQ(vertices[0].position, (MVVector2{0.5f, 0.5f}));
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        ASSERT_EQ(vertices[i].position, vertices[i].texcoord);
        // The disc's coordinates run from -1 to 1 and are halved after adding 1, so -1 becomes 0,
        // 0 becomes 0.5 and 1 stays 1. Position and texcoord are equal because target and source
        // rectangles are both addressed through the same unit square.
        ASSERT_FLOAT_EQ(vertices[i].position.x, (model[i].x + 1) / 2) << i;
        ASSERT_FLOAT_EQ(vertices[i].position.y, (model[i].y + 1) / 2) << i;
    }
    // The rim vertex at angle 0, (1, 0) of the disc, lands on the middle of the square's right side.
    bool found = false;
    for (std::size_t i = 1017; i < vertices.size(); ++i)
        if (std::abs(model[i].y) < 1e-6f && model[i].x > 0) {
            found = true;
            EXPECT_NEAR(vertices[i].position.x, 1, 1e-6);
            EXPECT_NEAR(vertices[i].position.y, 0.5, 1e-6);
        }
    // Without this check the loop would pass silently if no rim vertex met the condition.
    EXPECT_TRUE(found);
    EXPECT_EQ(contentsOf<std::uint32_t>(drawer->indicesArray()->arrayBuffer()), drawer->circularMeshModel()->indices());
    // These are 3056 triangles, the number that fills a disc with 2041 vertices of which 1024 lie
    // on the rim: 2 * 2041 - 1024 - 2.
    EXPECT_EQ(drawer->indicesArray()->count(), 9168u);
}

TEST_P(MVCircularPatchDrawerTest, MembraneColorsOfTheMeshsCountReachTheColorBufferInOrder) {
    auto drawer = drawerOver(source);
    const auto defaults = contentsOf<MVVector4>(drawer->membraneColorArrayBuffer());
    ASSERT_EQ(defaults.size(), 2041u);
    for (const MVVector4& c : defaults) ASSERT_EQ(c, (MVVector4{0, 0, 0, 1}));

    // Empty, one too few and one too many: the count must match the mesh's vertices exactly, as
    // each colour belongs to the vertex of the same index.
    for (std::size_t count : {0u, 2040u, 2042u})
        EXPECT_CONTAINS(
            reasonOf<MVInvalidArgumentException>([&] { drawer->setMembraneColors(std::vector<MVVector4>(count)); }),
            "membraneColors.size() == ");
    EXPECT_EQ(contentsOf<MVVector4>(drawer->membraneColorArrayBuffer()), defaults);

    std::vector<MVVector4> colors(2041);
    // Every element differs from the others, so a shifted or reordered copy shows. Negative values
    // and values above 1 must come back unchanged, which rules out clamping or storage as bytes.
    for (std::size_t i = 0; i < colors.size(); ++i) colors[i] = {float(i), -float(i), 0.5f, float(i % 7)};
    drawer->setMembraneColors(colors);
    EXPECT_EQ(contentsOf<MVVector4>(drawer->membraneColorArrayBuffer()), colors);
}

TEST_P(MVCircularPatchDrawerTest, DrawsOnlyTheDiscInscribedInTheTargetRect) {
    auto red = MVMMTexture::makeWithImage(cv::Mat(16, 16, CV_8UC4, cv::Scalar(255, 0, 0, 255)));
    auto drawer = drawerOver(red);
    Target target({128, 128}, {0, 0, 1, 1});
    drawer->drawRect({10, 20, 100, 100}, target.fbo, {0, 0, 16, 16});
    const cv::Mat image = target.image();
    // The rectangle starts at (10, 20) and is 100 wide and high, so its inscribed disc has centre
    // (60, 70) and radius 50.
    const cv::Mat disc = discMask(target.size(), {60, 70}, 50);
    const cv::Mat drawn(target.size(), CV_8UC4, cv::Scalar(255, 0, 0, 255));
    const cv::Mat untouched(target.size(), CV_8UC4, cv::Scalar(0, 0, 255, 255));
    // Pixels within about one of the rim are left out, since their coverage depends on
    // rasterisation. The margin 1 selects the inside and -1 the outside.
    EXPECT_EQ(maximalDifference(image, drawn, awayFromEdges(disc, 1)), 0);
    EXPECT_EQ(maximalDifference(image, untouched, awayFromEdges(disc, -1)), 0);
    // A disc of radius 49 has about 7543 pixels, so the bound proves that the mask was not empty.
    EXPECT_GT(countOf(awayFromEdges(disc, 1)), 7000);
}

TEST_P(MVCircularPatchDrawerTest, SamplesTheSourceDiscTurnedByMinusTheRotationAndMirrored) {
    const cv::Mat image = source->image();
    const cv::Point2d sourceCenter(30, 34), targetCenter(64, 60);
    const double radius = 20;
    for (auto [rotation, flip] : {std::pair{0.0, false},
                                  {std::numbers::pi / 2, false},
                                  {0.0, true},
                                  {-std::numbers::pi / 2, true},
                                  {std::numbers::pi, false}}) {
        SCOPED_TRACE(testing::Message() << "rotation " << rotation << ", flip " << flip);
        auto drawer = drawerOver(source);
        drawer->setRotation(rotation);
        drawer->setFlip(flip);
        Target target({96, 96});
        drawer->drawRect({targetCenter.x - radius, targetCenter.y - radius, 2 * radius, 2 * radius}, target.fbo,
                         {sourceCenter.x - radius, sourceCenter.y - radius, 2 * radius, 2 * radius});

        // Independently: the offset from the target centre, mirrored, turned by minus the rotation
        // ((x, y) to (x cos a - y sin a, x sin a + y cos a)) around the source centre. With whole
        // centres and quarter turns every such point is a pixel centre.
        const cv::Mat inside = awayFromEdges(discMask(target.size(), targetCenter, radius), 1);
        const cv::Mat result = target.image();
        const double a = -rotation;
        int worst = 0, compared = 0;
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 96; ++x) {
                if (!inside.at<std::uint8_t>(y, x)) continue;
                // For a rotation of a quarter turn without a flip, pixel (70, 60) has the offset
                // (6.5, 0.5). With a = -pi/2 it becomes (0.5, -6.5), so the source point is (30.5,
                // 27.5) and the expected texel is column 30, row 27. The flip has to come before
                // the turn; swapping them would change the result for the mirrored quarter turn.
                double ox = x + 0.5 - targetCenter.x, oy = y + 0.5 - targetCenter.y;
                if (flip) ox = -ox;
                const double sx = sourceCenter.x + ox * std::cos(a) - oy * std::sin(a);
                const double sy = sourceCenter.y + ox * std::sin(a) + oy * std::cos(a);
                const cv::Vec4b expected = image.at<cv::Vec4b>(int(std::floor(sy)), int(std::floor(sx)));
                worst = std::max(worst, channelDistance(result.at<cv::Vec4b>(y, x), expected));
                ++compared;
            }
        EXPECT_GT(compared, 1000);
        EXPECT_LE(worst, 2);
    }
}

}  // namespace
