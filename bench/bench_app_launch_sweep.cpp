// The launch-time sweep of the session folders, on a store of 50 projects of 20 steps each (with
// what a killed process leaves, put back before every run: an orphan session folder, a stale
// temporary and a step file no record names), beside opening the same store and its project lists
// without it. Both open the store, the projects manager and the unsaved and saved lists.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <opencv2/core.hpp>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "app/foundation/settings/QVSessionsSettings.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "app/storage/database/QVStorageModule.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVProjectsManager.h"
#include "app/storage/projects/QVSavedProjects.h"
#include "app/storage/projects/QVUnsavedProjects.h"
#include "bench/RatioReporter.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Uuid.h"

namespace fs = std::filesystem;

namespace {
namespace bench_app_launch_sweep {

// Times the opening of one prebuilt store with and without the launch sweep, through `Opened`,
// which both benchmarks construct afresh in each iteration. The shared `Fixture` is built once: it
// redirects the app folders to a temporary root, makes a GL context current and only then stores
// the projects, because both the database path and the textures depend on those steps. The sweep
// benchmark puts the damage back with the timer paused. Afterwards the report hook divides the two
// times and the finish hook clears the current context.
constexpr int kProjects = 50;
constexpr int kSteps = 20;

struct Fixture {
    fs::path root;
    std::shared_ptr<MVGLContext> context;
    fs::path damagedFolder;
    bool ready = false;

    Fixture() {
        // The process id in the name keeps two runs at the same time out of each other's store.
        root = fs::temp_directory_path() / ("bench-launch-sweep-" + std::to_string(::getpid()));
        fs::create_directories(root);
        pf::AppFolders::setRootOverride(root);
        fs::create_directories(pf::AppFolders::documentsDirectory());
        context = MVGLContext::make();
        MVGLContext::setCurrentContext(context);
        ready = build();
    }
    // Runs at process exit, since the fixture is a static; the `error_code` overload keeps a
    // failed removal from throwing out of the destructor.
    ~Fixture() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // Fills the store through a connection manager of its own, which is destroyed on return, after
    // the storage and manager that were made with it. Any failed step returns false, which leaves
    // `ready` false and makes both benchmarks skip.
    bool build() {
        QVSQLiteConnectionManager connections;
        auto storage = QVSQLiteStorageManager::storageWithDatabase(QVStorageModule::mainStorageDatabase(), connections);
        if (!storage) return false;
        auto manager = std::make_shared<QVProjectsManager>(*storage);
        std::vector<std::shared_ptr<QVProject>> projects;
        cv::Mat pixels(64, 64, CV_8UC4);
        for (int p = 0; p < kProjects; ++p) {
            auto project = QVProject::initWithSourceAsset(QVFileAsset::assetWithFilePath(
                QVFilePath::filePathWithPrefixPathType(QVFilePath::Bundle, "photo" + std::to_string(p) + ".jpg")));
            for (int s = 0; s < kSteps; ++s) {
                // The upper bound is exclusive, so bytes run from 0 to 255; drawing again for each
                // step gives the steps different pictures.
                cv::randu(pixels, 0, 256);
                auto texture =
                    MVTexture::textureWithSize(cv::Size2d(64, 64), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), true);
                texture->load(pixels);
                if (!project->pushEdit(texture, std::string("Edit")).ok()) return false;
            }
            projects.push_back(std::move(project));
        }
        // Stored under the saved list's key, so that `saved->projects()` in the benchmarks finds
        // these 50.
        if (!manager->setProjects(projects, QVSavedProjects::collectionKey).ok()) return false;
        damagedFolder = *projects[0]->sessionPath()->path();
        return true;
    }

    // What a killed process leaves, put back before each sweep (outside the timing).
    void damage() {
        // The two names in the project's folder are fixed, so a repeat call rewrites them, while
        // the orphan gets a new Uuid each time. Each stream is a temporary that closes at the end
        // of its statement, so the files are complete before the sweep starts.
        std::ofstream(damagedFolder / "99_Texture.jpg") << "a step whose record was never stored";
        std::ofstream(damagedFolder / ".7_Texture.jpg.AbCdEf") << "temporary";
        const fs::path orphan = pf::AppFolders::documentsDirectory() / "Sessions" / pf::Uuid().string();
        fs::create_directories(orphan);
        std::ofstream(orphan / "0_Texture.jpg") << "orphan";
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

struct Opened {
    // Declared first so that it is destroyed last, after the lists and the manager opened over it.
    QVSQLiteConnectionManager connections;
    std::shared_ptr<QVProjectsManager> manager;
    std::shared_ptr<QVUnsavedProjects> unsaved;
    std::shared_ptr<QVSavedProjects> saved;
    explicit Opened(bool sweep) {
        auto storage = *QVSQLiteStorageManager::storageWithDatabase(QVStorageModule::mainStorageDatabase(), connections);
        manager = std::make_shared<QVProjectsManager>(storage);
        // Comes after the manager, which it works on, and before either list is made, so the lists
        // open over the swept store.
        if (sweep) qv_sweepAtLaunch(*manager);
        unsaved = QVUnsavedProjects::make(manager, std::make_shared<QVSessionsSettings>());
        saved = QVSavedProjects::make(manager);
    }
};

void BM_OpenStoreOf50x20_WithoutSweep(benchmark::State& state) {
    auto& f = fixture();
    if (!f.ready) state.SkipWithError("building the store failed");
    for (auto _ : state) {
        Opened opened(false);
        // Guards the result: a sweep or an opening that lost a saved project would otherwise pass
        // as a fast one. The check and the destruction of `opened` are inside the timing in both
        // benchmarks, so they weigh on both sides.
        if (opened.saved->projects().size() != kProjects) state.SkipWithError("projects missing");
    }
}
BENCHMARK(BM_OpenStoreOf50x20_WithoutSweep)->Unit(benchmark::kMillisecond);

void BM_OpenStoreOf50x20_WithSweep(benchmark::State& state) {
    auto& f = fixture();
    if (!f.ready) state.SkipWithError("building the store failed");
    for (auto _ : state) {
        state.PauseTiming();
        f.damage();
        state.ResumeTiming();
        Opened opened(true);
        if (opened.saved->projects().size() != kProjects) state.SkipWithError("projects missing");
    }
}
BENCHMARK(BM_OpenStoreOf50x20_WithSweep)->Unit(benchmark::kMillisecond);

void reportAppLaunchSweep(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    const std::string with = "BM_OpenStoreOf50x20_WithSweep", without = "BM_OpenStoreOf50x20_WithoutSweep";
    // A filtered run may lack either time, and the ratio needs a divisor above zero. With 30 ms
    // swept and 20 ms unswept, the line reads 1.50 x.
    if (!t.count(with) || !t.count(without) || t[without] <= 0) return;
    r.heading("\nThe launch sweep beside opening the same store without it:\n");
    r.line("%-34s %9.3f ms = %6.2f x %s (%.3f ms)\n", with.c_str(), t[with], t[with] / t[without], without.c_str(),
           t[without]);
}

void finishAppLaunchSweep() {
    MVGLContext::setCurrentContext(nullptr);
}

const bool appLaunchSweepHooks = benchsupport::addFileHooks({
    .report = reportAppLaunchSweep,
    .finish = finishAppLaunchSweep,
});

}  // namespace bench_app_launch_sweep
}  // namespace
