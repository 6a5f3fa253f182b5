/*
 * Checks a table that maps reference view sizes to property dictionaries: a lookup picks the entry
 * nearest the requested size and turns its dictionary into a new model of the class given at
 * construction. The constructor rejects an unsuitable class or key, whereas a property of the
 * wrong type surfaces only when its entry is looked up.
 */
#include "app/foundation/models/QVLayoutModelInventory.h"

#include <gtest/gtest.h>

#include "MVKit/MVException.h"
#include "platform/graphics/Point.h"

namespace {

class SlideLayout : public pf::Model {
    PF_CLASS(SlideLayout, pf::Model)
public:
    PF_PROPERTY(double, margin, Margin, 0)
    PF_PROPERTY(std::string, style, Style)
};

pf::Value size(double w, double h) {
    return pf::Value::fromStruct(pf::Size{w, h});
}

TEST(QVLayoutModelInventoryTest, PicksTheClosestReferenceSizeAndBuildsAFreshModel) {
    const pf::Dictionary table{
        {size(320, 568),
         pf::Value(pf::Dictionary{{pf::Value("margin"), pf::Value(8)}, {pf::Value("style"), pf::Value("phone")}})},
        {size(768, 1024),
         pf::Value(pf::Dictionary{{pf::Value("margin"), pf::Value(24)}, {pf::Value("style"), pf::Value("pad")}})},
    };
    QVLayoutModelInventory inventory(table, SlideLayout::staticClass());
    // 375x667 is 55 by 99 points from 320x568 but 393 by 357 from 768x1024, so the phone entry
    // wins; 1024x768 is 256 points off the pad entry on both axes.
    auto phone = std::static_pointer_cast<SlideLayout>(inventory.layoutModelForViewSize({375, 667}));
    auto pad = std::static_pointer_cast<SlideLayout>(inventory.layoutModelForViewSize({1024, 768}));
    ASSERT_TRUE(phone && pad);
    EXPECT_EQ(phone->style(), "phone");
    EXPECT_EQ(pad->style(), "pad");
    EXPECT_EQ(pad->margin(), 24);
    // The first model is still held here, so a differing pointer proves a new object and not a
    // reused address.
    EXPECT_NE(inventory.layoutModelForViewSize({375, 667}), phone);

    QVLayoutModelInventory empty({}, SlideLayout::staticClass());
    EXPECT_EQ(empty.layoutModelForViewSize({100, 100}), nullptr);
}

TEST(QVLayoutModelInventoryTest, ValidationAndBuildFailures) {
    EXPECT_THROW(QVLayoutModelInventory::validateInventoryDictionary(nullptr, SlideLayout::staticClass()),
                 MVInvalidArgumentException);
    try {
        QVLayoutModelInventory({}, pf::Object::staticClass());
        FAIL();
    } catch (const MVInvalidArgumentException& e) {
        EXPECT_NE(e.reason().find("Model class must be a subclass of Model, got Object"), std::string::npos);
    }
    try {
        // A point boxes two doubles just as a size does, so only the type encoding tells this key
        // apart.
        QVLayoutModelInventory({{pf::Value::fromStruct(pf::Point{1, 2}), pf::Value(pf::Dictionary{})}},
                               SlideLayout::staticClass());
        FAIL();
    } catch (const MVInvalidArgumentException& e) {
        EXPECT_NE(e.reason().find("must be of kind NSValue boxing a CGSize value, got {CGPoint=dd}"),
                  std::string::npos);
    }
    QVLayoutModelInventory wrong({{size(1, 1), pf::Value(pf::Dictionary{{pf::Value("margin"), pf::Value("wide")}})}},
                                 SlideLayout::staticClass());
    try {
        wrong.layoutModelForViewSize({1, 1});
        FAIL();
    } catch (const MVInternalInconsistencyException& e) {
        EXPECT_NE(e.reason().find("Failed to deserialize model of class SlideLayout for view size {1, 1}"),
                  std::string::npos);
    }
}

}  // namespace
