#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/tutorials/catalog/QVTutorialsCatalog.h"
#include "platform/foundation/Value.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

class QVStorageManager;

// How many tutorials of the most recent non-empty catalog the user has not seen. The seen keys
// ("seenTutorialsKeys", a set of strings) and the first-run flag ("bootstrapSeenTutorialsKeys")
// live in the key/value store; the recent catalog lives in memory. `unseenTutorialsCount` is an
// observable key, assigned after every change of the seen set or the recent catalog. A stored
// seen set of the wrong form reads as empty (logged) and is replaced at the next write.
// Main thread only.
class QVUnseenTutorialsProvider : public pf::Object {
    PF_CLASS(QVUnseenTutorialsProvider, pf::Object)
public:
    PF_READONLY_PROPERTY(std::uint64_t, unseenTutorialsCount, UnseenTutorialsCount, 0)

    QVUnseenTutorialsProvider() = default;
    explicit QVUnseenTutorialsProvider(std::shared_ptr<QVStorageManager> storage) : storage_(std::move(storage)) {}

    const std::shared_ptr<QVStorageManager>& storage() const { return storage_; }
    const std::shared_ptr<QVTutorialsCatalog>& recentCatalog() const { return recentCatalog_; }

    // On the first non-empty catalog ever, marks all its tutorials as seen and sets the flag.
    void bootstrapSeenTutorialsIfNeeded(const std::shared_ptr<QVTutorialsCatalog>& catalog);
    // A non-empty catalog becomes the recent catalog.
    void updateRecentTutorials(const std::shared_ptr<QVTutorialsCatalog>& catalog);
    // A non-empty catalog: its keys join the seen set and it becomes the recent catalog.
    void markAllTutorialsAsSeen(const std::shared_ptr<QVTutorialsCatalog>& catalog);
    void markTutorialAsSeen(const std::string& key);

    bool shouldBootstrapSeenTutorialsKeys() const;
    // The stored seen keys.
    pf::Set seenTutorialsKeys() const;

    static void describe(pf::ClassDescription<QVUnseenTutorialsProvider>& d);

private:
    void addTutorialKeysToSeen(const pf::Set& keys);
    static pf::Set tutorialsKeysFromTutorials(const QVTutorialsCatalog& catalog);
    void setRecentCatalog(std::shared_ptr<QVTutorialsCatalog> catalog);
    void updateUnseenTutorialsCount();

    std::shared_ptr<QVStorageManager> storage_;
    std::shared_ptr<QVTutorialsCatalog> recentCatalog_;
};
