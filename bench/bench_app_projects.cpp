// The persistent side of editing, each beside a reference measured in the same run:
//   - accepting one edit of a 4000 × 3000 photo into a stored project (the step's JPEG at the
//     highest quality, the project record, the storage transaction) beside OpenCV writing the
//     same picture as a JPEG at quality 100;
//   - undoing that edit (reading the step back into a new texture) beside OpenCV reading it;
//   - opening a store of 500 projects (connection, the saved list, every record decoded) beside
//     reading the same rows' bytes through the SQLite C interface alone.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVProjectsManager.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "app/storage/projects/QVSavedProjects.h"
#include "bench/RatioReporter.h"
#include "platform/foundation/AppFolders.h"

namespace fs = std::filesystem;

namespace {
namespace bench_app_projects {

// One picture, one GL context and one temporary folder for all the benchmarks below. The folder
// lives as long as the fixture.
struct Fixture {
    fs::path root;
    cv::Mat bgr, rgba;
    std::shared_ptr<MVGLContext> context;

    Fixture() {
        // The process id keeps two runs at the same time out of each other's folder.
        root = fs::temp_directory_path() / ("bench-projects-" + std::to_string(::getpid()));
        fs::create_directories(root);
        // Set before database() first asks for the documents folder, so that the stores are placed
        // under the temporary root.
        pf::AppFolders::setRootOverride(root);
        context = MVGLContext::make();
        // The benchmarks make and load textures, which needs a current context.
        MVGLContext::setCurrentContext(context);
        cv::Mat noise(3000, 4000, CV_8UC3);
        cv::randu(noise, 0, 256);
        // A 40 × 30 patch of noise enlarged 100 times in each direction gives smooth colour blobs.
        // Full-size noise would be far harder for JPEG to compress than a photo.
        cv::resize(noise(cv::Rect(0, 0, 40, 30)), bgr, noise.size(), 0, 0, cv::INTER_CUBIC);
        cv::Mat grain(bgr.size(), CV_8UC3);
        // Fine grain with a deviation of 4, so that the smooth picture still has detail to encode.
        // The Mat is 8-bit, so negative draws become 0 and the grain only brightens.
        cv::randn(grain, 0, 4);
        bgr += grain;
        // The same picture in two channel orders: BGR for OpenCV's file functions, RGBA for the
        // textures.
        cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
    }
    ~Fixture() {
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    std::string database(const std::string& name) const {
        // The folder has to exist before a database file can be created in it.
        fs::create_directories(pf::AppFolders::documentsDirectory());
        return (pf::AppFolders::documentsDirectory() / name).string();
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// The index goes into the asset's path (photo7.jpg for 7), so each project has a source of its
// own.
std::shared_ptr<QVProject> newProject(int i) {
    return QVProject::initWithSourceAsset(QVFileAsset::assetWithFilePath(
        QVFilePath::filePathWithPrefixPathType(QVFilePath::Bundle, "photo" + std::to_string(i) + ".jpg")));
}

void BM_WriteJPEG100_OpenCV(benchmark::State& state) {
    auto& f = fixture();
    const std::string path = (f.root / "opencv.jpg").string();
    for (auto _ : state) cv::imwrite(path, f.bgr, {cv::IMWRITE_JPEG_QUALITY, 100});
}
BENCHMARK(BM_WriteJPEG100_OpenCV)->Unit(benchmark::kMillisecond);

void BM_ReadJPEG100_OpenCV(benchmark::State& state) {
    auto& f = fixture();
    const std::string path = (f.root / "opencv.jpg").string();
    // Writes its own input, so it also works when the write benchmark was filtered out.
    cv::imwrite(path, f.bgr, {cv::IMWRITE_JPEG_QUALITY, 100});
    for (auto _ : state) benchmark::DoNotOptimize(cv::imread(path, cv::IMREAD_COLOR).data);
}
BENCHMARK(BM_ReadJPEG100_OpenCV)->Unit(benchmark::kMillisecond);

// One open store, from connection to saved list. The connection manager is declared first and so
// destroyed last, after the objects built on top of it.
struct Stored {
    QVSQLiteConnectionManager connections;
    std::shared_ptr<QVSQLiteStorageManager> storage;
    std::shared_ptr<QVProjectsManager> manager;
    std::shared_ptr<QVSavedProjects> saved;
    explicit Stored(const std::string& path) {
        storage = *QVSQLiteStorageManager::storageWithDatabase(path, connections);
        manager = std::make_shared<QVProjectsManager>(storage);
        saved = QVSavedProjects::make(manager);
    }
};

void BM_AcceptEdit_Project(benchmark::State& state) {
    auto& f = fixture();
    Stored stored(f.database("accept.db"));
    auto project = newProject(0);
    auto texture = MVTexture::textureWithSize(cv::Size2d(4000, 3000), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), true);
    texture->load(f.rgba);
    // The first step and the first filing happen outside the loop, so each timed pass adds an edit
    // to a project that is already stored.
    if (!project->pushEdit(texture, std::nullopt).ok() || !stored.saved->addProject(project).ok())
        state.SkipWithError("setting up the project failed");
    for (auto _ : state) {
        // Every pass pushes onto the same project and files it again, so the project carries the
        // edits of earlier passes with it.
        if (!project->pushEdit(texture, std::string("Adjust")).ok()) state.SkipWithError("push failed");
        if (!stored.saved->addProject(project).ok()) state.SkipWithError("filing failed");
    }
}
BENCHMARK(BM_AcceptEdit_Project)->Unit(benchmark::kMillisecond);

void BM_UndoEdit_Project(benchmark::State& state) {
    auto& f = fixture();
    Stored stored(f.database("undo.db"));
    auto project = newProject(1);
    auto texture = MVTexture::textureWithSize(cv::Size2d(4000, 3000), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), true);
    texture->load(f.rgba);
    // Two steps are needed: the second is the one to undo, the first is the one to go back to.
    if (!project->pushEdit(texture, std::nullopt).ok() || !project->pushEdit(texture, std::string("Edit")).ok() ||
        !stored.saved->addProject(project).ok())
        state.SkipWithError("setting up the project failed");
    bool undo = true;
    for (auto _ : state) {
        // Passes alternate: the first undoes, the second redoes, the third undoes again. Two steps
        // therefore last for any number of passes, and the reported time is the mean over both
        // directions.
        auto moved = undo ? project->undoEdit() : project->redoEdit();
        // A call that succeeds but moves nowhere counts as a failure too, since it would have read
        // no step back.
        if (!moved.ok() || !*moved) state.SkipWithError("undo failed");
        undo = !undo;
    }
}
BENCHMARK(BM_UndoEdit_Project)->Unit(benchmark::kMillisecond);

// Fills the store on first use and returns its path. The local Stored is gone by then, so each
// benchmark opens the file through a connection of its own.
const std::string& storeOf500() {
    static const std::string path = [] {
        auto& f = fixture();
        const std::string db = f.database("five-hundred.db");
        Stored stored(db);
        std::vector<std::shared_ptr<QVProject>> projects;
        for (int i = 0; i < 500; ++i) projects.push_back(newProject(i));
        // Aborts on failure, as both benchmarks that use the path depend on all 500 rows.
        if (!stored.manager->setProjects(projects, QVSavedProjects::collectionKey).ok()) std::abort();
        return db;
    }();
    return path;
}

void BM_OpenStoreOf500_Projects(benchmark::State& state) {
    const auto& path = storeOf500();
    for (auto _ : state) {
        // Made and destroyed in every pass, so closing the store is part of the time as well.
        Stored stored(path);
        if (stored.saved->projects().size() != 500) state.SkipWithError("projects missing");
    }
}
BENCHMARK(BM_OpenStoreOf500_Projects)->Unit(benchmark::kMillisecond);

void BM_ReadRowsOf500_SQLite(benchmark::State& state) {
    const auto& path = storeOf500();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        // Opened inside the loop, like the store it is compared with, so both sides pay for a
        // connection.
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT key, value FROM items", -1, &statement, nullptr);
        std::size_t bytes = 0;
        // Columns count from 0, so 1 is the value. Asking for its size touches each row without
        // decoding a record.
        while (sqlite3_step(statement) == SQLITE_ROW)
            bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, 1));
        // The statement goes first: sqlite3_close refuses to close a connection that still has one
        // open.
        sqlite3_finalize(statement);
        sqlite3_close(db);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_ReadRowsOf500_SQLite)->Unit(benchmark::kMillisecond);

void reportAppProjects(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    // Skips a pair when either time is missing or the reference is 0, which would divide by zero.
    // Example: 90 ms against 60 ms prints 1.50 x.
    auto ratio = [&](const std::string& what, const std::string& of) {
        if (t.count(what) && t.count(of) && t[of] > 0)
            r.line("%-30s %9.3f ms = %6.2f x %s (%.3f ms)\n", what.c_str(), t[what], t[what] / t[of], of.c_str(),
                   t[of]);
    };
    r.heading("\nRatios to the reference of the same job in the same run:\n");
    ratio("BM_AcceptEdit_Project", "BM_WriteJPEG100_OpenCV");
    ratio("BM_UndoEdit_Project", "BM_ReadJPEG100_OpenCV");
    ratio("BM_OpenStoreOf500_Projects", "BM_ReadRowsOf500_SQLite");
}

void finishAppProjects() {
    // Only ends the context's being current; the fixture still holds a reference to it until the
    // program exits.
    MVGLContext::setCurrentContext(nullptr);
}

const bool appProjectsHooks = benchsupport::addFileHooks({
    .report = reportAppProjects,
    .finish = finishAppProjects,
});

}  // namespace bench_app_projects
}  // namespace
