#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/controllers/ViewController.h"

namespace pf {

class PageViewController;
class ScrollView;

// The platform's values.
enum class PageViewControllerTransitionStyle { PageCurl = 0, Scroll = 1 };
enum class PageViewControllerNavigationOrientation { Horizontal = 0, Vertical = 1 };
enum class PageViewControllerNavigationDirection { Forward = 0, Reverse = 1 };

class PageViewControllerDataSource {
public:
    virtual ~PageViewControllerDataSource() = default;
    // The page before (after) the given one, none at the ends.
    virtual std::shared_ptr<ViewController> viewControllerBefore(PageViewController&, ViewController&) = 0;
    virtual std::shared_ptr<ViewController> viewControllerAfter(PageViewController&, ViewController&) = 0;
};

class PageViewControllerDelegate {
public:
    virtual ~PageViewControllerDelegate() = default;
    // A swipe starts towards these pages.
    virtual void willTransitionTo(PageViewController&, const std::vector<std::shared_ptr<ViewController>>&) {}
    // A swipe came to rest: completed when it turned the page.
    virtual void didFinishAnimating(PageViewController&, bool /*finished*/,
                                    const std::vector<std::shared_ptr<ViewController>>& /*previous*/,
                                    bool /*completed*/) {}
};

// Pages through view controllers side by side in a paging scroll view (the scroll style; the
// page curl is not drawn): the page shown sits one page stride (the width plus the spacing) into
// the scroll view, between its neighbours from the data source, so the offset divided by the
// stride, less 1, runs from −1 (previous page) through 0 (at rest) to +1 (next page). A swipe
// comes to rest on the nearest page in the direction of its velocity; at the first and the last
// page there is nowhere to go. The scroll view is the first subview of the controller's view; its
// delegate is the controller's own pager, which an owner may wrap, passing the calls on.
class PageViewController : public ViewController {
public:
    static std::shared_ptr<PageViewController> make(PageViewControllerTransitionStyle style,
                                                    PageViewControllerNavigationOrientation orientation,
                                                    double interPageSpacing = 0);
    PageViewController(PageViewControllerTransitionStyle style, PageViewControllerNavigationOrientation orientation,
                       double interPageSpacing = 0);
    ~PageViewController() override;

    PageViewControllerTransitionStyle transitionStyle() const { return style_; }
    PageViewControllerNavigationOrientation navigationOrientation() const { return orientation_; }
    double interPageSpacing() const { return spacing_; }

    // Both held weakly.
    std::shared_ptr<PageViewControllerDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::shared_ptr<PageViewControllerDataSource>& dataSource);
    std::shared_ptr<PageViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<PageViewControllerDelegate>& delegate) { delegate_ = delegate; }

    // The page shown (one).
    std::vector<std::shared_ptr<ViewController>> viewControllers() const;
    // Shows the page (the first of the list), sliding to it from the side the direction gives
    // when animated; the completion hears whether it got there.
    void setViewControllers(const std::vector<std::shared_ptr<ViewController>>& controllers,
                            PageViewControllerNavigationDirection direction, bool animated,
                            std::function<void(bool finished)> completion = {});

    const std::shared_ptr<ScrollView>& scrollView() const { return scrollView_; }
    double pageStride() const;

    void loadView() override;
    void viewDidLayoutSubviews() override;

private:
    class Pager;
    void tile();
    void settle();
    void place(const std::shared_ptr<ViewController>& page, int slot);
    void release(const std::shared_ptr<ViewController>& page);

    PageViewControllerTransitionStyle style_;
    PageViewControllerNavigationOrientation orientation_;
    double spacing_;
    std::weak_ptr<PageViewControllerDataSource> dataSource_;
    std::weak_ptr<PageViewControllerDelegate> delegate_;
    std::shared_ptr<Pager> pager_;
    std::shared_ptr<ScrollView> scrollView_;
    std::shared_ptr<ViewController> current_, before_, after_;
    std::function<void(bool)> pendingCompletion_;
    bool transitionAnnounced_ = false;
    bool settling_ = false;
};

}  // namespace pf
