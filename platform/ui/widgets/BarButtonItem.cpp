/*
 * Makes bar items through factories that fix each item's kind, and builds a button for a titled
 * item when view() is first called. The item's own fields are what counts: setters store the
 * value, then refreshButton copies the fields onto the button if there is one, so values set
 * before the first view() call still reach it. A tap comes back through the button's
 * touch-up-inside action to perform().
 */
#include "platform/ui/widgets/BarButtonItem.h"

#include "platform/ui/widgets/Button.h"
#include "platform/ui/widgets/Label.h"

namespace pf {

namespace {
const Color kDefaultTint = Color::rgba(0, 0.478, 1);
}  // namespace

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(std::shared_ptr<View> view) {
    std::shared_ptr<BarButtonItem> item(new BarButtonItem(Kind::CustomView));
    item->customView_ = std::move(view);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(std::string title, BarButtonItemStyle style, Action action) {
    std::shared_ptr<BarButtonItem> item(new BarButtonItem(Kind::Title));
    item->title_ = std::move(title);
    item->style_ = style;
    item->action_ = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::flexibleSpace() {
    return std::shared_ptr<BarButtonItem>(new BarButtonItem(Kind::FlexibleSpace));
}

std::shared_ptr<BarButtonItem> BarButtonItem::fixedSpace(double width) {
    std::shared_ptr<BarButtonItem> item(new BarButtonItem(Kind::FixedSpace));
    item->width_ = width;
    return item;
}

void BarButtonItem::setTitle(std::string title) {
    title_ = std::move(title);
    refreshButton();
}

void BarButtonItem::setEnabled(bool enabled) {
    enabled_ = enabled;
    // A custom view follows the flag only if it is a Control; other views stay as they are.
    // Without a custom view the cast gives null and is skipped.
    if (auto* control = dynamic_cast<Control*>(customView_.get())) control->setEnabled(enabled);
    refreshButton();
}

void BarButtonItem::setTintColor(std::optional<Color> color) {
    tint_ = color;
    refreshButton();
}

std::shared_ptr<View> BarButtonItem::view() {
    if (kind_ == Kind::CustomView) return customView_;
    if (kind_ != Kind::Title) return nullptr;
    if (!button_) {
        auto button = Button::make(ButtonType::Custom);
        // The item owns the button and the button owns this closure, so a strong capture would
        // keep both alive for good. Once the item is gone, a tap does nothing.
        std::weak_ptr<BarButtonItem> weak = std::static_pointer_cast<BarButtonItem>(shared_from_this());
        button->addAction(
            [weak](Control&, Event*) {
                if (auto item = weak.lock()) item->perform();
            },
            ControlEventTouchUpInside);
        button_ = button;
        refreshButton();
    }
    return button_;
}

void BarButtonItem::refreshButton() {
    auto* button = dynamic_cast<Button*>(button_.get());
    if (!button) return;
    button->setTitle(title_, ControlStateNormal);
    button->setTitleColor(tint_.value_or(kDefaultTint), ControlStateNormal);
    button->setTitleColor(Color::grey(0.6), ControlStateDisabled);
    button->titleLabel()->setFont(style_ == BarButtonItemStyle::Done ? Font::withName("DejaVuSans-Bold", 17)
                                                                     : Font::defaultFont(17));
    button->setEnabled(enabled_);
    // Comes last because the title and font set above decide the fitted size.
    button->sizeToFit();
}

void BarButtonItem::perform() {
    if (enabled_ && action_) action_(*this);
}

}  // namespace pf
