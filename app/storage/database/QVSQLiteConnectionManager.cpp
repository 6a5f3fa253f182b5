/*
 * Hands out connections by looking a path up in a map of weak database references, calling the
 * factory when no live database answers, then asking that database for a new connection. The path
 * string is the map key, so "a.db" and "./a.db" get separate database objects.
 */
#include "app/storage/database/QVSQLiteConnectionManager.h"

#include "MVKit/MVAssert.h"
#include "app/foundation/localization/QVError.h"
#include "app/storage/database/QVSQLiteConnection.h"
#include "app/storage/database/QVSQLiteDatabase.h"

QVSQLiteConnectionManager::QVSQLiteConnectionManager(DatabaseFactory factory) : factory_(std::move(factory)) {
    // The parameter was moved from above, so the check must test the member.
    MVParameterAssert(static_cast<bool>(factory_));
}

QVSQLiteConnectionManager::QVSQLiteConnectionManager()
    : QVSQLiteConnectionManager([](const std::string& path) { return QVSQLiteDatabase::databaseWithPath(path); }) {}

pf::Result<std::shared_ptr<QVSQLiteConnection>> QVSQLiteConnectionManager::connectToDatabaseAtPath(
    const std::string& path) {
    auto database = databaseWithPath(path);
    if (!database) return qv_errorWithCode(QVErrorCodeLoadingFailed, "No database for " + path);
    return database->newConnection();
}

std::shared_ptr<QVSQLiteDatabase> QVSQLiteConnectionManager::databaseWithPath(const std::string& path) {
    auto found = openDatabases_.find(path);
    if (found != openDatabases_.end())
        if (auto database = found->second.lock()) return database;
    return createDatabaseWithPath(path);
}

std::shared_ptr<QVSQLiteDatabase> QVSQLiteConnectionManager::createDatabaseWithPath(const std::string& path) {
    auto database = factory_(path);
    // Overwrites an expired entry for the path; a null database is not recorded, so the next
    // request calls the factory again.
    if (database) openDatabases_[path] = database;
    return database;
}
