#pragma once

// Roads through the application's real window on the desktop: the application launched as a user
// starts it, its window on the X display, and every step a click or a drag of the desktop's own
// pointer (DesktopPointer). Skipped where no desktop is reachable (the headless test run).

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/feature/items/QVFeatureItem.h"
#include "app/feature/model/QVFeature.h"
#include "MVEngine/view/MVView.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/feature/views/MVViewCoordinates.h"
#include "app/feature/views/QVViewObjectTag.h"
#include "app/toolbars/bars/QVCategoryBarView.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/launch/QVHeadlessRun.h"
#include "app/shell/pane/QVMainMenuContainerView.h"
#include "app/shell/pane/QVMainMenuTableView.h"
#include "app/shell/root/QVRootViewController.h"
#include "app/shell/root/QVWindow.h"
#include "app/shell/screen/QVMainViewController.h"
#include "app/toolbars/bars/QVFeatureTopBarView.h"
#include "app/toolbars/bars/QVStateBarView.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/input/WindowHost.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/widgets/Button.h"
#include "tests/support/DesktopPointerSupport.h"
#include "tests/support/RoadTestSupport.h"
#include "tests/support/ToolbarTestSupport.h"

namespace qvtest {

class DesktopRoadTest : public ApplicationRoadTest {
protected:
    static constexpr double kRoadSeconds = 30;

    void SetUp() override {
        if (!pf::WindowHost::isAvailable())
            GTEST_SKIP() << "no window system (DISPLAY unset or EGL_PLATFORM=surfaceless)";
        ApplicationRoadTest::SetUp();
    }
    void TearDown() override {
        pointer.reset();
        ApplicationRoadTest::TearDown();
    }

    static bool waitFor(const std::function<bool()>& condition, double seconds = kRoadSeconds) {
        return pf::RunLoop::main()->runUntil(condition, seconds);
    }
    static bool screenStill() {
        auto& server = pf::RenderServer::shared();
        return !server.hasAnimations() && !server.isFrameScheduled();
    }

    // Launches the application with the photo open, its window on the desktop, and the pointer.
    void launchWithPhoto(const std::string& fixture) {
        launch();
        auto opened = QVHeadlessRun::openPhoto(*delegate, fixturePath(fixture));
        ASSERT_TRUE(opened.ok());
        ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, kRoadSeconds, *opened).ok());
        startPointer();
    }
    void startPointer() {
        auto window = delegate->window();
        ASSERT_TRUE(window && window->isOnDesktop()) << "the application's window is not on the desktop";
        pointer = std::make_unique<DesktopPointer>(window);
        ASSERT_TRUE(pointer->isReady()) << "the X display takes no pointer input (XTEST)";
    }

    // Clicks a feature's row in the features pane (its section opened first) and waits for its
    // screen, of the given class, to be up and still.
    template <class Screen>
    std::shared_ptr<Screen> openFeature(long section, long row) {
        auto table = main()->mainMenu()->containerView()->tableView();
        auto tableStill = [&] { return table->sectionBeingToggled() == QVMainMenuTableView::kNotFound; };
        (void)waitFor([&] { return tableStill() && screenStill(); }, 5);
        if (table->openedSection() != section) {
            pointer->tapRect(*table, table->rectForHeaderInSection(section));
            EXPECT_TRUE(waitFor([&] { return table->openedSection() == section; })) << "section " << section;
            (void)waitFor([&] { return tableStill() && screenStill(); }, 5);
            table->layoutIfNeeded();
        }
        pointer->tapRect(*table, table->rectForRowAtIndexPath({section, row}));
        auto root = delegate->rootViewController();
        const bool up = waitFor([&] {
            auto screen = std::dynamic_pointer_cast<Screen>(main()->featureViewController());
            return screen && root->presentedViewController() == screen && !screen->isBeingPresented() &&
                   !screen->transitionCoordinator() && screenStill();
        });
        EXPECT_TRUE(up) << "row " << row << " of section " << section << " does not bring its screen up";
        return up ? std::dynamic_pointer_cast<Screen>(main()->featureViewController()) : nullptr;
    }

    // Clicks the cell of the screen's item (a category or an item of the bar on screen) once the
    // bars have stopped sliding, and waits until they rest again.
    void clickItem(QVFeatureViewController& screen, const std::string& keyPath) {
        auto& toolbars = *screen.toolbarsViewController();
        ASSERT_TRUE(waitFor([&] { return !toolbars.collectionTransitionAnimationInProgress(); })) << keyPath;
        auto item = screen.model()->itemForKeyPath(keyPath);
        ASSERT_TRUE(item) << keyPath;
        // A category is a button of the category bar, which carries it as its tag.
        if (auto category = std::dynamic_pointer_cast<QVFeatureItemCollection>(item);
            category && toolbars.categoryBar() && keyPath.find('.') == std::string::npos) {
            std::shared_ptr<pf::View> button;
            for (const auto& view : toolbars.categoryBar()->subviews())
                if (qv_objectTag(*view).objectAs<QVFeatureItemCollection>() == category) button = view;
            ASSERT_TRUE(button) << keyPath << " has no button in the category bar";
            pointer->tapView(*button);
        } else {
            auto cell = toolbarCellOnScreen(toolbars, item, keyPath);
            ASSERT_TRUE(cell) << keyPath;
            pointer->tapView(*cell);
        }
        ASSERT_TRUE(waitFor([&] { return !toolbars.collectionTransitionAnimationInProgress(); })) << keyPath;
    }
    // Holds the pointer on the item's cell: a long press, which resets the item.
    void holdItem(QVFeatureViewController& screen, const std::string& keyPath) {
        auto& toolbars = *screen.toolbarsViewController();
        ASSERT_TRUE(waitFor([&] { return !toolbars.collectionTransitionAnimationInProgress(); })) << keyPath;
        auto cell = toolbarCellOnScreen(toolbars, screen.model()->itemForKeyPath(keyPath), keyPath);
        ASSERT_TRUE(cell) << keyPath;
        const pf::Rect r = cell->convertRectToView(cell->bounds(), nullptr);
        pointer->hold({r.midX(), r.midY()}, 1.2);
    }
    // Clicks a button of the state bar (undo, redo, ...).
    void clickStateBar(QVFeatureViewController& screen, std::uint64_t item) {
        auto button = screen.stateBar()->buttonForItem(item);
        ASSERT_TRUE(button) << "state bar item " << item;
        ASSERT_TRUE(waitFor([&] { return button->isEnabled() && button->alpha() > 0.99; }))
            << "state bar item " << item << " is not there to click";
        pointer->tapView(*button);
    }
    // Clicks the top bar's accept and waits for the screen to go.
    void accept(QVFeatureViewController& screen) {
        auto button = screen.topBar()->acceptButton();
        pointer->tapView(*button);
        auto root = delegate->rootViewController();
        ASSERT_TRUE(waitFor([&] { return !root->presentedViewController() && !main()->featureViewController(); }))
            << "the accepted screen goes away";
        (void)waitFor(screenStill, 5);
    }
    // A window point of a content point of the screen's canvas.
    static pf::Point windowPointOfContent(QVFeatureViewController& screen, pf::Point content) {
        const pf::Point inView = convertPointFromContentToView(*screen.mvView(), content);
        return screen.mvView()->convertPointToView(inView, nullptr);
    }

    std::unique_ptr<DesktopPointer> pointer;
};

}  // namespace qvtest
