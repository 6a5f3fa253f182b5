#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

struct sqlite3;
struct sqlite3_stmt;
class QVSQLiteDatabase;

// SQLite's own (extended) result codes travel in this domain; QVError's codes are for the
// application's.
inline constexpr const char* QVSQLiteErrorDomain = "org.sqlite";

// One connection of the key/value database: string keys to keyed archives, in one table of a
// SQLite file in WAL mode. Every statement is prepared once per connection and bound with
// parameters; a prefix is found by a key range, so "_" and "%" in keys are plain characters.
//
// Transactions: a read runs in a read transaction, a write in a read-write transaction; inside a
// write transaction reads see its uncommitted writes and nested read or write calls join it (only
// the outermost decides commit or rollback). A write transaction inside a read transaction is a
// programming error (internal-inconsistency exception). The transaction state belongs to the
// connection, so one connection is used by one thread at a time.
class QVSQLiteConnection {
public:
    ~QVSQLiteConnection();
    QVSQLiteConnection(const QVSQLiteConnection&) = delete;
    QVSQLiteConnection& operator=(const QVSQLiteConnection&) = delete;

    // Opens a connection of the database: creates the file and its table when absent. A file that
    // is not a database, is damaged or was written by a newer schema is an error.
    static pf::Result<std::shared_ptr<QVSQLiteConnection>> connectionWithDatabase(
        std::shared_ptr<QVSQLiteDatabase> database);

    const std::shared_ptr<QVSQLiteDatabase>& database() const { return database_; }

    pf::Result<bool> hasObjectForKey(const std::string& key);
    // Keys beginning with `prefix` in key order; `block` may set stop.
    pf::Status enumerateKeysWithPrefix(const std::string& prefix,
                                       const std::function<void(const std::string& key, bool& stop)>& block);
    // Nil when absent; a stored archive that cannot be read is an error naming the key.
    pf::Result<pf::Value> objectForKey(const std::string& key);

    // Runs `block` in a read transaction (or the running one).
    pf::Status readTransaction(const std::function<void(QVSQLiteConnection&)>& block);
    // Nil removes the key.
    pf::Status setObject(const pf::Value& object, const std::string& key);
    pf::Status removeObjectForKey(const std::string& key) { return setObject(pf::Value(), key); }
    // True when committed, false when rolled back by the block; an error when a statement or the
    // commit failed (the transaction is then rolled back). Nested calls join the running one.
    pf::Result<bool> writeTransaction(const std::function<bool(QVSQLiteConnection&)>& block);
    bool isExecutingWriteTransaction() const { return writeDepth_ > 0; }

private:
    QVSQLiteConnection(std::shared_ptr<QVSQLiteDatabase> database, sqlite3* db);
    pf::Status prepare();
    pf::Error sqliteError(const char* what) const;
    // A failure reads as what was being done (the statement itself when no words are given) and
    // the database's own reason.
    pf::Status execute(const char* sql, const char* what = nullptr);
    pf::Status writeOne(const pf::Value& object, const std::string& key);

    std::shared_ptr<QVSQLiteDatabase> database_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* exists_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    sqlite3_stmt* range_ = nullptr;
    sqlite3_stmt* all_ = nullptr;
    int readDepth_ = 0;
    int writeDepth_ = 0;
    // A statement of the running write transaction failed: it can only roll back.
    std::optional<pf::Error> writeFailure_;
};
