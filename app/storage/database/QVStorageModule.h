#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/InjectorModule.h"
#include "platform/runtime/Object.h"

class QVSQLiteConnectionManager;
class QVStorageManager;

// How the run's store was opened at launch, for the user to be told what it means.
class QVStorageOpening : public pf::Object {
    PF_CLASS(QVStorageOpening, pf::Object)
public:
    enum class State {
        // "Quarvel.db" is the run's store.
        Opened,
        // "Quarvel.db" was damaged (not a database, or failing its integrity check): it was
        // renamed with its session folders, and a new empty store took its place.
        SetAside,
        // "Quarvel.db" could not be opened (an I/O error, a full disk, a lock, a newer version):
        // it stays as it is, and the run keeps its changes in memory only.
        Unavailable,
        // Another Quarvel process holds the store: the run keeps its changes in memory only, so
        // that it never writes over the other one.
        InUse,
    };

    State state() const { return state_; }
    // Whether the run's changes reach "Quarvel.db".
    bool keepsChanges() const { return state_ == State::Opened || state_ == State::SetAside; }
    // Why the store could not be used as it was (SetAside and Unavailable).
    const std::optional<pf::Error>& error() const { return error_; }
    // Where a damaged store went (SetAside).
    const std::string& setAsidePath() const { return setAsidePath_; }
    // What the user is told about a store that could not be used; empty when it opened.
    std::string userMessage() const;

    void record(State state, std::optional<pf::Error> error, std::string setAsidePath = {});

    static void describe(pf::ClassDescription<QVStorageOpening>&) {}

private:
    State state_ = State::Opened;
    std::optional<pf::Error> error_;
    std::string setAsidePath_;
};

// Binds the one storage manager of the run: a key/value store on "Quarvel.db" in the Documents
// folder, made on the first request and kept for the injector's life, and how it was opened
// (QVStorageOpening). The run first takes the store's lock: while another process holds it, the
// file is not touched and the run's store lives in memory. A database file shown to be damaged
// (not a database, or failing the integrity check) is renamed to "Quarvel.db.damaged" (or
// "...damaged-2" and so on) with its session folder ("Sessions.damaged", ...), and an empty store
// takes its place; the new store remembers to tell the user once. Any other failure (I/O, a full
// disk, a busy file, a newer version) keeps the file where it is and gives an in-memory store.
// Opening never raises.
class QVStorageModule : public pf::InjectorModule {
public:
    QVStorageModule();
    ~QVStorageModule() override;
    void configure() override;

    static std::string mainStorageDatabase();
    static std::shared_ptr<QVStorageManager> openMainStorage(QVSQLiteConnectionManager& connections,
                                                             QVStorageOpening* opening = nullptr);

private:
    std::shared_ptr<QVSQLiteConnectionManager> connectionManager_;
    std::shared_ptr<QVStorageOpening> opening_;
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
