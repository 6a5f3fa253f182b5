#include "app/storage/database/QVStorageModule.h"

#include <sqlite3.h>

#include <filesystem>

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/settings/QVSessionsSettings.h"
#include "app/foundation/settings/QVSettings.h"
#include "app/storage/database/QVSQLiteConnection.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "app/storage/database/QVStorageKeys.h"
#include "app/storage/database/QVStoreLock.h"
#include "app/storage/projects/QVActiveProject.h"
#include "app/storage/projects/QVKeyProjects.h"
#include "app/storage/projects/QVProjectsManager.h"
#include "app/storage/projects/QVSavedProjects.h"
#include "app/storage/projects/QVUnsavedProjects.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "platform/foundation/AppFolders.h"
#include "platform/runtime/Injector.h"

namespace {


// Only a file shown to be damaged is set aside: an error that could pass (a full disk, an I/O
// error, a lock) or a store of a newer version keeps the file where it is.
bool storeIsShownDamaged(const pf::Error& error) {
    if (error.domain() != QVSQLiteErrorDomain) return false;
    const long primary = error.code() & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

pf::Error storeOpeningError(const std::string& message, const std::string& path) {
    pf::Dictionary info{{pf::Error::DescriptionKey, message}, {QVFailingItemKey, path}};
    return pf::Error(QVErrorDomain, QVErrorCodeLoadingFailed, pf::Value(std::move(info)));
}

// The integrity check of an opened store: an error when the check itself cannot run, otherwise
// whether the file is intact (with SQLite's report when it is not).
pf::Result<std::optional<std::string>> storeIntegrityProblem(const std::string& path) {
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    auto failure = [&](const char* what) {
        const int code = db ? sqlite3_extended_errcode(db) : opened;
        pf::Dictionary info{{pf::Error::DescriptionKey,
                             std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(opened))},
                            {QVFailingItemKey, path}};
        sqlite3_close_v2(db);
        return pf::Error(QVSQLiteErrorDomain, code, pf::Value(std::move(info)));
    };
    if (opened != SQLITE_OK) return failure("Opening the store for its check failed");
    sqlite3_busy_timeout(db, 5000);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &statement, nullptr) != SQLITE_OK)
        return failure("Checking the store failed");
    std::string report;
    int stepped;
    while ((stepped = sqlite3_step(statement)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        if (!report.empty()) report += "; ";
        report += text ? text : "";
    }
    sqlite3_finalize(statement);
    if (stepped != SQLITE_DONE) {
        // A damaged page can stop the check itself.
        const int code = sqlite3_extended_errcode(db) & 0xFF;
        if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) {
            std::string message = sqlite3_errmsg(db);
            sqlite3_close_v2(db);
            return std::optional<std::string>(message);
        }
        return failure("Checking the store failed");
    }
    sqlite3_close_v2(db);
    if (report == "ok") return std::optional<std::string>();
    return std::optional<std::string>(report);
}

// A run that cannot use the file keeps its store in memory: everything works and nothing of it
// reaches the file.
std::shared_ptr<QVStorageManager> memoryStorage(QVSQLiteConnectionManager& connections) {
    auto storage = QVSQLiteStorageManager::storageWithDatabase(":memory:", connections);
    MVAssert(storage.ok(), "Failed to make a store in memory: %s",
             storage.ok() ? "" : storage.error().description().c_str());
    return std::move(storage).value();
}

// Renames the damaged store (with its journal files) and the session folder its records name to
// the first free "<name>.damaged[-N]"; the new name of the store, or nothing when it stayed.
std::optional<std::filesystem::path> setDamagedStoreAside(const std::string& path, const pf::Error& cause) {
    std::error_code ignored;
    const std::filesystem::path sessions = pf::AppFolders::documentsDirectory() / "Sessions";
    std::string suffix = ".damaged";
    for (int n = 2; std::filesystem::exists(path + suffix, ignored) || std::filesystem::exists(sessions.string() + suffix, ignored); ++n)
        suffix = ".damaged-" + std::to_string(n);
    const std::filesystem::path aside = path + suffix;
    std::error_code moved;
    std::filesystem::rename(path, aside, moved);
    if (moved) {
        MVLogError("The store %s is damaged (%s) and cannot be set aside: %s", path.c_str(),
                   cause.description().c_str(), moved.message().c_str());
        return std::nullopt;
    }
    // The journal files belong to the damaged database and go with it.
    for (const char* journal : {"-wal", "-shm", "-journal"})
        if (std::filesystem::exists(path + journal, ignored)) std::filesystem::rename(path + journal, aside.string() + journal, ignored);
    // The session folders hold the images of the damaged store's projects: the new store names
    // none of them, so they go with the store they belong to.
    if (std::filesystem::exists(sessions, ignored)) {
        std::error_code sessionsMoved;
        std::filesystem::rename(sessions, sessions.string() + suffix, sessionsMoved);
        if (sessionsMoved)
            MVLogError("The session folder %s cannot be set aside: %s", sessions.c_str(),
                       sessionsMoved.message().c_str());
    }
    MVLogError("The store %s is damaged and was set aside as %s: %s", path.c_str(), aside.c_str(),
               cause.description().c_str());
    return aside;
}

}  // namespace

std::string QVStorageOpening::userMessage() const {
    const std::string cause = error_ ? qv_errorCauseDescription(*error_) : std::string();
    switch (state_) {
        case State::Opened:
            return {};
        case State::SetAside:
            return "Quarvel could not read its sessions and settings, so it put them aside as " +
                   std::filesystem::path(setAsidePath_).filename().string() + " and started afresh.";
        case State::Unavailable:
            return "Quarvel cannot open its sessions and settings (" + cause +
                   "). They are kept as they are, but what you do now will not be kept.";
        case State::InUse:
            return "Quarvel is already running. What you do here will not be kept, so that it never writes over the "
                   "other Quarvel.";
    }
    return {};
}

void QVStorageOpening::record(State state, std::optional<pf::Error> error, std::string setAsidePath) {
    state_ = state;
    error_ = std::move(error);
    setAsidePath_ = std::move(setAsidePath);
}

QVStorageModule::QVStorageModule()
    : connectionManager_(std::make_shared<QVSQLiteConnectionManager>()),
      opening_(std::make_shared<QVStorageOpening>()) {}

QVStorageModule::~QVStorageModule() = default;

std::string QVStorageModule::mainStorageDatabase() {
    return (pf::AppFolders::documentsDirectory() / "Quarvel.db").string();
}

std::shared_ptr<QVStorageManager> QVStorageModule::openMainStorage(QVSQLiteConnectionManager& connections,
                                                                   QVStorageOpening* opening) {
    QVStorageOpening unused;
    QVStorageOpening& report = opening ? *opening : unused;
    const std::string path = mainStorageDatabase();
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);

    // One process writes the store at a time: a second one never touches the file.
    auto locked = QVStoreLock::acquire(QVStoreLock::lockPathForDatabase(path));
    if (!locked) {
        MVLogError("The store %s cannot be locked; this run keeps its changes in memory: %s", path.c_str(),
                   qv_errorCauseDescription(locked.error()).c_str());
        report.record(QVStorageOpening::State::Unavailable, locked.error());
        return memoryStorage(connections);
    }
    if (*locked == QVStoreLock::Outcome::HeldByAnotherProcess) {
        MVLogError("The store %s is in use by another Quarvel process; this run keeps its changes in memory",
                   path.c_str());
        report.record(QVStorageOpening::State::InUse,
                      storeOpeningError("Another Quarvel process is using the store", path));
        return memoryStorage(connections);
    }

    std::optional<pf::Error> damage;
    if (auto opened = QVSQLiteStorageManager::storageWithDatabase(path, connections); opened) {
        auto problem = storeIntegrityProblem(path);
        if (!problem) {
            // The check could not run (busy, I/O): the store opened, so it is used as it is.
            MVLogError("The store %s could not be checked: %s", path.c_str(), qv_errorCauseDescription(problem.error()).c_str());
        } else if (*problem) {
            damage = storeOpeningError("The store failed its integrity check: " + **problem, path);
        }
        if (!damage) {
            report.record(QVStorageOpening::State::Opened, std::nullopt);
            return std::move(opened).value();
        }
    } else if (storeIsShownDamaged(opened.error())) {
        damage = opened.error();
    } else {
        MVLogError("The store %s cannot be opened and is kept as it is; this run keeps its changes in memory: %s",
                   path.c_str(), qv_errorCauseDescription(opened.error()).c_str());
        report.record(QVStorageOpening::State::Unavailable, opened.error());
        return memoryStorage(connections);
    }

    // The connection of the damaged file is gone (the manager above was dropped).
    auto aside = setDamagedStoreAside(path, *damage);
    if (!aside) {
        report.record(QVStorageOpening::State::Unavailable, damage);
        return memoryStorage(connections);
    }
    auto fresh = QVSQLiteStorageManager::storageWithDatabase(path, connections);
    if (!fresh) {
        MVLogError("No new store can be made at %s: %s", path.c_str(), fresh.error().description().c_str());
        report.record(QVStorageOpening::State::Unavailable, fresh.error());
        return memoryStorage(connections);
    }
    // The user is told once, in whichever run first shows the main screen.
    if (auto noted = (*fresh)->setObject(pf::Value(aside->string()), qv_keyForSetAsideStoreNotice()); !noted)
        MVLogError("The notice of the set-aside store cannot be stored: %s", noted.error().description().c_str());
    report.record(QVStorageOpening::State::SetAside, damage, aside->string());
    return std::move(fresh).value();
}

void QVStorageModule::configure() {
    auto connections = connectionManager_;
    auto opening = opening_;
    bindBlock<QVStorageManager>(
        [connections, opening](pf::Injector&) -> std::shared_ptr<QVStorageManager> {
            return openMainStorage(*connections, opening.get());
        },
        pf::InjectorScope::Singleton);
    bindBlock<QVStorageOpening>(
        [opening](pf::Injector& injector) {
            // The record is filled when the store opens.
            (void)injector.get<QVStorageManager>();
            return opening;
        },
        pf::InjectorScope::Singleton);
}

void qv_sweepAtLaunch(QVProjectsManager& manager) {
    // Only the store in Documents names the session folders there: against any other store every
    // folder would look abandoned.
    auto* store = dynamic_cast<QVSQLiteStorageManager*>(manager.storageManager().get());
    std::error_code ignored;
    if (store && store->databasePath() == QVStorageModule::mainStorageDatabase() &&
        std::filesystem::is_regular_file(store->databasePath(), ignored)) {
        const auto swept = manager.sweepSessionFolders();
        if (swept.foldersRemoved || swept.filesRemoved || swept.stepsDropped)
            MVLogWarning("Launch sweep: %zu session folders and %zu files removed, %zu lost steps dropped from %zu "
                         "projects",
                         swept.foldersRemoved, swept.filesRemoved, swept.stepsDropped, swept.projectsRepaired);
    } else {
        // Said where the store was refused; nothing more to warn of here.
        MVLogInfo("The session folders are not swept: the store in use is not the one in Documents");
    }
    QVFeatureUndoBehavior::sweepAbandonedHistories();
}

void QVSessionsModule::configure() {
    bindBlock<QVProjectsManager>(
        [](pf::Injector& injector) {
            auto storage = injector.get<QVStorageManager>();
            auto manager = std::make_shared<QVProjectsManager>(storage);
            qv_sweepAtLaunch(*manager);
            return manager;
        },
        pf::InjectorScope::Singleton);
    bindBlock<QVSavedProjects>(
        [](pf::Injector& injector) { return QVSavedProjects::make(injector.get<QVProjectsManager>()); },
        pf::InjectorScope::Singleton);
    bindBlock<QVUnsavedProjects>(
        [](pf::Injector& injector) {
            std::shared_ptr<QVSessionsSettings> sessions;
            if (auto settings = injector.get<QVSettings>()) sessions = settings->sessionsSettings();
            if (!sessions) sessions = std::make_shared<QVSessionsSettings>();
            return QVUnsavedProjects::make(injector.get<QVProjectsManager>(), std::move(sessions));
        },
        pf::InjectorScope::Singleton);
    bindBlock<QVActiveProject>(
        [](pf::Injector& injector) { return QVActiveProject::make(injector.get<QVProjectsManager>()); },
        pf::InjectorScope::Singleton);
    bindBlock<QVKeyProjects>(
        [](pf::Injector& injector) {
            return QVKeyProjects::make(injector.get<QVProjectsManager>(), injector.get<QVStorageManager>());
        },
        pf::InjectorScope::Singleton);
}
