// Opening the photo drawer over a photo-library folder whose camera roll holds 10,000 photographs
// (links to the fixture photos under 10,000 names): the drawer controller is made and loaded
// (its album list, and the camera-roll level above it that a drawer opens on by default), the
// camera roll's collection is fetched and installed in its grid, the drawer opens without
// animation and the window is laid out and drawn once by the compositor. The reference, in the
// same run, is a full reload of the same album in a plain photos grid of the same size, drawn the
// same way: the ratio is what the drawer adds to showing the album.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/library/assets/QVPhotosAssetCache.h"
#include "app/library/assets/QVPhotosFetchingAdapter.h"
#include "app/library/collections/QVPhotosAssetCollectionProvider.h"
#include "app/library/drawer/QVDrawerView.h"
#include "app/library/drawer/QVNavigationController.h"
#include "app/library/drawer/QVPhotoDrawerViewController.h"
#include "app/library/grid/QVPhotosDataSource.h"
#include "app/library/grid/QVPhotosViewController.h"
#include "app/library/items/QVFeaturePhotosCategory.h"
#include "bench/BenchPaths.h"
#include "bench/RatioReporter.h"
#include "bench/UIBenchSupport.h"
#include "platform/foundation/RunLoop.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/InjectorModule.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/views/Window.h"

namespace fs = std::filesystem;

namespace {
namespace bench_app_drawer {

// The folder is filled with this many files and loadedAllPhotos() waits for exactly this count, so
// both must keep using the one constant.
constexpr int kCameraRollPhotos = 10000;
constexpr double kWidth = 375, kHeight = 667;

// DrawerLibrary sets the adapter before it adds the module to the injector, so configure() has a
// real adapter to bind.
class DrawerBenchModule : public pf::InjectorModule {
public:
    std::shared_ptr<QVPhotosFetchingAdapter> adapter;
    void configure() override { bind<QVPhotosFetchingAdapter>(adapter); }
};

// The library folder and the services over it, made once for the run.
struct DrawerLibrary {
    fs::path folder;
    // Stays null when the library cannot be opened over the folder. Both benchmarks then skip, and
    // the destructor takes it as the sign that no shared state was replaced.
    std::shared_ptr<pf::PhotoLibrary> library;
    std::shared_ptr<pf::Injector> injector = std::make_shared<pf::Injector>();
    std::shared_ptr<pf::Injector> previous;
    DrawerLibrary() {
        // The process id keeps two runs at the same time from filling, or removing, each other's
        // folder.
        folder = fs::temp_directory_path() / ("quarvel-bench-drawer-" + std::to_string(::getpid()));
        const fs::path roll = folder / pf::PhotoLibrary::CameraRollFolderName;
        fs::create_directories(roll);
        const fs::path fixtures = fs::path(benchsupport::sourceDir()) / "tests/fixtures/photos";
        const char* sources[] = {"fruits.jpg", "building.jpg", "leuvenA.jpg"};
        for (int i = 0; i < kCameraRollPhotos; ++i) {
            // Starting at 10000 gives every name five digits, IMG_10000.jpg to IMG_19999.jpg, so
            // sorting by name is the same as sorting by number.
            const fs::path name = roll / ("IMG_" + std::to_string(10000 + i) + ".jpg");
            std::error_code linked;
            // A hard link costs no image data on disk, but it cannot cross file systems and fails
            // when the name already exists. The error code turns such a failure into a copy that
            // overwrites. If the copy fails too, it throws.
            fs::create_hard_link(fixtures / sources[i % 3], name, linked);
            if (linked) fs::copy_file(fixtures / sources[i % 3], name, fs::copy_options::overwrite_existing);
        }
        auto made = pf::PhotoLibrary::libraryWithRootDirectory(folder);
        if (made.ok()) library = *made;
        // Leaves before the shared cache and the default injector are touched, which is why the
        // destructor restores them only when there is a library.
        if (!library) return;
        auto module = std::make_shared<DrawerBenchModule>();
        module->adapter = std::make_shared<QVPhotosFetchingAdapter>(library);
        // The shared cache and the injector get the same adapter, so both read from this one
        // library.
        QVPhotosAssetCache::setSharedCache(QVPhotosAssetCache::make(module->adapter));
        injector->addModule(module);
        previous = pf::Injector::defaultInjector();
        pf::Injector::setDefaultInjector(injector);
    }
    ~DrawerLibrary() {
        if (library) {
            QVPhotosAssetCache::setSharedCache(nullptr);
            pf::Injector::setDefaultInjector(previous);
        }
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

// Built on the first call, which both benchmarks make before their timed loop, so filling the
// folder is not measured. The folder is removed when the static is destroyed at program exit.
DrawerLibrary& drawerLibrary() {
    static DrawerLibrary made;
    return made;
}

pf::Compositor::Frame drawerFrame() {
    pf::Compositor::Frame frame = uibench::screenFrame();
    frame.area = pf::Rect::make(0, 0, kWidth, kHeight);
    return frame;
}

std::shared_ptr<pf::Window> windowOfDrawerSize() {
    auto window = pf::Window::make();
    window->setFrame(pf::Rect::make(0, 0, kWidth, kHeight));
    window->makeKeyAndVisible();
    return window;
}

// True once section 1 holds the whole camera roll. The section count is tested first, so section 1
// is not asked for before it exists, and a grid with no data source yet counts as not loaded.
bool loadedAllPhotos(const QVPhotosViewController& grid) {
    const auto& source = grid.dataSource();
    return source && source->numberOfSections() >= 2 && source->numberOfItemsInSection(1) == kCameraRollPhotos;
}

void BM_PhotoDrawerOpen(benchmark::State& state) {
    auto* compositor = uibench::compositor(state);
    // The compositor is tested first, so without one the 10,000 files are not created.
    if (!compositor || !drawerLibrary().library) {
        if (compositor) state.SkipWithError("no photo library");
        return;
    }
    auto window = windowOfDrawerSize();
    auto category = QVFeaturePhotosCategory::make();
    for (auto _ : state) {
        auto drawer = QVPhotoDrawerViewController::initWithPhotosCategory(category, nullptr);
        window->setRootViewController(drawer);
        auto top = std::dynamic_pointer_cast<QVPhotosViewController>(
            drawer->photosNavigationController()->topViewController());
        // The load is asynchronous: the run loop is turned until the grid is full, inside the
        // timed part. A top controller of another type ends the benchmark as a failed load does.
        if (!top || !pf::RunLoop::main()->runUntil([&] { return loadedAllPhotos(*top); }, 60)) {
            state.SkipWithError("the drawer did not load the camera roll");
            break;
        }
        drawer->openPhotoDrawerAnimated(false);
        window->layoutIfNeeded();
        pf::RenderServer::shared().displayPendingLayers();
        benchmark::DoNotOptimize(compositor->renderImage(*window->layer(), drawerFrame()));
        // Taking the drawer out of the window and draining the work this queues is not timed, and
        // the next iteration starts with an idle run loop.
        state.PauseTiming();
        window->setRootViewController(nullptr);
        pf::RunLoop::main()->runUntilIdle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PhotoDrawerOpen)->Unit(benchmark::kMillisecond);

void BM_CameraRollGridReload(benchmark::State& state) {
    auto* compositor = uibench::compositor(state);
    if (!compositor || !drawerLibrary().library) {
        if (compositor) state.SkipWithError("no photo library");
        return;
    }
    auto window = windowOfDrawerSize();
    for (auto _ : state) {
        auto grid = QVPhotosViewController::make(QVCategory(QVCategoryMain),
                                                 {QVPhotosAssetCollectionProvider::providerWithCameraRoll()});
        // From here the steps match those of BM_PhotoDrawerOpen, apart from opening the drawer. A
        // step changed in only one of them would shift the ratio.
        window->setRootViewController(grid);
        if (!pf::RunLoop::main()->runUntil([&] { return loadedAllPhotos(*grid); }, 60)) {
            state.SkipWithError("the grid did not load the camera roll");
            break;
        }
        window->layoutIfNeeded();
        pf::RenderServer::shared().displayPendingLayers();
        benchmark::DoNotOptimize(compositor->renderImage(*window->layer(), drawerFrame()));
        state.PauseTiming();
        window->setRootViewController(nullptr);
        pf::RunLoop::main()->runUntilIdle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CameraRollGridReload)->Unit(benchmark::kMillisecond);

void reportAppDrawer(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    const std::string what = "BM_PhotoDrawerOpen", of = "BM_CameraRollGridReload";
    // Either time is missing when a filter leaves its benchmark out. count() comes before t[of],
    // because indexing a standard map would insert a zero entry. With 300 ms against 200 ms the
    // line shows 1.50 x.
    if (!t.count(what) || !t.count(of) || t[of] <= 0) return;
    r.heading("\nOpening the photo drawer over 10,000 photos beside a full reload of the same album:\n");
    r.line("%-26s %9.1f ms = %6.2f x %s (%.1f ms)\n", what.c_str(), t[what], t[what] / t[of], of.c_str(), t[of]);
}

// Initialising this constant registers the report before main() runs.
const bool appDrawerHooks = benchsupport::addFileHooks({
    .report = reportAppDrawer,
});

}  // namespace bench_app_drawer
}  // namespace
