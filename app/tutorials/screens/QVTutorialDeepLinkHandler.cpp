/*
 * Opens the tutorial that a deep link names, in steps that each wait for the one before.
 * handleDeepLink() presents an activity screen and starts the catalog fetch once it is up;
 * catalogArrived() takes that screen down and only then presents the tutorial or an alert. The
 * fetch receipt, the cancel flag and the pointer to the activity screen are shared between these
 * steps and describe one link at a time. The callbacks hold the handler weakly and stop if it has
 * gone.
 */
#include "app/tutorials/screens/QVTutorialDeepLinkHandler.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/feature/collections/QVCategory.h"
#include "app/foundation/deeplinks/QVDeepLinkHandlerRouter.h"
#include "app/tutorials/catalog/QVTutorialsProvider.h"
#include "app/tutorials/screens/QVTutorialHostController.h"
#include "platform/runtime/Injector.h"

QVTutorialDeepLinkHandler::QVTutorialDeepLinkHandler(std::shared_ptr<QVTutorialsProvider> provider)
    : tutorialsProvider_(std::move(provider)) {}

// A provider given at construction wins. Otherwise the injector is asked on each call and the
// result is not stored; it may be null.
std::shared_ptr<QVTutorialsProvider> QVTutorialDeepLinkHandler::tutorialsProvider() const {
    if (tutorialsProvider_) return tutorialsProvider_;
    auto injector = pf::Injector::defaultInjector();
    return injector ? injector->get<QVTutorialsProvider>() : nullptr;
}

// The key is the last path component: "/tutorials/basics" gives "basics", while a bare "/" gives
// nothing.
std::optional<std::string> QVTutorialDeepLinkHandler::tutorialKeyFromDeepLink(const pf::Url& deepLink) {
    const auto components = deepLink.pathComponents();
    // The first component is the root "/".
    if (components.size() < 2) return std::nullopt;
    return components.back();
}

// The fragment is a zero-based slide index, limited to the last slide. With 5 slides, "3" gives 3,
// "9" gives 4, "2x" gives 2, and "abc" or "-2" gives 0. A number too large for strtoll comes back
// as the largest long long and so also lands on the last slide.
std::uint64_t QVTutorialDeepLinkHandler::startingSlideFromDeepLink(const pf::Url& deepLink, std::uint64_t numberOfSlides) {
    // Without this, numberOfSlides - 1 below would wrap round to a huge index.
    if (numberOfSlides == 0) return 0;
    const auto& fragment = deepLink.fragment();
    if (!fragment || fragment->empty()) return 0;
    const std::string text = pf::Url::percentDecoded(*fragment).value_or(*fragment);
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || value <= 0) return 0;
    return std::min<std::uint64_t>(static_cast<std::uint64_t>(value), numberOfSlides - 1);
}

// Only the type of the active screen counts, not the link. With no active screen the cast yields
// null and the answer is no.
bool QVTutorialDeepLinkHandler::canHandleDeepLink(const pf::Url&, const QVApplicationContext& appContext) {
    auto active = appContext.activeViewController();
    return dynamic_cast<QVTutorialHostController*>(active.get()) != nullptr;
}

void QVTutorialDeepLinkHandler::handleDeepLink(const pf::Url& deepLink, const QVApplicationContext& appContext) {
    MVAssert(canHandleDeepLink(deepLink, appContext), "Cannot handle %s in application context",
             deepLink.absoluteString().c_str());
    auto active = appContext.activeViewController();
    // Travels with the callbacks, so that the later steps work from the screen that was active
    // when the link came, not from the activity screen now above it.
    auto context = std::make_shared<QVApplicationContext>(active);
    auto activity = QVActivityIndicatorViewController::withDelegate(shared_from_this(), std::nullopt);
    activity->setModalPresentationStyle(pf::ModalPresentationStyle::OverFullScreen);
    activity_ = activity;
    // Clears what a cancelled earlier link may have left behind.
    fetchCancelled_ = false;
    std::weak_ptr<QVTutorialDeepLinkHandler> weakSelf = shared_from_this();
    std::weak_ptr<QVActivityIndicatorViewController> weakActivity = activity;
    // The fetch starts in the completion, so even a catalog that arrives at once finds the
    // activity screen fully presented and ready to be dismissed.
    active->presentViewController(activity, true, [weakSelf, weakActivity, deepLink, context] {
        auto strong = weakSelf.lock();
        auto shown = weakActivity.lock();
        if (!strong) return;
        if (shown) shown->beginActivityIndication();
        auto provider = strong->tutorialsProvider();
        if (!provider) {
            // Takes the path of a failed fetch, so the activity screen still goes away and the
            // alert is shown.
            strong->catalogArrived(deepLink, context, nullptr,
                                   pf::Error("com.quarvel.Quarvel", 1, std::string("No tutorials provider.")));
            return;
        }
        strong->catalogFetchReceipt_ = provider->fetchTutorialsCatalogWithPreferredLanguage(
            qv_preferredTutorialsLanguage(),
            [weakSelf, deepLink, context](std::shared_ptr<QVTutorialsCatalog> catalog, std::optional<pf::Error> error) {
                if (auto handler = weakSelf.lock())
                    handler->catalogArrived(deepLink, context, std::move(catalog), std::move(error));
            });
    });
}

void QVTutorialDeepLinkHandler::catalogArrived(const pf::Url& deepLink, const std::shared_ptr<QVApplicationContext>& context,
                                               std::shared_ptr<QVTutorialsCatalog> catalog, std::optional<pf::Error> error) {
    catalogFetchReceipt_.reset();
    // Either sign of a cancel is enough: the flag set by cancelTutorialFetching() or an error that
    // itself reports one. The flag is read before it is cleared for the next link.
    const bool cancelled = fetchCancelled_ || qv_isCancelledFetchError(error);
    fetchCancelled_ = false;
    if (error && !cancelled)
        MVLogWarning("The tutorials catalog for %s did not come: %s",
                     QVDeepLinkHandlerRouter::shownLink(deepLink.absoluteString()).c_str(),
                     error->description().c_str());
    if (auto activity = activity_.lock()) activity->endActivityIndication();
    auto active = context->activeViewController();
    if (!active) return;
    std::weak_ptr<QVTutorialDeepLinkHandler> weakSelf = shared_from_this();
    // What follows waits for the activity screen to be gone: the active screen presents it next.
    active->dismissViewController(false, [weakSelf, deepLink, context, catalog, error, cancelled] {
        auto strong = weakSelf.lock();
        auto presenter = context->activeViewController();
        if (!strong || !presenter) return;
        if (!catalog) {
            // A fetch the user cancelled ends quietly: the activity screen going is all.
            if (error && !cancelled)
                presenter->presentViewController(
                    QVAlertViewController::remoteResourceLoadingFailedAlertWithFeatureCategory(QVCategory(QVCategoryMain)),
                    true);
            return;
        }
        const auto key = tutorialKeyFromDeepLink(deepLink);
        auto tutorial = key ? catalog->tutorialWithKey(*key) : nullptr;
        // A link without a key and a key unknown to the catalog end in the same alert.
        if (!tutorial) {
            MVLogWarning("The deep link %s names no tutorial of the catalog",
                         QVDeepLinkHandlerRouter::shownLink(deepLink.absoluteString()).c_str());
            presenter->presentViewController(
                QVAlertViewController::invalidDeepLinkAlertWithFeatureCategory(QVCategory(QVCategoryMain)), true);
            return;
        }
        strong->presentTutorial(tutorial, startingSlideFromDeepLink(deepLink, tutorial->slides.size()), *context);
    });
}

bool QVTutorialDeepLinkHandler::presentTutorial(const QVTutorialModelPtr& tutorial, std::uint64_t slide,
                                                const QVApplicationContext& context) {
    auto active = context.activeViewController();
    if (!active) return false;
    // Kept in a member because the presenter must outlive this call to report the dismissal;
    // tutorialPresenterDidDismissTutorial() releases it.
    tutorialPresenter_ = QVTutorialPresenter::make(active);
    tutorialPresenter_->setDelegate(shared_from_this());
    tutorialPresenter_->presentTutorial(tutorial, slide, false, true);
    return true;
}

// Does nothing when no fetch is pending. The flag is set before cancel(), because a completion
// called from inside it would read the flag in catalogArrived(). That method also clears the
// member receipt, so the local copy keeps the object alive during the call.
void QVTutorialDeepLinkHandler::cancelTutorialFetching() {
    if (catalogFetchReceipt_) fetchCancelled_ = true;
    if (auto receipt = catalogFetchReceipt_) receipt->cancel();
    catalogFetchReceipt_.reset();
}

void QVTutorialDeepLinkHandler::activityIndicatorViewControllerCancelActivity(QVActivityIndicatorViewController&) {
    cancelTutorialFetching();
}

void QVTutorialDeepLinkHandler::tutorialPresenterDidDismissTutorial(QVTutorialPresenter& presenter, QVTutorialViewController&) {
    // A late notice from an earlier presenter must not release the one now in use.
    if (tutorialPresenter_.get() == &presenter) tutorialPresenter_.reset();
}
