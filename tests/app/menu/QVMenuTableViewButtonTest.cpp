/*
 * Drives a menu button with synthetic touches to pin down how long its highlight outlives the
 * finger. The fixture puts one button in a window, and the tests alternate touches, runLoop() and
 * advance() to step time, then read the highlight and the pending timer. Both tests start from the
 * default duration of 0.5 seconds.
 */
#include "app/menu/cells/QVMenuTableViewButton.h"

#include <cmath>

#include "MVKit/MVException.h"
#include "app/foundation/utilities/QVTimer.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
namespace QVMenuTableViewButtonTest_ {

class QVMenuTableViewButtonTest : public qvtest::UITest {
protected:
    void SetUp() override {
        window->makeKeyAndVisible();
        window->setRootView(root);
        // The frame spans x 40 to 160 and y 100 to 144, so the touches at (100, 122) land on its
        // centre.
        button->setFrame(pf::Rect::make(40, 100, 120, 44));
        root->addSubview(button);
        window->layoutIfNeeded();
    }
    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<pf::View> root = pf::View::make();
    std::shared_ptr<QVMenuTableViewButton> button = QVMenuTableViewButton::make();
    pf::TouchSynthesizer touches{window};
};

TEST_F(QVMenuTableViewButtonTest, AQuickTapStaysHighlightedForTheDurationAfterTheTouch) {
    int taps = 0;
    button->addAction([&](pf::Control&, pf::Event*) { ++taps; }, pf::ControlEventTouchUpInside);
    EXPECT_EQ(button->highlightingDuration(), 0.5);
    // Down and up within one turn: the highlight still shows once the queue runs.
    touches.tap({100, 122});
    EXPECT_EQ(taps, 1);
    runLoop();
    EXPECT_TRUE(button->isHighlighted());
    ASSERT_TRUE(button->timer());
    advance(0.45);
    EXPECT_TRUE(button->isHighlighted());
    advance(0.1);
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_FALSE(button->timer());

    // A new touch stops the wait of the one before.
    touches.tap({100, 122});
    runLoop();
    advance(0.3);
    touches.touchDown(1, {100, 122});
    runLoop();
    EXPECT_FALSE(button->timer()) << "the first tap's wait ended with the new touch";
    // By now 0.3 + 0.3 = 0.6 seconds have passed since the second tap, more than its 0.5, so a
    // timer left running would have cleared the highlight under the finger.
    advance(0.3);
    EXPECT_TRUE(button->isHighlighted());
    touches.touchUp(1);
    runLoop();
    ASSERT_TRUE(button->timer());
    EXPECT_DOUBLE_EQ(button->timer()->timeInterval(), 0.5);
}

TEST_F(QVMenuTableViewButtonTest, DurationMustNotBeNegativeAndZeroEndsOnTheNextTimerTurn) {
    EXPECT_THROW(button->setHighlightingDuration(-0.1), MVInvalidArgumentException);
    EXPECT_EQ(button->highlightingDuration(), 0.5);
    // NaN compares false with every number, so a plain check for values below zero would let it
    // through.
    EXPECT_THROW(button->setHighlightingDuration(std::nan("")), MVInvalidArgumentException);
    button->setHighlightingDuration(0);
    touches.tap({100, 122});
    runLoop();
    advance(0.01);
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_FALSE(button->timer());
}

}  // namespace QVMenuTableViewButtonTest_
}  // namespace
