// The help media prefetch and the local copies behind it, each beside what the system itself does
// for the same bytes:
// - the whole prefetch of the shipped documents from a loopback HTTP server (a fresh store and
//   cache each time), beside downloading the same files with libcurl's multi interface directly;
// - a prefetch run over a complete cache (every document checked again), beside stat of the same
//   copies;
// - a 10 MB body fetched into a local copy from a file URL, beside a plain write of the same bytes
//   and beside reading the file and writing it again.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/foundation/localization/QVLocalizationTable.h"
#include "app/help/documents/QVHelpDocument.h"
#include "app/help/resources/QVCachedRemoteResourcesProvider.h"
#include "app/help/resources/QVHelpRemoteResourcesPrefetcher.h"
#include "app/help/resources/QVHelpRemoteResourcesProvider.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "app/storage/database/QVStorageKeys.h"
#include "bench/BenchPaths.h"
#include "bench/RatioReporter.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/LoopbackHttpServer.h"

namespace {
namespace bench_app_help_prefetch {

namespace fs = std::filesystem;

fs::path resources() {
    const char* named = std::getenv(pf::Bundle::ResourcesEnvironmentVariable);
    return named && *named ? fs::path(named) : fs::path(benchsupport::sourceDir()) / "resources";
}

// The media the shipped documents name.
std::vector<std::string> mediaNames() {
    std::vector<std::string> names;
    const auto bundle = *pf::Bundle::atPath(resources());
    auto table = std::make_shared<QVLocalizationTable>(bundle, "LocalizableHelp");
    for (const auto& [type, document] : QVHelpRemoteResourcesPrefetcher::helpDocumentsForFeatureTypes())
        if (auto loaded = QVHelpDocument::helpDocumentNamed(document, bundle, table); loaded.ok())
            for (const auto& name : (*loaded)->allResourceFilenames()) names.push_back(name);
    return names;
}

// App folders and a store of their own, a new set for each `fresh()`.
struct Folders {
    Folders() {
        pf::RunLoop::declareMainThread();
        fresh();
    }
    ~Folders() {
        storage.reset();
        std::error_code ignored;
        fs::remove_all(root, ignored);
        pf::AppFolders::setRootOverride(std::nullopt);
    }
    void fresh() {
        storage.reset();
        std::error_code ignored;
        fs::remove_all(root, ignored);
        pf::AppFolders::setRootOverride(root / std::to_string(run++));
        fs::create_directories(pf::AppFolders::documentsDirectory());
        storage = *QVSQLiteStorageManager::storageWithDatabase(
            (pf::AppFolders::documentsDirectory() / "Quarvel.db").string(), connections);
    }
    // One prefetch run of every shipped document from `server`; false when it failed.
    bool prefetch(const pf::Url& server) {
        auto store = storage;
        auto prefetcher = std::make_shared<QVHelpRemoteResourcesPrefetcher>(
            [server, store] { return std::make_shared<QVHelpRemoteResourcesProvider>(server, store); }, storage,
            *pf::Bundle::atPath(resources()));
        bool done = false, success = false;
        prefetcher->prefetchHelpResourcesForAllFeaturesWithCompletion([&](bool ok, const std::optional<pf::Error>&) {
            done = true;
            success = ok;
        });
        return pf::RunLoop::main()->runUntil([&] { return done; }, 120) && success;
    }

    fs::path root = fs::temp_directory_path() / ("quarvel-bench-help-" + std::to_string(::getpid()));
    int run = 0;
    QVSQLiteConnectionManager connections;
    std::shared_ptr<QVSQLiteStorageManager> storage;
};

qvtest::LoopbackHttpServer& server() {
    static qvtest::LoopbackHttpServer shared(resources(), fs::path(benchsupport::sourceDir()) / "tests/support/loopback_http_server.py");
    return shared;
}

void HelpPrefetchFromLoopback(benchmark::State& state) {
    Folders folders;
    const auto url = *pf::Url::fromString(server().url("/help/v1.2.5/"));
    for (auto _ : state) {
        state.PauseTiming();
        folders.fresh();
        state.ResumeTiming();
        if (!folders.prefetch(url)) state.SkipWithError("the prefetch failed");
    }
}

// One multi handle for the run, as the client keeps one (and its connections) for the process.
void CurlMultiDownload(benchmark::State& state) {
    const auto names = mediaNames();
    (void)server();  // started before the timing
    CURLM* multi = curl_multi_init();
    for (auto _ : state) {
        std::vector<CURL*> handles;
        std::vector<std::string> bodies(names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            CURL* handle = curl_easy_init();
            const std::string url = server().url("/help/v1.2.5/" + names[i]);
            curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
            curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, +[](char* data, std::size_t size, std::size_t count, void* body) {
                static_cast<std::string*>(body)->append(data, size * count);
                return size * count;
            });
            curl_easy_setopt(handle, CURLOPT_WRITEDATA, &bodies[i]);
            curl_multi_add_handle(multi, handle);
            handles.push_back(handle);
        }
        for (int running = 1; running;) {
            curl_multi_perform(multi, &running);
            if (running) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        for (CURL* handle : handles) {
            curl_multi_remove_handle(multi, handle);
            curl_easy_cleanup(handle);
        }
        for (const auto& body : bodies)
            if (body.empty()) state.SkipWithError("a download came back empty");
        benchmark::DoNotOptimize(bodies.data());
    }
    curl_multi_cleanup(multi);
}

// Over a complete cache: the stored set of prefetched documents is cleared, so that the run checks
// every document's media again (index look-up and existence of each copy).
void HelpPrefetchOverCompleteCache(benchmark::State& state) {
    Folders folders;
    const auto url = *pf::Url::fromString(server().url("/help/v1.2.5/"));
    if (!folders.prefetch(url)) {
        state.SkipWithError("the first prefetch failed");
        return;
    }
    server().resetStats();
    for (auto _ : state) {
        state.PauseTiming();
        (void)folders.storage->removeObjectForKey(qv_keyForPrefetchedHelpResourcesOfDocuments());
        state.ResumeTiming();
        if (!folders.prefetch(url)) state.SkipWithError("the prefetch failed");
    }
    if (!server().stats().empty()) state.SkipWithError("a run over a complete cache sent requests");
}

void StatOfTheCopies(benchmark::State& state) {
    Folders folders;
    if (!folders.prefetch(*pf::Url::fromString(server().url("/help/v1.2.5/")))) {
        state.SkipWithError("the prefetch failed");
        return;
    }
    std::vector<std::string> copies;
    for (const auto& entry : fs::directory_iterator(pf::AppFolders::applicationSupportDirectory() / "Remote Resources/help"))
        copies.push_back(entry.path().string());
    for (auto _ : state)
        for (const auto& copy : copies) {
            struct stat info {};
            benchmark::DoNotOptimize(::stat(copy.c_str(), &info));
        }
}

constexpr std::size_t kBodyBytes = 10 * 1000 * 1000;

struct LargeBody {
    LargeBody() {
        fs::create_directories(folder);
        bytes.resize(kBodyBytes);
        std::mt19937 random(7);
        for (auto& b : bytes) b = static_cast<char>(random());
        std::ofstream(folder / "large.mp4", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    ~LargeBody() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    fs::path folder = fs::temp_directory_path() / ("quarvel-bench-large-" + std::to_string(::getpid()));
    std::string bytes;
};

void write(const fs::path& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// The body fetched from a file URL into the help cache: read through the client, written as a copy
// and indexed. The copy is purged between iterations, untimed.
void LocalCopyOf10MB(benchmark::State& state) {
    Folders folders;
    LargeBody body;
    auto provider = QVCachedRemoteResourcesProvider::make(
        "bench", *pf::Url::fromString("file://" + body.folder.string() + "/"), true, nullptr, folders.storage);
    const auto url = *pf::Url::fromString("file://" + (body.folder / "large.mp4").string());
    for (auto _ : state) {
        state.PauseTiming();
        provider->purgeCachedResources();
        state.ResumeTiming();
        bool done = false, ok = false;
        provider->fetchResources({url}, [&](auto result) {
            done = true;
            ok = result.ok();
        });
        if (!pf::RunLoop::main()->runUntil([&] { return done; }, 60) || !ok) state.SkipWithError("the fetch failed");
    }
}

void PlainWriteOf10MB(benchmark::State& state) {
    LargeBody body;
    const auto path = body.folder / "copy.mp4";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(path);
        state.ResumeTiming();
        write(path, body.bytes);
    }
}

void ReadAndWriteOf10MB(benchmark::State& state) {
    LargeBody body;
    const auto path = body.folder / "copy.mp4";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(path);
        state.ResumeTiming();
        std::ifstream in(body.folder / "large.mp4", std::ios::binary);
        std::string bytes(kBodyBytes, '\0');
        in.read(bytes.data(), std::streamsize(bytes.size()));
        write(path, bytes);
    }
}

BENCHMARK(CurlMultiDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(HelpPrefetchFromLoopback)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(StatOfTheCopies)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(HelpPrefetchOverCompleteCache)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(PlainWriteOf10MB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadAndWriteOf10MB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LocalCopyOf10MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void reportHelpPrefetch(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    auto ratio = [&](const char* name, const char* reference, const char* unit) {
        if (!t.count(name) || !t.count(reference) || t[reference] <= 0) return;
        r.line("%-30s %10.2f %s = %7.2f x %s (%.2f %s)\n", name, t[name], unit, t[name] / t[reference], reference,
               t[reference], unit);
    };
    r.heading("\nHelp prefetch and local copies (%zu shipped media), as ratios to the same work done directly:\n",
              mediaNames().size());
    ratio("HelpPrefetchFromLoopback", "CurlMultiDownload", "ms");
    ratio("HelpPrefetchOverCompleteCache", "StatOfTheCopies", "us");
    ratio("LocalCopyOf10MB", "PlainWriteOf10MB", "ms");
    ratio("LocalCopyOf10MB", "ReadAndWriteOf10MB", "ms");
}

const bool helpPrefetchHooks = benchsupport::addFileHooks({.report = reportHelpPrefetch});

}  // namespace bench_app_help_prefetch
}  // namespace
