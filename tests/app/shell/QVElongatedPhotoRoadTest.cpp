#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/view/MVView.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/model/QVFeatureType.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/launch/QVHeadlessRun.h"
#include "app/shell/root/QVRootViewController.h"
#include "app/shell/root/QVWindow.h"
#include "app/shell/screen/QVMainViewController.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSession.h"
#include "app/toolbars/bars/QVFeatureTopBarView.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/widgets/Button.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/support/RoadTestSupport.h"
#include "tests/support/InstrumentedWalks.h"
#include "tests/support/ProgramPaths.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVElongatedPhotoRoadTests_ {

constexpr double kSettleSeconds = 30;

// Photos far longer than wide: wider and taller than 1024:1, and one a single row high. A
// gradient, so that every feature has something to change.
struct Shape {
    int width, height;
};
constexpr Shape kShapes[] = {{4000, 3}, {3, 4000}, {1100, 1}};

std::filesystem::path writePhoto(const std::filesystem::path& folder, Shape shape) {
    cv::Mat bgr(shape.height, shape.width, CV_8UC3);
    for (int y = 0; y < shape.height; ++y)
        for (int x = 0; x < shape.width; ++x)
            bgr.at<cv::Vec3b>(y, x) = {std::uint8_t(255 * x / std::max(1, shape.width - 1)),
                                       std::uint8_t(255 * y / std::max(1, shape.height - 1)), 128};
    const auto path = folder / (std::to_string(shape.width) + "x" + std::to_string(shape.height) + ".png");
    EXPECT_TRUE(cv::imwrite(path.string(), bgr)) << path;
    return path;
}

class QVElongatedPhotoRoadTest : public qvtest::ApplicationRoadTest {
protected:
    void SetUp() override {
        QVFeatureRegisterClasses();
        QVToneFeaturesRegisterClasses();
        qvtest::ApplicationRoadTest::SetUp();
    }
};

// The urban screen over a photo wider or taller than 1024:1, run as a user runs the program: it
// comes up and the screenshot is written.
TEST_F(QVElongatedPhotoRoadTest, TheProgramShowsUrbanOverElongatedPhotos) {
    for (const Shape shape : {Shape{4000, 3}, Shape{3, 4000}}) {
        const auto photo = writePhoto(home.path(), shape);
        const auto png = home.path() / "urban.png";
        std::filesystem::remove(png);
        const std::string command = "QUARVEL_ROOT='" + (home.path() / "run").string() + "' '" + qvtest::quarvelExecutable() +
                                    "' --screenshot '" + png.string() + "' --open '" + photo.string() +
                                    "' --feature Urban >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << " ended with " << status;
        EXPECT_TRUE(std::filesystem::exists(png)) << photo;
    }
}

// Every feature over each elongated photo, as a finger uses it: the screen comes up, a drag across
// the canvas each way and a tap in its middle edit, and the top bar's accept takes the screen away
// with the main screen still showing a session. Nothing stops the program. One launch per photo,
// each opening it as the first photo of the run. Under the sanitizers each feature goes over one of
// the shapes in turn (the n-th feature with screen over shape n mod 3): every feature and every
// shape once, the release run every feature over every shape.
TEST_F(QVElongatedPhotoRoadTest, EveryFeatureOpensEditsAndAcceptsOverElongatedPhotos) {
    const bool everyPair = qvtest::walksEveryInput();
    constexpr std::size_t kShapeCount = std::size(kShapes);
    for (std::size_t shapeIndex = 0; shapeIndex < kShapeCount; ++shapeIndex) {
        const Shape shape = kShapes[shapeIndex];
        quit();
        launch();
        ASSERT_FALSE(HasFatalFailure());
        auto root = delegate->rootViewController();
        pf::TouchSynthesizer touches(delegate->window());
        auto drag = [&](pf::Point from, pf::Point to) {
            qvtest::dragFinger(touches, {from, to}, {.steps = 6, .hold = 1.0 / 30, .after = 0.2});
        };
        const auto photo = writePhoto(home.path(), shape);
        auto opened = QVHeadlessRun::openPhoto(*delegate, photo);
        ASSERT_TRUE(opened.ok());
        pf::Status settled = QVHeadlessRun::waitUntilSettled(*delegate, kSettleSeconds, *opened);
        ASSERT_TRUE(settled.ok()) << photo << ": " << settled.error().debugDescription();
        std::size_t featureIndex = 0;
        for (std::int64_t value = 0; QVFeatureType(value).shortName(); ++value) {
            const QVFeatureType type(value);
            if (!type.featureViewControllerClass()) continue;
            if (!everyPair && featureIndex++ % kShapeCount != shapeIndex) continue;
            const std::string name = *type.shortName();
            SCOPED_TRACE(name + " over " + photo.filename().string());
            pf::Status shown;
            ASSERT_NO_THROW(shown = QVHeadlessRun::openFeature(*delegate, name, kSettleSeconds));
            ASSERT_TRUE(shown.ok()) << shown.error().debugDescription();
            auto screen = main()->featureViewController();
            ASSERT_TRUE(screen);
            const pf::Rect canvas = screen->mvView()->convertRectToView(screen->mvView()->bounds(), nullptr);
            ASSERT_NO_THROW({
                drag({canvas.midX() - 80, canvas.midY()}, {canvas.midX() + 80, canvas.midY()});
                drag({canvas.midX(), canvas.midY() - 80}, {canvas.midX(), canvas.midY() + 80});
                touches.tap({canvas.midX(), canvas.midY()});
                wait(0.4);
            });
            // A screen that put something over itself (a photo picker) is left as a user leaves it.
            if (screen->presentedViewController()) {
                screen->dismissViewController(false);
                wait(0.2);
            }
            auto accept = screen->topBar()->acceptButton();
            ASSERT_NO_THROW(qvtest::tapView(touches, *accept, std::nullopt, 0));
            bool gone = false;
            ASSERT_NO_THROW(gone = pf::RunLoop::main()->runUntil(
                                [&] { return !root->presentedViewController() && !main()->featureViewController(); },
                                kSettleSeconds));
            ASSERT_TRUE(gone) << "the accepted screen goes away";
            ASSERT_TRUE(main()->session());
            // The main screen shows the session again and comes to rest. (Its progress overlay keeps
            // the dimming flag a presentation set, so the launch's settling is not asked here.)
            auto& server = pf::RenderServer::shared();
            bool rested = false;
            ASSERT_NO_THROW(rested = pf::RunLoop::main()->runUntil(
                                [&] { return server.isSettled(); }, kSettleSeconds));
            ASSERT_TRUE(rested);
        }
    }
}

}  // namespace QVElongatedPhotoRoadTests_
}  // namespace
