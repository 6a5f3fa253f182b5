// The main screen's permission prompts: the push-notification question and the photo-library
// alerts of every appearance.
#include <atomic>
#include <memory>
#include <string>

#include "MVKit/MVLogger.h"
#include "app/camera/QVCameraPermissions.h"
#include "app/controls/alerts/QVAlertModel.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/foundation/localization/QVError.h"
#include "app/feature/model/QVFeature.h"
#include "app/foundation/bus/QVEventBus.h"
#include "MVKit/MVAssert.h"
#include "app/foundation/events/QVAppLifecycleEvent.h"
#include "app/foundation/events/QVValueAdjustedEvent.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/toolbars/bars/QVMainTopBarView.h"
#include "app/tutorials/state/QVUnseenTutorialsProvider.h"
#include "app/foundation/localization/QVLocalizationTable.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/library/assets/QVPhotosFetchingAdapter.h"
#include "app/shell/screen/QVMainViewController.h"
#include "app/storage/database/QVStorageKeys.h"
#include "app/storage/database/QVStorageManager.h"
#include "platform/foundation/UserNotifications.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/runtime/Injector.h"

namespace {

// One switch for the whole process, not one per screen, and off until setAsksPushQuestion(true) is
// called. It is atomic, so the setter and the getter may run on different threads.
std::atomic<bool> mainScreenAsksPushQuestion{false};

// The sentence to display is also the lookup key. Without an injector or registered tables a fresh
// set of tables is used, and without a default table the key itself comes back, so a prompt still
// has readable text.
std::string mainScreenPromptText(const std::string& key) {
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    if (!tables) tables = std::make_shared<QVLocalizationTables>();
    auto table = tables->defaultTable();
    return table ? (*table)[key] : key;
}

}  // namespace

void QVMainViewController::setAsksPushQuestion(bool asks) { mainScreenAsksPushQuestion = asks; }
bool QVMainViewController::asksPushQuestion() { return mainScreenAsksPushQuestion; }

// Takes a shared pointer to the screen, so a shared_ptr must already own it; a call from the
// constructor would throw. The bus delivers every lifecycle type and the handler picks out the
// ones it needs.
void QVMainViewController::observeLifecycleEventsForPrompts() {
    auto self = std::static_pointer_cast<QVMainViewController>(shared_from_this());
    QVEventBus::instance()->observeClass(&QVAppLifecycleEvent::staticClass(), self, "handleLifecycleEvent:",
                                         &QVMainViewController::handleLifecycleEvent);
}

void QVMainViewController::handleLifecycleEvent(const std::shared_ptr<QVAppLifecycleEvent>& event) {
    if (!event) return;
    // Launch and return to the foreground are treated alike: the stored push answer is read again
    // and the tutorials catalog is fetched again. Other lifecycle types do nothing here.
    if (event->type() == QVAppLifecycleEvent::DidFinishLaunching ||
        event->type() == QVAppLifecycleEvent::WillEnterForeground) {
        registerPushNotificationIfAllowed();
        updateUnseenTutorials();
    }
}

void QVMainViewController::observeUnseenTutorialsCount() {
    MVAssert(unseenTutorialsProvider_ != nullptr, "Unseen tutorials provider must be set before calling this method");
    // The screen keeps the observation in a member, so the callback holds the screen weakly; a
    // strong capture could keep the screen alive through its own member.
    std::weak_ptr<QVMainViewController> weakSelf = std::static_pointer_cast<QVMainViewController>(shared_from_this());
    unseenTutorialsObservation_ = qv_observe(
        *unseenTutorialsProvider_, "unseenTutorialsCount", [weakSelf](const pf::Value&, const pf::Value& count) {
            auto strong = weakSelf.lock();
            if (!strong) return;
            // A value that is not a number counts as zero, and a fraction is cut off: 3.0 gives a
            // badge of 3, an absent value gives 0.
            const std::uint64_t value = count.isNumber() ? static_cast<std::uint64_t>(count.doubleValue()) : 0;
            QVEventBus::post(QVValueAdjustedEvent::valueOf("Backstage.BadgeCount", static_cast<double>(value)));
            // The count has already been posted on the bus by now, so listeners hear of it even
            // when there is no top bar to carry the badge.
            if (strong->topBarView()) strong->topBarView()->badgeButton(QVMainTopBarButtonProduct, value);
        });
}

void QVMainViewController::updateUnseenTutorials() {
    // Both providers are needed: one fetches the catalog, the other works out the unseen count
    // from it. With either missing, the badge stays as it is.
    if (!tutorialsProvider_ || !unseenTutorialsProvider_) return;
    std::weak_ptr<QVMainViewController> weakSelf = std::static_pointer_cast<QVMainViewController>(shared_from_this());
    unseenTutorialsFetchReceipt_ = tutorialsProvider_->fetchTutorialsCatalogWithPreferredLanguage(
        qv_preferredTutorialsLanguage(),
        [weakSelf](std::shared_ptr<QVTutorialsCatalog> catalog, std::optional<pf::Error> error) {
            auto strong = weakSelf.lock();
            if (!strong) return;
            // A cancelled fetch is an expected outcome and stays out of the log; the warning is
            // kept for a missing catalog with a real error.
            if (!catalog && error && !qv_isCancelledFetchError(error))
                MVLogWarning("The tutorials catalog for the unseen count could not be fetched: %s",
                             qv_errorCauseDescription(*error).c_str());
            strong->unseenTutorialsProvider_->bootstrapSeenTutorialsIfNeeded(catalog);
            strong->unseenTutorialsProvider_->updateRecentTutorials(catalog);
        });
}

void QVMainViewController::requestPushNotificationPermission() {
    if (!asksPushQuestion() || !storage_) return;
    // This flag is written in the alert's handler, after a button is pressed, and not when the
    // alert appears. A question that was shown but never answered can therefore be asked again.
    if (storage_->objectForKeyedSubscript(qv_keyForPushNotificationRegisterationAsked()).boolValue()) return;
    // One question at a time: while another alert is up, the next appearance asks.
    if (presentedViewController()) return;
    presentAlert(pushNotificationsAlertVC());
}

// Only builds the alert; the caller presents it. The answer is handled in the alert's own handler,
// which reaches the screen through a weak pointer and does nothing once the screen or its storage
// is gone.
std::shared_ptr<QVAlertViewController> QVMainViewController::pushNotificationsAlertVC() {
    auto model = QVAlertModel::make();
    model->setKey("push notifications permissions");
    model->setMessage(mainScreenPromptText("We'll send you a heads up every now and then (don't worry, no spam!) to tell you "
                                 "about cool new tutorials & features. Make sure to allow notifications."));
    model->setButtonsText({{QVAlertButtonRight, mainScreenPromptText("Allow")}, {QVAlertButtonLeft, mainScreenPromptText("Not now")}});
    model->setCategory(QVCategory(QVCategoryMain));
    auto alert = QVAlertViewController::make(model);
    std::weak_ptr<QVMainViewController> weakSelf = std::static_pointer_cast<QVMainViewController>(shared_from_this());
    alert->setHandler([weakSelf](std::uint64_t button) {
        auto strong = weakSelf.lock();
        if (!strong || !strong->storage_) return;
        // Two flags record the answer. "Allow" stores both allowed and asked and registers at
        // once; "Not now" stores asked alone, so later launches neither ask again nor register.
        if (button == QVAlertButtonRight) {
            // A failed write is logged and registration still goes ahead, but the next launch will
            // not find the flag and will not register by itself.
            if (pf::Status stored = strong->storage_->setObject(pf::Value(true), qv_keyForPushNotificationRegisterationAllowed());
                !stored)
                MVLogError("Could not store the push-notification answer: %s", stored.error().debugDescription().c_str());
            strong->setupPushNotifications();
        }
        if (pf::Status stored = strong->storage_->setObject(pf::Value(true), qv_keyForPushNotificationRegisterationAsked());
            !stored)
            MVLogError("Could not store the push-notification answer: %s", stored.error().debugDescription().c_str());
    });
    return alert;
}

// Relies on the stored answer alone and shows no question of its own, which lets it run on every
// launch and foreground event.
void QVMainViewController::registerPushNotificationIfAllowed() {
    if (storage_ && storage_->objectForKeyedSubscript(qv_keyForPushNotificationRegisterationAllowed()).boolValue())
        setupPushNotifications();
}

void QVMainViewController::setupPushNotifications() {
    pf::UserNotificationRegistry::shared().registerUserNotificationSettings(pushNotificationSettings());
}

pf::UserNotificationSettings QVMainViewController::pushNotificationSettings() {
    // The types are bit flags joined into one mask, so a single registration covers badge, sound
    // and alert.
    return pf::UserNotificationSettings::settingsForTypes(pf::UserNotificationTypeBadge | pf::UserNotificationTypeSound |
                                                          pf::UserNotificationTypeAlert);
}

void QVMainViewController::checkPhotosAuthorization() {
    auto injector = pf::Injector::defaultInjector();
    auto adapter = injector ? injector->get<QVPhotosFetchingAdapter>() : nullptr;
    if (!adapter) return;
    // Only the two refusals lead to an alert. Every other status, including one where the user has
    // not decided yet, passes silently, as does a missing adapter.
    switch (adapter->authorizationStatus()) {
        case pf::PhotoAuthorizationStatus::Restricted: showPhotosRestrictedError(); break;
        case pf::PhotoAuthorizationStatus::Denied: showPhotosAuthorizationError(); break;
        default: break;
    }
}

namespace {

// Shared by both photo alerts. The key is passed on untranslated while the message is localized,
// and the category is that of the current feature, or the main category when there is no feature
// or it has none.
std::shared_ptr<QVAlertModel> mainScreenPhotosAlertModel(const char* key, const char* message, const std::shared_ptr<QVFeature>& model) {
    auto alert = QVAlertModel::make();
    alert->setKey(key);
    alert->setMessage(mainScreenPromptText(message));
    alert->setCategory(model && model->featureCategory() ? *model->featureCategory() : QVCategory(QVCategoryMain));
    return alert;
}

}  // namespace

void QVMainViewController::showPhotosAuthorizationError() {
    auto model = mainScreenPhotosAlertModel("photos permissions",
                                  "Quarvel does not have access to your photos. To enable access, go to iOS settings",
                                  model_);
    model->setButtonsText({{QVAlertButtonDismiss, ""}, {QVAlertButtonTop, mainScreenPromptText("Let's do it")}});
    auto alert = QVAlertViewController::make(model);
    // Only the top button leads to the settings; dismissing the alert changes nothing. The handler
    // captures nothing, so it does not depend on the screen still being there.
    alert->setHandler([](std::uint64_t button) {
        if (button == QVAlertButtonTop) qv_openApplicationSettings();
    });
    presentAlert(alert);
}

void QVMainViewController::showPhotosRestrictedError() {
    auto model = mainScreenPhotosAlertModel("photos restricted",
                                  "Quarvel is restricted from using your photos. Turn on and adjust restrictions in your "
                                  "device's settings: General > Restrictions.",
                                  model_);
    // A single button and no handler: the message tells the user where to change the restriction,
    // and pressing OK has no further effect here.
    model->setButtonsText({{QVAlertButtonTop, mainScreenPromptText("OK")}});
    presentAlert(QVAlertViewController::make(model));
}
