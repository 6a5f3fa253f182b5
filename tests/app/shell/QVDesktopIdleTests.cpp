#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "app/feature/model/QVFeatureClasses.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/launch/QVHeadlessRun.h"
#include "app/shell/pane/QVMainMenuContainerView.h"
#include "app/shell/pane/QVMainMenuTableView.h"
#include "app/shell/pane/QVMainMenuView.h"
#include "app/shell/root/QVWindow.h"
#include "app/shell/screen/QVMainViewController.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/input/WindowHost.h"
#include "platform/ui/render/RenderServer.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/support/RoadTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVDesktopIdleTests_ {

constexpr double kSettleSeconds = 30;
constexpr long kImageSection = 1;  // the features pane's Adjust, Clarity, Target

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// The application in a window on the desktop (runs only where one is reachable, e.g. Xvfb).
class QVDesktopIdleTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!pf::WindowHost::isAvailable())
            GTEST_SKIP() << "no window system (DISPLAY unset or EGL_PLATFORM=surfaceless)";
        QVFeatureRegisterClasses();
        QVToneFeaturesRegisterClasses();
        savedProfile = *pf::DeviceProfile::current();
        previousInjector = pf::Injector::defaultInjector();
        pf::AppFolders::setRootOverride(home.path());
        pf::DeviceProfile p;
        p.idiom = pf::UserInterfaceIdiom::Phone;
        p.screenSize = {375, 667};
        p.scale = p.nativeScale = 2;
        pf::DeviceProfile::setCurrent(p);
        started = true;
    }
    void TearDown() override {
        if (!started) return;
        qvtest::endApplicationRun(delegate);
        pf::Injector::setDefaultInjector(previousInjector);
        pf::AppFolders::setRootOverride(std::nullopt);
        pf::DeviceProfile::setCurrent(savedProfile);
    }

    qvtest::TemporaryDirectory home{"quarvel-desktop-idle"};
    pf::DeviceProfile savedProfile;
    std::shared_ptr<pf::Injector> previousInjector;
    std::shared_ptr<QVAppDelegate> delegate;
    bool started = false;
};

// With a category of the features pane open (as after every accepted edit), the window on the
// desktop settles: no frame runs and none is presented while nothing happens, and the main run
// loop waits instead of waking at every refresh. The run loop runs as the application runs it.
TEST_F(QVDesktopIdleTest, AnIdleWindowWithAPaneCategoryOpenPresentsNothing) {
    delegate = std::make_shared<QVAppDelegate>();
    ASSERT_TRUE(delegate->applicationDidFinishLaunching().ok());
    // A tip that comes by itself on a loaded machine would cover the header the test taps.
    qvtest::switchOffToolTips();
    auto opened = QVHeadlessRun::openPhoto(*delegate, qvtest::fixturePath("photos/building.jpg"));
    ASSERT_TRUE(opened.ok());
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kSettleSeconds, *opened).ok());
    auto window = delegate->window();
    ASSERT_TRUE(window->isOnDesktop());
    auto main = QVHeadlessRun::mainScreen(*delegate);
    auto table = main->mainMenu()->containerView()->tableView();
    const long closedRows = table->numberOfRowsInSection(kImageSection);
    pf::TouchSynthesizer touches(window);
    const pf::Rect header = table->convertRectToView(table->rectForHeaderInSection(kImageSection), nullptr);
    touches.tap({header.midX(), header.midY()});
    auto loop = pf::RunLoop::main();
    auto& server = pf::RenderServer::shared();
    ASSERT_TRUE(loop->runUntil([&] { return table->numberOfRowsInSection(kImageSection) > closedRows; }, kSettleSeconds))
        << "the category did not open";

    // The opening animation ends and the window goes quiet.
    const bool settled = loop->runUntil([&] { return !server.isFrameScheduled(); }, kSettleSeconds);
    EXPECT_TRUE(settled) << "frames never stop with the category open";

    // Idle for a second and a half, the loop run as the application runs it.
    const auto presented = window->host()->presentedFrames();
    const double cpuBefore = processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    auto stopper = pf::Timer::make(1.5, false, [&](pf::Timer&) { loop->stop(); });
    loop->addTimer(stopper, pf::RunLoop::CommonModes);
    loop->run();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = processCpuSeconds() - cpuBefore;
    const auto idleFrames = window->host()->presentedFrames() - presented;
    std::printf("idle with a pane category open: %llu frames presented, %.1f %% CPU over %.2f s\n",
                static_cast<unsigned long long>(idleFrames), 100 * cpu / wall, wall);
    EXPECT_EQ(idleFrames, 0u) << "an idle window presents nothing";
    EXPECT_FALSE(server.isFrameScheduled()) << "an idle window runs no frames";
    EXPECT_TRUE(loop->hasExternalWait()) << "the idle loop waits for the desktop's input";

    // Frames that run for input which changes nothing (the pointer moving over the window, no
    // button down) lay out nothing and present nothing: the window's layout has settled.
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = window->host()->windowID();
    motion.motion.x = motion.motion.y = 5;
    ASSERT_EQ(SDL_PushEvent(&motion), 1);
    for (int i = 0; i < 5; ++i) server.renderFrame();
    EXPECT_EQ(window->host()->presentedFrames(), presented) << "frames without a change presented something";
    EXPECT_FALSE(window->layer()->needsLayout());
}

}  // namespace QVDesktopIdleTests_
}  // namespace
