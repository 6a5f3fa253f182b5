// Crop in the application's desktop window: a corner of the crop rectangle dragged inwards with
// the desktop's mouse, and the accepted photo cut to the smaller rectangle.
#include <gtest/gtest.h>

#include "app/features/geometry/crop/QVCropAndPerspectiveProcessor.h"
#include "app/features/geometry/crop/QVCropViewController.h"
#include "tests/app/features/FeatureWindowRoadSupport.h"

namespace qvtest {

// Opens the feature in row 0 of its canvas section, drags one corner through the window's mouse
// path, and reads the result in two places. The processor's rectangle is checked before accept and
// the session's picture after it, so a failure tells a missed drag from a missed cut.
TEST_F(QVFeatureWindowRoadTest, CropCornerDraggedWithTheMouseCutsThePhoto) {
    const cv::Size before = session()->mainScreenTexture()->image().size();
    auto crop = openFeature<QVCropViewController>(kCanvasSection, 0);
    ASSERT_TRUE(crop);
    auto processor = crop->cropProcessor();
    ASSERT_TRUE(processor);
    const MVRect r = processor->cropRectangle();
    const MVView& canvas = *crop->mvView();
    // Four units inside the corner, so the press lands on the picture. With a width of 1000 it
    // goes from 996 to 696 and leaves about 700, clear of the 850 bound.
    const pf::Point corner{r.x + r.width - 4, r.y + r.height - 4};
    hands().drag({onCanvas(canvas, corner), onCanvas(canvas, {corner.x - r.width * 0.3, corner.y - r.height * 0.3})});
    ASSERT_TRUE(settle());
    const MVRect dragged = processor->cropRectangle();
    EXPECT_LT(dragged.width, r.width * 0.85) << "the corner came in";
    EXPECT_LT(dragged.height, r.height * 0.85) << "the corner came in";
    EXPECT_NEAR(dragged.x, r.x, 2) << "the opposite corner stays";
    EXPECT_NEAR(dragged.y, r.y, 2) << "the opposite corner stays";

    accept(*crop);
    const cv::Size after = session()->mainScreenTexture()->image().size();
    EXPECT_LT(after.width, before.width * 0.85);
    EXPECT_LT(after.height, before.height * 0.85);
    // Step indices start at 0, so the newest step is at the count minus one.
    EXPECT_EQ(session()->project()->descriptionOfEditingStepAtIndex(editingSteps() - 1), std::optional<std::string>("Crop"));
}

}  // namespace qvtest
