#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "MVEngine/gpu/MVGLContext.h"
#include "app/controls/alerts/QVAlertModel.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/menu/cells/QVMenuNavigationCell.h"
#include "app/menu/cells/QVMenuTableViewButton.h"
#include "platform/ui/widgets/Button.h"
#include "app/menu/screen/QVMenuDataSource.h"
#include "app/menu/screen/QVMenuViewController.h"
#include "app/menu/top/QVMenuTopViewController.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/shell/launch/QVHeadlessRun.h"
#include "app/shell/pane/QVMainMenuView.h"
#include "app/shell/root/QVRootViewController.h"
#include "app/shell/root/QVWindow.h"
#include "app/shell/screen/QVMainViewController.h"
#include "app/storage/database/QVStorageKeys.h"
#include "app/storage/database/QVStorageManager.h"
#include "app/toolbars/bars/QVMainTopBarView.h"
#include "app/tutorials/intro/QVIntroViewController.h"
#include "app/tutorials/intro/QVMainIntroOverlayViewController.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/views/Application.h"
#include "platform/ui/containers/NavigationController.h"
#include "platform/ui/containers/NavigationItem.h"
#include "platform/ui/containers/TableView.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/RoadTestSupport.h"

// The road a user walks at the first start and with the product button: the intro once, then the
// main screen's one-time hint, then the settings menu from the product button and back.
class QVProductMenuRoadTest : public qvtest::ApplicationRoadTest {
protected:
    void SetUp() override {
        QVFeatureRegisterClasses();
        qvtest::ApplicationRoadTest::SetUp();
        QVRootViewController::setIntroAtFirstStartEnabled(true);
    }
    void TearDown() override {
        quit();
        QVRootViewController::setIntroAtFirstStartEnabled(false);
        qvtest::ApplicationRoadTest::TearDown();
    }
    bool runUntil(const std::function<bool()>& done) { return pf::RunLoop::main()->runUntil(done, 30); }
    void tapWindow() {
        pf::TouchSynthesizer touches(delegate->window());
        touches.tap({180, 400});
    }
};

TEST_F(QVProductMenuRoadTest, IntroOnceThenTheHintThenTheMenu) {
    launch();
    auto root = delegate->rootViewController();
    ASSERT_TRUE(root);
    // 1. The intro shows at the first start, and the store knows it at once.
    auto intro = std::dynamic_pointer_cast<QVIntroViewController>(root->activeViewController());
    ASSERT_TRUE(intro);
    EXPECT_TRUE(root->storage()->objectForKeyedSubscript(qv_keyForIntroScreen()).boolValue());
    EXPECT_TRUE(intro->topBarView());
    EXPECT_EQ(root->supportedInterfaceOrientations(),
              unsigned(QVInterfaceOrientationMaskPortrait | QVInterfaceOrientationMaskPortraitUpsideDown));

    // 2. Finish: the main screen comes, with its hint over it; a tap takes the hint away.
    intro->finishPressed();
    auto main = QVHeadlessRun::mainScreen(*delegate);
    ASSERT_TRUE(main);
    EXPECT_EQ(root->activeViewController(), main);
    ASSERT_TRUE(runUntil([&] {
        return std::dynamic_pointer_cast<QVMainIntroOverlayViewController>(root->topPresentedViewController()) != nullptr;
    })) << "the hint is presented";
    EXPECT_FALSE(main->needsIntroOverlay()) << "cleared before it shows";
    ASSERT_TRUE(runUntil([&] { return !pf::Application::shared().isIgnoringInteractionEvents(); }));
    tapWindow();
    ASSERT_TRUE(runUntil([&] { return root->topPresentedViewController() == main; })) << "a tap takes the hint away";

    // 3. The product button: the pane closes and the menu comes; exit brings the main screen back.
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, 30).ok());
    ASSERT_TRUE(QVHeadlessRun::openProductMenu(*delegate, 30).ok());
    auto menu = std::dynamic_pointer_cast<QVMenuTopViewController>(root->topPresentedViewController());
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->delegate().get(), static_cast<QVMenuTopViewControllerDelegate*>(main.get()));
    EXPECT_FALSE(pf::Application::shared().isIgnoringInteractionEvents());
    menu->exitPressed();
    ASSERT_TRUE(runUntil([&] { return root->topPresentedViewController() == main; }));

    // 4. The next start goes straight to the main screen.
    quit();
    launch();
    EXPECT_TRUE(std::dynamic_pointer_cast<QVMainViewController>(delegate->rootViewController()->activeViewController()));
}

// The same menu on a tablet: the window is resized to a tablet's, the product button brings the
// split view with its divider, the intro row fills the detail column without a back button, and
// a split-screen resize of the window takes the menu back to its root.
TEST_F(QVProductMenuRoadTest, OnATabletTheMenuSplitsAndASplitScreenResizeReturnsItToItsRoot) {
    QVRootViewController::setIntroAtFirstStartEnabled(false);
    launch();
    auto root = delegate->rootViewController();
    auto window = delegate->window();
    ASSERT_TRUE(root && window);
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, 30).ok());

    // 7. The window becomes a tablet's, held sideways.
    pf::DeviceProfile tablet = *pf::DeviceProfile::current();
    tablet.idiom = pf::UserInterfaceIdiom::Pad;
    tablet.screenSize = {1024, 768};
    tablet.horizontalSizeClass = pf::UserInterfaceSizeClass::Regular;
    tablet.verticalSizeClass = pf::UserInterfaceSizeClass::Regular;
    pf::DeviceProfile::setCurrent(tablet);
    // The window takes its size and its traits from its screen: it moves to the tablet's.
    window->setScreen(pf::Screen::mainScreen());
    ASSERT_EQ(window->bounds().width(), 1024);
    ASSERT_EQ(window->traitCollection().horizontalSizeClass, pf::UserInterfaceSizeClass::Regular);
    window->layoutIfNeeded();
    ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, 30).ok());
    ASSERT_TRUE(QVHeadlessRun::openProductMenu(*delegate, 30).ok());
    auto menu = std::dynamic_pointer_cast<QVMenuTopViewController>(root->topPresentedViewController());
    ASSERT_TRUE(menu);
    ASSERT_TRUE(menu->isExpanded());
    EXPECT_FALSE(menu->dividerView()->isHidden());
    EXPECT_NEAR(menu->dividerView()->frame().minX(), 340, 0.5);
    EXPECT_DOUBLE_EQ(menu->dividerView()->frame().width(), 1);

    auto& first = *menu->rootController();
    auto item = first.model()->itemWithKey("intro");
    ASSERT_TRUE(item);
    auto path = first.dataSource()->indexPathForItem(*item);
    ASSERT_TRUE(path);
    auto cell = std::dynamic_pointer_cast<QVMenuNavigationCell>(first.tableView()->cellForRowAtIndexPath(*path));
    ASSERT_TRUE(cell);
    pf::TouchSynthesizer touches(window);
    qvtest::tapView(touches, *cell->buttonView(), std::nullopt, 0);
    ASSERT_TRUE(runUntil([&] { return menu->detailScreens().size() == 1; })) << "the intro fills the detail column";
    auto intro = std::dynamic_pointer_cast<QVIntroViewController>(menu->detailScreens().front());
    ASSERT_TRUE(intro);
    EXPECT_FALSE(intro->navigationItem()->leftBarButtonItem()) << "the detail column's root has no back button";
    EXPECT_FALSE(intro->topBarView()) << "embedded: no top bar";

    // A split-screen resize (two thirds of the screen) rebuilds the menu at its root.
    const auto oldRoot = menu->rootController();
    window->setFrame(pf::Rect::make(0, 0, 694, 768));
    window->layoutIfNeeded();
    ASSERT_TRUE(runUntil([&] { return menu->rootController() != oldRoot; })) << "the menu is rebuilt";
    EXPECT_TRUE(menu->detailScreens().empty());
    EXPECT_EQ(menu->splitMasterController()->viewControllers().front(), menu->rootController());
    menu->exitPressed();
    ASSERT_TRUE(runUntil([&] { return root->topPresentedViewController() == QVHeadlessRun::mainScreen(*delegate); }));
}

// A damaged menu file (edited by hand, or cut short) opens no menu: the product button's tap logs an
// error naming the file and what in it is wrong, the main screen stays on top and takes touches,
// and the application goes on.
TEST_F(QVProductMenuRoadTest, ADamagedMenuFileOpensNoMenuAndTheAppGoesOn) {
    QVRootViewController::setIntroAtFirstStartEnabled(false);
    std::string shipped;
    {
        std::ifstream in(pf::Bundle::main().path() / "QVMenuTop.json");
        shipped.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string rateItem = "\"type\": \"QVMenuRateItem\"";
    ASSERT_NE(shipped.find(rateItem), std::string::npos);
    std::string unknownType = shipped;
    unknownType.replace(unknownType.find(rateItem), rateItem.size(), "\"type\": \"QVMenuNoSuchItem\"");
    const struct {
        const char* what;
        std::string text;
        const char* logged;
    } cases[] = {
        {"an item of an unknown type", unknownType, "QVMenuNoSuchItem"},
        {"a file cut short", shipped.substr(0, shipped.size() / 2), "QVMenuTop"},
    };
    const std::filesystem::path resources = pf::Bundle::main().path();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qvtest::TemporaryDirectory bundle{"quarvel-bundle"};
        for (const auto& entry : std::filesystem::directory_iterator(resources))
            if (entry.path().filename() != "QVMenuTop.json")
                std::filesystem::create_symlink(entry.path(), bundle.path() / entry.path().filename());
        std::ofstream(bundle.path() / "QVMenuTop.json") << c.text;
        pf::Bundle::setMainPathOverride(bundle.path());
        launch();
        auto root = delegate->rootViewController();
        auto main = QVHeadlessRun::mainScreen(*delegate);
        ASSERT_TRUE(main);
        ASSERT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, 30).ok());
        auto& log = CapturingLogTarget::shared();

        pf::TouchSynthesizer touches(delegate->window());
        auto product = main->topBarView()->buttons().at(QVMainTopBarButtonProduct);
        EXPECT_NO_THROW(qvtest::tapView(touches, *product, std::nullopt, 0));
        // No menu comes up: an alert says the menu cannot be shown, and its button takes it down.
        std::shared_ptr<QVAlertViewController> alert;
        ASSERT_TRUE(pf::RunLoop::main()->runUntil(
            [&] {
                alert = std::dynamic_pointer_cast<QVAlertViewController>(root->topPresentedViewController());
                return alert && !alert->isBeingPresented() && !pf::Application::shared().isIgnoringInteractionEvents();
            },
            30))
            << "the menu's failure is never said";
        EXPECT_EQ(std::dynamic_pointer_cast<QVMenuViewController>(root->topPresentedViewController()), nullptr);
        EXPECT_NE(alert->model()->message().find("The settings menu cannot be shown"), std::string::npos)
            << alert->model()->message();
        std::function<std::shared_ptr<pf::Button>(const pf::View&)> gotIt = [&](const pf::View& view) {
            for (const auto& sub : view.subviews()) {
                if (auto button = std::dynamic_pointer_cast<pf::Button>(sub); button && button->currentTitle() == "Got it")
                    return button;
                if (auto found = gotIt(*sub)) return found;
            }
            return std::shared_ptr<pf::Button>();
        };
        auto button = gotIt(*alert->view());
        ASSERT_TRUE(button);
        EXPECT_NO_THROW(qvtest::tapView(touches, *button, std::nullopt, 0));
        EXPECT_TRUE(pf::RunLoop::main()->runUntil([&] { return root->topPresentedViewController() == main; }, 30))
            << "the main screen is back on top";
        EXPECT_FALSE(pf::Application::shared().isIgnoringInteractionEvents());
        bool said = false;
        for (const auto& line : log.lines())
            said = said || (line.find("The settings menu cannot open") != std::string::npos &&
                            line.find("QVMenuTop") != std::string::npos && line.find(c.logged) != std::string::npos);
        EXPECT_TRUE(said) << "the error names the file and what is wrong in it";
        EXPECT_TRUE(QVHeadlessRun::waitUntilSettled(*delegate, 30).ok()) << "the application goes on";
        quit();
        pf::Bundle::setMainPathOverride(std::nullopt);
    }
}
