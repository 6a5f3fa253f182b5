// Clarity in the application's desktop window over a photo four times the canvas's size, which the
// screen shows well under half size: a preset clicked with the mouse changes what the window
// shows, and the accepted full-size photo, reduced to the canvas, is what was shown.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "app/features/tone/QVClarityViewController.h"
#include "tests/app/features/FeatureWindowRoadSupport.h"
#include "tests/support/FeatureScreenTestSupport.h"
#include "tests/support/TestSupport.h"

namespace qvtest {

namespace {

class QVClarityWindowRoadTest : public QVFeatureWindowRoadTest {
protected:
    std::filesystem::path photo() const override {
        static TemporaryDirectory folder{"quarvel-large-photo"};
        static const std::filesystem::path path = [] {
            cv::Mat image = cv::imread(fixturePath("photos/building.jpg").string(), cv::IMREAD_COLOR);
            cv::resize(image, image, {}, 4, 4, cv::INTER_CUBIC);
            const std::filesystem::path written = folder.path() / "large-building.jpg";
            cv::imwrite(written.string(), image);
            return written;
        }();
        return path;
    }
};

// The mean absolute difference of two pictures of one size, over their colour channels.
double meanDifference(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    const cv::Scalar mean = cv::mean(difference);
    return (mean[0] + mean[1] + mean[2]) / 3;
}

}  // namespace

TEST_F(QVClarityWindowRoadTest, PresetClickedOverALargePhotoShowsTheEditTheAcceptKeeps) {
    const cv::Size photoSize = session()->mainScreenTexture()->image().size();
    ASSERT_EQ(photoSize, cv::Size(3472, 2400));
    auto screen = openFeature<QVClarityViewController>(kImageSection, 1);
    ASSERT_TRUE(screen);
    const MVView& canvas = *screen->mvView();
    // The window's points that show the photo.
    const pf::Point topLeft = onCanvas(canvas, {0, 0});
    const pf::Point bottomRight = onCanvas(canvas, {double(photoSize.width), double(photoSize.height)});
    const pf::Rect shown = pf::Rect::make(topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y)
                               .insetBy(2, 2);
    ASSERT_LT(shown.width(), photoSize.width / 2.0) << "the screen shows the photo at more than half size";
    const cv::Mat before = shownOnScreen(shown);

    clickItem(*screen, "Presets.Quarvel.Crisp");
    const cv::Mat after = shownOnScreen(shown);
    const double change = meanDifference(after, before);
    EXPECT_GT(change, 10) << "the preset changes what the window shows";

    accept(*screen);
    EXPECT_EQ(session()->project()->descriptionOfEditingStepAtIndex(editingSteps() - 1),
              std::optional<std::string>("Clarity"));
    // The accepted photo at the window's size, over the points compared.
    cv::Mat accepted = session()->mainScreenTexture()->image(), reduced;
    const double sx = double(photoSize.width) / (bottomRight.x - topLeft.x),
                 sy = double(photoSize.height) / (bottomRight.y - topLeft.y);
    const cv::Rect inPhoto(cvRound(2 * sx), cvRound(2 * sy), cvRound(shown.width() * sx), cvRound(shown.height() * sy));
    cv::resize(accepted(inPhoto & cv::Rect(cv::Point(), photoSize)), reduced, after.size(), 0, 0, cv::INTER_AREA);
    EXPECT_LT(meanDifference(reduced, after), 0.5 * meanDifference(reduced, before))
        << "the accepted photo is the edit shown, not the photo before it";
}

}  // namespace qvtest
