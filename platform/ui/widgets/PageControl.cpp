/*
 * Keeps one round subview per page and derives what shows from the page count and the current
 * index. Setters store their value and restyle the dots through updateDots, while layoutSubviews
 * gives them their places. A tap goes through setCurrentPage as code does, but only the tap sends
 * an event.
 */
#include "platform/ui/widgets/PageControl.h"

#include <algorithm>

#include "platform/ui/input/Touch.h"

namespace pf {

std::shared_ptr<PageControl> PageControl::make(const Rect& frame) {
    return std::make_shared<PageControl>(frame);
}

PageControl::PageControl(const Rect& frame)
    : Control(frame), tint_(Color::grey(1, 0.35)), currentTint_(Color::white()) {}

void PageControl::setNumberOfPages(long pages) {
    pages = std::max(0L, pages);
    if (pages == pages_) return;
    pages_ = pages;
    // Shrinking from 5 pages to 3 while on index 4 moves to index 2. The inner max keeps the upper
    // bound at 0 when there are no pages, since std::clamp needs bounds in order.
    current_ = std::clamp(current_, 0L, std::max(0L, pages_ - 1));
    while (long(dots_.size()) < pages_) {
        auto dot = View::make(Rect::make(0, 0, DotDiameter, DotDiameter));
        dot->layer()->setCornerRadius(DotDiameter / 2);
        dot->setUserInteractionEnabled(false);
        dots_.push_back(dot);
        addSubview(dot);
    }
    while (long(dots_.size()) > pages_) {
        dots_.back()->removeFromSuperview();
        dots_.pop_back();
    }
    // Runs once the dots match the count, so that new ones get their colour and a moved current
    // page shows.
    updateDots();
    logLayoutFailure(invalidateIntrinsicContentSize(), "a page control's page count changed");
    setNeedsLayout();
}

void PageControl::setCurrentPage(long page) {
    page = std::clamp(page, 0L, std::max(0L, pages_ - 1));
    if (page == current_) return;
    current_ = page;
    updateDots();
}

void PageControl::setHidesForSinglePage(bool hides) {
    hidesForSinglePage_ = hides;
    updateDots();
}

void PageControl::setPageIndicatorTintColor(const Color& color) {
    tint_ = color;
    updateDots();
}

void PageControl::setCurrentPageIndicatorTintColor(const Color& color) {
    currentTint_ = color;
    updateDots();
}

void PageControl::updateDots() {
    const bool hidden = hidesForSinglePage_ && pages_ <= 1;
    for (long i = 0; i < long(dots_.size()); ++i) {
        auto& dot = dots_[std::size_t(i)];
        dot->setBackgroundColor(i == current_ ? currentTint_ : tint_);
        dot->setHidden(hidden);
    }
}

Size PageControl::sizeForNumberOfPages(long pages) {
    return {std::max(0L, pages) * DotPitch, Height};
}

Size PageControl::sizeThatFits(Size) const {
    return sizeForNumberOfPages(pages_);
}

Size PageControl::intrinsicContentSize() const {
    return sizeForNumberOfPages(pages_);
}

void PageControl::layoutSubviews() {
    const Rect b = bounds();
    // Centres the row: 3 pages around a midX of 100 put the dots at 84, 100 and 116.
    const double first = b.midX() - (double(pages_) - 1) * DotPitch / 2;
    for (long i = 0; i < long(dots_.size()); ++i) dots_[std::size_t(i)]->setCenter({first + i * DotPitch, b.midY()});
}

void PageControl::endTrackingWithTouch(Touch* touch, Event* event) {
    Control::endTrackingWithTouch(touch, event);
    // A touch that ends outside changes nothing. Without pages the clamp below would have an upper
    // bound of -1.
    if (!touch || pages_ == 0 || !pointInside(touch->locationInView(this), event)) return;
    // The side of the current dot that was tapped says the way.
    const Rect b = bounds();
    // Must agree with the placing in layoutSubviews, as it works out the current dot's centre
    // anew.
    const double currentX = b.midX() + (double(current_) - (double(pages_) - 1) / 2) * DotPitch;
    // A tap right on the centre goes forward. At either end the clamp gives the current page
    // again, and no event is sent.
    const long next = std::clamp(current_ + (touch->locationInView(this).x < currentX ? -1L : 1L), 0L, pages_ - 1);
    if (next == current_) return;
    setCurrentPage(next);
    sendActionsForControlEvents(ControlEventValueChanged, event);
}

}  // namespace pf
