/*
 * Drives a QVSwitch placed in a window and checks its look, its animations, its touch handling and
 * its rendered pixels. The fixture puts the switch at a known spot, counts its value-changed
 * events and supplies synthetic touches. Tests read either the values set on the layers or those
 * of the presentation layer, which follow a running animation as advance() moves time on. Changes
 * made by code must leave the event count alone.
 */
#include "app/controls/QVSwitch.h"

#include <gtest/gtest.h>

#include <memory>

#include "MVKit/MVException.h"
#include "app/foundation/appearance/QVPalette.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
namespace switch_tests {

constexpr double kX = 100, kY = 200;

class QVSwitchTest : public qvtest::UITest {
protected:
    // The window is shown and the switch laid out before a test body runs, so positions are
    // already the resting ones: the thumb starts at x 12.5, its off end.
    void SetUp() override {
        window->makeKeyAndVisible();
        control = QVSwitch::make(pf::Rect::make(kX, kY, QVSwitch::kWidth, QVSwitch::kHeight));
        window->addSubview(control);
        control->addAction([this](pf::Control&, pf::Event*) { ++changes; }, pf::ControlEventValueChanged);
        control->layoutIfNeeded();
        runLoop();
    }
    void TearDown() override {
        control->removeFromSuperview();
        UITest::TearDown();
    }
    double thumbX() const { return control->thumbView()->layer()->presentationLayer()->position().x; }
    pf::Color borderShown() const { return control->boundaryView()->layer()->presentationLayer()->borderColor(); }
    pf::Point center() const { return {kX + QVSwitch::kWidth / 2, kY + QVSwitch::kHeight / 2}; }

    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<QVSwitch> control;
    // Built from window, so it must stay declared after it: members are initialised in declaration
    // order.
    pf::TouchSynthesizer touches{window};
    int changes = 0;
};

TEST_F(QVSwitchTest, ItStartsOffWithTheMenuColoursAndKeepsItsSize) {
    EXPECT_FALSE(control->isOn());
    EXPECT_EQ(control->onColor(), qv_quarvelMenuSwitchOnColor());
    EXPECT_EQ(control->offColor(), qv_inactiveColor());
    EXPECT_EQ(control->currentColor(), control->offColor());
    EXPECT_EQ(control->intrinsicContentSize(), (pf::Size{46, 25}));
    EXPECT_EQ(control->thumbView()->center().x, 12.5);
    EXPECT_EQ(control->boundaryView()->layer()->cornerRadius(), 12.5);
    EXPECT_EQ(control->boundaryView()->layer()->borderWidth(), 1);
    EXPECT_EQ(control->thumbView()->layer()->cornerRadius(), 9.5);

    // A constraint below the required priority does not stretch the switch.
    auto holder = pf::View::make(pf::Rect::make(0, 0, 300, 300));
    auto constrained = QVSwitch::make();
    holder->addSubview(constrained);
    ASSERT_TRUE(constrained->setTranslatesAutoresizingMaskIntoConstraints(false).ok());
    auto wide = constrained->widthAnchor().constraintEqualToConstant(200);
    ASSERT_TRUE(wide->setPriority(999).ok());
    ASSERT_TRUE(pf::LayoutConstraint::activate({wide, constrained->leftAnchor().constraintEqualTo(holder->leftAnchor()),
                                                constrained->topAnchor().constraintEqualTo(holder->topAnchor())})
                    .ok());
    holder->layoutIfNeeded();
    EXPECT_EQ(constrained->frame().size, (pf::Size{46, 25}));
}

TEST_F(QVSwitchTest, CodeChangesSendNoEventsAndAnimateOnlyWhenAsked) {
    control->setOn(false);
    EXPECT_TRUE(control->boundaryView()->layer()->animationKeys().empty()) << "the same value changes nothing";
    EXPECT_TRUE(control->thumbView()->layer()->animationKeys().empty());

    control->setOn(true, true);
    EXPECT_EQ(control->boundaryView()->layer()->animationKeys(), std::vector<std::string>{"color"});
    // Half of the 0.25 s slide: the thumb must have left 12.5 and not yet reached 33.5, with 3
    // points of margin at each end, so it lies between 15.5 and 30.5.
    advance(0.125);
    EXPECT_GT(thumbX(), 12.5 + 3);
    EXPECT_LT(thumbX(), 33.5 - 3) << "the thumb slides over 0.25 s";
    const pf::Color midway = borderShown();
    EXPECT_NE(midway, control->onColor());
    EXPECT_NE(midway, control->offColor());
    // 0.125 + 0.2 = 0.325 s in total, past the end of the slide, so the drawn values must equal
    // the final ones exactly.
    advance(0.2);
    EXPECT_EQ(thumbX(), 33.5);
    EXPECT_EQ(borderShown(), control->onColor());
    EXPECT_EQ(control->thumbView()->backgroundColor(), control->onColor());

    // Without animation the two parts update at different moments: the colours inside setOn, the
    // thumb's position only in layoutIfNeeded. Code that reads the position straight after
    // setOn(false) still gets 33.5.
    control->setOn(false);
    EXPECT_EQ(control->thumbView()->backgroundColor(), control->offColor()) << "recoloured at once";
    EXPECT_EQ(control->boundaryView()->layer()->borderColor(), control->offColor());
    EXPECT_EQ(control->thumbView()->center().x, 33.5) << "moved at the next layout pass";
    control->layoutIfNeeded();
    EXPECT_EQ(control->thumbView()->center().x, 12.5);
    EXPECT_TRUE(control->thumbView()->layer()->animationKeys().empty());
    EXPECT_EQ(changes, 0);
    EXPECT_THROW(control->setBoundaryViewBorderColor(pf::Color::white(), -1), MVInvalidArgumentException);
}

TEST_F(QVSwitchTest, ATouchTogglesOnceWhenItLiftsOrLeavesAndACancelChangesNothing) {
    touches.tap(center());
    EXPECT_TRUE(control->isOn());
    EXPECT_EQ(changes, 1);
    advance(0.3);

    touches.touchDown(1, center());
    // With a width of 46 the centre is at x 123 and the right edge at 146: this move reaches 133,
    // still inside, and the next one 163, outside.
    touches.touchMove(1, {center().x + 10, center().y});
    EXPECT_EQ(changes, 1);
    touches.touchMove(1, {center().x + 40, center().y});
    EXPECT_FALSE(control->isOn()) << "toggled when the finger left";
    EXPECT_EQ(changes, 2);
    // Coming back and lifting inside must not toggle a second time, since this touch has already
    // had its effect.
    touches.touchMove(1, center());
    touches.touchUp(1);
    EXPECT_FALSE(control->isOn());
    EXPECT_EQ(changes, 2);
    advance(0.3);

    touches.touchDown(1, center());
    touches.cancel(1);
    EXPECT_FALSE(control->isOn());
    EXPECT_EQ(changes, 2);
}

TEST_F(QVSwitchTest, ColourChangesShowAtOnceOnlyForTheCurrentState) {
    control->setOn(true);
    control->layoutIfNeeded();
    const pf::Color red = pf::Color::rgba(1, 0, 0);
    control->setOnColor(red);
    EXPECT_EQ(control->thumbView()->backgroundColor(), red);
    EXPECT_EQ(control->boundaryView()->layer()->borderColor(), red);
    EXPECT_TRUE(control->boundaryView()->layer()->animationKeys().empty());
    control->setOffColor(pf::Color::rgba(0, 1, 0));
    EXPECT_EQ(control->thumbView()->backgroundColor(), red);

    control->layoutIfNeeded();
    auto image = window->renderImage();
    ASSERT_TRUE(image.ok());
    qvtest::saveScreenshot((*image)->mat(), "switch-on");
    // Switch positions are in points and the image is in pixels. At a scale of 2, the thumb centre
    // (133.5, 212.5) is read at pixel (267, 425).
    const double s = (*image)->scale();
    // The thumb at the right end, red; the left end shows the dark window through the outline.
    const cv::Vec4b right = qvtest::pixel(**image, int((kX + 33.5) * s), int((kY + 12.5) * s));
    const cv::Vec4b left = qvtest::pixel(**image, int((kX + 12.5) * s), int((kY + 12.5) * s));
    EXPECT_LE(qvtest::channelDistance(right, cv::Vec4b{255, 0, 0, 255}), 8);
    // 12.5 is where the thumb rests when off; a pixel far from red there shows that the thumb has
    // moved and that the switch is not simply filled with its colour.
    EXPECT_GT(qvtest::channelDistance(left, cv::Vec4b{255, 0, 0, 255}), 100);
}

}  // namespace switch_tests
}  // namespace
