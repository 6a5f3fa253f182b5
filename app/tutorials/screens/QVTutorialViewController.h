#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/foundation/views/QVViewController.h"
#include "app/toolbars/selector/QVPageViewController.h"
#include "app/tutorials/catalog/QVTutorialsProvider.h"
#include "app/tutorials/intro/QVIntroTopBarView.h"
#include "platform/foundation/Result.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/ui/services/StoreRatingPrompt.h"

namespace pf {
class ActivityIndicatorView;
class Button;
class GradientLayer;
class LayoutConstraint;
class PageControl;
class VisualEffectView;
}  // namespace pf
class QVAlertViewController;
class QVTutorialSlideViewController;
class QVTutorialViewController;
class QVUnseenTutorialsProvider;

// How the user leaves a tutorial screen; both optional.
class QVTutorialViewControllerDelegate {
public:
    virtual ~QVTutorialViewControllerDelegate() = default;
    virtual void tutorialViewControllerDismissAndActivateTutorialMode(QVTutorialViewController&, bool) {}
    virtual void tutorialViewControllerCloseAndContinueTutorialMode(QVTutorialViewController&, bool) {}
};

// The store page of another application of the maker, offered beside one tutorial.
struct QVRedirectionInfo {
    std::string applicationName;
    std::string buttonTitleText;
    std::string affiliateToken;
    std::string itunesItemIdentifier;
};

// The tutorials that offer a store redirection. The one entry is configuration, read from the
// bundle's "QVTutorialRedirection.json" (tutorialKey, applicationName, buttonTitle, storeItem,
// affiliateToken); a file that is missing or incomplete gives no entry (logged).
class QVRedirectionInfoProvider {
public:
    static constexpr const char* ResourceName = "QVTutorialRedirection";
    QVRedirectionInfoProvider();
    explicit QVRedirectionInfoProvider(std::map<std::string, QVRedirectionInfo> infos) : infos_(std::move(infos)) {}

    const std::map<std::string, QVRedirectionInfo>& redirectionInfos() const { return infos_; }
    std::optional<QVRedirectionInfo> redirectionInfoForTutorialKey(const std::string& key) const;

private:
    std::map<std::string, QVRedirectionInfo> infos_;
};

// The local store's product pages: the product's own page ("QVStoreProductPage.json") and the
// pages under "StorePages/<item>.json". Loading runs on the next turn of the main queue; an item
// without a page fails.
void qv_loadStoreProductPage(const std::string& itemIdentifier, const std::string& affiliateToken,
                             const std::string& campaignToken,
                             std::function<void(pf::Result<pf::StoreProductPage>)> completion);

// One tutorial as a horizontal pager of slide screens over a dark background, with a page control
// and a row of action buttons at the bottom. The screen fetches every picture of the tutorial
// before it builds its pages (a spinner shows meanwhile), marks the tutorial as seen, and posts
// the screen ("Tutorial.<key>") and every slide shown ("Tutorial.<key>.Slide <n>").
//
// Outside tutorial mode it offers "Practice Now" (and a store redirection for a tutorial that has
// one); in tutorial mode "Dismiss Tutorial" and "Continue Editing". Outside a navigation stack it has
// the intro top bar with a discard button (hidden in tutorial mode); below another screen of a stack
// the menu's back button. Full screen on a device regular in both directions the background is a
// blur, elsewhere a 150-point gradient. The screen never leaves on its own: the delegate (the
// tutorial presenter) or the navigation stack removes it. Main thread only.
class QVTutorialViewController : public QVViewController,
                                 public QVIntroTopBarViewDelegate,
                                 public QVPageViewControllerDelegate {
    PF_CLASS(QVTutorialViewController, pf::Object)
public:
    static constexpr double GradientHeight = 150;

    // Providers come from the default injector when not given. A missing tutorial is a parameter
    // assertion on "tutorial".
    QVTutorialViewController(QVTutorialModelPtr tutorial, bool tutorialMode,
                             std::shared_ptr<QVTutorialsProvider> tutorialsProvider = nullptr,
                             std::shared_ptr<QVUnseenTutorialsProvider> unseenTutorialsProvider = nullptr,
                             std::shared_ptr<QVRedirectionInfoProvider> redirectionInfoProvider = nullptr);
    ~QVTutorialViewController() override;

    const QVTutorialModelPtr& tutorial() const { return tutorial_; }
    bool isTutorialModeActive() const { return tutorialMode_; }
    std::shared_ptr<QVTutorialViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVTutorialViewControllerDelegate>& delegate) { delegate_ = delegate; }

    std::uint64_t openingSlideIndex() const { return openingSlideIndex_; }
    std::uint64_t visibleSlideIndex() const;
    // Kept within the tutorial's slides.
    void setVisibleSlideIndex(std::uint64_t index);
    std::string screenKeypath() const { return "Tutorial." + tutorial_->key; }

    bool isEmbeddedInNavigationController() const;
    bool isFullScreen() const { return !isEmbeddedInNavigationController(); }
    bool isTopMenuInEmbeddedNavigationController() const;
    bool isLargeFormat() const;

    const std::shared_ptr<QVTutorialsProvider>& tutorialsProvider() const { return tutorialsProvider_; }
    const std::shared_ptr<QVRedirectionInfoProvider>& redirectionInfoProvider() const { return redirectionInfoProvider_; }
    const std::optional<QVTutorialImages>& images() const { return images_; }
    const std::vector<std::shared_ptr<QVTutorialSlideViewController>>& screenControllers() const {
        return screenControllers_;
    }
    const std::shared_ptr<QVPageViewController>& pageViewController() const { return pageViewController_; }
    const std::shared_ptr<pf::PageControl>& pageControl() const { return pageControl_; }
    const std::shared_ptr<QVIntroTopBarView>& topBarView() const { return topBarView_; }
    const std::shared_ptr<pf::ActivityIndicatorView>& activityIndicatorView() const { return activityIndicatorView_; }
    const std::shared_ptr<pf::Button>& dismissTutorialButton() const { return dismissTutorialButton_; }
    const std::shared_ptr<pf::Button>& continueEditingButton() const { return continueEditingButton_; }
    const std::shared_ptr<pf::Button>& practiceNowButton() const { return practiceNowButton_; }
    const std::shared_ptr<pf::Button>& redirectionButton() const { return redirectionButton_; }
    const std::shared_ptr<pf::GradientLayer>& gradientEffectLayer() const { return gradientLayer_; }
    const std::shared_ptr<pf::VisualEffectView>& blurEffectView() const { return blurView_; }
    bool isBlurEffectActive() const;
    // The store sheet on screen, if any.
    std::shared_ptr<pf::StoreProductViewController> storeSheet() const { return storeSheet_.lock(); }

    static double actionButtonHeight();
    static double actionButtonFontSize();
    static double pageControlCenterToActionButton();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void traitCollectionDidChange(const pf::TraitCollection& previous) override;
    void viewWillTransitionToSize(pf::Size size, const std::shared_ptr<pf::TransitionCoordinator>& coordinator) override;
    unsigned supportedInterfaceOrientations() const override;
    bool prefersStatusBarHidden() const { return true; }

    // The actions.
    void practiceNowPressed();
    void dismissTutorialPressed();
    void continueEditingPressed();
    void redirectPressed();
    void backPressed();
    void introTopBarViewDiscardButtonPressed() override;

    // QVPageViewControllerDelegate.
    void pageViewControllerDidScrollWithFraction(QVPageViewController& pager, double fraction) override;
    void pageViewControllerWillChangePage(QVPageViewController& pager, std::uint64_t newIndex) override;

    static std::shared_ptr<QVAlertViewController> appStoreRedirectAlert();

private:
    std::shared_ptr<QVTutorialViewController> self();
    void setupBackground();
    void setupTopBar();
    void setupActivityIndicator();
    void loadImages();
    void imagesArrived(std::optional<QVTutorialImages> images, std::optional<pf::Error> error);
    // Presents at once, or when the transition under way (the screen's own presentation, say) ends:
    // the platform presents nothing from a controller in a transition.
    void presentAfterTransition(const std::shared_ptr<pf::ViewController>& controller);
    void updateTutorial();
    void updateScreenControllers();
    void updatePageViewController();
    void updatePageControl();
    void remakePageControlConstraints();
    void setupTutorialModeButtons();
    void updateActionButtons();
    void selectBackgroundEffect();
    void activateBlurEffectBackground();
    void activateGradientEffectBackground();
    void postSlideShown(std::uint64_t index);
    std::shared_ptr<pf::Button> createActionButton(const std::string& titleKey, bool highlighted);
    std::shared_ptr<QVTutorialSlideViewController> screenControllerForIndex(std::uint64_t index) const;
    void redirectToAppStore(const QVRedirectionInfo& info);

    QVTutorialModelPtr tutorial_;
    bool tutorialMode_;
    std::weak_ptr<QVTutorialViewControllerDelegate> delegate_;
    std::uint64_t openingSlideIndex_ = 0;
    std::shared_ptr<QVTutorialsProvider> tutorialsProvider_;
    std::shared_ptr<QVUnseenTutorialsProvider> unseenTutorialsProvider_;
    std::shared_ptr<QVRedirectionInfoProvider> redirectionInfoProvider_;
    std::shared_ptr<QVResourcesFetchReceipt> fetchReceipt_;
    std::optional<QVTutorialImages> images_;
    std::vector<std::shared_ptr<QVTutorialSlideViewController>> screenControllers_;
    std::shared_ptr<QVPageViewController> pageViewController_;
    std::shared_ptr<pf::PageControl> pageControl_;
    std::vector<std::shared_ptr<pf::LayoutConstraint>> pageControlConstraints_;
    std::shared_ptr<QVIntroTopBarView> topBarView_;
    std::shared_ptr<pf::ActivityIndicatorView> activityIndicatorView_;
    std::shared_ptr<pf::Button> dismissTutorialButton_, continueEditingButton_, practiceNowButton_, redirectionButton_;
    std::shared_ptr<pf::GradientLayer> gradientLayer_;
    std::shared_ptr<pf::VisualEffectView> blurView_;
    std::weak_ptr<pf::StoreProductViewController> storeSheet_;
};
