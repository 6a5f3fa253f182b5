/*
 * Runs the top menu screen in a window under chosen device profiles and checks its layout,
 * navigation, social links and closing. SetUp swaps process-wide state (injector, URL handler,
 * social accounts) for test versions, and TearDown puts it back or clears it. Tests that need the
 * screen call show() first, then find rows by key with cellFor() and press them with tap().
 * Results are read from the controllers and from three recorders: posted button events, opened
 * addresses and close calls. The measure and address tests work without a window.
 */
#include "app/menu/top/QVMenuTopViewController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/events/QVWindowLifecycleEvent.h"
#include "app/foundation/models/QVJSONModule.h"
#include "app/foundation/models/QVMTLLoader.h"
#include "app/foundation/modules/QVAnalyticsModule.h"
#include "app/menu/QVMenuClasses.h"
#include "app/menu/cells/QVMenuNavigationCell.h"
#include "app/menu/screen/QVMenuDataSource.h"
#include "app/menu/screen/QVMenuViewController.h"
#include "app/menu/social/QVMenuRateItem.h"
#include "app/menu/social/QVMenuSocialIconsCell.h"
#include "app/menu/social/QVMenuSocialIconsItem.h"
#include "app/menu/top/QVMenuTopModel.h"
#include "app/tutorials/QVTutorialsClasses.h"
#include "app/tutorials/intro/QVIntroViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/URLOpener.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/containers/NavigationController.h"
#include "platform/ui/containers/NavigationItem.h"
#include "platform/ui/controllers/SplitViewController.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/services/StoreRatingPrompt.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/BarButtonItem.h"
#include "tests/platform/ui/UITestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVMenuTopViewControllerTest_ {

// Keeps the key path of each button event in order of arrival. Tests compare the whole list or its
// size, so an extra event fails them as surely as a missing one.
class ButtonLog : public pf::Object {
    PF_CLASS(ButtonLog, pf::Object)
public:
    std::vector<std::string> buttons;
    void onButton(const std::shared_ptr<QVButtonPressedEvent>& e) { buttons.push_back(e->keyPath()); }
};

// Binds a loader instance supplied from outside. The loader field has to be filled before
// configure() runs, because configure() binds whatever the pointer holds at that moment.
class LoaderModule : public pf::InjectorModule {
public:
    std::shared_ptr<QVMTLLoader> loader;
    void configure() override { bind<QVMTLLoader>(loader); }
};

// Counts closes instead of setting a flag, so a close reported twice, or too early in a test,
// shows in the number.
class CloseRecorder : public QVMenuTopViewControllerDelegate {
public:
    int closes = 0;
    void menuViewControllerDidClose(QVMenuTopViewController&) override { ++closes; }
};

// Starts from a copy of the current profile, so fields not set here keep their present values. The
// pad flag picks both the idiom and the horizontal size class; the vertical class is Regular
// either way. The function only builds the profile, and the caller has to make it current.
pf::DeviceProfile profileOf(double width, double height, bool pad) {
    pf::DeviceProfile p = *pf::DeviceProfile::current();
    p.idiom = pad ? pf::UserInterfaceIdiom::Pad : pf::UserInterfaceIdiom::Phone;
    p.screenSize = {width, height};
    p.scale = p.nativeScale = 2;
    p.horizontalSizeClass = pad ? pf::UserInterfaceSizeClass::Regular : pf::UserInterfaceSizeClass::Compact;
    p.verticalSizeClass = pf::UserInterfaceSizeClass::Regular;
    return p;
}

}  // namespace QVMenuTopViewControllerTest_
}  // namespace

using namespace QVMenuTopViewControllerTest_;

class QVMenuTopViewControllerTest : public qvtest::UITest {
protected:
    void SetUp() override {
        // Saved by value, since tests replace the current profile and TearDown needs the original
        // contents.
        saved_ = *pf::DeviceProfile::current();
        QVMenuRegisterClasses();
        QVTutorialsRegisterClasses();
        pf::registerClasses<ButtonLog>();
        module_ = std::make_shared<LoaderModule>();
        // The loader is set before the injector is built from module_ below, and it reads the
        // resources in the source tree.
        module_->loader = std::make_shared<QVMTLLoader>(pf::Bundle::atPath(qvtest::sourceDir() / "resources"));
        previousInjector_ = pf::Injector::defaultInjector();
        pf::Injector::setDefaultInjector(std::make_shared<pf::Injector>(std::vector<std::shared_ptr<pf::InjectorModule>>{
            std::make_shared<QVJSONModule>(), std::make_shared<QVAnalyticsModule>(), module_}));
        log_ = std::make_shared<ButtonLog>();
        QVEventBus::instance()->observeClass(&QVButtonPressedEvent::staticClass(), log_, "onButton:", &ButtonLog::onButton);
        // Records each http address and returns true to report it as opened. The handler captures
        // this fixture, so it must be removed before the fixture goes away.
        pf::URLOpener::shared().registerHandler("http", [this](const std::string& url) {
            opened_.push_back(url);
            return true;
        });
        // No page identifier is set for Facebook, which leaves its app address empty. The social
        // tests rely on that: the phone test expects a press to end at the web address.
        QVSocialAccounts accounts;
        accounts.facebookAccount = accounts.instagramAccount = accounts.twitterAccount = "quarvel";
        accounts.facebookWebHost = "www.facebook.example";
        accounts.instagramWebHost = "www.instagram.example";
        accounts.twitterWebHost = "twitter.example";
        QVSocialAccounts::setOverrideForTesting(accounts);
    }
    void TearDown() override {
        QVSocialAccounts::setOverrideForTesting(std::nullopt);
        pf::URLOpener::shared().removeHandler("http");
        QVEventBus::instance()->removeObserverForClass(log_.get(), nullptr);
        // The synthesizer was made from the window, so it goes first, then the menu, then the
        // window. All three are released while the test's injector and profile are still
        // installed; those are restored last.
        touches_.reset();
        menu_.reset();
        window_.reset();
        qvtest::UITest::TearDown();
        pf::Injector::setDefaultInjector(previousInjector_);
        pf::DeviceProfile::setCurrent(saved_);
    }

    // Builds the menu for one profile. Until it has run, menu_, window_ and touches_ are null, so
    // cellFor(), tap() and screenshot() must not be called earlier.
    void show(const pf::DeviceProfile& profile) {
        // The profile has to be current before the menu is made, because measures such as the exit
        // button's insets depend on it.
        pf::DeviceProfile::setCurrent(profile);
        window_ = pf::Window::make();
        window_->makeKeyAndVisible();
        window_->setFrame(pf::Rect::make(0, 0, profile.screenSize.width, profile.screenSize.height));
        menu_ = QVMenuTopViewController::make();
        menu_->setDelegate(closer_);
        window_->setRootViewController(menu_);
        window_->layoutIfNeeded();
        advance(0.1);
        touches_ = std::make_unique<pf::TouchSynthesizer>(window_);
    }
    // Goes from key to model item, to index path, to the table's cell. The result is null if the
    // key is unknown, the item has no row or the cell is of another class, so callers cast and
    // assert before using it.
    std::shared_ptr<QVMenuCell> cellFor(const std::string& key) {
        auto& root = *menu_->rootController();
        auto item = root.model()->itemWithKey(key);
        if (!item) return nullptr;
        auto path = root.dataSource()->indexPathForItem(*item);
        if (!path) return nullptr;
        return std::dynamic_pointer_cast<QVMenuCell>(root.tableView()->cellForRowAtIndexPath(*path));
    }
    // Touches take window coordinates, so the centre of the view's own bounds is converted first.
    // The second that follows gives transitions started by the tap time to run before the caller
    // checks anything.
    void tap(const pf::View& view) {
        touches_->tap(view.convertPointToView({view.bounds().midX(), view.bounds().midY()}, window_.get()));
        advance(1);
    }
    void screenshot(const std::string& name) {
        auto image = window_->renderImage();
        // A failed ASSERT in a helper leaves only the helper: the test is marked as failed, but
        // its remaining lines still run.
        ASSERT_TRUE(image);
        qvtest::saveScreenshot((*image)->mat(), name);
    }

    pf::DeviceProfile saved_;
    std::shared_ptr<LoaderModule> module_;
    std::shared_ptr<pf::Injector> previousInjector_;
    std::shared_ptr<ButtonLog> log_;
    std::shared_ptr<CloseRecorder> closer_ = std::make_shared<CloseRecorder>();
    std::vector<std::string> opened_;
    std::shared_ptr<pf::Window> window_;
    std::shared_ptr<QVMenuTopViewController> menu_;
    std::unique_ptr<pf::TouchSynthesizer> touches_;
};

// The master column's width against the table: nearest view width wins.
TEST_F(QVMenuTopViewControllerTest, ColumnWidthsFollowTheTable) {
    // 2000 lies beyond the widest listed view and gets the same 453 as 1366, so the column does
    // not keep growing. 678 and 700 differ by only 22 points yet give 260 and 270.
    const std::pair<double, double> cases[] = {{1024, 340}, {1366, 453}, {700, 270}, {678, 260}, {768, 293}, {2000, 453}};
    for (const auto& [width, column] : cases)
        EXPECT_DOUBLE_EQ(QVMenuTopViewController::primaryColumnWidthForViewWidth(width), column) << width;
}

// Exit-button insets and the social row's measures by screen height.
TEST_F(QVMenuTopViewControllerTest, MeasuresFollowTheScreenHeight) {
    struct Case {
        double width, height, exitLeft, spacing, insets;
    };
    // The three measures do not change at the same height. Between 667 and 736 the exit inset goes
    // from -7 to -11 and the vertical insets from 15 to 24, while the spacing stays at 25 until
    // the 1024 row. Heights from 1024 up are run as a pad.
    for (const Case& c : {Case{320, 568, -7, 25, 15}, Case{375, 667, -7, 25, 15}, Case{414, 736, -11, 25, 24},
                          Case{768, 1024, -11, 31, 40}, Case{1024, 1366, -11, 31, 40}}) {
        SCOPED_TRACE(c.height);
        pf::DeviceProfile::setCurrent(profileOf(c.width, c.height, c.height >= 1024));
        const pf::EdgeInsets insets = QVMenuTopViewController::backButtonImageInsets();
        EXPECT_DOUBLE_EQ(insets.top, 2);
        EXPECT_DOUBLE_EQ(insets.left, c.exitLeft);
        EXPECT_DOUBLE_EQ(insets.bottom, 0);
        EXPECT_DOUBLE_EQ(insets.right, 0);
        EXPECT_DOUBLE_EQ(QVMenuSocialIconsCell::buttonSpacingForScreen(*pf::Screen::mainScreen()), c.spacing);
        EXPECT_DOUBLE_EQ(QVMenuSocialIconsCell::verticalInsets(), c.insets);
    }
}

// Without configured accounts nothing can open, and a press reports the failure.
TEST_F(QVMenuTopViewControllerTest, SocialAddressesComeFromTheConfiguration) {
    QVMenuSocialIconsItem item;
    EXPECT_EQ(item.facebookWebURL(), "http://www.facebook.example/quarvel");
    EXPECT_EQ(item.instagramAppURL(), "instagram://user?username=quarvel");
    EXPECT_EQ(item.twitterAppURL(), "twitter://user?screen_name=quarvel");
    EXPECT_EQ(item.facebookAppURL(), "") << "no page identifier configured";
    // The item already exists when the accounts are cleared, and its address still turns empty: it
    // reads the configuration at each call, not once when it is made.
    QVSocialAccounts::setOverrideForTesting(QVSocialAccounts{});
    EXPECT_EQ(item.twitterWebURL(), "");
    QVMenuSocialIconsCell cell;
    cell.twitterPressed();
    EXPECT_EQ(log_->buttons, std::vector<std::string>{"QuarvelMenu.Twitter.Fail"});
    EXPECT_TRUE(opened_.empty());
    EXPECT_TRUE(QVMenuRateItem().enabled()) << "the rate row has no target and is enabled";
}

// The road on a phone: one stack, the intro pushed with a back button, the store's page, a social
// button, and exit.
TEST_F(QVMenuTopViewControllerTest, OneColumnOnAPhone) {
    show(profileOf(375, 667, false));
    EXPECT_FALSE(menu_->isExpanded());
    EXPECT_TRUE(menu_->dividerView()->isHidden());
    EXPECT_EQ(menu_->childSplitViewController()->viewControllers().size(), 1u);
    EXPECT_TRUE(menu_->rootController()->navigationItem()->leftBarButtonItem()) << "the exit button";
    EXPECT_EQ(menu_->supportedInterfaceOrientations(),
              unsigned(QVInterfaceOrientationMaskPortrait | QVInterfaceOrientationMaskPortraitUpsideDown));
    screenshot("menu-top-phone");

    auto intro = std::dynamic_pointer_cast<QVMenuNavigationCell>(cellFor("intro"));
    ASSERT_TRUE(intro);
    tap(*intro->buttonView());
    const auto& stack = menu_->splitMasterController()->viewControllers();
    ASSERT_EQ(stack.size(), 2u);
    auto shown = std::dynamic_pointer_cast<QVIntroViewController>(stack.back());
    ASSERT_TRUE(shown);
    // Inside the navigation stack the intro shows neither its own top bar nor its finish button;
    // the navigation item supplies the way back.
    EXPECT_TRUE(shown->isEmbeddedInNavigationController());
    EXPECT_FALSE(shown->topBarView());
    EXPECT_FALSE(shown->finishButton());
    EXPECT_TRUE(shown->navigationItem()->leftBarButtonItem()) << "pushed: a back button";
    EXPECT_EQ(log_->buttons, std::vector<std::string>{"top.intro"});
    shown->backPressed();
    advance(1);
    EXPECT_EQ(menu_->splitMasterController()->viewControllers().size(), 1u);

    auto rate = std::dynamic_pointer_cast<QVMenuNavigationCell>(cellFor("rate"));
    ASSERT_TRUE(rate);
    tap(*rate->buttonView());
    auto page = pf::StoreRatingPrompt::shared()->presentedPage();
    ASSERT_TRUE(page) << "the store's page is up";
    EXPECT_EQ(page->page().name, "Quarvel");
    // The single entry is the one left by the intro row, so the count would rise if the rate row
    // posted an event.
    EXPECT_EQ(log_->buttons.size(), 1u) << "the rate row posts nothing";
    screenshot("menu-top-store");
    tap(*page->closeButton());
    EXPECT_FALSE(pf::StoreRatingPrompt::shared()->presentedPage());
    EXPECT_FALSE(menu_->presentedViewController()) << "closed by its button";

    auto social = std::dynamic_pointer_cast<QVMenuSocialIconsCell>(cellFor("social"));
    ASSERT_TRUE(social);
    tap(*social->facebookButton());
    EXPECT_EQ(opened_, std::vector<std::string>{"http://www.facebook.example/quarvel"});
    // The suffix tells how the press ended: Web here, where the address was opened, and Fail in
    // the test without accounts.
    EXPECT_EQ(log_->buttons.back(), "QuarvelMenu.Facebook.Web");

    // The exit button is the bar item's custom view, and tap() needs a view whose bounds it can
    // convert.
    auto exit = std::dynamic_pointer_cast<pf::View>(menu_->rootController()->navigationItem()->leftBarButtonItem()->customView());
    ASSERT_TRUE(exit);
    tap(*exit);
    // Counted from the start of the test, so this also shows that going back from the intro and
    // closing the store page did not close the menu.
    EXPECT_EQ(closer_->closes, 1);
}

// On a tablet: two columns with the divider; a category row fills the detail column without a
// back button; a split-screen change returns the menu to its root.
TEST_F(QVMenuTopViewControllerTest, TwoColumnsOnATablet) {
    show(profileOf(1024, 768, true));
    ASSERT_TRUE(menu_->isExpanded());
    EXPECT_EQ(menu_->childSplitViewController()->viewControllers().size(), 2u);
    // The 1024-point width gives 340, as in the width table above, and the divider starts where
    // that column ends. The 0.5 tolerance on its position is one pixel at the profile's scale of
    // 2.
    EXPECT_DOUBLE_EQ(menu_->childSplitViewController()->preferredPrimaryColumnWidth(), 340);
    EXPECT_FALSE(menu_->dividerView()->isHidden());
    EXPECT_NEAR(menu_->dividerView()->frame().minX(), 340, 0.5);
    EXPECT_DOUBLE_EQ(menu_->dividerView()->frame().width(), 1);
    EXPECT_EQ(menu_->supportedInterfaceOrientations(), unsigned(QVInterfaceOrientationMaskAll));

    auto intro = std::dynamic_pointer_cast<QVMenuNavigationCell>(cellFor("intro"));
    ASSERT_TRUE(intro);
    tap(*intro->buttonView());
    auto detail = menu_->detailScreens();
    ASSERT_EQ(detail.size(), 1u);
    auto shown = std::dynamic_pointer_cast<QVIntroViewController>(detail.front());
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->navigationItem()->leftBarButtonItem()) << "the detail's root has no back button";
    EXPECT_EQ(menu_->splitMasterController()->viewControllers().size(), 1u);
    screenshot("menu-top-tablet");
    tap(*intro->buttonView());
    ASSERT_EQ(menu_->detailScreens().size(), 1u) << "a category row replaces the detail stack";
    // The test still holds the first intro, so a new controller cannot reuse its address, and
    // different pointers prove a new screen.
    EXPECT_NE(menu_->detailScreens().front(), shown);

    // Holding the old root keeps its address taken in the same way, which makes the later pointer
    // comparison reliable.
    const auto oldRoot = menu_->rootController();
    QVEventBus::post(QVWindowLifecycleEvent::event(QVWindowLifecycleEvent::FrameChanged));
    EXPECT_EQ(menu_->rootController(), oldRoot) << "only a split-screen change rebuilds";
    // The window keeps its size here: the event alone makes the menu replace its root and empty
    // the detail column. Layout and a short advance come before the checks so that the rebuild can
    // settle.
    QVEventBus::post(QVWindowLifecycleEvent::splitScreenModeChangedEvent(QVSplitScreenMode(QVSplitScreenModeFullScreen)));
    window_->layoutIfNeeded();
    advance(0.1);
    EXPECT_NE(menu_->rootController(), oldRoot);
    EXPECT_TRUE(menu_->detailScreens().empty());
    EXPECT_EQ(menu_->splitMasterController()->viewControllers().front(), menu_->rootController());
}
