/*
 * Turns two constant tables of layout numbers into inventories that hand out a style for a given
 * view size. Each table row becomes a dictionary keyed by the model's property names and is filed
 * under the row's size. The inventory also receives the model class, so that it can build styles
 * from those dictionaries. Intro pages and tutorial slides share the row type, the builder and the
 * model class, and differ only in their numbers.
 */
#include "app/tutorials/intro/QVIntroScreenViewStyleModel.h"

#include <array>

#include "app/foundation/models/QVLayoutModelInventory.h"

namespace {

// One row of a preset table: the view size, then the nine values in the order of the fields.
struct QVIntroPresetRow {
    // Rows are filled by position, so the order here must match the tables. Swapping two of the
    // double fields would still compile and quietly exchange their values in all fifty rows.
    double width, height;
    // True takes videoHeight as it stands. Rows with false make the media area as high as the view
    // is wide, and hold 0 for videoHeight.
    bool constant;
    double videoHeight, videoTop, bodyMargin, titleBaseline, bodyTop, lineSpacing, titleSize, bodySize;
};

// Rows run by height, then by rising width. The std::array size must equal the number of rows:
// with fewer, the rest would be filled with zeros and add a preset for a 0 by 0 view.
constexpr std::array<QVIntroPresetRow, 25> kQVIntroScreenPresets{{
    {320, 436, true, 250, 0, 25, 51, 20, 3, 25, 16},
    {320, 524, false, 0, 0, 25, 56, 20, 3, 25, 16},
    {375, 623, false, 0, 0, 25, 72, 21, 3, 25, 16},
    {414, 692, false, 0, 0, 25, 73, 23, 3, 27, 18},
    {320, 724, false, 0, 74, 24.5, 93, 25, 6, 33, 17},
    {400.5, 724, false, 0, 48, 46.5, 72, 25, 6, 36, 20},
    {507, 724, true, 360, 48, 46.5, 72, 25, 6, 36, 20},
    {683.5, 724, true, 415, 55, 147.5, 72, 21, 6, 36, 20},
    {694, 724, true, 395, 45, 140, 68, 25, 6, 36, 20},
    {1024, 724, true, 425, 40, 309, 68, 23, 6, 38, 21},
    {320, 980, false, 0, 94, 24.5, 178, 25, 6, 33, 17},
    {375, 980, false, 0, 150, 36, 78, 20, 6, 34, 20},
    {417.5, 980, false, 0, 150, 43, 78, 20, 6, 34, 20},
    {438, 980, false, 0, 74, 52, 109, 23, 6, 36, 20},
    {474.5, 980, true, 415, 150, 43, 89, 20, 6, 36, 20},
    {640.5, 980, true, 480, 80, 128, 66, 23, 6, 36, 22},
    {678, 980, true, 425, 130, 181, 89, 21, 6, 38, 21},
    {768, 980, true, 425, 130, 181, 89, 21, 6, 38, 21},
    {912.5, 980, true, 480, 128, 250, 78, 23, 6, 36, 22},
    {981, 980, true, 480, 128, 300, 78, 23, 6, 36, 22},
    {1366, 980, true, 480, 128, 470, 78, 23, 6, 36, 22},
    {375, 1322, false, 0, 180, 36, 109, 20, 6, 34, 20},
    {639, 1322, true, 480, 150, 128, 78, 23, 6, 36, 22},
    {683.5, 1322, true, 480, 150, 128, 78, 23, 6, 36, 22},
    {1024, 1322, true, 480, 210, 300, 78, 23, 6, 36, 22},
}};

constexpr std::array<QVIntroPresetRow, 25> kQVTutorialSlidePresets{{
    {320, 392, true, 250, 0, 25, 30, 15, 3, 20, 15},
    {320, 474, false, 0, 0, 25, 34, 15, 3, 20, 15},
    {375, 568, false, 0, 0, 25, 46, 17, 3, 24, 16},
    {414, 637, false, 0, 0, 25, 49, 20, 3, 27, 18},
    {320, 669, false, 0, 74, 24.5, 93, 25, 6, 33, 17},
    {423.5, 669, false, 0, 48, 46.5, 60, 25, 6, 36, 20},
    {507, 669, true, 360, 48, 46.5, 72, 25, 6, 36, 20},
    {683.5, 669, true, 400, 40, 147.5, 60, 21, 6, 36, 20},
    {694, 669, true, 395, 45, 140, 60, 25, 6, 36, 20},
    {1024, 669, true, 400, 30, 309, 60, 23, 6, 38, 21},
    {320, 925, false, 0, 94, 24.5, 178, 25, 6, 33, 17},
    {375, 925, false, 0, 150, 36, 78, 20, 6, 34, 20},
    {417.5, 925, false, 0, 150, 43, 78, 20, 6, 34, 20},
    {438, 925, false, 0, 74, 52, 109, 23, 6, 36, 20},
    {474.5, 925, true, 415, 150, 43, 78, 20, 6, 36, 20},
    {640.5, 925, true, 480, 80, 128, 66, 23, 6, 36, 22},
    {678, 925, true, 480, 130, 128, 80, 21, 6, 38, 21},
    {768, 925, true, 425, 130, 181, 80, 21, 6, 38, 21},
    {912.5, 925, true, 480, 128, 250, 78, 23, 6, 36, 22},
    {981, 925, true, 480, 128, 300, 78, 23, 6, 36, 22},
    {1366, 925, true, 480, 128, 470, 78, 23, 6, 36, 22},
    {375, 1267, false, 0, 180, 36, 109, 20, 6, 34, 20},
    {639, 1267, true, 480, 150, 128, 78, 23, 6, 36, 22},
    {683.5, 1267, true, 480, 150, 128, 78, 23, 6, 36, 22},
    {1024, 1267, true, 480, 210, 300, 78, 23, 6, 36, 22},
}};

// The row count is part of the parameter type, so a table that grows needs a new count here too,
// and both tables must keep the same length.
std::shared_ptr<QVLayoutModelInventory> qvIntroInventory(const std::array<QVIntroPresetRow, 25>& rows) {
    pf::Dictionary table;
    for (const auto& r : rows) {
        // The keys have to be spelled as the model's properties, not as the shorter row fields:
        // videoTop goes in as videoTopOffset, bodyTop as bodyTopToTitleBaselineOffset.
        pf::Dictionary entry{{"isVideoHeightConstant", pf::Value(r.constant)},
                             {"videoHeight", pf::Value(r.videoHeight)},
                             {"videoTopOffset", pf::Value(r.videoTop)},
                             {"bodyMargin", pf::Value(r.bodyMargin)},
                             {"titleBaselineOffset", pf::Value(r.titleBaseline)},
                             {"bodyTopToTitleBaselineOffset", pf::Value(r.bodyTop)},
                             {"bodyTextLineSpacing", pf::Value(r.lineSpacing)},
                             {"introTitleFontSize", pf::Value(r.titleSize)},
                             {"introBodyFontSize", pf::Value(r.bodySize)}};
        // The size is the key, so two rows of the same size could not both be kept.
        table.set(pf::Value::fromStruct(pf::Size{r.width, r.height}), pf::Value(std::move(entry)));
    }
    return std::make_shared<QVLayoutModelInventory>(table, QVIntroScreenViewStyleModel::staticClass());
}

}  // namespace

// Compares values, not origin: the 678 and 768 wide intro rows at height 980 give equal styles.
// Exact comparison of doubles suits values copied unchanged from the tables.
bool QVIntroScreenViewStyleModel::isEqualToStyle(const QVIntroScreenViewStyleModel& o) const {
    return isVideoHeightConstant() == o.isVideoHeightConstant() && videoHeight() == o.videoHeight() &&
           videoTopOffset() == o.videoTopOffset() && bodyMargin() == o.bodyMargin() &&
           titleBaselineOffset() == o.titleBaselineOffset() &&
           bodyTopToTitleBaselineOffset() == o.bodyTopToTitleBaselineOffset() &&
           bodyTextLineSpacing() == o.bodyTextLineSpacing() && introTitleFontSize() == o.introTitleFontSize() &&
           introBodyFontSize() == o.introBodyFontSize();
}

const std::shared_ptr<QVLayoutModelInventory>& QVIntroScreenViewStyleModel::introScreenPresetProvider() {
    static const std::shared_ptr<QVLayoutModelInventory> inventory = qvIntroInventory(kQVIntroScreenPresets);
    return inventory;
}

const std::shared_ptr<QVLayoutModelInventory>& QVIntroScreenViewStyleModel::tutorialSlideLayoutProvider() {
    static const std::shared_ptr<QVLayoutModelInventory> inventory = qvIntroInventory(kQVTutorialSlidePresets);
    return inventory;
}

std::shared_ptr<QVIntroScreenViewStyleModel> QVIntroScreenViewStyleModel::introStyleForViewSize(pf::Size size) {
    // The inventory returns a general model, hence the cast. The result is null if the inventory
    // gives none or one of another class.
    return std::dynamic_pointer_cast<QVIntroScreenViewStyleModel>(
        introScreenPresetProvider()->layoutModelForViewSize(size));
}
