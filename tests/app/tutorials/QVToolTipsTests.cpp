// Tool tips with the real bus, timers, store and model loader: the tip model's markup (beside
// Python's UTF-16 counts), the collection's refusals, the contexts' counts and saved state, the
// screen behaviour's one-tip-at-a-time rules, and the shipped models read by Python's json.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "MVKit/MVException.h"
#include "app/feature/model/QVFeature.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVButtonPressedEvent.h"
#include "app/foundation/events/QVEventClasses.h"
#include "app/foundation/events/QVScreenEvent.h"
#include "app/foundation/events/QVVisibilityChangedEvent.h"
#include "app/foundation/models/QVMTLLoader.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "app/tutorials/QVToolTipContext.h"
#include "app/tutorials/QVToolTipModel.h"
#include "app/tutorials/QVToolTipsBehavior.h"
#include "app/tutorials/QVToolTipsSettings.h"
#include "app/tutorials/QVTutorialsClasses.h"
#include "app/tutorials/signals/QVSignalTimeout.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/InjectorModule.h"
#include "platform/runtime/JsonModelAdapter.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVToolTipsTests_ {

std::string run(const std::string& command, int& status) {
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    std::string output;
    if (!pipe) {
        status = -1;
        return output;
    }
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    status = ::pclose(pipe);
    return output;
}

// --- The tip model.

TEST(QVToolTipModelTest, BoldRangesCountUTF16UnitsAsPythonDoes) {
    const std::vector<std::string> texts = {
        "Plain text",
        "Tap <b>Compare</b> to see the original",
        "<b>One</b> and <b>two</b>",
        "Empty <b></b> stretch",
        "Emoji \xF0\x9F\x98\x80 before <b>bold \xC3\xA9t\xC3\xA9</b> after \xF0\x9F\x98\x80<b>\xF0\x9F\x98\x80</b>",
        "Unclosed <b>stays literal",
        "A </b> first, then <b>bold</b>",
        "Nested <b>a<b>b</b>c</b>",
        "",
    };
    pf::Array expected;
    std::ostringstream listing;
    for (const auto& text : texts) {
        std::string parsed;
        std::vector<QVTextRange> ranges;
        QVToolTipModel::parseText(text, parsed, ranges);
        pf::Array ours;
        for (const auto& r : ranges) ours.push_back(pf::Value(pf::Array{pf::Value(r.location), pf::Value(r.length)}));
        expected.push_back(pf::Value(pf::Array{pf::Value(parsed), pf::Value(std::move(ours))}));
    }
    pf::Array inputs;
    for (const auto& text : texts) inputs.push_back(pf::Value(text));
    qvtest::TemporaryDirectory folder("quarvel-tooltip-text");
    const auto inputPath = folder.path() / "texts.json";
    ASSERT_TRUE(pf::Json::writeFile(pf::Value(inputs), inputPath).ok());
    // Python's reading of the markup: an opening marker pairs with the first closing marker after
    // it; unpaired markers stay. Units are UTF-16 code units of the text without markers.
    const std::string script = R"PY(
import json, sys
def units(s): return len(s.encode('utf-16-le')) // 2
out = []
for text in json.load(open(sys.argv[1], encoding='utf-8')):
    s, ranges, start = text, [], 0
    while True:
        o = s.find('<b>', start)
        if o < 0: break
        c = s.find('</b>', o + 3)
        if c < 0: break
        inner = s[o + 3:c]
        s = s[:o] + inner + s[c + 4:]
        ranges.append([units(s[:o]), units(inner)])
        start = o + len(inner)
    out.append([s, ranges])
print(json.dumps(out))
)PY";
    std::ofstream(folder.path() / "ranges.py") << script;
    int status = 0;
    const std::string output =
        run("python3 '" + (folder.path() / "ranges.py").string() + "' '" + inputPath.string() + "'", status);
    if (status != 0) QV_SKIP_WITHOUT_REFERENCE_TOOL("python3 cannot run: " << output);
    auto reference = pf::Json::parse(output);
    ASSERT_TRUE(reference.ok()) << output;
    ASSERT_EQ(reference->size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ((*reference)[i], expected[i]) << texts[i];
}

class QVToolTipsFixture : public ::testing::Test {
protected:
    class Module : public pf::InjectorModule {
    public:
        Module(QVToolTipsFixture& f) : f_(f) {}
        void configure() override {
            bind<QVStorageManager>(std::static_pointer_cast<QVStorageManager>(f_.storage));
            bind<QVToolTipsSettings>(f_.settings);
            bind<QVMTLLoader>(f_.loader);
        }

    private:
        QVToolTipsFixture& f_;
    };

    void SetUp() override {
        QVTutorialsRegisterClasses();
        previous = pf::Injector::defaultInjector();
        storage = *QVSQLiteStorageManager::storageWithDatabase((home.path() / "Quarvel.db").string(), connections);
        loader = std::make_shared<QVMTLLoader>(pf::Bundle::atPath(bundle.path()));
        auto injector = std::make_shared<pf::Injector>();
        injector->addModule(std::make_shared<Module>(*this));
        pf::Injector::setDefaultInjector(injector);
        writeCommon(R"({"hide": {"type": "QVSignalEvent", "triggers": "QVScreenEvent", "triggerPredicate": "key == 'Away'"}})");
        feature = featureWithKey("Clarity");
        QVEventBus::instance()->observeClass(&QVVisibilityChangedEvent::staticClass(), recorder, "record:",
                                             &Recorder::record);
        QVEventBus::instance()->observeClass(&QVButtonPressedEvent::staticClass(), recorder, "record:",
                                             &Recorder::record);
    }
    void TearDown() override {
        EXPECT_TRUE(pf::RunLoop::main()->runUntilIdle());
        pf::Injector::setDefaultInjector(previous);
    }

    class Recorder : public pf::Object {
    public:
        std::vector<std::string> events;
        void record(const std::shared_ptr<pf::Object>& event) {
            if (auto v = std::dynamic_pointer_cast<QVVisibilityChangedEvent>(event))
                events.push_back(std::string(v->state() == QVVisibilityChangedEvent::Shown ? "shown " : "hidden ") +
                                 v->key().value_or(""));
            else if (auto b = std::dynamic_pointer_cast<QVButtonPressedEvent>(event))
                events.push_back("button " + b->keyPath());
        }
    };

    static std::shared_ptr<QVFeature> featureWithKey(const std::string& key) {
        auto model = std::make_shared<QVFeature>();
        EXPECT_TRUE(model->loadValue(*QVFeature::staticClass().property("key"), pf::Value(key)).ok());
        return model;
    }
    void writeTips(const std::string& tips) { std::ofstream(bundle.path() / "QVToolTips.json") << "{\"toolTips\": [" << tips << "]}"; }
    void writeCommon(const std::string& json) { std::ofstream(bundle.path() / "QVToolTipsCommon.json") << json; }
    // A tip shown by a button press and hidden by another, for the given screen key.
    static std::string tip(const std::string& key, const std::string& extra = "", const std::string& screen = "Clarity") {
        return R"({"key": ")" + key + R"(", "belongsInFeature": "key == ')" + screen + R"('",
            "tip": {"text": "Text of )" + key + R"("},
            "show": {"type": "QVSignalEvent", "triggers": "QVButtonPressedEvent", "triggerPredicate": "keyPath == 'Show.)" + key + R"('"},
            "hide": {"type": "QVSignalEvent", "triggers": "QVButtonPressedEvent", "triggerPredicate": "keyPath == 'Hide.)" + key + R"('"})" +
               extra + "}";
    }
    static void press(const std::string& keyPath) { QVEventBus::post(QVButtonPressedEvent::buttonSelected(keyPath)); }
    std::uint64_t storedCount(const std::string& key) {
        return storage->objectForKeyedSubscript("ToolTips." + key)["showCount"].uintValue();
    }
    std::shared_ptr<QVToolTipsBehavior> behavior() { return QVToolTipsBehavior::initWithModel(feature, presentation); }

    qvtest::TemporaryDirectory home{"quarvel-tooltips"};
    qvtest::TemporaryDirectory bundle{"quarvel-tooltips-bundle"};
    QVSQLiteConnectionManager connections;
    std::shared_ptr<QVSQLiteStorageManager> storage;
    std::shared_ptr<QVToolTipsSettings> settings = std::make_shared<QVToolTipsSettings>();
    std::shared_ptr<QVMTLLoader> loader;
    std::shared_ptr<pf::Injector> previous;
    std::shared_ptr<QVFeature> feature;
    std::shared_ptr<pf::View> presentation = pf::View::make(pf::Rect::make(0, 0, 375, 600));
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<pf::ManualClock> clock = std::make_shared<pf::ManualClock>(100.0);
    pf::SharedClockScope clockScope{clock};
};

TEST_F(QVToolTipsFixture, TipModelDefaultsLocalizesAndRefusesATipWithoutAButtonTitle) {
    const auto model = [](const std::string& json) {
        return pf::JsonModelAdapter::modelFromJson<QVToolTipModel>(*pf::Json::parse(json));
    };
    auto plain = model(R"({"text": "No.Such.Key"})");
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ((*plain)->text(), "No.Such.Key");  // a key the table lacks shows as written
    EXPECT_EQ((*plain)->dismissText(), "Got it");
    EXPECT_FALSE((*plain)->followText());
    EXPECT_EQ((*plain)->position(), QVToolTipPosition(QVToolTipPositionTop));
    EXPECT_TRUE((*plain)->fullWidth());
    std::ofstream(bundle.path() / "unused");
    auto centred = model(R"({"text": "a", "position": "QVToolTipPositionCenter", "fullWidth": false})");
    ASSERT_TRUE(centred.ok());
    EXPECT_EQ((*centred)->position(), QVToolTipPosition(QVToolTipPositionCenter));

    for (const std::string bad : {R"({"text": "a", "dismissText": ""})", R"({"text": "a", "dismissText": "", "followText": ""})",
                                  R"({"text": "a", "position": "QVToolTipPositionLeft"})", R"({"dismissText": "x"})"})
        EXPECT_FALSE(model(bad).ok()) << bad;
    auto followOnly = model(R"({"text": "a", "dismissText": "", "followText": "More"})");
    ASSERT_TRUE(followOnly.ok());
    EXPECT_EQ((*followOnly)->followText(), "More");
}

TEST_F(QVToolTipsFixture, TheCollectionLeavesOutBadTipsAndKeepsTheOthers) {
    writeTips(tip("Good.First") + "," +
              R"({"key": "BadType", "belongsInFeature": "TRUEPREDICATE", "tip": {"text": "t"}, "show": {"type": "QVSignalNothing"}})" + "," +
              R"({"key": "BadClass", "tip": {"text": "t"}, "show": {"type": "QVSignalEvent", "triggers": "QVNoEvent"}})" + "," +
              R"({"key": "BadPredicate", "tip": {"text": "t"}, "show": {"type": "QVSignalEvent", "triggerPredicate": "a =="}})" + "," +
              R"({"key": "BadPosition", "tip": {"text": "t", "position": "Left"}, "show": {"type": "QVSignalEvent"}})" + "," +
              R"({"key": "NoButton", "tip": {"text": "t", "dismissText": ""}, "show": {"type": "QVSignalEvent"}})" + "," +
              R"({"key": "BadAggregator", "tip": {"text": "t"}, "show": {"type": "QVSignalAggregator", "predicate": "SELF[5] == TRUE", "signals": [{"type": "QVSignalEvent"}]}})" + "," +
              R"({"key": "NoShow", "tip": {"text": "t"}})" + "," + tip("Good.Second"));
    CapturingLogTarget& log = CapturingLogTarget::shared();
    std::vector<std::string> keys;
    for (const auto& context : QVToolTipsBehavior::readToolTips()) keys.push_back(context->key());
    EXPECT_EQ(keys, (std::vector<std::string>{"Good.First", "Good.Second"}));
    // Each refusal is logged with the tip's key and its cause, never as a bare code.
    const std::vector<std::string> lines = log.lines();
    auto lineOf = [&](const std::string& key) {
        for (const auto& line : lines)
            if (line.find("Tool tip " + key + " ") != std::string::npos) return line;
        return std::string();
    };
    for (const char* key : {"BadType", "BadClass", "BadPredicate", "BadPosition", "NoButton", "BadAggregator", "NoShow"}) {
        const std::string line = lineOf(key);
        EXPECT_FALSE(line.empty()) << key;
        EXPECT_EQ(line.find("couldn't be completed"), std::string::npos) << line;
    }
    EXPECT_NE(lineOf("BadPredicate").find("a =="), std::string::npos) << lineOf("BadPredicate");
    EXPECT_NE(lineOf("BadClass").find("QVNoEvent"), std::string::npos) << lineOf("BadClass");
    // The survivors run on their screen.
    auto screen = behavior();
    press("Show.Good.Second");
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"button Show.Good.Second", "shown Good.Second"}));
}

TEST_F(QVToolTipsFixture, ContextsCountShowsAndKeepTheirRecords) {
    writeTips(tip("Once") + "," + tip("Always", R"(, "maxShows": 0)") + "," + tip("Spent", R"(, "maxShows": 3)"));
    ASSERT_TRUE(storage->setObject(pf::Value(pf::Dictionary{{pf::Value("showCount"), pf::Value(3)}}), "ToolTips.Spent").ok());
    {
        auto screen = behavior();
        ASSERT_EQ(screen->tips().size(), 3u);
        const auto& spent = screen->tips()[2];
        EXPECT_FALSE(spent->started());  // dormant: shows used up in an earlier run
        for (int round = 0; round < 3; ++round) {
            press("Show.Once");
            press("Hide.Once");
            press("Show.Always");
            press("Hide.Always");
            press("Show.Spent");
        }
        EXPECT_EQ(screen->tips()[0]->showCount(), 1u);
        EXPECT_EQ(screen->tips()[1]->showCount(), 3u);
        EXPECT_EQ(storedCount("Once"), 1u);
        EXPECT_EQ(storedCount("Always"), 3u);
        // A dormant context writes nothing, also when it goes.
        ASSERT_TRUE(storage->removeObjectForKey("ToolTips.Spent").ok());
    }
    EXPECT_FALSE(storage->keyExists("ToolTips.Spent"));
    // A later screen finds "Once" dormant.
    recorder->events.clear();
    auto later = behavior();
    EXPECT_FALSE(later->tips()[0]->started());
    press("Show.Once");
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"button Show.Once"}));
}

TEST_F(QVToolTipsFixture, AResetTakesEffectForLaterScreensWhileRunningContextsWriteTheirCountsBack) {
    writeTips(tip("Tip", R"(, "maxShows": 2)"));
    auto running = behavior();
    press("Show.Tip");
    press("Hide.Tip");
    EXPECT_EQ(storedCount("Tip"), 1u);
    QVToolTipsSettings::resetAllToolTips(*storage);
    EXPECT_TRUE(storage->keysWithPrefix("ToolTips").empty());
    // A screen set up after the reset starts from 0 ...
    auto after = behavior();
    EXPECT_EQ(after->tips()[0]->showCount(), 0u);
    after.reset();
    EXPECT_EQ(storedCount("Tip"), 0u);  // the later screen's context saved its 0 as it went
    // ... while the running context keeps its count and writes it back at its next strike.
    press("Show.Tip");
    EXPECT_EQ(running->tips()[0]->showCount(), 2u);
    EXPECT_EQ(storedCount("Tip"), 2u);
}

TEST_F(QVToolTipsFixture, OneTipAtATimeAndAnyHideSignalHidesTheTipOnScreen) {
    // Both shown by the same press: the first registered shows, the second is refused and re-armed.
    writeTips(tip("A", "") + "," +
              R"({"key": "B", "belongsInFeature": "key == 'Clarity'", "maxShows": 0, "tip": {"text": "b"},
                  "show": {"type": "QVSignalEvent", "triggers": "QVButtonPressedEvent", "triggerPredicate": "keyPath == 'Show.A' OR keyPath == 'Show.B'"},
                  "hide": {"type": "QVSignalEvent", "triggers": "QVButtonPressedEvent", "triggerPredicate": "keyPath == 'Hide.B'"}})");
    auto screen = behavior();
    press("Show.A");
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"button Show.A", "shown A"}));
    EXPECT_EQ(screen->tips()[1]->showCount(), 0u);
    // B's hide signal is not armed (B never showed); A's hide hides A.
    press("Hide.B");
    ASSERT_TRUE(screen->tipView());
    press("Hide.A");
    EXPECT_FALSE(screen->tipView());
    EXPECT_EQ(recorder->events.back(), "hidden External");
    // B was re-armed after its refusal: it shows now, and its hide signal hides it.
    press("Show.B");
    EXPECT_EQ(recorder->events.back(), "shown B");
    ASSERT_TRUE(screen->tipView());
    auto view = screen->tipView();
    // The dismiss button: the button event, then the hidden event, before the fade has ended.
    view->dismissPressed();
    EXPECT_EQ(std::vector<std::string>(recorder->events.end() - 2, recorder->events.end()),
              (std::vector<std::string>{"button Tooltip.Dismiss", "hidden Dismissed"}));
    EXPECT_FALSE(screen->tipView());
    EXPECT_EQ(view->superview().get(), presentation.get());  // still fading
    clock->advance(1);
    pf::RunLoop::main()->runUntilIdle();
}

// Work the user waits for takes the screen from the tips: the tip on screen hides at once, a tip
// due meanwhile is refused (and stays armed), and after the wait tips show again.
TEST_F(QVToolTipsFixture, TipsYieldToProgressWhileItRuns) {
    writeTips(tip("A", R"(, "maxShows": 0)"));
    auto screen = behavior();
    press("Show.A");
    ASSERT_TRUE(screen->tipView());
    screen->setYieldingToProgress(true);
    EXPECT_FALSE(screen->tipView()) << "the tip on screen hides";
    EXPECT_EQ(recorder->events.back(), "hidden External");
    press("Show.A");
    EXPECT_FALSE(screen->tipView()) << "no tip shows while the progress runs";
    EXPECT_EQ(recorder->events.back(), "button Show.A");
    screen->setYieldingToProgress(false);
    press("Show.A");
    EXPECT_TRUE(screen->tipView());
    EXPECT_EQ(recorder->events.back(), "shown A");
    clock->advance(1);
    pf::RunLoop::main()->runUntilIdle();
}

TEST_F(QVToolTipsFixture, CommonHideAndOtherScreensHiddenEventsClearTheTipView) {
    writeTips(tip("A", R"(, "maxShows": 0)"));
    auto screen = behavior();
    auto other = QVToolTipsBehavior::initWithModel(featureWithKey("Main"), presentation);
    EXPECT_TRUE(other->tips().empty());  // belongsInFeature does not hold
    // The common hide signal with nothing on screen: nothing hidden, re-armed.
    QVEventBus::post(QVScreenEvent::screenStarted("Away"));
    press("Show.A");
    ASSERT_TRUE(screen->tipView());
    QVEventBus::post(QVScreenEvent::screenStarted("Away"));
    EXPECT_FALSE(screen->tipView());
    EXPECT_EQ(recorder->events.back(), "hidden External");
    // A tip hidden by another screen's behaviour clears this one's view as well.
    press("Show.A");
    ASSERT_TRUE(screen->tipView());
    QVEventBus::post(QVVisibilityChangedEvent::itemHidden(QVVisibilityChangedEvent::ToolTip, "Elsewhere"));
    EXPECT_FALSE(screen->tipView());
}

// The common hide signal hears every screen event, and once it has struck and re-armed it hears
// one after the tips of its screen: the screen's own appearance, which shows the tip waiting for it
// (as the main screen's third showing does), must not take that tip away in the same delivery.
// The next screen event does.
TEST_F(QVToolTipsFixture, ATipThatAScreensAppearanceBringsStaysUntilTheNextScreenEvent) {
    writeCommon(R"({"hide": {"type": "QVSignalEvent", "triggers": "QVScreenEvent"}})");
    writeTips(R"({"key": "Appearing", "belongsInFeature": "key == 'Clarity'", "maxShows": 0, "tip": {"text": "a"},
                  "show": {"type": "QVSignalEvent", "triggers": "QVScreenEvent", "triggerPredicate": "key == 'Clarity' AND state == 0"}})");
    auto screen = behavior();
    // Another screen comes and goes: the common hide strikes and re-arms behind the tip's signal.
    QVEventBus::post(QVScreenEvent::screenStarted("Other"));
    QVEventBus::post(QVScreenEvent::screenAccepted("Other", false));
    QVEventBus::post(QVScreenEvent::screenStarted("Clarity"));
    ASSERT_TRUE(screen->tipView()) << ::testing::PrintToString(recorder->events);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"shown Appearing"}));
    QVEventBus::post(QVScreenEvent::screenStarted("Other"));
    EXPECT_FALSE(screen->tipView());
    EXPECT_EQ(recorder->events.back(), "hidden External");
    // Shown again by the next appearance, it goes with the screen's end.
    QVEventBus::post(QVScreenEvent::screenStarted("Clarity"));
    ASSERT_TRUE(screen->tipView());
    QVEventBus::post(QVScreenEvent::screenAccepted("Clarity", false));
    EXPECT_FALSE(screen->tipView());
    clock->advance(1);
    pf::RunLoop::main()->runUntilIdle();
}

// A hide countdown started by the tip's own "shown" event (as the shipped tips go by themselves):
// the hide signal is armed before the tip is told shown, so the countdown starts and the tip goes
// when it runs out, not before. A show that is refused arms nothing.
TEST_F(QVToolTipsFixture, AHideCountdownStartedByTheTipsOwnShownEventRunsOut) {
    const auto timed = [](const std::string& key) {
        return R"({"key": ")" + key + R"(", "belongsInFeature": "key == 'Clarity'", "maxShows": 0, "tip": {"text": "t"},
                  "show": {"type": "QVSignalEvent", "triggers": "QVButtonPressedEvent", "triggerPredicate": "keyPath == 'Show'"},
                  "hide": {"type": "QVSignalTimeout", "starters": "QVVisibilityChangedEvent",
                           "startPredicate": "item == 5 AND state == 0 AND key == ')" + key + R"('", "timeout": 8}})";
    };
    writeTips(timed("First") + "," + timed("Second"));
    auto screen = behavior();
    const auto advance = [&](double seconds) {
        for (double done = 0; done < seconds; done += 0.5) {
            clock->advance(0.5);
            while (pf::RunLoop::main()->runOnce()) {
            }
        }
    };
    press("Show");
    ASSERT_TRUE(screen->tipView());
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"button Show", "shown First"}));
    advance(7);
    EXPECT_TRUE(screen->tipView()) << "the countdown has not run out";
    advance(1.5);
    EXPECT_FALSE(screen->tipView()) << ::testing::PrintToString(recorder->events);
    EXPECT_EQ(recorder->events.back(), "hidden External");
    EXPECT_EQ(screen->tips()[1]->showCount(), 0u) << "the second tip was refused while the first showed";
    EXPECT_FALSE(screen->tips()[1]->hideSignal() &&
                 std::static_pointer_cast<QVSignalTimeout>(screen->tips()[1]->hideSignal())->timer())
        << "a refused show arms no hide signal";
    advance(1);
}

TEST_F(QVToolTipsFixture, SwitchedOffNoContextStartsAndShowsAreRefusedWhileTheCommonHideStaysArmed) {
    writeTips(tip("A", R"(, "maxShows": 0)") + "," + tip("Disabled", R"(, "disabled": true)") + "," +
              R"({"key": "Nowhere", "tip": {"text": "t"}, "show": {"type": "QVSignalEvent"}})");
    settings->setDisabled(true);
    auto off = behavior();
    EXPECT_TRUE(off->tips().empty());
    ASSERT_TRUE(off->commons() && off->commons()->hideSignal());
    std::size_t commonRegistrations = 0;
    for (const auto& o : QVEventBus::instance()->observersOfClass(QVScreenEvent::staticClass()))
        if (o.isAlive() && o.targetAddress == off->commons()->hideSignal().get()) ++commonRegistrations;
    EXPECT_EQ(commonRegistrations, 1u);
    off.reset();

    // Built while on: only "A" (disabled and unplaced contexts are never started); switching off
    // refuses the strikes without counting, switching on lets the next strike show.
    settings->setDisabled(false);
    auto on = behavior();
    ASSERT_EQ(on->tips().size(), 1u);
    settings->setDisabled(true);
    press("Show.A");
    EXPECT_FALSE(on->tipView());
    EXPECT_EQ(on->tips()[0]->showCount(), 0u);
    settings->setDisabled(false);
    press("Show.A");
    EXPECT_TRUE(on->tipView());
    EXPECT_EQ(on->tips()[0]->showCount(), 1u);
}

TEST_F(QVToolTipsFixture, ABelongsInFeatureThatReadsAMissingPropertyLeavesThatTipOut) {
    writeTips(R"({"key": "Broken", "belongsInFeature": "noSuchProperty == 1", "tip": {"text": "t"}, "show": {"type": "QVSignalEvent"}})" +
              std::string(",") + tip("Fine"));
    auto screen = behavior();
    ASSERT_EQ(screen->tips().size(), 1u);
    EXPECT_EQ(screen->tips()[0]->key(), "Fine");
    EXPECT_THROW((void)QVToolTipsBehavior::initWithModel(feature, nullptr), MVException);
}

// Python's json reads the shipped models: every signal "type" one of the seven, every class a
// bus event class, every text a key of the tool-tips table with well-formed markup, every icon a
// shipped image. Our own reader takes every shipped tip.
TEST(QVShippedToolTipsTest, PythonAndOurReaderAgreeOnTheShippedModels) {
    std::string command = "python3 '" + (qvtest::sourceDir() / "tests/app/tutorials/check_tool_tips.py").string() +
                          "' '" + pf::Bundle::main().path().string() + "'";
    for (const pf::Class* cls : QVEventClasses::all()) command += " " + cls->name();
    command += " NSObject";
    int status = 0;
    const std::string output = run(command, status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find(" 0 problems"), std::string::npos) << output;

    QVTutorialsRegisterClasses();
    auto value = pf::Json::readFile(pf::Bundle::main().path() / "QVToolTips.json");
    ASSERT_TRUE(value.ok());
    const std::size_t configured = (*value)["toolTips"].size();
    EXPECT_GE(configured, 4u);
    EXPECT_EQ(QVToolTipsBehavior::readToolTips().size(), configured);
    auto common = QVToolTipsBehavior::readToolTipsCommon();
    ASSERT_TRUE(common && common->hideSignal());
}

}  // namespace QVToolTipsTests_
}  // namespace
