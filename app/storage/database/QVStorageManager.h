#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

namespace pf {
class NotificationCenter;
class Object;
}  // namespace pf

inline constexpr const char* kQVStorageChangedNotification = "QVStorageChangedNotification";
inline constexpr const char* kQVStorageNotificationKindKey = "QVStorageNotificationKindKey";
inline constexpr const char* kQVStorageNotificationAffectedKeyKey = "QVStorageNotificationAffectedKeyKey";
inline constexpr const char* kQVStorageNotificationNewValueKey = "QVStorageNotificationNewValueKey";
inline constexpr const char* kQVStorageNotificationOldValueKey = "QVStorageNotificationOldValueKey";

enum QVStorageNotificationKind : std::uint64_t {
    QVStorageNotificationKindAdded = 0,
    QVStorageNotificationKindChanged = 1,
    QVStorageNotificationKindRemoved = 2,
};

// The application's one persistent key/value store. Values are anything a keyed archive holds;
// a read gives a decoded copy, so neither the caller's later changes nor changes to what a read
// returned reach the store. Absence reads as a nil value (the null marker in batch reads).
//
// Writes report failures of the database (a full disk, a damaged file) as errors and leave the
// stored state as it was. Every committed change posts kQVStorageChangedNotification, one per
// key; inside transaction() the notifications wait for the commit and are dropped on rollback.
class QVStorageManager {
public:
    virtual ~QVStorageManager() = default;

    virtual bool keyExists(const std::string& key) = 0;
    // Every key that begins with the prefix (bytewise, case-sensitive); all keys for "".
    virtual std::vector<std::string> keysWithPrefix(const std::string& prefix) = 0;
    // Nil when nothing is stored. A stored value that cannot be decoded is logged and reads as nil;
    // objectForKeyWithError tells the two apart.
    virtual pf::Value objectForKeyedSubscript(const std::string& key) = 0;
    virtual pf::Result<pf::Value> objectForKeyWithError(const std::string& key) = 0;
    // One element per key, in order; the null marker where nothing (readable) is stored.
    virtual pf::Array objectsForKeyedSubscripts(const std::vector<std::string>& keys) = 0;
    // Key and object must not be empty (invalid-argument assertion "Key and object must not be nil").
    virtual pf::Status setObject(const pf::Value& object, const std::string& key) = 0;
    // Every key is checked before anything is written; all entries commit together.
    virtual pf::Status setObjectsForKeyedSubscripts(const pf::Dictionary& objects) = 0;
    virtual pf::Status removeObjectForKey(const std::string& key) = 0;
    // Runs `transaction` with this store inside one read-write transaction: its writes commit
    // together when it returns true, and none of them remains when it returns false or when a write
    // or the commit failed. A transaction opened inside another is refused: `failure` receives the
    // application's error code 7 and the result is false. A database failure also reaches
    // `failure`.
    virtual bool transaction(const std::function<bool(QVStorageManager& storage)>& transaction,
                             const std::function<void(const pf::Error& error)>& failure) = 0;
};

// Posts one storage-changed notification for `key` on `center`. Nil and the null marker both mean
// "nothing stored"; when both values are absent nothing is posted.
void qv_postStorageKeyChangedNotification(pf::NotificationCenter& center, const std::string& key,
                                          const pf::Value& oldValue, const pf::Value& newValue,
                                          const std::shared_ptr<pf::Object>& storage);
