/*
 * Asks for push notifications, warns when access to the photo library is denied or restricted, and
 * keeps the product button's badge in step with the count of unseen tutorials. Lifecycle events
 * start the registration and the catalog fetch; the fetched catalog goes to the unseen-tutorials
 * provider, whose observed count then reaches the event bus and the badge. The push answer lives
 * in two storage keys, one for asked and one for allowed, which later calls read back. Callbacks
 * that need the prompts object hold it weakly, so one arriving after it is gone does nothing.
 */
#include "app/shell/screen/QVMainScreenPrompts.h"

#include <atomic>
#include <memory>
#include <string>

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/camera/QVCameraPermissions.h"
#include "app/controls/alerts/QVAlertModel.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/feature/model/QVFeature.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVAppLifecycleEvent.h"
#include "app/foundation/events/QVValueAdjustedEvent.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/localization/QVLocalizationTable.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/library/assets/QVPhotosFetchingAdapter.h"
#include "app/shell/screen/QVMainScreenAlerts.h"
#include "app/storage/database/QVStorageKeys.h"
#include "app/storage/database/QVStorageManager.h"
#include "app/toolbars/bars/QVMainTopBarView.h"
#include "app/tutorials/catalog/QVTutorialsProvider.h"
#include "app/tutorials/state/QVUnseenTutorialsProvider.h"
#include "platform/foundation/UserNotifications.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/controllers/ViewController.h"

namespace {

// Off until setAsksPushQuestion turns it on, so a process that does not call it shows no question.
// It belongs to the process rather than to one screen.
std::atomic<bool> mainScreenAsksPushQuestion{false};

// The English sentence is itself the key. Without an injector, or without tables in it, a fresh
// set of tables is tried; if there is no default table either, the key comes back as the text, so
// the user still gets a readable sentence.
std::string mainScreenPromptText(const std::string& key) {
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    if (!tables) tables = std::make_shared<QVLocalizationTables>();
    auto table = tables->defaultTable();
    return table ? (*table)[key] : key;
}

}  // namespace

void QVMainScreenPrompts::setAsksPushQuestion(bool asks) {
    mainScreenAsksPushQuestion = asks;
}
bool QVMainScreenPrompts::asksPushQuestion() {
    return mainScreenAsksPushQuestion;
}

// The screen is held by reference and must outlive this object. The category and the bar are
// passed as functions because neither exists yet when the main screen constructs its parts.
QVMainScreenPrompts::QVMainScreenPrompts(pf::ViewController& screen, std::shared_ptr<QVMainScreenAlerts> alerts,
                                         Services services, std::function<std::optional<QVCategory>()> category,
                                         std::function<std::shared_ptr<QVMainTopBarView>()> topBar)
    : screen_(screen),
      alerts_(std::move(alerts)),
      services_(std::move(services)),
      category_(std::move(category)),
      topBar_(std::move(topBar)) {}

void QVMainScreenPrompts::handleLifecycleEvent(const QVAppLifecycleEvent& event) {
    // On iOS a cold launch brings no enter-foreground notification, so launching has to be listed
    // on its own.
    if (event.type() == QVAppLifecycleEvent::DidFinishLaunching ||
        event.type() == QVAppLifecycleEvent::WillEnterForeground) {
        registerPushNotificationIfAllowed();
        updateUnseenTutorials();
    }
}

// Call this only once a shared_ptr owns the object: before that weak_from_this is empty and every
// change would be dropped.
void QVMainScreenPrompts::observeUnseenTutorialsCount() {
    MVAssert(services_.unseenTutorialsProvider != nullptr,
             "Unseen tutorials provider must be set before calling this method");
    std::weak_ptr<QVMainScreenPrompts> weakSelf = weak_from_this();
    unseenTutorialsObservation_ = qv_observe(
        *services_.unseenTutorialsProvider, "unseenTutorialsCount",
        [weakSelf](const pf::Value&, const pf::Value& count) {
            auto strong = weakSelf.lock();
            if (!strong) return;
            // The value arrives untyped, and anything but a number counts as 0. A count of 3 posts
            // 3.0 on the bus and badges the button with 3.
            const std::uint64_t value = count.isNumber() ? static_cast<std::uint64_t>(count.doubleValue()) : 0;
            QVEventBus::post(QVValueAdjustedEvent::valueOf("Backstage.BadgeCount", static_cast<double>(value)));
            // The bar is asked for at each change. Before it is built the event is still posted
            // and only the badge is skipped.
            if (auto bar = strong->topBar_ ? strong->topBar_() : nullptr)
                bar->badgeButton(QVMainTopBarButtonProduct, value);
        });
}

void QVMainScreenPrompts::updateUnseenTutorials() {
    // Either provider may be absent here, unlike in observeUnseenTutorialsCount, which asserts its
    // one; then no fetch starts.
    if (!services_.tutorialsProvider || !services_.unseenTutorialsProvider) return;
    std::weak_ptr<QVMainScreenPrompts> weakSelf = weak_from_this();
    unseenTutorialsFetchReceipt_ = services_.tutorialsProvider->fetchTutorialsCatalogWithPreferredLanguage(
        qv_preferredTutorialsLanguage(),
        [weakSelf](std::shared_ptr<QVTutorialsCatalog> catalog, std::optional<pf::Error> error) {
            auto strong = weakSelf.lock();
            if (!strong) return;
            // A cancelled fetch is an expected end and is not logged.
            if (!catalog && error && !qv_isCancelledFetchError(error))
                MVLogWarning("The tutorials catalog for the unseen count could not be fetched: %s",
                             qv_errorCauseDescription(*error).c_str());
            // Both steps also run after a failed fetch, and the catalog they receive is then null.
            strong->services_.unseenTutorialsProvider->bootstrapSeenTutorialsIfNeeded(catalog);
            strong->services_.unseenTutorialsProvider->updateRecentTutorials(catalog);
        });
}

// The checks run from the process-wide switch to the stored answer to what is on screen. The asked
// key is written by the alert's handler, not here, so showing the alert does not by itself end the
// asking.
void QVMainScreenPrompts::requestPushNotificationPermission() {
    const auto& storage = services_.storage;
    if (!asksPushQuestion() || !storage) return;
    if (storage->objectForKeyedSubscript(qv_keyForPushNotificationRegisterationAsked()).boolValue()) return;
    // One question at a time: while another alert is up, the next appearance asks.
    if (screen_.presentedViewController()) return;
    alerts_->presentAlert(pushNotificationsAlertVC());
}

// Builds the alert without presenting it. The handler tells the answers apart by button position,
// so the positions in the model and in the handler must change together.
std::shared_ptr<QVAlertViewController> QVMainScreenPrompts::pushNotificationsAlertVC() {
    auto model = QVAlertModel::make();
    model->setKey("push notifications permissions");
    model->setMessage(
        mainScreenPromptText("We'll send you a heads up every now and then (don't worry, no spam!) to tell you "
                             "about cool new tutorials & features. Make sure to allow notifications."));
    model->setButtonsText(
        {{QVAlertButtonRight, mainScreenPromptText("Allow")}, {QVAlertButtonLeft, mainScreenPromptText("Not now")}});
    model->setCategory(QVCategory(QVCategoryMain));
    auto alert = QVAlertViewController::make(model);
    std::weak_ptr<QVMainScreenPrompts> weakSelf = weak_from_this();
    alert->setHandler([weakSelf](std::uint64_t button) {
        auto strong = weakSelf.lock();
        // Without storage the answer could not be remembered, so the handler stops here and does
        // not register, even after Allow.
        if (!strong || !strong->services_.storage) return;
        const auto& storage = strong->services_.storage;
        // Allow ends with both keys true, Not now with the asked key alone. A failed write of the
        // allowed key is logged and registration still goes ahead for this run.
        if (button == QVAlertButtonRight) {
            if (pf::Status stored =
                    storage->setObject(pf::Value(true), qv_keyForPushNotificationRegisterationAllowed());
                !stored)
                MVLogError("Could not store the push-notification answer: %s",
                           stored.error().description().c_str());
            strong->setupPushNotifications();
        }
        // Stored for every button, so a refusal ends the asking too. If this write fails, a later
        // appearance can ask again.
        if (pf::Status stored = storage->setObject(pf::Value(true), qv_keyForPushNotificationRegisterationAsked());
            !stored)
            MVLogError("Could not store the push-notification answer: %s", stored.error().description().c_str());
    });
    return alert;
}

// Relies on the stored Allow alone and shows no question of the app's own.
void QVMainScreenPrompts::registerPushNotificationIfAllowed() {
    const auto& storage = services_.storage;
    if (storage && storage->objectForKeyedSubscript(qv_keyForPushNotificationRegisterationAllowed()).boolValue())
        setupPushNotifications();
}

void QVMainScreenPrompts::setupPushNotifications() {
    pf::UserNotificationRegistry::shared().registerUserNotificationSettings(pushNotificationSettings());
}

pf::UserNotificationSettings QVMainScreenPrompts::pushNotificationSettings() {
    return pf::UserNotificationSettings::settingsForTypes(
        pf::UserNotificationTypeBadge | pf::UserNotificationTypeSound | pf::UserNotificationTypeAlert);
}

// Statuses other than Restricted and Denied pass without a word. Nothing is remembered between
// calls, so the alert is requested again at each check while access stays closed.
void QVMainScreenPrompts::checkPhotosAuthorization() {
    auto injector = pf::Injector::defaultInjector();
    auto adapter = injector ? injector->get<QVPhotosFetchingAdapter>() : nullptr;
    if (!adapter) return;
    switch (adapter->authorizationStatus()) {
        case pf::PhotoAuthorizationStatus::Restricted:
            showPhotosRestrictedError();
            break;
        case pf::PhotoAuthorizationStatus::Denied:
            showPhotosAuthorizationError();
            break;
        default:
            break;
    }
}

namespace {

// The message doubles as the localization key, so rewording it also changes which translation is
// found. Without a category the alert takes the main one.
std::shared_ptr<QVAlertModel> mainScreenPhotosAlertModel(const char* key, const char* message,
                                                         const std::optional<QVCategory>& category) {
    auto alert = QVAlertModel::make();
    alert->setKey(key);
    alert->setMessage(mainScreenPromptText(message));
    alert->setCategory(category.value_or(QVCategory(QVCategoryMain)));
    return alert;
}

}  // namespace

void QVMainScreenPrompts::showPhotosAuthorizationError() {
    auto model = mainScreenPhotosAlertModel(
        "photos permissions", "Quarvel does not have access to your photos. To enable access, go to iOS settings",
        category_ ? category_() : std::nullopt);
    model->setButtonsText({{QVAlertButtonDismiss, ""}, {QVAlertButtonTop, mainScreenPromptText("Let's do it")}});
    auto alert = QVAlertViewController::make(model);
    // Captures nothing, so it still works if the prompts object is gone by the time the user
    // answers. Any button but the top one simply ends the alert.
    alert->setHandler([](std::uint64_t button) {
        if (button == QVAlertButtonTop) qv_openApplicationSettings();
    });
    alerts_->presentAlert(alert);
}

// Offers a plain OK without a handler, unlike the denied case: the message sends the user to the
// device's own restrictions instead of opening the app's settings.
void QVMainScreenPrompts::showPhotosRestrictedError() {
    auto model = mainScreenPhotosAlertModel(
        "photos restricted",
        "Quarvel is restricted from using your photos. Turn on and adjust restrictions in your "
        "device's settings: General > Restrictions.",
        category_ ? category_() : std::nullopt);
    model->setButtonsText({{QVAlertButtonTop, mainScreenPromptText("OK")}});
    alerts_->presentAlert(QVAlertViewController::make(model));
}
