/*
 * Shows a fixed vector of pages in a horizontal platform page controller and turns its scrolling
 * into a page index and a scroll fraction. viewDidLoad builds that controller and then takes over
 * the delegate slot of its inner scroll view, so animated moves and the paging switch depend on it
 * having run. A swipe ends in didFinishAnimating and a programmatic move ends in the completion
 * given to setViewControllers; both settle pageIndex_ first and then repeat the fraction. Scroll
 * callbacks reach the replaced delegate before this class does its own work.
 */
#include "app/toolbars/selector/QVPageViewController.h"

#include <cmath>

#include "MVKit/MVAssert.h"
#include "app/foundation/views/QVViewUtilities.h"

std::shared_ptr<QVPageViewController> QVPageViewController::make(
    std::vector<std::shared_ptr<pf::ViewController>> viewControllers, double pageSpacing) {
    return std::make_shared<QVPageViewController>(std::move(viewControllers), pageSpacing);
}

QVPageViewController::QVPageViewController(std::vector<std::shared_ptr<pf::ViewController>> viewControllers,
                                           double pageSpacing)
    : pageSpacing_(pageSpacing), viewControllers_(std::move(viewControllers)) {}

// The scroll view is held weakly and may be gone or never have been found, in which case there is
// nothing to restore. Members outlive this body, so a scroll view kept alive through
// pageViewController_ can still be locked here.
QVPageViewController::~QVPageViewController() {
    if (auto scroll = scrollView_.lock()) scroll->setDelegate(originalDelegate_);
}

// Works only while a shared_ptr owns the object: shared_from_this throws in the constructor and in
// the destructor.
std::shared_ptr<QVPageViewController> QVPageViewController::self() {
    return std::static_pointer_cast<QVPageViewController>(shared_from_this());
}

void QVPageViewController::viewDidLoad() {
    pf::ViewController::viewDidLoad();
    setupPageViewController();
}

void QVPageViewController::setupPageViewController() {
    pageViewController_ =
        pf::PageViewController::make(pf::PageViewControllerTransitionStyle::Scroll,
                                     pf::PageViewControllerNavigationOrientation::Horizontal, pageSpacing_);
    const std::shared_ptr<QVPageViewController> me = self();
    pageViewController_->setDataSource(me);
    pageViewController_->setDelegate(me);
    // Starts on the first page, in line with the default pageIndex_ of 0. front() requires the
    // non-empty list that make() asks for.
    pageViewController_->setViewControllers({viewControllers_.front()},
                                            pf::PageViewControllerNavigationDirection::Forward, true);
    qv_addChildViewController(*this, pageViewController_, *view());
    const std::shared_ptr<pf::View>& pageView = pageViewController_->view();
    pageView->setFrame(view()->bounds());
    pageView->setAutoresizingMask(pf::AutoresizingFlexibleLeftMargin | pf::AutoresizingFlexibleWidth |
                                  pf::AutoresizingFlexibleRightMargin | pf::AutoresizingFlexibleTopMargin |
                                  pf::AutoresizingFlexibleHeight | pf::AutoresizingFlexibleBottomMargin);
    // Needs pageViewController_ and its view, because it searches that view's subviews.
    attachToScrollViewInPageViewController();
}

void QVPageViewController::viewDidLayoutSubviews() {
    pf::ViewController::viewDidLayoutSubviews();
    // The page controller fills this view whatever sizes the view went through before: sharing
    // a change among flexible margins depends on the frames it starts from, and a view that
    // passed through an empty width would come back with its pages narrower than the view.
    if (!pageViewController_) return;
    const std::shared_ptr<pf::View>& pageView = pageViewController_->view();
    // Writes the frame only when it differs, so a settled layout pass does not touch it again.
    if (pageView->frame() != view()->bounds()) pageView->setFrame(view()->bounds());
}

// Takes the first direct subview that is a ScrollView. If there is none, scrollView_ stays empty:
// pagingEnabled() answers false, setPagingEnabled() does nothing and no fraction is repeated after
// a page change.
void QVPageViewController::attachToScrollViewInPageViewController() {
    for (const auto& subview : pageViewController_->view()->subviews()) {
        auto scroll = std::dynamic_pointer_cast<pf::ScrollView>(subview);
        if (!scroll) continue;
        scrollView_ = scroll;
        // Has to be read before the slot is overwritten; otherwise this object would be saved as
        // its own original delegate and forwarding would recurse without end.
        originalDelegate_ = scroll->delegate();
        scroll->setDelegate(std::shared_ptr<pf::ScrollViewDelegate>(self()));
        return;
    }
}

// Pages are matched by address, and a controller listed twice resolves to its first position.
std::optional<std::size_t> QVPageViewController::indexOf(const pf::ViewController& page) const {
    for (std::size_t i = 0; i < viewControllers_.size(); ++i)
        if (viewControllers_[i].get() == &page) return i;
    return std::nullopt;
}

std::shared_ptr<pf::ViewController> QVPageViewController::viewControllerBefore(pf::PageViewController&,
                                                                               pf::ViewController& page) {
    const auto index = indexOf(page);
    // nullptr means there is no page on that side. With three pages, page 2 gives page 1, while
    // page 0 and a page outside the list give nullptr.
    return index && *index > 0 ? viewControllers_[*index - 1] : nullptr;
}

std::shared_ptr<pf::ViewController> QVPageViewController::viewControllerAfter(pf::PageViewController&,
                                                                              pf::ViewController& page) {
    const auto index = indexOf(page);
    // No wrap-around: with three pages, index 2 fails 2 + 1 < 3 and gives nullptr.
    return index && *index + 1 < viewControllers_.size() ? viewControllers_[*index + 1] : nullptr;
}

void QVPageViewController::didFinishAnimating(pf::PageViewController& controller, bool finished,
                                              const std::vector<std::shared_ptr<pf::ViewController>>&, bool completed) {
    // A swipe that was interrupted or fell back to its old page leaves pageIndex_ as it was.
    if (!finished || !completed) return;
    const auto shown = controller.viewControllers();
    const auto index = shown.empty() ? std::nullopt : indexOf(*shown.front());
    if (!index) return;
    // Sent before pageIndex_ changes, so inside the callback pageIndex() still names the page
    // being left and the argument names the new one.
    if (auto d = delegate()) d->pageViewControllerWillChangePage(*this, *index);
    pageIndex_ = *index;
    // A programmatic move that did not finish leaves this flag set. Clearing it here, before the
    // fraction is repeated, keeps the swipe's fraction from being scaled by that old jump.
    scrollingProgrammatically_ = false;
    reportScrollFraction();
}

void QVPageViewController::setPageIndex(std::uint64_t index, bool animated, std::function<void(bool)> completion) {
    const std::size_t count = viewControllers_.size();
    // With an empty list the printed upper bound is 0 instead of the unsigned wrap-around of 0 -
    // 1.
    MVParameterAssert(index < count, "Page index is out of bounds: %lu, valid range: [0, %lu]",
                      static_cast<unsigned long>(index), static_cast<unsigned long>(count ? count - 1 : 0));
    // Flag and target are set before the move starts, since scroll callbacks during the animation
    // use both to scale the fraction. pageIndex_ keeps the old page until the completion runs.
    scrollingProgrammatically_ = true;
    scrollingToPageIndex_ = index;
    // An equal index counts as Reverse: from page 2, going to 2 or 0 is Reverse and going to 3 is
    // Forward.
    const auto direction = pageIndex_ >= index ? pf::PageViewControllerNavigationDirection::Reverse
                                               : pf::PageViewControllerNavigationDirection::Forward;
    // The pending move holds this controller weakly, so an animation does not prolong its life;
    // the caller's completion still runs if the controller has gone.
    std::weak_ptr<QVPageViewController> weak = self();
    pageViewController_->setViewControllers({viewControllers_[index]}, direction, animated,
                                            [weak, index, completion](bool finished) {
                                                auto me = weak.lock();
                                                if (finished && me) {
                                                    me->pageIndex_ = index;
                                                    me->scrollingProgrammatically_ = false;
                                                    me->reportScrollFraction();
                                                }
                                                if (completion) completion(finished);
                                            });
}

bool QVPageViewController::pagingEnabled() const {
    auto scroll = scrollView_.lock();
    return scroll && scroll->isScrollEnabled();
}

void QVPageViewController::setPagingEnabled(bool enabled) {
    if (auto scroll = scrollView_.lock()) scroll->setScrollEnabled(enabled);
}

void QVPageViewController::reportScrollFraction() {
    // The scroll view re-centres on the new page before the page index follows it: its last
    // scroll was reported against the old page, which would leave the new one at the fraction
    // of a neighbour. Told again against the page now shown.
    if (auto scroll = scrollView_.lock()) reportScrollFraction(*scroll);
}

void QVPageViewController::scrollViewDidScroll(pf::ScrollView& scrollView) {
    if (auto original = originalDelegate_.lock()) original->scrollViewDidScroll(scrollView);
    reportScrollFraction(scrollView);
}

void QVPageViewController::reportScrollFraction(pf::ScrollView& scrollView) {
    // The page controller rests with its current page one width in. At width 320, offset 320 gives
    // 320 / 320 - 1 = 0, offset 480 gives 0.5 and offset 0 gives -1.
    const double width = scrollView.bounds().width();
    // Without a width there is no fraction to compute, and the division below would be by zero.
    if (width <= 0) return;
    double fraction = scrollView.contentOffset().x / width - 1;
    // A jump scrolls a single width however far it goes, so the fraction is stretched: from page 1
    // to 4, 0.5 becomes 0.5 * 3 = 1.5. Converting to double before subtracting avoids unsigned
    // wrap-around when the target is the lower index.
    if (scrollingProgrammatically_) fraction *= std::abs(double(scrollingToPageIndex_) - double(pageIndex_));
    if (auto d = delegate()) d->pageViewControllerDidScrollWithFraction(*this, fraction);
}

void QVPageViewController::scrollViewWillBeginDragging(pf::ScrollView& scrollView) {
    if (auto original = originalDelegate_.lock()) original->scrollViewWillBeginDragging(scrollView);
}

void QVPageViewController::scrollViewWillEndDragging(pf::ScrollView& scrollView, pf::Point velocity,
                                                     pf::Point& targetContentOffset) {
    // targetContentOffset travels by reference, so a stopping point changed by the original
    // delegate reaches the scroll view.
    if (auto original = originalDelegate_.lock())
        original->scrollViewWillEndDragging(scrollView, velocity, targetContentOffset);
}

void QVPageViewController::scrollViewDidEndDragging(pf::ScrollView& scrollView, bool willDecelerate) {
    if (auto original = originalDelegate_.lock()) original->scrollViewDidEndDragging(scrollView, willDecelerate);
}

void QVPageViewController::scrollViewWillBeginDecelerating(pf::ScrollView& scrollView) {
    if (auto original = originalDelegate_.lock()) original->scrollViewWillBeginDecelerating(scrollView);
}

void QVPageViewController::scrollViewDidEndDecelerating(pf::ScrollView& scrollView) {
    if (auto original = originalDelegate_.lock()) original->scrollViewDidEndDecelerating(scrollView);
}

void QVPageViewController::scrollViewDidEndScrollingAnimation(pf::ScrollView& scrollView) {
    if (auto original = originalDelegate_.lock()) original->scrollViewDidEndScrollingAnimation(scrollView);
}

std::shared_ptr<pf::View> QVPageViewController::viewForZoomingInScrollView(pf::ScrollView& scrollView) {
    auto original = originalDelegate_.lock();
    // Once the original delegate is gone, no view is offered for zooming.
    return original ? original->viewForZoomingInScrollView(scrollView) : nullptr;
}

void QVPageViewController::scrollViewWillBeginZooming(pf::ScrollView& scrollView, pf::View* view) {
    if (auto original = originalDelegate_.lock()) original->scrollViewWillBeginZooming(scrollView, view);
}

void QVPageViewController::scrollViewDidZoom(pf::ScrollView& scrollView) {
    if (auto original = originalDelegate_.lock()) original->scrollViewDidZoom(scrollView);
}

void QVPageViewController::scrollViewDidEndZooming(pf::ScrollView& scrollView, pf::View* view, double scale) {
    if (auto original = originalDelegate_.lock()) original->scrollViewDidEndZooming(scrollView, view, scale);
}
