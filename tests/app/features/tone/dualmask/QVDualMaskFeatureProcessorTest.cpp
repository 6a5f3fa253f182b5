/*
 * Checks the dual mask vocabulary and the three tone processors built on it, target, duo and
 * tilt-shift, by comparing their rendered pixels and their stored settings with expected values. A
 * typed fixture builds one processor over a small photograph, and the shared tests run on each of
 * the three types; plain fixtures derived from it then test what a single feature adds. Most
 * checks look at both layers: the feature object with its normalized geometry and input model, and
 * the engine reached through processor(), which receives the values handed on. Pixel checks set
 * the geometry and a mask type first, then render and compare with the photo, a formula or
 * OpenCV's own blur.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVKit/MVException.h"
#include "MVKit/MVJSONSerializationAdapter.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/features/tone/duo/QVDuoProcessor.h"
#include "app/features/tone/target/QVTargetProcessor.h"
#include "app/features/tone/tiltshift/QVTiltShiftProcessor.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVDualMaskFeatureProcessorTest_ {

using proctest::difference;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// OpenCV decodes to BGR while the textures compared here are RGBA, so the channels are swapped and
// an opaque alpha is added. The emptiness check does not stop the function: with a missing fixture
// it records the name, and cv::resize then throws on the empty image.
cv::Mat photograph(const char* name, cv::Size size) {
    const cv::Mat bgr = cv::imread(qvtest::fixturePath(std::string("photos/") + name).string(), cv::IMREAD_COLOR);
    EXPECT_FALSE(bgr.empty()) << name;
    cv::Mat resized, rgba;
    cv::resize(bgr, resized, size, 0, 0, cv::INTER_AREA);
    cv::cvtColor(resized, rgba, cv::COLOR_BGR2RGBA);
    return rgba;
}

// One texel at full value stretches over any photo size, so this second constructor argument
// limits nothing and the dual mask alone decides where an effect shows.
std::shared_ptr<MVTexture> fullMask() {
    return MVTexture::textureWithImage(cv::Mat(1, 1, CV_8U, cv::Scalar(255)));
}

// An unplaced centre has NaN in both coordinates. NaN differs even from itself, so an equality
// check against such a pair would fail; a single NaN does not count as unplaced.
bool isUnplaced(MVVector2 c) { return std::isnan(c.x) && std::isnan(c.y); }

// ---------------------------------------------------------------------------------------------
// The vocabulary: type, boxing, clamping.

TEST(QVDualMaskTypeTest, ValuesNamesBoxingAndWidgets) {
    // The order matters as well as the names: the widget check below relies on the radial, linear
    // and mirror types having the lowest values.
    EXPECT_EQ(QVDualMaskType::fieldNames(),
              (std::vector<std::string>{"QVDualMaskTypeRadial", "QVDualMaskTypeLinear", "QVDualMaskTypeMirror",
                                        "QVDualMaskTypeConstant", "QVDualMaskTypeNone"}));
    for (const QVDualMaskType& type : QVDualMaskType::fields()) {
        EXPECT_EQ(QVDualMaskTypeValue(valueWithQVDualMaskType(type.value())), type.value());
        const pf::Value boxed = pf::Value::fromStruct(type);
        EXPECT_EQ(boxed.structValue<QVDualMaskType>(), type);
        EXPECT_EQ(qv_dualMaskTypeHasWidget(type), type.value() <= QVDualMaskTypeMirror) << *type.name();
    }
    // None has to stay the last value, so stepping on from it yields nothing rather than wrapping
    // round.
    EXPECT_FALSE(QVDualMaskType(QVDualMaskTypeNone).enumWithNextValue());
    // Only integer boxes hold a raw value.
    EXPECT_THROW(QVDualMaskTypeValue(pf::Value("Radial")), MVException);
}

// The two ends may come in either order, which std::clamp does not allow. For example 12 against
// the pair (10, 2) gives 10, 1 gives 2, and a pair of equal ends (4, 4) turns 7 into 4.
TEST(QVDualMaskTypeTest, ClampingTakesEachPairWhicheverEndIsLarger) {
    const struct {
        double value, a, b, expected;
    } cases[] = {{5, 10, 2, 5}, {12, 10, 2, 10}, {1, 10, 2, 2}, {5, 2, 10, 5}, {-3, -1, 1, -1}, {7, 4, 4, 4}};
    for (const auto& c : cases) EXPECT_EQ(qv_clampToPair(c.value, c.a, c.b), c.expected) << c.value;

    QVDualMaskStateBounds bounds;
    // The x and spread bounds are deliberately reversed, the y and diameter bounds are not. The
    // centre (120, -5) becomes (100, 0), diameter 2 rises to 10 and spread 1.5 falls to 1.
    bounds.minCenterX = 100, bounds.maxCenterX = 0, bounds.minCenterY = 0, bounds.maxCenterY = 50;
    bounds.minSpread = 1, bounds.maxSpread = -1, bounds.minDiameter = 10, bounds.maxDiameter = 400;
    const QVDualMaskState clamped = qv_clampDualMaskState({{120, -5}, 2, 1.5, 0.7}, bounds);
    EXPECT_EQ(clamped.center, (MVVector2{100, 0}));
    EXPECT_EQ(clamped.diameter, 10);
    EXPECT_EQ(clamped.spread, 1);
    // The bounds hold no limits for the angle, so it passes through unchanged.
    EXPECT_EQ(clamped.angle, 0.7);
    const QVDualMaskState unfilled;
    EXPECT_EQ(unfilled.center, (MVVector2{0, 0}));
    EXPECT_EQ(unfilled.diameter + unfilled.spread + unfilled.angle, 0);
}

// ---------------------------------------------------------------------------------------------
// The behaviour the three processors share, run over each.

template <class P>
class QVDualMaskFeatureProcessorTest : public gputest::GPUTest3 {
protected:
    void SetUp() override {
        GPUTest3::SetUp();
        // The feature classes are registered before the processor is constructed, and this runs
        // again for every test.
        QVToneFeaturesRegisterClasses();
        // The sides differ on purpose: with 96 by 64, a diameter wrongly taken from the longer
        // side would give 48 instead of 32.
        photo = photograph("fruits.jpg", cv::Size(96, 64));
        input = MVMMTexture::makeWithImage(photo);
        output = proctest::rgbaTexture(photo.size());
        processor = std::make_shared<P>(input, fullMask(), output);
    }
    // A setting that changes the photo visibly wherever the mask lets it.
    void makeVisible() {
        // The branches are resolved at compile time because each setter exists only on its own
        // processor type. Duo needs no branch, since its default colours and full opacity already
        // tint the photo.
        if constexpr (std::is_same_v<P, QVTargetProcessor>) {
            processor->setExposure(0.8);
            processor->setDisableRangeAttenuation(true);
        } else if constexpr (std::is_same_v<P, QVTiltShiftProcessor>) {
            processor->setIntensity(1);
        }
    }
    // What the processor shows of `rect` on a screen of the rectangle's size, rows top-down.
    cv::Mat shown(const cv::Rect2d& rect) {
        // The screen comes back with its bottom row first, so it is flipped about the horizontal
        // axis to line up with crops of the photo. Drawing at the rectangle's own size keeps one
        // screen pixel per photo pixel, so no scaling enters the comparison.
        cv::Mat flipped;
        cv::flip(proctest::drawnOnScreen(*processor, cv::Size(rect.size()), rect), flipped, 0);
        return flipped;
    }
    cv::Mat rendered() {
        processor->process();
        return output->image();
    }

    cv::Mat photo;
    std::shared_ptr<MVTexture> input, output;
    std::shared_ptr<P> processor;
};

using DualMaskProcessors = ::testing::Types<QVTargetProcessor, QVDuoProcessor, QVTiltShiftProcessor>;
// Each TYPED_TEST below is instantiated once per listed type, so a new processor added to the list
// has to meet all of the shared expectations.
TYPED_TEST_SUITE(QVDualMaskFeatureProcessorTest, DualMaskProcessors);

TYPED_TEST(QVDualMaskFeatureProcessorTest, NewProcessorIsAnUnplacedNoneMaskThatCopiesItsInput) {
    // The fixture base depends on the type parameter, so its members are reachable only through
    // this->.
    auto& p = *this->processor;
    const std::vector<std::string> keys(TypeParam::inputModelPropertyKeys()->begin(),
                                        TypeParam::inputModelPropertyKeys()->end());
    // This has to be a fatal check: with fewer than five keys, begin() + 5 in the next statement
    // would run past the end.
    ASSERT_GE(keys.size(), 5u);
    // The shared mask keys come first and in this order for each processor; keys of its own may
    // follow them.
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 5),
              (std::vector<std::string>{"maskType", "normalizedCenter", "normalizedDiameter", "spread", "angle"}));
    EXPECT_EQ(p.maskType(), QVDualMaskType(QVDualMaskTypeNone));
    EXPECT_TRUE(isUnplaced(p.normalizedCenter()));
    EXPECT_FALSE(p.hasPlacedMask());
    EXPECT_DOUBLE_EQ(p.normalizedDiameter(), 0.5);
    EXPECT_DOUBLE_EQ(p.diameter(), 32);  // half of the shorter side, 64
    EXPECT_EQ(p.spread(), 0);
    EXPECT_EQ(p.angle(), 0);
    EXPECT_EQ(p.minSpread(), -1);
    EXPECT_EQ(p.maxSpread(), 1);

    // With a visible setting in place, an unchanged output can only come from the None mask, not
    // from neutral feature settings.
    this->makeVisible();
    const cv::Mat out = this->rendered();
    EXPECT_EQ(difference(out, this->photo).max, 0);
    // The engine was not run: its mask was never rendered.
    EXPECT_TRUE(p.processor()->needsDualMaskProcessing());
}

TYPED_TEST(QVDualMaskFeatureProcessorTest, NoneIsNeverHandedOnAndPassesThroughOnEveryCall) {
    auto& p = *this->processor;
    this->makeVisible();
    p.setCenter({48, 32});
    p.setDiameter(40);
    p.setMaskType(QVDualMaskType(QVDualMaskTypeRadial));
    EXPECT_EQ(p.processor()->maskType(), QVDualMaskTypeRadial);
    const cv::Mat radial = this->rendered();
    EXPECT_GT(difference(radial, this->photo).max, 10);

    p.setMaskType(QVDualMaskType(QVDualMaskTypeNone));
    // The engine keeps the last real type, Radial, while the feature reports None. The feature
    // therefore has to decide on the pass-through itself on each call, as the engine would still
    // draw the radial mask.
    EXPECT_EQ(p.processor()->maskType(), QVDualMaskTypeRadial);
    EXPECT_EQ(difference(this->rendered(), this->photo).max, 0);
    // The partial and on-screen calls follow the same rule.
    const cv::Rect2d rect(16, 8, 48, 40);
    EXPECT_EQ(difference(this->shown(rect), this->photo(cv::Rect(rect))).max, 0);
    // Without clearing, pixels left by the full pass above would satisfy the check even if
    // processInRect wrote nothing.
    this->output->clearWithColor({0, 0, 0, 0});
    p.processInRect(rect);
    EXPECT_EQ(difference(this->output->image()(cv::Rect(rect)), this->photo(cv::Rect(rect))).max, 0);

    // Leaving None hands the new type on at once, and the placement set earlier still applies
    // without being set again.
    p.setMaskType(QVDualMaskType(QVDualMaskTypeLinear));
    EXPECT_EQ(p.processor()->maskType(), QVDualMaskTypeLinear);
    EXPECT_GT(difference(this->shown(rect), this->photo(cv::Rect(rect))).mean, 0.5);
}

TYPED_TEST(QVDualMaskFeatureProcessorTest, NormalizedFormsFollowTheInputSize) {
    for (const cv::Size size : {cv::Size(2000, 1000), cv::Size(4000, 3000)}) {
        auto in = MVTexture::byteRGBATextureWithSize(cv::Size2d(size));
        TypeParam p(in, fullMask(), MVTexture::byteRGBATextureWithSize(cv::Size2d(size)));
        p.setNormalizedDiameter(0.5);
        // The diameter is measured against the shorter side: 0.5 gives 500 for 2000 by 1000 and
        // 1500 for 4000 by 3000.
        EXPECT_DOUBLE_EQ(p.diameter(), std::min(size.width, size.height) / 2.0);
        p.setNormalizedCenter({0.5f, 0.5f});
        // Unlike the diameter, the centre is scaled per axis, so the same pair gives (1000, 500)
        // and (2000, 1500).
        EXPECT_EQ(p.center(), (MVVector2{size.width / 2.0f, size.height / 2.0f}));
        EXPECT_EQ(p.normalizedCenter(), (MVVector2{0.5f, 0.5f}));
        EXPECT_TRUE(p.hasPlacedMask());
    }
    auto in = MVTexture::byteRGBATextureWithSize(cv::Size2d(2000, 1000));
    TypeParam p(in, fullMask(), MVTexture::byteRGBATextureWithSize(cv::Size2d(2000, 1000)));
    p.setCenter({1000, 250});
    // The reverse direction: 1000 / 2000 is 0.5 and 250 / 1000 is 0.25. The diameter below is
    // again divided by the shorter side, 300 / 1000.
    EXPECT_EQ(p.normalizedCenter(), (MVVector2{0.5f, 0.25f}));
    p.setDiameter(300);
    EXPECT_DOUBLE_EQ(p.normalizedDiameter(), 0.3);
}

TYPED_TEST(QVDualMaskFeatureProcessorTest, ObserversHearTheOtherFormOfTheGeometry) {
    auto& p = *this->processor;
    int normalizedDiameter = 0, normalizedCenter = 0, center = 0, diameter = 0;
    auto a = p.observe("normalizedDiameter", pf::ObservingOptions::New, [&](const auto&) { ++normalizedDiameter; });
    auto b = p.observe("normalizedCenter", pf::ObservingOptions::New, [&](const auto&) { ++normalizedCenter; });
    auto c = p.observe("center", pf::ObservingOptions::New, [&](const auto&) { ++center; });
    auto d = p.observe("diameter", pf::ObservingOptions::New, [&](const auto&) { ++diameter; });
    p.setDiameter(20);
    p.setCenter({10, 10});
    // For target and duo, setting the pixel form also notifies observers of the normalized form.
    // Tilt-shift does not do so, hence an expected count of 0 there.
    const int followed = std::is_same_v<TypeParam, QVTiltShiftProcessor> ? 0 : 1;
    EXPECT_EQ(normalizedDiameter, followed);
    EXPECT_EQ(normalizedCenter, followed);
    p.setNormalizedDiameter(0.25);
    p.setNormalizedCenter({0.25f, 0.5f});
    // Setting the normalized form notifies its own observers for all three types, giving 2 for
    // target and duo and 1 for tilt-shift.
    EXPECT_EQ(normalizedDiameter, followed + 1);
    // One notification comes from the pixel setter and one from the normalized setter, so each
    // change is heard exactly once, for tilt-shift too.
    EXPECT_EQ(diameter, 2);
    EXPECT_EQ(center, 2);
}

TYPED_TEST(QVDualMaskFeatureProcessorTest, InputModelRoundTripsThroughADictionaryAndJSON) {
    auto& p = *this->processor;
    p.setMaskType(QVDualMaskType(QVDualMaskTypeMirror));
    p.setNormalizedCenter({0.25f, 0.75f});
    p.setNormalizedDiameter(0.4);
    p.setSpread(-0.3);
    p.setAngle(0.6);
    const pf::Dictionary saved = p.inputModel();

    TypeParam restored(this->input, fullMask(), proctest::rgbaTexture(this->photo.size()));
    restored.setInputModel(saved);
    EXPECT_EQ(restored.inputModel(), saved);
    // Equal dictionaries alone would not show that the restored type reached the engine, nor that
    // the pixel centre is derived again from the normalized one.
    EXPECT_EQ(restored.processor()->maskType(), QVDualMaskTypeMirror);
    EXPECT_EQ(restored.center(), p.center());

    TypeParam fromJSON(this->input, fullMask(), proctest::rgbaTexture(this->photo.size()));
    const pf::Dictionary json = MVJSONSerializationAdapter::JSONDictionaryFromDictionary(saved);
    ASSERT_TRUE(MVJSONSerializationAdapter::mergeJSONDictionary(json, fromJSON).ok());
    // The comparison is exact, so values such as 0.4 and -0.3, which have no finite binary form,
    // must survive JSON without losing digits.
    EXPECT_EQ(fromJSON.inputModel(), saved);

    // Resetting removes the mask again.
    p.resetInputModel();
    EXPECT_EQ(p.maskType(), QVDualMaskType(QVDualMaskTypeNone));
    EXPECT_TRUE(isUnplaced(p.normalizedCenter()));
    // The model after a reset contains the NaN centre, so this equality also needs boxed NaN pairs
    // to compare equal, although NaN floats do not.
    EXPECT_EQ(p.inputModel(), p.defaultInputModel());
}

// Stored models come from undo steps, presets and projects of older or damaged stores: a mask the
// engine cannot take is refused whole with a logged error, never an assertion.
TYPED_TEST(QVDualMaskFeatureProcessorTest, DamagedStoredMaskIsRefusedWithALoggedError) {
    auto& p = *this->processor;
    p.setMaskType(QVDualMaskType(QVDualMaskTypeRadial));
    p.setNormalizedCenter({0.5f, 0.5f});
    p.setNormalizedDiameter(0.3);
    // Each case below copies this valid model and damages a single key, so a refusal can be blamed
    // on that key alone.
    const pf::Dictionary good = p.inputModel();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        const char* key;
        pf::Value value;
    } cases[] = {
        {"centre right of the photo", "normalizedCenter", valueWithMVVector2({1.5f, 0.5f})},
        {"centre above the photo", "normalizedCenter", valueWithMVVector2({0.5f, -0.01f})},
        {"one coordinate NaN", "normalizedCenter", valueWithMVVector2({kNaN, 0.5f})},
        {"infinite centre", "normalizedCenter", valueWithMVVector2({std::numeric_limits<float>::infinity(), 0})},
        {"NaN diameter", "normalizedDiameter", pf::Value(std::nan(""))},
        {"zero diameter", "normalizedDiameter", pf::Value(0.0)},
        {"negative diameter", "normalizedDiameter", pf::Value(-0.2)},
        {"infinite diameter", "normalizedDiameter", pf::Value(inf)},
        {"NaN spread", "spread", pf::Value(std::nan(""))},
        {"spread above its range", "spread", pf::Value(1.5)},
        {"spread below its range", "spread", pf::Value(-1.0001)},
        {"infinite angle", "angle", pf::Value(-inf)},
        {"unknown mask type", "maskType", pf::Value::fromStruct(QVDualMaskType(9))},
    };
    auto& log = CapturingLogTarget::shared();
    for (const auto& c : cases) {
        pf::Dictionary damaged = good;
        damaged.set(pf::Value(c.key), c.value);
        p.setAngle(0.1);  // the damaged model holds angle 0: a partial set would show
        const pf::Dictionary before = p.inputModel();
        // The log target is shared and keeps its earlier lines, so only growth beyond this count
        // proves that the call logged something.
        const std::size_t logged = log.lines().size();
        EXPECT_NO_THROW(p.setInputModel(damaged)) << c.what;
        EXPECT_EQ(p.inputModel(), before) << c.what;
        // Fatal on purpose: the next line reads the last entry, which must exist and belong to
        // this call for the key name to mean anything.
        ASSERT_GT(log.lines().size(), logged) << c.what;
        EXPECT_CONTAINS(log.lines().back(), c.key);
    }
    // The edges of the photo and the unplaced pair are fine.
    for (MVVector2 centre : {MVVector2{0, 0}, MVVector2{1, 1}, MVVector2{kNaN, kNaN}}) {
        // The range is inclusive, so both corners 0 and 1 are accepted. NaN in both coordinates is
        // a valid stored state meaning no placed mask, in contrast to the single NaN refused
        // above.
        pf::Dictionary edge = good;
        edge.set(pf::Value("normalizedCenter"), valueWithMVVector2(centre));
        p.setInputModel(edge);
        EXPECT_EQ(p.hasPlacedMask(), !isUnplaced(centre));
    }
}

// ---------------------------------------------------------------------------------------------
// What each feature adds.

class QVTargetProcessorTest : public QVDualMaskFeatureProcessorTest<QVTargetProcessor> {};

TEST_F(QVTargetProcessorTest, SpreadDrivesFuzzinessAndTheRangeColourIsPickedAtTheCentre) {
    auto& p = *processor;
    p.setSpread(0.5);
    EXPECT_EQ(p.processor()->spread(), 0.5);
    // One spread value feeds two engine settings, so changing how spread is forwarded also changes
    // the colour range falloff.
    EXPECT_EQ(p.processor()->fuzziness(), 0.5);

    int heard = 0;
    auto observation = p.observe("rangeColor", pf::ObservingOptions::New, [&](const auto&) { ++heard; });
    for (const cv::Point at : {cv::Point(10, 12), cv::Point(70, 40)}) {
        // Adding 0.5 aims at the middle of the pixel, for example (10.5, 12.5) for pixel (10, 12),
        // so that neighbouring pixels do not mix into the picked colour.
        p.setCenter({at.x + 0.5f, at.y + 0.5f});
        const cv::Vec4b px = photo.at<cv::Vec4b>(at);
        const MVVector3 picked = p.rangeColor();
        // The tolerance of 0.001 is well below one byte step, 1 / 255 or about 0.004, so a colour
        // that is off by a single level fails.
        EXPECT_NEAR(picked.x, px[0] / 255.0, 1e-3);
        EXPECT_NEAR(picked.y, px[1] / 255.0, 1e-3);
        EXPECT_NEAR(picked.z, px[2] / 255.0, 1e-3);
    }
    p.setNormalizedCenter({0.5f, 0.5f});
    // Two pixel centres and one normalized centre were set, and each of them has to announce a new
    // range colour.
    EXPECT_EQ(heard, 3);

    p.setDisableRangeAttenuation(true);
    EXPECT_TRUE(p.processor()->disableRangeAttenuation());
    EXPECT_EQ(p.renderingMode(), 0u);
}

TEST_F(QVTargetProcessorTest, OverlayDrawsInModeTwoAndLeavesTheEnginesModeAsItFoundIt) {
    auto& p = *processor;
    p.setCenter({48, 32});
    p.setDiameter(40);
    p.setMaskType(QVDualMaskType(QVDualMaskTypeRadial));
    p.setMaskColor({0, 1, 0, 1});
    // The feature holds four components while the engine takes three, so alpha stops at the
    // feature.
    EXPECT_EQ(p.processor()->maskColor(), (MVVector3{0, 1, 0}));
    const cv::Size screen(96, 64);
    const cv::Rect2d rect(0, 0, 96, 64);
    const cv::Mat normal = proctest::drawnOnScreen(p, screen, rect);
    // Two starting modes are tried because an implementation that simply reset the engine to a
    // fixed mode after the overlay would still pass for one of them.
    for (std::uint64_t mode : {0u, 1u}) {
        p.processor()->setRenderingMode(mode);
        auto target = proctest::rgbaTexture(screen);
        MVFbo::fboWithTexture(target)->bindAndDrawOnScreen(
            [&] { p.drawOverlayOnFramebufferWithSize(pf::Size{96, 64}, pf::Rect::make(0, 0, 96, 64)); });
        EXPECT_EQ(p.processor()->renderingMode(), mode);
        const cv::Mat overlay = target->image();
        EXPECT_GT(difference(overlay, normal).mean, 1);
    }
    EXPECT_THROW(p.setMaskColor({0, 1.5f, 0, 1}), MVInvalidArgumentException);
    // A component above 1 is refused as a whole, leaving the earlier colour in place.
    EXPECT_EQ(p.maskColor(), (MVVector4{0, 1, 0, 1}));
}

// Deriving from the concrete instantiation reuses the same SetUp and makes the members directly
// accessible, without running the shared tests a second time.
class QVDuoProcessorTest : public QVDualMaskFeatureProcessorTest<QVDuoProcessor> {};

TEST_F(QVDuoProcessorTest, OwnDefaultsReachTheEngine) {
    auto& p = *processor;
    const MVVector4 blue{0.33f, 0.53f, 0.92f, 1}, red{0.74f, 0.42f, 0.09f, 1};
    EXPECT_EQ(p.blueColor(), blue);
    EXPECT_EQ(p.redColor(), red);
    EXPECT_EQ(p.blendMode(), QVDuoBlendMode(QVDuoBlendModeOverlay));
    EXPECT_EQ(p.opacity(), 1);
    // No setter has been called yet, so the feature's defaults must have been pushed to the engine
    // during construction.
    EXPECT_EQ(p.processor()->blueColor(), blue);
    EXPECT_EQ(p.processor()->redColor(), red);
    EXPECT_EQ(p.processor()->blendMode(), QVDuoBlendModeOverlay);
    EXPECT_EQ(p.processor()->opacity(), 1);
    p.setBlendMode(QVDuoBlendMode(QVDuoBlendModeScreen));
    EXPECT_EQ(p.processor()->blendMode(), QVDuoBlendModeScreen);
    EXPECT_THROW(p.setBlendMode(QVDuoBlendMode(11)), MVInvalidArgumentException);
    // The exception must come before any state changes, so a caller that catches it still has the
    // previous mode; the opacity check below holds the engine to the same rule.
    EXPECT_EQ(p.blendMode(), QVDuoBlendMode(QVDuoBlendModeScreen));
    EXPECT_THROW(p.setOpacity(1.2), MVInvalidArgumentException);
    EXPECT_EQ(p.processor()->opacity(), 1);
}

// The W3C compositing formulas of the separable blend modes, backdrop b and source s per channel,
// in the order of the duo blend modes; plus-lighter and plus-darker as the compositing spec adds
// them.
double w3cBlend(std::uint64_t mode, double b, double s) {
    auto multiply = [](double b, double s) { return b * s; };
    auto screen = [](double b, double s) { return b + s - b * s; };
    // The source picks the branch. For b = 0.5, s = 0.25 multiplies to 0.25, and s = 0.75 screens
    // with 0.5 to 0.75.
    auto hardLight = [&](double b, double s) { return s <= 0.5 ? multiply(b, 2 * s) : screen(b, 2 * s - 1); };
    switch (mode) {
        case QVDuoBlendModeNormal: return s;
        case QVDuoBlendModeDarken: return std::min(b, s);
        case QVDuoBlendModeMultiply: return multiply(b, s);
        case QVDuoBlendModeHardLight: return hardLight(b, s);
        case QVDuoBlendModeSoftLight: {
            if (s <= 0.5) return b - (1 - 2 * s) * b * (1 - b);
            // The two pieces meet at b = 0.25, where both the polynomial and the square root give
            // 0.5, so the curve has no jump.
            const double d = b <= 0.25 ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
            return b + (2 * s - 1) * (d - b);
        }
        case QVDuoBlendModeLighten: return std::max(b, s);
        case QVDuoBlendModeScreen: return screen(b, s);
        case QVDuoBlendModeColorBurn:
            // The order of these two tests decides the corner b = 1, s = 0, which gives 1. The
            // second one keeps the division below away from zero. Otherwise b = 0.6 and s = 0.5
            // gives 1 - 0.4 / 0.5 = 0.2.
            if (b >= 1) return 1;
            if (s <= 0) return 0;
            return 1 - std::min(1.0, (1 - b) / s);
        // Overlay is hard light with the arguments exchanged, so here the backdrop picks the
        // branch instead of the source.
        case QVDuoBlendModeOverlay: return hardLight(s, b);
        case QVDuoBlendModePlusLighter: return std::min(1.0, b + s);
        case QVDuoBlendModePlusDarker: return std::max(0.0, b + s - 1);
    }
    return s;
}

// Over a real photograph under the constant mask at full opacity, each pixel is its tint (the
// two colours mixed by the pixel's luma) blended onto it by the W3C formula of the mode.
TEST_F(QVDuoProcessorTest, BlendModesFollowTheW3CFormulas) {
    auto& p = *processor;
    // The centre is left unplaced throughout this test: the constant mask covers the whole photo
    // and needs no position.
    p.setMaskType(QVDualMaskType(QVDualMaskTypeConstant));
    const MVVector4 blue{0.1f, 0.3f, 0.8f, 1}, red{0.9f, 0.6f, 0.2f, 1};
    p.setBlueColor(blue);
    p.setRedColor(red);
    for (const QVDuoBlendMode& mode : QVDuoBlendMode::fields()) {
        p.setBlendMode(mode);
        const cv::Mat out = rendered();
        cv::Mat expected(photo.size(), CV_8UC4);
        for (int y = 0; y < photo.rows; ++y)
            for (int x = 0; x < photo.cols; ++x) {
                const cv::Vec4b px = photo.at<cv::Vec4b>(y, x);
                const double c[3] = {px[0] / 255.0, px[1] / 255.0, px[2] / 255.0};
                const double luma = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
                // Luma 0 gives pure blue and luma 1 pure red; a mid grey of 0.5 gives (0.5, 0.45,
                // 0.5).
                const double tint[3] = {blue.x + (red.x - blue.x) * luma, blue.y + (red.y - blue.y) * luma,
                                        blue.z + (red.z - blue.z) * luma};
                cv::Vec4b& e = expected.at<cv::Vec4b>(y, x);
                for (int i = 0; i < 3; ++i)
                    e[i] = cv::saturate_cast<uchar>(255 * std::clamp(w3cBlend(mode.value(), c[i], tint[i]), 0.0, 1.0));
                e[3] = 255;
            }
        // Two levels out of 255 leave room for rounding on the GPU while still telling the modes
        // apart on a real photo.
        EXPECT_LE(difference(out, expected).max, 2) << *mode.name();
    }
}

class QVTiltShiftProcessorTest : public QVDualMaskFeatureProcessorTest<QVTiltShiftProcessor> {};

TEST_F(QVTiltShiftProcessorTest, StrengthIsItsOwnAndInversionTheEngines) {
    auto& p = *processor;
    // Strength starts at 0, unlike the full opacity of duo, which is why the shared tests raise it
    // before expecting a visible change.
    EXPECT_EQ(p.intensity(), 0);
    EXPECT_EQ(p.processor()->intensity(), 0);
    p.setIntensity(0.5);
    EXPECT_EQ(p.processor()->intensity(), 0.5);
    EXPECT_THROW(p.setIntensity(1.5), MVInvalidArgumentException);
    EXPECT_EQ(p.processor()->intensity(), 0.5);
    p.setInvertMask(true);
    EXPECT_TRUE(p.processor()->invertMask());
    // The inversion has to appear in the input model as well, otherwise saving and restoring would
    // lose it.
    EXPECT_EQ(p.inputModel().get(pf::Value("invertMask")), pf::Value(true));
}


// OpenCV's Gaussian blurs of the photo, sigma 0.5 to 60 in steps of 6 %.
std::vector<std::pair<double, cv::Mat>> gaussianBlursOf(const cv::Mat& photo) {
    std::vector<std::pair<double, cv::Mat>> blurs;
    // Growing by a factor keeps the relative precision equal for weak and strong blurs. The loop
    // makes 83 images, the last with a sigma of about 59.4.
    for (double sigma = 0.5; sigma <= 60; sigma *= 1.06) {
        // The image has to be declared inside the loop: copies of a cv::Mat share their pixels, so
        // a single reused one would leave every entry holding the last blur.
        cv::Mat blurred;
        // A kernel size of zero makes OpenCV derive it from sigma.
        cv::GaussianBlur(photo, blurred, {0, 0}, sigma, sigma, cv::BORDER_REPLICATE);
        blurs.emplace_back(sigma, blurred);
    }
    return blurs;
}

// The blur that comes closest to `image` inside the regions: the mean difference there and its
// strength.
std::pair<double, double> closestGaussianBlur(const std::vector<std::pair<double, cv::Mat>>& blurs,
                                              const cv::Mat& image, const std::vector<cv::Rect>& regions) {
    // The start value exceeds any possible mean of byte differences, so the first blur always
    // replaces it when there are regions. With no regions the mean is NaN, no comparison succeeds,
    // and this start value is returned.
    std::pair<double, double> best{1e9, 0};
    for (const auto& [sigma, blurred] : blurs) {
        double sum = 0;
        for (const cv::Rect& r : regions) sum += difference(image(r), blurred(r)).mean;
        // Regions count equally whatever their area, and the strict comparison keeps the weaker
        // blur on a tie.
        if (sum / regions.size() < best.first) best = {sum / regions.size(), sigma};
    }
    return best;
}

// On a real photograph, a horizontal mirror band stays sharp and the photo beyond its edges is
// blurred like OpenCV's Gaussian blur, ever more strongly as the strength rises: at each strength
// the closest Gaussian is far closer to the output than the photo itself is. A partial pass and a
// screen draw of a sub-rectangle straddling the band draw what the whole pass drew.
TEST_F(QVTiltShiftProcessorTest, BlursLikeAGaussianBeyondTheBandOnAPhotograph) {
    const cv::Mat building = photograph("building.jpg", cv::Size(384, 256));
    // Input, output and processor are replaced together so that rendered() and shown() act on the
    // larger image. The member photo still holds the small picture, so comparisons here use
    // building instead.
    input = MVMMTexture::makeWithImage(building);
    output = proctest::rgbaTexture(building.size());
    processor = std::make_shared<QVTiltShiftProcessor>(input, fullMask(), output);
    auto& p = *processor;
    p.setCenter({192, 128});
    p.setDiameter(64);
    // The lowest spread gives the hardest edge, and the quarter turn below lays the band
    // horizontally.
    p.setSpread(-1);
    p.setAngle(M_PI / 2);
    p.setMaskType(QVDualMaskType(QVDualMaskTypeMirror));

    // The band covers rows 96 to 160; its hard edge is softened by the quarter-size mask. The
    // blurred rows keep away from the band's edges and from the photo's borders, where the
    // coarsest copies are made from levels a few pixels across.
    const std::vector<cv::Rect> blurredRegions{cv::Rect(32, 24, 320, 56), cv::Rect(32, 176, 320, 56)};
    // Rows 104 to 151 stay eight rows inside either edge of the band, clear of the softened
    // transition.
    const cv::Rect band(0, 104, 384, 48);
    const auto blurs = gaussianBlursOf(building);
    double previousSigma = 0;
    for (const double strength : {0.25, 0.5, 0.75, 1.0}) {
        p.setIntensity(strength);
        const cv::Mat out = rendered();
        const auto [meanDifference, sigma] = closestGaussianBlur(blurs, out, blurredRegions);
        double fromPhoto = 0;
        // Halving each of the two regions gives the same equal-weight mean that
        // closestGaussianBlur returns, so the two numbers can be compared.
        for (const cv::Rect& r : blurredRegions) fromPhoto += difference(out(r), building(r)).mean / 2;
        // The very coarse copy at full strength comes from pyramid levels a few pixels across and
        // strays furthest from a Gaussian.
        EXPECT_LE(meanDifference, strength < 1 ? 3.0 : 6.0) << "strength " << strength << ", sigma " << sigma;
        // A weak blur could meet the absolute limit merely by resembling the photo, so the match
        // must also be much closer than the photo itself.
        EXPECT_LT(meanDifference, 0.4 * fromPhoto) << "strength " << strength;
        // The first strength passes for any sigma, as the previous one is 0. After that a sigma of
        // 5, for example, must be followed by more than 8, far beyond the 6 % spacing of the
        // candidates.
        EXPECT_GT(sigma, 1.6 * previousSigma) << "strength " << strength;
        previousSigma = sigma;
        EXPECT_LE(difference(out(band), building(band)).max, 2) << "strength " << strength;
    }
    EXPECT_GE(previousSigma, 12) << "full strength blurs strongly";

    // The clone owns its pixels, so the clear and the partial pass below cannot change the
    // reference.
    const cv::Mat whole = output->image().clone();
    // Rows 60 to 209 cross both edges of the band, so the sharp area, the transition and the blur
    // are all compared.
    const cv::Rect2d part(40, 60, 200, 150);
    EXPECT_LE(difference(shown(part), whole(cv::Rect(part))).max, 1);
    output->clearWithColor({0, 0, 0, 0});
    p.processInRect(part);
    EXPECT_LE(difference(output->image()(cv::Rect(part)), whole(cv::Rect(part))).max, 1);

    // Inverted, the band is blurred and the rest sharp.
    p.setInvertMask(true);
    const cv::Mat inverted = rendered();
    for (const cv::Rect& r : blurredRegions) EXPECT_LE(difference(inverted(r), building(r)).max, 2);
    EXPECT_GT(difference(inverted(band), building(band)).mean, 4);
}

} // namespace QVDualMaskFeatureProcessorTest_
} // namespace
