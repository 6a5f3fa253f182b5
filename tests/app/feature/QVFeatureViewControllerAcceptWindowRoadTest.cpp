// Accepting an edit of a large photo (3472 × 2400, four times a fixture's sides) in the
// application's desktop window:
// the full-size result takes a while on a software renderer, and all that while the window goes
// on drawing (the progress bar moves over the last picture of the canvas) instead of freezing
// until the main screen is back.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "app/features/tone/QVClarityViewController.h"
#include "platform/ui/input/WindowHost.h"
#include "tests/app/features/FeatureWindowRoadSupport.h"
#include "tests/support/TestSupport.h"

namespace qvtest {

namespace {

class QVFeatureViewControllerAcceptWindowRoadTest : public QVFeatureWindowRoadTest {
protected:
    std::filesystem::path photo() const override {
        static TemporaryDirectory folder{"quarvel-large-accept-photo"};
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

}  // namespace

TEST_F(QVFeatureViewControllerAcceptWindowRoadTest, TheWindowKeepsDrawingWhileAnAcceptedEditRendersAtFullSize) {
    ASSERT_GE(session()->mainScreenTexture()->size().area(), 8e6);
    auto screen = openFeature<QVClarityViewController>(kImageSection, 1);
    ASSERT_TRUE(screen);
    clickItem(*screen, "Presets.Quarvel.Crisp");
    ASSERT_TRUE(screen->featureTextureBehindScreen()) << "the screen shows the edit without its full-size result";
    const std::size_t stepsBefore = editingSteps();

    pf::WindowHost& host = *delegate()->window()->host();
    const std::uint64_t framesBefore = host.presentedFrames();
    click(*screen->topBar()->acceptButton());
    // Watched at every turn of the main run loop until the screen has gone: the frames the
    // window presented while the full-size result was rendering.
    std::uint64_t framesWhileRendering = 0, lastFrames = host.presentedFrames();
    bool sawRendering = false;
    const bool gone = waitFor([&] {
        const std::uint64_t frames = host.presentedFrames();
        if (screen && screen->isAcceptRenderingInBackground()) {
            sawRendering = true;
            framesWhileRendering += frames - lastFrames;
        }
        lastFrames = frames;
        if (screen && !main()->featureViewController()) screen.reset();
        return !screen && !delegate()->rootViewController()->presentedViewController() && still();
    });
    ASSERT_TRUE(gone) << "the accepted screen does not go";
    EXPECT_TRUE(sawRendering) << "the full-size result was not rendered in the background";
    EXPECT_GE(framesWhileRendering, 3u) << "the window stopped drawing while the accepted edit rendered";
    EXPECT_GT(host.presentedFrames(), framesBefore + framesWhileRendering);
    // The first edit also keeps the original as the history's first step.
    EXPECT_GE(editingSteps(), stepsBefore + 1);
    EXPECT_EQ(session()->project()->descriptionOfEditingStepAtIndex(editingSteps() - 1),
              std::optional<std::string>("Clarity"));
}

}  // namespace qvtest
