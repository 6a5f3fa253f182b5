#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/foundation/Result.h"

class QVSQLiteConnection;
class QVSQLiteDatabase;

// Keeps one database object per file path (held weakly: it lives while a connection of it does)
// and gives every caller a new connection of it. Paths are compared as strings.
class QVSQLiteConnectionManager {
public:
    using DatabaseFactory = std::function<std::shared_ptr<QVSQLiteDatabase>(const std::string& path)>;
    // Raises (invalid argument) without a factory.
    explicit QVSQLiteConnectionManager(DatabaseFactory factory);
    // The key/value database class as factory.
    QVSQLiteConnectionManager();

    pf::Result<std::shared_ptr<QVSQLiteConnection>> connectToDatabaseAtPath(const std::string& path);
    // The living database of the path, or a new one (nothing when the factory gives none).
    std::shared_ptr<QVSQLiteDatabase> databaseWithPath(const std::string& path);

private:
    std::shared_ptr<QVSQLiteDatabase> createDatabaseWithPath(const std::string& path);

    DatabaseFactory factory_;
    std::map<std::string, std::weak_ptr<QVSQLiteDatabase>> openDatabases_;
};
