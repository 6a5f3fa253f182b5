/*
 * Shows one page in a scroll view three page strides long, with the current page in the middle
 * slot and its neighbours on either side. A swipe or an animated change moves the offset; when it
 * comes to rest the pager calls settle(), which makes the page in the reached slot the current
 * one. tile() then asks the data source for neighbours, lays the slots out again and puts the
 * offset back to the middle, so three slots serve a list of any length. Pages become child
 * controllers when placed and are let go once they hold no slot.
 */
#include "platform/ui/containers/PageViewController.h"

#include <cmath>
#include <stdexcept>

#include "platform/foundation/DispatchQueue.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/containers/ScrollView.h"

namespace pf {

namespace {
// A release slower than this (points per second) settles on the nearer page; a faster one turns
// towards its direction.
constexpr double kPageTurnVelocity = 200;
}  // namespace

// The scroll view's delegate: pages the swipes and tells the controller where they came to rest.
class PageViewController::Pager final : public ScrollViewDelegate {
public:
    explicit Pager(PageViewController* owner) : owner_(owner) {}
    void detach() { owner_ = nullptr; }

    void scrollViewDidScroll(ScrollView& scroll) override {
        // A swipe is announced once: the flag stays set until settle() clears it. Movement that is
        // not a drag announces nothing, nor does the offset that tile() sets.
        if (!owner_ || owner_->settling_ || owner_->transitionAnnounced_ || !scroll.isDragging()) return;
        // With a stride of 400 the page at rest lies at offset 400; at offset 480 this gives 480 /
        // 400 - 1 = 0.2, so the page after is coming in.
        const double fraction = along(scroll.contentOffset()) / owner_->pageStride() - 1;
        auto pending = fraction > 0 ? owner_->after_ : fraction < 0 ? owner_->before_ : nullptr;
        if (!pending) return;
        owner_->transitionAnnounced_ = true;
        if (auto d = owner_->delegate()) d->willTransitionTo(*owner_, {pending});
    }
    void scrollViewWillEndDragging(ScrollView& scroll, Point velocity, Point& target) override {
        if (!owner_) return;
        const double stride = owner_->pageStride();
        const double page = along(scroll.contentOffset()) / stride;
        const double v = along(velocity);
        // With a stride of 400 and a release at offset 500, page is 1.25: a velocity of 300 gives
        // slot 2, one of -300 slot 1, and a slow release rounds to slot 1. The 1e-9 keeps a
        // rounding error on a page exactly at rest, such as 1.0000000001, from turning it.
        double chosen = v > kPageTurnVelocity    ? std::ceil(page - 1e-9)
                        : v < -kPageTurnVelocity ? std::floor(page + 1e-9)
                                                 : std::round(page);
        // A slot without a page is never chosen as the target, however fast the flick.
        chosen = std::clamp(chosen, owner_->before_ ? 0.0 : 1.0, owner_->after_ ? 2.0 : 1.0);
        setAlong(target, chosen * stride);
    }
    void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) override {
        // Without a deceleration no later callback reports the end of this drag, so the swipe
        // settles here.
        if (owner_ && !willDecelerate) owner_->settle();
    }
    void scrollViewDidEndDecelerating(ScrollView&) override {
        if (owner_) owner_->settle();
    }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override {
        if (owner_) owner_->settle();
    }

    double along(Point p) const { return horizontal() ? p.x : p.y; }
    void setAlong(Point& p, double value) const { (horizontal() ? p.x : p.y) = value; }

private:
    bool horizontal() const {
        return !owner_ || owner_->orientation_ == PageViewControllerNavigationOrientation::Horizontal;
    }
    PageViewController* owner_;
};

std::shared_ptr<PageViewController> PageViewController::make(PageViewControllerTransitionStyle style,
                                                             PageViewControllerNavigationOrientation orientation,
                                                             double interPageSpacing) {
    return std::make_shared<PageViewController>(style, orientation, interPageSpacing);
}

PageViewController::PageViewController(PageViewControllerTransitionStyle style,
                                       PageViewControllerNavigationOrientation orientation, double interPageSpacing)
    : style_(style),
      orientation_(orientation),
      spacing_(std::max(0.0, interPageSpacing)),
      pager_(std::make_shared<Pager>(this)) {}

PageViewController::~PageViewController() {
    // An owner that wraps the pager may hold it longer than the controller lives. With the back
    // pointer cleared, late callbacks return at once.
    pager_->detach();
}

void PageViewController::setDataSource(const std::shared_ptr<PageViewControllerDataSource>& dataSource) {
    dataSource_ = dataSource;
    if (current_) tile();
}

std::vector<std::shared_ptr<ViewController>> PageViewController::viewControllers() const {
    if (current_) return {current_};
    return {};
}

double PageViewController::pageStride() const {
    if (!isViewLoaded()) return 1;
    const Size s = viewIfLoaded()->bounds().size;
    const bool h = orientation_ == PageViewControllerNavigationOrientation::Horizontal;
    // The offset is divided by this, so it is at least 1 even for an empty view. A width of 390
    // with a spacing of 10 gives a stride of 400.
    return std::max(1.0, (h ? s.width : s.height) + spacing_);
}

void PageViewController::loadView() {
    auto root = View::make(Screen::mainScreen()->bounds());
    root->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    root->setClipsToBounds(true);
    scrollView_ = ScrollView::make(root->bounds());
    scrollView_->setDelegate(pager_);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setDecelerationRate(ScrollView::DecelerationRateFast);
    root->addSubview(scrollView_);
    setView(root);
}

void PageViewController::viewDidLayoutSubviews() {
    const Rect b = view()->bounds();
    const bool h = orientation_ == PageViewControllerNavigationOrientation::Horizontal;
    const Rect frame =
        h ? Rect::make(0, 0, b.width() + spacing_, b.height()) : Rect::make(0, 0, b.width(), b.height() + spacing_);
    // The scroll view is wider (or taller) than the root by the spacing, which makes its own
    // length equal to one stride. Slots and offset depend on that length, so a change tiles again;
    // an unchanged frame does not ask the data source anew.
    if (scrollView_->frame() != frame) {
        scrollView_->setFrame(frame);
        if (current_) tile();
    }
}

void PageViewController::place(const std::shared_ptr<ViewController>& page, int slot) {
    if (!page) return;
    // The page becomes a child before its view is added, and is told that the move is done once
    // the view is in the scroll view. A page that is already in place only gets its new frame.
    if (page->parentViewController().get() != this) addChildViewController(page);
    const Rect b = view()->bounds();
    const double stride = pageStride();
    const bool h = orientation_ == PageViewControllerNavigationOrientation::Horizontal;
    auto& v = page->view();
    v->setFrame(h ? Rect::make(slot * stride, 0, b.width(), b.height())
                  : Rect::make(0, slot * stride, b.width(), b.height()));
    if (v->superview() != scrollView_) {
        scrollView_->addSubview(v);
        page->didMoveToParentViewController(this);
    }
}

void PageViewController::release(const std::shared_ptr<ViewController>& page) {
    // Callers set current_, before_ and after_ first, because a page that still holds one of these
    // slots must stay. After a turn, for example, the old neighbour is the current page.
    if (!page || page == current_ || page == before_ || page == after_) return;
    if (page->parentViewController().get() != this) return;
    page->willMoveToParentViewController(nullptr);
    page->view()->removeFromSuperview();
    page->removeFromParentViewController();
}

void PageViewController::tile() {
    if (!current_) return;
    loadViewIfNeeded();
    auto oldBefore = before_, oldAfter = after_;
    auto source = dataSource();
    // Both neighbours are asked for again on each tiling, also after a swipe that turned nothing.
    before_ = source ? source->viewControllerBefore(*this, *current_) : nullptr;
    after_ = source ? source->viewControllerAfter(*this, *current_) : nullptr;
    release(oldBefore);
    release(oldAfter);
    View::performWithoutAnimation([&] {
        place(before_, 0);
        place(current_, 1);
        place(after_, 2);
        const double stride = pageStride();
        const bool h = orientation_ == PageViewControllerNavigationOrientation::Horizontal;
        const Size bounds = scrollView_->bounds().size;
        scrollView_->setContentSize(h ? Size{3 * stride, bounds.height} : Size{bounds.width, 3 * stride});
        // Without a neighbour the range of the offset ends at the page shown.
        EdgeInsets insets;
        (h ? insets.left : insets.top) = before_ ? 0 : -stride;
        (h ? insets.right : insets.bottom) = after_ ? 0 : -stride;
        // A negative inset shortens the range: with a stride of 400 and no page before, the left
        // inset of -400 makes the smallest offset 400, which is the middle slot.
        scrollView_->setContentInset(insets);
        // Setting the offset calls the pager back, for the scroll and for a deceleration it stops.
        // The flag keeps those calls from settling again in the middle of a tiling.
        settling_ = true;
        scrollView_->setContentOffset(h ? Point{stride, 0} : Point{0, stride});
        settling_ = false;
    });
}

void PageViewController::settle() {
    if (settling_ || !current_) return;
    const double page = pager_->along(scrollView_->contentOffset()) / pageStride();
    // Rounding decides by the slot that is nearer: offset 790 with a stride of 400 is 1.975, hence
    // slot 2. A slot without a page leaves the current one in place.
    const int slot = int(std::lround(page));
    auto previous = current_;
    if (slot <= 0 && before_) current_ = before_;
    if (slot >= 2 && after_) current_ = after_;
    const bool completed = current_ != previous;
    if (completed) {
        // The old page stays a neighbour of the new one, or goes.
        auto keep = previous;
        tile();
        // The previous page was in neither neighbour slot, so tile() did not release it. It goes
        // now unless the data source gave it as a neighbour.
        release(keep);
    } else {
        tile();
    }
    if (transitionAnnounced_) {
        transitionAnnounced_ = false;
        if (auto d = delegate()) d->didFinishAnimating(*this, true, {previous}, completed);
    }
    if (auto completion = std::move(pendingCompletion_)) {
        // A moved-from std::function is left in an unspecified state, so it is emptied explicitly
        // to keep the completion from running twice.
        pendingCompletion_ = nullptr;
        // Queued rather than called, so the completion runs after the scroll view's callback has
        // returned and may itself ask for another page.
        DispatchQueue::main()->async([completion] { completion(true); });
    }
}

void PageViewController::setViewControllers(const std::vector<std::shared_ptr<ViewController>>& controllers,
                                            PageViewControllerNavigationDirection direction, bool animated,
                                            std::function<void(bool)> completion) {
    if (controllers.empty() || !controllers.front())
        throw std::invalid_argument("PageViewController: a page to show is needed");
    loadViewIfNeeded();
    auto page = controllers.front();
    // A change that replaces one still under way tells the earlier completion that it did not get
    // there.
    if (auto old = std::move(pendingCompletion_)) DispatchQueue::main()->async([old] { old(false); });
    // There is nothing to slide without a current page, towards the page already shown, or outside
    // a window, so the page is put in place directly.
    if (!animated || !current_ || page == current_ || !view()->window()) {
        auto old = current_;
        current_ = page;
        tile();
        release(old);
        if (completion) DispatchQueue::main()->async([completion] { completion(true); });
        return;
    }
    const bool forward = direction == PageViewControllerNavigationDirection::Forward;
    auto displaced = forward ? after_ : before_;
    (forward ? after_ : before_) = page;
    // The new page takes the neighbour's slot for the slide. The slot was overwritten first,
    // otherwise release() would still find the displaced page in use and keep it.
    release(displaced);
    const double stride = pageStride();
    const bool h = orientation_ == PageViewControllerNavigationOrientation::Horizontal;
    View::performWithoutAnimation([&] {
        place(page, forward ? 2 : 0);
        // At the last page the inset on that side is minus one stride; it must be 0 for the slot
        // being slid to to lie within the range.
        EdgeInsets insets = scrollView_->contentInset();
        (h ? (forward ? insets.right : insets.left) : (forward ? insets.bottom : insets.top)) = 0;
        scrollView_->setContentInset(insets);
    });
    pendingCompletion_ = std::move(completion);
    const double target = forward ? 2 * stride : 0;
    // The end of this animation reaches settle() through the pager, which makes the page current
    // and queues the completion.
    scrollView_->setContentOffset(h ? Point{target, 0} : Point{0, target}, true);
}

}  // namespace pf
