#pragma once

#include <memory>
#include <string>

#include "platform/runtime/InjectorModule.h"

class QVSQLiteConnectionManager;
class QVStorageManager;

// Binds the one storage manager of the run: a key/value store on "Quarvel.db" in the Documents
// folder, made on the first request and kept for the injector's life. A database file that cannot
// be read is renamed to "Quarvel.db.damaged" (or "...damaged-2" and so on), with an error logged,
// and an empty store takes its place; only a store that cannot be made at all raises (internal
// inconsistency).
class QVStorageModule : public pf::InjectorModule {
public:
    QVStorageModule();
    ~QVStorageModule() override;
    void configure() override;

    static std::string mainStorageDatabase();
    static std::shared_ptr<QVStorageManager> openMainStorage(QVSQLiteConnectionManager& connections);

private:
    std::shared_ptr<QVSQLiteConnectionManager> connectionManager_;
};

// Binds the projects manager, the saved, unsaved and active project lists and the key-project
// mapping, each made once over the injector's storage manager on its first request. The projects
// manager is swept (qv_sweepAtLaunch) when it is made, before any list reads a project.
class QVSessionsModule : public pf::InjectorModule {
public:
    void configure() override;
};

class QVProjectsManager;
// The launch sweep: the session folders against the records of the main store (only when the
// manager's store is the main store file), then the in-feature histories of ended processes.
void qv_sweepAtLaunch(QVProjectsManager& manager);
