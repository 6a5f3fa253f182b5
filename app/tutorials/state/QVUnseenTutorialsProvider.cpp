/*
 * Keeps the number of unseen tutorials in step with two inputs, the stored set of seen keys and
 * the recent catalog in memory. Changes to the seen set pass through addTutorialKeysToSeen() and
 * changes to the catalog through setRecentCatalog(), and both end in updateUnseenTutorialsCount(),
 * which counts afresh. Null and empty catalogs are ignored, so they never replace a recent one.
 */
#include "app/tutorials/state/QVUnseenTutorialsProvider.h"

#include "MVKit/MVLogger.h"
#include "app/storage/database/QVStorageKeys.h"
#include "app/storage/database/QVStorageManager.h"

namespace {

bool qvHasTutorials(const std::shared_ptr<QVTutorialsCatalog>& catalog) {
    return catalog && !catalog->tutorials.empty();
}

}  // namespace

void QVUnseenTutorialsProvider::describe(pf::ClassDescription<QVUnseenTutorialsProvider>& d) {
    d.inject("storage", &QVUnseenTutorialsProvider::storage_);
}

bool QVUnseenTutorialsProvider::shouldBootstrapSeenTutorialsKeys() const {
    // Without storage no flag can be remembered, so the first run counts as still due.
    if (!storage_) return true;
    return !storage_->objectForKeyedSubscript(qv_keyForBootstrapSeenTutorialsKeys()).boolValue();
}

void QVUnseenTutorialsProvider::bootstrapSeenTutorialsIfNeeded(const std::shared_ptr<QVTutorialsCatalog>& catalog) {
    if (!qvHasTutorials(catalog) || !shouldBootstrapSeenTutorialsKeys()) return;
    // The keys are written before the flag: if the run ends in between, the next one marks the
    // catalog again, whereas a flag written first would leave its tutorials unseen.
    markAllTutorialsAsSeen(catalog);
    if (!storage_) return;
    if (pf::Status stored = storage_->setObject(pf::Value(true), qv_keyForBootstrapSeenTutorialsKeys()); !stored)
        MVLogError("Could not store the seen tutorials' first run: %s", stored.error().description().c_str());
}

void QVUnseenTutorialsProvider::updateRecentTutorials(const std::shared_ptr<QVTutorialsCatalog>& catalog) {
    if (qvHasTutorials(catalog)) setRecentCatalog(catalog);
}

void QVUnseenTutorialsProvider::markAllTutorialsAsSeen(const std::shared_ptr<QVTutorialsCatalog>& catalog) {
    if (!qvHasTutorials(catalog)) return;
    addTutorialKeysToSeen(tutorialsKeysFromTutorials(*catalog));
    setRecentCatalog(catalog);
}

void QVUnseenTutorialsProvider::markTutorialAsSeen(const std::string& key) {
    addTutorialKeysToSeen(pf::Set{pf::Value(key)});
}

pf::Set QVUnseenTutorialsProvider::seenTutorialsKeys() const {
    if (!storage_) return {};
    const pf::Value stored = storage_->objectForKeyedSubscript(qv_keyForSeenTutorialsKeys());
    // Nothing stored yet: none seen.
    if (stored.isNil() || stored.isNull()) return {};
    const pf::Set* set = stored.asSet();
    if (!set) {
        MVLogWarning("The stored seen tutorials are not a set but %s; counting none as seen",
                     stored.description().c_str());
        return {};
    }
    pf::Set keys;
    // Members that are not strings are left out of the result, and so vanish from storage at the
    // next write, which starts from this set.
    for (const pf::Value& member : *set) {
        if (member.isString()) keys.insert(member);
        else MVLogWarning("Ignoring a stored seen tutorial that is no text: %s", member.description().c_str());
    }
    return keys;
}

void QVUnseenTutorialsProvider::addTutorialKeysToSeen(const pf::Set& keys) {
    // The new keys are merged into the stored ones, because setObject() receives the whole set;
    // keys already present change nothing.
    pf::Set seen = seenTutorialsKeys();
    for (const pf::Value& key : keys) seen.insert(key);
    if (storage_) {
        if (pf::Status stored = storage_->setObject(pf::Value(seen), qv_keyForSeenTutorialsKeys()); !stored)
            MVLogError("Could not store the seen tutorials: %s", stored.error().description().c_str());
    }
    // Runs after a failed write too; the count is taken from seenTutorialsKeys(), not from the
    // local set.
    updateUnseenTutorialsCount();
}

pf::Set QVUnseenTutorialsProvider::tutorialsKeysFromTutorials(const QVTutorialsCatalog& catalog) {
    pf::Set keys;
    // Null entries are skipped, and tutorials sharing a key count once.
    for (const auto& tutorial : catalog.tutorials)
        if (tutorial) keys.insert(pf::Value(tutorial->key));
    return keys;
}

void QVUnseenTutorialsProvider::setRecentCatalog(std::shared_ptr<QVTutorialsCatalog> catalog) {
    recentCatalog_ = std::move(catalog);
    updateUnseenTutorialsCount();
}

// Counts recent keys missing from the seen set: with a, b and c recent and b and x seen, the
// result is 2. Seen keys that have left the catalog, like x, play no part, so subtracting the set
// sizes would be wrong.
void QVUnseenTutorialsProvider::updateUnseenTutorialsCount() {
    const pf::Set recent = recentCatalog_ ? tutorialsKeysFromTutorials(*recentCatalog_) : pf::Set{};
    const pf::Set seen = seenTutorialsKeys();
    std::uint64_t unseen = 0;
    for (const pf::Value& key : recent)
        if (!seen.contains(key)) ++unseen;
    setUnseenTutorialsCount(unseen);
}
