// Black-and-white and Analog in the application's desktop window, worked with the desktop's
// mouse: B&W's contrast and Analog's grain dragged up on the canvas after their items are
// clicked; each accepted photo is the edit.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "app/features/tone/QVAnalogViewController.h"
#include "app/features/tone/QVBWViewController.h"
#include "tests/app/features/FeatureWindowRoadSupport.h"
#include "tests/support/FeatureScreenTestSupport.h"

namespace qvtest {

namespace {
// The largest difference between two channels of any pixel: 0 for a grey picture.
int largestChannelSpread(const cv::Mat& rgba) {
    // Samples every second row and column, about a quarter of the pixels.
    int largest = 0;
    for (int y = 0; y < rgba.rows; y += 2)
        for (int x = 0; x < rgba.cols; x += 2) {
            const cv::Vec4b p = rgba.at<cv::Vec4b>(y, x);
            // All three pairs are needed: for (200, 180, 150) the neighbouring pairs give 20 and
            // 30, while the first against the third gives the true spread, 50. Bytes promote to
            // int, so a difference may go negative before abs.
            largest = std::max({largest, std::abs(p[0] - p[1]), std::abs(p[1] - p[2]), std::abs(p[0] - p[2])});
        }
    return largest;
}
}  // namespace

// Follows one edit from the opened screen to the accepted photo. The original is read first,
// because the session's main texture is compared again after the accept.
TEST_F(QVFeatureWindowRoadTest, BlackAndWhiteContrastDraggedOnTheCanvasWithTheMouse) {
    const cv::Mat original = session()->mainScreenTexture()->image();
    auto screen = openFeature<QVBWViewController>(kFiltersSection, 0);
    ASSERT_TRUE(screen);
    clickItem(*screen, "Tone");
    clickItem(*screen, "Tone.Contrast");
    // Processing here makes the baseline the screen's own opening picture, so the later difference
    // comes from the drag and not from the black-and-white conversion.
    screen->imageProcessor()->process();
    const cv::Mat opened = screen->featureTexture()->image();
    const MVView& canvas = *screen->mvView();
    const pf::Rect c = canvas.convertRectToView(canvas.bounds(), nullptr);
    // Starts left of the centre and ends right of it, a net move of 180 to the right, which raises
    // the selected item's value.
    hands().drag({{c.midX() - 80, c.midY()}, {c.midX() + 100, c.midY()}});
    ASSERT_TRUE(settle());
    screen->imageProcessor()->process();
    const cv::Mat edited = screen->featureTexture()->image();
    EXPECT_GT(largestDifference(edited, opened), 20) << "the drag raised the contrast";

    accept(*screen);
    const cv::Mat accepted = session()->mainScreenTexture()->image();
    EXPECT_LE(largestDifference(accepted, edited), 8) << "the accepted photo is the edit shown";
    // Shows that the photo had colour to begin with; a grey original would pass the next check
    // without any conversion.
    EXPECT_GT(largestChannelSpread(original), 60);
    EXPECT_LE(largestChannelSpread(accepted), 4) << "a black-and-white photo";
}

// Takes the same path as the contrast test with a longer drag of 200, and also checks that the
// last editing step recorded in the project carries the feature's name.
TEST_F(QVFeatureWindowRoadTest, AnalogGrainDraggedOnTheCanvasWithTheMouse) {
    auto screen = openFeature<QVAnalogViewController>(kFiltersSection, 1);
    ASSERT_TRUE(screen);
    clickItem(*screen, "Grain");
    clickItem(*screen, "Grain.GrainIntensity");
    screen->imageProcessor()->process();
    const cv::Mat opened = screen->featureTexture()->image();
    const MVView& canvas = *screen->mvView();
    const pf::Rect c = canvas.convertRectToView(canvas.bounds(), nullptr);
    hands().drag({{c.midX() - 80, c.midY()}, {c.midX() + 120, c.midY()}});
    ASSERT_TRUE(settle());
    screen->imageProcessor()->process();
    const cv::Mat edited = screen->featureTexture()->image();
    EXPECT_GT(largestDifference(edited, opened), 20) << "the drag raised the grain";

    accept(*screen);
    EXPECT_LE(largestDifference(session()->mainScreenTexture()->image(), edited), 8);
    EXPECT_EQ(session()->project()->descriptionOfEditingStepAtIndex(editingSteps() - 1), std::optional<std::string>("Analog"));
}

}  // namespace qvtest
