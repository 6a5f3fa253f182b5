#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/foundation/views/QVViewController.h"
#include "app/menu/screen/QVMenuViewController.h"
#include "app/toolbars/selector/QVPageViewController.h"
#include "app/tutorials/intro/QVIntroPresentation.h"
#include "app/tutorials/intro/QVIntroTopBarView.h"
#include "platform/runtime/ClassDescription.h"

namespace pf {
class Button;
class GradientLayer;
class ImageView;
class LayoutConstraint;
class PageControl;
class VisualEffectView;
}  // namespace pf
class QVIntroScreenViewController;

class QVIntroViewControllerDelegate {
public:
    virtual ~QVIntroViewControllerDelegate() = default;
    // Optional: the default does nothing.
    virtual void introViewControllerDidFinish() {}
};

// The intro: the presentation's pages in a horizontal pager with a page control. Two forms, told
// apart by whether the controller sits in a navigation controller:
// - full screen (the first start): the intro top bar with the presentation's title and a discard
//   button, and a finish button that fades in on the last page; either finishes the intro;
// - embedded (from the settings menu): no top bar and no finish button; a back button when it is
//   not the root of its navigation stack.
// While the user swipes, the page in view and its neighbours get their transition progress (only a
// page in full view plays its video). A completed page change moves the page control and posts
// "Intro.Page <n>"; the finish posts "Intro.Finish" and tells the delegate. The controller never
// dismisses itself.
class QVIntroViewController : public QVViewController,
                              public QVMenuEmbeddedScreen,
                              public QVIntroTopBarViewDelegate,
                              public QVPageViewControllerDelegate {
    PF_CLASS(QVIntroViewController, pf::Object)
public:
    static constexpr double FinishFadeDuration = 0.25;
    static constexpr double EmbeddedGradientHeight = 150;
    static constexpr const char* SplashImageName = "SplashBackground";

    // A missing presentation is a programming error (parameter assertion on "introPresentation").
    static std::shared_ptr<QVIntroViewController> make(std::shared_ptr<QVIntroPresentation> presentation);
    explicit QVIntroViewController(std::shared_ptr<QVIntroPresentation> presentation);
    // The bundle's presentation, loaded with the injector's model loader; none (logged) when it
    // cannot be shown.
    static std::shared_ptr<QVIntroViewController> introViewControllerForIntroPresentation();
    static std::shared_ptr<QVIntroViewController> introViewControllerForIntroPresentationOnFirstStart();

    const std::shared_ptr<QVIntroPresentation>& introPresentation() const { return presentation_; }
    std::shared_ptr<QVIntroViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVIntroViewControllerDelegate>& delegate) { delegate_ = delegate; }

    bool isEmbeddedInNavigationController() const;
    bool isFullscreen() const { return !isEmbeddedInNavigationController(); }
    bool isTopMenuInEmbeddedNavigationController() const;
    bool isLargeFormat() const;
    bool isPortrait() const;

    const std::shared_ptr<QVPageViewController>& pageViewController() const { return pageViewController_; }
    const std::shared_ptr<QVIntroTopBarView>& topBarView() const { return topBarView_; }
    const std::shared_ptr<pf::Button>& finishButton() const { return finishButton_; }
    const std::shared_ptr<pf::PageControl>& pageControl() const { return pageControl_; }
    const std::shared_ptr<pf::GradientLayer>& gradientLayer() const { return gradientLayer_; }
    const std::shared_ptr<pf::ImageView>& splashView() const { return splashView_; }
    const std::vector<std::shared_ptr<QVIntroScreenViewController>>& screenControllers() const {
        return screenControllers_;
    }
    std::shared_ptr<QVIntroScreenViewController> screenControllerForIndex(std::size_t index) const;
    std::shared_ptr<QVIntroScreenViewController> screenControllerBeforeIndex(std::size_t index) const;
    std::shared_ptr<QVIntroScreenViewController> screenControllerAfterIndex(std::size_t index) const;

    // Points between the page control's centre and the view's bottom, now.
    double pageControlBottomOffset() const;
    static double finishButtonHeight();

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void viewWillTransitionToSize(pf::Size size, const std::shared_ptr<pf::TransitionCoordinator>& coordinator) override;
    unsigned supportedInterfaceOrientations() const override;
    bool prefersStatusBarHidden() const { return true; }

    void finishPressed();
    void backPressed();

    // QVIntroTopBarViewDelegate.
    void introTopBarViewDiscardButtonPressed() override { finishPressed(); }
    // QVPageViewControllerDelegate.
    void pageViewControllerDidScrollWithFraction(QVPageViewController& pager, double fraction) override;
    void pageViewControllerWillChangePage(QVPageViewController& pager, std::uint64_t newIndex) override;

private:
    std::shared_ptr<QVIntroViewController> self();
    void setupBackground();
    void setupTopBar();
    void setupScreenControllers();
    void setupPageViewController();
    void setupPageControl();
    void setupFinishButton();
    void remakePageControlConstraints();

    std::shared_ptr<QVIntroPresentation> presentation_;
    std::weak_ptr<QVIntroViewControllerDelegate> delegate_;
    std::shared_ptr<pf::GradientLayer> gradientLayer_;
    std::shared_ptr<pf::ImageView> splashView_;
    std::shared_ptr<pf::VisualEffectView> blurView_;
    std::shared_ptr<QVPageViewController> pageViewController_;
    std::shared_ptr<QVIntroTopBarView> topBarView_;
    std::shared_ptr<pf::Button> finishButton_;
    std::shared_ptr<pf::PageControl> pageControl_;
    std::vector<std::shared_ptr<pf::LayoutConstraint>> pageControlConstraints_;
    std::vector<std::shared_ptr<QVIntroScreenViewController>> screenControllers_;
};
