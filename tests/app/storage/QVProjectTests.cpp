/*
 * Tests a project's edit history and the collections that list projects, against a real SQLite
 * file and real step images under a temporary root. A project writes its steps as image files in
 * its own folder, while the manager keeps the project's record, its reference count and the
 * collection lists in the storage. Several tests imitate a later run: they open the same database
 * through a fresh connection manager and a fresh projects manager, so whatever they read has to
 * come from disk. The last test drives twelve projects with random edits and compares them with a
 * plain in-memory model.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVException.h"
#include "app/foundation/localization/QVError.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVProjectsManager.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "app/storage/database/QVStorageKeys.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace gputest;

namespace {

// Every pixel gets the same grey, so a step can be recognised by one number after it has been
// through an image file. Mind the order of the sizes: cv::Size2d takes the width first, cv::Mat
// takes the rows first.
std::shared_ptr<MVTexture> flatTexture(int value, int cols = 6, int rows = 4) {
    auto texture = MVTexture::textureWithSize(cv::Size2d(cols, rows), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), true);
    texture->load(cv::Mat(rows, cols, CV_8UC4, cv::Scalar(value, value, value, 255)));
    return texture;
}

// Averages the first channel, which evens out small losses from JPEG coding. A null texture gives
// -1, a value no flat texture can have, so a missing image never passes for a black one.
int valueOf(const std::shared_ptr<MVTexture>& texture) {
    return texture ? static_cast<int>(std::lround(cv::mean(texture->image())[0])) : -1;
}

class QVProjectTest : public GPUTest3 {
protected:
    void SetUp() override {
        GPUTest3::SetUp();
        // openStorage builds its path from the documents directory, so the override has to be in
        // place before it runs.
        pf::AppFolders::setRootOverride(root.path());
        center = pf::NotificationCenter::make();
        storage = openStorage();
        manager = std::make_shared<QVProjectsManager>(storage);
    }
    void TearDown() override {
        // The manager was built on the storage and goes first; both are released while the folder
        // override and the GPU context of the base fixture still stand.
        manager.reset();
        storage.reset();
        pf::AppFolders::setRootOverride(std::nullopt);
        GPUTest3::TearDown();
    }
    std::shared_ptr<QVSQLiteStorageManager> openStorage() {
        auto made = QVSQLiteStorageManager::storageWithDatabase(
            (pf::AppFolders::documentsDirectory() / "Quarvel.db").string(), connections, center);
        EXPECT_TRUE(made.ok());
        return *made;
    }
    // The project starts without steps and is listed in no collection. Tests that need a record in
    // the database pass it to setProjects or write it with setObject.
    std::shared_ptr<QVProject> newProject(const std::string& photo = "photo.jpg") {
        return QVProject::initWithSourceAsset(
            QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPrefixPathType(QVFilePath::Bundle, photo)));
    }
    fs::path folderOf(const QVProject& project) const { return *project.sessionPath()->path(); }
    std::uint64_t storedCount(const QVProject& project) { return manager->refCountForProject(project); }
    // Looks for the record alone. The files are checked separately through folderOf, since a
    // deletion has to remove both.
    bool stored(const QVProject& project) {
        return storage->keyExists(qv_keyForProjectWithIdentifier(project.identifier()));
    }

    // Members are destroyed in reverse order, so the temporary directory, declared first, outlives
    // the connections that have a file open in it.
    qvtest::TemporaryDirectory root;
    QVSQLiteConnectionManager connections;
    std::shared_ptr<pf::NotificationCenter> center;
    std::shared_ptr<QVSQLiteStorageManager> storage;
    std::shared_ptr<QVProjectsManager> manager;
};

// Follows the version through one history: it starts at 1, is 3 after two pushes, 4 after an undo,
// and still 4 after an undo that had nowhere to go.
TEST_F(QVProjectTest, AProjectCountsItsChangesAndKeepsItsStepsInItsFolder) {
    auto project = newProject();
    EXPECT_TRUE(QVProject::isSessionIdentifier(project->identifier()));
    EXPECT_EQ(project->version(), 1u);
    EXPECT_FALSE(project->hasEdits());
    EXPECT_EQ(project->editingSteps(), 0u);
    // The current step is a one-based position and reads 1 even when there are no steps, so it
    // cannot tell an empty history from one with a single step; editingSteps can.
    EXPECT_EQ(project->currentEditingStep(), 1u);
    EXPECT_TRUE(project->metadata().isNil());
    // Removing files when there are none succeeds and counts as no change. Compare the removal at
    // the end of this test, which does raise the version.
    EXPECT_TRUE(project->removeProjectFiles().ok());
    EXPECT_EQ(project->version(), 1u);

    const pf::Value metadata = pf::Dictionary{{"Orientation", 1}};
    ASSERT_TRUE(project->pushEdit(flatTexture(10), std::nullopt, metadata));
    EXPECT_FALSE(project->hasEdits());  // one step only: the unedited image
    ASSERT_TRUE(project->pushEdit(flatTexture(90), std::string("Adjust")));
    EXPECT_EQ(project->version(), 3u);
    EXPECT_TRUE(project->hasEdits());
    EXPECT_EQ(project->metadata(), metadata);  // a step takes the metadata of the step before
    // File names use the zero-based index, so the second step, whose current position is 2, lies
    // in 1_Texture.jpg.
    EXPECT_TRUE(fs::exists(folderOf(*project) / "1_Texture.jpg"));
    EXPECT_FALSE(project->descriptionOfEditingStepAtIndex(0).has_value());
    EXPECT_EQ(project->descriptionOfEditingStepAtIndex(1), "Adjust");

    auto undone = project->undoEdit();
    ASSERT_TRUE(undone.ok());
    EXPECT_EQ(valueOf(*undone), 10);
    EXPECT_EQ(project->version(), 4u);
    EXPECT_TRUE(project->hasEdits());  // it can still redo
    // Having nothing to undo is not an error: the result is ok and holds a null texture. Callers
    // have to test both the result and the texture.
    auto nothing = project->undoEdit();
    ASSERT_TRUE(nothing.ok());
    EXPECT_FALSE(*nothing);
    EXPECT_EQ(project->version(), 4u);
    auto redone = project->redoEdit();
    ASSERT_TRUE(redone.ok());
    EXPECT_EQ(valueOf(*redone), 90);
    // The target starts out black, so a 90 read from it afterwards can only have come from the
    // current step.
    auto shown = flatTexture(0);
    ASSERT_TRUE(project->editedImageWithTarget(shown));
    EXPECT_EQ(valueOf(shown), 90);
    auto url = project->editedImageURL();
    ASSERT_TRUE(url.ok());
    EXPECT_NE(url->find("/Sessions/" + project->identifier() + "/1_Texture.jpg"), std::string::npos);

    // A failed undo changes neither the position nor the version.
    fs::remove(folderOf(*project) / "0_Texture.jpg");
    // The version is taken after the file of the first step is gone. This undo does have a step to
    // go back to but cannot load its image, hence an error here instead of the ok result with a
    // null texture above.
    const auto version = project->version();
    EXPECT_FALSE(project->undoEdit().ok());
    EXPECT_EQ(project->version(), version);
    EXPECT_EQ(project->currentEditingStep(), 2u);

    ASSERT_TRUE(project->removeProjectFiles());
    EXPECT_FALSE(project->sourceAsset());
    EXPECT_FALSE(project->undoStack());
    // folderOf still works at this point because the project keeps its session path after it has
    // lost its source asset and its undo stack.
    EXPECT_FALSE(fs::exists(folderOf(*project)));
    EXPECT_EQ(project->version(), version + 1);
}

TEST_F(QVProjectTest, CollectionsCountReferencesAndDeleteAfterTheCommit) {
    auto project = newProject();
    ASSERT_TRUE(project->pushEdit(flatTexture(10), std::nullopt));
    ASSERT_TRUE(project->pushEdit(flatTexture(20), std::string("Crop")));
    ASSERT_TRUE(manager->setProjects(std::vector{project}, "Unsaved Sessions"));
    EXPECT_EQ(storedCount(*project), 1u);
    // Saved first, then unlisted from the unsaved ones: 1, 2, 1.
    ASSERT_TRUE(manager->setProjects(std::vector{project}, "Saved Sessions"));
    // The order of the two calls matters. Unlisting the project first would take its count from 1
    // to 0, and a project at 0 is deleted together with its files, as the end of this test shows.
    EXPECT_EQ(storedCount(*project), 2u);
    ASSERT_TRUE(manager->setProjects(std::vector<std::shared_ptr<QVProject>>{}, "Unsaved Sessions"));
    EXPECT_EQ(storedCount(*project), 1u);
    // Setting the same list again changes no count.
    ASSERT_TRUE(manager->setProjects(std::vector{project}, "Saved Sessions"));
    EXPECT_EQ(storedCount(*project), 1u);

    // Inside another transaction the change is refused, returned, and nothing is deleted.
    pf::Status nested;
    // The outer transaction still commits and returns true. The refusal reaches the caller only
    // through the status of the inner setProjects call, so that status must not be dropped.
    EXPECT_TRUE(storage->transaction(
        [&](QVStorageManager&) {
            nested = manager->setProjects(std::nullopt, "Saved Sessions");
            return true;
        },
        nullptr));
    ASSERT_FALSE(nested.ok());
    EXPECT_EQ(nested.error().code(), 7);
    EXPECT_TRUE(stored(*project));
    EXPECT_TRUE(fs::exists(folderOf(*project)));
    EXPECT_TRUE(manager->isCached(project->identifier()));

    // Removing the last collection deletes record, count and files.
    ASSERT_TRUE(manager->setProjects(std::nullopt, "Saved Sessions"));
    // Passing nullopt, unlike passing a list, takes away the collection itself: its key is gone
    // and reading it gives no value.
    EXPECT_FALSE(stored(*project));
    EXPECT_EQ(storedCount(*project), 0u);
    EXPECT_FALSE(fs::exists(folderOf(*project)));
    EXPECT_FALSE(manager->isCached(project->identifier()));
    EXPECT_FALSE(storage->keyExists(qv_keyForProjectCollectionWithKey("Saved Sessions")));
    EXPECT_FALSE(manager->projectsForCollectionKey("Saved Sessions").has_value());
    // A project never stored: nothing to dispose.
    auto loose = newProject();
    auto disposed = manager->disposeProject(loose, *storage);
    // The result is ok with false inside, which keeps "there was nothing to dispose" apart from a
    // failure.
    ASSERT_TRUE(disposed.ok());
    EXPECT_FALSE(*disposed);
}

// The project is stored before it has any steps and nothing saves it explicitly afterwards, so the
// pushes and the undo must reach the database through the manager's own write-back.
TEST_F(QVProjectTest, ChangesAreWrittenBackAndReadByALaterRun) {
    auto project = newProject();
    ASSERT_TRUE(manager->setProjects(std::vector{project}, "Saved Sessions"));
    ASSERT_TRUE(project->pushEdit(flatTexture(10), std::nullopt));
    ASSERT_TRUE(project->pushEdit(flatTexture(70), std::string("Tone")));
    ASSERT_TRUE(project->undoEdit().ok());

    QVSQLiteConnectionManager later;
    auto laterStorage = QVSQLiteStorageManager::storageWithDatabase(storage->databasePath(), later, center);
    ASSERT_TRUE(laterStorage.ok());
    auto laterManager = std::make_shared<QVProjectsManager>(*laterStorage);
    auto listed = laterManager->projectsForCollectionKey("Saved Sessions");
    ASSERT_TRUE(listed.has_value());
    ASSERT_EQ(listed->size(), 1u);
    auto reread = listed->front();
    EXPECT_NE(reread.get(), project.get());
    EXPECT_TRUE(reread->isEqual(*project));
    EXPECT_EQ(reread->version(), project->version());
    // The undo was the last change. The stored position is therefore step 1, while step 2 remains
    // available for the redo below.
    EXPECT_EQ(reread->currentEditingStep(), 1u);
    // The source asset has to come back as its own class, with its path still split into a prefix
    // type and a suffix.
    auto source = std::dynamic_pointer_cast<QVFileAsset>(reread->sourceAsset());
    ASSERT_TRUE(source);
    EXPECT_EQ(source->filePath()->suffixPath(), "photo.jpg");
    auto redone = reread->redoEdit();
    ASSERT_TRUE(redone.ok());
    EXPECT_EQ(valueOf(*redone), 70);
    EXPECT_EQ(laterManager->projectForIdentifier(project->identifier()), reread);  // one object per identifier
}

TEST_F(QVProjectTest, DamagedRecordsAreSkippedAndTheOtherProjectsStillOpen) {
    auto good = newProject("a.jpg");
    auto victim = newProject("b.jpg");
    auto stranger = newProject("c.jpg");
    ASSERT_TRUE(victim->pushEdit(flatTexture(10), std::nullopt));
    ASSERT_TRUE(victim->pushEdit(flatTexture(20), std::string("X")));
    // The three projects are stored intact first. The damage is then written straight through the
    // storage, behind the manager's back.
    ASSERT_TRUE(manager->setProjects(std::vector{good, victim, stranger}, "Saved Sessions"));
    const auto keyOf = [](const std::shared_ptr<QVProject>& p) {
        return qv_keyForProjectWithIdentifier(p->identifier());
    };
    // A record of the wrong type, a record that names another project, a repeated and a foreign
    // identifier in the list, an identifier of the wrong type and one without a record.
    ASSERT_TRUE(storage->setObject(pf::Value("not a project"), keyOf(victim)));
    // The key belongs to stranger but the record in it is good's, so the identifier inside does
    // not match the key it was found under.
    ASSERT_TRUE(storage->setObject(pf::Value(good), keyOf(stranger)));
    ASSERT_TRUE(storage->setObject(pf::Value(pf::Array{good->identifier(), 5, good->identifier(), victim->identifier(),
                                                       stranger->identifier(), "missing"}),
                                   qv_keyForProjectCollectionWithKey("Saved Sessions")));
    QVSQLiteConnectionManager later;
    auto laterStorage = QVSQLiteStorageManager::storageWithDatabase(storage->databasePath(), later, center);
    auto laterManager = std::make_shared<QVProjectsManager>(*laterStorage);
    auto listed = laterManager->projectsForCollectionKey("Saved Sessions");
    ASSERT_TRUE(listed.has_value());
    // Of the six list entries one survives: the first good is kept, 5 is no string, the second
    // good is a repeat, victim's record is a string, stranger's record names good, and "missing"
    // has no record.
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(listed->front()->identifier(), good->identifier());

    // A stored project whose history points outside its own folder does not load.
    auto escaping = newProject("d.jpg");
    ASSERT_TRUE(escaping->pushEdit(flatTexture(10), std::nullopt));
    // Sessions is the parent of the project's own folder. The path is inside the app's documents
    // and yet outside what this project may use.
    escaping->undoStack()->setPath(QVFilePath::filePathWithPrefixPathType(QVFilePath::Documents, "Sessions"));
    // Written directly and listed in no collection, because the lookup below goes by identifier. A
    // refused record gives a null project, not an exception.
    ASSERT_TRUE(storage->setObject(pf::Value(escaping), keyOf(escaping)));
    EXPECT_FALSE(laterManager->projectForIdentifier(escaping->identifier()));
}

// A plain model of one project's history: the values of its steps and the current position.
struct History {
    std::vector<int> steps;
    // Zero-based, while currentEditingStep is one-based; the comparison after rereading adds 1.
    std::size_t current = 0;
};

TEST_F(QVProjectTest, RandomHistoriesMatchAPlainModelAcrossRuns) {
    // The fixed seed repeats the same sequence in every run, so the operation number in a failure
    // message leads back to the same step. The raw output of mt19937 is laid down by the standard.
    std::mt19937 random(35);
    std::vector<std::shared_ptr<QVProject>> projects;
    std::vector<History> histories(12);
    for (std::size_t i = 0; i < histories.size(); ++i) projects.push_back(newProject(std::to_string(i) + ".jpg"));
    ASSERT_TRUE(manager->setProjects(projects, "Saved Sessions"));
    for (int operation = 0; operation < 1000; ++operation) {
        const std::size_t which = random() % projects.size();
        auto& project = projects[which];
        auto& history = histories[which];
        const int kind = static_cast<int>(random() % 3);
        if (kind == 0 || history.steps.empty()) {
            // Values are multiples of 10 from 0 to 240. Two different values are at least 10
            // apart, so the tolerance of 1 used below cannot hide a wrong step.
            const int value = static_cast<int>(random() % 25) * 10;
            ASSERT_TRUE(project->pushEdit(flatTexture(value), std::to_string(operation)));
            // A push after an undo drops the redo steps. With steps 10, 20, 30 and current 0,
            // pushing 50 first cuts the list to 10 and then leaves 10, 50 with current 1.
            if (!history.steps.empty()) history.steps.resize(history.current + 1);
            history.steps.push_back(value);
            history.current = history.steps.size() - 1;
        } else {
            auto moved = kind == 1 ? project->undoEdit() : project->redoEdit();
            ASSERT_TRUE(moved.ok());
            // An undo needs a step before the current one and a redo needs one after it. Otherwise
            // the project must answer ok with a null texture.
            const bool possible = kind == 1 ? history.current > 0 : history.current + 1 < history.steps.size();
            ASSERT_EQ(static_cast<bool>(*moved), possible) << "operation " << operation;
            if (possible) {
                // The -1 wraps when converted to the unsigned type and the sum wraps back, which
                // is well defined; the check of possible keeps current from going below 0.
                history.current += kind == 1 ? -1 : 1;
                ASSERT_NEAR(valueOf(*moved), history.steps[history.current], 1) << "operation " << operation;
            }
        }
        ASSERT_EQ(project->editingSteps(), history.steps.size());
    }
    QVSQLiteConnectionManager later;
    auto laterStorage = QVSQLiteStorageManager::storageWithDatabase(storage->databasePath(), later, center);
    auto laterManager = std::make_shared<QVProjectsManager>(*laterStorage);
    for (std::size_t i = 0; i < projects.size(); ++i) {
        auto reread = laterManager->projectForIdentifier(projects[i]->identifier());
        ASSERT_TRUE(reread);
        ASSERT_EQ(reread->editingSteps(), histories[i].steps.size());
        // A project that was never picked has no image to load, and its folder need not exist.
        if (histories[i].steps.empty()) continue;
        EXPECT_EQ(reread->currentEditingStep(), histories[i].current + 1);
        auto image = reread->editedImage();
        ASSERT_TRUE(image.ok());
        EXPECT_NEAR(valueOf(*image), histories[i].steps[histories[i].current], 1);
        // Exactly the files of the steps remain: dropped redo steps left nothing behind.
        std::size_t files = 0;
        for (const auto& entry : fs::directory_iterator(folderOf(*reread))) files += entry.is_regular_file();
        EXPECT_EQ(files, histories[i].steps.size());
    }
}

}  // namespace
