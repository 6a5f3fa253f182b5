/*
 * Keeps four tables keyed by control-state bits and shows the entry for the current state through
 * a background view, an image view and a label. Setters that change a table call refresh, and so
 * does Control, through stateDidChange, when a state flag flips. refresh copies the current values
 * to the subviews and asks for layout and a new intrinsic size. Layout and sizeThatFits both
 * measure with titleSize and imageSize, so the size asked for matches what is placed.
 */
#include "platform/ui/widgets/Button.h"

#include <algorithm>
#include <cmath>

namespace pf {

namespace {
// The system's tint for the titles of system buttons.
constexpr Color kSystemTint = Color::rgba(0, 122 / 255.0, 1);
}  // namespace

std::shared_ptr<Button> Button::make(ButtonType type, const Rect& frame) {
    return std::make_shared<Button>(type, frame);
}

Button::Button(ButtonType type, const Rect& frame) : Control(frame), type_(type) {
    backgroundView_ = std::make_shared<ImageView>();
    backgroundView_->setHidden(true);
    imageView_ = std::make_shared<ImageView>();
    imageView_->setHidden(true);
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setFont(Font::defaultFont(type == ButtonType::System ? 15 : 18));
    titleLabel_->setHidden(true);
    // The background goes in first so that the image and title lie over it. All three views must
    // exist before refresh(), which uses them without a null check.
    addSubview(backgroundView_);
    addSubview(imageView_);
    addSubview(titleLabel_);
    refresh();
}

namespace {

// Whether the state's own entry (no fallback) already is `value` (none: no entry).
template <class T>
bool sameEntry(const std::map<std::uint32_t, T>& table, std::uint32_t state, const std::optional<T>& value) {
    auto it = table.find(state);
    return value ? it != table.end() && it->second == *value : it == table.end();
}

}  // namespace

// Tries the exact combination of bits, then normal, with nothing in between: highlighted and
// selected together is 5, so keys 5 and 0 are tried, but not 1 or 4.
template <class T>
std::optional<T> Button::lookup(const std::map<std::uint32_t, T>& table, std::uint32_t state) {
    if (auto it = table.find(state); it != table.end()) return it->second;
    if (auto it = table.find(ControlStateNormal); it != table.end()) return it->second;
    return std::nullopt;
}

void Button::setTitle(std::optional<std::string> title, std::uint32_t state) {
    if (sameEntry(titles_, state, title)) return;
    // No title erases the entry, so the state falls back to the normal title. An empty string is
    // kept as an entry, which stops the fallback and shows no title in that state.
    title ? void(titles_[state] = *title) : void(titles_.erase(state));
    refresh();
}

std::optional<std::string> Button::titleForState(std::uint32_t state) const {
    return lookup(titles_, state);
}

void Button::setTitleColor(std::optional<Color> color, std::uint32_t state) {
    if (sameEntry(titleColors_, state, color)) return;
    color ? void(titleColors_[state] = *color) : void(titleColors_.erase(state));
    refresh();
}

std::optional<Color> Button::titleColorForState(std::uint32_t state) const {
    return lookup(titleColors_, state);
}

void Button::setImage(std::shared_ptr<Image> image, std::uint32_t state) {
    // A null image counts as no entry, so setting null where nothing is stored returns here
    // without a new layout.
    if (sameEntry(images_, state, image ? std::optional(image) : std::nullopt)) return;
    image ? void(images_[state] = image) : void(images_.erase(state));
    refresh();
}

std::shared_ptr<Image> Button::imageForState(std::uint32_t state) const {
    return lookup(images_, state).value_or(nullptr);
}

void Button::setBackgroundImage(std::shared_ptr<Image> image, std::uint32_t state) {
    if (sameEntry(backgroundImages_, state, image ? std::optional(image) : std::nullopt)) return;
    image ? void(backgroundImages_[state] = image) : void(backgroundImages_.erase(state));
    refresh();
}

std::shared_ptr<Image> Button::backgroundImageForState(std::uint32_t state) const {
    return lookup(backgroundImages_, state).value_or(nullptr);
}

Color Button::currentTitleColor() const {
    // The lookup includes the fallback, so a colour set for the normal state also replaces the
    // built-in disabled and highlighted colours of a system button.
    if (auto c = titleColorForState(state())) return *c;
    if (type_ == ButtonType::System) {
        if (!isEnabled()) return Color::grey(0.5, 0.5);
        return isHighlighted() ? kSystemTint.withAlpha(0.2) : kSystemTint;
    }
    return Color::white();
}

void Button::setAdjustsImageWhenDisabled(bool adjusts) {
    if (adjustsImageWhenDisabled_ == adjusts) return;
    adjustsImageWhenDisabled_ = adjusts;
    refresh();
}

void Button::setContentEdgeInsets(EdgeInsets insets) {
    contentInsets_ = insets;
    setNeedsLayout();
    // Content insets are part of sizeThatFits, so the intrinsic size changes with them. The image
    // and title insets below only move frames and need just a layout.
    logLayoutFailure(invalidateIntrinsicContentSize(), "a button's insets changed");
}

void Button::setImageEdgeInsets(EdgeInsets insets) {
    imageInsets_ = insets;
    setNeedsLayout();
}

void Button::setTitleEdgeInsets(EdgeInsets insets) {
    titleInsets_ = insets;
    setNeedsLayout();
}

void Button::stateDidChange() {
    refresh();
}

void Button::refresh() {
    const auto title = currentTitle();
    titleLabel_->setText(title.value_or(""));
    titleLabel_->setTextColor(currentTitleColor());
    titleLabel_->setHidden(!title || title->empty());
    auto image = currentImage();
    imageView_->setImage(image);
    imageView_->setHidden(!image);
    // Asks the table itself, because currentImage() does not tell whether its image is the
    // disabled state's own or came from the normal state.
    const bool dimmed = !isEnabled() && adjustsImageWhenDisabled_ && !images_.count(ControlStateDisabled);
    imageView_->setAlpha(dimmed ? DisabledImageAlpha : 1);
    auto background = currentBackgroundImage();
    backgroundView_->setImage(background);
    backgroundView_->setHidden(!background);
    setNeedsLayout();
    logLayoutFailure(invalidateIntrinsicContentSize(), "a button's content changed");
}

Size Button::titleSize() const {
    // Relies on refresh having hidden the label for a missing or empty title, so that such a title
    // takes no room.
    if (titleLabel_->isHidden()) return {0, 0};
    return titleLabel_->sizeThatFits({0, 0});
}

Size Button::imageSize() const {
    auto image = currentImage();
    return image ? image->size() : Size{0, 0};
}

Size Button::sizeThatFits(Size) const {
    const Size t = titleSize(), i = imageSize();
    // With a 60 by 20 title, a 24 by 24 image and content insets of 10 left and right, this gives
    // 104 by 24. A 120 by 30 background then raises it to 120 by 30.
    Size s{t.width + i.width + contentInsets_.left + contentInsets_.right,
           std::max(t.height, i.height) + contentInsets_.top + contentInsets_.bottom};
    if (auto background = currentBackgroundImage()) {
        s.width = std::max(s.width, background->size().width);
        s.height = std::max(s.height, background->size().height);
    }
    return s;
}

Size Button::intrinsicContentSize() const {
    return sizeThatFits({0, 0});
}

void Button::layoutSubviews() {
    const Rect b = bounds();
    backgroundView_->setFrame(b);
    const Rect content = b.insetBy(contentInsets_);
    const Size t = titleSize(), i = imageSize();
    const double total = t.width + i.width;
    // For content 100 wide from 0, an image of 20 and a title of 50, the pair is 70 wide, so the
    // image starts at 15 and the title at 35. Rounding keeps the offset a whole number.
    double x = content.minX() + std::round((content.width() - total) / 2);
    auto shifted = [](Rect r, const EdgeInsets& e) {
        r.origin = {r.origin.x + (e.left - e.right) / 2, r.origin.y + (e.top - e.bottom) / 2};
        return r;
    };
    imageView_->setFrame(
        shifted(Rect::make(x, content.minY() + std::round((content.height() - i.height) / 2), i.width, i.height),
                imageInsets_));
    x += i.width;
    // When room is short the title gives way: it is cut at the content's right edge, and the clamp
    // below keeps its width from going negative.
    const double w = std::min(t.width, content.maxX() - x);
    titleLabel_->setFrame(shifted(
        Rect::make(x, content.minY() + std::round((content.height() - t.height) / 2), std::max(0.0, w), t.height),
        titleInsets_));
}

}  // namespace pf
