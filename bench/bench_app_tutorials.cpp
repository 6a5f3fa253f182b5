// The tutorials: parsing a catalog of 20 tutorials into models beside parsing the same JSON with
// nlohmann-json alone; building a tutorial screen of 8 slides from pictures in the local copies
// (the file server's cached provider) up to its pages beside decoding the same pictures with
// OpenCV; and one scroll frame of a catalog of 20 boxes beside a plain collection view of the same
// size.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "app/foundation/localization/QVError.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "app/tutorials/QVTutorialsClasses.h"
#include "app/tutorials/catalog/QVRemoteTutorialsProvider.h"
#include "app/tutorials/catalog/QVTutorialsCatalogView.h"
#include "app/tutorials/screens/QVTutorialViewController.h"
#include "bench/BenchPaths.h"
#include "bench/RatioReporter.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/containers/CollectionViewFlowLayout.h"
#include "platform/ui/views/Window.h"

namespace {
namespace bench_app_tutorials {

// Both parse benchmarks read the same in-memory catalog bytes, while the picture benchmarks share
// the JPEG files that the same Fixture writes once per process. The screen benchmark installs an
// injector whose provider serves that folder, then builds a tutorial screen and spins the main run
// loop until its pages exist. The two scrolling benchmarks share scrollFrames, so they differ just
// in the view that their setup puts into the window. The report runs afterwards and pairs the
// timings by benchmark name, so a renamed benchmark must also be renamed there.
constexpr int kTutorials = 20;
constexpr int kSlides = 8;

// The text is the same on each call, so runs are comparable. Slide s of a tutorial points at
// pics/s.jpg and the thumbnail at pics/0.jpg; these relative names must match the files that
// Fixture writes under its version folder.
std::string catalogText() {
    nlohmann::json tutorials = nlohmann::json::array();
    for (int i = 0; i < kTutorials; ++i) {
        nlohmann::json slides = nlohmann::json::array();
        for (int s = 0; s < kSlides; ++s)
            slides.push_back({{"key", "s" + std::to_string(s)},
                              {"title", "Slide " + std::to_string(s)},
                              {"text", "What this slide of tutorial " + std::to_string(i) + " shows, in a sentence or two."},
                              {"images", {{{"image", "pics/" + std::to_string(s) + ".jpg"}, {"label", "picture"}}}}});
        // The remainder by 3 spreads the three difficulty names over the catalog: 0 gives easy, 1
        // medium, 2 advanced and 3 easy again, so 20 tutorials hold 7, 7 and 6 of them.
        tutorials.push_back({{"key", "tutorial-" + std::to_string(i)},
                             {"title", "Tutorial " + std::to_string(i)},
                             {"difficulty", i % 3 == 0 ? "easy" : i % 3 == 1 ? "medium" : "advanced"},
                             {"thumbnail", "pics/0.jpg"},
                             {"slides", slides}});
    }
    // The doubled braces make an object with the single key "tutorials", because the inner pair
    // starts with a string.
    return nlohmann::json{{"tutorials", tutorials}}.dump();
}

// A folder served as file URLs: the catalog and 8 pictures (640 × 480) cut from a photograph, under
// app folders of their own.
struct Fixture {
    std::filesystem::path folder;
    // Holds the same bytes as tutorials-en.json, so the parse benchmarks time no file reading.
    pf::Data catalog;
    std::vector<std::filesystem::path> pictures;
    Fixture() {
        folder = std::filesystem::temp_directory_path() / "quarvel-bench-tutorials";
        // Clears what an earlier run left, which includes the database that the screen benchmark
        // keeps in this folder.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "v1.2.8" / "pics");
        // Set before the fixture is handed out, so benchmarks that go through it find the app
        // folders already redirected.
        pf::AppFolders::setRootOverride(folder / "home");
        const std::string text = catalogText();
        catalog.assign(text.begin(), text.end());
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // file is complete before anything opens it.
        std::ofstream(folder / "v1.2.8" / "tutorials-en.json") << text;
        const cv::Mat photo = cv::imread(std::string(benchsupport::sourceDir()) + "/tests/fixtures/photos/fruits.jpg");
        for (int s = 0; s < kSlides; ++s) {
            cv::Mat picture;
            // Each slide gets its own crop, so the pictures differ. On a photo of at least 928 ×
            // 684, slide 7 starts at x = 7 · 41 = 287 and y = 7 · 29 = 203. The max keeps the
            // modulus above zero: a photo 640 wide or less gives a modulus of 1 and therefore x =
            // 0.
            const int x = (s * 41) % std::max(1, photo.cols - 640), y = (s * 29) % std::max(1, photo.rows - 480);
            // The min keeps the crop inside a photo smaller than 640 × 480, and the resize then
            // brings it to the common size, so each picture costs the decoders a similar amount.
            cv::resize(photo(cv::Rect(x, y, std::min(640, photo.cols - x), std::min(480, photo.rows - y))), picture,
                       cv::Size(640, 480));
            const auto path = folder / "v1.2.8" / "pics" / (std::to_string(s) + ".jpg");
            cv::imwrite(path.string(), picture);
            pictures.push_back(path);
        }
    }
    // The trailing slash marks the last path part as a folder. By the usual URL rules, resolving
    // pics/0.jpg against a base without it would replace v1.2.8 instead of descending into it.
    pf::Url server() const { return *pf::Url::fromUnescapedString("file://" + (folder / "v1.2.8").string() + "/"); }
};

// The static is built on the first call and reused afterwards, so the benchmarks share one folder
// and the pictures are written once.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_ParseCatalogWithNlohmann(benchmark::State& state) {
    const auto& data = fixture().catalog;
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(data.begin(), data.end()));
}
BENCHMARK(BM_ParseCatalogWithNlohmann);

void BM_ParseCatalogIntoModels(benchmark::State& state) {
    const QVTutorialsURLPolicy policy{fixture().server(), {}};
    for (auto _ : state) {
        auto catalog = QVTutorialsCatalog::catalogFromData(fixture().catalog, policy);
        // Checking the count as well as the result keeps a partly read catalog from being reported
        // as a fast parse.
        if (!catalog || (*catalog)->tutorials.size() != kTutorials) return state.SkipWithError("the catalog did not parse");
        benchmark::DoNotOptimize(catalog);
    }
}
BENCHMARK(BM_ParseCatalogIntoModels);

// One iteration decodes the whole set of pictures, the same number as one tutorial has slides,
// which is what makes the ratio in the report meaningful.
void BM_DecodeSlidePicturesWithOpenCV(benchmark::State& state) {
    for (auto _ : state)
        for (const auto& path : fixture().pictures) benchmark::DoNotOptimize(cv::imread(path.string(), cv::IMREAD_UNCHANGED));
}
BENCHMARK(BM_DecodeSlidePicturesWithOpenCV)->Unit(benchmark::kMillisecond);

class BenchModule : public pf::InjectorModule {
public:
    // Must be set before an Injector is made from this module, since configure binds whatever the
    // pointer holds when it runs.
    std::shared_ptr<QVRemoteTutorialsProvider> provider;
    void configure() override { bind<QVTutorialsProvider>(std::static_pointer_cast<QVTutorialsProvider>(provider)); }
};

void BM_TutorialScreenFromCachedPictures(benchmark::State& state) {
    QVTutorialsRegisterClasses();
    auto module = std::make_shared<BenchModule>();
    QVSQLiteConnectionManager connections;
    // Google Benchmark may call this function several times while it settles on an iteration
    // count, and those calls open the same database file. The connection manager is declared
    // before the store and so is destroyed after it.
    auto storage = QVSQLiteStorageManager::storageWithDatabase((fixture().folder / "Quarvel.db").string(), connections,
                                                              pf::NotificationCenter::make());
    if (!storage) return state.SkipWithError("no store");
    module->provider = std::make_shared<QVRemoteTutorialsProvider>(fixture().server(), std::set<std::string>{}, *storage);
    auto previous = pf::Injector::defaultInjector();
    pf::Injector::setDefaultInjector(std::make_shared<pf::Injector>(std::vector<std::shared_ptr<pf::InjectorModule>>{module}));
    // The policy comes from the provider itself, so the URLs in the models are formed by the rules
    // of the object that will be asked for them.
    auto catalog = *QVTutorialsCatalog::catalogFromData(fixture().catalog, module->provider->urlPolicy());
    auto tutorial = catalog->tutorials.front();
    auto window = pf::Window::make();
    window->setFrame(pf::Rect::make(0, 0, 375, 667));
    window->makeKeyAndVisible();
    // Puts a fresh screen into the window and succeeds once it has a page view controller and one
    // screen controller per slide. The pages appear while the main run loop runs, so the wait is
    // part of the measured time. The second layout includes the pages that arrived during the
    // wait.
    auto build = [&] {
        auto screen = std::make_shared<QVTutorialViewController>(tutorial, false);
        window->setRootViewController(screen);
        window->layoutIfNeeded();
        const bool built = pf::RunLoop::main()->runUntil([&] { return screen->pageViewController() != nullptr; }, 30);
        window->layoutIfNeeded();
        return built && screen->screenControllers().size() == kSlides;
    };
    // This first build is untimed, so first-use costs stay out of the figure. There is no return
    // on failure: after SkipWithError the timed loop runs no iterations, and control still reaches
    // the cleanup below it.
    if (!build()) state.SkipWithError("the tutorial screen was not built (warm-up)");
    for (auto _ : state)
        if (!build()) return state.SkipWithError("the tutorial screen was not built");
    // Lets the window drop the last screen while the benchmark's injector is still the default
    // one.
    window->setRootViewController(nullptr);
    pf::Injector::setDefaultInjector(previous);
}
BENCHMARK(BM_TutorialScreenFromCachedPictures)->Unit(benchmark::kMillisecond);

// The catalog's data: 20 tutorials without thumbnails, so that the frame measures the boxes alone.
class Tutorials : public QVTutorialsCatalogDataSource {
public:
    std::vector<QVTutorialModelPtr> list;
    std::uint64_t numberOfTutorials() override { return list.size(); }
    // There is no range check, so callers must stay below numberOfTutorials.
    QVTutorialModelPtr tutorialForIndex(std::uint64_t index) override { return list[index]; }
};

// The setup must add its view to the given window and return the collection to scroll. The first
// layout is done before timing starts; each iteration then covers moving, layout and rendering.
template <class Setup>
void scrollFrames(benchmark::State& state, Setup setup) {
    auto window = pf::Window::make();
    window->setFrame(pf::Rect::make(0, 0, 375, 667));
    window->makeKeyAndVisible();
    std::shared_ptr<pf::CollectionView> collection = setup(*window);
    window->layoutIfNeeded();
    double offset = 0;
    for (auto _ : state) {
        // Offsets run 97, 194 and so on to 3007, which is above 3000, so the next one is 0: a
        // cycle of 32 frames. A step is shorter than a plain box, so some frames bring in a new
        // box and others merely shift the visible ones.
        offset = offset > 3000 ? 0 : offset + 97;
        collection->setContentOffset({0, offset});
        window->layoutIfNeeded();
        auto image = window->renderImage();
        benchmark::DoNotOptimize(image);
    }
}

void BM_CatalogScrollFrame(benchmark::State& state) {
    QVTutorialsRegisterClasses();
    auto data = std::make_shared<Tutorials>();
    for (int i = 0; i < kTutorials; ++i) {
        auto tutorial = std::make_shared<QVTutorialModel>();
        tutorial->key = "t" + std::to_string(i);
        tutorial->title = "Tutorial " + std::to_string(i);
        tutorial->difficulty = i % 3;
        tutorial->slides.resize(1);
        data->list.push_back(tutorial);
    }
    // The view and the data are owned out here, so both live through all the frames whatever the
    // window and the collection retain.
    std::shared_ptr<QVTutorialsCatalogView> view;
    scrollFrames(state, [&](pf::Window& window) {
        view = QVTutorialsCatalogView::make(window.bounds());
        view->setTutorialsDataSource(data);
        window.addSubview(view);
        return view->collectionView();
    });
}
BENCHMARK(BM_CatalogScrollFrame)->Unit(benchmark::kMillisecond);

class PlainBoxes : public pf::CollectionViewDataSource, public pf::CollectionViewDelegate {
public:
    long numberOfItemsInSection(pf::CollectionView&, long) override { return kTutorials; }
    std::shared_ptr<pf::CollectionViewCell> cellForItemAtIndexPath(pf::CollectionView& view, pf::IndexPath path) override {
        auto cell = view.dequeueReusableCell("Box", path);
        cell->contentView()->setBackgroundColor(pf::Color::rgba(0.28, 0.28, 0.3, 1));
        return cell;
    }
    // The width is what the 375-point window leaves between the two insets of 35, so boxes stand
    // one to a line. Twenty of them with 19 gaps of 25 are 4562 high, which leaves 3895 to scroll,
    // more than the largest offset of 3007.
    std::optional<pf::Size> sizeForItemAtIndexPath(pf::CollectionView&, pf::IndexPath) override { return pf::Size{305, 204.35}; }
};

void BM_PlainCollectionScrollFrame(benchmark::State& state) {
    auto boxes = std::make_shared<PlainBoxes>();
    scrollFrames(state, [&](pf::Window& window) {
        auto layout = pf::CollectionViewFlowLayout::make();
        layout->setMinimumLineSpacing(25);
        layout->setSectionInset({0, 35, 0, 35});
        auto collection = pf::CollectionView::make(window.bounds(), layout);
        // The identifier must equal the one that cellForItemAtIndexPath dequeues.
        collection->registerCellClass(pf::CollectionViewCell::staticClass(), "Box");
        collection->setDataSource(boxes);
        collection->setDelegate(boxes);
        window.addSubview(collection);
        return collection;
    });
}
BENCHMARK(BM_PlainCollectionScrollFrame)->Unit(benchmark::kMillisecond);

void reportTutorials(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    r.heading("\nThe tutorials beside their references in the same run:\n");
    auto line = [&](const char* name, const char* reference, const char* what) {
        // A filtered run may lack either timing, so the line is left out; the last test prevents a
        // division by zero. Both names of a pair must be registered with the same time unit, or
        // the ratio is wrong.
        if (!t.count(name) || !t.count(reference) || t[reference] <= 0) return;
        r.line("%-36s %10.3f = %6.2f x %s (%.3f) %s\n", name, t[name], t[name] / t[reference], reference, t[reference], what);
    };
    line("BM_ParseCatalogIntoModels", "BM_ParseCatalogWithNlohmann", "(20 tutorials, ns)");
    line("BM_TutorialScreenFromCachedPictures", "BM_DecodeSlidePicturesWithOpenCV", "(8 slides, ms)");
    line("BM_CatalogScrollFrame", "BM_PlainCollectionScrollFrame", "(20 boxes, ms)");
}

// Initialising this constant registers the report at program start; nothing needs to read its
// value.
const bool tutorialsHooks = benchsupport::addFileHooks({.report = reportTutorials});

}  // namespace bench_app_tutorials
}  // namespace
