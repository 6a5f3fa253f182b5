#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Result.h"

class QVSQLiteConnection;

// A key/value database file. Connections hold their database, so it lives while any of them does.
class QVSQLiteDatabase : public std::enable_shared_from_this<QVSQLiteDatabase> {
public:
    explicit QVSQLiteDatabase(std::string path) : path_(std::move(path)) {}
    static std::shared_ptr<QVSQLiteDatabase> databaseWithPath(const std::string& path) {
        return std::make_shared<QVSQLiteDatabase>(path);
    }
    const std::string& path() const { return path_; }
    pf::Result<std::shared_ptr<QVSQLiteConnection>> newConnection();

    // The schema this build writes; a file of a later one is refused rather than misread.
    static constexpr int SchemaVersion = 1;

private:
    std::string path_;
};
