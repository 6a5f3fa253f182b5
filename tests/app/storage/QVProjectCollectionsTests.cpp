/*
 * Exercises the project lists, the key project map and the editing session against a real SQLite
 * database and real session folders under a temporary root. The fixture builds storage, then a
 * project manager over it, then an event bus whose events a recorder gathers, and each test makes
 * the lists it needs on top. Lists that share a manager also share its knowledge of which projects
 * are still held, so a project dropped by one list survives on disk while another holds it.
 * Restarts are imitated by making a second object over the same storage, and in one test by a
 * forked process. A mirror rebuilds a list from its change reports to prove that the reports alone
 * are enough.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVException.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVKeyProjectEvent.h"
#include "app/foundation/events/QVProjectEvent.h"
#include "app/foundation/settings/QVSessionsSettings.h"
#include "app/foundation/settings/QVSettings.h"
#include "app/library/collections/QVAssetCollection.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/storage/projects/QVActiveProject.h"
#include "app/storage/projects/QVKeyProjects.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVProjectsManager.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "app/storage/projects/QVSavedProjects.h"
#include "app/storage/projects/QVSession.h"
#include "app/storage/database/QVStorageKeys.h"
#include "app/storage/projects/QVUnsavedProjects.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runtime/Observation.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Derives from pf::Object because the bus registers an observer object together with a method. It
// keeps each event alive and in arrival order, so tests can count events and look at the newest.
class Recorder : public pf::Object {
    PF_CLASS(Recorder, pf::Object)
public:
    std::vector<std::shared_ptr<pf::Object>> events;
    void onEvent(const std::shared_ptr<pf::Object>& event) { events.push_back(event); }
};

class QVProjectCollectionsTest : public gputest::GPUTest3 {
protected:
    void SetUp() override {
        GPUTest3::SetUp();
        // The override has to come before the first use of documentsDirectory(), or the database
        // path below would not lie under the temporary root.
        pf::AppFolders::setRootOverride(root.path());
        center = pf::NotificationCenter::make();
        storage = *QVSQLiteStorageManager::storageWithDatabase(
            (pf::AppFolders::documentsDirectory() / "Quarvel.db").string(), connections, center);
        manager = std::make_shared<QVProjectsManager>(storage);
        bus = std::make_shared<QVEventBus>();
        recorder = std::make_shared<Recorder>();
        // Registering for the root class lets one observer collect both the project events and the
        // key project events; eventsOf() sorts them out later.
        bus->observeClass(&pf::Object::staticClass(), recorder, "onEvent:", &Recorder::onEvent);
    }
    void TearDown() override {
        pf::AppFolders::setRootOverride(std::nullopt);
        GPUTest3::TearDown();
    }
    std::shared_ptr<QVFileAsset> photo(const std::string& name) {
        return QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPrefixPathType(QVFilePath::Bundle, name));
    }
    // Pushes twice because the first step, which has no name, stands for the unedited image and
    // the second is the actual edit. The pushes use EXPECT rather than ASSERT since a fatal
    // assertion cannot be used in a function that returns a value.
    std::shared_ptr<QVProject> editedProject(const std::string& name) {
        auto project = QVProject::initWithSourceAsset(photo(name));
        auto texture = MVTexture::textureWithSize(cv::Size2d(4, 4), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), true);
        texture->load(cv::Mat(4, 4, CV_8UC4, cv::Scalar(9, 9, 9, 255)));
        EXPECT_TRUE(project->pushEdit(texture, std::nullopt).ok());
        EXPECT_TRUE(project->pushEdit(texture, std::string("Edit")).ok());
        return project;
    }
    // True only while both the stored record and the session folder are present, so losing either
    // one makes it false.
    bool exists(const QVProject& project) {
        return storage->keyExists(qv_keyForProjectWithIdentifier(project.identifier())) &&
               fs::exists(*project.sessionPath()->path());
    }
    // One damaged value: the stored settings tree is cut short.
    void damageStoredSettings() {
        // Works through a connection of its own on the same database file. It opens without the
        // create flag, so a wrong path fails here instead of producing an empty database. A fatal
        // assertion in this helper leaves only the helper, not the calling test.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(storage->databasePath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE items SET value = substr(value, 1, length(value) / 2) WHERE key = ?1",
                                     -1, &statement, nullptr),
                  SQLITE_OK);
        // SQLITE_TRANSIENT makes SQLite take its own copy of the key, so the string need not
        // outlive this statement.
        sqlite3_bind_text(statement, 1, qv_keyForQuarvelSettings().c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
        // An UPDATE that matches no row also ends in SQLITE_DONE. The count of one proves that
        // settings had been stored and that their value was really cut.
        EXPECT_EQ(sqlite3_changes(db), 1);
        sqlite3_finalize(statement);
        sqlite3_close_v2(db);
    }
    // Picks events by their dynamic type, subclasses of E included, and keeps their order, so
    // back() is the latest one of that type.
    template <class E>
    std::vector<std::shared_ptr<E>> eventsOf() const {
        std::vector<std::shared_ptr<E>> found;
        for (const auto& event : recorder->events)
            if (auto typed = std::dynamic_pointer_cast<E>(event)) found.push_back(typed);
        return found;
    }

    // Members are destroyed in reverse order: the manager goes before the storage it was built on,
    // the storage before the connection manager it was given, and the temporary directory last.
    // Keep that order when adding members.
    qvtest::TemporaryDirectory root;
    QVSQLiteConnectionManager connections;
    std::shared_ptr<pf::NotificationCenter> center;
    std::shared_ptr<QVSQLiteStorageManager> storage;
    std::shared_ptr<QVProjectsManager> manager;
    std::shared_ptr<QVEventBus> bus;
    std::shared_ptr<Recorder> recorder;
};

TEST_F(QVProjectCollectionsTest, TheSavedListFilesProjectsAndPostsAdditionsAndRemovals) {
    auto saved = QVSavedProjects::make(manager, bus);
    auto a = editedProject("a.jpg"), b = editedProject("b.jpg");
    ASSERT_TRUE(saved->addProject(a));
    ASSERT_TRUE(saved->addProject(b));
    EXPECT_EQ(eventsOf<QVProjectEvent>().size(), 2u);
    ASSERT_TRUE(saved->addProject(b));  // already last: nothing
    ASSERT_TRUE(saved->addProject(a));  // moved to the end, no event
    EXPECT_EQ(eventsOf<QVProjectEvent>().size(), 2u);
    // These vectors hold shared pointers, so the comparison is by object identity and by order,
    // not by content.
    EXPECT_EQ(saved->projects(), (std::vector{b, a}));
    auto stranger = editedProject("c.jpg");
    ASSERT_TRUE(saved->removeProject(stranger));  // posted even when not listed
    ASSERT_EQ(eventsOf<QVProjectEvent>().size(), 3u);
    EXPECT_EQ(eventsOf<QVProjectEvent>().back()->type(), QVProjectEvent::Removed);
    // The second list is read from the store through the same manager, and it must yield the very
    // same project objects, not equal copies.
    EXPECT_EQ(QVSavedProjects::make(manager, bus)->projects(), (std::vector{b, a}));  // read back in order
}

// Covers who may delete a project's files: a list that drops a project removes them only when no
// other list holds it. Project 0 is kept by the active slot, project 1 by the saved list, and the
// others have the unsaved list alone.
TEST_F(QVProjectCollectionsTest, TheUnsavedListKeepsItsCapacityAndOthersKeepTheirProjects) {
    auto settings = std::make_shared<QVSessionsSettings>();
    auto unsaved = QVUnsavedProjects::make(manager, settings);
    auto active = QVActiveProject::make(manager);
    auto saved = QVSavedProjects::make(manager, bus);
    std::vector<std::shared_ptr<QVProject>> projects;
    for (int i = 0; i < 11; ++i) projects.push_back(editedProject(std::to_string(i) + ".jpg"));
    ASSERT_TRUE(active->setActiveProject(projects[0]));
    ASSERT_TRUE(saved->addProject(projects[1]));
    // The default capacity is 10, so projects 0 to 9 fill the list exactly and the push after this
    // loop is the first to overflow.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(unsaved->pushProject(projects[i]));
    ASSERT_TRUE(unsaved->pushProject(projects[10]));  // drops 0, which the active list still holds
    EXPECT_EQ(unsaved->projects().size(), 10u);
    EXPECT_TRUE(exists(*projects[0]));
    settings->setUnsavedSessionsCapacity(3);  // drops 1 to 7: 1 is saved, the rest go
    EXPECT_EQ(unsaved->projects(), (std::vector{projects[8], projects[9], projects[10]}));
    EXPECT_TRUE(exists(*projects[1]));
    for (int i = 2; i < 8; ++i) EXPECT_FALSE(exists(*projects[i])) << i;
    settings->setUnsavedSessionsCapacity(QVSessionsSettings::unlimitedCapacity);
    // Lifting the limit brings nothing back; the three survivors stay as they are.
    EXPECT_EQ(unsaved->projects().size(), 3u);
    // The active project is read back at the next start; changing it deletes the old one.
    EXPECT_EQ(QVActiveProject::make(manager)->activeProject(), projects[0]);
    ASSERT_TRUE(active->setActiveProject(projects[8]));
    // Project 0 had already left the unsaved list, so the active slot was its last holder. Project
    // 8 is still listed as unsaved as well.
    EXPECT_FALSE(exists(*projects[0]));
    EXPECT_TRUE(exists(*projects[8]));
    // A change the store refuses leaves the list as it was.
    pf::Status refused;
    ASSERT_TRUE(storage->transaction(
        [&](QVStorageManager&) {
            // Changing a list from inside a running transaction on the same storage is what
            // provokes the refusal. The outer transaction itself succeeds, so the inner status is
            // carried out through the captured variable.
            refused = unsaved->removeAllProjects();
            return true;
        },
        nullptr));
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(unsaved->projects().size(), 3u);
}

TEST_F(QVProjectCollectionsTest, KeyProjectsFollowTheirProjectsAndAnnounceChanges) {
    auto saved = QVSavedProjects::make(manager, bus);
    auto kept = editedProject("kept.jpg"), gone = editedProject("gone.jpg");
    ASSERT_TRUE(saved->addProject(kept));
    ASSERT_TRUE(saved->addProject(gone));
    auto keyProjects = QVKeyProjects::make(manager, storage, bus);
    // Each call to photo() builds a new asset object, so the later lookups with another
    // photo("kept.jpg") cannot succeed by pointer identity.
    keyProjects->setKeyProject(kept, photo("kept.jpg"));
    keyProjects->setKeyProject(gone, photo("gone.jpg"));
    EXPECT_EQ(eventsOf<QVKeyProjectEvent>().size(), 2u);
    // An asset read back from the store finds the entry by value.
    EXPECT_EQ(keyProjects->keyProjectForAsset(photo("kept.jpg")), kept);
    EXPECT_THROW(keyProjects->setKeyProject(nullptr, photo("x.jpg")), MVInvalidArgumentException);

    // The key project map still has an entry for this project, but that entry does not count as
    // holding it, so the removal deletes the project and leaves the stored map pointing at
    // nothing.
    ASSERT_TRUE(saved->removeProject(gone));  // deleted: no collection holds it
    // Emptied so that the count below covers only what the restarted map posts while it is being
    // made.
    recorder->events.clear();
    // A new manager has no live projects to hand out and must load them from the store, which is
    // why the check below compares identifiers instead of pointers.
    auto restarted = QVKeyProjects::make(std::make_shared<QVProjectsManager>(storage), storage, bus);
    ASSERT_EQ(eventsOf<QVKeyProjectEvent>().size(), 1u);
    EXPECT_EQ(restarted->assetToKeyProject().size(), 1u);
    EXPECT_EQ(restarted->keyProjectForAsset(photo("kept.jpg"))->identifier(), kept->identifier());
    // Removing an asset that has no entry is harmless and posts no event.
    restarted->removeKeyProjectForAsset(photo("nothing.jpg"));
    EXPECT_EQ(eventsOf<QVKeyProjectEvent>().size(), 1u);

    // Entries of the wrong kind in the stored map are skipped, not trusted.
    ASSERT_TRUE(storage->setObject(pf::Value(pf::Dictionary{{pf::Value("not an asset"), kept->identifier()},
                                                            {pf::Value(photo("kept.jpg")), pf::Value(3)}}),
                                   qv_keyForKeyProjects()));
    // One stored entry has a string where the asset belongs, the other a number where the
    // identifier belongs. Keys and values therefore both have to be checked for the map to come
    // out empty.
    EXPECT_TRUE(QVKeyProjects::make(manager, storage, bus)->assetToKeyProject().empty());
}

// Makes an opaque grey image whose first channel averages to value, so a test can tell from
// cv::mean which step is shown. Mind the order: the size takes width then height, the matrix rows
// then columns, so flat(90, 4, 3) is 4 wide and 3 high.
std::shared_ptr<MVTexture> flat(int value, int cols, int rows) {
    auto texture = MVTexture::textureWithSize(cv::Size2d(cols, rows), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), true);
    texture->load(cv::Mat(rows, cols, CV_8UC4, cv::Scalar(value, value, value, 255)));
    return texture;
}

TEST_F(QVProjectCollectionsTest, ASessionRecordsEachEditBeforeItShowsIt) {
    auto saved = QVSavedProjects::make(manager, bus);
    auto unsaved = QVUnsavedProjects::make(manager, std::make_shared<QVSessionsSettings>());
    auto keyProjects = QVKeyProjects::make(manager, storage, bus);
    auto source = photo("open.jpg");
    auto project = QVProject::initWithSourceAsset(source);
    auto unedited = flat(10, 8, 6);
    // The clone keeps the two textures apart. An edit of the same size is copied into the shown
    // texture, so a shared one would change the unedited image too.
    auto session = QVSession::initWithProject(project, unedited, unedited->clone(), pf::Dictionary{{"Orientation", 1}},
                                              saved, unsaved, keyProjects);
    auto shown = session->mainScreenTexture();
    ASSERT_TRUE(session->undoEdit());  // nothing to undo
    EXPECT_EQ(session->mainScreenTexture(), shown);

    // A failed push: the folder cannot be made. Nothing changes on screen, in the lists or the map.
    std::ofstream(pf::AppFolders::documentsDirectory() / "Sessions") << "in the way";
    // A plain file now occupies the name Sessions, so the folder for the steps cannot be created
    // and the push has to fail before it touches anything else.
    EXPECT_FALSE(session->pushEdit(flat(50, 8, 6), "Tone").ok());
    EXPECT_FALSE(session->canRestoreEditedImage());
    EXPECT_EQ(session->mainScreenTexture(), shown);
    // The pointer check alone would miss a partial failure, because a same-size edit is written
    // into this very texture; the pixels must still be the original 10.
    EXPECT_NEAR(cv::mean(shown->image())[0], 10, 0.5);
    EXPECT_TRUE(eventsOf<QVKeyProjectEvent>().empty());
    EXPECT_TRUE(unsaved->projects().empty());
    // Clears the way so that the following pushes can create the folder.
    fs::remove(pf::AppFolders::documentsDirectory() / "Sessions");

    // The same size is copied into the shown texture; a crop replaces it.
    ASSERT_TRUE(session->pushEdit(flat(50, 8, 6), "Tone"));
    EXPECT_EQ(session->mainScreenTexture(), shown);
    EXPECT_NEAR(cv::mean(shown->image())[0], 50, 0.5);
    // The first successful push makes the project the key project of its source and files it as
    // unsaved. Later pushes to the same session do not announce it again, as the same count after
    // the crop shows.
    EXPECT_EQ(eventsOf<QVKeyProjectEvent>().size(), 1u);
    EXPECT_EQ(keyProjects->keyProjectForAsset(source), project);
    EXPECT_EQ(unsaved->projects(), std::vector{project});
    ASSERT_TRUE(session->pushEdit(flat(90, 4, 3), "Crop"));
    EXPECT_NE(session->mainScreenTexture(), shown);
    // Two pushes give three steps, since the unedited image is recorded as step 0 ahead of the
    // first edit.
    EXPECT_EQ(project->editingSteps(), 3u);
    EXPECT_EQ(eventsOf<QVKeyProjectEvent>().size(), 1u);
    // Each step records its own size.
    const int widths[] = {8, 8, 4};
    // Step 0 is the unedited image and step 1 the tone edit, both 8 wide; step 2 is the crop, 4
    // wide. The orientation given when the session was made is carried into each of them.
    for (std::size_t i = 0; i < 3; ++i) {
        auto item = project->undoStack()->itemAtIndex(i, {});
        EXPECT_EQ(item->get("Metadata")["PixelWidth"], pf::Value(widths[i])) << i;
        EXPECT_EQ(item->get("Metadata")["Orientation"], pf::Value(1)) << i;
    }
    EXPECT_EQ(session->metadata()["PixelHeight"], pf::Value(3));

    // Undo and redo show the steps; a failed read keeps what is shown.
    ASSERT_TRUE(session->undoEdit());
    // Steps are read back from JPEG files, which are lossy, hence a tolerance of 2 where textures
    // copied directly were held to 0.5.
    EXPECT_NEAR(cv::mean(session->mainScreenTexture()->image())[0], 50, 2);
    // The session now stands on step 1, so deleting the image of step 0 makes the next undo fail
    // while reading.
    fs::remove(fs::path(*project->sessionPath()->path()) / "0_Texture.jpg");
    auto before = session->mainScreenTexture();
    EXPECT_FALSE(session->undoEdit().ok());
    EXPECT_EQ(session->mainScreenTexture(), before);
    // The current step counts from one: 2 is the tone edit at index 1. The failed undo must not
    // move it, or the redo below would land on the wrong step.
    EXPECT_EQ(project->currentEditingStep(), 2u);
    ASSERT_TRUE(session->redoEdit());

    // Reopened as an edited project it shows its current step; its lost first step is dropped, and
    // the next one stands for the unedited image.
    auto reopened = QVSession::sessionWithEditedProject(project, saved, unsaved, keyProjects);
    ASSERT_TRUE(reopened.ok()) << reopened.error().debugDescription();
    EXPECT_EQ(project->editingSteps(), 2u);
    // Of the greys 10, 50 and 90 the first is lost, leaving 50 as the unedited image and 90 as the
    // current step.
    EXPECT_NEAR(cv::mean((*reopened)->mainScreenTexture()->image())[0], 90, 2);
    EXPECT_NEAR(cv::mean((*reopened)->uneditedTexture()->image())[0], 50, 2);
    ASSERT_TRUE(saved->addProject(project));
    // This older session shares the project object and the saved list with the reopened one, so it
    // sees the new filing. The project's earlier entry in the unsaved list stays, and neither list
    // gains a duplicate.
    ASSERT_TRUE(session->pushEdit(flat(70, 4, 3), "Again"));  // filed in the saved list now
    EXPECT_EQ(unsaved->projects(), std::vector{project});
    EXPECT_EQ(saved->projects(), std::vector{project});
}

// Follows an asset collection's "assets" from its change reports alone, as the photo browser does.
struct ProjectListMirror {
    pf::Array assets;
    std::vector<pf::KeyValueChange::Kind> kinds;
    // Declared last so that it is destroyed first, while the members its callback writes to still
    // exist.
    pf::Observation observation;

    explicit ProjectListMirror(const std::shared_ptr<pf::Object>& list) {
        // The starting content is taken before observing, because the reports describe only
        // differences. The cast to a reference throws if the object is not an asset collection.
        assets = dynamic_cast<const QVAssetCollection&>(*list).assets();
        // The callback captures this, so a mirror must stay where it was constructed; a copy would
        // go on reporting into the original.
        observation = list->observe("assets", pf::ObservingOptions::New, [this](const pf::KeyValueChange& change) {
            kinds.push_back(change.kind);
            // A report without an array of new values, as a removal may be, is treated as having
            // none.
            const pf::Array values = change.newValue.isArray() ? change.newValue.array() : pf::Array{};
            switch (change.kind) {
                case pf::KeyValueChange::Kind::Setting: assets = values; break;
                case pf::KeyValueChange::Kind::Removal: {
                    // Removal indexes refer to the list before the change, so they are erased from
                    // the highest down. Taking 0 and 2 out of x, y, z, w erases z, then x, and
                    // leaves y, w; going upwards, the second erase would hit w instead.
                    const auto all = change.indexes.indexes();
                    for (auto it = all.rbegin(); it != all.rend(); ++it)
                        assets.erase(assets.begin() + static_cast<std::ptrdiff_t>(*it));
                    break;
                }
                case pf::KeyValueChange::Kind::Insertion: {
                    // Insertion indexes refer to the finished list, so they are applied in
                    // ascending order with the k-th value at the k-th index. Putting p and q at 0
                    // and 2 into x, y gives p, x, y and then p, x, q, y.
                    std::size_t k = 0;
                    for (std::size_t at : change.indexes)
                        assets.insert(assets.begin() + static_cast<std::ptrdiff_t>(at), values.at(k++));
                    break;
                }
                case pf::KeyValueChange::Kind::Replacement: {
                    std::size_t k = 0;
                    for (std::size_t at : change.indexes) assets.at(at) = values.at(k++);
                    break;
                }
            }
        });
    }
    // Reduces the mirror to plain addresses so it can be compared with projectObjects(). The
    // pointers are borrowed from assets and are good only while it holds them.
    std::vector<const pf::Object*> objects() const {
        std::vector<const pf::Object*> out;
        for (const pf::Value& value : assets) out.push_back(value.asObject().get());
        return out;
    }
};

std::vector<const pf::Object*> projectObjects(const std::vector<std::shared_ptr<QVProject>>& projects) {
    std::vector<const pf::Object*> out;
    for (const auto& project : projects) out.push_back(project.get());
    return out;
}

TEST_F(QVProjectCollectionsTest, TheListsAreAssetCollectionsThatReportEachChangeByIndex) {
    using Kind = pf::KeyValueChange::Kind;
    auto settings = std::make_shared<QVSessionsSettings>();
    auto saved = QVSavedProjects::make(manager, bus);
    auto unsaved = QVUnsavedProjects::make(manager, settings);
    for (const QVAssetCollection* list :
         {static_cast<const QVAssetCollection*>(saved.get()), static_cast<const QVAssetCollection*>(unsaved.get())}) {
        EXPECT_TRUE(list->subcollections().empty());
        EXPECT_EQ(list->collectionIdentifier().string(), list->name());  // the strings table has no texts for these keys
    }
    EXPECT_EQ(saved->collectionIdentifier().string(), "Saved Sessions");
    EXPECT_EQ(unsaved->collectionIdentifier().string(), "Unsaved Sessions");

    // Both lists are still empty here, so whatever the mirrors show later came to them through
    // reports.
    ProjectListMirror savedMirror(saved), unsavedMirror(unsaved);
    auto a = editedProject("a.jpg"), b = editedProject("b.jpg"), c = editedProject("c.jpg");
    ASSERT_TRUE(saved->addProject(a));
    ASSERT_TRUE(saved->addProject(b));
    ASSERT_TRUE(saved->addProject(a));  // moved to the end: out at 0, in at 1
    ASSERT_TRUE(saved->removeProject(b));
    EXPECT_EQ(savedMirror.objects(), projectObjects(saved->projects()));
    // In order: a in, b in, a out and in again for the move, b out. A move is thus reported as two
    // changes, not as a replacement.
    EXPECT_EQ(savedMirror.kinds, (std::vector<Kind>{Kind::Insertion, Kind::Insertion, Kind::Removal, Kind::Insertion,
                                                    Kind::Removal}));

    settings->setUnsavedSessionsCapacity(2);
    unsavedMirror.kinds.clear();
    // The contents run a, then a b, then b c, then c a. The oldest leaves before the new one
    // enters, so each push over the limit reports a removal and then an insertion.
    for (const auto& project : {a, b, c, a}) ASSERT_TRUE(unsaved->pushProject(project));  // c trims a; a trims b
    ASSERT_TRUE(unsaved->pushProject(a));  // already last: no report
    EXPECT_EQ(unsaved->projects(), (std::vector{c, a}));
    EXPECT_EQ(unsavedMirror.objects(), projectObjects(unsaved->projects()));
    EXPECT_EQ(unsavedMirror.kinds, (std::vector<Kind>{Kind::Insertion, Kind::Insertion, Kind::Removal,
                                                      Kind::Insertion, Kind::Removal, Kind::Insertion}));
    ASSERT_TRUE(unsaved->removeAllProjects());
    EXPECT_TRUE(unsavedMirror.assets.empty());

    // A change the store refuses tells nobody: the list and what observers saw stay as they were.
    const std::size_t reports = savedMirror.kinds.size();
    pf::Status refused;
    ASSERT_TRUE(storage->transaction(
        [&](QVStorageManager&) {
            refused = saved->addProject(c);
            return true;
        },
        nullptr));
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(savedMirror.kinds.size(), reports);
    EXPECT_EQ(savedMirror.objects(), projectObjects(saved->projects()));
}

// Settings that cannot be read give the defaults (a capacity of 10), but nobody chose that
// capacity: a full unsaved list kept under "Unlimited" loses nothing at start nor when pushed to,
// until the user sets a capacity, which trims at once.
TEST_F(QVProjectCollectionsTest, AFallbackCapacityNeverTrimsTheUnsavedList) {
    const std::string key = qv_keyForQuarvelSettings();
    std::vector<std::shared_ptr<QVProject>> projects;
    {
        auto settings = QVSettings::settingsWithStorageManager(storage, key);
        // Without this the default limit of 10 would trim the list long before it reached 15.
        settings->sessionsSettings()->setUnsavedSessionsCapacity(QVSessionsSettings::unlimitedCapacity);
        auto unsaved = QVUnsavedProjects::make(manager, settings->sessionsSettings());
        for (int i = 0; i < 15; ++i) {
            projects.push_back(editedProject(std::to_string(i) + ".jpg"));
            ASSERT_TRUE(unsaved->pushProject(projects.back()));
        }
        ASSERT_EQ(unsaved->projects().size(), 15u);
    }
    damageStoredSettings();
    // Makes sure the cut value really is unreadable; if half of it still decoded, the rest of the
    // test would prove nothing.
    ASSERT_FALSE(storage->objectForKeyWithError(key).ok());
    auto fallback = QVSettings::settingsWithStorageManager(storage, key);
    EXPECT_EQ(fallback->sessionsSettings()->unsavedSessionsCapacity(), 10u);
    EXPECT_TRUE(fallback->sessionsSettings()->isFallback());

    auto unsaved = QVUnsavedProjects::make(manager, fallback->sessionsSettings());
    EXPECT_EQ(unsaved->projects(), projects);
    auto another = editedProject("15.jpg");
    // The fallback capacity is 10 and the list already holds 15, yet the push only adds.
    ASSERT_TRUE(unsaved->pushProject(another));
    EXPECT_EQ(unsaved->projects().size(), 16u);
    for (const auto& project : projects) EXPECT_TRUE(exists(*project)) << project->identifier();
    // A list read back under a capacity that was chosen is not cut down by a push either: the
    // oldest goes only so that the list does not grow.
    auto chosen = std::make_shared<QVSessionsSettings>();
    // Settings made directly, not read from a damaged store, count as chosen even at the default
    // of 10. Reading 16 projects under them still drops nothing.
    auto rereadUnsaved = QVUnsavedProjects::make(manager, chosen);
    EXPECT_EQ(rereadUnsaved->projects().size(), 16u);
    // The list would grow to 17, so only the oldest, project 0, goes; it is not cut down to 10.
    ASSERT_TRUE(rereadUnsaved->pushProject(editedProject("16.jpg")));
    EXPECT_EQ(rereadUnsaved->projects().size(), 16u);
    EXPECT_FALSE(exists(*projects[0]));
    EXPECT_TRUE(exists(*projects[1]));

    // The user's own choice trims.
    chosen->setUnsavedSessionsCapacity(12);
    // The list holds 1 to 16 at this point, so a limit of 12 removes the four oldest, 1 to 4.
    EXPECT_EQ(rereadUnsaved->projects().size(), 12u);
    for (int i = 1; i < 5; ++i) EXPECT_FALSE(exists(*projects[i])) << i;
    for (int i = 5; i < 15; ++i) EXPECT_TRUE(exists(*projects[i])) << i;
}

// The launch after the damage reads the stand-in defaults and the user changes another setting,
// which writes the whole tree back; the launch after that must still know the capacity for a
// stand-in. Each launch is a process of its own, over the one store on disk.
TEST_F(QVProjectCollectionsTest, AStandInCapacityWrittenBackWithAnotherSettingTrimsNothingLater) {
    const std::string key = qv_keyForQuarvelSettings();
    std::vector<std::shared_ptr<QVProject>> projects;
    {
        auto settings = QVSettings::settingsWithStorageManager(storage, key);
        settings->sessionsSettings()->setUnsavedSessionsCapacity(QVSessionsSettings::unlimitedCapacity);
        auto unsaved = QVUnsavedProjects::make(manager, settings->sessionsSettings());
        for (int i = 0; i < 15; ++i) {
            projects.push_back(editedProject(std::to_string(i) + ".jpg"));
            ASSERT_TRUE(unsaved->pushProject(projects.back()));
        }
    }
    damageStoredSettings();
    auto another = editedProject("15.jpg");  // made here: the other process draws nothing
    // The parent lets go of its manager and storage before forking, because an SQLite connection
    // must not be carried across a fork. The child opens the database through a connection manager
    // of its own.
    manager.reset();
    storage.reset();

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child reports by exit code, since a failed assertion there would never reach the
    // parent's test result: 2 means the store did not open, 3 that the settings were not marked as
    // a fallback, 4 that the list was cut on reading. It leaves through _exit, so no destructors,
    // fixture teardown or copied output buffers run in it.
    if (pid == 0) {
        QVSQLiteConnectionManager own;
        auto store = QVSQLiteStorageManager::storageWithDatabase(
            (pf::AppFolders::documentsDirectory() / "Quarvel.db").string(), own);
        if (!store) ::_exit(2);
        auto settings = QVSettings::settingsWithStorageManager(*store, key);
        if (!settings->sessionsSettings()->isFallback()) ::_exit(3);
        auto unsaved =
            QVUnsavedProjects::make(std::make_shared<QVProjectsManager>(*store), settings->sessionsSettings());
        if (unsaved->projects().size() != 15) ::_exit(4);
        // Has to reach the disk during the call, as nothing is flushed or destroyed afterwards.
        // The parent checks below that it did.
        settings->cameraSettings()->setSaveLocation(false);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The exit code means something only if the child ended normally, so a death by signal is
    // ruled out first.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    ASSERT_EQ(WEXITSTATUS(status), 0);

    storage = *QVSQLiteStorageManager::storageWithDatabase(
        (pf::AppFolders::documentsDirectory() / "Quarvel.db").string(), connections, center);
    manager = std::make_shared<QVProjectsManager>(storage);
    auto settings = QVSettings::settingsWithStorageManager(storage, key);
    EXPECT_FALSE(settings->cameraSettings()->saveLocation());  // the other change was stored
    EXPECT_EQ(settings->sessionsSettings()->unsavedSessionsCapacity(), 10u);
    // The number 10 is now stored like a real setting, so the mark has to be stored with it;
    // otherwise this launch would take it for the user's choice.
    EXPECT_TRUE(settings->sessionsSettings()->isFallback());
    auto unsaved = QVUnsavedProjects::make(manager, settings->sessionsSettings());
    ASSERT_EQ(unsaved->projects().size(), 15u);
    ASSERT_TRUE(unsaved->pushProject(another));
    // A chosen capacity of 10 would have dropped the oldest project and kept the list at 15.
    // Growing to 16 shows that the fallback mark still governs the push.
    EXPECT_EQ(unsaved->projects().size(), 16u);
    for (const auto& project : projects) EXPECT_TRUE(exists(*project)) << project->identifier();
}

}  // namespace
