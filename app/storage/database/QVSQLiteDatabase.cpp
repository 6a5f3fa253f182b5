/*
 * Opens connections that share ownership of this database, which a shared_ptr must already own.
 */
#include "app/storage/database/QVSQLiteDatabase.h"

#include "app/storage/database/QVSQLiteConnection.h"

pf::Result<std::shared_ptr<QVSQLiteConnection>> QVSQLiteDatabase::newConnection() {
    return QVSQLiteConnection::connectionWithDatabase(shared_from_this());
}
