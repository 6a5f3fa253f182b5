// One frame of scrolling the photos grid over a library folder of 3000 photographs (links to the
// fixture photos under 3000 names): the scroll step, the layout pass that dequeues and fills the
// cells coming into view (each asks for its thumbnail at its pixel size and cancels the request of
// the photo it showed before), the thumbnails that arrived since the last frame, and the
// compositor's frame of the window drawn into an image. The reference is a compositor frame of a plain window of the
// same size in the same run: the ratio is what the grid costs on top of drawing a screen.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/library/assets/QVFilePath.h"
#include "app/library/collections/QVBasicAssetCollectionProvider.h"
#include "app/library/collections/QVFileAssetCollection.h"
#include "app/library/grid/QVPhotosDataSource.h"
#include "app/library/grid/QVPhotosViewController.h"
#include "bench/BenchPaths.h"
#include "bench/RatioReporter.h"
#include "bench/UIBenchSupport.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/containers/CollectionView.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/views/Window.h"

namespace fs = std::filesystem;

namespace {
namespace bench_app_grid {

constexpr int kLibraryPhotos = 3000;
constexpr double kWidth = 375, kHeight = 573, kStep = 31;

// The library folder, made once for the run.
struct Library {
    fs::path folder;
    std::vector<std::shared_ptr<QVFilePath>> photos;
    Library() {
        folder = fs::temp_directory_path() / ("quarvel-bench-grid-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        const fs::path fixtures = fs::path(benchsupport::sourceDir()) / "tests/fixtures/photos";
        const char* sources[] = {"fruits.jpg", "building.jpg", "leuvenA.jpg"};
        for (int i = 0; i < kLibraryPhotos; ++i) {
            const fs::path name = folder / ("IMG_" + std::to_string(10000 + i) + ".jpg");
            std::error_code linked;
            fs::create_hard_link(fixtures / sources[i % 3], name, linked);
            if (linked) fs::copy_file(fixtures / sources[i % 3], name, fs::copy_options::overwrite_existing);
            photos.push_back(QVFilePath::filePathWithPath(name.string()));
        }
    }
    ~Library() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

Library& library() {
    static Library made;
    return made;
}

// The window's area at the screen's scale, drawn by the toolkit's compositor into an image.
pf::Compositor::Frame gridFrame() {
    pf::Compositor::Frame frame = uibench::screenFrame();
    frame.area = pf::Rect::make(0, 0, kWidth, kHeight);
    return frame;
}

std::shared_ptr<pf::Window> windowOfGridSize() {
    auto window = pf::Window::make();
    window->setFrame(pf::Rect::make(0, 0, kWidth, kHeight));
    window->makeKeyAndVisible();
    return window;
}

void BM_PhotosGridScrollFrame(benchmark::State& state) {
    auto* compositor = uibench::compositor(state);
    if (!compositor) return;
    auto window = windowOfGridSize();
    auto album = QVFileAssetCollection::collectionWithName("Library", library().photos);
    auto controller = QVPhotosViewController::make(
        QVCategory(QVCategoryMain), {QVBasicAssetCollectionProvider::providerWithAssetCollection(album)});
    window->setRootViewController(controller);
    pf::RunLoop::main()->runUntil([&] { return controller->dataSource() != nullptr; }, 30);
    window->layoutIfNeeded();
    auto collection = controller->selectorView()->collectionView();
    collection->layoutIfNeeded();
    const double end = collection->contentSize().height - kHeight;
    if (!controller->dataSource() || controller->dataSource()->numberOfItemsInSection(1) != kLibraryPhotos ||
        end <= kHeight) {
        state.SkipWithError("the grid did not load the library folder");
        return;
    }
    double y = 0;
    std::size_t cellsShown = 0;
    for (auto _ : state) {
        y += kStep;
        if (y > end) y = 0;
        collection->setContentOffset({0, y}, false);
        window->layoutIfNeeded();
        pf::RunLoop::main()->runUntilIdle();
        pf::RenderServer::shared().displayPendingLayers();
        benchmark::DoNotOptimize(compositor->renderImage(*window->layer(), gridFrame()));
        cellsShown += controller->selectorView()->indexPathsForVisibleItems().size();
    }
    state.counters["visible_cells"] = benchmark::Counter(double(cellsShown) / double(state.iterations()));
    window->setRootViewController(nullptr);
    pf::RunLoop::main()->runUntilIdle();
}
BENCHMARK(BM_PhotosGridScrollFrame)->Unit(benchmark::kMicrosecond);

void BM_PlainWindowFrame(benchmark::State& state) {
    auto* compositor = uibench::compositor(state);
    if (!compositor) return;
    auto window = windowOfGridSize();
    auto view = pf::View::make(pf::Rect::make(0, 0, kWidth, kHeight));
    window->addSubview(view);
    bool light = false;
    for (auto _ : state) {
        view->setBackgroundColor(light ? pf::Color::grey(0.3) : pf::Color::grey(0.2));
        light = !light;
        window->layoutIfNeeded();
        pf::RunLoop::main()->runUntilIdle();
        pf::RenderServer::shared().displayPendingLayers();
        benchmark::DoNotOptimize(compositor->renderImage(*window->layer(), gridFrame()));
    }
}
BENCHMARK(BM_PlainWindowFrame)->Unit(benchmark::kMicrosecond);

void reportAppGrid(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    const std::string what = "BM_PhotosGridScrollFrame", of = "BM_PlainWindowFrame";
    if (!t.count(what) || !t.count(of) || t[of] <= 0) return;
    r.heading("\nA frame of scrolling the photos grid beside a plain window's frame in the same run:\n");
    r.line("%-26s %9.1f us = %6.2f x %s (%.1f us)\n", what.c_str(), t[what], t[what] / t[of], of.c_str(), t[of]);
}

const bool appGridHooks = benchsupport::addFileHooks({
    .report = reportAppGrid,
});

}  // namespace bench_app_grid
}  // namespace
