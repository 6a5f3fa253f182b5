#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/settings/QVSessionsSettings.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "app/storage/database/QVStorageKeys.h"
#include "app/storage/database/QVStorageModule.h"
#include "app/storage/playback/QVPlaybackFolderCleanup.h"
#include "app/storage/projects/QVKeyProjects.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVProjectsManager.h"
#include "app/storage/projects/QVSavedProjects.h"
#include "app/storage/projects/QVSession.h"
#include "app/storage/projects/QVSessionMemorySteps.h"
#include "app/storage/projects/QVUnsavedProjects.h"
#include "app/storage/undo/QVFeatureUndoBehavior.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Uuid.h"
#include "platform/runtime/Injector.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/support/TestSupport.h"

extern char** environ;

namespace {
namespace edit_durability_tests {

namespace fs = std::filesystem;

// Every file under the folder, by its path relative to it.
std::set<std::string> filesUnder(const fs::path& folder) {
    std::set<std::string> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error)) files.insert(fs::relative(it->path(), folder).string());
    return files;
}

std::shared_ptr<MVTexture> noiseTexture(int side, unsigned seed) {
    cv::Mat pixels(side, side, CV_8UC4);
    cv::RNG rng(seed);
    rng.fill(pixels, cv::RNG::UNIFORM, 0, 256);
    pixels.forEach<cv::Vec4b>([](cv::Vec4b& p, const int*) { p[3] = 255; });
    auto texture = MVTexture::textureWithSize(cv::Size2d(side, side), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), true);
    texture->load(pixels);
    return texture;
}

// The application log's lines, from the first use on.
class Log : public MVLoggerTarget {
public:
    void outputString(const std::string& line) override {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    }
    // Whether one line holds every text.
    bool contains(std::initializer_list<std::string_view> texts) {
        std::lock_guard lock(mutex);
        for (const auto& line : lines)
            if (std::all_of(texts.begin(), texts.end(),
                            [&](std::string_view text) { return line.find(text) != std::string::npos; }))
                return true;
        return false;
    }
    // The lines that hold the text, one a line (for failure messages).
    std::string linesWith(std::string_view text) {
        std::lock_guard lock(mutex);
        std::string found;
        for (const auto& line : lines)
            if (line.find(text) != std::string::npos) found += line + "\n";
        return found;
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

Log& appLog() {
    static const auto target = [] {
        auto made = std::make_shared<Log>();
        MVLogger::sharedLogger().registerTarget(made);
        return made;
    }();
    return *target;
}

// The store, the projects and their lists of one process, over the Documents folder in force.
struct Store {
    explicit Store(bool sweep = false) {
        storage = *QVSQLiteStorageManager::storageWithDatabase(QVStorageModule::mainStorageDatabase(), connections,
                                                              pf::NotificationCenter::make());
        manager = std::make_shared<QVProjectsManager>(storage);
        if (sweep) swept = manager->sweepSessionFolders();
        saved = QVSavedProjects::make(manager, std::make_shared<QVEventBus>());
        unsaved = QVUnsavedProjects::make(manager, std::make_shared<QVSessionsSettings>());
        keys = QVKeyProjects::make(manager, storage);
    }
    std::shared_ptr<QVSession> sessionFor(std::shared_ptr<QVProject> project, int side) {
        auto unedited = noiseTexture(side, 7);
        return QVSession::initWithProject(std::move(project), unedited, unedited->clone(), pf::Value(), saved,
                                          unsaved, keys);
    }
    std::vector<std::shared_ptr<QVProject>> allProjects() {
        auto all = unsaved->projects();
        for (const auto& project : saved->projects())
            if (std::find(all.begin(), all.end(), project) == all.end()) all.push_back(project);
        return all;
    }

    QVSQLiteConnectionManager connections;
    std::shared_ptr<QVSQLiteStorageManager> storage;
    std::shared_ptr<QVProjectsManager> manager;
    QVProjectsManager::SweepSummary swept;
    std::shared_ptr<QVSavedProjects> saved;
    std::shared_ptr<QVUnsavedProjects> unsaved;
    std::shared_ptr<QVKeyProjects> keys;
};

std::shared_ptr<QVFileAsset> photo(const std::string& name) {
    return QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPrefixPathType(QVFilePath::Bundle, name));
}

// The files a project's record names, each of which must exist.
void expectStepsOnDisk(const QVProject& project) {
    ASSERT_TRUE(project.undoStack());
    const fs::path folder = *project.sessionPath()->path();
    for (const auto& item : project.undoStack()->stack())
        for (const auto& [_, file] : item->imageNameToFileName())
            EXPECT_TRUE(fs::exists(folder / file.string())) << project.identifier() << ": " << file.string();
}

class QVEditDurabilityTest : public gputest::GPUTest3 {
protected:
    void SetUp() override {
        GPUTest3::SetUp();
        pf::AppFolders::setRootOverride(root.path());
    }
    void TearDown() override {
        pf::AppFolders::setRootOverride(std::nullopt);
        GPUTest3::TearDown();
    }
    fs::path sessions() const { return root.path() / "Documents" / "Sessions"; }

    // A project of an unedited step and three edits, moved back one: one step to redo.
    std::shared_ptr<QVSession> editedSession(Store& store) {
        auto session = store.sessionFor(QVProject::initWithSourceAsset(photo("a.jpg")), 16);
        for (unsigned i = 1; i <= 3; ++i) EXPECT_TRUE(session->pushEdit(noiseTexture(16, i), "Edit"));
        EXPECT_TRUE(session->undoEdit());
        EXPECT_EQ(session->project()->editingSteps(), 4u);
        EXPECT_EQ(session->project()->currentEditingStep(), 3u);
        return session;
    }

    // After a failed push: the session, its files and the stored record are as before it.
    void expectUnchanged(const std::shared_ptr<QVSession>& session, const std::set<std::string>& files,
                         const cv::Mat& shown, const cv::Mat& toRedo) {
        const auto& project = session->project();
        EXPECT_EQ(project->editingSteps(), 4u);
        EXPECT_EQ(project->currentEditingStep(), 3u);
        EXPECT_TRUE(project->canRedo());
        EXPECT_EQ(filesUnder(sessions()), files);
        EXPECT_EQ(cv::norm(session->mainScreenTexture()->image(), shown, cv::NORM_INF), 0);
        Store fresh;
        auto reread = fresh.manager->projectForIdentifier(project->identifier());
        ASSERT_TRUE(reread);
        EXPECT_EQ(reread->editingSteps(), 4u);
        EXPECT_EQ(reread->currentEditingStep(), 3u);
        expectStepsOnDisk(*reread);
        auto redone = reread->redoEdit();
        ASSERT_TRUE(redone.ok());
        EXPECT_EQ(cv::norm((*redone)->image(), toRedo, cv::NORM_INF), 0);
    }
    // The image of each step as read back from its file.
    static std::vector<cv::Mat> stepImages(const QVProject& project) {
        std::vector<cv::Mat> images;
        for (std::size_t i = 0; i < project.editingSteps(); ++i) {
            auto image = project.imageOfEditingStepAtIndex(i);
            EXPECT_TRUE(image.ok());
            images.push_back(image.ok() ? (*image)->image() : cv::Mat());
        }
        return images;
    }

    qvtest::TemporaryDirectory root;
};

// Holds the store's write lock from another process until the returned closer runs.
struct ForeignWriteLock {
    explicit ForeignWriteLock(const std::string& database) {
        EXPECT_EQ(::pipe(ready), 0);
        EXPECT_EQ(::pipe(release), 0);
        std::fflush(nullptr);
        pid = ::fork();
        if (pid == 0) {
            // No GL here: only SQLite, on its own connection.
            sqlite3* db = nullptr;
            if (sqlite3_open(database.c_str(), &db) != SQLITE_OK) ::_exit(2);
            if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) ::_exit(3);
            (void)!::write(ready[1], "r", 1);
            char byte;
            (void)!::read(release[0], &byte, 1);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            ::_exit(0);
        }
        char byte = 0;
        held = ::read(ready[0], &byte, 1) == 1;
    }
    ~ForeignWriteLock() {
        (void)!::write(release[1], "x", 1);
        int status = 0;
        ::waitpid(pid, &status, 0);
        for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
    }
    int ready[2]{-1, -1}, release[2]{-1, -1};
    pid_t pid = -1;
    bool held = false;
};

TEST_F(QVEditDurabilityTest, APushWhileAnotherProcessHoldsTheStoreFailsAndKeepsHistoryAndFiles) {
    Store store;
    auto session = editedSession(store);
    const auto files = filesUnder(sessions());
    const cv::Mat shown = session->mainScreenTexture()->image();
    const cv::Mat toRedo = stepImages(*session->project())[3];
    {
        ForeignWriteLock lock(QVStorageModule::mainStorageDatabase());
        ASSERT_TRUE(lock.held);
        auto pushed = session->pushEdit(noiseTexture(16, 9), "Edit");
        ASSERT_FALSE(pushed.ok());  // the record could not be stored: no success
        auto undone = session->undoEdit();
        EXPECT_FALSE(undone.ok());  // nor for a move the record does not keep
    }
    expectUnchanged(session, files, shown, toRedo);
    // Once the store is free the same push goes through and drops the step it replaced.
    ASSERT_TRUE(session->pushEdit(noiseTexture(16, 9), "Edit"));
    EXPECT_EQ(session->project()->editingSteps(), 4u);
    EXPECT_EQ(filesUnder(sessions()).size(), files.size());
    Store fresh;
    auto reread = fresh.manager->projectForIdentifier(session->project()->identifier());
    ASSERT_TRUE(reread);
    EXPECT_FALSE(reread->canRedo());
    expectStepsOnDisk(*reread);
}

// A file-size limit stands for a full disk: the step's file or the record's write fails.
TEST_F(QVEditDurabilityTest, APushOnAFullDiskFailsAndKeepsHistoryAndFiles) {
    struct Case {
        const char* name;
        rlim_t limit;
        int side;
    };
    // A JPEG of 256 noisy pixels a side cannot be written in 4 KB; one of 16 a side can, but no
    // frame of the store's journal can.
    const Case cases[] = {{"the step's file", 4096, 256}, {"the record", 4096, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The last case's history folders are removed in the background: those removals end first.
        QVPlaybackFolderCleanup::shared()->drain();
        fs::remove_all(root.path() / "Documents");
        fs::create_directories(root.path() / "Documents");
        Store store;
        auto session = editedSession(store);
        const auto files = filesUnder(sessions());
        const cv::Mat shown = session->mainScreenTexture()->image();
        const cv::Mat toRedo = stepImages(*session->project())[3];
        auto texture = noiseTexture(c.side, 11);
        rlimit previous{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
        auto* const handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = previous;
        limited.rlim_cur = c.limit;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        auto pushed = session->pushEdit(texture, "Edit");
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &previous), 0);
        std::signal(SIGXFSZ, handler);
        EXPECT_FALSE(pushed.ok());
        // No hidden temporary of the failed write stays behind either.
        expectUnchanged(session, files, shown, toRedo);
    }
}

// Edits the disk refused are kept in memory: undo and redo walk them and stop at the photo as it
// was when the disk stopped taking steps; nothing on disk changes. The next edit the disk takes is
// stored after the last stored step, as usual, and the history is the stored one again.
TEST_F(QVEditDurabilityTest, EditsTheDiskRefusedAreKeptInMemoryUntilTheDiskTakesOneAgain) {
    Store store;
    auto session = editedSession(store);
    const auto files = filesUnder(sessions());
    const cv::Mat stored = session->mainScreenTexture()->image();
    const cv::Mat toRedo = stepImages(*session->project())[3];
    auto first = noiseTexture(16, 21), second = noiseTexture(16, 22);
    ASSERT_TRUE(session->keepEditInMemory(first, "First"));
    ASSERT_TRUE(session->keepEditInMemory(second, "Second"));
    EXPECT_TRUE(session->keepsEditsInMemory());
    EXPECT_FALSE(session->canRedo()) << "the stored step ahead is not reachable from memory";
    const auto shown = [&] { return session->mainScreenTexture()->image(); };
    EXPECT_EQ(cv::norm(shown(), second->image(), cv::NORM_INF), 0);
    // The step kept is a copy: drawing into the texture given does not change it.
    second->load(noiseTexture(16, 99)->image());
    ASSERT_TRUE(session->undoEdit());
    EXPECT_EQ(cv::norm(shown(), first->image(), cv::NORM_INF), 0);
    ASSERT_TRUE(session->undoEdit());
    EXPECT_EQ(cv::norm(shown(), stored, cv::NORM_INF), 0);
    EXPECT_FALSE(session->canUndo()) << "undo goes back no further than memory holds";
    ASSERT_TRUE(session->redoEdit());
    ASSERT_TRUE(session->redoEdit());
    EXPECT_EQ(cv::norm(shown(), noiseTexture(16, 22)->image(), cv::NORM_INF), 0);
    auto target = noiseTexture(16, 5);
    ASSERT_TRUE(session->restoreEditedImageToTarget(target));
    EXPECT_EQ(cv::norm(target->image(), noiseTexture(16, 22)->image(), cv::NORM_INF), 0);
    // Nothing reached the disk or the record.
    expectUnchanged(session, files, shown(), toRedo);

    // The disk takes the next edit: it is stored after the last stored step.
    auto third = noiseTexture(16, 23);
    ASSERT_TRUE(session->pushEdit(third, "Third"));
    EXPECT_FALSE(session->keepsEditsInMemory());
    EXPECT_EQ(session->project()->editingSteps(), 4u) << "the step ahead was replaced";
    EXPECT_EQ(session->project()->currentEditingStep(), 4u);
    ASSERT_TRUE(session->undoEdit());
    EXPECT_EQ(cv::norm(shown(), stored, cv::NORM_INF), 0) << "undo walks the stored history";
}

// Past the memory bound the oldest in-memory steps go first; the current step and the one before
// it always stay, and undo then goes back no further.
TEST_F(QVEditDurabilityTest, TheOldestInMemoryStepsGoPastTheBound) {
    const auto bytes = QVSessionMemorySteps::bytesOf(*noiseTexture(16, 1));
    QVSessionMemorySteps steps(noiseTexture(16, 1), bytes * 3);
    for (unsigned i = 2; i <= 5; ++i) steps.push(noiseTexture(16, i), "Edit");
    EXPECT_EQ(steps.count(), 3u);
    EXPECT_EQ(steps.droppedSteps(), 2u);
    EXPECT_LE(steps.bytesHeld(), bytes * 3);
    EXPECT_EQ(cv::norm(steps.current()->image(), noiseTexture(16, 5)->image(), cv::NORM_INF), 0);
    ASSERT_TRUE(steps.undo());
    ASSERT_TRUE(steps.undo());
    EXPECT_FALSE(steps.canUndo());
    EXPECT_EQ(cv::norm(steps.current()->image(), noiseTexture(16, 3)->image(), cv::NORM_INF), 0)
        << "the oldest kept step is the third photo";
    // A bound smaller than two steps still keeps the current step and the one before it.
    QVSessionMemorySteps tight(noiseTexture(16, 1), bytes);
    for (unsigned i = 2; i <= 4; ++i) tight.push(noiseTexture(16, i), "Edit");
    EXPECT_EQ(tight.count(), 2u);
    EXPECT_TRUE(tight.canUndo());
    // A push after undo drops the steps ahead, as a stored history does.
    ASSERT_TRUE(tight.undo());
    tight.push(noiseTexture(16, 9), "Other");
    EXPECT_FALSE(tight.canRedo());
    EXPECT_EQ(cv::norm(tight.current()->image(), noiseTexture(16, 9)->image(), cv::NORM_INF), 0);
}

TEST_F(QVEditDurabilityTest, AFirstEditThatCannotBeStoredLeavesNoProjectBehind) {
    Store store;
    auto session = store.sessionFor(QVProject::initWithSourceAsset(photo("a.jpg")), 16);
    const cv::Mat shown = session->mainScreenTexture()->image();
    {
        ForeignWriteLock lock(QVStorageModule::mainStorageDatabase());
        ASSERT_TRUE(lock.held);
        EXPECT_FALSE(session->pushEdit(noiseTexture(16, 3), "Edit").ok());
    }
    EXPECT_FALSE(session->hasEdits());
    EXPECT_TRUE(store.unsaved->projects().empty());
    EXPECT_EQ(cv::norm(session->mainScreenTexture()->image(), shown, cv::NORM_INF), 0);
    EXPECT_TRUE(filesUnder(sessions()).empty());
    EXPECT_TRUE(Store().unsaved->projects().empty());
    // The next try succeeds.
    ASSERT_TRUE(session->pushEdit(noiseTexture(16, 3), "Edit"));
    EXPECT_EQ(Store().unsaved->projects().size(), 1u);
}

// The launch sweep against what a killed process can leave, and against lost files.
TEST_F(QVEditDurabilityTest, TheLaunchSweepRemovesWhatNoRecordNamesAndDropsLostSteps) {
    struct Case {
        const char* name;
        std::vector<std::size_t> lost;  // steps (0 the unedited) whose file is deleted
        std::uint64_t steps, current;   // what the project opens at
        std::size_t shows;              // the step whose image it shows
    };
    // Four steps, the third current (seed 2): the fourth is to redo.
    const Case cases[] = {
        {"nothing lost", {}, 4, 3, 2},
        {"the current step", {2}, 3, 2, 1},
        {"the current and the one before", {1, 2}, 2, 1, 0},
        {"everything up to the current", {0, 1, 2}, 1, 1, 3},
        {"a step to redo", {3}, 3, 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The last case's history folders are removed in the background: those removals end first.
        QVPlaybackFolderCleanup::shared()->drain();
        fs::remove_all(root.path() / "Documents");
        fs::create_directories(root.path() / "Documents");
        std::string identifier;
        fs::path folder;
        std::vector<std::string> stepFiles;
        std::vector<cv::Mat> images;
        {
            Store store;
            auto session = editedSession(store);
            images = stepImages(*session->project());
            identifier = session->project()->identifier();
            folder = *session->project()->sessionPath()->path();
            for (const auto& item : session->project()->undoStack()->stack())
                stepFiles.push_back(item->imageNameToFileName().begin()->second.string());
        }
        for (auto step : c.lost) fs::remove(folder / stepFiles[step]);
        // What a kill leaves: a step written but never recorded, a temporary of an atomic write,
        // and the folder of a project whose record was never stored.
        std::ofstream(folder / "9_Texture.jpg") << "unrecorded";
        std::ofstream(folder / ".3_Texture.jpg.Ab12Cd") << "partial";
        const fs::path orphan = sessions() / pf::Uuid().string();
        fs::create_directories(orphan);
        std::ofstream(orphan / "0_Texture.jpg") << "orphan";
        const fs::path stranger = sessions() / "notes";
        fs::create_directories(stranger);

        Store store(true);
        EXPECT_EQ(store.swept.stepsDropped, c.lost.size());
        EXPECT_EQ(store.swept.foldersRemoved, 1u);
        EXPECT_FALSE(fs::exists(orphan));
        EXPECT_TRUE(fs::exists(stranger));  // not a session folder: not ours to judge
        EXPECT_FALSE(fs::exists(folder / "9_Texture.jpg"));
        EXPECT_FALSE(fs::exists(folder / ".3_Texture.jpg.Ab12Cd"));
        auto project = store.manager->projectForIdentifier(identifier);
        ASSERT_TRUE(project);
        EXPECT_EQ(project->editingSteps(), c.steps);
        EXPECT_EQ(project->currentEditingStep(), c.current);
        expectStepsOnDisk(*project);
        EXPECT_EQ(filesUnder(folder).size(), c.steps);
        auto opened = QVSession::sessionWithEditedProject(project, store.saved, store.unsaved, store.keys);
        ASSERT_TRUE(opened.ok()) << opened.error().debugDescription();
        EXPECT_EQ(cv::norm((*opened)->mainScreenTexture()->image(), images[c.shows], cv::NORM_INF), 0);
        // The mended record is the stored one: the next launch finds nothing more to do.
        Store next(true);
        EXPECT_EQ(next.swept.stepsDropped + next.swept.filesRemoved + next.swept.foldersRemoved, 0u);
        EXPECT_EQ(next.manager->projectForIdentifier(identifier)->editingSteps(), c.steps);
    }
}

TEST_F(QVEditDurabilityTest, TheSweepLeavesTheFolderOfAnUnreadableRecordAlone) {
    std::string identifier;
    {
        Store store;
        identifier = editedSession(store)->project()->identifier();
        ASSERT_TRUE(store.storage->setObject(pf::Value(std::string("damaged")),
                                             qv_keyForProjectWithIdentifier(identifier)));
    }
    const auto files = filesUnder(sessions());
    Store store(true);
    EXPECT_EQ(store.swept.foldersRemoved + store.swept.filesRemoved, 0u);
    EXPECT_EQ(filesUnder(sessions()), files);
}

// A step whose file is there but cannot be read is lost as much as a missing one: the project
// opens at the nearest readable step and stores that, instead of failing at every open.
TEST_F(QVEditDurabilityTest, AnUnreadableStepIsDroppedAndTheProjectOpensAtTheNearestReadableOne) {
    enum Damage { CutShort, Overwritten, Emptied };
    struct Case {
        const char* name;
        std::vector<std::pair<std::size_t, Damage>> damaged;  // steps (0 the unedited) and how
        std::uint64_t steps, current;                         // what the project opens at
        std::size_t shows, unedited;                          // the steps whose images it shows
    };
    // Four steps, the third current (seed 2): the fourth is to redo.
    const Case cases[] = {
        {"the current step cut short", {{2, CutShort}}, 3, 2, 1, 0},
        {"the current step overwritten", {{2, Overwritten}}, 3, 2, 1, 0},
        {"the current and the one before", {{1, Emptied}, {2, CutShort}}, 2, 1, 0, 0},
        {"the unedited step", {{0, Overwritten}}, 3, 2, 2, 1},
        {"everything up to the current", {{0, CutShort}, {1, CutShort}, {2, CutShort}}, 1, 1, 3, 3},
        {"a step to redo, which opening does not read", {{3, CutShort}}, 4, 3, 2, 0},
    };
    appLog();  // listening from here on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The last case's history folders are removed in the background: those removals end first.
        QVPlaybackFolderCleanup::shared()->drain();
        fs::remove_all(root.path() / "Documents");
        fs::create_directories(root.path() / "Documents");
        std::string identifier;
        fs::path folder;
        std::vector<std::string> stepFiles;
        std::vector<cv::Mat> images;
        {
            Store store;
            auto session = editedSession(store);
            images = stepImages(*session->project());
            identifier = session->project()->identifier();
            folder = *session->project()->sessionPath()->path();
            for (const auto& item : session->project()->undoStack()->stack())
                stepFiles.push_back(item->imageNameToFileName().begin()->second.string());
        }
        for (const auto& [step, damage] : c.damaged) {
            const fs::path file = folder / stepFiles[step];
            const auto size = fs::file_size(file);
            ASSERT_GT(size, 64u);
            if (damage == CutShort) fs::resize_file(file, size / 2);
            if (damage == Overwritten) std::ofstream(file, std::ios::binary) << std::string(size, '\x5a');
            if (damage == Emptied) fs::resize_file(file, 0);
        }

        // The next launch: every file is there, so the sweep finds nothing lost.
        Store store(true);
        EXPECT_EQ(store.swept.stepsDropped, 0u);
        auto project = store.manager->projectForIdentifier(identifier);
        ASSERT_TRUE(project);
        auto opened = QVSession::sessionWithEditedProject(project, store.saved, store.unsaved, store.keys);
        ASSERT_TRUE(opened.ok()) << opened.error().debugDescription();
        EXPECT_EQ(project->editingSteps(), c.steps);
        EXPECT_EQ(project->currentEditingStep(), c.current);
        EXPECT_EQ(cv::norm((*opened)->mainScreenTexture()->image(), images[c.shows], cv::NORM_INF), 0);
        EXPECT_EQ(cv::norm((*opened)->uneditedTexture()->image(), images[c.unedited], cv::NORM_INF), 0);
        // Each dropped step is logged with its file and why.
        if (c.steps < 4) {
            for (const auto& [step, _] : c.damaged)
                EXPECT_TRUE(appLog().contains(
                    {"(" + stepFiles[step] + ") of project " + identifier + ": its image cannot be read: ",
                     "could not be loaded: "}))
                    << stepFiles[step] << "\n"
                    << appLog().linesWith(identifier);
        }

        // The mended record is the stored one: the launch after opens it as it is, and its sweep
        // removes the unreadable files no record names any more.
        Store next(true);
        EXPECT_EQ(next.swept.filesRemoved, 4 - c.steps);
        auto reread = next.manager->projectForIdentifier(identifier);
        ASSERT_TRUE(reread);
        EXPECT_EQ(reread->editingSteps(), c.steps);
        EXPECT_EQ(reread->currentEditingStep(), c.current);
        expectStepsOnDisk(*reread);
        EXPECT_TRUE(QVSession::sessionWithEditedProject(reread, next.saved, next.unsaved, next.keys).ok());
    }
}

// The sweep runs at launch, when the projects manager is first asked for, on the main store only.
TEST_F(QVEditDurabilityTest, TheLaunchSweepsTheMainStoreOnly) {
    std::string identifier;
    {
        Store store;
        identifier = editedSession(store)->project()->identifier();
    }
    const fs::path stale = sessions() / identifier / ".1_Texture.jpg.Zz9Yy8";
    const fs::path orphan = sessions() / pf::Uuid().string();
    const fs::path history = root.path() / "Documents" / "FeaturePlayback" / ("999999999-" + pf::Uuid().string());
    fs::create_directories(orphan);
    fs::create_directories(history);
    std::ofstream(stale) << "partial";
    {
        // Another store than the one in Documents knows nothing of these folders.
        QVSQLiteConnectionManager connections;
        auto other = *QVSQLiteStorageManager::storageWithDatabase((root.path() / "other.db").string(), connections);
        QVProjectsManager manager(other);
        qv_sweepAtLaunch(manager);
        EXPECT_TRUE(fs::exists(orphan));
        EXPECT_TRUE(fs::exists(stale));
    }
    auto injector = std::make_shared<pf::Injector>(std::vector<std::shared_ptr<pf::InjectorModule>>{
        std::make_shared<QVStorageModule>(), std::make_shared<QVSessionsModule>()});
    ASSERT_TRUE(injector->get<QVUnsavedProjects>());
    EXPECT_FALSE(fs::exists(orphan));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(history));
    EXPECT_EQ(injector->get<QVUnsavedProjects>()->projects().size(), 1u);
    EXPECT_EQ(filesUnder(sessions() / identifier).size(), 4u);
}

// Each history has its own folder and removes only that one; folders of ended processes go.
TEST_F(QVEditDurabilityTest, HistoriesOpenAtOnceKeepTheirOwnFolders) {
    auto first = QVFeatureUndoBehavior::make();
    ASSERT_TRUE(first->playbackEngine());
    const fs::path firstFolder = *first->historyPath()->path();
    std::ofstream(firstFolder / "steps" / "step_0") << "first";
    auto second = QVFeatureUndoBehavior::make();
    ASSERT_TRUE(second->playbackEngine());
    const fs::path secondFolder = *second->historyPath()->path();
    EXPECT_NE(firstFolder, secondFolder);
    EXPECT_TRUE(fs::exists(firstFolder / "steps" / "step_0"));  // opening the second empties nothing
    std::ofstream(secondFolder / "steps" / "step_0") << "second";
    first.reset();  // the older one goes first: the newer one's files stay
    QVPlaybackFolderCleanup::shared()->drain();  // its folder is removed in the background
    EXPECT_FALSE(fs::exists(firstFolder));
    EXPECT_TRUE(fs::exists(secondFolder / "steps" / "step_0"));

    // Another process's history, while that process runs and after it ended.
    std::fflush(nullptr);
    const pid_t other = ::fork();
    if (other == 0) {
        ::pause();
        ::_exit(0);
    }
    const fs::path playback = firstFolder.parent_path();
    const fs::path foreign = playback / (std::to_string(other) + "-" + pf::Uuid().string());
    fs::create_directories(foreign / "steps");
    std::ofstream(foreign / "steps" / "step_0") << "foreign";
    auto third = QVFeatureUndoBehavior::make();
    EXPECT_TRUE(fs::exists(foreign / "steps" / "step_0"));
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
    std::ofstream(playback / "steps") << "left by an older layout";
    EXPECT_EQ(QVFeatureUndoBehavior::sweepAbandonedHistories(), 2u);
    EXPECT_FALSE(fs::exists(foreign));
    EXPECT_TRUE(fs::exists(secondFolder / "steps" / "step_0"));
    EXPECT_TRUE(fs::exists(*third->historyPath()->path()));
}

// --- Edits prepared on the GPU queue: their files are written and flushed there under hidden
// names in the project's folder, and the push only renames them into place.

class QVPreparedEditTest : public QVEditDurabilityTest {
protected:
    class QueueModule : public pf::InjectorModule {
    public:
        std::shared_ptr<MVGPUQueue> queue;
        void configure() override { bind<MVGPUQueue>(queue); }
    };
    void SetUp() override {
        QVEditDurabilityTest::SetUp();
        module = std::make_shared<QueueModule>();
        module->queue = MVGPUQueue::make(MVGLContext::currentContext());
        pf::Injector::defaultInjector()->addModule(module);
    }
    void TearDown() override {
        drain();
        pf::Injector::defaultInjector()->removeModule(module);
        module.reset();
        QVEditDurabilityTest::TearDown();
    }
    MVGPUQueue& queue() { return *module->queue; }

    // Runs the main run loop until every block queued so far and its completion have run.
    void drain() {
        bool drained = false;
        queue().runAsync([] {}, [&] { drained = true; });
        ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return drained; }, 60)) << "the GPU queue did not drain";
    }
    // The preparation's answer, once it is back on the main run loop.
    std::optional<pf::Result<QVSession::PreparedEdit>> prepare(QVSession& session,
                                                               const std::shared_ptr<MVTexture>& texture) {
        std::optional<pf::Result<QVSession::PreparedEdit>> answer;
        session.prepareEdit(texture,
                            [&](pf::Result<QVSession::PreparedEdit> prepared) { answer = std::move(prepared); });
        EXPECT_TRUE(pf::RunLoop::main()->runUntil([&] { return answer.has_value(); }, 60)) << "no answer came back";
        return answer;
    }
    // The hidden files in the folder: what staging leaves until the push or the drop.
    static std::vector<fs::path> hiddenFiles(const fs::path& folder) {
        std::vector<fs::path> hidden;
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            if (it->path().filename().string().front() == '.') hidden.push_back(it->path());
        return hidden;
    }

    std::shared_ptr<QueueModule> module;
};

// A prepared push stores exactly the files a push that writes them itself stores (the first edit
// with its unedited step, then a later one), and nothing else stays in the folder.
TEST_F(QVPreparedEditTest, APreparedPushStoresTheFilesOfAPlainPushAndNoStagedOne) {
    Store store;
    auto plain = store.sessionFor(QVProject::initWithSourceAsset(photo("a.jpg")), 64);
    auto prepared = store.sessionFor(QVProject::initWithSourceAsset(photo("b.jpg")), 64);
    for (unsigned seed : {21u, 22u}) {
        SCOPED_TRACE("edit of seed " + std::to_string(seed));
        ASSERT_TRUE(plain->pushEdit(noiseTexture(64, seed), "Edit"));
        auto texture = noiseTexture(64, seed);
        auto answer = prepare(*prepared, texture);
        ASSERT_TRUE(answer && answer->ok()) << (answer ? answer->error().debugDescription() : "");
        // Before the push, the files wait under hidden names: one for the edit, and one for the
        // unedited photo before the first edit.
        const fs::path folder = *prepared->project()->sessionPath()->path();
        EXPECT_EQ(hiddenFiles(folder).size(), seed == 21u ? 2u : 1u);
        ASSERT_TRUE(prepared->pushEdit(texture, "Edit", **answer));
        EXPECT_TRUE(hiddenFiles(folder).empty());
    }
    Store fresh;
    auto a = fresh.manager->projectForIdentifier(plain->project()->identifier());
    auto b = fresh.manager->projectForIdentifier(prepared->project()->identifier());
    ASSERT_TRUE(a && b);
    ASSERT_EQ(b->editingSteps(), 3u);
    ASSERT_EQ(a->editingSteps(), b->editingSteps());
    expectStepsOnDisk(*b);
    EXPECT_EQ(filesUnder(*b->sessionPath()->path()).size(), 3u);
    for (std::size_t step = 0; step < 3; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const auto fileOf = [step](const QVProject& project) {
            const auto& item = project.undoStack()->stack()[step];
            return fs::path(*project.sessionPath()->path()) / item->imageNameToFileName().begin()->second.string();
        };
        auto expected = pf::FileIO::read(fileOf(*a));
        auto stored = pf::FileIO::read(fileOf(*b));
        ASSERT_TRUE(expected.ok() && stored.ok());
        EXPECT_TRUE(*expected == *stored);
    }
}

// A file-size limit stands for a full disk while the queue writes: the answer is the error, in
// words that name the cause, and neither a staged file nor a change of the history stays.
TEST_F(QVPreparedEditTest, AWriteThatFailsOnTheQueueAnswersItsCauseAndLeavesNoStagedFile) {
    Store store;
    auto session = editedSession(store);
    const auto files = filesUnder(sessions());
    const cv::Mat shown = session->mainScreenTexture()->image();
    const cv::Mat toRedo = stepImages(*session->project())[3];
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    auto* const handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    limited.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    auto answer = prepare(*session, noiseTexture(256, 11));
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &previous), 0);
    std::signal(SIGXFSZ, handler);
    ASSERT_TRUE(answer);
    ASSERT_FALSE(answer->ok());
    const std::string text = qv_userFacingError(answer->error(), QVErrorCodeSavingFailed).localizedDescription();
    EXPECT_NE(text.find(std::strerror(EFBIG)), std::string::npos) << text;
    expectUnchanged(session, files, shown, toRedo);
}

// A session that goes while its preparation waits on the queue has nothing written for it, and
// hears nothing back.
TEST_F(QVPreparedEditTest, ASessionThatGoesFirstHasNoFileWritten) {
    Store store;
    auto session = store.sessionFor(QVProject::initWithSourceAsset(photo("a.jpg")), 64);
    const fs::path folder = *session->project()->sessionPath()->path();
    bool answered = false;
    queue().pauseWhileBlocking();
    session->prepareEdit(noiseTexture(64, 5), [&](pf::Result<QVSession::PreparedEdit>) { answered = true; });
    session.reset();
    queue().resume();
    drain();
    EXPECT_FALSE(answered);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(filesUnder(sessions()).empty());
}

// A preparation dropped without a push removes its files; the same files left by a crash between
// the write and the rename are swept at the next launch, and the project opens as it was stored:
// an edited one at its step, one never stored not at all.
TEST_F(QVPreparedEditTest, StagedFilesOfAnAbandonedOrCrashedPushAreRemovedAndTheProjectOpens) {
    std::string identifier;
    fs::path edited, unstored;
    std::vector<std::pair<fs::path, pf::Data>> leftByCrash;
    {
        Store store;
        auto session = editedSession(store);
        auto fresh = store.sessionFor(QVProject::initWithSourceAsset(photo("b.jpg")), 16);
        identifier = session->project()->identifier();
        edited = *session->project()->sessionPath()->path();
        unstored = *fresh->project()->sessionPath()->path();
        const auto files = filesUnder(sessions());
        {
            auto first = prepare(*session, noiseTexture(16, 31));
            auto second = prepare(*fresh, noiseTexture(16, 32));
            ASSERT_TRUE(first && first->ok() && second && second->ok());
            for (const auto& folder : {edited, unstored})
                for (const auto& file : hiddenFiles(folder)) {
                    auto bytes = pf::FileIO::read(file);
                    ASSERT_TRUE(bytes.ok());
                    leftByCrash.emplace_back(file, *bytes);
                }
            ASSERT_EQ(leftByCrash.size(), 3u);  // the edit's, then the other photo's unedited step and edit
        }
        EXPECT_EQ(filesUnder(sessions()), files);
    }
    for (const auto& [file, bytes] : leftByCrash) ASSERT_TRUE(pf::FileIO::writeAtomically(file, bytes));

    Store store(true);
    EXPECT_EQ(store.swept.filesRemoved, 1u);
    EXPECT_EQ(store.swept.foldersRemoved, 1u);
    EXPECT_FALSE(fs::exists(unstored));
    EXPECT_EQ(store.unsaved->projects().size(), 1u);
    auto project = store.manager->projectForIdentifier(identifier);
    ASSERT_TRUE(project);
    EXPECT_EQ(project->editingSteps(), 4u);
    EXPECT_EQ(project->currentEditingStep(), 3u);
    EXPECT_EQ(filesUnder(edited).size(), 4u);
    EXPECT_TRUE(QVSession::sessionWithEditedProject(project, store.saved, store.unsaved, store.keys).ok());
}

// --- A process killed while it edits.

// The editing process: it edits projects at random and reports each change once it returned,
// one line "<identifier> <steps> <current>", until it is killed.
TEST(QVEditDurabilityChild, DISABLED_EditsUntilKilled) {
    const char* rootPath = std::getenv("QV_EDIT_CHILD_ROOT");
    const char* fdText = std::getenv("QV_EDIT_CHILD_FD");
    const char* seedText = std::getenv("QV_EDIT_CHILD_SEED");
    if (!rootPath || !fdText || !seedText) GTEST_SKIP() << "started by the kill test only";
    const int fd = std::atoi(fdText);
    auto context = gputest::makeContext(3);
    MVGLContext::setCurrentContext(context);
    pf::AppFolders::setRootOverride(fs::path(rootPath));
    Store store(true);  // as at every launch
    std::mt19937 random(static_cast<unsigned>(std::atoi(seedText)));
    auto report = [&](const QVProject& project) {
        std::ostringstream line;
        line << project.identifier() << " " << project.editingSteps() << " " << project.currentEditingStep() << "\n";
        (void)!::write(fd, line.str().data(), line.str().size());
    };
    std::shared_ptr<QVSession> session;
    auto all = store.allProjects();
    if (!all.empty()) {
        auto opened = QVSession::sessionWithEditedProject(all.back(), store.saved, store.unsaved, store.keys);
        if (!opened) ::_exit(4);
        session = *opened;
    }
    for (unsigned n = 0;; ++n) {
        if (!session || random() % 12 == 0)
            session = store.sessionFor(QVProject::initWithSourceAsset(photo(std::to_string(n) + ".jpg")), 128);
        const auto op = random() % 10;
        pf::Status done;
        if (op < 5)
            done = session->pushEdit(noiseTexture(128, random()), "Edit");
        else if (op < 7)
            done = session->undoEdit();
        else if (op < 9)
            done = session->redoEdit();
        else if (session->project()->hasEdits())
            done = store.saved->addProject(session->project());
        if (!done) ::_exit(5);
        if (session->project()->hasEdits()) report(*session->project());
    }
}

struct Reported {
    std::uint64_t steps = 0, current = 0;
};

TEST_F(QVEditDurabilityTest, AProcessKilledWhileEditingLeavesTheOldOrTheNewHistory) {
    std::mt19937 random(20261215);
    std::map<std::string, Reported> lastReported;
    for (int run = 0; run < 8; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        int lines[2];
        ASSERT_EQ(::pipe(lines), 0);
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) environment.emplace_back(*e);
        environment.push_back("QV_EDIT_CHILD_ROOT=" + root.path().string());
        environment.push_back("QV_EDIT_CHILD_FD=" + std::to_string(lines[1]));
        environment.push_back("QV_EDIT_CHILD_SEED=" + std::to_string(random()));
        std::vector<char*> envp;
        for (auto& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string self = fs::read_symlink("/proc/self/exe").string();
        std::string filter = "--gtest_filter=QVEditDurabilityChild.DISABLED_EditsUntilKilled";
        std::string disabled = "--gtest_also_run_disabled_tests";
        char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(lines[0]);
            // Its own report would mix with this one's.
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            ::execve(self.c_str(), argv, envp.data());
            ::_exit(127);
        }
        ::close(lines[1]);
        // Let it make a few changes, then kill it at a random moment of its work.
        std::string received;
        char buffer[4096];
        const std::size_t wanted = 3 + random() % 12;
        std::size_t count = 0;
        while (count < wanted) {
            const auto n = ::read(lines[0], buffer, sizeof buffer);
            if (n <= 0) break;
            received.append(buffer, static_cast<std::size_t>(n));
            count = static_cast<std::size_t>(std::count(received.begin(), received.end(), '\n'));
        }
        ::usleep(static_cast<useconds_t>(random() % 40000));  // the kill lands at a random moment of its work
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        for (ssize_t n; (n = ::read(lines[0], buffer, sizeof buffer)) > 0;)
            received.append(buffer, static_cast<std::size_t>(n));
        ::close(lines[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the editing process ended by itself: " << status;
        ASSERT_GE(count, wanted);
        std::istringstream reports(received);
        std::string identifier;
        std::string lastIdentifier;
        Reported reported;
        while (reports >> identifier >> reported.steps >> reported.current) {
            lastReported[identifier] = reported;
            lastIdentifier = identifier;
        }

        // Before any sweep, every record names only files that are there.
        {
            Store store;
            for (const auto& project : store.allProjects()) expectStepsOnDisk(*project);
        }
        Store store(true);
        EXPECT_EQ(store.swept.stepsDropped, 0u);
        std::set<std::string> listed;
        for (const auto& project : store.allProjects()) {
            listed.insert(project->identifier());
            expectStepsOnDisk(*project);
            // Only the files the record names stay in the project's folder.
            EXPECT_EQ(filesUnder(*project->sessionPath()->path()).size(), project->editingSteps());
            EXPECT_TRUE(QVSession::sessionWithEditedProject(project, store.saved, store.unsaved, store.keys).ok());
        }
        // No folder without a listed project.
        for (const auto& entry : fs::directory_iterator(sessions()))
            EXPECT_TRUE(listed.count(entry.path().filename().string())) << entry.path();
        // Every change reported as done is stored: the last one, or the change after it that was
        // under way when the process died.
        ASSERT_FALSE(lastIdentifier.empty());
        auto project = store.manager->projectForIdentifier(lastIdentifier);
        ASSERT_TRUE(project);
        const auto last = lastReported[lastIdentifier];
        const auto steps = project->editingSteps(), current = project->currentEditingStep();
        const bool same = steps == last.steps && current == last.current;
        const bool pushed = steps == last.current + 1 && current == last.current + 1;
        const bool moved = steps == last.steps && (current + 1 == last.current || current == last.current + 1);
        EXPECT_TRUE(same || pushed || moved)
            << "reported " << last.steps << "/" << last.current << ", stored " << steps << "/" << current;
    }
}

}  // namespace edit_durability_tests
}  // namespace
