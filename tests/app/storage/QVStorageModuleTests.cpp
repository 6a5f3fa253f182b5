/*
 * Builds an injector from the storage and session modules over a temporary root folder and checks
 * that repeated lookups share one store and one set of project services, which an asset front made
 * under that injector uses too.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/library/assets/QVAssetFront.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/storage/projects/QVActiveProject.h"
#include "app/storage/projects/QVKeyProjects.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVProjectsManager.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "app/storage/projects/QVSavedProjects.h"
#include "app/storage/database/QVStorageModule.h"
#include "app/storage/projects/QVUnsavedProjects.h"
#include "platform/foundation/AppFolders.h"
#include "platform/runtime/Injector.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVStorageModuleTests {

TEST(QVStorageModuleTest, OneStoreOnQuarvelDbAndOneOfEachProjectService) {
    qvtest::TemporaryDirectory root;
    // Set before the injector exists, since the store's path is expected to lie under the
    // documents directory in force when it is opened.
    pf::AppFolders::setRootOverride(root.path());
    {
        // The inner scope releases the injector and the services held here before the root
        // override is cleared and the temporary folder goes.
        auto injector = std::make_shared<pf::Injector>(std::vector<std::shared_ptr<pf::InjectorModule>>{
            std::make_shared<QVStorageModule>(), std::make_shared<QVSessionsModule>()});
        auto storage = injector->get<QVStorageManager>();
        ASSERT_TRUE(storage);
        EXPECT_EQ(injector->get<QVStorageManager>(), storage);
        // The injector hands out the storage interface; the path can be read only from the SQLite
        // class, so a null cast ends the test here.
        auto* sqlite = dynamic_cast<QVSQLiteStorageManager*>(storage.get());
        ASSERT_NE(sqlite, nullptr);
        EXPECT_EQ(std::filesystem::path(sqlite->databasePath()), pf::AppFolders::documentsDirectory() / "Quarvel.db");
        // Nothing has been stored yet, so getting the storage must by itself have created the
        // file.
        EXPECT_TRUE(std::filesystem::exists(pf::AppFolders::documentsDirectory() / "Quarvel.db"));

        auto manager = injector->get<QVProjectsManager>();
        ASSERT_TRUE(manager);
        EXPECT_EQ(injector->get<QVProjectsManager>(), manager);
        auto saved = injector->get<QVSavedProjects>();
        auto keyProjects = injector->get<QVKeyProjects>();
        ASSERT_TRUE(saved && keyProjects && injector->get<QVUnsavedProjects>() && injector->get<QVActiveProject>());
        EXPECT_EQ(injector->get<QVSavedProjects>(), saved);
        EXPECT_EQ(injector->get<QVKeyProjects>(), keyProjects);

        // A photo front made with the default injector finds the same services.
        auto previous = pf::Injector::defaultInjector();
        pf::Injector::setDefaultInjector(injector);
        auto front = QVAssetFront::frontWithSourceAsset(
            QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPrefixPathType(QVFilePath::Bundle, "p.jpg")));
        // Restored before the checks below, which therefore pass only if the front keeps what it
        // got from this injector instead of asking the current default again.
        pf::Injector::setDefaultInjector(previous);
        EXPECT_EQ(front->keyProjects(), keyProjects);
        EXPECT_EQ(front->savedProjects(), saved);
    }
    pf::AppFolders::setRootOverride(std::nullopt);
}

}  // namespace QVStorageModuleTests
}  // namespace
