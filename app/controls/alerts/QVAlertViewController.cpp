/*
 * Presents one alert as a custom modal screen and provides the application's ready-made alerts.
 * The static factories fill a model with localized texts and wrap it in a controller, which acts
 * as its own transitioning delegate and supplies the animations and the dimmed presentation.
 * Loading the view builds the card and announces the alert on the bus. A tap comes back through
 * the card's delegate call, which starts the dismissal, informs the listeners and announces that
 * the alert is hidden.
 */
#include "app/controls/alerts/QVAlertViewController.h"

#include "MVKit/MVLogger.h"
#include "app/controls/alerts/QVAlertViewPresentationController.h"
#include "app/controls/alerts/QVAlertViewTransitioning.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVVisibilityChangedEvent.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "platform/runtime/Injector.h"

namespace {

// Falls back to newly made tables when there is no injector or it has none to give, so alerts can
// be built before the application's objects are set up.
std::string qv_alertLocalizedText(const std::string& key) {
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    if (!tables) tables = std::make_shared<QVLocalizationTables>();
    return (*tables->defaultTable())[key];
}

// Looks up only the message. The button titles must arrive already localized, and the key is
// stored as it is because it names the alert in events.
std::shared_ptr<QVAlertViewController> qv_standardAlert(std::string key, const std::string& message,
                                                        QVAlertModel::ButtonsText buttons, QVCategory category) {
    auto model = QVAlertModel::make();
    model->setKey(std::move(key));
    model->setMessage(qv_alertLocalizedText(message));
    model->setButtonsText(std::move(buttons));
    model->setCategory(category);
    return QVAlertViewController::make(model);
}

}  // namespace

// The delegate is set here rather than in the constructor because it needs the shared pointer to
// the finished controller.
std::shared_ptr<QVAlertViewController> QVAlertViewController::make(std::shared_ptr<QVAlertModel> model) {
    auto controller = std::make_shared<QVAlertViewController>(std::move(model));
    controller->setModalPresentationStyle(pf::ModalPresentationStyle::Custom);
    controller->setTransitioningDelegate(controller);
    return controller;
}

QVAlertViewController::QVAlertViewController(std::shared_ptr<QVAlertModel> model) : model_(std::move(model)) {}

// The model's buttons are checked here, when the card is made, not when the controller is. A model
// set after this point does not change the card, though its key is used for the hidden event.
void QVAlertViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    alertView_ = QVAlertView::make(model_);
    // The delegate interface is a separate base class, unrelated to the type shared_from_this
    // returns, so the cast has to be dynamic. The card keeps the delegate weakly, which avoids a
    // cycle with the controller that owns it.
    alertView_->setDelegate(std::dynamic_pointer_cast<QVAlertViewDelegate>(shared_from_this()));
    const auto& root = view();
    alertView_->setFrame(root->bounds());
    alertView_->setAutoresizingMask(pf::AutoresizingFlexibleWidth | pf::AutoresizingFlexibleHeight);
    root->addSubview(alertView_);
    // Tied to loading the view, so anything that loads it early also posts the event early.
    QVEventBus::post(QVVisibilityChangedEvent::itemShown(QVVisibilityChangedEvent::Alert, model_->key()));
}

void QVAlertViewController::alertViewDidTapButton(QVAlertView&, std::uint64_t button) {
    // The controller may be released by its presenter while it reports the tap.
    auto self = std::static_pointer_cast<QVAlertViewController>(shared_from_this());
    // Without a presenter there is nothing to dismiss, but the tap is still reported. Dismissal is
    // requested before the callbacks, so they run with the alert already on its way out.
    if (auto presenting = presentingViewController()) presenting->dismissViewController(true);
    if (handler_) handler_(button);
    if (auto delegate = delegate_.lock()) delegate->alertViewControllerDidTapButton(*this, button);
    // Posted after the callbacks, so anything they post on the bus comes before it.
    QVEventBus::post(QVVisibilityChangedEvent::itemHidden(QVVisibilityChangedEvent::Alert, model_->key()));
}

std::shared_ptr<pf::AnimatedTransitioning> QVAlertViewController::animationControllerForPresentedController(
    const std::shared_ptr<pf::ViewController>&, const std::shared_ptr<pf::ViewController>&,
    const std::shared_ptr<pf::ViewController>&) {
    return QVAlertViewTransitioning::make(true);
}

std::shared_ptr<pf::AnimatedTransitioning> QVAlertViewController::animationControllerForDismissedController(
    const std::shared_ptr<pf::ViewController>&) {
    return QVAlertViewTransitioning::make(false);
}

std::shared_ptr<pf::PresentationController> QVAlertViewController::presentationControllerForPresentedViewController(
    const std::shared_ptr<pf::ViewController>& presented, const std::shared_ptr<pf::ViewController>& presenting,
    const std::shared_ptr<pf::ViewController>&) {
    // The source controller is not needed: the dimming and the frame depend only on the presented
    // and presenting ones.
    return std::make_shared<QVAlertViewPresentationController>(presented, presenting);
}

std::shared_ptr<QVAlertViewController> QVAlertViewController::imageLoadingFailedAlertWithFeatureCategory(
    QVCategory category) {
    // The English text is also the lookup key, so rewording it here without changing the strings
    // table loses its translation.
    return qv_standardAlert("image loading failed", "Oops! Your photo can not be loaded at this time",
                            {{QVAlertButtonTop, qv_alertLocalizedText("OK")}}, category);
}

std::shared_ptr<QVAlertViewController> QVAlertViewController::imageLoadingFailedAlertWithFeatureCategory(
    QVCategory category, const std::string& message) {
    return qv_standardAlert("image loading failed", message, {{QVAlertButtonTop, qv_alertLocalizedText("OK")}},
                            category);
}

std::shared_ptr<QVAlertViewController> QVAlertViewController::photoLibraryNoPermissionsAlert() {
    // The empty Dismiss entry is what gives this alert its close button, so the user can decline.
    // The photo alerts have no feature of their own and take the main category.
    auto alert = qv_standardAlert(
        "photos permissions", "Quarvel does not have access to your photos. To enable access, go to iOS settings",
        {{QVAlertButtonDismiss, ""}, {QVAlertButtonTop, qv_alertLocalizedText("Let's do it")}},
        QVCategory(QVCategoryMain));
    // Closing with Dismiss does nothing more. Calling setHandler on the returned alert replaces
    // this handler, and the Top button then no longer logs the request.
    alert->setHandler([](std::uint64_t button) {
        if (button == QVAlertButtonTop)
            MVLogInfo("Opening %s: this platform has no system settings page for the application",
                      kOpenSettingsURLString);
    });
    return alert;
}

std::shared_ptr<QVAlertViewController> QVAlertViewController::photoLibraryRestrictedAlert() {
    // With no Dismiss entry, OK is the only button.
    return qv_standardAlert("photos restricted",
                            "Quarvel is restricted from using your photos. Turn on and adjust restrictions in your "
                            "device's settings: General > Restrictions.",
                            {{QVAlertButtonTop, qv_alertLocalizedText("OK")}}, QVCategory(QVCategoryMain));
}

std::shared_ptr<QVAlertViewController> QVAlertViewController::remoteResourceLoadingFailedAlertWithFeatureCategory(
    QVCategory category) {
    return qv_standardAlert("remote resource downloading failed",
                            "Content currently unavailable.\nPlease verify that you are connected to the internet "
                            "and that your storage is not full",
                            {{QVAlertButtonTop, qv_alertLocalizedText("OK")}}, category);
}

std::shared_ptr<QVAlertViewController> QVAlertViewController::damagedResourceAlertWithFeatureCategory(
    QVCategory category, const std::string& message) {
    // The message is the caller's, already in the user's words (it names a file): not looked up.
    auto model = QVAlertModel::make();
    model->setKey("resource damaged");
    model->setMessage(message);
    // The button title is still looked up. The model is filled here because qv_standardAlert would
    // treat the message as a lookup key.
    model->setButtonsText({{QVAlertButtonTop, qv_alertLocalizedText("OK")}});
    model->setCategory(category);
    return QVAlertViewController::make(model);
}

std::shared_ptr<QVAlertViewController> QVAlertViewController::invalidDeepLinkAlertWithFeatureCategory(
    QVCategory category) {
    return qv_standardAlert("invalid deep link url",
                            "The URL specified seems to be invalid.\nPlease make sure Quarvel is updated to the latest "
                            "version and verify the source of the link",
                            {{QVAlertButtonTop, qv_alertLocalizedText("OK")}}, category);
}
