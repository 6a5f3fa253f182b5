#pragma once

// Roads through the application's window on the desktop: the application launched as a user
// starts it, in an SDL window on an X server (Xvfb in the test script), and driven by the server's
// mouse and keyboard (DesktopHands), never by calls of the screens' handlers. The cases of one
// suite share one launch; a case that leaves the application anywhere but at rest on its main
// screen ends it, and the next case launches it anew. A case may restart the application over
// the same folders, as a user quits and starts it again.
//
// Every window road suite is named QV<Something>WindowRoadTest. Without a display (the headless
// test run) it skips itself; the test script's desktop block runs these suites on a virtual
// display, where a skip counts as a failure.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/view/MVView.h"
#include "app/feature/items/QVFeatureItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/feature/views/MVViewCoordinates.h"
#include "app/feature/views/QVViewObjectTag.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/launch/QVHeadlessRun.h"
#include "app/shell/pane/QVMainMenuContainerView.h"
#include "app/shell/pane/QVMainMenuTableView.h"
#include "app/shell/pane/QVMainMenuView.h"
#include "app/shell/root/QVRootViewController.h"
#include "app/shell/root/QVWindow.h"
#include "app/shell/screen/QVMainViewController.h"
#include "app/toolbars/bars/QVCategoryBarView.h"
#include "app/toolbars/bars/QVFeatureTopBarView.h"
#include "app/toolbars/bars/QVStateBarView.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/input/WindowHost.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/widgets/Button.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/DesktopHands.h"
#include "tests/support/RoadTestSupport.h"
#include "tests/support/TestSupport.h"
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
        // Whether the application shows its tool tips (the roads switch them off unless a suite
        // walks with them).
        bool toolTips = false;
        // Ends the application's run; the folders stay for the next start.
        void quit() {
            hands.reset();
            endApplicationRun(delegate);
            pf::Injector::setDefaultInjector(previousInjector);
            MVGLContext::setCurrentContext(nullptr);
        }
        ~Launch() {
            quit();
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
    // Whether the application shows its tool tips, as it does for a new user.
    virtual bool showsToolTips() const { return false; }

    void SetUp() override {
        if (!pf::WindowHost::isAvailable())
            GTEST_SKIP() << "no window system (DISPLAY unset or EGL_PLATFORM=surfaceless)";
        if (!launched()) launch();
        ASSERT_TRUE(launched() && launched()->hands && hands().ready()) << "the application did not launch in a window";
        // The main screen at rest with its photo (the launch waited for the photo to load).
        ASSERT_TRUE(waitFor([] {
            auto m = main();
            return m && m->session() && !m->activeImageRequestOperation() && !m->featureViewController() &&
                   !delegate()->rootViewController()->presentedViewController() && still();
        })) << "the main screen does not come to rest";
    }
    void TearDown() override {
        eachTurn() = nullptr;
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
        pf::DeviceProfile::setCurrent(uprightPhoneProfile());
        launch->toolTips = showsToolTips();
        launched() = std::move(launch);
        start();
        if (HasFatalFailure()) return;
        auto opened = QVHeadlessRun::openPhoto(*delegate(), photo());
        ASSERT_TRUE(opened.ok());
        ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate(), kSettle, *opened).ok());
        takeHands();
    }
    // Starts the application in its window over the launch's folders.
    static void start() {
        auto& launch = *launched();
        launch.delegate = std::make_shared<QVAppDelegate>();
        pf::Status status = launch.delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(status.ok()) << status.error().debugDescription();
        ASSERT_TRUE(launch.delegate->window()->isOnDesktop()) << "the application's window is not on the desktop";
        if (!launch.toolTips) switchOffToolTips();
    }
    // The hands on the application's window, once it shows on the desktop.
    static void takeHands() {
        auto& launch = *launched();
        launch.hands = std::make_unique<DesktopHands>(std::static_pointer_cast<pf::Window>(launch.delegate->window()));
        ASSERT_TRUE(launch.hands->ready()) << launch.hands->problem();
    }
    // Quits the application and starts it again over the same folders, as a user does, and runs
    // until its main screen has settled with whatever it opens by itself.
    static void restart() {
        launched()->quit();
        start();
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate(), kSettle).ok());
        takeHands();
    }

    static std::shared_ptr<QVAppDelegate> delegate() { return launched()->delegate; }
    static DesktopHands& hands() { return *launched()->hands; }
    static std::shared_ptr<QVMainViewController> main() { return QVHeadlessRun::mainScreen(*delegate()); }

    // What a case looks at in every turn of the main run loop that its waits run (the window's
    // frames, say), before each wait's own condition; none unless the case sets it, and none
    // again after the case.
    static std::function<void()>& eachTurn() {
        static std::function<void()> watch;
        return watch;
    }
    static bool waitFor(const std::function<bool()>& condition, double timeout = kSettle) {
        return pf::RunLoop::main()->runUntil(
            [&] {
                if (eachTurn()) eachTurn()();
                return condition();
            },
            timeout);
    }
    static bool still() { return screenStill(); }
    // Runs until nothing on screen moves and the last change has reached the window.
    static bool settle(double timeout = kSettle) { return waitFor(still, timeout); }

    static pf::Point centreOf(const pf::View& view, std::optional<pf::Rect> rect = std::nullopt) {
        return windowCentreOf(view, rect);
    }
    static void click(const pf::View& view, std::optional<pf::Rect> rect = std::nullopt) {
        hands().click(centreOf(view, rect));
    }
    // The window point that shows a point of the canvas's content.
    static pf::Point onCanvas(const MVView& canvas, pf::Point content) {
        return canvas.convertPointToView(convertPointFromContentToView(canvas, content), nullptr);
    }

    // Clicks the part of a header or row of the features pane that shows: an opened section may
    // have scrolled the pane so far that the one above lies half under its edge, where a click
    // at its middle lands on the top bar.
    static void clickShownPart(const QVMainMenuTableView& table, const pf::Rect& rect) {
        const pf::Rect shown = rect.intersection(table.bounds());
        ASSERT_TRUE(!shown.isNull() && shown.height() >= std::min(20.0, rect.height()))
            << "too little of the pane's header or row shows to click it";
        click(table, shown);
    }

    // Clicks a section's header in the features pane unless the section is open, and runs until
    // the pane rests with it open.
    static void openSection(long section) {
        auto table = main()->mainMenu()->containerView()->tableView();
        auto tableStill = [&] { return table->sectionBeingToggled() == QVMainMenuTableView::kNotFound && still(); };
        EXPECT_TRUE(waitFor(tableStill)) << "the features pane stays in motion";
        if (table->openedSection() != section) {
            clickShownPart(*table, table->rectForHeaderInSection(section));
            EXPECT_TRUE(waitFor([&] { return table->openedSection() == section && tableStill(); }))
                << "section " << section << " does not open";
            table->layoutIfNeeded();
        }
    }

    // Clicks a feature's row in the features pane, opening its section first, and runs until its
    // screen is up and still (for `timeout` at most).
    template <class Screen>
    std::shared_ptr<Screen> openFeature(long section, long row, double timeout = kSettle) {
        openSection(section);
        auto table = main()->mainMenu()->containerView()->tableView();
        clickShownPart(*table, table->rectForRowAtIndexPath({section, row}));
        std::shared_ptr<Screen> screen;
        const bool up = waitFor(
            [&] {
                screen = featureScreenUp<Screen>(*delegate());
                return screen && still();
            },
            timeout);
        EXPECT_TRUE(up) << "row " << row << " of section " << section << " does not bring its screen up";
        return up ? screen : nullptr;
    }

    // Clicks a category's button in the category bar, or an item's cell in the bar on screen, once
    // the bars have stopped sliding, and runs until the screen rests again.
    static void clickItem(QVFeatureViewController& screen, const std::string& keyPath) {
        auto& toolbars = *screen.toolbarsViewController();
        auto sliding = [&] { return toolbars.collectionTransitionAnimationInProgress(); };
        ASSERT_TRUE(waitFor([&] { return !sliding(); })) << "the bars slide on before " << keyPath;
        auto item = screen.model()->itemForKeyPath(keyPath);
        ASSERT_TRUE(item) << keyPath << " is not an item of the screen";
        // A category is a button of the category bar, which carries it as its tag.
        std::shared_ptr<pf::View> view;
        if (auto categories = toolbars.categoryBar()) {
            const auto& all = categories->categories();
            if (std::find(all.begin(), all.end(), item) != all.end()) {
                for (const auto& button : categories->subviews())
                    if (qv_objectTag(*button).objectAs<QVFeatureItemCollection>() == item) view = button;
                ASSERT_TRUE(view) << keyPath << " has no button in the category bar";
            }
        }
        if (!view) view = toolbarCellOnScreen(toolbars, item, keyPath);
        ASSERT_TRUE(view) << keyPath << " is not on screen";
        click(*view);
        EXPECT_TRUE(waitFor([&] { return !sliding() && still(); })) << "the screen stays in motion after " << keyPath;
    }
    // Holds the button down on an item's cell: a long press, which resets the item.
    static void holdItem(QVFeatureViewController& screen, const std::string& keyPath, double seconds = 1.2) {
        auto& toolbars = *screen.toolbarsViewController();
        ASSERT_TRUE(waitFor([&] { return !toolbars.collectionTransitionAnimationInProgress(); })) << keyPath;
        auto cell = toolbarCellOnScreen(toolbars, screen.model()->itemForKeyPath(keyPath), keyPath);
        ASSERT_TRUE(cell) << keyPath;
        hands().hold(centreOf(*cell), seconds);
        EXPECT_TRUE(settle()) << "the screen stays in motion after holding " << keyPath;
    }
    // Clicks a button of the state bar (undo, redo, ...) once it is there to click.
    static void clickStateBar(QVFeatureViewController& screen, std::uint64_t item) {
        auto button = screen.stateBar()->buttonForItem(item);
        ASSERT_TRUE(button) << "state bar item " << item;
        ASSERT_TRUE(waitFor([&] { return button->isEnabled() && button->alpha() > 0.99; }))
            << "state bar item " << item << " is not there to click";
        click(*button);
    }

    // Clicks the top bar's accept button and runs until the screen has gone.
    void accept(QVFeatureViewController& screen) {
        click(*screen.topBar()->acceptButton());
        EXPECT_TRUE(waitFor([&] {
            return !delegate()->rootViewController()->presentedViewController() && !main()->featureViewController() &&
                   still();
        })) << "the accepted screen does not go";
    }

    // The window, or a rectangle of its points, as the X server shows it once the last change has
    // been drawn (RGBA).
    static cv::Mat shownOnScreen(std::optional<pf::Rect> windowRect = std::nullopt) {
        EXPECT_TRUE(settle());
        return windowRect ? hands().screenshot(*windowRect) : hands().screenshot();
    }
};

}  // namespace qvtest
