#include <gtest/gtest.h>

#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/Button.h"
#include "platform/ui/widgets/Label.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {

using pf::Color;
using pf::Rect;

class LabelTest : public qvtest::UITest {
protected:
    void SetUp() override { window->makeKeyAndVisible(); }
    // Draws what waits to be drawn.
    void display() { ASSERT_TRUE(window->renderImage()); }
    std::shared_ptr<pf::Window> window = pf::Window::make();
};

// Setting what a label or button already shows draws nothing and lays nothing out anew; a real
// change does.
TEST_F(LabelTest, SettersThatChangeNothingDoNotInvalidate) {
    auto label = pf::Label::make(Rect::make(10, 10, 200, 30));
    label->setText("Brightness");
    label->setFont(pf::Font::defaultFont(15));
    label->setTextColor(Color::black());
    window->addSubview(label);
    display();
    ASSERT_FALSE(label->layer()->needsDisplay());
    label->setText("Brightness");
    label->setFont(pf::Font::defaultFont(15));
    label->setTextColor(Color::black());
    label->setNumberOfLines(label->numberOfLines());
    label->setTextAlignment(label->textAlignment());
    EXPECT_FALSE(label->layer()->needsDisplay());
    label->setText("Contrast");
    EXPECT_TRUE(label->layer()->needsDisplay());

    auto button = pf::Button::make(pf::ButtonType::System, Rect::make(10, 60, 200, 44));
    button->setTitle("Apply", pf::ControlStateNormal);
    window->addSubview(button);
    window->layoutIfNeeded();
    display();
    ASSERT_FALSE(button->layer()->needsLayout());
    button->setTitle("Apply", pf::ControlStateNormal);
    button->setTitleColor(button->titleColorForState(pf::ControlStateNormal), pf::ControlStateNormal);
    EXPECT_FALSE(button->layer()->needsLayout());
    EXPECT_FALSE(button->titleLabel()->layer()->needsDisplay());
    button->setTitle("Cancel", pf::ControlStateNormal);
    EXPECT_TRUE(button->layer()->needsLayout());
}

}  // namespace
