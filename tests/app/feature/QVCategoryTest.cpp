/*
 * Checks that category values, their names and their JSON form convert into one another, and how
 * each conversion refuses bad input.
 */
#include "app/feature/collections/QVCategory.h"

#include <gtest/gtest.h>

#include "MVKit/MVException.h"

namespace {

TEST(QVCategoryTest, FieldsInValueOrder) {
    const auto& names = QVCategory::fieldNames();
    ASSERT_EQ(names.size(), 9u);
    EXPECT_EQ(names.front(), "QVCategoryMain");
    EXPECT_EQ(names.back(), "QVCategoryFinalize");
    EXPECT_EQ(QVCategory::enumWithLowestValue().value(), QVCategoryMain);
    // The highest value has no successor, so the result is empty.
    EXPECT_FALSE(QVCategory(QVCategoryFinalize).enumWithNextValue());
    EXPECT_EQ(QVCategory::enumWithName("QVCategoryFilters").value(), 3u);
    // An unknown name throws here, whereas the JSON conversion below returns empty.
    EXPECT_THROW(QVCategory::enumWithName("QVCategoryNone"), MVInvalidArgumentException);
}

TEST(QVCategoryTest, WrittenByName) {
    EXPECT_EQ(QVCategory(QVCategoryBrushes).JSONValue(), pf::Value("QVCategoryBrushes"));
    EXPECT_EQ(QVCategory::enumFromJSONValue(pf::Value("QVCategoryText"))->value(), 7u);
    EXPECT_FALSE(QVCategory::enumFromJSONValue(pf::Value("QVFeatureTypeCrop")));
    // Only names are accepted: the number 7 is refused although it is QVCategoryText's value.
    EXPECT_FALSE(QVCategory::enumFromJSONValue(pf::Value(7)));
    EXPECT_EQ(QVCategoryValue(valueWithQVCategory(5)), 5u);
}

}  // namespace
