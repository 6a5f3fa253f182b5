#pragma once

// Roads through the application's window on the desktop: the application launched as a user
// starts it, in an SDL window on an X server (Xvfb in the test script), and driven by the server's
// mouse and keyboard (DesktopHands), never by calls of the screens' handlers. The cases of one
// suite share one launch; a case that leaves the application anywhere but at rest on its main
// screen ends it, and the next case launches it anew.
//
// Every window road suite is named QV<Something>WindowRoadTest. Without a display (the headless
// test run) it skips itself; the test script's desktop block runs these suites on a virtual
// display, where a skip counts as a failure.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "MVEngine/gpu/MVGLContext.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/launch/QVHeadlessRun.h"
#include "app/shell/pane/QVMainMenuContainerView.h"
#include "app/shell/pane/QVMainMenuTableView.h"
#include "app/shell/pane/QVMainMenuView.h"
#include "app/shell/root/QVRootViewController.h"
#include "app/shell/root/QVWindow.h"
#include "app/shell/screen/QVMainViewController.h"
#include "app/toolbars/bars/QVFeatureTopBarView.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/input/WindowHost.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/widgets/Button.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/support/DesktopHands.h"
#include "tests/support/TestSupport.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/ToolbarTestSupport.h"

namespace qvtest {

class WindowRoadTest : public ::testing::Test {
protected:
    static constexpr double kSettle = 30;

    // The launch the cases of a suite share, with the state it changed in the process.
    struct Launch {
        TemporaryDirectory home{"quarvel-window-road"};
        pf::DeviceProfile savedProfile;
        std::shared_ptr<pf::Injector> previousInjector;
        std::shared_ptr<QVAppDelegate> delegate;
        std::unique_ptr<DesktopHands> hands;
        ~Launch() {
            hands.reset();
            endApplicationRun(delegate);
            pf::Injector::setDefaultInjector(previousInjector);
            MVGLContext::setCurrentContext(nullptr);
            pf::AppFolders::setRootOverride(std::nullopt);
            pf::DeviceProfile::setCurrent(savedProfile);
        }
    };
    static std::unique_ptr<Launch>& launched() {
        static std::unique_ptr<Launch> launch;
        return launch;
    }
    static void TearDownTestSuite() { launched().reset(); }

    // The photo the application opens at launch.
    virtual std::filesystem::path photo() const { return fixturePath("photos/building.jpg"); }

    void SetUp() override {
        if (!pf::WindowHost::isAvailable())
            GTEST_SKIP() << "no window system (DISPLAY unset or EGL_PLATFORM=surfaceless)";
        if (!launched()) launch();
        ASSERT_TRUE(launched() && launched()->hands) << "the application did not launch in a window";
        ASSERT_TRUE(hands().ready()) << hands().problem();
        // The main screen at rest with its photo (the launch waited for the photo to load).
        ASSERT_TRUE(waitFor([] {
            auto m = main();
            return m && m->session() && !m->activeImageRequestOperation() && !m->featureViewController() &&
                   !delegate()->rootViewController()->presentedViewController() && still();
        })) << "the main screen does not come to rest";
    }
    void TearDown() override {
        if (!launched()) return;
        // Anything but the main screen at rest leaves a state the next case cannot start from.
        if (HasFailure() || delegate()->rootViewController()->presentedViewController() ||
            main()->featureViewController())
            launched().reset();
    }

    void launch() {
        auto launch = std::make_unique<Launch>();
        launch->savedProfile = *pf::DeviceProfile::current();
        launch->previousInjector = pf::Injector::defaultInjector();
        pf::AppFolders::setRootOverride(launch->home.path());
        pf::DeviceProfile p;
        p.idiom = pf::UserInterfaceIdiom::Phone;
        p.screenSize = pf::Size{375, 667};
        p.scale = p.nativeScale = 2;
        p.horizontalSizeClass = pf::UserInterfaceSizeClass::Compact;
        p.verticalSizeClass = pf::UserInterfaceSizeClass::Regular;
        pf::DeviceProfile::setCurrent(p);
        launch->delegate = std::make_shared<QVAppDelegate>();
        launched() = std::move(launch);
        pf::Status status = delegate()->applicationDidFinishLaunching();
        ASSERT_TRUE(status.ok()) << status.error().debugDescription();
        ASSERT_TRUE(delegate()->window()->isOnDesktop()) << "the application's window is not on the desktop";
        auto opened = QVHeadlessRun::openPhoto(*delegate(), photo());
        ASSERT_TRUE(opened.ok());
        ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate(), kSettle, *opened).ok());
        launched()->hands = std::make_unique<DesktopHands>(std::static_pointer_cast<pf::Window>(delegate()->window()));
    }

    static std::shared_ptr<QVAppDelegate> delegate() { return launched()->delegate; }
    static DesktopHands& hands() { return *launched()->hands; }
    static std::shared_ptr<QVMainViewController> main() { return QVHeadlessRun::mainScreen(*delegate()); }

    static bool waitFor(const std::function<bool()>& condition, double timeout = kSettle) {
        return pf::RunLoop::main()->runUntil(condition, timeout);
    }
    static bool still() {
        auto& server = pf::RenderServer::shared();
        return !server.hasAnimations() && !server.isFrameScheduled();
    }
    // Runs until nothing on screen moves and the last change has reached the window.
    static bool settle(double timeout = kSettle) { return waitFor(still, timeout); }

    static pf::Point centreOf(const pf::View& view, std::optional<pf::Rect> rect = std::nullopt) {
        const pf::Rect r = view.convertRectToView(rect.value_or(view.bounds()), nullptr);
        return {r.midX(), r.midY()};
    }
    static void click(const pf::View& view, std::optional<pf::Rect> rect = std::nullopt) {
        hands().click(centreOf(view, rect));
    }

    // Clicks a feature's row in the features pane, opening its section first, and runs until its
    // screen is up and still.
    template <class Screen>
    std::shared_ptr<Screen> openFeature(long section, long row) {
        auto table = main()->mainMenu()->containerView()->tableView();
        auto tableStill = [&] { return table->sectionBeingToggled() == QVMainMenuTableView::kNotFound && still(); };
        EXPECT_TRUE(waitFor(tableStill)) << "the features pane stays in motion";
        if (table->openedSection() != section) {
            click(*table, table->rectForHeaderInSection(section));
            EXPECT_TRUE(waitFor([&] { return table->openedSection() == section && tableStill(); }))
                << "section " << section << " does not open";
            table->layoutIfNeeded();
        }
        click(*table, table->rectForRowAtIndexPath({section, row}));
        auto root = delegate()->rootViewController();
        std::shared_ptr<Screen> screen;
        const bool up = waitFor([&] {
            screen = std::dynamic_pointer_cast<Screen>(main()->featureViewController());
            return screen && root->presentedViewController() == screen && !screen->isBeingPresented() && still();
        });
        EXPECT_TRUE(up) << "row " << row << " of section " << section << " does not bring its screen up";
        return up ? screen : nullptr;
    }

    // Clicks a category's button in the category bar, or an item's cell in the bar on screen.
    static void clickItem(QVFeatureViewController& screen, const std::string& keyPath) {
        auto toolbars = screen.toolbarsViewController();
        auto item = screen.model()->itemForKeyPath(keyPath);
        if (auto categories = toolbars->categoryBar()) {
            const auto& all = categories->categories();
            for (std::size_t i = 0; i < all.size(); ++i) {
                if (!item || all[i] != item) continue;
                const auto& buttons = categories->subviews();
                ASSERT_LT(i, buttons.size()) << keyPath << " has no button in the category bar";
                click(*buttons[i]);
                EXPECT_TRUE(settle()) << "the screen stays in motion after " << keyPath;
                return;
            }
        }
        auto cell = toolbarCellOnScreen(*toolbars, item, keyPath);
        if (!cell) return;
        click(*cell);
        EXPECT_TRUE(settle()) << "the screen stays in motion after " << keyPath;
    }

    // Clicks the top bar's accept button and runs until the screen has gone.
    void accept(QVFeatureViewController& screen) {
        click(*screen.topBar()->acceptButton());
        EXPECT_TRUE(waitFor([&] {
            return !delegate()->rootViewController()->presentedViewController() && !main()->featureViewController() &&
                   still();
        })) << "the accepted screen does not go";
    }

    // The window as the X server shows it, once the last change has been drawn.
    static cv::Mat shownOnScreen() {
        EXPECT_TRUE(settle());
        return hands().screenshot();
    }
};

}  // namespace qvtest
