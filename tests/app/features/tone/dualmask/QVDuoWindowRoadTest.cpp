// Duo in the application's desktop window: its blue colour item clicked and a swatch of the
// colour picker clicked with the desktop's mouse; the accepted photo carries the new colour.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/controls/QVColorPickerViewController.h"
#include "app/toolbars/selector/QVSelectorView.h"
#include "platform/ui/containers/CollectionViewCell.h"
#include "app/features/tone/duo/QVDuoProcessor.h"
#include "app/features/tone/duo/QVDuoViewController.h"
#include "tests/app/features/FeatureWindowRoadSupport.h"
#include "tests/support/FeatureScreenTestSupport.h"

namespace qvtest {

// Drives the whole path by mouse: open the feature, select the blue item, pick a swatch, then
// accept. The colour is checked at the processor, the picker, the rendered texture and finally the
// session's photo and editing history.
TEST_F(QVFeatureWindowRoadTest, DuoColourPickedWithTheMouseOnThePicker) {
    auto screen = openFeature<QVDuoViewController>(kFiltersSection, 2);
    ASSERT_TRUE(screen);
    auto processor = screen->featureProcessor();
    ASSERT_TRUE(processor);
    clickItem(*screen, "Colors");
    clickItem(*screen, "Colors.Blue Color");
    auto picker = screen->colorPicker();
    // The order matters, since each condition guards the one to its right and the picker may be
    // null.
    ASSERT_TRUE(picker && picker->isViewLoaded() && picker->colorsView()) << "the picker is up";
    auto swatches = picker->colorsView();
    ASSERT_TRUE(settle());
    screen->imageProcessor()->process();
    const cv::Mat before = screen->featureTexture()->image();
    const auto blue = processor->blueColor();
    // Swatches wholly in sight along the strip: a click on one far from the selected colour.
    const pf::Rect strip = swatches->convertRectToView(swatches->bounds(), nullptr);
    std::vector<std::shared_ptr<pf::CollectionViewCell>> shown;
    for (const auto& cell : swatches->collectionView()->visibleCells()) {
        const pf::Rect r = cell->convertRectToView(cell->bounds(), nullptr);
        if (r.minX() >= strip.minX() && r.maxX() <= strip.maxX() && !cell->isHidden()) shown.push_back(cell);
    }
    // With at least three cells the middle index is never an end one: three give index 1, five
    // give index 2.
    ASSERT_GE(shown.size(), 3u) << "the strip shows its swatches";
    // Sorting by position makes the middle index mean the middle of the strip, whatever order the
    // visible cells come in.
    std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a->frame().minX() < b->frame().minX(); });
    click(*shown[shown.size() / 2]);
    ASSERT_TRUE(settle());
    const auto picked = processor->blueColor();
    // The change is summed over the three channels, so 0.05 in each already passes with 0.15.
    EXPECT_GT(std::abs(picked.x - blue.x) + std::abs(picked.y - blue.y) + std::abs(picked.z - blue.z), 0.1)
        << "the click on a swatch chose another colour";
    EXPECT_NEAR(picker->color().red, picked.x, 0.01) << "the processor takes the picker's colour";
    screen->imageProcessor()->process();
    const cv::Mat edited = screen->featureTexture()->image();
    EXPECT_GT(largestDifference(edited, before), 10) << "the photo takes the colour";

    accept(*screen);
    // The accepted photo may differ slightly from the preview, but by less than the change of more
    // than 10 required above.
    EXPECT_LE(largestDifference(session()->mainScreenTexture()->image(), edited), 8);
    EXPECT_EQ(session()->project()->descriptionOfEditingStepAtIndex(editingSteps() - 1), std::optional<std::string>("Duo"));
}

}  // namespace qvtest
