// The settings screen, each beside a reference measured in the same run:
//   - opening the settings screen (reading "QVMenuSettings", mapping it onto its model, binding its
//     rows to the live settings, the location state and both storage figures) beside parsing the
//     same file's text with nlohmann-json alone;
//   - summing the bytes of 24 stored sessions (3 edits each) through their projects beside a plain
//     recursive std::filesystem walk of the same folders;
//   - building a feedback mail with a full 2000-line in-memory log (the composer with its subject,
//     recipient and the attachment, and the RFC 5322 text) beside writing the same attachment bytes
//     to a file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "app/analytics/QVMemoryLogger.h"
#include "app/foundation/models/QVMTLLoader.h"
#include "app/foundation/modules/QVInjectorModules.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/library/assets/QVFilePath.h"
#include "app/menu/model/QVMenuFeedbackItem.h"
#include "app/menu/model/QVMenuLabelItem.h"
#include "app/menu/model/QVMenuSettingsModel.h"
#include "app/shell/launch/QVAppDelegate.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSavedProjects.h"
#include "app/storage/projects/QVUnsavedProjects.h"
#include "bench/RatioReporter.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/services/ComposeViewControllers.h"

namespace fs = std::filesystem;

namespace {
namespace bench_app_settings {

// Times three settings-screen jobs, each with a cheaper reference benchmark beside it, and prints
// every pair as a ratio once the times are in. The benchmarks share one lazily built Fixture,
// which owns a temporary folder, an injector, a GL context and the settings text. Sessions are
// costly, so they are made on the first request and then reused by both size benchmarks. Setup
// stays outside the timed loops, and a benchmark whose setup failed is skipped instead of
// reporting a time.
constexpr int kSessions = 24;

struct Fixture {
    // The process id keeps the folders of two runs at the same time apart.
    fs::path root = fs::temp_directory_path() / ("bench-settings-" + std::to_string(::getpid()));
    std::shared_ptr<pf::Injector> injector;
    std::shared_ptr<MVGLContext> context;
    std::string settingsText;
    bool sessionsReady = false;

    Fixture() {
        QVAppDelegate::registerClasses();
        fs::create_directories(root / "outbox");
        pf::AppFolders::setRootOverride(root);
        ::setenv(pf::MailComposeViewController::OutboxEnvironmentVariable, (root / "outbox").c_str(), 1);
        // The context has to be current before makeSessions creates and loads its texture.
        context = MVGLContext::make();
        MVGLContext::setCurrentContext(context);
        injector = std::make_shared<pf::Injector>(qv_defaultInjectorModules());
        pf::Injector::setDefaultInjector(injector);
        // If the resource is missing, settingsText stays empty, and the benchmarks that need it
        // skip on that.
        if (auto path = pf::Bundle::main().pathForResource("QVMenuSettings", "json")) {
            std::ifstream in(*path);
            settingsText.assign(std::istreambuf_iterator<char>(in), {});
        }
    }
    // Runs at program exit, since fixture() holds the object in a static. The error code overload
    // keeps a failed removal from throwing out of a destructor, which would end the process.
    ~Fixture() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    // Sessions of 3 edits of a 512 × 512 picture each, filed among the unsaved and saved ones.
    void makeSessions() {
        // The flag is set only after the last session is stored. An early return leaves it false,
        // and both callers check it before timing.
        if (sessionsReady) return;
        auto unsaved = injector->get<QVUnsavedProjects>();
        auto saved = injector->get<QVSavedProjects>();
        // Half of the 24 sessions go to the unsaved store, so a capacity of 1000 leaves ample room
        // for those 12.
        if (!unsaved || !saved || !unsaved->setCapacity(1000).ok()) return;
        auto texture = MVTexture::textureWithSize(cv::Size2d(512, 512), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), true);
        cv::Mat noise(512, 512, CV_8UC4);
        // The upper bound is exclusive, so the bytes run from 0 to 255. Random pixels hardly
        // compress, unlike a flat colour.
        cv::randu(noise, 0, 256);
        texture->load(noise);
        for (int i = 0; i < kSessions; ++i) {
            auto project = QVProject::initWithSourceAsset(QVFileAsset::assetWithFilePath(
                QVFilePath::filePathWithPrefixPathType(QVFilePath::Bundle, "photo" + std::to_string(i) + ".jpg")));
            // Every edit reuses the one texture, so the 24 sessions make 72 pushes from a single
            // upload.
            for (int e = 0; e < 3; ++e)
                if (!project->pushEdit(texture, std::string("Edit")).ok()) return;
            // Odd indices go to the saved projects and even ones to the unsaved: 0 is unsaved, 1
            // is saved, giving 12 of each.
            if (!(i % 2 ? saved->addProject(project) : unsaved->pushProject(project)).ok()) return;
        }
        sessionsReady = true;
    }
};

// Other files of the program install injectors and roots of their own: each benchmark here
// takes this file's back first.
Fixture& fixture() {
    // Built on the first call, not at program load, so a run that filters these benchmarks out
    // pays nothing for it.
    static Fixture f;
    pf::Injector::setDefaultInjector(f.injector);
    pf::AppFolders::setRootOverride(f.root);
    MVGLContext::setCurrentContext(f.context);
    return f;
}

void BM_ParseSettingsFileAlone(benchmark::State& state) {
    // The text is already in memory, so the loop times parsing without any file reading.
    const std::string& text = fixture().settingsText;
    if (text.empty()) return state.SkipWithError("no QVMenuSettings.json in the bundle");
    for (auto _ : state) {
        auto json = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(json);
    }
}
BENCHMARK(BM_ParseSettingsFileAlone);

void BM_OpenSettingsScreen(benchmark::State& state) {
    if (fixture().settingsText.empty()) return state.SkipWithError("no QVMenuSettings.json in the bundle");
    const QVMTLLoader loader;
    for (auto _ : state) {
        auto loaded = QVMenuModel::modelNamed(loader, "QVMenuSettings", QVMenuSettingsModel::staticClass());
        if (!loaded) return state.SkipWithError(loaded.error().localizedDescription().c_str());
        auto model = std::static_pointer_cast<QVMenuSettingsModel>(*loaded);
        // A model without its available storage figure ends the benchmark, so a half-bound screen
        // does not pass as a fast one.
        if (!model->availableStorage() || !model->availableStorage()->value())
            return state.SkipWithError("the screen shows no storage figure");
        benchmark::DoNotOptimize(model);
    }
}
BENCHMARK(BM_OpenSettingsScreen);

void BM_SessionsSize_Projects(benchmark::State& state) {
    auto& f = fixture();
    f.makeSessions();
    if (!f.sessionsReady) return state.SkipWithError("setting up the sessions failed");
    // Both stores are looked up before the loop, which leaves only the two size() calls and their
    // sum in the timing.
    auto unsaved = f.injector->get<QVUnsavedProjects>();
    auto saved = f.injector->get<QVSavedProjects>();
    for (auto _ : state) benchmark::DoNotOptimize(unsaved->size() + saved->size());
}
BENCHMARK(BM_SessionsSize_Projects);

void BM_SessionsSize_FilesystemWalk(benchmark::State& state) {
    auto& f = fixture();
    f.makeSessions();
    if (!f.sessionsReady) return state.SkipWithError("setting up the sessions failed");
    const fs::path folder = pf::AppFolders::documentsDirectory() / "Sessions";
    for (auto _ : state) {
        std::uintmax_t total = 0;
        std::error_code error;
        // Folders are descended into but add nothing themselves; the sum takes regular files only.
        for (const auto& entry : fs::recursive_directory_iterator(folder, error))
            if (entry.is_regular_file(error)) total += entry.file_size(error);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_SessionsSize_FilesystemWalk);

std::shared_ptr<QVMenuFeedbackItem> feedbackItemWithFullLog() {
    auto item = std::make_shared<QVMenuFeedbackItem>();
    item->memoryLogger = std::make_shared<QVMemoryLogger>();
    // The running number makes each of the 2000 lines different.
    for (int i = 0; i < 2000; ++i)
        item->memoryLogger->addStringToMemoryLog("12:00:00.000 [INFO] [QVMainViewController.cpp:" + std::to_string(i) +
                                                 "] The session of the photo is stored with its newest edit");
    return item;
}

void BM_BuildFeedbackMail(benchmark::State& state) {
    auto item = feedbackItemWithFullLog();
    for (auto _ : state) {
        // The cast gives null both for no controller and for one of another type, so one check
        // covers the two cases.
        auto composer = std::dynamic_pointer_cast<pf::MailComposeViewController>(item->composerViewController());
        if (!composer) return state.SkipWithError("the mail composer cannot send");
        benchmark::DoNotOptimize(composer->messageText());
    }
}
BENCHMARK(BM_BuildFeedbackMail)->Unit(benchmark::kMicrosecond);

void BM_WriteFeedbackBytesToFile(benchmark::State& state) {
    const std::string text = feedbackItemWithFullLog()->attachmentText();
    const fs::path file = fixture().root / "feedback.log";
    for (auto _ : state) {
        // Truncating keeps the file at one log's size however many iterations run. The stream
        // closes at the end of each pass, so flushing its buffer is part of the time.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
}
BENCHMARK(BM_WriteFeedbackBytesToFile)->Unit(benchmark::kMicrosecond);

void reportAppSettings(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    r.heading("\nThe settings screen beside its references in the same run:\n");
    const auto ratio = [&](const char* name, const char* reference, const char* unit, double scale) {
        // A filtered run may lack either name. Testing with count first also keeps operator[] from
        // inserting an empty entry, and the last test prevents a division by zero.
        if (t.count(name) && t.count(reference) && t[reference] > 0)
            r.line("%s %.2f %s = %.3g x %s (%.2f %s)\n", name, t[name] * scale, unit, t[name] / t[reference], reference,
                   t[reference] * scale, unit);
    };
    // The scale turns a benchmark's own unit into microseconds. The first two pairs use the
    // default nanoseconds, so 250000 becomes 250 us; the mail pair is already registered in
    // microseconds and takes 1. The ratio needs no scale, as both sides of a pair share a unit.
    ratio("BM_OpenSettingsScreen", "BM_ParseSettingsFileAlone", "us", 1e-3);
    ratio("BM_SessionsSize_Projects", "BM_SessionsSize_FilesystemWalk", "us", 1e-3);
    ratio("BM_BuildFeedbackMail", "BM_WriteFeedbackBytesToFile", "us", 1);
}

// The constant exists for its initialiser, which registers the report during static
// initialisation.
const bool appSettingsHooks = benchsupport::addFileHooks({.report = reportAppSettings});

}  // namespace bench_app_settings
}  // namespace
