/*
 * Drives a QVSyncBehavior between a feature model and the objects its items stand for, and checks
 * what reaches the item texts, the delegate and the event bus. The fixture builds the model from
 * JSON, a real adjust processor and an options object, but leaves the delegate unset, because
 * attaching it starts the observation and pushes the current values out. Tests then write to the
 * processor or the options and read the recorded calls, events and warnings, which are already
 * filled in when the setter returns. Those lists grow over a test, so steps that need a fresh
 * start clear them first.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <opencv2/core.hpp>

#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/processors/effects/MVAdjustProcessor.h"
#include "MVKit/MVException.h"
#include "MVKit/MVLogger.h"
#include "MVKit/MVVector.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/items/QVFeatureColorItem.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/behaviors/QVSyncBehavior.h"
#include "app/feature/behaviors/QVValueAdjustBehavior.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVValueAdjustedEvent.h"
#include "platform/foundation/Json.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Point.h"
#include "platform/ui/views/View.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"

namespace {
namespace QVSyncBehaviorTest {

// The options object a screen keeps beside its processor.
class SyncOptions : public pf::Object {
    PF_CLASS(SyncOptions, pf::Object)
public:
    // Both properties hold a pf::Value, so a test can store a number, null, nil, a struct or plain
    // text and see how the behaviour handles each.
    PF_PROPERTY(pf::Value, mode, Mode)
    PF_PROPERTY(pf::Value, tone, Tone)
    static void describe(pf::ClassDescription<SyncOptions>&) {}
};

// Counts only the log lines holding one phrase, which keeps other output out of the total.
// Rewording that message in the behaviour would leave the count at zero and fail the test that
// expects one.
class Warnings : public MVLoggerTarget {
public:
    void outputString(const std::string& line) override {
        // Serialises log lines arriving from several threads, so that two matching ones are both
        // counted.
        std::lock_guard lock(mutex);
        if (line.find("has no corresponding UI element") != std::string::npos) ++count;
    }
    std::mutex mutex;
    int count = 0;
};

// Key paths and values go into parallel lists: the same index in both belongs to the same event.
class SyncEvents : public pf::Object {
    PF_CLASS(SyncEvents, pf::Object)
public:
    std::vector<std::string> keys;
    std::vector<double> values;
    void onAdjusted(const std::shared_ptr<QVValueAdjustedEvent>& e) {
        keys.push_back(e->keyPath());
        values.push_back(e->value());
    }
    static void describe(pf::ClassDescription<SyncEvents>&) {}
};

// Answers the behaviour's lookups from two settable fields and logs its callbacks as text, so one
// vector comparison covers both their order and their content.
class Delegate : public QVSyncBehaviorDelegate {
public:
    std::shared_ptr<MVImageProcessor> processor;
    std::shared_ptr<SyncOptions> options;
    std::vector<std::string> calls;
    std::shared_ptr<pf::Object> targetObjectForFeatureItem(const QVFeatureItem& item) override {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test: "SyncOptions.Modes.Hard" resolves to the options, "Adjust.Brightness" to
        // the processor.
        if (item.keyPath().rfind("SyncOptions", 0) == 0) return options;
        return processor;
    }
    void syncBehaviorSubitemSelected(QVSyncBehavior&, const std::shared_ptr<QVFeatureItem>& item) override {
        calls.push_back("selected " + item->keyPath());
    }
    void syncBehaviorSubitemDeselectedInCollection(QVSyncBehavior&,
                                                   const std::shared_ptr<QVFeatureItemCollection>& c) override {
        calls.push_back("deselected " + c->keyPath());
    }
    void syncBehaviorProcessorValueChanged(QVSyncBehavior&, const std::string& keyPath, const pf::Value& oldValue,
                                           const pf::Value&) override {
        // A nil old value marks a report made on attaching. It logs "processor brightness
        // initial", while a later change from 0.25 logs "processor brightness".
        calls.push_back("processor " + keyPath + (oldValue.isNil() ? " initial" : ""));
    }
    std::shared_ptr<MVImageProcessor> imageProcessorForSyncBehavior(QVSyncBehavior&) override { return processor; }
    // Counts by prefix, so "processor " takes in each reported key, with or without the suffix.
    // "deselected" does not start with "selected", so those two never mix.
    std::size_t count(std::string_view prefix) const {
        std::size_t n = 0;
        for (const auto& c : calls) n += c.rfind(prefix, 0) == 0;
        return n;
    }
};

// Item key paths join the keys from category down, as in "SyncOptions.Modes.Hard", while target
// key paths are property names on the object the delegate returns. Modes compares "mode" with the
// values of its items: 2 picks Hard, and 7 picks nothing.
constexpr std::string_view SyncModel = R"({
  "key": "QVSyncTestModel", "featureCategory": "QVCategoryTools",
  "categories": [
    {"key": "Adjust", "items": [
      {"key": "Brightness", "type": "QVFeatureValueItem", "targetObjectValueKeyPath": "brightness"},
      {"key": "Contrast", "type": "QVFeatureValueItem", "targetObjectValueKeyPath": "contrast"}]},
    {"key": "SyncOptions", "items": [
      {"key": "Modes", "type": "QVFeatureItemCollection", "isOneOfManyCollection": true,
       "targetObjectItemKeyPath": "mode", "updateRepresentativeItemOnSubItemSelection": true, "items": [
        {"key": "Soft", "type": "QVFeatureSelectableItem", "value": 1},
        {"key": "Hard", "type": "QVFeatureSelectableItem", "value": 2}]},
      {"key": "Tone", "type": "QVFeatureColorItem", "targetObjectValueKeyPath": "tone"}]}]})";

class QVSyncTest : public gputest::GPUTest3 {
protected:
    void SetUp() override {
        GPUTest3::SetUp();
        // The JSON names item types as strings, so the classes are registered before the model is
        // built from it.
        QVFeatureRegisterClasses();
        // The log target is created and registered once per process and shared by all tests here.
        // Registering one in each SetUp would pile up targets on the shared logger, so only the
        // count is reset.
        static const auto target = [] {
            auto made = std::make_shared<Warnings>();
            MVLogger::sharedLogger().registerTarget(made);
            return made;
        }();
        warnings = target.get();
        warnings->count = 0;
        input = MVMMTexture::makeWithImage(cv::Mat(8, 8, CV_8UC4, cv::Scalar(90, 120, 150, 255)));
        output = MVMMTexture::makeWithPropertiesOf(*input);
        processor = std::make_shared<MVAdjustProcessor>(input, output);
        auto parsed = pf::Json::parse(SyncModel);
        // A failed ASSERT leaves SetUp at once, before the result is dereferenced below.
        ASSERT_TRUE(parsed.ok());
        auto loaded = QVFeature::featureFromDictionary(*parsed, "Sync.plist");
        ASSERT_TRUE(loaded.ok()) << loaded.error().debugDescription();
        model = *loaded;
        delegate = std::make_shared<Delegate>();
        delegate->processor = processor;
        delegate->options = std::make_shared<SyncOptions>();
        events = std::make_shared<SyncEvents>();
        QVEventBus::instance()->observeClass(&QVValueAdjustedEvent::staticClass(), events,
                                             "onAdjusted:", &SyncEvents::onAdjusted);
        // Made but not attached: tests first put values in place, then call setDelegate to see
        // whether the existing state is picked up.
        behavior = QVSyncBehavior::make(model);
    }
    void TearDown() override {
        // The behaviour goes first, so its observations end while the processor and the GPU
        // fixture still exist.
        behavior.reset();
        QVEventBus::instance()->removeObserverForClass(events.get(), nullptr);
        GPUTest3::TearDown();
    }
    // The cast yields null for an item of another class, so callers depend on Modes staying a
    // collection in the model text.
    std::shared_ptr<QVFeatureItemCollection> modes() {
        return std::dynamic_pointer_cast<QVFeatureItemCollection>(model->itemForKeyPath("SyncOptions.Modes"));
    }
    Warnings* warnings = nullptr;
    std::shared_ptr<MVTexture> input, output;
    std::shared_ptr<MVAdjustProcessor> processor;
    std::shared_ptr<QVFeature> model;
    std::shared_ptr<Delegate> delegate;
    std::shared_ptr<SyncEvents> events;
    std::shared_ptr<QVSyncBehavior> behavior;
};

TEST_F(QVSyncTest, AttachingFillsItemsAndReportsEveryProcessorKeyOnce) {
    // Written before attaching, so the text "25" can only come from the initial read: 0.25 shown
    // as a percentage.
    processor->setBrightness(0.25);
    behavior->setDelegate(delegate);
    EXPECT_EQ(model->itemForKeyPath("Adjust.Brightness")->presentableValue(), "25");
    EXPECT_EQ(model->itemForKeyPath("Adjust.Contrast")->presentableValue(), "0");
    // The expected number of reports comes from the processor's own key list, so adding a property
    // to the processor does not break the test.
    const std::size_t keys = processor->classInputModelPropertyKeys()->size();
    ASSERT_GT(keys, 0u);
    EXPECT_EQ(delegate->count("processor "), keys);
    EXPECT_EQ(delegate->count("processor brightness initial"), 1u);
    // Only numeric values are expected on the bus. A key that cannot be read falls back to a nil
    // value, which adds nothing to the sum.
    std::size_t numeric = 0;
    for (const std::string& key : *processor->classInputModelPropertyKeys())
        numeric += processor->valueForKey(key).valueOr(pf::Value()).isNumber();
    ASSERT_GT(numeric, 0u);
    ASSERT_LT(numeric, keys);  // the processor also has keys holding other values
    EXPECT_EQ(events->keys.size(), numeric);

    delegate->calls.clear();
    events->keys.clear();
    processor->setBrightness(-0.5);
    EXPECT_EQ(model->itemForKeyPath("Adjust.Brightness")->presentableValue(), "-50");
    // One write reports only its own key, and without the "initial" suffix because the old value
    // was 0.25.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"processor brightness"}));
    EXPECT_EQ(events->keys, (std::vector<std::string>{"brightness"}));
    // An equal value is no change.
    processor->setBrightness(-0.5);
    EXPECT_EQ(delegate->calls.size(), 1u);
}

TEST_F(QVSyncTest, DelegateChangesAttachDetachAndOutlivedObservationsEnd) {
    behavior->setDelegate(delegate);
    const std::size_t observed = behavior->observationCount();
    delegate->calls.clear();
    behavior->setDelegate(delegate);
    // Setting the delegate already in place must not attach again. If it did, the initial reports
    // would show up here.
    EXPECT_TRUE(delegate->calls.empty());
    EXPECT_EQ(behavior->observationCount(), observed);
    behavior->setDelegate(nullptr);
    EXPECT_EQ(behavior->observationCount(), 0u);
    // Nothing is observed now, so this write goes unreported. Attaching again below reads the
    // stored 0.5 and shows "50".
    processor->setContrast(0.5);
    EXPECT_TRUE(delegate->calls.empty());

    behavior->setDelegate(delegate);
    EXPECT_EQ(model->itemForKeyPath("Adjust.Contrast")->presentableValue(), "50");
    behavior.reset();
    delegate->calls.clear();
    processor->setContrast(0.1);
    EXPECT_TRUE(delegate->calls.empty());
    // The item keeps the last text it was given. Had an observation outlived the behaviour, 0.1
    // would have turned it into "10".
    EXPECT_EQ(model->itemForKeyPath("Adjust.Contrast")->presentableValue(), "50");
}

TEST_F(QVSyncTest, OneOfManySelectionDeselectionAndWarnings) {
    // The choice is made before attaching, so the selection below comes from the initial read and
    // not from a change.
    delegate->options->setMode(pf::Value(2));
    behavior->setDelegate(delegate);
    EXPECT_EQ(delegate->count("selected SyncOptions.Modes.Hard"), 1u);
    EXPECT_EQ(modes()->representativeItem(), model->itemForKeyPath("SyncOptions.Modes.Hard"));

    delegate->calls.clear();
    // No item has the value 7, so the collection loses its representative item and one warning is
    // logged.
    delegate->options->setMode(pf::Value(7));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"deselected SyncOptions.Modes"}));
    EXPECT_EQ(modes()->representativeItem(), nullptr);
    EXPECT_EQ(warnings->count, 1);

    delegate->options->setMode(pf::Value(1));
    // Null and nil both mean that nothing is chosen. Each reports a deselection, the second even
    // with nothing selected, and neither adds a warning.
    delegate->options->setMode(pf::Value::null());
    delegate->options->setMode(pf::Value());
    // The list still starts with the deselection caused by 7, since it was not cleared in between.
    EXPECT_EQ(delegate->calls,
              (std::vector<std::string>{"deselected SyncOptions.Modes", "selected SyncOptions.Modes.Soft",
                                        "deselected SyncOptions.Modes", "deselected SyncOptions.Modes"}));
    EXPECT_EQ(warnings->count, 1);
}

TEST_F(QVSyncTest, ColourItemsTakeColoursAndVectors) {
    auto tone = std::dynamic_pointer_cast<QVFeatureColorItem>(model->itemForKeyPath("SyncOptions.Tone"));
    ASSERT_TRUE(tone);
    behavior->setDelegate(delegate);
    EXPECT_TRUE(tone->presentableColor().isNil());
    // Three components become a colour with alpha 1, while the four-component vector below
    // supplies its own alpha. Halves and quarters are exact in single precision, so exact
    // comparison works.
    delegate->options->setTone(pf::Value::fromStruct(MVVector3{0.5f, 0.25f, 1}));
    EXPECT_EQ(tone->presentableColor().structValue<pf::Color>(),
              std::optional<pf::Color>(pf::Color::rgba(0.5, 0.25, 1, 1)));
    delegate->options->setTone(pf::Value::fromStruct(MVVector4{0.5f, 0.25f, 1, 0.5f}));
    EXPECT_EQ(tone->presentableColor().structValue<pf::Color>(),
              std::optional<pf::Color>(pf::Color::rgba(0.5, 0.25, 1, 0.5)));
    const pf::Value red = pf::Value::fromStruct(pf::Color::rgba(1, 0, 0, 1));
    delegate->options->setTone(red);
    EXPECT_EQ(tone->presentableColor().structValue<pf::Color>(), red.structValue<pf::Color>());
    // Text is no colour and is ignored: the item stays red and nothing is thrown.
    delegate->options->setTone(pf::Value("not a colour"));
    EXPECT_EQ(tone->presentableColor().structValue<pf::Color>(), red.structValue<pf::Color>());
    // A struct of an unsupported type is refused, unlike text. The exception comes out of the
    // setter because the behaviour runs inside the write.
    EXPECT_THROW(delegate->options->setTone(pf::Value::fromStruct(pf::Point{1, 2})), MVInternalInconsistencyException);
}

TEST_F(QVSyncTest, DottedKeyPathsMissingTargetsAndProcessorAreRefused) {
    // The value key path must name a single property on the target. A dotted one is refused when
    // the delegate is attached.
    model->itemForKeyPath("Adjust.Contrast")->setTargetObjectValueKeyPath(std::string("contrast.x"));
    EXPECT_THROW(behavior->setDelegate(delegate), MVInvalidArgumentException);

    auto other = QVSyncBehavior::make(model);
    // With the valid path restored, the null processor is what remains to be refused. It leaves
    // the Adjust items without a target as well.
    model->itemForKeyPath("Adjust.Contrast")->setTargetObjectValueKeyPath(std::string("contrast"));
    delegate->processor = nullptr;
    EXPECT_THROW(other->setDelegate(delegate), MVInvalidArgumentException);
    // The separator appears only between two non-empty parts, so no path starts or ends with a
    // stray dot.
    EXPECT_EQ(QVSyncBehavior::keyPathFromPrefix("", ""), "");
    EXPECT_EQ(QVSyncBehavior::keyPathFromPrefix("", "a"), "a");
    EXPECT_EQ(QVSyncBehavior::keyPathFromPrefix("a", ""), "a");
    EXPECT_EQ(QVSyncBehavior::keyPathFromPrefix("a", "b"), "a.b");
}

// Offers one fixed item and target for the drag. Its callbacks stay empty because the test reads
// the bus events instead.
class AdjustDelegate : public QVValueAdjustBehaviorDelegate {
public:
    std::shared_ptr<QVFeatureItem> item;
    std::shared_ptr<pf::Object> target;
    std::shared_ptr<pf::Object> targetObjectForFeatureItem(const QVFeatureItem&) override { return target; }
    std::shared_ptr<QVFeatureItem> itemAffectedByValueAdjust() override { return item; }
    void itemAdjustedToValue(const std::shared_ptr<QVFeatureItem>&, double) override {}
    void itemAdjustBegan(const std::shared_ptr<QVFeatureItem>&) override {}
    void itemAdjustEnded(const std::shared_ptr<QVFeatureItem>&) override {}
};

// A drag step on the processor the sync behaviour watches: the sync behaviour's event (single
// precision) comes from inside the write, before the drag's own (double precision).
TEST_F(QVSyncTest, DragStepOnTheWatchedProcessorPostsBothEventsInOrder) {
    // Attaching posts initial events of its own, which is why the recorded lists are cleared
    // before the drag.
    behavior->setDelegate(delegate);
    auto canvas = pf::View::make(pf::Rect::make(0, 0, 300, 100));
    auto adjust = QVValueAdjustBehavior::make(canvas);
    auto adjustDelegate = std::make_shared<AdjustDelegate>();
    adjustDelegate->item = model->itemForKeyPath("Adjust.Brightness");
    adjustDelegate->target = processor;
    adjust->setDelegate(adjustDelegate);
    events->keys.clear();
    events->values.clear();
    adjust->mvViewPanned(pf::GestureRecognizerState::Began, pf::Point{10, 0});
    // Brightness runs from -1 to 1, a range of 2, and starts at 0. Moving 10 of 300 points
    // sideways adds 2 × 10/300, about 0.0667.
    const double expected = 2.0 * 10 / 300;
    // An ASSERT, because the lines below index both entries.
    ASSERT_EQ(events->keys, (std::vector<std::string>{"brightness", "brightness"}));
    // Rounding the stored value to single precision reproduces the first event exactly. The second
    // keeps double precision, hence its tight tolerance.
    EXPECT_EQ(events->values[0], static_cast<double>(static_cast<float>(processor->brightness())));
    EXPECT_NEAR(events->values[1], expected, 1e-12);
    // 6.67 percent is cut to "6", not rounded to "7".
    EXPECT_EQ(model->itemForKeyPath("Adjust.Brightness")->presentableValue(), "6");
}

}  // namespace QVSyncBehaviorTest
}  // namespace
