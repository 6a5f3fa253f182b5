/*
 * Checks the mapping between brush type values, their names and brush classes in both directions,
 * and two smaller enumerations read by name. The main test walks one table row by row: a name
 * gives a type, the type gives a class and a brush, and the brush gives the type back. A second
 * test feeds in brushes and values that have no row and expects an exception from each lookup.
 * Tests that create brushes run on the GPU fixture, while the enumeration test needs no brush and
 * is a plain test.
 */
#include <gtest/gtest.h>

#include "MVEngine/painting/brushes/MVBristleBrush.h"
#include "MVEngine/painting/brushes/MVEdgeAvoidingBrush.h"
#include "MVEngine/painting/brushes/MVEdgeAvoidingMultiTextureBrush.h"
#include "MVEngine/painting/brushes/MVMultiTextureBrush.h"
#include "MVEngine/painting/brushes/MVSingleTextureBrush.h"
#include "MVKit/MVException.h"
#include "MVKit/MVRandom.h"
#include "app/features/brushes/brushes/QVEffectsBrush.h"
#include "app/features/brushes/brushes/QVFadingBrush.h"
#include "app/features/brushes/brushes/QVHistoryBrush.h"
#include "app/features/brushes/brushes/QVResizingBrush.h"
#include "app/features/brushes/brushes/QVStitchesBrush.h"
#include "app/features/brushes/models/QVBrushType.h"
#include "tests/MVEngine/drawers/DrawerTestSupport.h"

namespace {

// A round brush of a class of its own: its parent is in the table, it is not.
class QVBrushTypeTestsRoundBrush : public MVRoundBrush {
    PF_CLASS(QVBrushTypeTestsRoundBrush, MVRoundBrush)
};

// The tests on this fixture construct real brushes, and a brush is expected to hold a program once
// made.
class QVBrushTypeTests : public gputest::GPUTest3 {};

// Each type, by name and number as brush models store them, makes a brush of exactly its class
// with the generator given, which reads back as the type.
TEST_F(QVBrushTypeTests, EachTypeMakesABrushOfItsClassThatReadsBackAsTheType) {
    const struct {
        const char* name;
        std::uint64_t value;
        // Held by reference because classes are compared by address below, so a row names one
        // class descriptor and not a copy of it.
        const pf::Class& brushClass;
    } table[] = {
        {"QVBrushTypeSimple", 0, MVBrush::staticClass()},
        {"QVBrushTypeRound", 1, MVRoundBrush::staticClass()},
        {"QVBrushTypeEdgeAvoiding", 2, MVEdgeAvoidingBrush::staticClass()},
        {"QVBrushTypeSingleTexture", 3, MVSingleTextureBrush::staticClass()},
        {"QVBrushTypeMultiTexture", 4, MVMultiTextureBrush::staticClass()},
        {"QVBrushTypeBristle", 5, MVBristleBrush::staticClass()},
        {"QVBrushTypeEffects", 6, QVEffectsBrush::staticClass()},
        {"QVBrushTypeHistory", 7, QVHistoryBrush::staticClass()},
        {"QVBrushTypeResizing", 8, QVResizingBrush::staticClass()},
        {"QVBrushTypeFading", 9, QVFadingBrush::staticClass()},
        {"QVBrushTypeStitches", 10, QVStitchesBrush::staticClass()},
    };
    // Ties the table to the enumeration: a type added without a row here fails at once, before the
    // loop could pass without covering it.
    ASSERT_EQ(QVBrushType::fields().size(), std::size(table));
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        const QVBrushType type = QVBrushType::enumWithName(row.name);
        EXPECT_EQ(type.value(), row.value);
        EXPECT_EQ(&type.brushClass(), &row.brushClass);
        auto random = MVRandom::randomWithSeed(11);
        auto brush = type.createBrushWithRandom(random);
        ASSERT_TRUE(brush);
        // Comparing the addresses of the class descriptors demands the exact class. A dynamic_cast
        // would also accept a subclass, for example a textured brush where a plain one is due if
        // one derives from the other.
        EXPECT_EQ(&brush->objectClass(), &row.brushClass);
        EXPECT_EQ(brush->random(), random) << "the brush draws from the generator given";
        EXPECT_TRUE(brush->program()) << "made through its construction hooks";
        EXPECT_EQ(QVBrushType::typeOfBrush(*brush), type);
        // The static factory is the second way to a brush. It must give a separate object of the
        // same class, even with a generator made from the same seed, 11.
        auto second = QVBrushType::brushForType(type, MVRandom::randomWithSeed(11));
        EXPECT_NE(second, brush);
        EXPECT_EQ(&second->objectClass(), &row.brushClass);
    }
}

// Only the exact classes have a type: a subclass of a listed brush and the engine's edge-avoiding
// multi-texture brush fail, as do values without a field.
TEST_F(QVBrushTypeTests, BrushesAndValuesOutsideTheTableFail) {
    // The lookup does not climb to the parent class: MVRoundBrush has the value 1, yet its
    // subclass is refused instead of being reported as round.
    EXPECT_THROW(QVBrushType::typeOfBrush(*MVBrush::make<QVBrushTypeTestsRoundBrush>(MVRandom::randomWithSeed(1))),
                 MVInvalidArgumentException);
    EXPECT_THROW(QVBrushType::typeOfBrush(*MVBrush::make<MVEdgeAvoidingMultiTextureBrush>(MVRandom::randomWithSeed(1))),
                 MVInvalidArgumentException);
    // The table's values run from 0 to 10, so 11 is the first number past the end.
    EXPECT_THROW(QVBrushType(11).createBrushWithRandom(MVRandom::randomWithSeed(1)), MVInvalidArgumentException);
    EXPECT_THROW(QVBrushType(11).brushClass(), MVInvalidArgumentException);
    EXPECT_THROW(QVBrushType::enumWithName("QVBrushTypeAirbrush"), MVInvalidArgumentException);
}

// The round modes and bristle shapes are read by name and carry the engine's numbers.
TEST(QVBrushTypeEnumerationTests, RoundModesAndBristleShapesAreTheEnginesNumbers) {
    const std::pair<const char*, unsigned> modes[] = {{"QVRoundBrushModePaint", MVRoundBrushModePaint},
                                                      {"QVRoundBrushModeEraseDirect", MVRoundBrushModeEraseDirect},
                                                      {"QVRoundBrushModeEraseIndirect", MVRoundBrushModeEraseIndirect},
                                                      {"QVRoundBrushModeBlend", MVRoundBrushModeBlend}};
    for (const auto& [name, value] : modes) EXPECT_EQ(QVRoundBrushMode::enumWithName(name).value(), value) << name;
    const std::pair<const char*, unsigned> shapes[] = {{"QVBristleBrushShapeRoundBlunt", MVBristleBrushShapeRoundBlunt},
                                                       {"QVBristleBrushShapeRoundPoint", MVBristleBrushShapeRoundPoint},
                                                       {"QVBristleBrushShapeRoundFan", MVBristleBrushShapeRoundFan},
                                                       {"QVBristleBrushShapeFlatBlunt", MVBristleBrushShapeFlatBlunt},
                                                       {"QVBristleBrushShapeFlatPoint", MVBristleBrushShapeFlatPoint},
                                                       {"QVBristleBrushShapeFlatFan", MVBristleBrushShapeFlatFan}};
    for (const auto& [name, value] : shapes) EXPECT_EQ(QVBristleBrushShape::enumWithName(name).value(), value) << name;
    // The loops prove that each listed name resolves to its number. The counts add that the
    // enumerations hold no further fields, so a new mode or shape must be added to the lists
    // above.
    EXPECT_EQ(QVRoundBrushMode::fields().size(), 4u);
    EXPECT_EQ(QVBristleBrushShape::fields().size(), 6u);
}

}  // namespace
