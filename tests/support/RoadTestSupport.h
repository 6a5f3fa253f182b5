#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "MVEngine/gpu/MVGLContext.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/launch/QVHeadlessRun.h"
#include "app/shell/pane/QVMainMenuContainerView.h"
#include "app/shell/pane/QVMainMenuTableView.h"
#include "app/shell/root/QVRootViewController.h"
#include "app/shell/screen/QVMainViewController.h"
#include "app/tutorials/QVToolTipsSettings.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/render/RenderServer.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TouchTestSupport.h"

namespace qvtest {

// Taps a feature's row in the main screen's features pane, opening its section first unless it is
// open. Each tap waits until nothing on screen moves (a screen going away, the pane coming back, a
// section opening: a tap then misses or is refused), however slowly the frames come.
inline void tapFeatureRow(QVMainViewController& main, pf::TouchSynthesizer& touches, long section, long row,
                          double timeout = 30) {
    auto table = main.mainMenu()->containerView()->tableView();
    auto tableStill = [&] { return table->sectionBeingToggled() == QVMainMenuTableView::kNotFound; };
    auto still = [&] { return tableStill() && screenStill(); };
    // Something unrelated may go on moving (a clip that plays): after a while only the pane counts.
    auto settle = [&] {
        (void)pf::RunLoop::main()->runUntil(still, std::min(timeout, 5.0));
        return pf::RunLoop::main()->runUntil(tableStill, timeout);
    };
    ASSERT_TRUE(settle()) << "the features pane stays in motion";
    if (table->openedSection() != section) {
        touches.tap(windowCentreOf(*table, table->rectForHeaderInSection(section)));
        ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return table->openedSection() == section; }, timeout))
            << "section " << section << " does not open";
        ASSERT_TRUE(settle()) << "section " << section << " does not come to rest";
        table->layoutIfNeeded();
    }
    touches.tap(windowCentreOf(*table, table->rectForRowAtIndexPath({section, row})));
}

// The feature screen of the given class once it is up: presented over the main screen, its
// presentation over; none before.
template <class Screen>
std::shared_ptr<Screen> featureScreenUp(QVAppDelegate& delegate) {
    auto screen = std::dynamic_pointer_cast<Screen>(QVHeadlessRun::mainScreen(delegate)->featureViewController());
    if (!screen || delegate.rootViewController()->presentedViewController() != screen || screen->isBeingPresented() ||
        screen->transitionCoordinator())
        return nullptr;
    return screen;
}

// Opens a feature from its row in the features pane and runs the main run loop until its screen
// (of the given class) is up and nothing on screen moves any more; none when it does not come.
template <class Screen>
std::shared_ptr<Screen> openFeatureRow(QVAppDelegate& delegate, pf::TouchSynthesizer& touches, long section, long row,
                                       double timeout = 30) {
    tapFeatureRow(*QVHeadlessRun::mainScreen(delegate), touches, section, row, timeout);
    if (::testing::Test::HasFatalFailure()) return nullptr;
    const bool settled =
        pf::RunLoop::main()->runUntil([&] { return featureScreenUp<Screen>(delegate) && screenStill(); }, timeout);
    EXPECT_TRUE(settled) << "row " << row << " of section " << section << " does not bring its screen up and still";
    return settled ? featureScreenUp<Screen>(delegate) : nullptr;
}

// A phone held upright: the device the roads through the application run on.
inline pf::DeviceProfile uprightPhoneProfile() {
    pf::DeviceProfile p;
    p.idiom = pf::UserInterfaceIdiom::Phone;
    p.screenSize = pf::Size{375, 667};
    p.scale = p.nativeScale = 2;
    p.horizontalSizeClass = pf::UserInterfaceSizeClass::Compact;
    p.verticalSizeClass = pf::UserInterfaceSizeClass::Regular;
    return p;
}

// The whole application as a user starts it, on a phone held upright, with its folders under a
// fresh root: a test launches it (again, for a restart), walks its screens on the real clock and
// quits it; the device profile, the default injector and the GL context are put back afterwards.
// A test registers the feature classes it opens in its own SetUp, before this one's.
// Switches the tool tips off for a road that is not about them. A tip comes by itself after some
// idle seconds, which a loaded machine reaches at any step of a road, and its bubble takes the
// touches that land on it, as it does a user's; the tips' own roads keep them on.
inline void switchOffToolTips() {
    auto injector = pf::Injector::defaultInjector();
    auto settings = injector ? injector->get<QVToolTipsSettings>() : nullptr;
    ASSERT_TRUE(settings) << "the launch bound no tool tips settings";
    settings->setDisabled(true);
}

class ApplicationRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedProfile = *pf::DeviceProfile::current();
        previousInjector = pf::Injector::defaultInjector();
        pf::AppFolders::setRootOverride(home.path());
        pf::DeviceProfile::setCurrent(uprightPhoneProfile());
    }
    void TearDown() override {
        quit();
        pf::AppFolders::setRootOverride(std::nullopt);
        pf::DeviceProfile::setCurrent(savedProfile);
    }
    void launch() {
        delegate = std::make_shared<QVAppDelegate>();
        pf::Status launched = delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(launched.ok()) << launched.error().debugDescription();
        if (!showsToolTips) switchOffToolTips();
    }
    void quit() {
        if (!delegate) return;
        endApplicationRun(delegate);
        delegate.reset();
        pf::Injector::setDefaultInjector(previousInjector);
        MVGLContext::setCurrentContext(nullptr);
    }
    std::shared_ptr<QVMainViewController> main() const { return QVHeadlessRun::mainScreen(*delegate); }
    // Launches the application, opens the photo as one handed to it and runs until the main screen
    // shows it settled: the photo's session, or none (with the failure reported) when it does not come.
    std::shared_ptr<QVSession> launchWithPhoto(const std::filesystem::path& photo, double timeout = 30) {
        launch();
        if (::testing::Test::HasFatalFailure()) return nullptr;
        auto opened = QVHeadlessRun::openPhoto(*delegate, photo);
        EXPECT_TRUE(opened.ok()) << opened.error().debugDescription();
        if (!opened.ok()) return nullptr;
        pf::Status settled = QVHeadlessRun::waitUntilSettled(*delegate, timeout, *opened);
        EXPECT_TRUE(settled.ok()) << settled.error().debugDescription();
        return settled.ok() ? main()->session() : nullptr;
    }
    // Runs the main run loop until the condition holds; whether it did within the time.
    static bool waitFor(const std::function<bool()>& condition, double timeout = 30) {
        return pf::RunLoop::main()->runUntil(condition, timeout);
    }
    // Lets the main run loop run for the given time on the real clock.
    static void wait(double seconds) { runFor(seconds); }

    void tapFeatureRow(pf::TouchSynthesizer& touches, long section, long row, double timeout = 30) {
        qvtest::tapFeatureRow(*main(), touches, section, row, timeout);
    }
    template <class Screen>
    std::shared_ptr<Screen> openFeatureRow(pf::TouchSynthesizer& touches, long section, long row, double timeout = 30) {
        return qvtest::openFeatureRow<Screen>(*delegate, touches, section, row, timeout);
    }

    // Roads about the tool tips set this before they launch.
    bool showsToolTips = false;
    TemporaryDirectory home{"quarvel-road"};
    pf::DeviceProfile savedProfile;
    std::shared_ptr<pf::Injector> previousInjector;
    std::shared_ptr<QVAppDelegate> delegate;
};

}  // namespace qvtest
