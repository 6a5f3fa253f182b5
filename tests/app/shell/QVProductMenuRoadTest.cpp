#include <gtest/gtest.h>

#include <memory>

#include "MVEngine/gpu/MVGLContext.h"
#include "app/feature/model/QVFeatureClasses.h"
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
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/views/Application.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/support/TestSupport.h"

// The road a user walks at the first start and with the product button: the intro once, then the
// main screen's one-time hint, then the settings menu from the product button and back.
class QVProductMenuRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        QVFeatureRegisterClasses();
        savedProfile = *pf::DeviceProfile::current();
        previousInjector = pf::Injector::defaultInjector();
        pf::AppFolders::setRootOverride(home.path());
        QVRootViewController::setIntroAtFirstStartEnabled(true);
        pf::DeviceProfile p;
        p.idiom = pf::UserInterfaceIdiom::Phone;
        p.screenSize = {375, 667};
        p.scale = p.nativeScale = 2;
        p.horizontalSizeClass = pf::UserInterfaceSizeClass::Compact;
        p.verticalSizeClass = pf::UserInterfaceSizeClass::Regular;
        pf::DeviceProfile::setCurrent(p);
    }
    void TearDown() override {
        qvtest::endApplicationRun(delegate);
        QVRootViewController::setIntroAtFirstStartEnabled(false);
        pf::Injector::setDefaultInjector(previousInjector);
        MVGLContext::setCurrentContext(nullptr);
        pf::AppFolders::setRootOverride(std::nullopt);
        pf::DeviceProfile::setCurrent(savedProfile);
    }
    void launch() {
        delegate = std::make_shared<QVAppDelegate>();
        pf::Status launched = delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(launched.ok()) << launched.error().debugDescription();
    }
    bool runUntil(const std::function<bool()>& done) { return pf::RunLoop::main()->runUntil(done, 30); }
    void tapWindow() {
        pf::TouchSynthesizer touches(delegate->window());
        touches.tap({180, 400});
    }

    qvtest::TemporaryDirectory home{"quarvel-product-menu"};
    pf::DeviceProfile savedProfile;
    std::shared_ptr<pf::Injector> previousInjector;
    std::shared_ptr<QVAppDelegate> delegate;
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
    qvtest::endApplicationRun(delegate);
    launch();
    EXPECT_TRUE(std::dynamic_pointer_cast<QVMainViewController>(delegate->rootViewController()->activeViewController()));
}
