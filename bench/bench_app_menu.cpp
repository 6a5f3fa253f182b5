// The settings menu. Loading and binding the largest menu file of the bundle (read, parse, map
// onto its screen model, generate the sections' rows, attach and bind the value rows to the
// settings), beside parsing the same JSON text with nlohmann-json alone. And building a menu
// screen of 40 rows (switches and labels bound to the settings) to its first frame, beside a plain
// table of 40 plain cells in the same window, to its first frame: the ratio is what the menu's
// cells, bindings and layout cost on top of a bare table.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/foundation/models/QVJSONModule.h"
#include "app/foundation/models/QVMTLLoader.h"
#include "app/foundation/settings/QVSessionsSettings.h"
#include "app/foundation/settings/QVSettings.h"
#include "app/menu/QVMenuClasses.h"
#include "app/menu/screen/QVMenuViewController.h"
#include "bench/RatioReporter.h"
#include "platform/foundation/Bundle.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/Injector.h"
#include "platform/ui/containers/NavigationController.h"
#include "platform/ui/containers/TableView.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/Label.h"

namespace {
namespace bench_app_menu {

// Sets the row count for the generated menu and for the plain table, so changing it scales both
// sides of the comparison.
constexpr int kRows = 40;

// A screen whose rows bind to one settings tree.
class BenchMenuModel : public QVMenuModel {
    PF_CLASS(BenchMenuModel, QVMenuModel)
public:
    // The tree is created on the first call and then shared by every model, so loading the menu
    // again binds to the same settings objects.
    static std::shared_ptr<QVSettings>& settings() {
        static std::shared_ptr<QVSettings> s = std::make_shared<QVSettings>();
        return s;
    }
    // Registers the name that the rows' key paths start with: "settings.cameraSettings" resolves
    // through this getter first. The getter ignores the instance and returns the shared tree.
    static void describe(pf::ClassDescription<BenchMenuModel>& d) {
        d.property("settings", [](const BenchMenuModel&) { return settings(); });
    }
};

// Even indices give labels and odd ones switches, so 40 rows are label0, switch1 and so on to
// switch39, 20 of each kind. The index keeps the keys distinct, and the comma goes before each
// item but the first, since JSON allows no trailing one.
std::string screenText() {
    std::ostringstream out;
    out << R"({"title": "Settings", "sections": [{"key": "rows", "headerHeight": 25, "title": "Rows", "items": [)";
    for (int i = 0; i < kRows; ++i) {
        if (i) out << ",";
        if (i % 2)
            out << R"({"type": "QVMenuSwitchItem", "key": "switch)" << i
                << R"(", "title": "Save location", "targetObjectKeyPath": "settings.cameraSettings", )"
                << R"("targetValueKeyPath": "saveLocation"})";
        else
            out << R"({"type": "QVMenuLabelItem", "key": "label)" << i
                << R"(", "title": "Capacity", "targetObjectKeyPath": "settings.sessionsSettings", )"
                << R"("targetValueKeyPath": "presentableCapacity"})";
    }
    out << "]}]}";
    return out.str();
}

// Does the setup that the menu benchmarks share. The member initialisers run before the
// constructor body, so the folder path and the menu text are ready when the body writes the file.
struct Fixture {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "quarvel-bench-menus";
    std::filesystem::path largest;
    std::string largestText, screen = screenText();
    Fixture() {
        // The classes are registered before a menu is loaded because modelClass() looks them up by
        // name in the registry.
        QVMenuRegisterClasses();
        pf::registerClasses<BenchMenuModel>();
        std::filesystem::create_directories(folder);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a loader opens it.
        std::ofstream(folder / "BenchMenu.json") << screen;
        pf::Injector::setDefaultInjector(std::make_shared<pf::Injector>(
            std::vector<std::shared_ptr<pf::InjectorModule>>{std::make_shared<QVJSONModule>()}));
        // With the error code, a bundle folder that can't be opened gives an empty iteration
        // instead of an exception, and largest stays empty.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(pf::Bundle::main().path(), error)) {
            const auto name = entry.path().filename().string();
            // Keeps the largest .json file whose name begins with QVMenu. The empty test comes
            // first so that file_size is not called on an empty path, and the strict comparison
            // keeps the earlier file on a tie.
            if (name.rfind("QVMenu", 0) == 0 && entry.path().extension() == ".json" &&
                (largest.empty() || entry.file_size() > std::filesystem::file_size(largest)))
                largest = entry.path();
        }
        if (!largest.empty()) {
            std::ifstream in(largest);
            largestText.assign(std::istreambuf_iterator<char>(in), {});
        }
    }
    ~Fixture() { std::filesystem::remove_all(folder); }
    // Looks for a model class named after the file, so QVMenuExample.json would ask for
    // QVMenuExampleModel. Without such a class the base model is used.
    const pf::Class& modelClass() const {
        const pf::Class* own = pf::ClassRegistry::find(largest.stem().string() + "Model");
        return own ? *own : QVMenuModel::staticClass();
    }
};

// Built on the first call. The menu benchmarks call it ahead of their loops, which keeps the
// registration and file work out of the measured time.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_ParseMenuFileWithNlohmann(benchmark::State& state) {
    const std::string& text = fixture().largestText;
    if (text.empty()) return state.SkipWithError("no menu file in the bundle");
    for (auto _ : state) {
        auto json = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(json);
    }
}
BENCHMARK(BM_ParseMenuFileWithNlohmann);

void BM_LoadAndBindMenuFile(benchmark::State& state) {
    auto& f = fixture();
    if (f.largestText.empty()) return state.SkipWithError("no menu file in the bundle");
    // The loader is given the file's folder and, below, its name without the extension. It is made
    // once, outside the timed loop.
    QVMTLLoader loader(pf::Bundle::atPath(f.largest.parent_path()));
    const std::string name = f.largest.stem().string();
    for (auto _ : state) {
        auto loaded = QVMenuModel::modelNamed(loader, name, f.modelClass());
        if (!loaded) return state.SkipWithError(loaded.error().localizedDescription().c_str());
        auto model = *loaded;
        // A load that attached no bindings would look fast without doing the work being measured,
        // so it ends the benchmark with an error.
        if (model->bindingObservationCount() == 0) return state.SkipWithError("the menu file bound nothing");
        benchmark::DoNotOptimize(model);
    }
}
BENCHMARK(BM_LoadAndBindMenuFile);

// A window of the phone's size that shows a controller and draws its first frame.
void firstFrame(const std::shared_ptr<pf::ViewController>& controller) {
    // The window is created here and released on return, so its cost falls within the timed
    // iteration for the menu and the plain table alike.
    auto window = pf::Window::make();
    window->setFrame(pf::Rect::make(0, 0, 375, 667));
    window->makeKeyAndVisible();
    window->setRootViewController(controller);
    window->layoutIfNeeded();
    auto image = window->renderImage();
    benchmark::DoNotOptimize(image);
}

void BM_MenuScreenFirstFrame(benchmark::State& state) {
    QVMTLLoader loader(pf::Bundle::atPath(fixture().folder));
    for (auto _ : state) {
        // Model and controller are made anew in each iteration, so every pass measures a first
        // frame and not a redraw.
        auto model = QVMenuModel::modelNamed(loader, "BenchMenu", BenchMenuModel::staticClass());
        if (!model) return state.SkipWithError(model.error().localizedDescription().c_str());
        auto screen = QVMenuViewController::make(*model);
        firstFrame(pf::NavigationController::make(screen));
        // Checked after the frame has been drawn, so that an empty screen isn't reported as a
        // quick one.
        if (screen->tableView()->visibleCells().empty()) return state.SkipWithError("the menu showed no rows");
    }
}
BENCHMARK(BM_MenuScreenFirstFrame)->Unit(benchmark::kMillisecond);

class PlainRows : public pf::TableViewDataSource {
public:
    long numberOfRowsInSection(pf::TableView&, long) override { return kRows + 1; }
    std::shared_ptr<pf::TableViewCell> cellForRowAtIndexPath(pf::TableView& table, pf::IndexPath path) override {
        // Relies on the "Cell" identifier that viewDidLoad registers before it sets this data
        // source.
        auto cell = table.dequeueReusableCell("Cell", path);
        cell->textLabel()->setText("Row " + std::to_string(path.item));
        return cell;
    }
};

class PlainTableController : public pf::ViewController {
public:
    // Declared before the table, so the controller releases its hold on the rows after its hold on
    // the table that reads from them.
    std::shared_ptr<PlainRows> rows = std::make_shared<PlainRows>();
    // Null until viewDidLoad runs. The benchmark reads it only after firstFrame has shown the
    // controller.
    std::shared_ptr<pf::TableView> table;
    void viewDidLoad() override {
        table = pf::TableView::make(view()->bounds());
        table->registerCellClass(pf::TableViewCell::staticClass(), "Cell");
        table->setDataSource(rows);
        view()->addSubview(table);
    }
};

void BM_PlainTableFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        auto controller = std::make_shared<PlainTableController>();
        firstFrame(pf::NavigationController::make(controller));
        if (controller->table->visibleCells().empty()) return state.SkipWithError("the table showed no rows");
    }
}
BENCHMARK(BM_PlainTableFirstFrame)->Unit(benchmark::kMillisecond);

void reportAppMenu(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    r.heading("\nThe settings menu beside its references in the same run:\n");
    // Both results must be present, as a filtered run may leave one out, and count() is asked
    // first because indexing a missing name would insert it. The last test avoids dividing by
    // zero. Times of 3000 ns and 500 ns would print as 6.0 x.
    if (t.count("BM_LoadAndBindMenuFile") && t.count("BM_ParseMenuFileWithNlohmann") &&
        t["BM_ParseMenuFileWithNlohmann"] > 0)
        r.line("BM_LoadAndBindMenuFile (%s) %.0f ns = %.1f x BM_ParseMenuFileWithNlohmann (%.0f ns)\n",
               fixture().largest.filename().string().c_str(), t["BM_LoadAndBindMenuFile"],
               t["BM_LoadAndBindMenuFile"] / t["BM_ParseMenuFileWithNlohmann"], t["BM_ParseMenuFileWithNlohmann"]);
    // These two benchmarks are registered in milliseconds, hence the different unit in the text.
    // The ratio holds only while both use the same unit.
    if (t.count("BM_MenuScreenFirstFrame") && t.count("BM_PlainTableFirstFrame") && t["BM_PlainTableFirstFrame"] > 0)
        r.line("BM_MenuScreenFirstFrame (%d rows) %.2f ms = %.1f x BM_PlainTableFirstFrame (%.2f ms)\n", kRows,
               t["BM_MenuScreenFirstFrame"], t["BM_MenuScreenFirstFrame"] / t["BM_PlainTableFirstFrame"],
               t["BM_PlainTableFirstFrame"]);
}

// Initialising this constant registers the report during static initialisation, before main runs.
// Its value isn't read here.
const bool appMenuHooks = benchsupport::addFileHooks({.report = reportAppMenu});

}  // namespace bench_app_menu
}  // namespace
