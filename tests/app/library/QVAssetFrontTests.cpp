/*
 * Exercises QVAssetFront with real storage, project and collection objects. The fixture opens a
 * database under a temporary root and wires one projects manager and one event bus into the
 * key-project and saved-project collections; frontOf hands those same collections and that bus to
 * the front. Tests then change a collection or push edits onto a project and read the effect back
 * from the front's properties. The archive test differs in that its second front gets its services
 * from the default injector.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "MVEngine/gpu/MVTexture.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVProjectEvent.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/storage/projects/QVKeyProjects.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVProjectsManager.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "app/storage/projects/QVSavedProjects.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/InjectorModule.h"
#include "platform/runtime/KeyedArchiver.h"
#include "platform/runtime/KeyedUnarchiver.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVAssetFrontTests {

// Binds the collections a front reads back from an archive asks the injector for.
class FrontServicesModule : public pf::InjectorModule {
public:
    FrontServicesModule(std::shared_ptr<QVKeyProjects> keyProjects, std::shared_ptr<QVSavedProjects> saved)
        : keyProjects_(std::move(keyProjects)), saved_(std::move(saved)) {}
    // Binds the instances passed in, so a front read back finds the key project the test
    // registered in them.
    void configure() override {
        bind<QVKeyProjects>(keyProjects_);
        bind<QVSavedProjects>(saved_);
    }

private:
    std::shared_ptr<QVKeyProjects> keyProjects_;
    std::shared_ptr<QVSavedProjects> saved_;
};

class QVAssetFrontTest : public gputest::GPUTest3 {
protected:
    // The root override has to come first, because the database path is built from
    // documentsDirectory() right after it. The rest follows dependency order: the storage takes
    // the center, the manager takes the storage, and both collections take the manager and the
    // bus.
    void SetUp() override {
        GPUTest3::SetUp();
        pf::AppFolders::setRootOverride(root.path());
        center = pf::NotificationCenter::make();
        storage = *QVSQLiteStorageManager::storageWithDatabase(
            (pf::AppFolders::documentsDirectory() / "Quarvel.db").string(), connections, center);
        manager = std::make_shared<QVProjectsManager>(storage);
        bus = std::make_shared<QVEventBus>();
        keyProjects = QVKeyProjects::make(manager, storage, bus);
        saved = QVSavedProjects::make(manager, bus);
    }
    // Without clearing the override, the temporary folder of this test would stay the root for
    // later tests.
    void TearDown() override {
        pf::AppFolders::setRootOverride(std::nullopt);
        GPUTest3::TearDown();
    }
    // Each call asks for the asset by its path again, so tests compare photos with isEqual and not
    // by pointer.
    std::shared_ptr<QVFileAsset> photo(const std::string& name) {
        return QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPrefixPathType(QVFilePath::Bundle, name));
    }
    std::shared_ptr<QVAssetFront> frontOf(std::shared_ptr<pf::Object> asset) {
        return QVAssetFront::frontWithSourceAsset(std::move(asset), keyProjects, saved, bus);
    }
    void edit(QVProject& project) {
        auto texture = MVTexture::textureWithSize(cv::Size2d(4, 4), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), true);
        texture->load(cv::Mat(4, 4, CV_8UC4, cv::Scalar(9, 9, 9, 255)));
        ASSERT_TRUE(project.pushEdit(texture, std::string("Edit")).ok());
    }
    // Two pushes are needed for a project that counts as edited: the first records the unedited
    // step, the second is the first real edit.
    std::shared_ptr<QVProject> editedProject(const std::string& name) {
        auto project = QVProject::initWithSourceAsset(photo(name));
        edit(*project);
        edit(*project);
        return project;
    }

    // Members are destroyed in reverse order, so the folder and the connections, declared first,
    // outlive the fixture's hold on the storage, manager and collections below.
    qvtest::TemporaryDirectory root;
    QVSQLiteConnectionManager connections;
    std::shared_ptr<pf::NotificationCenter> center;
    std::shared_ptr<QVSQLiteStorageManager> storage;
    std::shared_ptr<QVProjectsManager> manager;
    std::shared_ptr<QVEventBus> bus;
    std::shared_ptr<QVKeyProjects> keyProjects;
    std::shared_ptr<QVSavedProjects> saved;
};

// With no key project registered the front falls back to its source, and its version stays at 0
// because no project has reported a change.
TEST_F(QVAssetFrontTest, APhotoWithoutAKeyProjectStandsForItself) {
    auto front = frontOf(photo("a.jpg"));
    EXPECT_TRUE(front->representativeAsset()->isEqual(*photo("a.jpg")));
    EXPECT_FALSE(front->hasEdits());
    EXPECT_TRUE(front->isUnsavedProject());
    EXPECT_EQ(front->version(), 0u);
    // A front equals its bare representative and hashes like it; fronts never nest.
    EXPECT_TRUE(front->isEqual(*photo("a.jpg")));
    EXPECT_EQ(front->hash(), photo("a.jpg")->hash());
    auto outer = frontOf(front);
    // Wrapping a front takes its source over: the outer front holds the file asset, not the inner
    // front.
    EXPECT_EQ(outer->sourceAsset()->className(), "QVFileAsset");
    EXPECT_TRUE(outer->isEqual(*front));
    EXPECT_FALSE(front->isEqual(*frontOf(photo("b.jpg"))));
}

TEST_F(QVAssetFrontTest, AKeyProjectStandsForItsPhotoAndFollowsKeyProjectEvents) {
    auto source = photo("key.jpg");
    auto front = frontOf(source);
    std::vector<std::string> changes;
    auto watch = front->observe("representativeAsset", pf::ObservingOptions::None,
                                [&](const pf::KeyValueChange&) { changes.push_back("representativeAsset"); });

    auto project = editedProject("key.jpg");
    ASSERT_TRUE(saved->addProject(project).ok());
    // An event for another photo changes nothing.
    keyProjects->setKeyProject(project, photo("other.jpg"));
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(front->representativeAsset()->className(), "QVFileAsset");

    keyProjects->setKeyProject(project, source);
    // One setKeyProject call gives exactly one report, and the event for the other photo gave
    // none.
    ASSERT_EQ(changes.size(), 1u);
    // Pointer equality: the front hands out the registered project object itself.
    EXPECT_EQ(front->representativeAsset(), project);
    EXPECT_TRUE(front->hasEdits());
    EXPECT_EQ(front->version(), 1u);  // the project's first report
    EXPECT_TRUE(front->isEqual(*project));
    // The identifier stays the photo's.
    EXPECT_TRUE(front->assetIdentifier() == source->assetIdentifier());

    // Each change of the project's version counts once.
    edit(*project);
    // The version counts reports and does not follow the position in the edit history. The edit
    // raises it from 1 to 2, and the undo raises it again to 3 instead of lowering it.
    EXPECT_EQ(front->version(), 2u);
    ASSERT_TRUE(project->undoEdit().ok());
    EXPECT_EQ(front->version(), 3u);
}

TEST_F(QVAssetFrontTest, AnUneditedProjectShowsItsPhotoUntilItsFirstEdit) {
    auto project = QVProject::initWithSourceAsset(photo("fresh.jpg"));
    auto front = frontOf(project);
    EXPECT_TRUE(front->representativeAsset()->isEqual(*photo("fresh.jpg")));
    EXPECT_FALSE(front->hasEdits());
    EXPECT_EQ(front->version(), 0u);

    // Counting starts once the front exists, so only changes caused by the pushes below are seen.
    int hasEditsReports = 0;
    auto watch =
        front->observe("hasEdits", pf::ObservingOptions::None, [&](const pf::KeyValueChange&) { ++hasEditsReports; });
    edit(*project);  // the unedited step: still no edits
    EXPECT_TRUE(front->representativeAsset()->isEqual(*photo("fresh.jpg")));
    EXPECT_EQ(hasEditsReports, 0);
    // This second push is the first real edit: representative, hasEdits and version switch
    // together, and the observer hears of it once.
    edit(*project);
    EXPECT_EQ(front->representativeAsset(), project);
    EXPECT_TRUE(front->hasEdits());
    EXPECT_EQ(front->version(), 1u);
    EXPECT_EQ(hasEditsReports, 1);
}

TEST_F(QVAssetFrontTest, OnlySavedProjectEventsOfTheRepresentativeChangeTheUnsavedFlag) {
    auto project = editedProject("saved.jpg");
    auto front = frontOf(project);
    EXPECT_TRUE(front->isUnsavedProject());
    ASSERT_TRUE(saved->addProject(project).ok());
    // The front was built before the project was saved, so the flag can only have changed through
    // the collection's event.
    EXPECT_FALSE(front->isUnsavedProject());
    ASSERT_TRUE(saved->removeProject(project).ok());
    EXPECT_TRUE(front->isUnsavedProject());

    // Events of other collections or other projects are ignored.
    bus->postEvent(QVProjectEvent::projectAdded(project, std::make_shared<QVSavedProjects>()));
    EXPECT_TRUE(front->isUnsavedProject());
    // The front's own project is out of the collection at this point, so a front that ignored
    // which project was added would clear its flag here.
    auto other = editedProject("other.jpg");
    ASSERT_TRUE(saved->addProject(other).ok());
    EXPECT_TRUE(front->isUnsavedProject());

    // Made while the project is saved: not unsaved from the start.
    ASSERT_TRUE(saved->addProject(project).ok());
    EXPECT_FALSE(frontOf(project)->isUnsavedProject());
}

TEST_F(QVAssetFrontTest, AnArchivedFrontKeepsOnlyItsSourceAndIsSetUpAgain) {
    auto source = photo("archived.jpg");
    auto project = editedProject("archived.jpg");
    ASSERT_TRUE(saved->addProject(project).ok());
    keyProjects->setKeyProject(project, source);
    auto front = frontOf(source);
    EXPECT_EQ(front->version(), 1u);

    auto data = pf::KeyedArchiver::archivedData(pf::Value(front));
    ASSERT_TRUE(data.ok()) << data.error().debugDescription();
    // Read back, the front takes its services from the default injector; give it the key projects.
    auto injector = std::make_shared<pf::Injector>();
    injector->addModule(std::make_shared<FrontServicesModule>(keyProjects, saved));
    // The default injector is shared by the whole process. It is replaced only for the unarchive
    // call and put back before the ASSERT, which on failure would leave the test with the
    // replacement still installed.
    auto previous = pf::Injector::defaultInjector();
    pf::Injector::setDefaultInjector(injector);
    auto read = pf::KeyedUnarchiver::unarchiveObject<QVAssetFront>(*data);
    pf::Injector::setDefaultInjector(previous);
    ASSERT_TRUE(read.ok()) << read.error().debugDescription();
    EXPECT_TRUE((*read)->sourceAsset()->isEqual(*source));
    // The same project object, not a decoded copy: it is looked up through the bound key projects
    // from the archived source.
    EXPECT_EQ((*read)->representativeAsset(), project);
    EXPECT_EQ((*read)->version(), 1u);
    EXPECT_TRUE((*read)->hasEdits());
    EXPECT_FALSE((*read)->isUnsavedProject());
}

}  // namespace QVAssetFrontTests
}  // namespace
