/*
 * Turns slider fractions from 0 to 1 into brush values and back, using adjustment models read from
 * JSON and small brush models defined here. Changing the scale also moves the spacing, or the
 * stitch length and spacing for stitches, while flow and sigma follow power curves of their own.
 * An adjustment returns a new model of the same class as the given one and leaves the original
 * alone. Bad keys and fractions throw an invalid argument exception, and a brush or parameter
 * model that does not suit the stitches adjustment throws an internal inconsistency exception.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "MVKit/MVException.h"
#include "app/features/brushes/models/QVBrushScaleAdjustment.h"
#include "app/features/brushes/models/QVEdgeAvoidingBrushParameterAdjustModel.h"
#include "app/features/brushes/models/QVStitchesBrushParameterAdjustModel.h"
#include "app/features/brushes/models/QVStitchesBrushScaleAdjustment.h"
#include "platform/foundation/Json.h"
#include "platform/runtime/JsonModelAdapter.h"

namespace adjustmenttest {

// Brush models as far as the adjustments see them: value models with the adjusted properties
// and one they leave alone.
class AdjustedBrushModel : public pf::Model {
    PF_CLASS(AdjustedBrushModel, pf::Model)
public:
    // The properties are optional, so a value that was never set can be told apart from zero.
    PF_PROPERTY(std::optional<double>, scale, Scale)
    PF_PROPERTY(std::optional<double>, spacing, Spacing)
    PF_PROPERTY(std::optional<double>, flow, Flow)
    PF_PROPERTY(std::optional<double>, sigma, Sigma)
    PF_PROPERTY(std::optional<double>, hardness, Hardness)
};

// Adds the two keys that a stitches adjustment writes along with the scale. The plain parent lacks
// them, which is what the mismatch check further down relies on.
class AdjustedStitchesBrushModel : public AdjustedBrushModel {
    PF_CLASS(AdjustedStitchesBrushModel, AdjustedBrushModel)
public:
    PF_PROPERTY(std::optional<double>, stitchLength, StitchLength)
    PF_PROPERTY(std::optional<double>, stitchSpacing, StitchSpacing)
};

// Returns null when the model cannot be read or is not a T, so callers assert on the pointer
// before using it.
template <class T = QVBrushParameterAdjustBaseModel>
std::shared_ptr<T> adjustModel(const std::string& json) {
    auto parsed = pf::Json::parse(json);
    EXPECT_TRUE(parsed.ok()) << json;
    auto model = pf::JsonModelAdapter::modelFromJson<QVBrushParameterAdjustBaseModel>(*parsed);
    EXPECT_TRUE(model.ok()) << json;
    return model.ok() ? std::dynamic_pointer_cast<T>(*model) : nullptr;
}

// Sigma stays unset on purpose: the sigma rows below then show that an adjustment can fill in a
// property that had no value. The other values are the ones later checked for being unchanged.
std::shared_ptr<AdjustedBrushModel> brushModel() {
    auto model = std::make_shared<AdjustedBrushModel>();
    model->setScale(1.0);
    model->setSpacing(0.3);
    model->setFlow(0.5);
    model->setHardness(0.7);
    return model;
}

// Reads by key, so it works on a plain pf::Model reference without a cast. A failed lookup returns
// NaN, which is near no number, so the caller's comparison fails as well.
double numberAt(const pf::Model& model, const char* key) {
    auto value = model.valueForKey(key);
    EXPECT_TRUE(value.ok() && value->isNumber()) << key;
    return value.ok() ? value->doubleValue() : NAN;
}

}  // namespace adjustmenttest

using adjustmenttest::adjustModel;
using adjustmenttest::numberAt;

TEST(QVBrushParameterAdjustmentTests, EachKindAdjustsItsOwnKeyPaths) {
    auto regular = adjustModel(R"({"type": "QVBrushParameterAdjustModelTypeRegular"})");
    auto edge = adjustModel(R"({"type": "QVBrushParameterAdjustModelTypeEdgeAvoiding"})");
    auto stitches = adjustModel(R"({"type": "QVBrushParameterAdjustModelTypeStitches"})");
    ASSERT_TRUE(regular && edge && stitches);
    // Spacing is in the list although no kind accepts it: it moves with the scale but has no
    // slider of its own.
    for (const char* key : {"scale", "flow", "sigma", "spacing", "hardness"}) {
        const std::string k = key;
        EXPECT_EQ(regular->adjustsValuesForKeyPath(k), k == "scale" || k == "flow") << k;
        EXPECT_EQ(edge->adjustsValuesForKeyPath(k), k == "scale" || k == "flow" || k == "sigma") << k;
        EXPECT_EQ(stitches->adjustsValuesForKeyPath(k), k == "scale") << k;
    }
    // Asking about a key the kind does not adjust is refused in both directions, here from value
    // to fraction and next from fraction to model.
    EXPECT_THROW(regular->fractionForValue(0.5, "sigma"), MVInvalidArgumentException);
    EXPECT_THROW(static_cast<void>(stitches->modelForBrushModel(*adjustmenttest::brushModel(), 0.5, "flow")),
                 MVInvalidArgumentException);
}

// The slider curves against their formulas, with hand-worked values among the rows: scale
// min + (max − min) f clamped between the two, spacing (1 − f) s0 + f s1 unclamped, and the power
// curves min + (max − min) f^e.
TEST(QVBrushParameterAdjustmentTests, SliderFractionsFollowTheCurves) {
    // The other key is the property that moves along with the adjusted one; it is null where the
    // row expects no second change to check.
    struct Case {
        const char* json;
        const char* key;
        double fraction;
        double expected;
        const char* otherKey;
        double otherExpected;
    };
    const char* sizes = R"({"type": "QVBrushParameterAdjustModelTypeRegular", "minScale": 0.5, "maxScale": 2,
                            "brushSpacingForMinScale": 0.1, "brushSpacingForMaxScale": 0.05})";
    // The minimum is larger than the maximum, so the clamp has to order its bounds first. At 0.25
    // the scale is 2 − 0.375 = 1.625 and the spacing 0.15 + 0.15 = 0.3.
    const char* shrinking = R"({"type": "QVBrushParameterAdjustModelTypeRegular", "minScale": 2, "maxScale": 0.5,
                                "brushSpacingForMinScale": 0.2, "brushSpacingForMaxScale": 0.6})";
    // Gives no numbers, so the default flow range 0.01 to 1 with exponent 4 applies: at 0.5 that
    // is 0.01 + 0.99 × 0.0625 = 0.071875.
    const char* flows = R"({"type": "QVBrushParameterAdjustModelTypeRegular"})";
    const char* linearFlow = R"({"type": "QVBrushParameterAdjustModelTypeRegular", "minFlow": 0.2, "maxFlow": 0.6,
                                 "flowExponent": 1})";
    // At 0.5 sigma becomes 0.1 + 0.8 × 0.25 = 0.3. The flow fields are left at their defaults, so
    // the flow row for this model expects the same 0.071875 as above.
    const char* sigmas = R"({"type": "QVBrushParameterAdjustModelTypeEdgeAvoiding", "minSigma": 0.1, "maxSigma": 0.9,
                             "sigmaExponent": 2})";
    // In the first row the scale is 0.5 + 1.5 × 0.5 = 1.25 and the spacing 0.5 × 0.1 + 0.5 × 0.05
    // = 0.075. The rows at 0 and 1 pin both ends of a curve.
    const std::vector<Case> cases = {
        {sizes, "scale", 0.5, 1.25, "spacing", 0.075},  // worked example
        {sizes, "scale", 0, 0.5, "spacing", 0.1},
        {sizes, "scale", 1, 2, "spacing", 0.05},
        {sizes, "scale", 0.2, 0.5 + 1.5 * 0.2, "spacing", 0.8 * 0.1 + 0.2 * 0.05},
        {shrinking, "scale", 0.25, 2 - 1.5 * 0.25, "spacing", 0.75 * 0.2 + 0.25 * 0.6},
        {shrinking, "scale", 1, 0.5, "spacing", 0.6},
        {flows, "flow", 0.5, 0.071875, nullptr, 0},  // worked example
        {flows, "flow", 0, 0.01, nullptr, 0},
        {flows, "flow", 1, 1, nullptr, 0},
        {flows, "flow", 0.8, 0.01 + 0.99 * std::pow(0.8, 4), nullptr, 0},
        {linearFlow, "flow", 0.3, 0.2 + 0.4 * 0.3, nullptr, 0},
        {sigmas, "sigma", 0.5, 0.1 + 0.8 * 0.25, nullptr, 0},
        {sigmas, "flow", 0.5, 0.071875, nullptr, 0},
    };
    for (const auto& c : cases) {
        auto adjust = adjustModel(c.json);
        ASSERT_TRUE(adjust);
        // A fresh brush for each row, so no row builds on the result of an earlier one.
        auto before = adjustmenttest::brushModel();
        // The dictionary maps key paths to slider fractions, not to the values themselves.
        auto made = adjust->modelForModel(before, pf::Dictionary{{pf::Value(c.key), pf::Value(c.fraction)}});
        ASSERT_TRUE(made.ok()) << made.error().debugDescription();
        // A successful result can still hold a null pointer, so both are checked before use.
        ASSERT_TRUE(*made);
        // Comparing the addresses of the class objects demands exactly the same class; a subclass
        // would not pass.
        EXPECT_EQ(&(*made)->objectClass(), &adjustmenttest::AdjustedBrushModel::staticClass());
        EXPECT_NEAR(numberAt(**made, c.key), c.expected, 1e-12) << c.json << " " << c.key << " " << c.fraction;
        if (c.otherKey) {
            EXPECT_NEAR(numberAt(**made, c.otherKey), c.otherExpected, 1e-12) << c.key << " " << c.fraction;
        }
        // Nothing else changes, and the given model stays as it was.
        EXPECT_EQ(numberAt(**made, "hardness"), 0.7);
        EXPECT_EQ(before->scale(), 1.0);
        EXPECT_EQ(before->flow(), 0.5);
        // Only the flow rows can check this, since in the scale rows the scale is meant to change.
        if (std::string(c.key) == "flow") {
            EXPECT_EQ(numberAt(**made, "scale"), 1.0);
        }
    }
}

// Values back to fractions: the inverse curves, limited to [0, 1]; a value below the minimum of a
// curve with an exponent gives 0 (its ratio is negative: the root would be NaN).
TEST(QVBrushParameterAdjustmentTests, ValuesMapBackToFractionsWithinZeroAndOne) {
    const char* sizes = R"({"type": "QVBrushParameterAdjustModelTypeRegular", "minScale": 0.5, "maxScale": 2})";
    // Minimum and maximum are equal, so the range is zero and any fraction would give the same
    // value. Dividing 3 − 1 by zero would give infinity, which the limit would turn into 1, so the
    // expected 0 needs this case handled apart from the limit.
    const char* fixed = R"({"type": "QVBrushParameterAdjustModelTypeRegular", "minScale": 1, "maxScale": 1,
                            "minFlow": 0.5, "maxFlow": 0.5})";
    const char* flows = R"({"type": "QVBrushParameterAdjustModelTypeRegular"})";
    const char* sigmas = R"({"type": "QVBrushParameterAdjustModelTypeEdgeAvoiding", "minSigma": 0.1, "maxSigma": 0.9,
                             "sigmaExponent": 2})";
    struct Case {
        const char* json;
        const char* key;
        double value;
        double expected;
    };
    // Worked backwards, scale 1.25 gives 0.75 / 1.5 = 0.5, and flow 0.071875 gives 0.061875 / 0.99
    // = 0.0625, whose fourth root is 0.5. Sigma 0.3 gives 0.2 / 0.8 = 0.25, whose square root is
    // 0.5. Scale 5 would give 3 and is cut to 1.
    const std::vector<Case> cases = {
        {sizes, "scale", 1.25, 0.5},   {sizes, "scale", 5, 1},        {sizes, "scale", 0.1, 0},
        {fixed, "scale", 3, 0},        {fixed, "flow", 0.7, 0},       {flows, "flow", 0.071875, 0.5},
        {flows, "flow", 1, 1},         {flows, "flow", 0.005, 0},     {flows, "flow", 0, 0},
        {flows, "flow", 1.5, 1},       {sigmas, "sigma", 0.3, 0.5},   {sigmas, "sigma", 0.05, 0},
        {sigmas, "sigma", 0.1 + 0.8 * 0.36, 0.6},
    };
    for (const auto& c : cases) {
        auto adjust = adjustModel(c.json);
        ASSERT_TRUE(adjust);
        const double fraction = adjust->fractionForValue(c.value, c.key);
        // EXPECT_NEAR would fail on NaN too, but this line says plainly that a root of a negative
        // ratio got through.
        EXPECT_FALSE(std::isnan(fraction)) << c.key << " " << c.value;
        EXPECT_NEAR(fraction, c.expected, 1e-12) << c.json << " " << c.key << " " << c.value;
    }
}

TEST(QVBrushParameterAdjustmentTests, StitchesMoveLengthAndSpacingWithTheSize) {
    auto adjust = adjustModel(R"({"type": "QVBrushParameterAdjustModelTypeStitches", "minScale": 1, "maxScale": 3,
                                 "brushStitchLengthForMinScale": 4, "brushStitchLengthForMaxScale": 12,
                                 "brushStitchSpacingForMinScale": 2, "brushStitchSpacingForMaxScale": 6})");
    ASSERT_TRUE(adjust);
    auto stitches = std::make_shared<adjustmenttest::AdjustedStitchesBrushModel>();
    // Only the scale is set, so stitch length and spacing in the results can come from nowhere but
    // the adjustment.
    stitches->setScale(1.0);
    // At 0.25 the scale is 1.5, the length 6 and the spacing 3. These fractions are exact in
    // binary, so the strict EXPECT_DOUBLE_EQ is enough.
    for (double f : {0.0, 0.25, 1.0}) {
        auto made = adjust->modelForModel(stitches, pf::Dictionary{{pf::Value("scale"), pf::Value(f)}});
        ASSERT_TRUE(made.ok() && *made);
        EXPECT_EQ(&(*made)->objectClass(), &adjustmenttest::AdjustedStitchesBrushModel::staticClass());
        EXPECT_DOUBLE_EQ(numberAt(**made, "scale"), 1 + 2 * f);
        EXPECT_DOUBLE_EQ(numberAt(**made, "stitchLength"), 4 + 8 * f);
        EXPECT_DOUBLE_EQ(numberAt(**made, "stitchSpacing"), 2 + 4 * f);
    }
    // The source brush still has no stitch length after three adjustments, so each one worked on a
    // copy.
    EXPECT_FALSE(stitches->stitchLength().has_value());
    // The key and the fraction are valid here; it is the brush that has no stitch properties to
    // write.
    EXPECT_THROW(static_cast<void>(adjust->modelForBrushModel(*adjustmenttest::brushModel(), 0.5, "scale")),
                 MVInternalInconsistencyException);
    // The reverse mismatch: the brush is right, but a Regular parameter model has no stitch
    // lengths to work from. The adjustment is called directly because a Stitches model would pass
    // itself.
    EXPECT_THROW(static_cast<void>(QVStitchesBrushScaleAdjustment().applyToModel(
                     *stitches, 0.5, *adjustModel(R"({"type": "QVBrushParameterAdjustModelTypeRegular"})"))),
                 MVInternalInconsistencyException);
}

TEST(QVBrushParameterAdjustmentTests, FractionsOutsideZeroToOneOrOfTheWrongKindAreRefused) {
    auto adjust = adjustModel(R"({"type": "QVBrushParameterAdjustModelTypeRegular"})");
    ASSERT_TRUE(adjust);
    auto model = adjustmenttest::brushModel();
    // In order: above 1, below 0, text that merely looks like a number, a key this kind does not
    // adjust, and a key that is not a string.
    const std::vector<pf::Dictionary> refused = {
        {{pf::Value("flow"), pf::Value(1.5)}},
        {{pf::Value("flow"), pf::Value(-0.1)}},
        {{pf::Value("flow"), pf::Value("0.5")}},
        {{pf::Value("opacity"), pf::Value(0.5)}},
        {{pf::Value(3), pf::Value(0.5)}},
    };
    for (const auto& fractions : refused)
        EXPECT_THROW(static_cast<void>(adjust->modelForModel(model, fractions)), MVInvalidArgumentException);
    // The fraction is valid, so the missing brush is all that is tested: no model in gives a
    // successful result holding null, not an error.
    auto none = adjust->modelForModel(nullptr, {{pf::Value("flow"), pf::Value(0.5)}});
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(*none);
    // The refused calls left the brush's flow at its starting value.
    EXPECT_EQ(model->flow(), 0.5);
}
