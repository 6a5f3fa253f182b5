/*
 * Stores archived values by string key in a single SQLite table. connectionWithDatabase opens the
 * file and runs prepare(), which checks the schema, creates the table if needed and compiles the
 * statements that the other methods reuse. Reads and writes run inside readTransaction and
 * writeTransaction, which count their depth so that nested calls join the outermost transaction. A
 * failed setObject is remembered in writeFailure_, which makes that outermost transaction roll
 * back.
 */
#include "app/storage/database/QVSQLiteConnection.h"

#include <sqlite3.h>

#include "MVKit/MVAssert.h"
#include "app/foundation/localization/QVError.h"
#include "app/storage/database/QVSQLiteDatabase.h"
#include "platform/runtime/KeyedArchiver.h"
#include "platform/runtime/KeyedUnarchiver.h"

namespace {

constexpr const char* kSQLiteErrorDomain = QVSQLiteErrorDomain;

// The smallest string greater than every string that begins with `prefix` (bytewise), or nothing
// when no such string exists (a prefix of 0xFF bytes only).
std::optional<std::string> prefixUpperBound(std::string prefix) {
    // Raises the last byte that can be raised and drops the 0xFF bytes after it: "ab" gives "ac",
    // and "a" followed by 0xFF gives "b". An empty prefix also gives nothing, as it has no bound.
    while (!prefix.empty()) {
        // Compared as unsigned, since a plain char may be signed and would then hold 0xFF as -1.
        auto last = static_cast<unsigned char>(prefix.back());
        if (last < 0xFF) {
            prefix.back() = static_cast<char>(last + 1);
            return prefix;
        }
        prefix.pop_back();
    }
    return std::nullopt;
}

// Puts a shared statement back in its idle state when the scope ends, on early returns too. The
// reset ends the statement before the transaction around it commits, and clearing the bindings
// drops the SQLITE_STATIC pointers to buffers that belong to the caller.
struct StatementReset {
    sqlite3_stmt* statement;
    ~StatementReset() {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
};

}  // namespace

pf::Result<std::shared_ptr<QVSQLiteConnection>> QVSQLiteConnection::connectionWithDatabase(
    std::shared_ptr<QVSQLiteDatabase> database) {
    MVParameterAssert(database != nullptr);
    sqlite3* db = nullptr;
    // SQLITE_OPEN_NOMUTEX turns off SQLite's own locking of the connection, so two threads must
    // not use it at the same time.
    const int opened = sqlite3_open_v2(database->path().c_str(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // The handle gets its owner before the result is checked: SQLite can return one even when
    // opening fails, and it is needed for the error message and has to be closed.
    std::shared_ptr<QVSQLiteConnection> connection(new QVSQLiteConnection(std::move(database), db));
    if (opened != SQLITE_OK) return connection->sqliteError("Opening the database failed");
    if (auto prepared = connection->prepare(); !prepared) return prepared.error();
    return connection;
}

QVSQLiteConnection::QVSQLiteConnection(std::shared_ptr<QVSQLiteDatabase> database, sqlite3* db)
    : database_(std::move(database)), db_(db) {}

QVSQLiteConnection::~QVSQLiteConnection() {
    // Statements are finalized before the handle is closed; sqlite3_finalize ignores a null
    // pointer.
    for (sqlite3_stmt* statement : {select_, exists_, upsert_, erase_, range_, all_}) sqlite3_finalize(statement);
    sqlite3_close_v2(db_);
}

pf::Error QVSQLiteConnection::sqliteError(const char* what) const {
    // A null handle means SQLite could not allocate one, so there is nothing to ask for a code or
    // message. Otherwise both describe the latest call on the connection, so this has to run
    // before another call replaces them.
    const int code = db_ ? sqlite3_extended_errcode(db_) : SQLITE_NOMEM;
    const char* message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    pf::Dictionary info{{pf::Error::DescriptionKey, std::string(what) + ": " + message},
                        {QVFailingItemKey, database_ ? database_->path() : std::string()}};
    return pf::Error(kSQLiteErrorDomain, code, pf::Value(std::move(info)));
}

pf::Status QVSQLiteConnection::execute(const char* sql, const char* what) {
    // Without a description the SQL text itself opens the error message.
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return sqliteError(what ? what : sql);
    return {};
}

pf::Status QVSQLiteConnection::prepare() {
    // Another process may hold the write lock for a moment (settings written by a helper process).
    sqlite3_busy_timeout(db_, 5000);
    // Calls now return the detailed codes. The comparisons in use here, with SQLITE_OK, SQLITE_ROW
    // and SQLITE_DONE, are not affected.
    sqlite3_extended_result_codes(db_, 1);
    // Reading the schema version is the first access to the file: a file that is no database
    // fails here, before anything is written into it.
    int version = 0;
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &statement, nullptr) != SQLITE_OK)
            return sqliteError("Reading the database failed");
        const int stepped = sqlite3_step(statement);
        if (stepped == SQLITE_ROW) version = sqlite3_column_int(statement, 0);
        // The version is read before this call, which invalidates the row, and the result is
        // tested after it, so the statement is freed on both paths.
        sqlite3_finalize(statement);
        if (stepped != SQLITE_ROW) return sqliteError("Reading the database failed");
    }
    // A newer schema is refused before the journal mode is touched, so such a file is left as it
    // was found.
    if (version > QVSQLiteDatabase::SchemaVersion)
        return qv_errorWithCode(QVErrorCodeInvalidData, "The database " + database_->path() +
                                                            " was written by a newer version (schema " +
                                                            std::to_string(version) + ")");
    if (auto wal = execute("PRAGMA journal_mode=WAL", "Setting up the store failed"); !wal) return wal;
    // In WAL mode NORMAL keeps every commit atomic and consistent; a power cut may lose the last one.
    if (auto sync = execute("PRAGMA synchronous=NORMAL", "Setting up the store failed"); !sync) return sync;
    // SQLite reports 0 for a file whose version was never set. Table and version are written in
    // one transaction, so neither exists without the other. If two processes both read 0, the
    // second waits for the lock and then finds the table, which IF NOT EXISTS accepts.
    if (version == 0) {
        if (auto created = execute("BEGIN IMMEDIATE;"
                                   "CREATE TABLE IF NOT EXISTS items (key TEXT PRIMARY KEY NOT NULL, "
                                   "value BLOB NOT NULL) WITHOUT ROWID;"
                                   "PRAGMA user_version=1;"
                                   "COMMIT;",
                                   "Creating the store failed");
            !created) {
            // sqlite3_exec stops at the first statement that fails, which can leave the
            // transaction open. The error was captured before this call, whose own result does not
            // matter.
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return created;
        }
    }
    // Compiled after the table exists, because preparing a statement checks it against the schema.
    // range_ lists keys from the first bound up to but not including the second; all_ serves when
    // there is no upper bound.
    const std::pair<sqlite3_stmt**, const char*> statements[] = {
        {&select_, "SELECT value FROM items WHERE key = ?1"},
        {&exists_, "SELECT 1 FROM items WHERE key = ?1"},
        {&upsert_,
         "INSERT INTO items (key, value) VALUES (?1, ?2) "
         "ON CONFLICT(key) DO UPDATE SET value = excluded.value"},
        {&erase_, "DELETE FROM items WHERE key = ?1"},
        {&range_, "SELECT key FROM items WHERE key >= ?1 AND key < ?2 ORDER BY key"},
        {&all_, "SELECT key FROM items WHERE key >= ?1 ORDER BY key"},
    };
    for (const auto& [slot, sql] : statements)
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, slot, nullptr) != SQLITE_OK)
            return sqliteError("Preparing a statement failed");
    return {};
}

pf::Status QVSQLiteConnection::readTransaction(const std::function<void(QVSQLiteConnection&)>& block) {
    MVParameterAssert(static_cast<bool>(block), "Transaction block must not be nil");
    // SQLite does not nest BEGIN, so a read inside another transaction joins it. Inside a write it
    // also sees the changes not yet committed.
    if (readDepth_ > 0 || writeDepth_ > 0) {
        ++readDepth_;
        block(*this);
        --readDepth_;
        return {};
    }
    // A deferred transaction takes no lock yet; its view of the data is fixed by the first read in
    // the block.
    if (auto begun = execute("BEGIN DEFERRED", "Starting a read of the store failed"); !begun) return begun;
    ++readDepth_;
    try {
        block(*this);
    } catch (...) {  // rolls the transaction back, then passes the exception on
        --readDepth_;
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    --readDepth_;
    return execute("COMMIT", "Ending a read of the store failed");
}

pf::Result<bool> QVSQLiteConnection::writeTransaction(const std::function<bool(QVSQLiteConnection&)>& block) {
    MVParameterAssert(static_cast<bool>(block), "Transaction block must not be nil");
    // A nested block joins the outer transaction. Its false goes back to the nested caller only
    // and does not by itself roll anything back; the outermost block decides that.
    if (writeDepth_ > 0) {
        ++writeDepth_;
        const bool result = block(*this);
        --writeDepth_;
        return result;
    }
    // A read is not turned into a write: a caller that needs both starts with writeTransaction,
    // inside which reads are allowed.
    MVAssert(readDepth_ == 0, "Can not initiate new write transaction while a read transaction is active");
    // IMMEDIATE takes the write lock at the start, waiting up to the 5000 ms busy timeout, so
    // contention shows up here and not halfway through the block.
    if (auto begun = execute("BEGIN IMMEDIATE", "Starting a write to the store failed"); !begun) return begun.error();
    writeFailure_.reset();
    ++writeDepth_;
    bool commit = false;
    try {
        commit = block(*this);
    } catch (...) {  // rolls the transaction back, then passes the exception on
        --writeDepth_;
        writeFailure_.reset();
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    --writeDepth_;
    // A recorded failure rolls back even if the block returned true, and is returned as the error.
    // A block that returns false with no failure gives the plain result false, which is not an
    // error.
    if (writeFailure_ || !commit) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        auto failure = std::move(writeFailure_);
        // A moved-from optional still counts as holding a value, so it is cleared explicitly.
        writeFailure_.reset();
        if (failure) return *failure;
        return false;
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // Built before the rollback, which would replace the connection's error message.
        auto error = sqliteError("Committing the transaction failed");
        // A failed COMMIT may leave the transaction open (SQLITE_BUSY, SQLITE_FULL): end it.
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return error;
    }
    return true;
}

pf::Result<bool> QVSQLiteConnection::hasObjectForKey(const std::string& key) {
    // A key that is not found ends with SQLITE_DONE and leaves this false.
    pf::Result<bool> result = false;
    auto read = readTransaction([&](QVSQLiteConnection&) {
        StatementReset reset{exists_};
        sqlite3_bind_text(exists_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        const int stepped = sqlite3_step(exists_);
        if (stepped == SQLITE_ROW)
            result = true;
        else if (stepped != SQLITE_DONE)
            result = sqliteError("Reading a key failed");
    });
    if (!read) return read.error();
    return result;
}

pf::Status QVSQLiteConnection::enumerateKeysWithPrefix(
    const std::string& prefix, const std::function<void(const std::string& key, bool& stop)>& block) {
    MVParameterAssert(static_cast<bool>(block), "Enumeration block must not be nil");
    pf::Status status;
    auto read = readTransaction([&](QVSQLiteConnection&) {
        // The prefix becomes a key range that the primary key can serve: "img/" lists keys from
        // "img/" up to but not including "img0", since "0" is the byte after "/".
        const auto upper = prefixUpperBound(prefix);
        sqlite3_stmt* statement = upper ? range_ : all_;
        StatementReset reset{statement};
        sqlite3_bind_text(statement, 1, prefix.data(), static_cast<int>(prefix.size()), SQLITE_STATIC);
        if (upper) sqlite3_bind_text(statement, 2, upper->data(), static_cast<int>(upper->size()), SQLITE_STATIC);
        bool stop = false;
        int stepped;
        while (!stop && (stepped = sqlite3_step(statement)) == SQLITE_ROW) {
            // The text is fetched before its length, because sqlite3_column_bytes then reports the
            // size of that same form. Passing the length keeps zero bytes inside a key.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            const int length = sqlite3_column_bytes(statement, 0);
            // The block runs inside the read transaction, so a write started from it trips the
            // assertion in writeTransaction unless the whole listing already runs inside a write.
            block(std::string(text ? text : "", static_cast<std::size_t>(length)), stop);
        }
        // After a stop the last step was a row, not the end, so only a listing that ran on is
        // checked for failure.
        if (!stop && stepped != SQLITE_DONE) status = sqliteError("Listing keys failed");
    });
    if (!read) return read;
    return status;
}

pf::Result<pf::Value> QVSQLiteConnection::objectForKey(const std::string& key) {
    pf::Result<pf::Value> result = pf::Value();
    auto read = readTransaction([&](QVSQLiteConnection&) {
        StatementReset reset{select_};
        sqlite3_bind_text(select_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        const int stepped = sqlite3_step(select_);
        // A missing key is not an error: the result keeps the empty value it started with.
        if (stepped == SQLITE_DONE) return;
        if (stepped != SQLITE_ROW) {
            result = sqliteError("Reading a value failed");
            return;
        }
        const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(select_, 0));
        const int length = sqlite3_column_bytes(select_, 0);
        // Decoded here, while the row is current; the blob pointer is no longer valid once the
        // statement is reset.
        auto value =
            pf::KeyedUnarchiver::unarchive(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(length)));
        // Data that does not unarchive is reported as invalid data with the key and the underlying
        // error, so it can be told from a missing key.
        if (!value) {
            pf::Dictionary info{{pf::Error::DescriptionKey, "The value stored under " + key + " cannot be read"},
                                {QVFailingItemKey, key},
                                {QVUnderlyingErrorKey, value.error().description()}};
            result = pf::Error(QVErrorDomain, QVErrorCodeInvalidData, pf::Value(std::move(info)));
        } else {
            result = std::move(value).value();
        }
    });
    if (!read) return read.error();
    return result;
}

pf::Status QVSQLiteConnection::writeOne(const pf::Value& object, const std::string& key) {
    MVParameterAssert(!key.empty(), "Key must not be nil");
    // Storing nil removes the key. Deleting one that is not there also ends with SQLITE_DONE and
    // succeeds.
    if (object.isNil()) {
        StatementReset reset{erase_};
        sqlite3_bind_text(erase_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (sqlite3_step(erase_) != SQLITE_DONE) return sqliteError("Removing a value failed");
        return {};
    }
    // The archive is declared before the reset guard and so destroyed after it, which keeps the
    // bound bytes alive until the binding is cleared.
    auto archive = pf::KeyedArchiver::archivedData(object);
    if (!archive) return archive.error();
    StatementReset reset{upsert_};
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_blob(upsert_, 2, archive->data(), static_cast<int>(archive->size()), SQLITE_STATIC);
    if (sqlite3_step(upsert_) != SQLITE_DONE) return sqliteError("Writing a value failed");
    return {};
}

pf::Status QVSQLiteConnection::setObject(const pf::Value& object, const std::string& key) {
    MVParameterAssert(!key.empty(), "Key must not be nil");
    pf::Status status;
    auto written = writeTransaction([&](QVSQLiteConnection&) {
        status = writeOne(object, key);
        // Only the first failure is kept. It reaches the outermost transaction, which then rolls
        // back everything, even when the caller of a nested setObject ignores the returned status.
        if (!status && !writeFailure_) writeFailure_ = status.error();
        // True also after a failure, because writeFailure_ already forces the rollback.
        return true;
    });
    // Checked before the transaction's own result: a nested writeTransaction returns true here
    // even when the write failed, so this status alone carries the error.
    if (!status) return status;
    if (!written) return written.error();
    return {};
}
