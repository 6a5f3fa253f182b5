#include "MVEngine/processors/effects/MVDualMaskEffectProcessor.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/processors/effects/MVColorRangeAdjustProcessor.h"
#include "MVEngine/processors/effects/MVDuoProcessor.h"
#include "MVEngine/processors/masks/MVDualMaskProcessor.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"
#include "tests/MVEngine/processors/retouch/RetouchTestSupport.h"

using namespace gputest;
using namespace proctest;

namespace {

// The mask's shape written out on the CPU: the weight at an offset in shorter sides.
double shapeAt(std::uint64_t type, double x, double y, double nx, double ny, double extent, double softness) {
    const auto smooth = [](double e0, double e1, double v) {
        const double t = std::clamp((v - e0) / (e1 - e0), 0.0, 1.0);
        return t * t * (3 - 2 * t);
    };
    switch (type) {
        case MVDualMaskTypeRadial:
            return 1 - smooth(extent - softness, extent + softness, std::hypot(x, y));
        case MVDualMaskTypeLinear:
            return smooth(-softness, softness, x * nx + y * ny);
        case MVDualMaskTypeMirror:
            return 1 - smooth(extent - softness, extent + softness, std::abs(x * nx + y * ny));
        default:
            return 1;
    }
}

// The bound holds against the shape sampled at texel centres and interpolated between them, over a
// grid of points across the edge, and is not idly loose; where a disc's tip or a band's middle lies
// in the edge there is no bound.
TEST(MVDualMaskEffectProcessorBoundTest, TheDeviationBoundHoldsForTheInterpolatedShape) {
    const double nx = std::cos(0.5), ny = -std::sin(0.5);
    const struct {
        std::uint64_t type;
        double extent, softness, spacing;
    } cases[] = {
        {MVDualMaskTypeRadial, 0.25, 0.1, 1.0 / 150}, {MVDualMaskTypeRadial, 0.3, 0.04, 1.0 / 400},
        {MVDualMaskTypeRadial, 0.12, 0.1, 1.0 / 300}, {MVDualMaskTypeLinear, 0.0, 0.1, 1.0 / 100},
        {MVDualMaskTypeLinear, 0.0, 0.02, 1.0 / 750}, {MVDualMaskTypeMirror, 0.3, 0.1, 1.0 / 150},
        {MVDualMaskTypeMirror, 0.2, 0.15, 1.0 / 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << ", extent " << c.extent << ", softness " << c.softness
                                          << ", spacing " << c.spacing);
        const double bound =
            MVDualMaskEffectProcessor::shaderWeightDeviationBound(c.type, c.extent, c.softness, c.spacing);
        ASSERT_TRUE(std::isfinite(bound));
        const double h = c.spacing;
        const auto at = [&](double x, double y) { return shapeAt(c.type, x, y, nx, ny, c.extent, c.softness); };
        double worst = 0;
        const double reach = c.extent + c.softness + 2 * h;
        for (double y = -reach; y <= reach; y += h * 0.37)
            for (double x = -reach; x <= reach; x += h * 0.41) {
                // Texel centres on the grid of h; the point lies between four of them.
                const double gx = std::floor(x / h), gy = std::floor(y / h);
                const double fx = x / h - gx, fy = y / h - gy;
                const double x0 = gx * h, y0 = gy * h;
                const double interpolated = (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + h, y0)) +
                                            fy * ((1 - fx) * at(x0, y0 + h) + fx * at(x0 + h, y0 + h));
                worst = std::max(worst, std::abs(interpolated - at(x, y)));
            }
        EXPECT_LE(worst, bound);
        EXPECT_GE(worst, bound / 20) << "a bound far above what interpolation misses";
    }
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    EXPECT_EQ(MVDualMaskEffectProcessor::shaderWeightDeviationBound(MVDualMaskTypeRadial, 0.1, 0.1, 0.01), kInfinity);
    EXPECT_EQ(MVDualMaskEffectProcessor::shaderWeightDeviationBound(MVDualMaskTypeMirror, 0.05, 0.1, 0.01), kInfinity);
    EXPECT_EQ(MVDualMaskEffectProcessor::shaderWeightDeviationBound(MVDualMaskTypeConstant, 0, 0.1, 1), 0);
}

class MVDualMaskEffectProcessorTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVDualMaskEffectProcessorTest);

bool hasDefine(const MVOneShotImageProcessor& p, const std::string& name) {
    const auto& defines = p.programDefines();
    return std::find(defines.begin(), defines.end(), name) != defines.end();
}

// A screen draw (a drag's frame) of the colour range (its adjustment or its mask overlay) or of
// duo computes the mask in its program where the rendered mask is smooth enough between its
// texels, and neither renders nor reads it: it draws what the whole draw with the rendered mask draws, within a level,
// for every shape, turned and inverted. A hard edge, which the texels blur, and a disc smaller than
// its edge are rendered and read as before.
TEST_P(MVDualMaskEffectProcessorTest, ScreenDrawsComputeTheMaskAndDrawWhatTheRenderedMaskDraws) {
    const cv::Mat image = retouchtest::photo("leuvenA.jpg", {800, 600});
    ASSERT_FALSE(image.empty());
    struct Case {
        std::string name;
        std::uint64_t type;
        double diameter, spread, angle;
        bool invert, computed;
    };
    const std::vector<Case> cases = {
        {"radial", MVDualMaskTypeRadial, 420, 0.5, 0, false, true},
        {"radial, inverted", MVDualMaskTypeRadial, 420, 0.5, 0, true, true},
        {"linear, turned", MVDualMaskTypeLinear, 0, 0.2, 0.7, false, true},
        {"mirror, turned, inverted", MVDualMaskTypeMirror, 420, 0.5, -0.4, true, true},
        {"constant", MVDualMaskTypeConstant, 0, 0, 0, false, true},
        {"radial with a hard edge", MVDualMaskTypeRadial, 420, -1, 0, false, false},
        {"a disc smaller than its edge", MVDualMaskTypeRadial, 60, 0.5, 0, false, false},
    };
    using Setup = std::function<std::shared_ptr<MVDualMaskEffectProcessor>(const std::shared_ptr<MVTexture>&,
                                                                           const std::shared_ptr<MVTexture>&)>;
    const auto duo = [](MVVector4 blue, MVVector4 red, std::uint64_t blendMode, double opacity) -> Setup {
        return [=](const std::shared_ptr<MVTexture>& in, const std::shared_ptr<MVTexture>& out) {
            auto p = std::make_shared<MVDuoProcessor>(in, out);
            p->setBlueColor(blue);
            p->setRedColor(red);
            p->setBlendMode(blendMode);
            p->setOpacity(opacity);
            return p;
        };
    };
    const std::vector<std::pair<std::string, Setup>> processors = {
        {"colour range",
         [](const std::shared_ptr<MVTexture>& in, const std::shared_ptr<MVTexture>& out) {
             auto p = std::make_shared<MVColorRangeAdjustProcessor>(in, out);
             p->setExposure(0.5);
             p->setHue(0.3);
             p->setContrast(0.4);
             p->setFuzziness(1);
             return p;
         }},
        {"colour range's mask overlay",
         [](const std::shared_ptr<MVTexture>& in, const std::shared_ptr<MVTexture>& out) {
             auto p = std::make_shared<MVColorRangeAdjustProcessor>(in, out);
             p->setFuzziness(0.5);
             p->setRenderingMode(2);
             return p;
         }},
        // Duo's mask is at half the output's resolution, the colour range's at a quarter. In normal
        // mode with opaque colours the mask shows whole in the colour.
        {"duo in normal mode", duo({0.25f, 0.35f, 0.7f, 1}, {0.75f, 0.6f, 0.3f, 1}, 0, 1)},
        {"duo in overlay, translucent colours at part opacity",
         duo({0.33f, 0.53f, 0.92f, 0.8f}, {0.74f, 0.42f, 0.09f, 0.9f}, 8, 0.7)},
    };
    auto input = MVMMTexture::makeWithImage(image);
    for (const auto& [kind, maker] : processors)
        for (const Case& c : cases) {
            SCOPED_TRACE(kind + ", " + c.name);
            const auto& make = maker;
            const auto placed = [&](const std::shared_ptr<MVTexture>& output) {
                auto p = make(input, output);
                p->setMaskType(c.type);
                p->setCenter({430, 280});
                p->setDiameter(c.diameter);
                p->setSpread(c.spread);
                p->setAngle(c.angle);
                p->dualMaskProcessor()->setInvert(c.invert);
                p->setNeedsDualMaskUpdate();
                return p;
            };
            // The full program, which computes every stage, as the reference of the variants.
            auto referenceOutput = MVMMTexture::makeWithPropertiesOf(*input);
            auto reference = placed(referenceOutput);
            reference->setSpecializesProgram(false);
            reference->process();
            auto output = MVMMTexture::makeWithPropertiesOf(*input);
            auto p = placed(output);
            p->process();
            EXPECT_FALSE(p->needsDualMaskProcessing());
            EXPECT_FALSE(hasDefine(*p, "MV_DUAL_MASK_IN_SHADER")) << "the whole draw reads the rendered mask";
            const cv::Mat whole = output->image().clone();
            EXPECT_LE(difference(whole, referenceOutput->image()).max, 1);

            // A drag's step: the mask moves away and back, and the visible part is drawn. The
            // rendered mask is spoilt first: a draw that computes the mask neither reads nor
            // renders it.
            p->setCenter({431, 280});
            p->setCenter({430, 280});
            p->dualMaskTexture()->clearWithColor({0.3f, 0.3f, 0.3f, 0.3f});
            const cv::Mat spoilt = p->dualMaskTexture()->image().clone();
            const cv::Rect part(150, 100, 500, 380);
            cv::Mat shown;
            cv::flip(drawnOnScreen(*p, part.size(), cv::Rect2d(part)), shown, 0);
            EXPECT_EQ(hasDefine(*p, "MV_DUAL_MASK_IN_SHADER"), c.computed);
            EXPECT_EQ(static_cast<bool>(sameImages(p->dualMaskTexture()->image(), spoilt)), c.computed)
                << "the mask was rendered";
            EXPECT_LE(difference(shown, whole(part)).max, 1);

            // A later whole draw renders the mask again and draws as before.
            output->clearWithColor({0, 0, 0, 0});
            p->process();
            EXPECT_FALSE(p->needsDualMaskProcessing());
            EXPECT_LE(difference(output->image(), whole).max, 1);
        }
}

}  // namespace
