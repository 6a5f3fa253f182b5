/*
 * Checks the wrapper around the feature type enum: its table of fields, the names derived from a
 * type's short name, and the lookup of a screen class in the class registry. The values run from 0
 * to 24 without a gap, so each is also its index in fields(). Failures differ by kind: an unknown
 * name throws, while an unknown value or a class that is not registered gives an empty or null
 * result.
 */
#include "app/feature/model/QVFeatureType.h"

#include <gtest/gtest.h>

#include <mutex>

#include "MVKit/MVException.h"
#include "MVKit/MVLogger.h"
#include "app/features/geometry/QVVavezidoViewController.h"
#include "platform/runtime/ClassDescription.h"
#include "tests/support/CapturingLogTarget.h"


namespace {
namespace QVFeatureTypeTest {

TEST(QVFeatureTypeTest, TwentyFiveFieldsInValueOrder) {
    const auto fields = QVFeatureType::fields();
    ASSERT_EQ(fields.size(), 25u);
    for (std::size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(fields[i].value(), i);
    EXPECT_EQ(QVFeatureType::enumWithLowestValue().name(), "QVFeatureTypeCrop");
    // Collage has the highest value, 24, so nothing follows it; TiltShift is 15 and is followed by
    // Mixer at 16.
    EXPECT_FALSE(QVFeatureType(QVFeatureTypeCollage).enumWithNextValue());
    EXPECT_EQ(QVFeatureType(QVFeatureTypeTiltShift).enumWithNextValue()->value(), QVFeatureTypeMixer);
    EXPECT_EQ(QVFeatureType::enumWithName("QVFeatureTypeHeal").value(), 14u);
    // Lookup wants the full name with its prefix; the short name of an existing field is refused.
    EXPECT_THROW(QVFeatureType::enumWithName("Heal"), MVInvalidArgumentException);
    std::vector<std::uint64_t> sorted;
    QVFeatureType::enumerateSortedValuesUsingBlock([&](std::uint64_t v) { sorted.push_back(v); });
    EXPECT_EQ(sorted.size(), 25u);
    EXPECT_EQ(sorted.back(), 24u);
    // Boxed in any integer box.
    EXPECT_EQ(QVFeatureTypeValue(valueWithQVFeatureType(QVFeatureTypeBW)), 7u);
    EXPECT_EQ(QVFeatureTypeValue(pf::Value(7)), 7u);
    EXPECT_EQ(QVFeatureType(QVFeatureTypeDuo), QVFeatureType::enumWithValue(9));
}

TEST(QVFeatureTypeTest, NamesDerivedFromTheShortName) {
    struct Case {
        std::uint64_t value;
        const char* shortName;
        const char* model;
        const char* help;
    };
    const Case cases[] = {
        {QVFeatureTypeCrop, "Crop", "QVCropFeatureModel", "HelpCrop"},
        {QVFeatureTypeBW, "BW", "QVBWFeatureModel", "HelpBW"},
        {QVFeatureTypeTiltShift, "TiltShift", "QVTiltShiftFeatureModel", "HelpTiltShift"},
        {QVFeatureTypeType, "Type", "QVTypeFeatureModel", "HelpType"},
        {QVFeatureTypeCollage, "Collage", "QVCollageFeatureModel", "HelpCollage"},
    };
    for (const auto& c : cases) {
        QVFeatureType type(c.value);
        EXPECT_EQ(type.shortName(), c.shortName);
        EXPECT_EQ(type.modelPlistName(), c.model);
        EXPECT_EQ(type.helpDocumentName(), c.help);
    }
    // 25 is the first value past the last field.
    EXPECT_FALSE(QVFeatureType(25).shortName());
}

TEST(QVFeatureTypeTest, ScreenClassComesFromTheRegistryOrIsRefusedWithALog) {
    CapturingLogTarget::registered();
    // The class has to be registered before the lookup, which finds it by name at run time.
    pf::registerClasses<QVVavezidoViewController>();
    const pf::Class* found = QVFeatureType(QVFeatureTypeVavezido).featureViewControllerClass();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, &QVVavezidoViewController::staticClass());

    // No screen of that name exists (yet): refused, never raised.
    EXPECT_EQ(QVFeatureType(QVFeatureTypeTiltShift).featureViewControllerClass(), nullptr);
    EXPECT_TRUE(CapturingLogTarget::registered().contains("No feature view controller found for type <QVFeatureType"));
    // The log names the type and its value, so a missing screen can be traced to its field.
    EXPECT_TRUE(CapturingLogTarget::registered().contains("QVFeatureTypeTiltShift: 15>"));
    // A value outside the fields names no feature.
    EXPECT_EQ(QVFeatureType(99).featureViewControllerClass(), nullptr);
}

}  // namespace QVFeatureTypeTest
}  // namespace
