#include "app/storage/database/QVStorageModule.h"

#include <filesystem>

#include "MVKit/MVLogger.h"
#include "app/foundation/settings/QVSessionsSettings.h"
#include "app/foundation/settings/QVSettings.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "app/storage/projects/QVActiveProject.h"
#include "app/storage/projects/QVKeyProjects.h"
#include "app/storage/projects/QVProjectsManager.h"
#include "app/storage/projects/QVSavedProjects.h"
#include "app/storage/projects/QVUnsavedProjects.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "platform/foundation/AppFolders.h"
#include "platform/runtime/Injector.h"

QVStorageModule::QVStorageModule() : connectionManager_(std::make_shared<QVSQLiteConnectionManager>()) {}

QVStorageModule::~QVStorageModule() = default;

std::string QVStorageModule::mainStorageDatabase() {
    return (pf::AppFolders::documentsDirectory() / "Quarvel.db").string();
}

std::shared_ptr<QVStorageManager> QVStorageModule::openMainStorage(QVSQLiteConnectionManager& connections) {
    const std::string path = mainStorageDatabase();
    auto opened = QVSQLiteStorageManager::storageWithDatabase(path, connections);
    if (opened) return std::move(opened).value();
    // A store that cannot be read would fail every launch: it is kept under another name, with
    // everything in it, and the run starts with an empty store.
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) return QVSQLiteStorageManager::initWithDatabase(path, connections);
    std::filesystem::path aside = path + ".damaged";
    for (int n = 2; std::filesystem::exists(aside, ignored); ++n) aside = path + ".damaged-" + std::to_string(n);
    std::error_code moved;
    std::filesystem::rename(path, aside, moved);
    if (moved) {
        MVLogError("The store %s cannot be read (%s) nor set aside: %s", path.c_str(),
                   opened.error().debugDescription().c_str(), moved.message().c_str());
        return QVSQLiteStorageManager::initWithDatabase(path, connections);
    }
    // The journal files belong to the damaged database and go with it.
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        if (std::filesystem::exists(path + suffix, ignored))
            std::filesystem::rename(path + suffix, aside.string() + suffix, ignored);
    MVLogError("The store %s cannot be read and was set aside as %s: %s", path.c_str(), aside.string().c_str(),
               opened.error().debugDescription().c_str());
    return QVSQLiteStorageManager::initWithDatabase(path, connections);
}

void QVStorageModule::configure() {
    auto connections = connectionManager_;
    bindBlock<QVStorageManager>(
        [connections](pf::Injector&) -> std::shared_ptr<QVStorageManager> { return openMainStorage(*connections); },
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
        MVLogWarning("The session folders are not swept: the store in use is not the one in Documents");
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
