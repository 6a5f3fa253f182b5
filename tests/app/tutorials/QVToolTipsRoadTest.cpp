// The road a user walks with tool tips in the launched application, driven by synthetic touches
// on a fresh store in an offscreen window: a drag on Clarity's photo brings the compare tip, its
// dismiss button hides it, a restart finds it spent, a reset brings it back, and with tool tips
// switched off nothing shows while the common hide signal stays armed. The reset and the switch
// are made on the tool tip settings of the running application (the settings tree's member).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/feature/model/QVFeatureClasses.h"
#include "app/features/tone/QVClarityViewController.h"
#include "app/features/tone/QVToneFeatureClasses.h"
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
    // A finger drags across the photo, in steps of a frame, for `points` to the right.
    void dragOnPhoto(QVClarityViewController& screen, double points) {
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
        wait(0.3);
    }
    std::shared_ptr<QVToolTipsSettings> settings() const {
        return pf::Injector::defaultInjector()->get<QVToolTipsSettings>();
    }

    std::unique_ptr<pf::TouchSynthesizer> touches;
    std::shared_ptr<TipEvents> events;
};

// Disabled: the synthetic drag does not reach Clarity's value-adjust pan yet (no raw value events are
// posted, so no tip shows); the steps after it are unverified.
TEST_F(QVToolTipsRoadTest, DISABLED_TheCompareTipShowsOnceComesBackAfterAResetAndStaysAwayWhenSwitchedOff) {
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
    const pf::Rect button = tip->dismissButton()->convertRectToView(tip->dismissButton()->bounds(), nullptr);
    touches->tap({button.midX(), button.midY()});
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return events->contains("hidden Dismissed"); }, kSettleSeconds))
        << ::testing::PrintToString(events->log);
    EXPECT_EQ(events->log, (std::vector<std::string>{"button Tooltip.Dismiss", "hidden Dismissed"}));
    EXPECT_FALSE(clarity->toolTipsBehavior()->tipView());
    clarity.reset();
    tip.reset();

    // 3. After a restart the same drag finds the tip spent (it shows once).
    start();
    clarity = openClarity();
    ASSERT_TRUE(clarity);
    dragOnPhoto(*clarity, 260);
    wait(0.5);
    EXPECT_FALSE(events->contains("shown Clarity.Compare")) << ::testing::PrintToString(events->log);
    clarity.reset();

    // 4. Reset the tips, and Clarity's tip shows again.
    QVToolTipsSettings::resetAllToolTips(*pf::Injector::defaultInjector()->get<QVStorageManager>());
    start();
    clarity = openClarity();
    ASSERT_TRUE(clarity);
    dragOnPhoto(*clarity, 260);
    EXPECT_TRUE(pf::RunLoop::main()->runUntil([&] { return events->contains("shown Clarity.Compare"); }, kSettleSeconds))
        << ::testing::PrintToString(events->log);
    clarity.reset();

    // 5. Tool tips switched off (the switch persists with the settings): after a reset and a
    // restart, nothing shows, and the common hide signal is armed all the same.
    settings()->setDisabled(true);
    QVToolTipsSettings::resetAllToolTips(*pf::Injector::defaultInjector()->get<QVStorageManager>());
    start();
    ASSERT_TRUE(settings()->disabled()) << "the switch is stored with the settings";
    clarity = openClarity();
    ASSERT_TRUE(clarity);
    dragOnPhoto(*clarity, 260);
    wait(0.5);
    EXPECT_TRUE(events->log.empty() || !events->contains("shown Clarity.Compare")) << ::testing::PrintToString(events->log);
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
