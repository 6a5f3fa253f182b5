/*
 * Draws a navigation bar from two items, the top one and the one below it. Setters and the top
 * item's change observer lead to refresh, which takes the item views out, chooses again what
 * belongs in the bar and asks for layout; layoutSubviews then only places what refresh added.
 * Whether the back button shows is not stored but read from its superview.
 */
#include "platform/ui/containers/NavigationBar.h"

#include <algorithm>

#include "platform/ui/widgets/Button.h"
#include "platform/ui/widgets/Label.h"

namespace pf {

std::shared_ptr<NavigationBar> NavigationBar::make() {
    return std::make_shared<NavigationBar>();
}

NavigationBar::NavigationBar() : View(Rect::make(0, 0, 320, Height)) {
    titleLabel_ = Label::make();
    titleLabel_->setFont(Font::withName("DejaVuSans-Bold", 17));
    titleLabel_->setTextAlignment(TextAlignment::Center);
    addSubview(titleLabel_);
    hairline_ = View::make();
    hairline_->setBackgroundColor(Color::grey(0, 0.3));
    addSubview(hairline_);
    // Created once but not added here; refresh adds it when there is an item to go back to. The
    // handler looks up backAction_ at each press, so the action may be set or replaced later.
    back_ = Button::make(ButtonType::Custom);
    back_->addAction(
        [this](Control&, Event*) {
            if (backAction_) backAction_();
        },
        ControlEventTouchUpInside);
    refresh();
}

std::shared_ptr<Button> NavigationBar::backButton() const {
    return back_->superview().get() == this ? back_ : nullptr;
}

void NavigationBar::showItems(std::shared_ptr<NavigationItem> top, std::shared_ptr<NavigationItem> below) {
    // The old top must stop calling refresh before it is replaced. When the same item is passed
    // again, its observer is cleared here and set anew below.
    if (top_) top_->setChangeObserver(nullptr);
    top_ = std::move(top);
    below_ = std::move(below);
    if (top_) top_->setChangeObserver([this] { refresh(); });
    refresh();
}

void NavigationBar::setBarTintColor(std::optional<Color> color) {
    barTint_ = color;
    refresh();
}

void NavigationBar::setTintColor(const Color& color) {
    tint_ = color;
    refresh();
}

void NavigationBar::setTranslucent(bool translucent) {
    translucent_ = translucent;
    refresh();
}

void NavigationBar::setTitleTextAttributes(const Font& font, const Color& color) {
    titleLabel_->setFont(font);
    titleLabel_->setTextColor(color);
    // Layout is enough here: refresh rewrites the label's text and visibility but not its font or
    // colour.
    setNeedsLayout();
}

void NavigationBar::setShadowImage(std::shared_ptr<Image> image) {
    shadowImage_ = std::move(image);
    refresh();
}

void NavigationBar::refresh() {
    Color bar = barTint_.value_or(Color::grey(0.97));
    // A cap, not a fixed value: an alpha of 1 becomes 0.94, while a tint with alpha 0.5 keeps it.
    if (translucent_) bar.alpha = std::min(bar.alpha, 0.94);
    setBackgroundColor(bar);
    // Without any shadow image the hairline stays; only an image with a zero side hides it.
    hairline_->setHidden(shadowImage_ && (shadowImage_->pixelWidth() == 0 || shadowImage_->pixelHeight() == 0));
    // A view that has meanwhile moved to another parent is left there, hence the superview check.
    for (auto& v : itemViews_)
        if (v->superview().get() == this) v->removeFromSuperview();
    itemViews_.clear();
    back_->removeFromSuperview();
    if (auto tv = top_ ? top_->titleView() : nullptr; tv && tv->superview().get() == this) tv->removeFromSuperview();
    titleLabel_->setText(top_ ? top_->title() : "");
    titleLabel_->setHidden(top_ && top_->titleView());
    if (top_ && top_->titleView()) {
        addSubview(top_->titleView());
        itemViews_.push_back(top_->titleView());
    }
    // A left item takes the back button's place even when its view is null.
    if (top_ && top_->leftBarButtonItem()) {
        if (auto v = top_->leftBarButtonItem()->view()) {
            addSubview(v);
            itemViews_.push_back(v);
        }
    } else if (top_ && below_ && !top_->hidesBackButton()) {
        // The back title wins, then the title of the item below, then "Back".
        back_->setTitle("\u2039 " + below_->backTitle().value_or(below_->title().empty() ? "Back" : below_->title()),
                        ControlStateNormal);
        back_->setTitleColor(tint_, ControlStateNormal);
        back_->sizeToFit();
        addSubview(back_);
    }
    if (top_)
        for (const auto& item : top_->rightBarButtonItems()) {
            if (item->kind() == BarButtonItem::Kind::Title && !item->tintColor()) item->setTintColor(tint_);
            if (auto v = item->view()) {
                addSubview(v);
                itemViews_.push_back(v);
            }
        }
    setNeedsLayout();
}

void NavigationBar::layoutSubviews() {
    const Rect b = bounds();
    // Lies just under the bar's bounds, from y 44 to 44.5 at the standard height.
    hairline_->setFrame(Rect::make(0, b.height(), b.width(), 0.5));
    auto sizeOf = [](const std::shared_ptr<View>& v) {
        Size s = v->bounds().size;
        // A view that has no size yet is measured with practically unlimited room.
        if (s.width <= 0 || s.height <= 0) s = v->sizeThatFits({1e6, 1e6});
        return s;
    };
    double left = Margin, right = b.width() - Margin;
    auto placeLeft = [&](const std::shared_ptr<View>& v) {
        const Size s = sizeOf(v);
        v->setFrame(Rect::make(left, (b.height() - s.height) / 2, s.width, s.height));
        left += s.width + Margin;
    };
    if (backButton()) placeLeft(back_);
    if (top_ && top_->leftBarButtonItem())
        if (auto v = top_->leftBarButtonItem()->view()) placeLeft(v);
    if (top_)
        for (const auto& item : top_->rightBarButtonItems())
            if (auto v = item->view()) {
                const Size s = sizeOf(v);
                // The first item ends up outermost. On a 320 wide bar, items 40 and 30 wide start
                // at 272 and then 234.
                right -= s.width;
                v->setFrame(Rect::make(right, (b.height() - s.height) / 2, s.width, s.height));
                right -= Margin;
            }
    // The title is centred on the bar when it fits between the items, else between them.
    const double room = std::max(left, b.width() - right);
    // The wider side is reserved on both sides, which keeps the area centred. With 320 in width, a
    // 60 wide back button gives left 76 and a 40 wide right item gives right 264, so room is
    // max(76, 56) = 76 and the title spans 76 to 244. When the sides leave nothing, the width is
    // 0.
    const Rect titleArea = Rect::make(room, 0, std::max(0.0, b.width() - 2 * room), b.height());
    if (top_ && top_->titleView()) {
        const Size s = sizeOf(top_->titleView());
        top_->titleView()->setFrame(
            Rect::make(titleArea.midX() - s.width / 2, (b.height() - s.height) / 2, s.width, s.height));
    }
    titleLabel_->setFrame(titleArea);
}

}  // namespace pf
