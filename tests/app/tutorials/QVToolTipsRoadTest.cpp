// The road a user walks with tool tips in the launched application, driven by synthetic touches
// on a fresh store in an offscreen window: a drag on Clarity's photo brings the compare tip, its
// dismiss button hides it, a restart finds it spent, a reset brings it back, and with tool tips
// switched off nothing shows while the common hide signal stays armed. The reset and the switch
// are the settings screen's rows, reached from the product menu as a user reaches them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/feature/model/QVFeatureClasses.h"
#include "app/features/tone/QVClarityViewController.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/feature/model/QVFeature.h"
#include "app/toolbars/bars/QVCategoryBarView.h"
#include "app/toolbars/bars/QVFeatureTopBarView.h"
#include "app/toolbars/controller/QVToolbarsViewController.h"
#include "app/toolbars/selector/QVSelectorView.h"
#include "app/toolbars/selector/QVSelectorViewSelection.h"
#include "app/menu/cells/QVMenuCell.h"
#include "app/menu/cells/QVMenuSwitchCell.h"
#include "app/menu/model/QVMenuSettingsModel.h"
#include "app/menu/screen/QVMenuDataSource.h"
#include "app/menu/screen/QVMenuViewController.h"
#include "app/menu/top/QVMenuTopViewController.h"
#include "app/controls/QVSwitch.h"
#include "platform/ui/containers/NavigationController.h"
#include "platform/ui/containers/TableView.h"
#include "platform/ui/widgets/Button.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/events/QVScreenEvent.h"
#include "app/foundation/events/QVVisibilityChangedEvent.h"
#include "app/shell/root/QVWindow.h"
#include "app/storage/database/QVStorageManager.h"
#include "app/tutorials/QVToolTipsBehavior.h"
#include "app/tutorials/QVToolTipsSettings.h"
#include "MVEngine/view/MVView.h"
#include "tests/support/RoadTestSupport.h"

namespace {
namespace QVToolTipsRoadTest_ {

constexpr double kSettleSeconds = 60;
// How long a tap is given before the road looks at what it did.
constexpr double kTapPause = 0.3;
constexpr long kImageSection = 1;  // the features pane's Adjust, Clarity, Target
constexpr long kClarityRow = 1;

// The tool tip and button events, in order.
class TipEvents : public pf::Object {
    PF_CLASS(TipEvents, pf::Object)
public:
    void record(const std::shared_ptr<pf::Object>& event) {
        if (auto v = std::dynamic_pointer_cast<QVVisibilityChangedEvent>(event)) {
            if (v->item() == QVVisibilityChangedEvent::ToolTip)
                log.push_back(std::string(v->state() == QVVisibilityChangedEvent::Shown ? "shown " : "hidden ") +
                              v->key().value_or(""));
        } else if (auto b = std::dynamic_pointer_cast<QVButtonPressedEvent>(event)) {
            if (b->keyPath().rfind("Tooltip.", 0) == 0) log.push_back("button " + b->keyPath());
        }
    }
    bool contains(const std::string& entry) const { return std::find(log.begin(), log.end(), entry) != log.end(); }
    std::vector<std::string> log;
};

class QVToolTipsRoadTest : public qvtest::ApplicationRoadTest {
protected:
    void SetUp() override {
        QVFeatureRegisterClasses();
        QVToneFeaturesRegisterClasses();
        qvtest::ApplicationRoadTest::SetUp();
        showsToolTips = true;
    }
    void TearDown() override {
        touches.reset();
        qvtest::ApplicationRoadTest::TearDown();
    }
    void start() {
        touches.reset();
        quit();
        launch();
        ASSERT_TRUE(delegate);
        touches = std::make_unique<pf::TouchSynthesizer>(delegate->window());
        events = std::make_shared<TipEvents>();
        for (const pf::Class* cls : {&QVVisibilityChangedEvent::staticClass(), &QVButtonPressedEvent::staticClass()})
            QVEventBus::instance()->observeClass(cls, events, "record:", &TipEvents::record);
    }
    std::shared_ptr<QVClarityViewController> openClarity() {
        return openFeatureRow<QVClarityViewController>(*touches, kImageSection, kClarityRow, kSettleSeconds);
    }
    static bool waitFor(const std::function<bool()>& condition) {
        return pf::RunLoop::main()->runUntil(condition, kSettleSeconds);
    }
    // Clarity opens on its presets, where a drag on the photo adjusts nothing: the user first
    // taps the Adjust category and its Clarity item.
    // A finger taps the middle of the view once the screen is at rest and the view is what a
    // finger there would touch.
    void tap(const pf::View& view) {
        ASSERT_TRUE(qvtest::waitUntilTakesTheFinger(view, std::nullopt, kSettleSeconds)) << "the view takes the finger";
        qvtest::tapView(*touches, view, std::nullopt, 0);
    }
    void chooseClarityValue(QVClarityViewController& screen) {
        auto& toolbars = *screen.toolbarsViewController();
        auto adjust = std::dynamic_pointer_cast<QVFeatureItemCollection>(screen.model()->itemForKeyPath("Adjust"));
        ASSERT_TRUE(adjust);
        // The category bar's subviews are its buttons, in the order of its categories.
        auto& bar = *toolbars.categoryBar();
        const auto at = std::find(bar.categories().begin(), bar.categories().end(), adjust);
        ASSERT_NE(at, bar.categories().end());
        const auto index = static_cast<std::size_t>(at - bar.categories().begin());
        ASSERT_LT(index, bar.subviews().size());
        tap(*bar.subviews()[index]);
        ASSERT_TRUE(waitFor([&] { return toolbars.selectedCategoryBar() == toolbars.barForKey("Adjust") && qvtest::screenStill(); }))
            << "the Adjust category opens its bar";
        auto adjustBar = toolbars.barForKey("Adjust");
        auto path = qv_indexPathForItem(*adjustBar, screen.model()->itemForKeyPath("Adjust.Clarity"));
        ASSERT_TRUE(path);
        auto cell = adjustBar->cellForItemAtIndexPath(*path);
        ASSERT_TRUE(cell);
        tap(*cell);
        ASSERT_TRUE(waitFor([&] { return screen.itemAffectedByValueAdjust() != nullptr && qvtest::screenStill(); }))
            << "choosing Clarity's value lets a drag on the photo adjust it";
    }
    // A finger drags across the photo, in steps of a frame, for `points` to the right.
    void dragOnPhoto(QVClarityViewController& screen, double points) {
        chooseClarityValue(screen);
        const pf::Rect canvas = screen.mvView()->convertRectToView(screen.mvView()->bounds(), nullptr);
        pf::Point at{canvas.minX() + canvas.size.width * 0.2, canvas.midY()};
        touches->touchDown(1, at);
        wait(0.05);
        for (double moved = 0; moved < points; moved += 15) {
            at.x += 15;
            touches->touchMove(1, at);
            wait(1.0 / 60);
        }
        touches->touchUp(1);
        EXPECT_TRUE(qvtest::waitForStillScreen(kSettleSeconds)) << "the screen comes to rest after the drag";
    }
    // Accepts the screen from its top bar and waits for the main screen to be back and still.
    void accept(QVClarityViewController& screen) {
        tap(*screen.topBar()->acceptButton());
        ASSERT_TRUE(waitFor([&] { return !main()->featureViewController() && qvtest::screenStill(); })) << "Clarity is accepted";
    }
    std::shared_ptr<QVMenuTopViewController> menu() const {
        return std::dynamic_pointer_cast<QVMenuTopViewController>(delegate->rootViewController()->topPresentedViewController());
    }
    std::shared_ptr<QVMenuViewController> topMenuScreen() const {
        auto top = menu();
        if (!top) return nullptr;
        auto detail = top->detailScreens();
        if (!detail.empty()) return std::dynamic_pointer_cast<QVMenuViewController>(detail.back());
        return std::dynamic_pointer_cast<QVMenuViewController>(top->splitMasterController()->topViewController());
    }
    // The row of an item of a menu screen, scrolled into view.
    std::shared_ptr<QVMenuCell> rowOf(QVMenuViewController& screen, const std::string& key) {
        auto item = screen.model()->itemWithKey(key);
        if (!item) return nullptr;
        auto path = screen.dataSource()->indexPathForItem(*item);
        if (!path) return nullptr;
        screen.tableView()->scrollToRow(*path, pf::TableViewScrollPosition::Middle, false);
        screen.tableView()->layoutIfNeeded();
        EXPECT_TRUE(qvtest::waitForStillScreen(kSettleSeconds));
        return std::dynamic_pointer_cast<QVMenuCell>(screen.tableView()->cellForRowAtIndexPath(*path));
    }
    // The product button's menu, then its settings row.
    std::shared_ptr<QVMenuViewController> openSettings() {
        EXPECT_TRUE(waitFor(qvtest::screenStill)) << "the main screen comes to rest";
        const pf::Status opened = QVHeadlessRun::openProductMenu(*delegate, kSettleSeconds);
        EXPECT_TRUE(opened.ok()) << opened.error().debugDescription();
        auto top = menu();
        if (!top) return nullptr;
        auto row = rowOf(*top->rootController(), "settings");
        EXPECT_TRUE(row) << "the product menu has its settings row";
        if (!row) return nullptr;
        tap(*row);
        std::shared_ptr<QVMenuViewController> screen;
        EXPECT_TRUE(waitFor([&] {
            screen = topMenuScreen();
            return screen && std::dynamic_pointer_cast<QVMenuSettingsModel>(screen->model()) && qvtest::screenStill();
        })) << "the settings row opens the settings screen";
        return screen;
    }
    void closeMenu() {
        menu()->exitPressed();
        ASSERT_TRUE(waitFor([&] { return !menu() && qvtest::screenStill(); }));
    }
    std::shared_ptr<QVToolTipsSettings> settings() const {
        return pf::Injector::defaultInjector()->get<QVToolTipsSettings>();
    }

    std::unique_ptr<pf::TouchSynthesizer> touches;
    std::shared_ptr<TipEvents> events;
};

TEST_F(QVToolTipsRoadTest, TheCompareTipShowsOnceComesBackAfterAResetAndStaysAwayWhenSwitchedOff) {
    start();
    // 1. A drag past half the photo's width brings the compare tip, fading in.
    auto clarity = openClarity();
    ASSERT_TRUE(clarity);
    ASSERT_TRUE(clarity->toolTipsBehavior());
    dragOnPhoto(*clarity, 260);
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return events->contains("shown Clarity.Compare"); }, kSettleSeconds))
        << "log: " << ::testing::PrintToString(events->log);
    auto tip = clarity->toolTipsBehavior()->tipView();
    ASSERT_TRUE(tip);
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return tip->alpha() >= 1; }, kSettleSeconds)) << "fades in";

    // 2. The dismiss button: its event, then the hidden event with "Dismissed".
    events->log.clear();
    qvtest::tapView(*touches, *tip->dismissButton(), std::nullopt, 0);
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return events->contains("hidden Dismissed"); }, kSettleSeconds))
        << ::testing::PrintToString(events->log);
    EXPECT_EQ(events->log, (std::vector<std::string>{"button Tooltip.Dismiss", "hidden Dismissed"}));
    EXPECT_FALSE(clarity->toolTipsBehavior()->tipView());
    tip.reset();
    accept(*clarity);
    clarity.reset();

    // 3. After a restart the same drag finds the tip spent (it shows once).
    start();
    clarity = openClarity();
    ASSERT_TRUE(clarity);
    dragOnPhoto(*clarity, 260);
    wait(0.5);  // a tip that must not show is given the time it would take to come
    EXPECT_FALSE(events->contains("shown Clarity.Compare")) << ::testing::PrintToString(events->log);
    accept(*clarity);
    clarity.reset();

    // 4. The settings screen's reset row, and Clarity's tip shows again.
    {
        auto screen = openSettings();
        ASSERT_TRUE(screen);
        auto reset = rowOf(*screen, "resetToolTips");
        ASSERT_TRUE(reset);
        tap(*reset);
        ASSERT_TRUE(qvtest::waitForStillScreen(kSettleSeconds));
        closeMenu();
    }
    clarity = openClarity();
    ASSERT_TRUE(clarity);
    dragOnPhoto(*clarity, 260);
    EXPECT_TRUE(waitFor([&] { return events->contains("shown Clarity.Compare"); })) << ::testing::PrintToString(events->log);
    accept(*clarity);
    clarity.reset();

    // 5. Tool tips switched off with the settings screen's switch, and reset again: after a restart
    // (the switch persists with the settings) nothing shows, and the common hide signal is armed.
    {
        auto screen = openSettings();
        ASSERT_TRUE(screen);
        auto row = std::dynamic_pointer_cast<QVMenuSwitchCell>(rowOf(*screen, "toolTipsDisabled"));
        ASSERT_TRUE(row);
        tap(*row->valueSwitch());
        EXPECT_TRUE(waitFor([&] { return settings()->disabled(); })) << "a tap on the switch hides the tool tips";
        EXPECT_TRUE(settings()->disabled()) << "a tap on the switch hides the tool tips";
        auto reset = rowOf(*screen, "resetToolTips");
        ASSERT_TRUE(reset);
        tap(*reset);
        ASSERT_TRUE(qvtest::waitForStillScreen(kSettleSeconds));
        closeMenu();
    }
    start();
    ASSERT_TRUE(settings()->disabled()) << "the switch is stored with the settings";
    events->log.clear();
    clarity = openClarity();
    ASSERT_TRUE(clarity);
    dragOnPhoto(*clarity, 260);
    wait(0.5);  // a tip that must not show is given the time it would take to come
    EXPECT_FALSE(events->contains("shown Clarity.Compare")) << ::testing::PrintToString(events->log);
    auto behavior = clarity->toolTipsBehavior();
    EXPECT_TRUE(behavior->tips().empty());
    ASSERT_TRUE(behavior->commons() && behavior->commons()->hideSignal());
    std::size_t armed = 0;
    for (const auto& o : QVEventBus::instance()->observersOfClass(QVScreenEvent::staticClass()))
        if (o.isAlive() && o.targetAddress == behavior->commons()->hideSignal().get()) ++armed;
    EXPECT_EQ(armed, 1u);
}

}  // namespace QVToolTipsRoadTest_
}  // namespace
