#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/foundation/deeplinks/QVDeepLinkHandler.h"
#include "app/toolbars/bars/QVActivityIndicatorViewController.h"
#include "app/tutorials/screens/QVTutorialPresenter.h"

// Opens a tutorial from a link "/tutorials/<key>#<slide>" of the application's host, over the
// screen on top when that screen hosts tutorials (otherwise the link is declined). The catalog is
// fetched behind the activity screen with its cancel button; then the tutorial whose key is the
// link's last path component (percent escapes decoded) opens at the slide of the fragment, or an
// alert tells that the catalog failed (not for a cancelled fetch) or that the key is unknown.
// Main thread only.
class QVTutorialDeepLinkHandler : public QVDeepLinkHandler,
                                  public QVActivityIndicatorViewControllerDelegate,
                                  public QVTutorialPresenterDelegate,
                                  public std::enable_shared_from_this<QVTutorialDeepLinkHandler> {
public:
    // Without a provider, each link asks the default injector for one.
    explicit QVTutorialDeepLinkHandler(std::shared_ptr<QVTutorialsProvider> provider = nullptr);

    // The key of a link: its last path component, decoded; none without one.
    static std::optional<std::string> tutorialKeyFromDeepLink(const pf::Url& deepLink);
    // The slide of a fragment read as C's strtoll reads it (leading white space, a sign, digits;
    // anything after is ignored), 0 without a number, clamped to the tutorial's slides (0 for a
    // tutorial without slides).
    static std::uint64_t startingSlideFromDeepLink(const pf::Url& deepLink, std::uint64_t numberOfSlides);

    bool canHandleDeepLink(const pf::Url& deepLink, const QVApplicationContext& appContext) override;
    void handleDeepLink(const pf::Url& deepLink, const QVApplicationContext& appContext) override;

    std::shared_ptr<QVTutorialsProvider> tutorialsProvider() const;
    bool isFetching() const { return catalogFetchReceipt_ != nullptr; }
    const std::shared_ptr<QVTutorialPresenter>& tutorialPresenter() const { return tutorialPresenter_; }
    std::shared_ptr<QVActivityIndicatorViewController> activityViewController() const { return activity_.lock(); }

    void cancelTutorialFetching();
    // QVActivityIndicatorViewControllerDelegate.
    void activityIndicatorViewControllerCancelActivity(QVActivityIndicatorViewController& controller) override;
    // QVTutorialPresenterDelegate.
    void tutorialPresenterDidDismissTutorial(QVTutorialPresenter& presenter, QVTutorialViewController& tutorial) override;

private:
    void catalogArrived(const pf::Url& deepLink, const std::shared_ptr<QVApplicationContext>& context,
                        std::shared_ptr<QVTutorialsCatalog> catalog, std::optional<pf::Error> error);
    bool presentTutorial(const QVTutorialModelPtr& tutorial, std::uint64_t slide, const QVApplicationContext& context);

    std::shared_ptr<QVTutorialsProvider> tutorialsProvider_;
    std::shared_ptr<QVResourcesFetchReceipt> catalogFetchReceipt_;
    // The user cancelled the fetch under way: it ends without an alert, whatever error it gives.
    bool fetchCancelled_ = false;
    std::shared_ptr<QVTutorialPresenter> tutorialPresenter_;
    std::weak_ptr<QVActivityIndicatorViewController> activity_;
};
