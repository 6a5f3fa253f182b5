#include <gtest/gtest.h>

#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/vg/text/QVTypeFeaturesText.h"

// The default text comes from the default table of the bundle, where the key must stand.
TEST(QVTypeFeaturesTextTest, DefaultTextIsTheDefaultTablesEntry) {
    QVLocalizationTables tables;
    auto entry = tables.defaultTable()->localizedString("Long press to edit");
    ASSERT_TRUE(entry);
    EXPECT_EQ(*entry, "Long press to edit");
    EXPECT_EQ(qv_typeFeaturesDefaultText(), *entry);
}
