/*
 * Checks the adjust processor from its input model down to the pixels it renders, mostly by
 * comparing what was set on it with what its inner engine processor then holds. The fixture builds
 * one processor over small uniform textures, and the tests drive it through setters, whole input
 * models, presets and grey samples. Curves are compared as 256-entry byte tables from the
 * interpolator. Histogram smoothing is checked against a NumPy script, and a parameterized GPU
 * test runs a masked photograph through processing first and histogram counting second, since the
 * counts describe the finished output.
 */
#include "app/features/tone/adjust/QVAdjustProcessor.h"

#include <gtest/gtest.h>

#include <map>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <set>

#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/processors/effects/MVAdjustProcessor.h"
#include "MVEngine/processors/filters/MVHistogramProcessor.h"
#include "MVKit/MVException.h"
#include "app/feature/items/QVFeaturePresetItem.h"
#include "app/feature/model/QVProcessorPresets.h"
#include "app/feature/model/QVValueInterpolator.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "platform/foundation/Json.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/app/features/tone/adjust/QVAdjustTestSupport.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVAdjustProcessorTest_ {

using adjusttest::points;

// An unreadable fixture is reported with its name by the non-fatal check, but execution goes on
// into the resize, which rejects an empty image by throwing. Area interpolation averages the
// source pixels when shrinking, and the conversion puts red in channel 0, which the pixel test
// relies on when it reads index 0.
cv::Mat adjustPhotograph(const char* name, cv::Size size) {
    const cv::Mat bgr = cv::imread(qvtest::fixturePath(std::string("photos/") + name).string(), cv::IMREAD_COLOR);
    EXPECT_FALSE(bgr.empty()) << name;
    cv::Mat resized, rgba;
    cv::resize(bgr, resized, size, 0, 0, cv::INTER_AREA);
    cv::cvtColor(resized, rgba, cv::COLOR_BGR2RGBA);
    return rgba;
}

// The table of an untouched channel, where entry j holds j. It is a single row of 256 entries, and
// sameCurve compares sizes too, so a curve stored as a column would not match it.
cv::Mat_<uchar> identityBytes() {
    cv::Mat_<uchar> curve(1, 256);
    for (int j = 0; j < 256; ++j) curve(j) = static_cast<uchar>(j);
    return curve;
}

// The size test has to come first: cv::norm throws on arrays of different sizes, so the short
// circuit turns a mismatch into false. An infinity norm of 0 means that no entry differs, not even
// by one level.
bool sameCurve(const cv::Mat_<uchar>& a, const cv::Mat_<uchar>& b) {
    return a.size() == b.size() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// Takes grey first, while the QVCurvesControlPoints constructor takes it last. So curves(g, id,
// id, b) constructs from (id, id, b, g). Keep the reordering here in step with that constructor,
// because all four arguments have the same type and a swap would still compile.
std::shared_ptr<QVCurvesControlPoints> curves(pf::Dictionary grey, pf::Dictionary red, pf::Dictionary green,
                                              pf::Dictionary blue) {
    return std::make_shared<QVCurvesControlPoints>(std::move(red), std::move(green), std::move(blue), std::move(grey));
}

// Matches a fragment anywhere within a captured line, so callers can pass just the stable
// beginning of a message and leave out the varying numbers after it.
bool adjustLogged(CapturingLogTarget& log, const std::string& part) {
    for (const std::string& line : log.lines())
        if (line.find(part) != std::string::npos) return true;
    return false;
}

class QVAdjustProcessorTest : public gputest::GPUTest3 {
protected:
    // The base fixture is set up before any texture is made, and the feature classes are
    // registered before the processor is built; the photograph test keeps the same order.
    void SetUp() override {
        GPUTest3::SetUp();
        QVToneFeaturesRegisterClasses();
        input = MVMMTexture::makeWithImage(cv::Mat(16, 16, CV_8UC4, cv::Scalar(90, 120, 150, 255)));
        output = MVMMTexture::makeWithPropertiesOf(*input);
        // A mask of 255 everywhere, so the fixture has no unmasked region; partial masks are left
        // to the photograph test.
        mask = MVTexture::textureWithImage(cv::Mat(16, 16, CV_8U, cv::Scalar(255)));
        processor = std::make_shared<QVAdjustProcessor>(input, mask, output);
    }
    // Reads the inner processor that the wrapper writes to. Tests use it to see whether a value
    // really arrived there, or stayed away after a refusal. It dereferences the fixture's pointer,
    // so it can be called only after SetUp.
    const MVAdjustProcessor& engine() const { return *processor->processor(); }

    std::shared_ptr<MVTexture> input, output, mask;
    std::shared_ptr<QVAdjustProcessor> processor;
};

TEST_F(QVAdjustProcessorTest, NewProcessorHoldsTheFeaturesDefaults) {
    EXPECT_EQ(*QVAdjustProcessor::inputModelPropertyKeys(),
              (MVKeySet{"brightness", "contrast", "exposure", "offset", "hue", "saturation", "temperature", "tint",
                        "sharpen", "details", "shadows", "fillLight", "highlights", "blackPointShift",
                        "whitePointShift", "controlPoints", "darksSaturation", "darksHue", "lightsSaturation",
                        "lightsHue", "balance"}));
    // Presets may adjust the whole input model except the two hues, so a new input key is expected
    // in this set as well unless it is erased here.
    MVKeySet adjustable = *QVAdjustProcessor::inputModelPropertyKeys();
    std::erase(adjustable, "darksHue");
    std::erase(adjustable, "lightsHue");
    EXPECT_EQ(processor->adjustablePresetPropertyKeys(), adjustable);
    EXPECT_EQ(processor->inputModel(), processor->defaultInputModel());
    // Hue is stored as a fraction of a full turn: 2/3 × 360 gives the 240° shown to the user. The
    // engine takes the fraction unchanged, unlike the point shifts.
    EXPECT_DOUBLE_EQ(processor->lightsHue(), 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(engine().lightsHue(), 2.0 / 3.0);
    EXPECT_EQ(processor->presentableLightsHue(), "240°");
    EXPECT_EQ(processor->presentableDarksHue(), "0°");
    for (const auto* curve : {&engine().greyCurve(), &engine().redCurve(), &engine().greenCurve(), &engine().blueCurve()})
        EXPECT_TRUE(sameCurve(*curve, identityBytes()));
    ASSERT_TRUE(processor->controlPoints());
    EXPECT_EQ(processor->controlPoints()->greyControlPoints(), QVAdjustProcessor::defaultControlPointValues());
    // This compares pointers: the processor must hand on the very mask and output textures it was
    // given, not copies of them.
    EXPECT_EQ(processor->processor()->auxiliaryTextures().at("_mask"), mask);
    EXPECT_EQ(processor->processor()->outputTexture(), output);
    EXPECT_TRUE(QVAdjustProcessor::isPassthroughForDefaultInputModel());
}

TEST_F(QVAdjustProcessorTest, OwnKeysMapOntoTheEngineAndRefuseOutOfRange) {
    const struct {
        double value, engine;
    } shifts[] = {{1, -0.25}, {-1, 0.25}, {0.4, -0.1}, {0, 0}};
    // Both shifts are scaled by −0.25 on their way to the engine, so 0.4 becomes −0.1. Black and
    // white get opposite inputs in each round, which would expose one setter writing to the
    // other's engine value. At 0 the negated value is −0.0, which the comparison treats as equal
    // to 0.
    for (const auto& c : shifts) {
        processor->setBlackPointShift(c.value);
        processor->setWhitePointShift(-c.value);
        EXPECT_DOUBLE_EQ(engine().blackPointShift(), c.engine) << c.value;
        EXPECT_DOUBLE_EQ(engine().whitePointShift(), -c.engine) << c.value;
    }
    processor->setLightsHue(0.25);
    EXPECT_DOUBLE_EQ(engine().lightsHue(), 0.25);
    EXPECT_EQ(processor->presentableLightsHue(), "90°");
    processor->setDarksHue(0.5 / 360.0);  // half a degree rounds away from zero
    EXPECT_EQ(processor->presentableDarksHue(), "1°");
    processor->setSaturation(0.3);
    // Taken after the valid changes, so the comparison below proves that a throwing setter leaves
    // the whole model as it was, not merely the property it refused. The limits themselves are
    // legal: ±1 was accepted for the shifts above, while 1.01 throws.
    const pf::Dictionary before = processor->inputModel();
    EXPECT_THROW(processor->setBlackPointShift(1.01), MVInvalidArgumentException);
    EXPECT_THROW(processor->setLightsHue(-0.01), MVInvalidArgumentException);
    EXPECT_THROW(processor->setSaturation(1.5), MVInvalidArgumentException);
    EXPECT_EQ(processor->inputModel(), before);
    EXPECT_DOUBLE_EQ(engine().lightsHue(), 0.25);
}

// Only the channels whose points changed reach the engine again, each with the interpolator's
// byte curve of its points.
TEST_F(QVAdjustProcessorTest, OnlyChangedChannelsAreRecomputed) {
    // A channel gets an entry only when it is written, so comparing the complete map also proves
    // that the channels absent from it received no write.
    std::map<std::string, int> writes;
    std::vector<pf::Observation> observations;
    // The key is captured by value because the loop variable changes on each round, while the
    // counter map is captured by reference. The map is declared before the observations and
    // therefore outlives them.
    for (const char* key : {"greyCurve", "redCurve", "greenCurve", "blueCurve"})
        observations.push_back(processor->processor()->observe(key, {}, [&, key](const auto&) { ++writes[key]; }));
    const pf::Dictionary& id = QVAdjustProcessor::defaultControlPointValues();
    const pf::Dictionary greyPoints = points({{0, 0}, {0.4, 0.6}, {1, 1}});
    processor->setControlPoints(curves(greyPoints, id, id, id));
    EXPECT_EQ(writes, (std::map<std::string, int>{{"greyCurve", 1}}));
    EXPECT_TRUE(sameCurve(engine().greyCurve(), QVCurvesInterpolator(greyPoints).byteCurveValues()));
    EXPECT_TRUE(sameCurve(engine().redCurve(), identityBytes()));
    const pf::Dictionary bluePoints = points({{0, 0.2}, {1, 0.8}});
    // Grey is passed again with equal points, and its count must stay at 1 although the containing
    // object is new. Only blue differs from the previous value.
    processor->setControlPoints(curves(greyPoints, id, id, bluePoints));
    EXPECT_EQ(writes, (std::map<std::string, int>{{"greyCurve", 1}, {"blueCurve", 1}}));
    EXPECT_TRUE(sameCurve(engine().blueCurve(), QVCurvesInterpolator(bluePoints).byteCurveValues()));
    EXPECT_TRUE(sameCurve(engine().greyCurve(), QVCurvesInterpolator(greyPoints).byteCurveValues()));
}

// A bad curve in any channel refuses the whole value before any channel reaches the engine,
// with a logged error; through the input model (an undo step, a stored state) it is refused
// before anything is set.
TEST_F(QVAdjustProcessorTest, BadCurvesAreRefusedWholeAndLogged) {
    const pf::Dictionary& id = QVAdjustProcessor::defaultControlPointValues();
    const pf::Dictionary grey = points({{0, 0}, {0.3, 0.5}, {1, 1}});
    processor->setControlPoints(curves(grey, id, id, id));
    // Later checks compare this pointer, so a refused value must leave the same object in place,
    // not just an equal one.
    const auto kept = processor->controlPoints();
    // Cloned because copying a cv::Mat shares its pixels; without it, a write into the engine's
    // table in place would change the expected bytes too.
    const cv::Mat_<uchar> greyBytes = engine().greyCurve().clone();
    const double nan = std::nan("");
    // The log line names the curve and the bound it broke.
    const struct {
        const char* name;
        std::shared_ptr<QVCurvesControlPoints> value;
        const char* cause;
    } cases[] = {
        {"one blue point", curves(points({{0, 0.1}, {1, 1}}), id, id, points({{0.5, 0.5}})),
         "The blue tone curve: A tone curve needs at least two control points, not 1"},
        {"NaN green", curves(points({{0, 0.1}, {1, 1}}), id, points({{0, 0}, {0.5, nan}, {1, 1}}), id),
         "The green tone curve: Tone curve point "},
        {"red keys meeting", curves(points({{0, 0.1}, {1, 1}}), points({{0, 0}, {0.5, 0.2}, {0.5 + 1e-10, 0.3}, {1, 1}}),
                                    id, id),
         "The red tone curve: Tone curve points "},
        {"missing", nullptr, "The tone curves are missing"},
    };
    // In the three cases that have curves, grey starts at 0.1 and so differs from the kept grey. A
    // channel-by-channel write that stopped only at the bad curve would therefore already show in
    // the engine's grey table.
    for (const auto& c : cases) {
        CapturingLogTarget& log = CapturingLogTarget::shared();
        // The setter reports bad curves through the log and does not throw, whereas setInputModel
        // below throws for the same curves. Callers of the setter have to look at the property to
        // learn of a refusal.
        processor->setControlPoints(c.value);
        EXPECT_TRUE(adjustLogged(log, std::string("Tone curves refused: ") + c.cause)) << c.name;
        // The log must carry the specific cause, not a generic failure phrase.
        EXPECT_FALSE(adjustLogged(log, "couldn't be completed")) << c.name;
        EXPECT_EQ(processor->controlPoints(), kept) << c.name;
        // The grey channel, first in the order and valid in every case, did not reach the engine.
        EXPECT_TRUE(sameCurve(engine().greyCurve(), greyBytes)) << c.name;
        EXPECT_TRUE(sameCurve(engine().blueCurve(), identityBytes())) << c.name;
        pf::Dictionary model = processor->inputModel();
        model.set(pf::Value("controlPoints"), pf::Value(c.value));
        // A valid brightness travels with the bad curves. It must still read 0 after the throw,
        // which shows that validation covers the whole model before the first property is
        // assigned.
        model.set(pf::Value("brightness"), pf::Value(0.5));
        // Missing curves are tested through the setter only.
        if (c.value) {
            EXPECT_THROW(processor->setInputModel(model), MVInvalidArgumentException) << c.name;
            EXPECT_DOUBLE_EQ(processor->brightness(), 0) << c.name;
        }
    }
    // The input model carries the curves through a round trip, as undo steps do.
    const pf::Dictionary saved = processor->inputModel();
    // Resetting first makes the restore meaningful: the engine's grey table has to go to identity
    // and then come back to the earlier bytes. The restored object is compared with isEqual, so it
    // need not be the same pointer.
    processor->resetInputModel();
    EXPECT_TRUE(sameCurve(engine().greyCurve(), identityBytes()));
    processor->setInputModel(saved);
    EXPECT_TRUE(processor->controlPoints()->isEqual(*kept));
    EXPECT_TRUE(sameCurve(engine().greyCurve(), greyBytes));
}

TEST_F(QVAdjustProcessorTest, IdentityTestsAndPresetInterpolationOfCurves) {
    // Identity has a tolerance: a point off the diagonal by 0.000001 still counts as identity, one
    // off by 0.01 does not. A channel with no points counts as identity as well.
    EXPECT_TRUE(QVAdjustProcessor::curveChannelRepresentsIdentity(points({{0, 0}, {0.3, 0.300001}, {1, 1}})));
    EXPECT_FALSE(QVAdjustProcessor::curveChannelRepresentsIdentity(points({{0, 0}, {0.3, 0.31}, {1, 1}})));
    EXPECT_TRUE(QVAdjustProcessor::curveChannelRepresentsIdentity(pf::Dictionary()));
    const pf::Dictionary id = points({{0, 0}, {1, 1}});
    EXPECT_TRUE(QVAdjustProcessor::curveRepresentsIdentity(*curves(id, id, id, id)));
    // One bent channel is enough to make the whole set differ from identity.
    EXPECT_FALSE(QVAdjustProcessor::curveRepresentsIdentity(*curves(id, id, id, points({{0, 0.1}, {1, 1}}))));

    // Looks keys up by distance, since interpolated keys can carry rounding error that an exact
    // dictionary lookup would miss. The size check catches surplus points. A failed ASSERT returns
    // from this lambda only, so the remaining calls in the test still run.
    const auto near = [](const pf::Dictionary& got, std::initializer_list<std::pair<double, double>> expected) {
        EXPECT_EQ(got.size(), expected.size());
        for (const auto& [x, y] : expected) {
            const pf::Value* found = nullptr;
            for (const auto& [k, v] : got)
                if (std::abs(k.doubleValue() - x) < 1e-12) found = &v;
            ASSERT_TRUE(found) << "no key " << x;
            EXPECT_NEAR(found->doubleValue(), y, 1e-12) << "at " << x;
        }
    };
    // Halfway, each y is the mean of its target and the diagonal: 0.2 gives 0.1, 0.7 gives 0.6 and
    // 0.9 gives 0.95.
    near(QVAdjustProcessor::interpolate(points({{0, 0.2}, {0.5, 0.7}, {1, 0.9}}), 0.5), {{0, 0.1}, {0.5, 0.6}, {1, 0.95}});
    // End points blend in x as well as y. At intensity 0 the first point moves from 0.1 to (0, 0)
    // and the last from 0.9 to (1, 1); at intensity 1, in the next check, both sit at their own
    // keys.
    near(QVAdjustProcessor::interpolate(points({{0.1, 0.4}, {0.5, 0.7}, {0.9, 0.6}}), 0), {{0, 0}, {0.5, 0.5}, {1, 1}});
    near(QVAdjustProcessor::interpolate(points({{0.1, 0.4}, {0.9, 0.6}}), 1), {{0.1, 0.4}, {0.9, 0.6}});

    const auto& interpolator = QVAdjustProcessor::controlPointsValueInterpolator();
    const pf::Value target(curves(points({{0, 0.2}, {1, 0.9}}), id, id, id));
    const auto half = interpolator->interpolatedValue(pf::Value(processor->defaultControlPoints()), target, 0.5)
                          .objectAs<QVCurvesControlPoints>();
    ASSERT_TRUE(half);
    near(half->greyControlPoints(), {{0, 0.1}, {1, 0.95}});
    // The interpolator blends starting from the default curves. Here the start value is the bent
    // target itself, and it is refused with an exception.
    EXPECT_THROW(interpolator->interpolatedValue(target, target, 0.5), MVInternalInconsistencyException);
}

// A preset's curves come from its JSON form, blend with the intensity, and a preset whose curves
// could not be interpolated loses only its curves, with a logged error.
TEST_F(QVAdjustProcessorTest, PresetCurvesBlendAndBadOnesAreDropped) {
    auto json = pf::Json::parse(R"({"brightness": 0.4, "controlPoints": {
        "greyControlPoints": {"0": 0.2, "0.5": 0.7, "1": 0.9}, "redControlPoints": {"0": 0, "1": 1},
        "greenControlPoints": {"0": 0, "1": 1}, "blueControlPoints": {"0": 0, "1": 1}}})");
    ASSERT_TRUE(json.ok());
    qv_setPreset(*processor, QVFeaturePresetItem::presetWithKey("Lifted", json->dictionary(), 1));
    EXPECT_DOUBLE_EQ(processor->brightness(), 0.4);
    EXPECT_DOUBLE_EQ(processor->controlPoints()->greyControlPoints().get(pf::Value(0.5)).doubleValue(), 0.7);
    // Half intensity blends from the defaults: brightness goes from 0.4 to 0.2, and the middle
    // grey point to 0.5 + 0.5 × (0.7 − 0.5) = 0.6. The check after it confirms that the engine's
    // table follows the blended points, not the preset's full ones.
    qv_setPresetIntensity(*processor, 0.5);
    EXPECT_DOUBLE_EQ(processor->brightness(), 0.2);
    EXPECT_NEAR(processor->controlPoints()->greyControlPoints().get(pf::Value(0.5)).doubleValue(), 0.6, 1e-12);
    EXPECT_TRUE(sameCurve(engine().greyCurve(),
                          QVCurvesInterpolator(processor->controlPoints()->greyControlPoints()).byteCurveValues()));

    // Clears the preset and the model, so that curves found at their defaults after the broken
    // preset cannot be left over from this one.
    qv_setPreset(*processor, nullptr);
    processor->resetInputModel();
    // Two grey keys lie only 1e-11 apart, which breaks the same rule as the meeting red keys in
    // the refusal test. The contrast beside them is valid and must still be applied.
    auto bad = pf::Json::parse(R"({"contrast": 0.3, "controlPoints": {
        "greyControlPoints": {"0": 0, "0.3": 0.2, "0.30000000001": 0.8, "1": 1}, "redControlPoints": {"0": 0, "1": 1},
        "greenControlPoints": {"0": 0, "1": 1}, "blueControlPoints": {"0": 0, "1": 1}}})");
    ASSERT_TRUE(bad.ok());
    CapturingLogTarget& log = CapturingLogTarget::shared();
    qv_setPreset(*processor, QVFeaturePresetItem::presetWithKey("Broken", bad->dictionary(), 1));
    EXPECT_TRUE(adjustLogged(log, "controlPoints dropped"));
    EXPECT_DOUBLE_EQ(processor->contrast(), 0.3);
    EXPECT_TRUE(processor->controlPoints()->isEqual(*processor->defaultControlPoints()));
    // The fatal form stops at the first wrong entry instead of reporting up to 256 of them.
    for (int j = 0; j < 256; ++j) ASSERT_EQ(engine().greyCurve()(j), j);
}

// The worked YIQ numbers: the result replaces temperature and tint whatever they were.
TEST_F(QVAdjustProcessorTest, WhiteBalanceFromAGreySample) {
    const struct {
        MVVector3 grey;
        double temperature, tint, tolerance;
    } cases[] = {
        {{0.5f, 0.5f, 0.5f}, 0, 0, 1e-7},
        {{0.6f, 0.5f, 0.5f}, -0.0596 / 0.3, -0.0212 / 0.3, 1e-6},
        {{1, 0, 0}, -1, -0.212 / 0.3, 1e-6},
        {{0.1f, 0.5f, 0.9f}, 1, 0.6 * (0.212 * 0.1 - 0.523 * 0.5 + 0.311 * 0.9) / -0.18, 1e-6},
    };
    for (const auto& c : cases) {
        // Starting from non-zero values makes the neutral grey case count: it must bring both back
        // to 0 rather than leave them untouched or add to them.
        processor->setTemperature(0.7);
        processor->setTint(-0.4);
        processor->adjustWhiteBalanceWithGrey(c.grey);
        EXPECT_NEAR(processor->temperature(), c.temperature, c.tolerance) << c.grey.x << " " << c.grey.y;
        EXPECT_NEAR(processor->tint(), c.tint, c.tolerance) << c.grey.x << " " << c.grey.y;
        EXPECT_DOUBLE_EQ(engine().temperature(), processor->temperature());
    }
    // I of 0.3 or more saturates at −1.
    processor->adjustWhiteBalanceWithGrey({0.9f, 0.2f, 0.1f});
    EXPECT_DOUBLE_EQ(processor->temperature(), -1);
}

// Prettifying against NumPy on synthetic count vectors of a 40 × 25 output.
TEST_F(QVAdjustProcessorTest, PrettifyingMatchesNumPy) {
    auto out = MVMMTexture::makeWithImage(cv::Mat(25, 40, CV_8UC4, cv::Scalar(0, 0, 0, 255)));
    // Has its own output of 1000 pixels, unlike the fixture's 16 × 16 one, because the counts are
    // scaled by the pixel number of the output, not by their own sum or the input's size.
    QVAdjustProcessor sized(input, mask, out);
    std::vector<cv::Mat_<float>> vectors;
    cv::Mat_<float> single = cv::Mat_<float>::zeros(256, 1);
    single(100) = 30;
    cv::Mat_<float> all = cv::Mat_<float>::zeros(256, 1);
    all(0) = 1000;
    cv::Mat_<float> random(256, 1);
    cv::RNG rng(7);
    // Values run from 0 to 39 and fall on both sides of the cap: √(n / 1000) × 8 reaches 1 at n =
    // 15.625, so 15 stays below it and 16 is cut. The fixed seed keeps the vector the same in each
    // run.
    for (int i = 0; i < 256; ++i) random(i) = static_cast<float>(rng.uniform(0, 40));
    // A tall last bin exercises the upper edge, where smoothing reads past the end and reuses a
    // mirrored neighbour.
    random(255) = 900;
    vectors = {single, all, random};
    std::ostringstream script;
    script << "import numpy as np\nfor h in [";
    for (const auto& v : vectors) {
        script << "[";
        // Counts are whole numbers of at most 1000, so the stream's default six digits write them
        // exactly. Python accepts the trailing commas.
        for (int i = 0; i < 256; ++i) script << v(i) << ",";
        script << "],";
    }
    // The reference pads v with two mirrored bins in front and one behind, giving 259 values and
    // exactly 256 windows of four. Window i covers bins i − 2 to i + 1, so its first entry is the
    // mean of v[2], v[1], v[0] and v[1].
    script << R"PY(]:
    v = np.sqrt(np.array(h, dtype=np.float32)) / np.sqrt(np.float64(40 * 25)) * 8
    v = np.minimum(v, 1.0).astype(np.float32)
    p = np.concatenate([v[2:0:-1], v, v[-2:-3:-1]])
    s = np.array([p[i:i + 4].mean(dtype=np.float64) for i in range(256)])
    print(' '.join('%.9g' % a for a in s))
)PY";
    const auto reference = adjusttest::runPython(script.str());
    if (!reference) QV_SKIP_WITHOUT_REFERENCE_TOOL("python3 with numpy is not installed");
    const auto expected = adjusttest::numbersIn(*reference);
    // Fatal because the loop below indexes this list as c × 256 + i and would read past its end if
    // the script printed fewer numbers.
    ASSERT_EQ(expected.size(), 3u * 256);
    for (std::size_t c = 0; c < vectors.size(); ++c) {
        const cv::Mat_<float> got = sized.prettifyHistogramValues(vectors[c]);
        ASSERT_EQ(got.rows, 256);
        for (int i = 0; i < 256; ++i) EXPECT_NEAR(got(i), expected[c * 256 + i], 1e-6) << "vector " << c << " bin " << i;
    }
    // A bin of every pixel reaches 1 before smoothing; one bin spreads evenly over i − 1 … i + 2.
    const cv::Mat_<float> spread = sized.prettifyHistogramValues(single);
    // With 30 of 1000 pixels the scaled value is about 1.39 and is cut to 1, so each of the four
    // bins gets 0.25.
    const float v = std::min(1.0f, std::sqrt(30.0f) / std::sqrt(1000.0f) * 8);
    for (int i : {99, 100, 101, 102}) EXPECT_NEAR(spread(i), v / 4, 1e-6) << i;
    EXPECT_EQ(spread(98), 0);
    EXPECT_EQ(spread(103), 0);
}

// The histograms describe the processed output: with a curve that darkens red, the red counts are
// those of the output read back and counted by OpenCV, and the grey histogram weighs the three.
class QVAdjustProcessorPixelsTest : public gputest::GPUTest {};
INSTANTIATE_GPU_TEST(QVAdjustProcessorPixelsTest);

TEST_P(QVAdjustProcessorPixelsTest, MaskedCurvesAndHistogramsOverAPhotograph) {
    QVToneFeaturesRegisterClasses();
    const cv::Size size(160, 120);
    const cv::Mat photo = adjustPhotograph("building.jpg", size);
    auto input = MVMMTexture::makeWithImage(photo);
    cv::Mat maskImage = cv::Mat::zeros(size, CV_8U);
    const cv::Rect right(80, 0, 80, 120);
    maskImage(right).setTo(255);
    auto output = proctest::rgbaTexture(size);
    QVAdjustProcessor processor(input, MVTexture::textureWithImage(maskImage), output);
    const pf::Dictionary& id = QVAdjustProcessor::defaultControlPointValues();
    // Sends full red to 0.6 and the midpoint to 0.2, far enough from identity for the masked and
    // unmasked halves to be told apart.
    const pf::Dictionary red = points({{0, 0}, {0.5, 0.2}, {1, 0.6}});
    processor.setControlPoints(curves(id, red, id, id));
    processor.process();
    const cv::Mat result = output->image();
    const cv::Mat_<uchar> redBytes = QVCurvesInterpolator(red).byteCurveValues();
    // The rectangles leave out columns 79 and 80, which touch the mask's edge, so any mixing of
    // adjusted and original pixels there does not affect the result. Inside covers columns 81 to
    // 159 and outside 0 to 78.
    const cv::Rect inside(right.x + 1, 0, right.width - 1, 120), outside(0, 0, right.x - 1, 120);
    int worstInside = 0, worstOutside = 0;
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const cv::Vec4b in = photo.at<cv::Vec4b>(y, x), out = result.at<cv::Vec4b>(y, x);
            // Masked pixels are compared with the byte table applied to the input's red. The uchar
            // operands are promoted to int before subtracting, so a negative difference does not
            // wrap around.
            if (inside.contains({x, y})) worstInside = std::max(worstInside, std::abs(out[0] - redBytes(in[0])));
            if (outside.contains({x, y})) worstOutside = std::max(worstOutside, std::abs(out[0] - in[0]));
        }
    EXPECT_LE(worstInside, 2);
    EXPECT_LE(worstOutside, 1);

    // Must follow process(), as it counts the rendered output. The reference counts come from the
    // image read back above.
    processor.processHistogram();
    std::vector<cv::Mat> channels;
    cv::split(result, channels);
    cv::Mat_<float> counts[3];
    for (int c = 0; c < 3; ++c) {
        counts[c] = cv::Mat_<float>::zeros(256, 1);
        for (auto it = channels[c].begin<uchar>(); it != channels[c].end<uchar>(); ++it) counts[c](*it) += 1;
    }
    // Raw counts must agree exactly; the image has 19,200 pixels, well within the whole numbers a
    // float can hold. The prettified values are allowed rounding error.
    EXPECT_EQ(cv::norm(processor.histogramProcessor().redHistogram(), counts[0], cv::NORM_INF), 0);
    EXPECT_LE(cv::norm(processor.redHistogram(), processor.prettifyHistogramValues(counts[0]), cv::NORM_INF), 1e-6);
    // Grey weighs the three channels' counts bin by bin; it is not a histogram of grey pixel
    // values. A bin with 10 red, 20 green and 30 blue counts gets 2.99 + 11.74 + 3.42 = 18.15, and
    // only then is it prettified.
    const cv::Mat_<float> grey = 0.299f * counts[0] + 0.587f * counts[1] + 0.114f * counts[2];
    EXPECT_LE(cv::norm(processor.greyHistogram(), processor.prettifyHistogramValues(grey), cv::NORM_INF), 1e-5);
    double lo = 0, hi = 0;
    cv::minMaxLoc(processor.greyHistogram(), &lo, &hi);
    EXPECT_GE(lo, 0);
    EXPECT_LE(hi, 1);
    // An all-zero histogram would pass the two range checks, so this one demands visible content.
    EXPECT_GT(hi, 0.1);
}

}  // namespace QVAdjustProcessorTest_
}  // namespace
