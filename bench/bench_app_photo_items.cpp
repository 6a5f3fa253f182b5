// The photo strip following its album, beside a full reload measured in the same run:
//   - a batch of 100 library changes (insertions, removals, replacements at random places)
//     applied to a visible album of 10,000 photos, each reaching its photo collection as one
//     indexed change;
//   - the same batch followed by building the album's photo collection afresh, as a strip that
//     reloads on every change report would.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/library/collections/QVAssetCollection.h"
#include "app/library/items/QVFeaturePhotoCollection.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/library/assets/QVFilePath.h"
#include "bench/RatioReporter.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

namespace {
namespace bench_app_photo_items {

constexpr std::size_t kPhotos = 10000;
constexpr int kBatch = 100;

class BenchAlbum : public pf::Object, public QVAssetCollection {
    PF_CLASS(BenchAlbum, pf::Object)
public:
    BenchAlbum() = default;
    std::string name() const override { return "Camera Roll"; }
    pf::Value collectionIdentifier() const override { return pf::Value("bench.album"); }
    pf::Array subcollections() const override { return {}; }
    pf::Array assets() const override { return assets_; }
    void insert(std::size_t i, pf::Value asset) {
        changeArray("assets", pf::KeyValueChange::Kind::Insertion, pf::IndexSet(i),
                    [&] { assets_.insert(assets_.begin() + static_cast<long>(i), std::move(asset)); });
    }
    void remove(std::size_t i) {
        changeArray("assets", pf::KeyValueChange::Kind::Removal, pf::IndexSet(i),
                    [&] { assets_.erase(assets_.begin() + static_cast<long>(i)); });
    }
    void replace(std::size_t i, pf::Value asset) {
        changeArray("assets", pf::KeyValueChange::Kind::Replacement, pf::IndexSet(i),
                    [&] { assets_[i] = std::move(asset); });
    }
    pf::Array assets_;
    static void describe(pf::ClassDescription<BenchAlbum>& d) { d.property("assets", &BenchAlbum::assets); }
};

pf::Value benchPhoto(std::size_t i) {
    return pf::Value(
        QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPath("/photos/IMG_" + std::to_string(i) + ".jpg")));
}

std::shared_ptr<BenchAlbum> benchAlbum() {
    auto album = std::make_shared<BenchAlbum>();
    for (std::size_t i = 0; i < kPhotos; ++i) album->assets_.push_back(benchPhoto(i));
    return album;
}

// One batch: the same sequence of changes for both benchmarks, the album keeping its size.
void applyBatch(BenchAlbum& album, std::mt19937& random, std::size_t& next) {
    for (int k = 0; k < kBatch; ++k) {
        const std::size_t n = album.assets_.size();
        switch (k % 3) {
            case 0:
                album.insert(random() % (n + 1), benchPhoto(next++));
                break;
            case 1:
                album.remove(random() % n);
                break;
            default:
                album.replace(random() % n, benchPhoto(next++));
                break;
        }
    }
}

void BM_Apply100Changes_PhotoCollection(benchmark::State& state) {
    auto album = benchAlbum();
    auto collection = QVFeaturePhotoCollection::collectionWithAssetCollection(album);
    std::mt19937 random(7);
    std::size_t next = kPhotos;
    for (auto _ : state) {
        applyBatch(*album, random, next);
        if (collection->items().size() != album->assets_.size()) state.SkipWithError("items out of step");
    }
}
BENCHMARK(BM_Apply100Changes_PhotoCollection)->Unit(benchmark::kMillisecond);

void BM_Apply100ChangesAndReload_FullReload(benchmark::State& state) {
    auto album = benchAlbum();
    std::mt19937 random(7);
    std::size_t next = kPhotos;
    for (auto _ : state) {
        applyBatch(*album, random, next);
        auto reloaded = QVFeaturePhotoCollection::collectionWithAssetCollection(album);
        benchmark::DoNotOptimize(reloaded->items().size());
        state.PauseTiming();
        reloaded.reset();  // its teardown is no part of the reload
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Apply100ChangesAndReload_FullReload)->Unit(benchmark::kMillisecond);

void reportAppPhotoItems(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    const std::string what = "BM_Apply100Changes_PhotoCollection", of = "BM_Apply100ChangesAndReload_FullReload";
    r.heading("\nRatios to the reference of the same job in the same run:\n");
    if (t.count(what) && t.count(of) && t[of] > 0)
        r.line("%-36s %9.3f ms = %6.3f x %s (%.3f ms)\n", what.c_str(), t[what], t[what] / t[of], of.c_str(), t[of]);
}

const bool appPhotoItemsHooks = benchsupport::addFileHooks({.report = reportAppPhotoItems});

}  // namespace bench_app_photo_items
}  // namespace
