#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/storage/database/QVStorageManager.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

class QVSQLiteConnection;
class QVSQLiteConnectionManager;

// The store on one connection of the key/value database. Change notifications are posted on the
// default notification centre (or the one given), synchronously on the writing thread, once the
// change is committed: a single write after its own transaction, the writes of transaction()
// after its commit, in the order they were made; a rolled-back or failed write posts nothing.
class QVSQLiteStorageManager : public pf::Object, public QVStorageManager {
    PF_CLASS(QVSQLiteStorageManager, pf::Object)
public:
    QVSQLiteStorageManager() = default;
    // The manager on a new connection of the database at `path`; an unreadable, damaged or newer
    // database file is an error.
    static pf::Result<std::shared_ptr<QVSQLiteStorageManager>> storageWithDatabase(
        const std::string& path, QVSQLiteConnectionManager& connectionManager,
        std::shared_ptr<pf::NotificationCenter> center = nullptr);
    // As above, raising "Failed to connect to database %@" (internal inconsistency) on failure.
    static std::shared_ptr<QVSQLiteStorageManager> initWithDatabase(const std::string& path,
                                                                    QVSQLiteConnectionManager& connectionManager);

    const std::string& databasePath() const { return databasePath_; }
    const std::shared_ptr<QVSQLiteConnection>& connection() const { return connection_; }

    bool keyExists(const std::string& key) override;
    std::vector<std::string> keysWithPrefix(const std::string& prefix) override;
    pf::Value objectForKeyedSubscript(const std::string& key) override;
    pf::Result<pf::Value> objectForKeyWithError(const std::string& key) override;
    pf::Array objectsForKeyedSubscripts(const std::vector<std::string>& keys) override;
    pf::Status setObject(const pf::Value& object, const std::string& key) override;
    pf::Status setObjectsForKeyedSubscripts(const pf::Dictionary& objects) override;
    pf::Status removeObjectForKey(const std::string& key) override;
    bool transaction(const std::function<bool(QVStorageManager& storage)>& transaction,
                     const std::function<void(const pf::Error& error)>& failure) override;

private:
    struct Change {
        std::string key;
        pf::Value oldValue;
        pf::Value newValue;
    };
    // Posts now outside a transaction, or keeps the change for the commit.
    void changed(std::vector<Change> changes);

    std::string databasePath_;
    std::shared_ptr<QVSQLiteConnection> connection_;
    std::shared_ptr<pf::NotificationCenter> center_;
    std::vector<Change> pending_;
};
