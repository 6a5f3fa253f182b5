#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/widgets/Control.h"

namespace pf {

// A row of dots, one per page, centred in the control, the current page's dot in its own colour.
// A tap on the side of the current dot goes one page that way and sends value-changed (the
// platform's control event). Page counts below 0 are taken as 0; the current page stays within
// the pages. With hidesForSinglePage it shows nothing for one page or none.
class PageControl : public Control {
public:
    static constexpr double DotDiameter = 7;
    // From one dot's centre to the next.
    static constexpr double DotPitch = 16;
    static constexpr double Height = 37;

    static std::shared_ptr<PageControl> make(const Rect& frame = Rect::zero());
    explicit PageControl(const Rect& frame = Rect::zero());

    long numberOfPages() const { return pages_; }
    void setNumberOfPages(long pages);
    long currentPage() const { return current_; }
    void setCurrentPage(long page);
    bool hidesForSinglePage() const { return hidesForSinglePage_; }
    void setHidesForSinglePage(bool hides);
    const Color& pageIndicatorTintColor() const { return tint_; }
    void setPageIndicatorTintColor(const Color& color);
    const Color& currentPageIndicatorTintColor() const { return currentTint_; }
    void setCurrentPageIndicatorTintColor(const Color& color);

    // The size the dots of `pages` pages need (one pitch per dot, the control's height).
    static Size sizeForNumberOfPages(long pages);
    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override;
    void layoutSubviews() override;
    void endTrackingWithTouch(Touch* touch, Event* event) override;

    // The dots, in page order.
    const std::vector<std::shared_ptr<View>>& dots() const { return dots_; }

private:
    void updateDots();

    long pages_ = 0;
    long current_ = 0;
    bool hidesForSinglePage_ = false;
    Color tint_;
    Color currentTint_;
    std::vector<std::shared_ptr<View>> dots_;
};

}  // namespace pf
