/*
 * Pins the brush enumerations that stand for engine objects or shader values: spline types, blend
 * modes and touch radius mapper types. Spline and mapper types are followed in both directions,
 * from the value to a newly made object and from an object back to its type, including objects
 * that belong to no type. The blend mode test fixes names, numbers and order together, and the
 * mapper tests check the curves by number, with their behaviour at zero tolerance and for small
 * radii.
 */
#include <gtest/gtest.h>

#include "MVKit/MVException.h"
#include "app/features/brushes/models/QVBrushBlendMode.h"
#include "app/features/brushes/models/QVBrushSplineType.h"
#include "app/features/brushes/models/QVBrushTouchRadiusMapperType.h"
#include "app/features/brushes/touch/QVBrushTouchRadiusPolynomialRatioMapper.h"

namespace {

// A factory of its own class that interpolates as the linear one does: not in the table.
class QVOtherLinearFactory final : public MVPolynomialInterpolantFactoryOf<MVLinearInterpolant> {};

// Runs over the enumeration's own list of fields, so a type added later is checked for the round
// trip without a change here.
TEST(QVBrushSplineTypeTests, EachTypeMakesFreshFactoriesOfItsClassThatReadBackAsTheType) {
    for (const QVBrushSplineType& type : QVBrushSplineType::fields()) {
        auto first = type.createInterpolationRoutineFactory();
        auto second = QVBrushSplineType::createInterpolationRoutineFactoryForType(type);
        ASSERT_TRUE(first && second);
        EXPECT_NE(first, second);
        // typeid gives the dynamic class when its operand is an expression of polymorphic type.
        // The references supply that without putting a smart pointer dereference inside typeid.
        const auto& firstFactory = *first;
        const auto& secondFactory = *second;
        EXPECT_EQ(typeid(firstFactory), typeid(secondFactory));
        EXPECT_EQ(QVBrushSplineType::typeOfFactory(first.get()), type);
    }
    // Pins the numbers as well as the mapping: Catmull-Rom is 1 and linear is 0. Reordering the
    // fields would pass the loop above but fail here.
    EXPECT_EQ(QVBrushSplineType::typeOfFactory(std::make_shared<MVCatmullRomInterpolantFactory>().get()).value(), 1u);
    EXPECT_EQ(QVBrushSplineType::typeOfFactory(std::make_shared<MVLinearInterpolantFactory>().get()).value(), 0u);
    EXPECT_TRUE(dynamic_cast<MVCatmullRomInterpolantFactory*>(
        QVBrushSplineType(QVBrushSplineTypeCatmullRom).createInterpolationRoutineFactory().get()));
    EXPECT_EQ(QVBrushSplineType::enumWithName("QVBrushSplineTypeLinear"), QVBrushSplineType(0));
}

TEST(QVBrushSplineTypeTests, FactoriesOutsideTheTableAndTypesWithoutAFieldFail) {
    // The lookup goes by the factory's class, not by the interpolation it yields. This factory
    // makes linear interpolants and is still refused.
    EXPECT_THROW(QVBrushSplineType::typeOfFactory(std::make_shared<QVOtherLinearFactory>().get()),
                 MVInternalInconsistencyException);
    EXPECT_THROW(QVBrushSplineType::typeOfFactory(std::make_shared<MVDegenerateInterpolantFactory>().get()),
                 MVInternalInconsistencyException);
    EXPECT_THROW(QVBrushSplineType::typeOfFactory(nullptr), MVInternalInconsistencyException);
    // Linear is 0 and Catmull-Rom is 1, so 2 has no field and no factory can be made for it.
    EXPECT_THROW(QVBrushSplineType::createInterpolationRoutineFactoryForType(QVBrushSplineType(2)),
                 MVInvalidArgumentException);
    EXPECT_THROW(QVBrushSplineType::enumWithName("QVBrushSplineTypeBezier"), MVInvalidArgumentException);
}

TEST(QVBrushBlendModeTests, ElevenModesInTheShadersOrder) {
    const std::vector<std::string> names = {
        "QVBrushBlendModeNormal",    "QVBrushBlendModeDarken",  "QVBrushBlendModeMultiply",
        "QVBrushBlendModeHardLight", "QVBrushBlendModeSoftLight", "QVBrushBlendModeLighten",
        "QVBrushBlendModeScreen",    "QVBrushBlendModeColorBurn", "QVBrushBlendModeOverlay",
        "QVBrushBlendModePlusLighter", "QVBrushBlendModePlusDarker"};
    EXPECT_EQ(QVBrushBlendMode::fieldNames(), names);
    // The position in the list must equal the numeric value, by name, from JSON and back to JSON.
    // Inserting a mode in the middle would shift the numbers after it and fail here.
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(QVBrushBlendMode::enumWithName(names[i]).value(), i);
        EXPECT_EQ(QVBrushBlendMode::enumFromJSONValue(pf::Value(names[i])), QVBrushBlendMode(i));
        EXPECT_EQ(QVBrushBlendMode(i).JSONValue(), pf::Value(names[i]));
    }
    EXPECT_EQ(QVBrushBlendMode::enumWithLowestValue(), QVBrushBlendMode(QVBrushBlendModeNormal));
    // The last mode has no successor: the result is empty and does not wrap round to the first.
    EXPECT_FALSE(QVBrushBlendMode(QVBrushBlendModePlusDarker).enumWithNextValue());
    EXPECT_EQ(QVBrushBlendMode(QVBrushBlendModeOverlay).enumWithNextValue(),
              QVBrushBlendMode(QVBrushBlendModePlusLighter));
    // An unknown name read from JSON gives an empty result, whereas enumWithName throws on an
    // unknown spline name in the test above.
    EXPECT_FALSE(QVBrushBlendMode::enumFromJSONValue(pf::Value("QVBrushBlendModeDifference")));
}

// numpy.polyval of each type's coefficients (numpy 1.24), and the worked values of the mapper's
// definition at r = 1, 4 and 8.
TEST(QVBrushTouchRadiusMapperTests, PolynomialsMatchNumpyPolyval) {
    const struct {
        double ratio, constant, linear, ascending;
    } table[] = {
        {1, 1, 0.25, 0.26900230999999997},   {1.5, 1, 0.375, 0.35762198374999998},
        {2, 1, 0.5, 0.46377492000000003},    {4, 1, 1, 1.0692700400000001},
        {8, 1, 2, 3.2062282799999999},       {13.75, 1, 3.4375, 8.6848737804687524},
    };
    const auto constant = QVBrushTouchRadiusMapperType(QVBrushTouchRadiusMapperTypeConstant).createMapper();
    const auto linear = QVBrushTouchRadiusMapperType(QVBrushTouchRadiusMapperTypeLinear).createMapper();
    const auto ascending = QVBrushTouchRadiusMapperType(QVBrushTouchRadiusMapperTypeAscendingSlope).createMapper();
    for (const auto& row : table)
        for (double tolerance : {0.5, 4.0, 12.25}) {
            // The scale must depend on the ratio of radius to tolerance alone. Ratio 1.5 with
            // tolerance 4 gives radius 6, and the linear mapper must return 0.375, as it does for
            // radius 0.75 with tolerance 0.5.
            const double radius = row.ratio * tolerance;
            EXPECT_NEAR(constant->scaleForTouchRadius(radius, tolerance), row.constant, 1e-12) << row.ratio;
            EXPECT_NEAR(linear->scaleForTouchRadius(radius, tolerance), row.linear, 1e-12) << row.ratio;
            EXPECT_NEAR(ascending->scaleForTouchRadius(radius, tolerance), row.ascending, 1e-12) << row.ratio;
        }
    // With tolerance 1 the radius is the ratio itself. The expected numbers have eight decimals,
    // hence the wider margin of 1e-8.
    EXPECT_NEAR(ascending->scaleForTouchRadius(8, 1), 3.20622828, 1e-8);
    EXPECT_NEAR(ascending->scaleForTouchRadius(4, 1), 1.06927004, 1e-8);
}

TEST(QVBrushTouchRadiusMapperTests, ZeroToleranceGivesOneAndSmallRadiiCountAsTheTolerance) {
    for (const auto& type : QVBrushTouchRadiusMapperType::fields()) {
        const auto mapper = type.createMapper();
        // A tolerance of zero leaves no ratio to form, so the mappers answer 1, which leaves a
        // size unchanged when multiplied, whatever the radius.
        EXPECT_EQ(mapper->scaleForTouchRadius(0, 0), 1.0);
        EXPECT_EQ(mapper->scaleForTouchRadius(30, 0), 1.0);
        // Devices report radii below their tolerance: the smallest contact, never a failure.
        const double atTolerance = mapper->scaleForTouchRadius(5, 5);
        // A radius below 5 counts as ratio 1, which for the linear mapper means 0.25. NaN compares
        // false with every number, so a plain "radius < tolerance" test would let it through into
        // the polynomial.
        for (double radius : {4.99, 1.0, 0.0, -3.0, std::nan("")})
            EXPECT_EQ(mapper->scaleForTouchRadius(radius, 5), atTolerance) << radius;
    }
}

TEST(QVBrushTouchRadiusMapperTests, MappersKnowTheirTypeAndKeepTheirOwnCoefficients) {
    const auto linear = QVBrushTouchRadiusMapperType(QVBrushTouchRadiusMapperTypeLinear).createMapper();
    EXPECT_EQ(QVBrushTouchRadiusMapperType::typeOfMapper(linear.get()),
              QVBrushTouchRadiusMapperType(QVBrushTouchRadiusMapperTypeLinear));
    // Implements the mapper interface but belongs to no type. The lookup gives an empty result for
    // it and for null, where the spline factory lookup throws.
    struct Foreign final : MVBrushTouchRadiusMapper {
        double scaleForTouchRadius(double, double) override { return 2; }
    } foreign;
    EXPECT_FALSE(QVBrushTouchRadiusMapperType::typeOfMapper(&foreign));
    EXPECT_FALSE(QVBrushTouchRadiusMapperType::typeOfMapper(nullptr));

    std::vector<double> coefficients = {2.0, 1.0};
    QVBrushTouchRadiusPolynomialRatioMapper mapper(QVBrushTouchRadiusMapperType(QVBrushTouchRadiusMapperTypeLinear),
                                                   coefficients);
    // The mapper must hold its own copy. With coefficients 2 and 1, highest power first, radius 6
    // over tolerance 2 gives 2 * 3 + 1 = 7; had the change to 100 reached it, the result would be
    // 301.
    coefficients[0] = 100;
    EXPECT_EQ(mapper.scaleForTouchRadius(6, 2), 7.0);
    EXPECT_EQ(mapper.coefficients(), (std::vector<double>{2.0, 1.0}));
    EXPECT_THROW(QVBrushTouchRadiusPolynomialRatioMapper(
                     QVBrushTouchRadiusMapperType(QVBrushTouchRadiusMapperTypeLinear), std::vector<double>{}),
                 MVInvalidArgumentException);
    EXPECT_THROW(QVBrushTouchRadiusMapperType(3).coefficientsForCurrentType(), MVInvalidArgumentException);
}

}  // namespace
