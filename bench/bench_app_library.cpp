// The photo library's change mapping, beside a reference measured in the same run:
//   - a batch of 100 library changes (40 new photos, 30 deleted, 20 changed, 10 moved) applied to
//     a visible album of 2000 photos step by step (the change details, the indexed removals,
//     insertions and replacements, and an observer that keeps its own copy, as a grid does)
//   - beside the same change reported as a whole, which reloads the same album (a new fetch,
//     every photo removed and inserted again, the same observer).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <random>
#include <string>
#include <vector>

#include "app/library/collections/QVPhotosAssetCollection.h"
#include "app/library/assets/QVPhotosFetchingAdapter.h"
#include "bench/RatioReporter.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/photos/PhotoAsset.h"
#include "platform/photos/PhotoChange.h"
#include "platform/photos/PhotoCollection.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/PhotoLibraryIndex.h"
#include "platform/runtime/Observation.h"

namespace fs = std::filesystem;

namespace {
namespace bench_app_library {

// Builds a temporary photo library on disk, records one real change to it, and times how an album
// takes that change in two forms. `Fixture` fetches the album before the change, registers a
// recorder, performs the change and waits for the report; that order gives it both the old state
// and the change leading away from it. Each iteration then starts a new `VisibleAlbum` from the
// old state and applies either the recorded change or a copy marked as not incremental. Both must
// end with the same number of photos, in the collection and in the observer's copy.
constexpr int albumPhotos = 2000;

// Keeps the latest report only. The lock covers a report arriving on another thread; the fixture
// reads `last` without it, but only after draining the change queue and unregistering.
class LastChange : public pf::PhotoLibraryChangeObserver {
public:
    void photoLibraryDidChange(const std::shared_ptr<pf::PhotoChange>& change) override {
        std::lock_guard lock(mutex);
        last = change;
    }
    std::mutex mutex;
    std::shared_ptr<pf::PhotoChange> last;
};

// Sets a file's time to a fixed base plus an offset, so times don't depend on when the benchmark
// runs. `last_write_time` takes the file clock, hence the conversion from system time.
void setTime(const fs::path& path, int seconds) {
    using namespace std::chrono;
    fs::last_write_time(path,
                        file_clock::from_sys(system_clock::time_point(std::chrono::seconds(1577836800 + seconds))));
}

// A library whose album "Visible" holds 2000 small photos, and one change of 100 steps to it.
struct Fixture {
    fs::path root;
    std::shared_ptr<pf::PhotoLibrary> library;
    std::shared_ptr<QVPhotosFetchingAdapter> adapter;
    std::shared_ptr<pf::PhotoAssetCollection> album;
    std::shared_ptr<pf::PhotoFetchResult> before;
    std::shared_ptr<pf::PhotoChange> incremental, whole;
    // Set at the very end of the constructor, so every early return leaves it false and the
    // benchmarks skip.
    bool ok = false;

    Fixture() {
        root = fs::temp_directory_path() / ("bench-library-" + std::to_string(::getpid()));
        fs::create_directories(root / "Visible");
        std::vector<std::uint8_t> jpeg;
        cv::Mat pixels(16, 16, CV_8UC3);
        cv::randu(pixels, 0, 256);
        cv::imencode(".jpg", pixels, jpeg);
        // All photos share the same JPEG bytes and differ in path and time alone. The stream
        // closes before `setTime` runs; a later flush would overwrite the time just set.
        auto write = [&](const fs::path& path, int seconds) {
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
            setTime(path, seconds);
        };
        // Times are ten seconds apart, from 0 to 19990. The change later draws offsets from 0 to
        // 19999, so new and moved photos are spread through the album rather than gathered at one
        // end.
        for (int i = 0; i < albumPhotos; ++i) write(root / "Visible" / ("p" + std::to_string(i) + ".jpg"), i * 10);
        auto opened = pf::PhotoLibrary::libraryWithRootDirectory(root);
        if (!opened) return;
        library = *opened;
        adapter = std::make_shared<QVPhotosFetchingAdapter>(library);
        album = std::dynamic_pointer_cast<pf::PhotoAssetCollection>(
            adapter
                ->fetchAssetCollectionsWithType(pf::PhotoAssetCollectionType::Album,
                                                pf::PhotoAssetCollectionSubtype::Any, nullptr)
                ->firstObject());
        if (!album) return;
        // Has to be fetched before `performChanges`, as both benchmarks start from this result.
        before = adapter->fetchAssetsInAssetCollection(album, QVPhotosAssetCollection::fetchOptionsForImages());

        auto recorder = std::make_shared<LastChange>();
        library->registerChangeObserver(recorder);
        // A fixed seed, so repeated runs shuffle and draw alike.
        std::mt19937 rng(7);
        auto any = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        auto status = library->performChanges([&](pf::PhotoLibraryIndex& index) -> pf::Status {
            std::vector<pf::PhotoLibraryIndex::Asset*> entries;
            for (auto& entry : index.assets) entries.push_back(&entry);
            std::shuffle(entries.begin(), entries.end(), rng);
            // One cursor runs through the shuffled entries, so no photo is in two groups: 0 to 29
            // are deleted, 30 to 49 made favorites and 50 to 59 given a new date. With the 40 new
            // files that makes 100 changes, and the folder goes from 2000 files to 2010.
            std::size_t next = 0;
            for (int i = 0; i < 30; ++i) fs::remove(root / entries[next++]->path);
            for (int i = 0; i < 20; ++i) entries[next++]->favorite = true;
            for (int i = 0; i < 10; ++i) entries[next++]->creationDate = 1577836800.0 + any(albumPhotos * 10);
            for (int i = 0; i < 40; ++i)
                write(root / "Visible" / ("n" + std::to_string(i) + ".jpg"), any(albumPhotos * 10));
            return {};
        });
        // An empty block run synchronously waits for the work queued before it, so the report has
        // reached the recorder before it is unregistered and read.
        library->changeQueue()->sync([] {});
        library->unregisterChangeObserver(recorder.get());
        if (!status || !recorder->last) return;
        incremental = recorder->last;
        // Carries the same state after the change as `incremental`, so the two benchmarks differ
        // in the route and not in the outcome.
        whole = std::make_shared<pf::PhotoChange>(library.get(), incremental->stateAfterChanges(), false);
        ok = true;
    }
    ~Fixture() {
        library.reset();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

// A slot rather than a plain static object, so the finish hook can destroy the fixture before the
// process exits.
std::unique_ptr<Fixture>& fixtureSlot() {
    static std::unique_ptr<Fixture> slot;
    return slot;
}

Fixture& fixture() {
    if (!fixtureSlot()) fixtureSlot() = std::make_unique<Fixture>();
    return *fixtureSlot();
}

// The visible album: the collection at the state before the change, and an observer that keeps
// its own copy of the photos from the reports alone.
struct VisibleAlbum {
    std::shared_ptr<QVPhotosAssetCollection> collection;
    pf::Array shown;
    pf::Observation observation;

    // The observer captures `this`, so the object must stay at one address while observed;
    // `applyChange` holds it by `unique_ptr`.
    explicit VisibleAlbum(const Fixture& f) {
        collection = QVPhotosAssetCollection::collectionWithLocalIdentifier(
            f.album->localIdentifier(), f.album->localizedTitle(), f.before, f.adapter);
        shown = collection->assets();
        observation = collection->observe("assets", pf::ObservingOptions::New, [this](const pf::KeyValueChange& c) {
            const pf::Array values = c.newValue.isArray() ? c.newValue.array() : pf::Array{};
            // Walks the new values in step with the indexes: the first value belongs to the first
            // index, and so on.
            std::size_t k = 0;
            switch (c.kind) {
                case pf::KeyValueChange::Kind::Setting:
                    shown = values;
                    break;
                // Erases from the highest index down, because each erase shifts what follows. For
                // indexes 2 and 5, erasing 2 first would move the photo at 5 to 4, and the wrong
                // one would go next.
                case pf::KeyValueChange::Kind::Removal: {
                    const auto all = c.indexes.indexes();
                    for (auto it = all.rbegin(); it != all.rend(); ++it)
                        shown.erase(shown.begin() + static_cast<std::ptrdiff_t>(*it));
                    break;
                }
                // Goes upward, as the indexes are positions in the finished array. Inserting x and
                // y at 1 and 3 into A B C gives A x B C, then A x B y C.
                case pf::KeyValueChange::Kind::Insertion:
                    for (std::size_t at : c.indexes)
                        shown.insert(shown.begin() + static_cast<std::ptrdiff_t>(at), values[k++]);
                    break;
                case pf::KeyValueChange::Kind::Replacement:
                    for (std::size_t at : c.indexes) shown[at] = values[k++];
                    break;
            }
        });
    }
};

void applyChange(benchmark::State& state, bool incremental) {
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("library fixture not made");
        return;
    }
    // Taken from the incremental change for both benchmarks, so the full reload is held to the
    // same count.
    const std::size_t expected =
        f.incremental->changeDetailsForFetchResult(f.before)->fetchResultAfterChanges()->count();
    for (auto _ : state) {
        state.PauseTiming();
        // A new album for every iteration, because applying the change alters it and a second
        // application would start from the wrong state.
        auto visible = std::make_unique<VisibleAlbum>(f);
        state.ResumeTiming();
        visible->collection->applyChange(incremental ? *f.incremental : *f.whole);
        state.PauseTiming();
        // Compares counts, not order or content. Checking `shown` as well catches reports that
        // don't add up to the collection's own result.
        if (visible->shown.size() != expected || visible->collection->assets().size() != expected)
            state.SkipWithError("the album does not hold the changed library's photos");
        visible.reset();  // unregisters from the library outside the timing
        state.ResumeTiming();
    }
}

void BM_ApplyBatchOf100Changes_Album(benchmark::State& state) {
    applyChange(state, true);
}
BENCHMARK(BM_ApplyBatchOf100Changes_Album)->Unit(benchmark::kMillisecond);

void BM_FullReload_Album(benchmark::State& state) {
    applyChange(state, false);
}
BENCHMARK(BM_FullReload_Album)->Unit(benchmark::kMillisecond);

void reportAppLibrary(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    const std::string what = "BM_ApplyBatchOf100Changes_Album", of = "BM_FullReload_Album";
    // Prints nothing unless both benchmarks ran. A ratio under 1 means the steps beat the reload:
    // 2 ms against 8 ms prints 0.250 x.
    if (!t.count(what) || !t.count(of) || t[of] <= 0) return;
    r.heading("\nRatio to a full reload of the same album in the same run:\n");
    r.line("%-34s %9.3f ms = %6.3f x %s (%.3f ms)\n", what.c_str(), t[what], t[what] / t[of], of.c_str(), t[of]);
}

void finishAppLibrary() {
    fixtureSlot().reset();
}

// Initialized before `main` starts, which registers the hooks without any call from elsewhere.
const bool appLibraryHooks = benchsupport::addFileHooks({
    .report = reportAppLibrary,
    .finish = finishAppLibrary,
});

}  // namespace bench_app_library
}  // namespace
