/*
 * Opens a connection that is handed this database through shared_from_this, so a shared_ptr must
 * already own it.
 */
#include "app/storage/QVSQLiteDatabase.h"

#include "app/storage/QVSQLiteConnection.h"

pf::Result<std::shared_ptr<QVSQLiteConnection>> QVSQLiteDatabase::newConnection() {
    return QVSQLiteConnection::connectionWithDatabase(shared_from_this());
}
