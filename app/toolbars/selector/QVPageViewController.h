#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/containers/PageViewController.h"
#include "platform/ui/containers/ScrollView.h"
#include "platform/ui/controllers/ViewController.h"

class QVPageViewController;

// Both optional.
class QVPageViewControllerDelegate {
public:
    virtual ~QVPageViewControllerDelegate() = default;
    // 0 at rest, towards +1 while moving to the next page and towards −1 to the previous one;
    // during a programmatic jump over several pages, scaled by the number of pages.
    virtual void pageViewControllerDidScrollWithFraction(QVPageViewController&, double /*fraction*/) {}
    // A swipe turned to this page (not sent for programmatic moves).
    virtual void pageViewControllerWillChangePage(QVPageViewController&, std::uint64_t /*newIndex*/) {}
};

// Pages horizontally through a fixed list of view controllers in a scroll-style platform page
// controller, with a page index that can be set with animation, a continuous scroll fraction
// for the delegate, and a switch for paging by swipe. It stands in as the delegate of the page
// controller's scroll view and passes every call on to the delegate it replaced, which gets its
// place back when this controller goes.
class QVPageViewController : public pf::ViewController,
                             public pf::PageViewControllerDataSource,
                             public pf::PageViewControllerDelegate,
                             public pf::ScrollViewDelegate {
public:
    // At least one page.
    static std::shared_ptr<QVPageViewController> make(std::vector<std::shared_ptr<pf::ViewController>> viewControllers,
                                                      double pageSpacing);
    QVPageViewController(std::vector<std::shared_ptr<pf::ViewController>> viewControllers, double pageSpacing);
    ~QVPageViewController() override;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    std::uint64_t pageIndex() const { return pageIndex_; }
    // Only records the number.
    void setPageIndex(std::uint64_t index) { pageIndex_ = index; }
    // Moves to the page; the completion (may be empty) hears whether it got there. An index out
    // of range is a parameter assertion and nothing moves.
    void setPageIndex(std::uint64_t index, bool animated, std::function<void(bool finished)> completion);

    std::shared_ptr<QVPageViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVPageViewControllerDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<pf::PageViewController>& pageViewController() const { return pageViewController_; }
    double pageSpacing() const { return pageSpacing_; }
    const std::vector<std::shared_ptr<pf::ViewController>>& viewControllers() const { return viewControllers_; }
    std::shared_ptr<pf::ScrollView> scrollView() const { return scrollView_.lock(); }
    std::shared_ptr<pf::ScrollViewDelegate> originalDelegate() const { return originalDelegate_.lock(); }
    bool scrollingProgrammatically() const { return scrollingProgrammatically_; }
    std::uint64_t scrollingToPageIndex() const { return scrollingToPageIndex_; }
    bool pagingEnabled() const;
    void setPagingEnabled(bool enabled);

    // Page controller data source and delegate.
    std::shared_ptr<pf::ViewController> viewControllerBefore(pf::PageViewController&,
                                                             pf::ViewController& page) override;
    std::shared_ptr<pf::ViewController> viewControllerAfter(pf::PageViewController&, pf::ViewController& page) override;
    void didFinishAnimating(pf::PageViewController& controller, bool finished,
                            const std::vector<std::shared_ptr<pf::ViewController>>& previous, bool completed) override;

    // Scroll view delegate: each call goes on to the original delegate.
    void scrollViewDidScroll(pf::ScrollView& scrollView) override;
    void scrollViewWillBeginDragging(pf::ScrollView& scrollView) override;
    void scrollViewWillEndDragging(pf::ScrollView& scrollView, pf::Point velocity,
                                   pf::Point& targetContentOffset) override;
    void scrollViewDidEndDragging(pf::ScrollView& scrollView, bool willDecelerate) override;
    void scrollViewWillBeginDecelerating(pf::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(pf::ScrollView& scrollView) override;
    void scrollViewDidEndScrollingAnimation(pf::ScrollView& scrollView) override;
    std::shared_ptr<pf::View> viewForZoomingInScrollView(pf::ScrollView& scrollView) override;
    void scrollViewWillBeginZooming(pf::ScrollView& scrollView, pf::View* view) override;
    void scrollViewDidZoom(pf::ScrollView& scrollView) override;
    void scrollViewDidEndZooming(pf::ScrollView& scrollView, pf::View* view, double scale) override;

private:
    // Tells the delegate the scroll fraction against the page shown now.
    void reportScrollFraction();
    void reportScrollFraction(pf::ScrollView& scrollView);
    std::shared_ptr<QVPageViewController> self();
    void setupPageViewController();
    void attachToScrollViewInPageViewController();
    std::optional<std::size_t> indexOf(const pf::ViewController& page) const;

    std::uint64_t pageIndex_ = 0;
    std::weak_ptr<QVPageViewControllerDelegate> delegate_;
    std::shared_ptr<pf::PageViewController> pageViewController_;
    double pageSpacing_;
    std::vector<std::shared_ptr<pf::ViewController>> viewControllers_;
    std::weak_ptr<pf::ScrollView> scrollView_;
    std::weak_ptr<pf::ScrollViewDelegate> originalDelegate_;
    bool scrollingProgrammatically_ = false;
    std::uint64_t scrollingToPageIndex_ = 0;
};
