/*
 * Carries a tool tip from its JSON description through its showings. Once observing starts, the
 * show signal asks the delegate to present the tip, the hide signal asks it to take the tip away,
 * and after either one the show count and both signals' states are stored under the tip's key. The
 * stored state is read back before the show signal is started, because the count decides whether
 * the tip may still appear. The collection reads its tips one by one, so a bad entry costs only
 * itself.
 */
#include "app/tutorials/QVToolTipContext.h"

#include <exception>
#include <mutex>
#include <string>

#include "MVKit/MVLogger.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/models/QVValueTransformers.h"
#include "app/storage/database/QVStorageKeys.h"
#include "app/storage/database/QVStorageManager.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/JsonModelAdapter.h"
#include "app/foundation/utilities/QVWriteFailureLog.h"

QVToolTipContext::~QVToolTipContext() {
    // A context that never began observing must not save: one that was merely parsed would
    // overwrite the stored record with state it had never loaded.
    if (!started_) return;
    try {
        saveState();
    } catch (const std::exception& e) {  // a destructor lets nothing escape; saving reports its own refusals
        MVLogError("Tool tip %s: its state cannot be saved: %s", key().c_str(), e.what());
    }
}

std::shared_ptr<QVStorageManager> QVToolTipContext::storage() const {
    // The manager is looked up on first use and kept; while none is found, each call tries again.
    if (!storage_)
        if (auto injector = pf::Injector::defaultInjector()) storage_ = injector->get<QVStorageManager>();
    return storage_;
}

void QVToolTipContext::startObserving() {
    auto self = std::static_pointer_cast<QVToolTipContext>(shared_from_this());
    // The signals refer back weakly, so being their delegate does not keep the context alive.
    if (showSignal()) showSignal()->setDelegate(std::weak_ptr<QVSignalDelegate>(self));
    if (hideSignal()) hideSignal()->setDelegate(std::weak_ptr<QVSignalDelegate>(self));
    loadState();
    // A tip with no shows left starts no signal and stays unstarted, so its destructor writes
    // nothing.
    if (!activateSignal()) return;
    if (showSignal()) showSignal()->startObserving();
    started_ = true;
}

// A maximum of 0 means no limit. With a maximum of 3, counts 0, 1 and 2 allow another show and 3
// does not.
bool QVToolTipContext::activateSignal() const { return maxShows() == 0 || showCount_ < maxShows(); }

void QVToolTipContext::signalStruck(QVSignal& signal) {
    // The delegate's answer may drop the screen's last reference to this context.
    auto keep = shared_from_this();
    if (&signal == showSignal().get()) {
        auto delegate = delegate_.lock();
        // Only a tip the delegate agrees to show uses up a show and starts the hide signal.
        if (delegate && delegate->showTipForContext(*this)) {
            ++showCount_;
            if (hideSignal()) hideSignal()->startObserving();
            delegate->tipShownForContext(*this);
        }
        // This runs after a refusal too, so a tip that was turned down gets another chance. After
        // the last allowed show the signal is not restarted.
        if (activateSignal()) showSignal()->restartObserving();
    } else if (&signal == hideSignal().get()) {
        if (auto delegate = delegate_.lock()) (void)delegate->hideTipForContext(*this);
    }
    saveState();
}

void QVToolTipContext::loadState() {
    auto store = storage();
    pf::Value record = store ? store->objectForKeyedSubscript(qv_keyForToolTipWithKey(key())) : pf::Value();
    const pf::Dictionary* dictionary = record.asDictionary();
    if (!record.isNil() && !dictionary)
        MVLogError("Tool tip %s: its stored state is not a dictionary and is ignored", key().c_str());
    // A missing record and a malformed one both leave the dictionary null, so every entry reads as
    // nil and the signals are given no state.
    const auto entry = [&](const char* name) { return dictionary ? dictionary->get(pf::Value(name)) : pf::Value(); };
    showCount_ = entry("showCount").uintValue();
    const auto state = [&](const char* name) -> std::optional<pf::Dictionary> {
        pf::Value value = entry(name);
        if (const pf::Dictionary* d = value.asDictionary()) return *d;
        return std::nullopt;
    };
    if (showSignal()) showSignal()->loadStateFrom(state("showSignal"));
    if (hideSignal()) hideSignal()->loadStateFrom(state("hideSignal"));
}

void QVToolTipContext::saveState() {
    pf::Dictionary record;
    record.set(pf::Value("showCount"), pf::Value(showCount_));
    // A signal with nothing to save gets no entry, which loadState later hands back to it as no
    // state.
    if (showSignal())
        if (auto saved = showSignal()->saveState()) record.set(pf::Value("showSignal"), pf::Value(std::move(*saved)));
    if (hideSignal())
        if (auto saved = hideSignal()->saveState()) record.set(pf::Value("hideSignal"), pf::Value(std::move(*saved)));
    auto store = storage();
    if (!store) return;
    // Tool tips store their state at every show: a store that refuses them (a full disk) is said
    // once per cause, not once per tip and show.
    static std::mutex failureMutex;
    static std::string lastFailure;
    // The lock covers the write as well as the comparison, since all tool tips share lastFailure
    // and it has to match the latest outcome.
    std::lock_guard lock(failureMutex);
    if (auto stored = store->setObject(pf::Value(std::move(record)), qv_keyForToolTipWithKey(key())); !stored) {
        const std::string cause = qv_errorCauseDescription(stored.error());
        if (cause != lastFailure)
            QVLogWriteFailure("The tool tips' state cannot be stored (tool tip %s): %s", key().c_str(), cause.c_str());
        lastFailure = cause;
    } else {
        // Success forgets the cause, so if the disk fills, recovers and fills again, both failures
        // are reported.
        lastFailure.clear();
    }
}

pf::Status QVToolTipContext::didLoad() {
    const auto refuse = [](std::string message) {
        return pf::Status(pf::Error(QVErrorDomain, QVErrorCodeInvalidData, std::move(message)));
    };
    if (key().empty()) return refuse("A tool tip needs a key.");
    if (!tipModel()) return refuse("A tool tip needs its \"tip\".");
    if (!showSignal()) return refuse("A tool tip needs its \"show\" signal.");
    // A signal of exactly the base class has no concrete kind. The hide signal is optional, so it
    // is checked only when present.
    if (&showSignal()->objectClass() == &QVSignal::staticClass() ||
        (hideSignal() && &hideSignal()->objectClass() == &QVSignal::staticClass()))
        return refuse("A tool tip's signals must name their \"type\".");
    return {};
}

void QVToolTipContext::describe(pf::ClassDescription<QVToolTipContext>& d) {
    d.jsonKey("tipModel", "tip");
    d.jsonKey("showSignal", "show");
    d.jsonKey("hideSignal", "hide");
    d.jsonTransformer("belongsInFeature", QVValueTransformers::qv_transformerForNSPredicate());
}

void QVToolTipsCollection::describe(pf::ClassDescription<QVToolTipsCollection>& d) {
    d.jsonTransformer("toolTips", pf::ValueTransformer::make([](const pf::Value& value) -> pf::Result<pf::Value> {
        const pf::Array* entries = value.asArray();
        // A value that is not a list fails as a whole, unlike a bad entry within the list, which
        // is only skipped.
        if (!entries)
            return pf::Error(QVErrorDomain, QVErrorCodeInvalidData, std::string("\"toolTips\" must be a list"));
        pf::Array contexts;
        for (std::size_t i = 0; i < entries->size(); ++i) {
            const pf::Value& entry = (*entries)[i];
            // If the second of three entries fails, the result holds the first and third in their
            // order, and the log names entry 1, counting from 0.
            auto context = pf::JsonModelAdapter::modelFromJson(entry, QVToolTipContext::staticClass());
            if (context) {
                contexts.push_back(pf::Value(std::move(*context)));
                continue;
            }
            // The key is read from the raw entry because no context exists to ask; it may itself
            // be missing or not a string.
            const std::string* key = entry["key"].asString();
            MVLogError("Tool tip %s (entry %zu of QVToolTips) is left out: %s",
                       key ? key->c_str() : "without a key", i, context.error().description().c_str());
        }
        return pf::Value(std::move(contexts));
    }));
}
