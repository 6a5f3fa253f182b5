/*
 * Queues the main screen's alerts and shows them one at a time, and decides which messages about
 * sessions and storage are due. Each message is built by gotItAlert and goes through presentAlert,
 * which drops duplicates, appends to the queue and tries to present. While alerts remain, a single
 * delayed check on the main queue tries again. What must be remembered between runs is kept in the
 * store and written when the user closes the message; the storage notice also has a flag for the
 * current run.
 */
#include "app/shell/screen/QVMainScreenAlerts.h"

#include <filesystem>

#include "MVKit/MVDeviceHardware.h"
#include "MVKit/MVLogger.h"
#include "app/controls/alerts/QVAlertModel.h"
#include "app/controls/alerts/QVAlertViewController.h"
#include "app/foundation/localization/QVLocalizationTable.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/storage/database/QVStorageKeys.h"
#include "app/storage/database/QVStorageManager.h"
#include "app/storage/database/QVStorageModule.h"
#include "app/storage/projects/QVKeyProjects.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSavedProjects.h"
#include "app/storage/projects/QVUnsavedProjects.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/controllers/AlertAction.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/views/Window.h"

namespace {

// Puts the numbers in place of the text's "%lu" markers, in order. Localized texts are data, so
// they are never used as a format.
std::string mainScreenFormatCounts(std::string text, std::initializer_list<std::uint64_t> counts) {
    std::size_t from = 0;
    for (std::uint64_t count : counts) {
        const std::size_t at = text.find("%lu", from);
        // Spare counts are ignored, and markers without a count stay in the text.
        if (at == std::string::npos) break;
        const std::string number = std::to_string(count);
        text.replace(at, 3, number);
        // The search goes on behind the inserted digits: "last %lu, have %lu" with 10 and 9
        // becomes "last 10, have 9".
        from = at + number.size();
    }
    return text;
}

// A missing store, a missing entry or a value that is not a number all count as not set, so the
// message is shown rather than lost.
bool mainScreenStoredFlag(QVStorageManager* storage, const std::string& key) {
    if (!storage) return false;
    const pf::Value value = storage->objectForKeyedSubscript(key);
    return value.isNumber() && value.boolValue();
}

void mainScreenStoreFlag(const std::shared_ptr<QVStorageManager>& storage, const std::string& key) {
    if (!storage) return;
    // A failed write is only logged; the flag then stays unset and the message can come again.
    if (pf::Status s = storage->setObject(pf::Value(true), key); !s)
        MVLogError("Could not store %s: %s", key.c_str(), s.error().description().c_str());
}

// A capacity equal to this number means no limit, and the intro message then names no count.
constexpr std::uint64_t kUnlimitedUnsavedProjects = 2147483647;
// How often alerts waiting behind another screen look whether their turn has come.
constexpr double kWaitingAlertCheckInterval = 0.25;

}  // namespace

namespace {
// Identifies an alert by key and message together, so two "tool not opened" alerts with different
// causes both show. Controllers of other kinds, and alerts without a key, give an empty string and
// are never treated as duplicates.
std::string alertKey(const std::shared_ptr<pf::ViewController>& controller) {
    auto alert = std::dynamic_pointer_cast<QVAlertViewController>(controller);
    if (!alert || !alert->model() || alert->model()->key().empty()) return {};
    return alert->model()->key() + "\n" + alert->model()->message();
}
// Gives an owning pointer to the screen for the walk up its parents; the screen must already be
// held by a shared_ptr, or shared_from_this throws.
std::shared_ptr<pf::ViewController> mainScreenAlertsPresenter(pf::ViewController& screen) {
    return std::static_pointer_cast<pf::ViewController>(screen.shared_from_this());
}
}  // namespace

// The screen is kept as a reference and must outlive this object. The object itself must be held
// by a shared_ptr, since the delayed check reaches it through weak_from_this.
QVMainScreenAlerts::QVMainScreenAlerts(pf::ViewController& screen, std::function<bool()> waitsForIntro,
                                       std::shared_ptr<QVStorageManager> storage,
                                       std::shared_ptr<QVUnsavedProjects> unsavedProjects)
    : screen_(screen),
      waitsForIntro_(std::move(waitsForIntro)),
      storage_(std::move(storage)),
      unsavedProjects_(std::move(unsavedProjects)) {}

// Texts of the default strings table; a missing entry is the key itself.
std::string QVMainScreenAlerts::localizedText(const std::string& key) {
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    // Without an injector, or without tables in it, a set made on the spot is used, so callers get
    // a text in any case.
    if (!tables) tables = std::make_shared<QVLocalizationTables>();
    auto table = tables->defaultTable();
    return table ? (*table)[key] : key;
}

void QVMainScreenAlerts::presentAlert(const std::shared_ptr<pf::ViewController>& alert) {
    if (!alert) return;
    // The same alert raised again while it waits or shows (a question asked at each appearance)
    // shows once.
    if (const std::string key = alertKey(alert); !key.empty()) {
        for (const auto& waiting : waitingAlerts_)
            if (alertKey(waiting) == key) return;
        // Starts from the outermost parent and follows the whole chain of presented controllers,
        // so an alert lying under another one is found too.
        std::shared_ptr<pf::ViewController> root = mainScreenAlertsPresenter(screen_);
        while (auto parent = root->parentViewController()) root = parent;
        for (auto shown = root->presentedViewController(); shown; shown = shown->presentedViewController())
            if (alertKey(shown) == key) return;
    }
    waitingAlerts_.push_back(alert);
    presentWaitingAlerts();
}

// Judges the state at this moment and changes nothing, so it can be asked again at each check.
// Every condition has to hold.
bool QVMainScreenAlerts::canPresentAlertNow() {
    // Without a window (the intro in the main screen's place, or a screen built but not shown) the
    // user would not see it.
    if (!screen_.viewIfLoaded() || !screen_.viewIfLoaded()->window()) return false;
    // Right after the intro the one-time hint comes first; it is shown once the main screen has
    // appeared, which on a busy machine can be after the intro has gone.
    if (waitsForIntro_ && waitsForIntro_()) return false;
    // Covers a transition of the screen itself; the outermost parent's own transition is tested
    // below.
    if (screen_.transitionCoordinator()) return false;
    std::shared_ptr<pf::ViewController> root = mainScreenAlertsPresenter(screen_);
    while (auto parent = root->parentViewController()) root = parent;
    if (root->presentedViewController() || root->transitionCoordinator()) return false;
    // A main screen that is fading in over the intro, or out, waits until it stands alone.
    if (root.get() != &screen_)
        for (const auto& child : root->childViewControllers())
            if (child.get() != &screen_ && child->viewIfLoaded() && child->viewIfLoaded()->window()) return false;
    return true;
}

// Presents at most one alert a call. With two waiting, the first comes up now and the second stays
// queued; the checks then find the first still presented and keep rescheduling until it has gone.
void QVMainScreenAlerts::presentWaitingAlerts() {
    if (waitingAlerts_.empty()) return;
    if (canPresentAlertNow()) {
        auto alert = waitingAlerts_.front();
        // Taken off the queue before it is presented; from then on presentAlert recognises a
        // repeat through the chain of presented controllers.
        waitingAlerts_.pop_front();
        screen_.presentViewController(alert, true);
        if (waitingAlerts_.empty()) return;
    }
    // Whatever covers the main screen (intro, prompt, menu, feature screen, another alert) ends on
    // its own time: the waiting alerts look again shortly, for as long as some wait.
    if (waitingAlertCheckScheduled_) return;
    // Keeps a single check pending however many alerts are raised meanwhile; without it each call
    // would start its own chain of timers.
    waitingAlertCheckScheduled_ = true;
    // A weak pointer lets the checks end by themselves once the main screen has released this
    // object.
    std::weak_ptr<QVMainScreenAlerts> weakSelf = weak_from_this();
    pf::DispatchQueue::main()->after(kWaitingAlertCheckInterval, [weakSelf] {
        auto strong = weakSelf.lock();
        if (!strong) return;
        // Cleared before the retry, which could not schedule the next check otherwise.
        strong->waitingAlertCheckScheduled_ = false;
        strong->presentWaitingAlerts();
    });
}

// --- Unsaved sessions.

// A message with one "Got it" button, which runs `completion`.
std::shared_ptr<QVAlertViewController> QVMainScreenAlerts::gotItAlert(std::string key, std::string message,
                                                                      std::function<void()> completion) {
    auto model = QVAlertModel::make();
    model->setKey(std::move(key));
    model->setMessage(std::move(message));
    model->setButtonsText({{QVAlertButtonTop, localizedText("Got it")}});
    model->setCategory(QVCategory(QVCategoryMain));
    auto alert = QVAlertViewController::make(model);
    // The alert has one button, so the number the handler receives is ignored. An empty completion
    // is allowed.
    alert->setHandler([completion = std::move(completion)](std::uint64_t) {
        if (completion) completion();
    });
    return alert;
}

void QVMainScreenAlerts::showUnsavedSessionsMessageIfNeeded() {
    if (!unsavedProjects_) return;
    const std::uint64_t count = unsavedProjects_->assets().size();
    // The completions live inside the alerts, so they hold the store weakly and do not prolong its
    // life.
    std::weak_ptr<QVStorageManager> storage = storage_;
    if (count > 0 && !mainScreenStoredFlag(storage_.get(), qv_keyForUnsavedProjectsIntroMessage())) {
        // The flag is stored when the user presses the button, not when the alert is queued: a run
        // that ends before that shows the message again next time.
        showUnsavedSessionsIntroMessageWithCompletion(
            [storage] { mainScreenStoreFlag(storage.lock(), qv_keyForUnsavedProjectsIntroMessage()); });
        // One message a call: the reminder is not considered in the call that raises the intro.
        return;
    }
    // With a capacity of 10 the reminder is due at exactly 9 sessions, not at 8 or 10.
    if (count + 1 == unsavedProjects_->capacity() &&
        !mainScreenStoredFlag(storage_.get(), qv_keyForUnsavedProjectsReminderMessage()))
        showUnsavedSessionsReminderMessageWithCompletion(
            [storage] { mainScreenStoreFlag(storage.lock(), qv_keyForUnsavedProjectsReminderMessage()); });
}

void QVMainScreenAlerts::reportUnopenedFeature(const std::string& cause) {
    presentAlert(gotItAlert("tool not opened", "This tool cannot be opened: its file is damaged (" + cause + ").", {}));
}

void QVMainScreenAlerts::reportEditsKeptInMemoryOnly(const std::string& cause) {
    // One notice a run: the launch's, when it already said that nothing done now is kept.
    if (storageNoticeShown_) return;
    // Shared with showStorageNoticeIfNeeded, which stays quiet once this is set.
    storageNoticeShown_ = true;
    presentAlert(gotItAlert("store notice",
                            "Quarvel cannot write in its folder (" + cause +
                                "). Your edits stay here until Quarvel closes, but what you do now will not be kept.",
                            {}));
}

void QVMainScreenAlerts::showStorageNoticeIfNeeded() {
    // Before the screen is in a window nothing is marked as shown, so a later call can still give
    // the notice.
    if (storageNoticeShown_ || !screen_.viewIfLoaded() || !screen_.viewIfLoaded()->window()) return;
    auto injector = pf::Injector::defaultInjector();
    auto opening = injector ? injector->get<QVStorageOpening>() : nullptr;
    std::string message;
    std::function<void()> completion;
    // The cases go from the gravest down: a store that keeps no changes, a folder that refuses
    // writes, then a store set aside. The first two set no completion and store nothing, so they
    // return in each run where they still hold.
    if (opening && !opening->keepsChanges()) {
        message = opening->userMessage();
    } else if (auto refused = pf::AppFolders::writesRefused()) {
        // The store could be opened, but the disk it is on takes no writes (full or read-only).
        message = "Quarvel cannot write in its folder (" + *refused +
                  "). Your sessions and settings are kept as they are, but what you do now will not be kept.";
    } else if (storage_) {
        const pf::Value aside = storage_->objectForKeyedSubscript(qv_keyForSetAsideStoreNotice());
        // The entry holds the path of the store put aside; without it there is nothing to tell,
        // and the run's flag stays unset.
        if (!aside.isString()) return;
        // The opening's own words are used when the store was set aside in this run. An entry left
        // from an earlier run gives a text with the file name alone: "/a/b/old.db" is named as
        // "old.db".
        message = opening && opening->state() == QVStorageOpening::State::SetAside
                      ? opening->userMessage()
                      : "Quarvel could not read its sessions and settings, so it put them aside as " +
                            std::filesystem::path(aside.string()).filename().string() + " and started afresh.";
        std::weak_ptr<QVStorageManager> storage = storage_;
        completion = [storage] {
            auto strong = storage.lock();
            if (!strong) return;
            // The entry is removed only once the user has closed the notice, so an unread one
            // comes back at the next start.
            if (auto removed = strong->removeObjectForKey(qv_keyForSetAsideStoreNotice()); !removed)
                MVLogError("Could not forget the set-aside store notice: %s",
                           removed.error().description().c_str());
        };
    }
    if (message.empty()) return;
    // Set before the alert is visible, since it may still wait in the queue while this method is
    // called again.
    storageNoticeShown_ = true;
    presentAlert(gotItAlert("store notice", std::move(message), std::move(completion)));
}

void QVMainScreenAlerts::showUnsavedSessionsIntroMessageWithCompletion(std::function<void()> completion) {
    // Without a list of sessions the capacity counts as unlimited, which selects the text without
    // a number.
    const std::uint64_t capacity = unsavedProjects_ ? unsavedProjects_->capacity() : kUnlimitedUnsavedProjects;
    std::string message =
        capacity == kUnlimitedUnsavedProjects
            ? localizedText(
                  "Quarvel keeps your unsaved sessions. Use the Share menu to save a session. "
                  "The number of sessions can be changed in the Settings menu.")
            : mainScreenFormatCounts(
                  localizedText("Quarvel keeps your last %lu unsaved sessions. Use the Share menu to save a "
                                "session. The number of sessions can be changed in the Settings menu."),
                  {capacity});
    presentAlert(gotItAlert("unsaved sessions intro", std::move(message), std::move(completion)));
}

void QVMainScreenAlerts::showUnsavedSessionsReminderMessageWithCompletion(std::function<void()> completion) {
    const std::uint64_t capacity = unsavedProjects_ ? unsavedProjects_->capacity() : kUnlimitedUnsavedProjects;
    const std::uint64_t count = unsavedProjects_ ? unsavedProjects_->assets().size() : 0;
    // The counts fill the markers by position, capacity first, so a translation has to keep that
    // order: 10 and 9 read as the last 10 kept and 9 present.
    std::string message = mainScreenFormatCounts(
        localizedText("Quarvel keeps your last %lu unsaved sessions. You have %lu unsaved sessions. Use the "
                      "Share menu to save your favorite sessions. The number of sessions can be changed in "
                      "the Settings menu."),
        {capacity, count});
    presentAlert(gotItAlert("unsaved sessions reminder", std::move(message), std::move(completion)));
}
