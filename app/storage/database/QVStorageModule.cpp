#include "app/storage/database/QVStorageModule.h"

#include "app/foundation/settings/QVSessionsSettings.h"
#include "app/foundation/settings/QVSettings.h"
#include "app/storage/projects/QVActiveProject.h"
#include "app/storage/projects/QVKeyProjects.h"
#include "app/storage/projects/QVProjectsManager.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "app/storage/projects/QVSavedProjects.h"
#include "app/storage/projects/QVUnsavedProjects.h"
#include "platform/foundation/AppFolders.h"
#include "platform/runtime/Injector.h"

QVStorageModule::QVStorageModule() : connectionManager_(std::make_shared<QVSQLiteConnectionManager>()) {}

QVStorageModule::~QVStorageModule() = default;

std::string QVStorageModule::mainStorageDatabase() {
    return (pf::AppFolders::documentsDirectory() / "Quarvel.db").string();
}

void QVStorageModule::configure() {
    auto connections = connectionManager_;
    bindBlock<QVStorageManager>(
        [connections](pf::Injector&) -> std::shared_ptr<QVStorageManager> {
            return QVSQLiteStorageManager::initWithDatabase(mainStorageDatabase(), *connections);
        },
        pf::InjectorScope::Singleton);
}

void QVSessionsModule::configure() {
    bindBlock<QVProjectsManager>(
        [](pf::Injector& injector) { return std::make_shared<QVProjectsManager>(injector.get<QVStorageManager>()); },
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
