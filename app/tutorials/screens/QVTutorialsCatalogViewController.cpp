/*
 * Feeds one fetched catalog to a list view that reads it back through the data source calls.
 * Loading the view builds the presenter, the list and the spinner, and then starts the fetch,
 * whose answer ends in catalogArrived: a catalog is stored and shown, a failure raises an alert.
 * The row count, the row lookup and the tap handler share catalog_, so a new catalog goes through
 * setCatalog, which also reloads the list. Handlers that may outlive the screen hold it weakly,
 * and the destructor cancels the latest fetch.
 */
#include "app/tutorials/screens/QVTutorialsCatalogViewController.h"

#include "MVKit/MVLogger.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/foundation/localization/QVError.h"
#include "app/feature/collections/QVCategory.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/events/QVScreenEvent.h"
#include "app/menu/model/QVMenuItem.h"
#include "app/menu/screen/QVMenuBackButton.h"
#include "app/tutorials/state/QVUnseenTutorialsProvider.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/containers/NavigationController.h"
#include "platform/ui/containers/NavigationItem.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/widgets/ActivityIndicatorView.h"

QVTutorialsCatalogViewController::QVTutorialsCatalogViewController(std::shared_ptr<QVTutorialsProvider> tutorialsProvider,
                                                                   std::shared_ptr<QVUnseenTutorialsProvider> unseen)
    : tutorialsProvider_(std::move(tutorialsProvider)), unseenTutorialsProvider_(std::move(unseen)) {
    // Without a default injector a provider that was not passed in stays null. Later code allows
    // for that: a null tutorials provider is treated as a failed load, and a null unseen provider
    // skips the marking.
    if (auto injector = pf::Injector::defaultInjector()) {
        if (!tutorialsProvider_) tutorialsProvider_ = injector->get<QVTutorialsProvider>();
        if (!unseenTutorialsProvider_) unseenTutorialsProvider_ = injector->get<QVUnseenTutorialsProvider>();
    }
    setTitle(qv_menuLocalizedString("Tutorials"));
}

QVTutorialsCatalogViewController::~QVTutorialsCatalogViewController() {
    // The fetch callback already does nothing once the screen is gone; cancelling also gives up a
    // request whose result nobody would use. The receipt is null if no fetch was ever started.
    if (fetchReceipt_) fetchReceipt_->cancel();
}

// Works only while a shared_ptr owns the screen, so it cannot be called from the constructor or
// the destructor. That is why the presenter, the delegates and the handlers are wired from
// viewDidLoad on.
std::shared_ptr<QVTutorialsCatalogViewController> QVTutorialsCatalogViewController::self() {
    return std::static_pointer_cast<QVTutorialsCatalogViewController>(shared_from_this());
}

// May be called before the view is loaded; the list then finds the catalog when it first asks for
// its rows. A null catalog is allowed and gives zero rows.
void QVTutorialsCatalogViewController::setCatalog(std::shared_ptr<QVTutorialsCatalog> catalog) {
    catalog_ = std::move(catalog);
    if (catalogView_) catalogView_->reloadData();
}

void QVTutorialsCatalogViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    setupBackButton();
    tutorialPresenter_ = QVTutorialPresenter::make(self());
    tutorialPresenter_->setDelegate(self());
    const auto& root = view();
    catalogView_ = QVTutorialsCatalogView::make();
    catalogView_->setTutorialsProvider(tutorialsProvider_);
    catalogView_->setDelegate(self());
    catalogView_->setTutorialsDataSource(self());
    static_cast<void>(catalogView_->setTranslatesAutoresizingMaskIntoConstraints(false));
    root->addSubview(catalogView_);
    activityIndicatorView_ = pf::ActivityIndicatorView::make(pf::ActivityIndicatorViewStyle::White);
    static_cast<void>(activityIndicatorView_->setTranslatesAutoresizingMaskIntoConstraints(false));
    // Added after the list so that the spinner is drawn above it.
    root->addSubview(activityIndicatorView_);
    // Both views must already be under root, because constraints need a common ancestor. A failure
    // here is only logged, and loading goes on.
    if (pf::Status s = pf::LayoutConstraint::activate(
            {catalogView_->topAnchor().constraintEqualTo(root->topAnchor()),
             catalogView_->leftAnchor().constraintEqualTo(root->leftAnchor()),
             catalogView_->rightAnchor().constraintEqualTo(root->rightAnchor()),
             catalogView_->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
             activityIndicatorView_->centerXAnchor().constraintEqualTo(root->centerXAnchor()),
             activityIndicatorView_->centerYAnchor().constraintEqualTo(root->centerYAnchor())});
        !s)
        MVLogError("Tutorials catalog layout: %s", s.error().description().c_str());
    // Must stay last: without a provider the failure is reported before this call returns, and
    // catalogArrived uses the spinner and, through setCatalog, the list.
    loadTutorials();
}

void QVTutorialsCatalogViewController::setupBackButton() {
    auto navigation = navigationController();
    // Alone on its stack the screen has nothing to go back to. With no navigation controller at
    // all the button is still installed, but a press then only posts its event.
    if (navigation && navigation->viewControllers().size() == 1) return;
    std::weak_ptr<QVTutorialsCatalogViewController> weakSelf = self();
    QVMenuBackButton::installOn(*this, [weakSelf] {
        if (auto strong = weakSelf.lock()) strong->backPressed();
    });
}

void QVTutorialsCatalogViewController::backPressed() {
    QVEventBus::post(QVButtonPressedEvent::buttonSelected("Back"));
    if (auto navigation = navigationController()) navigation->popViewController(true);
}

void QVTutorialsCatalogViewController::viewWillAppear(bool animated) {
    QVViewController::viewWillAppear(animated);
    QVEventBus::post(QVScreenEvent::screenStarted("Tutorials Catalog"));
}

void QVTutorialsCatalogViewController::loadTutorials() {
    // The spinner is for an empty screen only; a catalog set beforehand stays visible while a
    // newer one is fetched.
    if (!catalog_) activityIndicatorView_->startAnimating();
    if (!tutorialsProvider_) {
        // Takes the same path as a fetch that failed without an error, so the spinner stops and
        // the alert appears.
        catalogArrived(nullptr, std::nullopt);
        return;
    }
    std::weak_ptr<QVTutorialsCatalogViewController> weakSelf = self();
    auto receipt = tutorialsProvider_->fetchTutorialsCatalogWithPreferredLanguage(
        qv_preferredTutorialsLanguage(),
        [weakSelf](std::shared_ptr<QVTutorialsCatalog> catalog, std::optional<pf::Error> error) {
            if (auto strong = weakSelf.lock()) strong->catalogArrived(std::move(catalog), std::move(error));
        });
    // The previous receipt is cancelled before it is replaced, so fetchReceipt_ stands for the
    // latest request, the one the destructor has to cancel.
    if (fetchReceipt_) fetchReceipt_->cancel();
    fetchReceipt_ = std::move(receipt);
}

void QVTutorialsCatalogViewController::catalogArrived(std::shared_ptr<QVTutorialsCatalog> catalog,
                                                      std::optional<pf::Error> error) {
    // A cancelled fetch is no failure to tell the user about. The spinner is left as it is, since
    // a fetch that replaced this one may still be running.
    if (qv_isCancelledFetchError(error)) return;
    activityIndicatorView_->stopAnimating();
    // A catalog wins over an error: if both arrive, the catalog is shown and the error is dropped.
    // If neither arrives, the warning below is logged with an empty reason.
    if (catalog) {
        setCatalog(catalog);
        if (unseenTutorialsProvider_) unseenTutorialsProvider_->markAllTutorialsAsSeen(catalog);
        return;
    }
    MVLogWarning("Could not download tutorials catalog: %s", error ? qv_errorCauseDescription(*error).c_str() : "");
    displayCatalogLoadingFailureAlert();
}

void QVTutorialsCatalogViewController::displayCatalogLoadingFailureAlert() {
    auto alert = QVAlertViewController::remoteResourceLoadingFailedAlertWithFeatureCategory(QVCategory(QVCategoryMain));
    std::weak_ptr<QVTutorialsCatalogViewController> weakSelf = self();
    // The handler ignores the number it receives, so every answer it is called with leads back to
    // the previous screen. The weak pointer covers a screen that is gone by then.
    alert->setHandler([weakSelf](std::uint64_t) {
        auto strong = weakSelf.lock();
        if (!strong) return;
        if (auto navigation = strong->navigationController()) navigation->popViewController(true);
    });
    presentViewController(alert, true);
}

std::uint64_t QVTutorialsCatalogViewController::numberOfTutorials() {
    return catalog_ ? catalog_->tutorials.size() : 0;
}

QVTutorialModelPtr QVTutorialsCatalogViewController::tutorialForIndex(std::uint64_t index) {
    // With three tutorials, indexes 0 to 2 give a model and 3 gives null, as does any index before
    // a catalog has arrived. Callers must check for null.
    if (!catalog_ || index >= catalog_->tutorials.size()) return nullptr;
    return catalog_->tutorials[index];
}

void QVTutorialsCatalogViewController::tutorialsCatalogViewDidSelectTutorialAtIndex(QVTutorialsCatalogView&,
                                                                                   std::uint64_t index) {
    auto tutorial = tutorialForIndex(index);
    if (!tutorial) return;
    QVEventBus::post(QVButtonPressedEvent::buttonSelected(tutorial->key));
    tutorialPresenter_->presentTutorial(tutorial, 0, false, true);
}

void QVTutorialsCatalogViewController::tutorialsCatalogViewFailedToLoadContent(QVTutorialsCatalogView&,
                                                                              const std::optional<pf::Error>&) {
    const auto& root = viewIfLoaded();
    // The flag is set only when the alert is really presented, so a failure that arrives off
    // screen does not use up the one alert. The alert for a failed catalog neither reads nor sets
    // this flag.
    if (!root || !root->window() || displayedFailedAlert_) return;
    displayedFailedAlert_ = true;
    // No handler is set here, unlike for a failed catalog: the list is still usable, so the screen
    // does not pop itself.
    presentViewController(
        QVAlertViewController::remoteResourceLoadingFailedAlertWithFeatureCategory(QVCategory(QVCategoryMain)), true);
}

// Only passes the news on; the screen does not close itself. If the delegate is gone, nothing
// happens.
void QVTutorialsCatalogViewController::tutorialPresenterDidDismissTutorial(QVTutorialPresenter&, QVTutorialViewController&) {
    if (auto delegate = delegate_.lock()) delegate->tutorialsCatalogViewControllerDismiss(*this);
}
