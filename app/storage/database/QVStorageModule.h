#pragma once

#include <memory>
#include <string>

#include "platform/runtime/InjectorModule.h"

class QVSQLiteConnectionManager;

// Binds the one storage manager of the run: a key/value store on "Quarvel.db" in the Documents
// folder, made on the first request and kept for the injector's life. A database that cannot be
// opened raises (internal inconsistency) when it is first asked for.
class QVStorageModule : public pf::InjectorModule {
public:
    QVStorageModule();
    ~QVStorageModule() override;
    void configure() override;

    static std::string mainStorageDatabase();

private:
    std::shared_ptr<QVSQLiteConnectionManager> connectionManager_;
};

// Binds the projects manager, the saved, unsaved and active project lists and the key-project
// mapping, each made once over the injector's storage manager on its first request.
class QVSessionsModule : public pf::InjectorModule {
public:
    void configure() override;
};
