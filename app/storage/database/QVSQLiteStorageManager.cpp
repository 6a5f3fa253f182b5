/*
 * Stores values through a single connection and announces what changed. Each write reads the old
 * value and writes the new one in one write transaction, then passes the pair to changed(), which
 * posts at once or queues it in pending_ while a transaction is running. transaction() empties
 * that queue, runs the caller's block, and posts the queued changes only after a commit. Reads
 * that return plain values log database errors and fall back to an empty result. Posting uses
 * shared_from_this(), so a manager must be owned by a shared_ptr.
 */
#include "app/storage/database/QVSQLiteStorageManager.h"

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/localization/QVError.h"
#include "app/storage/database/QVSQLiteConnection.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "platform/foundation/NotificationCenter.h"

namespace {
// Both forms occur as old values: a single read gives nil for a missing key, a batch read gives
// the null marker.
bool absent(const pf::Value& value) {
    return value.isNil() || value.isNull();
}
}  // namespace

void qv_postStorageKeyChangedNotification(pf::NotificationCenter& center, const std::string& key,
                                          const pf::Value& oldValue, const pf::Value& newValue,
                                          const std::shared_ptr<pf::Object>& storage) {
    const bool hadValue = !absent(oldValue);
    const bool hasValue = !absent(newValue);
    if (!hadValue && !hasValue) return;
    pf::Dictionary info;
    // The presence of the two values picks the kind: nil to 5 is Added with the new value, 5 to 6
    // is Changed with both, and 5 to nil is Removed, which carries only the kind and the key.
    if (!hadValue) {
        info.set(kQVStorageNotificationKindKey, std::uint64_t{QVStorageNotificationKindAdded});
        info.set(kQVStorageNotificationNewValueKey, newValue);
    } else if (hasValue) {
        info.set(kQVStorageNotificationKindKey, std::uint64_t{QVStorageNotificationKindChanged});
        info.set(kQVStorageNotificationNewValueKey, newValue);
        info.set(kQVStorageNotificationOldValueKey, oldValue);
    } else {
        info.set(kQVStorageNotificationKindKey, std::uint64_t{QVStorageNotificationKindRemoved});
    }
    info.set(kQVStorageNotificationAffectedKeyKey, key);
    center.post(kQVStorageChangedNotification, storage, pf::Value(std::move(info)));
}

pf::Result<std::shared_ptr<QVSQLiteStorageManager>> QVSQLiteStorageManager::storageWithDatabase(
    const std::string& path, QVSQLiteConnectionManager& connectionManager,
    std::shared_ptr<pf::NotificationCenter> center) {
    auto connection = connectionManager.connectToDatabaseAtPath(path);
    if (!connection) return connection.error();
    auto manager = std::make_shared<QVSQLiteStorageManager>();
    manager->databasePath_ = path;
    manager->connection_ = std::move(connection).value();
    // A null center selects the default one, so center_ can be dereferenced without a check when
    // posting.
    manager->center_ = center ? std::move(center) : pf::NotificationCenter::defaultCenter();
    return manager;
}

std::shared_ptr<QVSQLiteStorageManager> QVSQLiteStorageManager::initWithDatabase(
    const std::string& path, QVSQLiteConnectionManager& connectionManager) {
    auto manager = storageWithDatabase(path, connectionManager);
    // Logged before the assertion because the assertion message names only the path, not the
    // cause.
    if (!manager) MVLogError("%s", manager.error().description().c_str());
    MVAssert(manager.ok(), "Failed to connect to database %s", path.c_str());
    return std::move(manager).value();
}

bool QVSQLiteStorageManager::keyExists(const std::string& key) {
    auto exists = connection_->hasObjectForKey(key);
    if (!exists) {
        MVLogError("Failed reading key %s: %s", key.c_str(), exists.error().description().c_str());
        // A failed read is reported as a missing key; only the log tells them apart.
        return false;
    }
    return *exists;
}

std::vector<std::string> QVSQLiteStorageManager::keysWithPrefix(const std::string& prefix) {
    std::vector<std::string> keys;
    auto listed =
        connection_->enumerateKeysWithPrefix(prefix, [&](const std::string& key, bool&) { keys.push_back(key); });
    if (!listed)
        MVLogError("Failed listing keys with prefix %s: %s", prefix.c_str(), listed.error().description().c_str());
    // After an error this still returns the keys collected before it, so the list may be
    // incomplete.
    return keys;
}

pf::Result<pf::Value> QVSQLiteStorageManager::objectForKeyWithError(const std::string& key) {
    return connection_->objectForKey(key);
}

pf::Value QVSQLiteStorageManager::objectForKeyedSubscript(const std::string& key) {
    auto value = connection_->objectForKey(key);
    if (!value) {
        MVLogError("Failed reading the value of %s: %s", key.c_str(), value.error().description().c_str());
        return {};
    }
    return std::move(value).value();
}

pf::Array QVSQLiteStorageManager::objectsForKeyedSubscripts(const std::vector<std::string>& keys) {
    for (const auto& key : keys)
        MVParameterAssert(!key.empty(), "Keys must be non-empty string objects, got %s of kind %s", key.c_str(),
                          "string");
    pf::Array values;
    values.reserve(keys.size());
    // One read transaction around the loop makes all values come from the same state of the
    // database, even if another connection commits meanwhile. Called from within a write
    // transaction, it joins that one and sees its uncommitted writes.
    auto read = connection_->readTransaction([&](QVSQLiteConnection&) {
        for (const auto& key : keys) {
            auto value = objectForKeyedSubscript(key);
            // Nil becomes the null marker so that every key keeps its position in the result.
            values.push_back(value.isNil() ? pf::Value::null() : std::move(value));
        }
    });
    if (!read) {
        MVLogError("Failed reading values: %s", read.error().description().c_str());
        // The fallback has one marker per key as well, because setObjectsForKeyedSubscripts()
        // indexes the result by key position.
        return pf::Array(keys.size(), pf::Value::null());
    }
    return values;
}

pf::Status QVSQLiteStorageManager::setObject(const pf::Value& object, const std::string& key) {
    MVParameterAssert(!key.empty() && !object.isNil(), "Key and object must not be nil");
    pf::Value oldValue;
    pf::Status status;
    auto written = connection_->writeTransaction([&](QVSQLiteConnection& connection) {
        // Read inside the write transaction, so no other connection can change the value between
        // this read and the write. A stored value that cannot be decoded reads as nil here, and
        // overwriting it is announced as Added.
        oldValue = objectForKeyedSubscript(key);
        status = connection.setObject(object, key);
        return status.ok();
    });
    // The statement's own error comes first. If the transaction fails before the block runs, or at
    // the commit, status is still ok and the error is in written.
    if (!status) return status;
    if (!written) return written.error();
    const auto oldObject = oldValue.asObject();
    // When the old value holds an object that compares equal to the new one, the write stands but
    // nothing is announced.
    if (oldObject && oldObject == object.asObject()) return {};
    changed({{key, std::move(oldValue), object}});
    return {};
}

pf::Status QVSQLiteStorageManager::setObjectsForKeyedSubscripts(const pf::Dictionary& objects) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : objects) {
        MVParameterAssert(key.isString() && !key.string().empty(),
                          "Keys must be non-empty string objects, got %s of kind %s", key.description().c_str(),
                          pf::Value::typeName(key.type()));
        MVParameterAssert(!value.isNil(), "Stored objects must conform to NSCopying, got %s of kind %s",
                          value.description().c_str(), pf::Value::typeName(value.type()));
        keys.push_back(key.string());
    }
    // An empty dictionary succeeds without opening a transaction.
    if (keys.empty()) return {};
    pf::Array oldValues;
    pf::Status status;
    auto written = connection_->writeTransaction([&](QVSQLiteConnection& connection) {
        // Must run before the loop below, since reads in this transaction would otherwise return
        // the new values.
        oldValues = objectsForKeyedSubscripts(keys);
        for (const auto& [key, value] : objects) {
            status = connection.setObject(value, key.string());
            // The first failure ends the loop, and returning false keeps the entries already
            // written from being committed.
            if (!status) return false;
        }
        return true;
    });
    if (!status) return status;
    if (!written) return written.error();
    std::vector<Change> changes;
    // keys and oldValues run in parallel. With keys {a, b} and old values {null, 5}, a is
    // announced as Added and b as Changed.
    for (std::size_t i = 0; i < keys.size(); ++i) changes.push_back({keys[i], oldValues[i], objects.get(keys[i])});
    changed(std::move(changes));
    return {};
}

pf::Status QVSQLiteStorageManager::removeObjectForKey(const std::string& key) {
    MVParameterAssert(!key.empty(), "Key must not be nil");
    pf::Value oldValue;
    pf::Status status;
    auto written = connection_->writeTransaction([&](QVSQLiteConnection& connection) {
        oldValue = objectForKeyedSubscript(key);
        status = connection.removeObjectForKey(key);
        return status.ok();
    });
    if (!status) return status;
    if (!written) return written.error();
    // Removing a key that held nothing passes nil for both values, so the notification function
    // posts nothing.
    changed({{key, std::move(oldValue), pf::Value()}});
    return {};
}

bool QVSQLiteStorageManager::transaction(const std::function<bool(QVStorageManager& storage)>& transaction,
                                         const std::function<void(const pf::Error& error)>& failure) {
    MVParameterAssert(static_cast<bool>(transaction), "Transaction block must not bil nil");
    // Checked before pending_ is touched: a refused inner call must not discard the changes queued
    // by the outer transaction.
    if (connection_->isExecutingWriteTransaction()) {
        if (failure)
            failure(pf::Error(QVErrorDomain, QVErrorCodeProcessingFailed,
                              "Transaction nesting is not allowed in this storage"));
        return false;
    }
    pending_.clear();
    auto result = connection_->writeTransaction([&](QVSQLiteConnection&) { return transaction(*this); });
    // Taken out of the member before posting, because an observer may write or start a transaction
    // of its own, which clears and refills pending_ while the loop below is still running.
    auto changes = std::move(pending_);
    pending_.clear();
    if (!result) {
        MVLogError("Storage transaction failed: %s", result.error().description().c_str());
        if (failure) failure(result.error());
        return false;
    }
    // A rollback chosen by the block is not an error: the queued changes are dropped and failure
    // is not called.
    if (!*result) return false;
    // The transaction has ended by now, so observers read the committed state and their own writes
    // are posted directly instead of being queued.
    for (const auto& change : changes)
        qv_postStorageKeyChangedNotification(*center_, change.key, change.oldValue, change.newValue,
                                             shared_from_this());
    return true;
}

void QVSQLiteStorageManager::changed(std::vector<Change> changes) {
    // The write that calls this has only joined the outer transaction, which can still roll back,
    // so its changes wait.
    if (connection_->isExecutingWriteTransaction()) {
        for (auto& change : changes) pending_.push_back(std::move(change));
        return;
    }
    for (const auto& change : changes)
        qv_postStorageKeyChangedNotification(*center_, change.key, change.oldValue, change.newValue,
                                             shared_from_this());
}
