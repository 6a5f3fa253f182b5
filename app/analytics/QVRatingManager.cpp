/*
 * Counts finished shares and accepted screens from the bus, and tells the rating prompt about a
 * significant event once the counts are high enough. start loads the stored counts and then
 * observes the bus; from there handleEvent changes the counts under the mutex, and the prompt call
 * and the save follow on a copy with the mutex released. The user's answer travels back from the
 * platform prompt through QVStoreRatingPromptControl to the manager, which posts it on the bus.
 */
#include "app/analytics/QVRatingManager.h"

#include <algorithm>

#include "MVKit/MVLogger.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/events/QVScreenEvent.h"
#include "app/foundation/events/QVShareEvent.h"
#include "app/foundation/events/QVVisibilityChangedEvent.h"
#include "app/foundation/localization/QVError.h"
#include "app/storage/database/QVStorageKeys.h"
#include "app/storage/database/QVStorageManager.h"

// The two key names are the ones fromValue looks up, so they must change together or stored counts
// become unreadable.
pf::Dictionary QVRatingManagerUsage::dictionary() const {
    pf::Dictionary uses;
    for (const auto& [key, count] : featuresUseCount) uses.set(pf::Value(key), pf::Value(count));
    return pf::Dictionary{{"shareCount", pf::Value(shareCount)}, {"featuresUseCount", pf::Value(std::move(uses))}};
}

// All or nothing: one bad entry rejects the whole record, so partial counts are not returned. Both
// keys are required, though an empty featuresUseCount is valid.
pf::Result<QVRatingManagerUsage> QVRatingManagerUsage::fromValue(const pf::Value& value) {
    auto fail = [](const std::string& what) { return pf::Error("QVRating", 1, "Unreadable rating record: " + what); };
    const pf::Dictionary* dictionary = value.asDictionary();
    if (!dictionary) return fail("not a dictionary");
    QVRatingManagerUsage usage;
    const pf::Value* shares = dictionary->find("shareCount");
    // Booleans are refused by type so that a stored true is not taken for a count, and negative
    // numbers are refused before the unsigned read below.
    if (!shares || !shares->isInteger() || shares->type() == pf::Value::Type::Bool || shares->intValue() < 0)
        return fail("shareCount");
    usage.shareCount = shares->uintValue();
    const pf::Value* uses = dictionary->find("featuresUseCount");
    if (!uses || !uses->isDictionary()) return fail("featuresUseCount");
    for (const auto& [key, count] : uses->asDictionary()->entries()) {
        if (!key.isString() || !count.isInteger() || count.type() == pf::Value::Type::Bool || count.intValue() < 0)
            return fail("featuresUseCount entry");
        usage.featuresUseCount[*key.asString()] = count.uintValue();
    }
    return usage;
}

std::shared_ptr<QVRatingManager> QVRatingManager::make(std::shared_ptr<QVRatingPromptControl> prompt,
                                                       std::shared_ptr<QVStorageManager> storage) {
    auto manager = std::make_shared<QVRatingManager>();
    manager->prompt_ = std::move(prompt);
    manager->storage_ = std::move(storage);
    return manager;
}

const QVRatingPromptSettings& QVRatingManager::promptSettings() {
    static const QVRatingPromptSettings settings;
    return settings;
}

void QVRatingManager::start() {
    // The counts are read before the bus is observed, so the first event adds to the stored
    // numbers instead of to zero. The store is called without the mutex.
    auto usage = readUsage();
    {
        std::lock_guard lock(mutex_);
        usage_ = std::move(usage);
    }
    auto self = std::static_pointer_cast<QVRatingManager>(shared_from_this());
    if (prompt_) {
        prompt_->applySettings(promptSettings());
        prompt_->setDelegate(std::static_pointer_cast<QVRatingPromptDelegate>(self));
    }
    // Observing the root class delivers all kinds of events; handleEvent picks out the two it
    // counts.
    QVEventBus::instance()->observeClass(&pf::Object::staticClass(), self, "handleEvent:", &QVRatingManager::handleEvent);
}

QVRatingManagerUsage QVRatingManager::readUsage() {
    if (!storage_) return {};
    pf::Value stored = storage_->objectForKeyedSubscript(qv_keyForRating());
    // Nothing stored is the normal first run and gives zero counts without a log line.
    if (stored.isNil()) return {};
    auto usage = QVRatingManagerUsage::fromValue(stored);
    if (usage) return std::move(usage).value();
    // The copy is written before the original is removed. The results of both store calls are
    // dropped, so counting restarts from zero whatever they return.
    MVLogError("%s; it is set aside and counting starts again", qv_errorCauseDescription(usage.error()).c_str());
    (void)storage_->setObject(stored, qv_keyForRating() + ".SetAside");
    (void)storage_->removeObjectForKey(qv_keyForRating());
    return {};
}

// Writes the full record, not a difference. After a failed save the counts in memory stay valid,
// and the next counted event writes them again.
void QVRatingManager::saveUsage(const QVRatingManagerUsage& usage) {
    if (!storage_) return;
    if (auto status = storage_->setObject(pf::Value(usage.dictionary()), qv_keyForRating()); !status)
        MVLogError("Could not store the rating counts: %s", qv_errorCauseDescription(status.error()).c_str());
}

QVRatingManagerUsage QVRatingManager::usage() const {
    std::lock_guard lock(mutex_);
    return usage_;
}

std::uint64_t QVRatingManager::maxFeatureUses() const {
    std::lock_guard lock(mutex_);
    std::uint64_t largest = 0;
    for (const auto& [key, count] : usage_.featuresUseCount) largest = std::max(largest, count);
    return largest;
}

// The caller must hold mutex_. Uses of different features are not added up: two shares with four
// uses each of two features is not ready, while a fifth use of either one is. Counts only grow
// after start, so once true it stays true and later counted events reach the prompt too.
bool QVRatingManager::readyLocked() const {
    if (usage_.shareCount > 2) return true;
    for (const auto& [key, count] : usage_.featuresUseCount)
        if (count > 4) return true;
    return false;
}

bool QVRatingManager::readyForRating() const {
    std::lock_guard lock(mutex_);
    return readyLocked();
}

void QVRatingManager::handleEvent(const std::shared_ptr<pf::Object>& event) {
    // A unique_lock, because attemptRatingIfNeededLocked has to release it midway; the early
    // returns release it by scope.
    std::unique_lock lock(mutex_);
    if (event->isKindOfClass(QVShareEvent::staticClass())) {
        if (static_cast<const QVShareEvent&>(*event).action() != QVShareEvent::Ended) return;
        ++usage_.shareCount;
    } else if (event->isKindOfClass(QVScreenEvent::staticClass())) {
        const auto& screen = static_cast<const QVScreenEvent&>(*event);
        if (screen.state() != QVScreenEvent::Accepted) return;
        // A key seen for the first time is inserted with zero, so its first acceptance counts as
        // 1.
        ++usage_.featuresUseCount[screen.key()];
    } else {
        return;
    }
    attemptRatingIfNeededLocked(lock);
}

// Expects the lock held and returns with it released, so the caller must not touch usage_
// afterwards.
void QVRatingManager::attemptRatingIfNeededLocked(std::unique_lock<std::mutex>& lock) {
    // Readiness and the copy to be saved come from the same locked state, which already includes
    // the event just counted.
    const bool ready = readyLocked();
    const QVRatingManagerUsage usage = usage_;
    // The prompt and the store are called without the lock: the prompt may show its dialog and
    // call back at once.
    lock.unlock();
    if (ready && prompt_) prompt_->logEvent(false);
    saveUsage(usage);
}

// An answer also closes the dialog, so two events go out in order: for "Rate", the button
// "Rating.Rate" and then the hiding of the rating item with the key "Rate".
void QVRatingManager::postChoice(const std::string& key) {
    QVEventBus::post(QVButtonPressedEvent::buttonSelected("Rating." + key));
    QVEventBus::post(QVVisibilityChangedEvent::itemHidden(QVVisibilityChangedEvent::Rating, key));
}

void QVRatingManager::ratingPromptDidOptToRate() { postChoice("Rate"); }
void QVRatingManager::ratingPromptDidDecline() { postChoice("Decline"); }
void QVRatingManager::ratingPromptDidOptToRemindLater() { postChoice("Remind"); }
void QVRatingManager::ratingPromptDidDisplayAlert() {
    QVEventBus::post(QVVisibilityChangedEvent::itemShown(QVVisibilityChangedEvent::Rating));
}

void QVStoreRatingPromptControl::applySettings(const QVRatingPromptSettings& settings) {
    // Starts from the prompt's current settings, so those not assigned here keep their values. The
    // launch is reported last, after the new settings are in place; a second call would report
    // another launch.
    pf::StoreRatingPrompt::Settings applied = prompt_->settings();
    applied.useAllAvailableLanguages = settings.useAllAvailableLanguages;
    applied.daysUntilPrompt = settings.daysUntilPrompt;
    applied.usesUntilPrompt = settings.usesUntilPrompt;
    applied.eventsUntilPrompt = settings.eventsUntilPrompt;
    applied.promptAtLaunch = settings.promptAtLaunch;
    prompt_->setSettings(applied);
    prompt_->appLaunched();
}

void QVStoreRatingPromptControl::setDelegate(std::weak_ptr<QVRatingPromptDelegate> delegate) {
    // The delegate is stored before this object registers with the prompt, so a callback arriving
    // at once finds it. shared_from_this needs this object to be owned by a shared_ptr.
    delegate_ = std::move(delegate);
    prompt_->setDelegate(std::static_pointer_cast<pf::StoreRatingPromptDelegate>(shared_from_this()));
}

void QVStoreRatingPromptControl::logEvent(bool deferPrompt) { prompt_->logEvent(deferPrompt); }

void QVStoreRatingPromptControl::ratingPromptDidOptToRate() {
    // The delegate is held weakly, here and in the three forwards below: an answer that comes
    // after the manager is gone is dropped, and a living manager is kept alive for the length of
    // the call.
    if (auto delegate = delegate_.lock()) delegate->ratingPromptDidOptToRate();
}
void QVStoreRatingPromptControl::ratingPromptDidDecline() {
    if (auto delegate = delegate_.lock()) delegate->ratingPromptDidDecline();
}
void QVStoreRatingPromptControl::ratingPromptDidOptToRemindLater() {
    if (auto delegate = delegate_.lock()) delegate->ratingPromptDidOptToRemindLater();
}
void QVStoreRatingPromptControl::ratingPromptDidDisplayAlert() {
    if (auto delegate = delegate_.lock()) delegate->ratingPromptDidDisplayAlert();
}
