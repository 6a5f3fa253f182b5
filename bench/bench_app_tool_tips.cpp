// Tool tips, three figures beside references from the same run:
//   - posting one raw value-adjust event (a drag posts one per frame) to a screen with 20 armed
//     signals, beside posting it with no observers;
//   - loading and starting every context of "QVToolTips" for a screen, beside parsing its JSON;
//   - laying out a tip view, beside laying out a plain label of the same text.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "app/feature/model/QVFeature.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVValueAdjustedRawEvent.h"
#include "app/foundation/models/QVValueTransformers.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "app/tutorials/QVToolTipModel.h"
#include "app/tutorials/QVToolTipView.h"
#include "app/tutorials/QVToolTipsBehavior.h"
#include "app/tutorials/QVToolTipsSettings.h"
#include "app/tutorials/QVTutorialsClasses.h"
#include "app/tutorials/signals/QVSignalValueDistance.h"
#include "bench/RatioReporter.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/Json.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/InjectorModule.h"
#include "platform/runtime/JsonModelAdapter.h"
#include "platform/ui/widgets/Label.h"

namespace {
namespace bench_app_tool_tips {

// Times tool-tip work in pairs, a job and a plainer reference, and the hook at the end prints each
// job's time divided by that of its reference. The event and loading jobs swap the default
// injector through InjectorScope, while the layout and parsing benchmarks run with whatever
// injector is in place. Setup such as building signals or opening the database comes before the
// timed loops, so that the loops hold just the work being compared. The report looks times up by
// benchmark name and prints a ratio only when both halves of the pair have a time.
constexpr int kSignals = 20;

// Counts strikes instead of acting on them, so that the benchmark can tell after its loop whether
// a signal fired during the timing.
class NoDelegate : public QVSignalDelegate {
public:
    int strikes = 0;
    void signalStruck(QVSignal&) override { ++strikes; }
};

// A fresh default injector for one benchmark, put back afterwards.
class InjectorScope {
public:
    // The initializer list saves the current default before the body replaces it. With a null
    // module the new injector gets no module from here.
    explicit InjectorScope(std::shared_ptr<pf::InjectorModule> module = nullptr) : previous_(pf::Injector::defaultInjector()) {
        auto injector = std::make_shared<pf::Injector>();
        if (module) injector->addModule(module);
        pf::Injector::setDefaultInjector(injector);
    }
    ~InjectorScope() { pf::Injector::setDefaultInjector(previous_); }

private:
    std::shared_ptr<pf::Injector> previous_;
};

void PostRawEventWithNoObservers(benchmark::State& state) {
    InjectorScope scope;
    // Built once outside the loop, so that the time covers posting and not making the event.
    auto event = QVValueAdjustedRawEvent::valueOf("Clarity", pf::Point{0.001, 0});
    for (auto _ : state) QVEventBus::post(event);
}

void PostRawEventToTwentyArmedSignals(benchmark::State& state) {
    // Declared before the delegate and the signals, so it is destroyed after these locals, and the
    // earlier injector comes back last.
    InjectorScope scope;
    // The JSON below names its classes as text in "type", so they are registered before the first
    // model is made.
    QVTutorialsRegisterClasses();
    auto delegate = std::make_shared<NoDelegate>();
    std::vector<std::shared_ptr<QVSignal>> signals;
    for (int i = 0; i < kSignals; ++i) {
        // Half measure distance with a predicate on the key path, half without; none ever strikes.
        const std::string json = i % 2 ? R"({"type": "QVSignalValueDistance", "triggers": "QVValueAdjustedRawEvent",
                                              "triggerPredicate": "keyPath == 'Clarity'", "changeThreshold": 1e12})"
                                       : R"({"type": "QVSignalValueTranslation", "triggers": "QVValueAdjustedRawEvent",
                                              "resetters": "QVScreenEvent", "changeThreshold": 1e12})";
        auto signal = pf::JsonModelAdapter::modelFromJson<QVSignal>(*pf::Json::parse(json));
        if (!signal) {
            state.SkipWithError(signal.error().debugDescription().c_str());
            return;
        }
        (*signal)->setDelegate(delegate);
        (*signal)->startObserving();
        // The vector holds the signals through the timed loop; without it they could be gone
        // before the first post.
        signals.push_back(*signal);
    }
    auto event = QVValueAdjustedRawEvent::valueOf("Clarity", pf::Point{0.001, 0});
    for (auto _ : state) QVEventBus::post(event);
    // A strike would add work of its own to the timing, so the result is then marked as an error.
    // The threshold of 1e12 is far out of reach: even if the 0.001 of each post were added up, it
    // would take 1e15 posts.
    if (delegate->strikes) state.SkipWithError("a signal struck");
}

// Gives the tool tips the storage opened by the benchmark, together with a settings object made
// when the module is configured.
class StoreModule : public pf::InjectorModule {
public:
    explicit StoreModule(std::shared_ptr<QVStorageManager> storage) : storage_(std::move(storage)) {}
    void configure() override {
        bind<QVStorageManager>(storage_);
        bind<QVToolTipsSettings>(std::make_shared<QVToolTipsSettings>());
    }

private:
    std::shared_ptr<QVStorageManager> storage_;
};

void ParseToolTipsJSON(benchmark::State& state) {
    auto path = pf::Bundle::main().pathForResource("QVToolTips", "json");
    if (!path) {
        state.SkipWithError("no QVToolTips.json");
        return;
    }
    for (auto _ : state) {
        // The file is read again on each pass, so the reference includes the reading as well as
        // the parsing.
        auto value = pf::Json::readFile(*path);
        benchmark::DoNotOptimize(value);
    }
}

void LoadAndStartScreenToolTips(benchmark::State& state) {
    QVTutorialsRegisterClasses();
    const auto folder = std::filesystem::temp_directory_path() / "quarvel-bench-tooltips";
    std::filesystem::create_directories(folder);
    QVSQLiteConnectionManager connections;
    auto storage = QVSQLiteStorageManager::storageWithDatabase((folder / "Quarvel.db").string(), connections);
    if (!storage) {
        state.SkipWithError(storage.error().debugDescription().c_str());
        return;
    }
    // Needs the opened storage, so it comes after the check above. Being declared later than the
    // storage and the connections, it is also destroyed before them.
    InjectorScope scope(std::make_shared<StoreModule>(*storage));
    // A feature screen: every tip that belongs to it loads its state and arms its show signal.
    auto feature = std::make_shared<QVFeature>();
    (void)feature->loadValue(*QVFeature::staticClass().property("key"), pf::Value("QVClarityFeatureModel"));
    auto view = pf::View::make(pf::Rect::make(0, 0, 375, 623));
    // Lives outside the loop so that the count from the last pass can be reported as a counter
    // beside the time.
    std::size_t tips = 0;
    for (auto _ : state) {
        // The behavior is local to the pass, so letting go of it at the end of the pass is timed
        // too.
        auto behavior = QVToolTipsBehavior::initWithModel(feature, view);
        tips = behavior->tips().size();
        benchmark::DoNotOptimize(behavior);
    }
    state.counters["tips"] = static_cast<double>(tips);
    std::filesystem::remove_all(folder);
}

// Spliced unescaped into a JSON string by LayOutToolTipView, so it must hold no double quotes or
// backslashes.
const char* const kText = "Press and hold <b>Compare</b> to see your photo without the change.";

void LayOutPlainLabel(benchmark::State& state) {
    auto parent = pf::View::make(pf::Rect::make(0, 0, 375, 623));
    std::string plain = kText;
    // Each find starts from the front and each erase shortens the string, so the loop ends once no
    // marker is left. Here "<b>Compare</b>" becomes "Compare", 7 characters fewer.
    for (const char* marker : {"<b>", "</b>"})
        for (std::size_t at; (at = plain.find(marker)) != std::string::npos;) plain.erase(at, std::string(marker).size());
    for (auto _ : state) {
        auto label = pf::Label::make();
        label->setNumberOfLines(0);
        label->setText(plain);
        (void)label->setTranslatesAutoresizingMaskIntoConstraints(false);
        // Added first because the constraints below tie the label to this parent. They leave it at
        // most 375 - 15 - 25 = 335 points of width.
        parent->addSubview(label);
        (void)pf::LayoutConstraint::activate({label->leftAnchor().constraintEqualTo(parent->leftAnchor(), 15),
                                              label->rightAnchor().constraintLessThanOrEqualTo(parent->rightAnchor(), -25),
                                              label->topAnchor().constraintEqualTo(parent->topAnchor(), 59)});
        parent->layoutIfNeeded();
        benchmark::DoNotOptimize(label->frame());
        // Without this the labels would pile up in the parent, and later passes would lay out more
        // than one.
        label->removeFromSuperview();
    }
}

void LayOutToolTipView(benchmark::State& state) {
    QVTutorialsRegisterClasses();
    // The model is parsed once and shared by the views of all passes, so JSON work stays out of
    // the layout time.
    auto model = pf::JsonModelAdapter::modelFromJson<QVToolTipModel>(
        *pf::Json::parse(std::string(R"({"text": ")") + kText + R"(", "icon": "ToolTipIconCompare"})"));
    if (!model) {
        state.SkipWithError(model.error().debugDescription().c_str());
        return;
    }
    auto parent = pf::View::make(pf::Rect::make(0, 0, 375, 623));
    for (auto _ : state) {
        auto view = QVToolTipView::initWithModel(**model);
        view->presentIn(parent);
        parent->layoutIfNeeded();
        benchmark::DoNotOptimize(view->backgroundView()->frame());
        // Keeps one tip view in the parent per pass, as the label benchmark does with its label.
        view->removeFromSuperview();
    }
}

BENCHMARK(PostRawEventWithNoObservers);
BENCHMARK(PostRawEventToTwentyArmedSignals);
BENCHMARK(ParseToolTipsJSON);
BENCHMARK(LoadAndStartScreenToolTips);
BENCHMARK(LayOutPlainLabel);
BENCHMARK(LayOutToolTipView);

void reportAppToolTips(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    // Checks with count first, since indexing the map with a missing name would insert it. A
    // benchmark that was filtered out, or a zero reference, drops the line and avoids a division
    // by zero. Times of 500 ns and 100 ns, for example, print as 5.0 x.
    auto ratio = [&](const char* what, const char* of) {
        if (t.count(what) && t.count(of) && t[of] > 0)
            r.line("%-34s %10.0f ns = %7.1f x %-28s (%.0f ns)\n", what, t[what], t[what] / t[of], of, t[of]);
    };
    r.heading("\nTool tips, as ratios to their references:\n");
    // These strings must match the function names passed to BENCHMARK, which registers each
    // benchmark under that name; after a rename on one side the ratio would silently vanish.
    ratio("PostRawEventToTwentyArmedSignals", "PostRawEventWithNoObservers");
    ratio("LoadAndStartScreenToolTips", "ParseToolTipsJSON");
    ratio("LayOutToolTipView", "LayOutPlainLabel");
}

// Initializing this constant is what registers the report, before main runs; the value itself is
// not read here.
const bool appToolTipsHooks = benchsupport::addFileHooks({.report = reportAppToolTips});

}  // namespace bench_app_tool_tips
}  // namespace
