/*
 * Checks presets from a single processor up to a whole screen's behaviour. The first tests apply a
 * preset through the qv_ functions and read the blended properties back; the later ones drive
 * QVPresetBehavior, which selects presets, remembers their intensities, stores user presets and
 * hands out a thumbnail renderer. The fixtures build on one another, and each runs its base's
 * SetUp first. The behaviour tests also share process-wide state, the default injector and the
 * event bus, which TearDown must put back. Work on the GPU queue and the main run loop advances
 * when a test drains them, so results are read after that.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/processors/effects/MVAdjustProcessor.h"
#include "MVKit/MVException.h"
#include "MVKit/MVLogger.h"
#include "app/export/QVPresetThumbnailRenderer.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/items/QVFeaturePresetItem.h"
#include "app/feature/collections/QVFeaturePresetsCategory.h"
#include "app/feature/collections/QVFeatureUserPresetCollection.h"
#include "app/feature/model/QVPresetAdjusting.h"
#include "app/feature/behaviors/QVPresetBehavior.h"
#include "app/feature/model/QVPresetRendering.h"
#include "app/feature/model/QVProcessorPresets.h"
#include "app/feature/model/QVValueInterpolator.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVVisibilityChangedEvent.h"
#include "app/storage/projects/QVPrefixedIndexNamingStrategy.h"
#include "app/storage/database/QVSQLiteConnectionManager.h"
#include "app/storage/database/QVSQLiteStorageManager.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/InjectorModule.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/support/TestSupport.h"

// The adjust processor with brightness, contrast and exposure blending, exposure from a base of
// -0.5 rather than its default.
class QVTestPresetAdjustProcessor : public MVAdjustProcessor, public QVPresetAdjusting {
    PF_CLASS(QVTestPresetAdjustProcessor, MVAdjustProcessor)
public:
    using MVAdjustProcessor::MVAdjustProcessor;
    // These are the properties that move with the intensity. Saturation is left out. The set is a
    // function-local static because the caller receives a reference that must outlive the call.
    const MVKeySet& adjustablePresetPropertyKeys() const override {
        static const MVKeySet keys{"brightness", "contrast", "exposure"};
        return keys;
    }
    // A base is given for exposure alone. For brightness and contrast the empty result makes a
    // preset value blend from the property's default, while a property with neither a base nor a
    // preset value is not touched.
    std::optional<pf::Value> baseInterpolationValueForKey(std::string_view key) const override {
        if (key == "exposure") return pf::Value(-0.5);
        return std::nullopt;
    }
};

// The same processor drawing preset thumbnails, made of its own class for the renderer.
class QVTestPresetRenderingProcessor : public QVTestPresetAdjustProcessor, public QVPresetRendering {
    PF_CLASS(QVTestPresetRenderingProcessor, QVTestPresetAdjustProcessor)
public:
    using QVTestPresetAdjustProcessor::QVTestPresetAdjustProcessor;
    // The class named here is this subclass and not its parent, and the thumbnail test compares
    // the renderer's class with it by address. The factory captures nothing, so it stays usable
    // after the processor that returned it is gone.
    QVPresetRenderingClass presetRenderingClass() const override {
        return qv_presetRenderingClass(
            staticClass(), [](std::shared_ptr<MVTexture> in, std::shared_ptr<MVTexture> out) {
                return std::make_shared<QVTestPresetRenderingProcessor>(std::move(in), std::move(out));
            });
    }
};

namespace {
namespace QVProcessorPresetsTest {

class QVProcessorPresetsTest : public gputest::GPUTest3 {
protected:
    void SetUp() override {
        // The base goes first because the textures and processors made afterwards need the GPU set
        // up.
        GPUTest3::SetUp();
        // The returned target is not used here. The call is made early so that the target is in
        // place before a test applies a preset whose dropped values it then looks for in the log.
        CapturingLogTarget::registered();
        input = MVMMTexture::makeWithImage(cv::Mat(8, 8, CV_8UC4, cv::Scalar(90, 120, 150, 255)));
        output = MVMMTexture::makeWithPropertiesOf(*input);
    }
    template <class P>
    std::shared_ptr<P> make() {
        return std::make_shared<P>(input, output);
    }
    // Builds a preset with the key P, which is the name the log lines are searched for. Text that
    // does not parse, or whose top level is not a dictionary, gives an empty input model and no
    // error, so a typing slip in a test's JSON shows up as values left at their defaults. An empty
    // intensity is passed on as empty and not as 0.
    static QVFeaturePresetItemPtr preset(const char* json, std::optional<double> intensity) {
        pf::Dictionary model;
        auto parsed = pf::Json::parse(json);
        if (parsed && parsed->isDictionary()) model = *parsed->asDictionary();
        auto made = QVFeaturePresetItem::presetWithKey("P", model, 1);
        made->setIntensity(intensity);
        return made;
    }

    std::shared_ptr<MVTexture> input, output;
};

// A preset brightness of 0.8 at half intensity gives 0.4; more points of the line are checked against
// (1 − t)·a + t·b computed here.
TEST_F(QVProcessorPresetsTest, AdjustablePropertiesBlendFromBaseToPreset) {
    auto processor = make<QVTestPresetAdjustProcessor>();
    qv_setPreset(*processor, preset(R"({"brightness": 0.8})", 0.5));
    EXPECT_DOUBLE_EQ(processor->brightness(), 0.4);
    EXPECT_DOUBLE_EQ(qv_presetIntensity(*processor), 0.5);
    // Exposure: not in the preset, with a base: between -0.5 and its default 0.
    EXPECT_DOUBLE_EQ(processor->exposure(), -0.25);
    // Each step blends afresh from the base and the preset, not from the value the step before
    // left behind. At t = 0.25 brightness is 0.2 and exposure is -0.375, whatever t was earlier.
    // Both ends are accepted: 0 gives the pure base, 0 and -0.5, and 1 gives 0.8 and 0.
    for (double t : {0.0, 0.1, 0.25, 0.7, 1.0}) {
        qv_setPresetIntensity(*processor, t);
        EXPECT_DOUBLE_EQ(processor->brightness(), (1 - t) * 0.0 + t * 0.8) << t;
        EXPECT_DOUBLE_EQ(processor->exposure(), (1 - t) * -0.5 + t * 0.0) << t;
    }
    // Contrast: neither in the preset nor with a base: left alone, so the user's value stays.
    processor->setContrast(0.3);
    // Contrast is among the adjustable keys, yet it has nothing to blend from or to. Setting the
    // intensity must therefore not write its default 0 over the 0.3.
    qv_setPresetIntensity(*processor, 0.6);
    EXPECT_DOUBLE_EQ(processor->contrast(), 0.3);
    EXPECT_EQ(qv_preset(*processor)->key(), "P");
}

TEST_F(QVProcessorPresetsTest, ApplyingSetsTheWholeInputModel) {
    // This class does not implement QVPresetAdjusting, so the preset's values go in whole:
    // brightness becomes 0.8 at intensity 0.5, not 0.4.
    auto processor = make<MVAdjustProcessor>();  // blends nothing
    EXPECT_DOUBLE_EQ(qv_presetIntensity(*processor), 1.0);
    // The preset does not name saturation. That it falls from 0.9 to 0 shows that applying
    // replaces the whole model instead of merging the preset into it.
    processor->setSaturation(0.9);
    qv_setPreset(*processor, preset(R"({"brightness": 0.8, "contrast": 0.3})", 0.5));
    EXPECT_DOUBLE_EQ(processor->brightness(), 0.8);
    EXPECT_DOUBLE_EQ(processor->contrast(), 0.3);
    EXPECT_DOUBLE_EQ(processor->saturation(), 0.0);  // back to its default
    // The number is kept and can be read back, but with nothing to blend, brightness stays at 0.8.
    qv_setPresetIntensity(*processor, 0.2);
    EXPECT_DOUBLE_EQ(processor->brightness(), 0.8);
    EXPECT_DOUBLE_EQ(qv_presetIntensity(*processor), 0.2);

    // Clearing the preset keeps the values.
    qv_setPreset(*processor, nullptr);
    EXPECT_FALSE(qv_presetInputModel(*processor));
    EXPECT_DOUBLE_EQ(processor->brightness(), 0.8);
    EXPECT_DOUBLE_EQ(qv_presetIntensity(*processor), 0.2);
}

TEST_F(QVProcessorPresetsTest, ZeroOrMissingIntensityAppliesAtFullStrength) {
    // A fresh processor for each case keeps the first result from hiding a failure of the second.
    // The zero here is the preset's own intensity at the moment it is applied; a zero set later
    // through qv_setPresetIntensity does count as zero.
    for (std::optional<double> intensity : {std::optional<double>(0.0), std::optional<double>()}) {
        auto processor = make<QVTestPresetAdjustProcessor>();
        qv_setPreset(*processor, preset(R"({"brightness": 0.8})", intensity));
        EXPECT_DOUBLE_EQ(qv_presetIntensity(*processor), 1.0);
        EXPECT_DOUBLE_EQ(processor->brightness(), 0.8);
    }
}

TEST_F(QVProcessorPresetsTest, IntensityOutOfRangeChangesNothing) {
    auto processor = make<QVTestPresetAdjustProcessor>();
    qv_setPreset(*processor, preset(R"({"brightness": 0.8})", 0.5));
    // The range is checked before anything is changed: brightness stays at 0.8 · 0.5 = 0.4, the
    // intensity stays at 0.5, and the mark for a running change is not left set by the exception.
    EXPECT_THROW(qv_setPresetIntensity(*processor, 1.5), MVInvalidArgumentException);
    EXPECT_THROW(qv_setPresetIntensity(*processor, -0.1), MVInvalidArgumentException);
    EXPECT_DOUBLE_EQ(processor->brightness(), 0.4);
    EXPECT_DOUBLE_EQ(qv_presetIntensity(*processor), 0.5);
    EXPECT_FALSE(qv_presetIsBeingModified(*processor));
}

// A stored preset is outside data: bad entries are dropped before any setter sees them.
TEST_F(QVProcessorPresetsTest, BadPresetEntriesAreDroppedAndLogged) {
    auto processor = make<QVTestPresetAdjustProcessor>();
    // Three entries are bad in three ways: a number out of range, a string where a number belongs,
    // and an unknown key. They are dropped one by one, so saturation still applies and the kept
    // input model has one entry. The dropped properties end at 0, as if the preset had not named
    // them.
    qv_setPreset(*processor,
                 preset(R"({"brightness": 3.0, "contrast": "loud", "nonsense": 1, "saturation": 0.5})", 1.0));
    EXPECT_DOUBLE_EQ(processor->brightness(), 0.0);
    EXPECT_DOUBLE_EQ(processor->contrast(), 0.0);
    EXPECT_DOUBLE_EQ(processor->saturation(), 0.5);
    const auto converted = *qv_presetInputModel(*processor);
    EXPECT_EQ(converted.size(), 1u);
    EXPECT_TRUE(CapturingLogTarget::registered().contains("Preset P: value of brightness dropped"));
    EXPECT_TRUE(CapturingLogTarget::registered().contains("Preset P: value of contrast dropped"));
}

TEST_F(QVProcessorPresetsTest, ChangesAreMarkedWhileTheyRunAndObserved) {
    auto processor = make<QVTestPresetAdjustProcessor>();
    // The observers below write into these variables by reference. Being declared first, they are
    // destroyed after the observers.
    std::vector<bool> duringBrightness;
    int presetChanges = 0, intensityChanges = 0;
    auto o1 = processor->observe("brightness", pf::ObservingOptions::None, [&](const pf::KeyValueChange&) {
        duringBrightness.push_back(qv_presetIsBeingModified(*processor));
    });
    auto o2 = processor->observe("qv_preset", pf::ObservingOptions::None,
                                 [&](const pf::KeyValueChange&) { ++presetChanges; });
    auto o3 = processor->observe("qv_presetIntensity", pf::ObservingOptions::None,
                                 [&](const pf::KeyValueChange&) { ++intensityChanges; });
    qv_setPreset(*processor, preset(R"({"brightness": 0.8})", 0.5));
    EXPECT_FALSE(qv_presetIsBeingModified(*processor));
    // Without this check the loop would pass on an empty vector, and back() further down would be
    // undefined.
    ASSERT_FALSE(duringBrightness.empty());
    for (bool marked : duringBrightness) EXPECT_TRUE(marked);
    // Applying a preset changes its intensity as well as itself, and each is announced once,
    // however many properties the blend writes.
    EXPECT_EQ(presetChanges, 1);
    EXPECT_EQ(intensityChanges, 1);
    // This change notifies the same brightness observer, but outside a preset change, so the last
    // recorded mark is false.
    processor->setBrightness(0.1);  // a change of the user's own
    EXPECT_FALSE(duringBrightness.back());
}

TEST_F(QVProcessorPresetsTest, EachProcessorHasItsOwnPreset) {
    auto a = make<QVTestPresetAdjustProcessor>();
    qv_setPreset(*a, preset(R"({"brightness": 0.8})", 0.5));
    a.reset();
    auto b = make<QVTestPresetAdjustProcessor>();  // perhaps at the same address
    // State looked up by a bare address could survive the first processor and show here as the
    // preset P at intensity 0.5.
    EXPECT_EQ(qv_preset(*b), nullptr);
    EXPECT_DOUBLE_EQ(qv_presetIntensity(*b), 1.0);
}

TEST(QVValueInterpolatorTest, FloatInterpolatorAndChecks) {
    const auto& lerp = QVValueInterpolator::floatValueInterpolator();
    // Both calls must return the same shared object, since pointers are compared here and not
    // behaviour.
    EXPECT_EQ(lerp, QVValueInterpolator::floatValueInterpolator());
    EXPECT_DOUBLE_EQ(lerp->interpolatedValue(pf::Value(0.0), pf::Value(0.8), 0.5).doubleValue(), 0.4);
    EXPECT_DOUBLE_EQ(lerp->interpolatedValue(pf::Value(-1.0), pf::Value(1.0), 0.25).doubleValue(), -0.5);
    EXPECT_THROW(QVValueInterpolator(nullptr), MVInvalidArgumentException);
}

// ---------------------------------------------------------------------------------------------
// Preset behaviour

class BehaviorModule : public pf::InjectorModule {
public:
    // configure binds what these fields hold when it runs, so they must be filled before the
    // module is added to the injector.
    std::shared_ptr<QVSQLiteStorageManager> storage;
    std::shared_ptr<MVGPUQueue> gpuQueue;
    void configure() override {
        bind<QVStorageManager>(storage);
        bind<MVGPUQueue>(gpuQueue);
        // New user presets are named from this prefix, which is why the first one is expected as
        // AD1.
        bind<QVPresetNamingStrategy>(std::make_shared<QVPrefixedIndexNamingStrategy>("AD"));
    }
};

class VisibilityRecorder : public pf::Object {
    PF_CLASS(VisibilityRecorder, pf::Object)
public:
    std::vector<std::uint64_t> states;
    void onEvent(const std::shared_ptr<QVVisibilityChangedEvent>& event) {
        // Events about other items are skipped, so the number of states and the last one speak of
        // the "New" item alone.
        if (event->item() == QVVisibilityChangedEvent::PresetsUserNew) states.push_back(event->state());
    }
};

class Delegate : public QVPresetBehaviorDelegate {
public:
    std::vector<std::pair<std::string, std::string>> changes;
    void presetBehaviorActivePresetChanged(QVPresetBehavior&, const QVFeaturePresetItemPtr& from,
                                           const QVFeaturePresetItemPtr& to) override {
        // The keys are copied out, with "-" for no preset, so the record does not depend on the
        // items staying alive.
        changes.emplace_back(from ? from->key() : "-", to ? to->key() : "-");
    }
};

// Bright has no intensity of its own while Punch starts at 0.8; the tests need both cases. The
// paths they use, such as Presets.Quarvel.Punch and Presets.Neutral.Neutral, contain groups that
// are not written here but come from the presets category.
constexpr std::string_view BehaviorModel = R"({"key": "QVAdjustFeatureModel", "categories": [
    {"type": "QVFeaturePresetsCategory", "key": "Presets", "items": [
        {"type": "QVFeaturePresetItem", "key": "Bright", "inputModel": {"brightness": 0.4}},
        {"type": "QVFeaturePresetItem", "key": "Punch", "inputModel": {"contrast": 0.5}, "intensity": 0.8}]}]})";

class QVPresetBehaviorTest : public QVProcessorPresetsTest {
protected:
    void SetUp() override {
        QVProcessorPresetsTest::SetUp();
        // The JSON names its categories and items by class name, so the classes are registered
        // before the feature is read.
        QVFeatureRegisterClasses();
        module = std::make_shared<BehaviorModule>();
        module->storage =
            *QVSQLiteStorageManager::storageWithDatabase((dir.path() / "Quarvel.db").string(), connections);
        module->gpuQueue = MVGPUQueue::make(context);
        // The module is added with its storage and queue already set, and before the behaviour is
        // built, so that the behaviour meets complete bindings.
        pf::Injector::defaultInjector()->addModule(module);
        recorder = std::make_shared<VisibilityRecorder>();
        QVEventBus::instance()->observeClass(&QVVisibilityChangedEvent::staticClass(), recorder,
                                             "onEvent:", &VisibilityRecorder::onEvent);
        model = *QVFeature::featureFromDictionary(*pf::Json::parse(BehaviorModel), "Test.plist");
        processor = make<QVTestPresetAdjustProcessor>();
        behavior = std::make_unique<QVPresetBehavior>(model, processor);
        delegate = std::make_shared<Delegate>();
        behavior->setDelegate(delegate);
    }
    // The order matters. The behaviour goes first, because its end still saves the last intensity
    // and needs the storage bound. The GPU queue is drained next, then the main run loop, which
    // takes what GPU work has posted back. The observer and the module are removed after that, and
    // the base fixture comes last.
    void TearDown() override {
        behavior.reset();
        if (module->gpuQueue) module->gpuQueue->runSyncIfNotPaused([] {});
        pf::RunLoop::main()->runUntilIdle();
        QVEventBus::instance()->removeObserverForClass(recorder.get(), nullptr);
        pf::Injector::defaultInjector()->removeModule(module);
        QVProcessorPresetsTest::TearDown();
    }
    QVFeaturePresetItemPtr item(const std::string& keyPath) {
        return std::dynamic_pointer_cast<QVFeaturePresetItem>(model->itemForKeyPath(keyPath));
    }
    std::vector<std::string> userKeys() {
        std::vector<std::string> keys;
        for (const auto& it : behavior->presetsCategory()->userCollection()->items()) keys.push_back(it->key());
        return keys;
    }

    // Members are destroyed in reverse order, so the directory outlives the connections and the
    // storage whose database file lies in it.
    qvtest::TemporaryDirectory dir;
    QVSQLiteConnectionManager connections;
    std::shared_ptr<BehaviorModule> module;
    std::shared_ptr<VisibilityRecorder> recorder;
    std::shared_ptr<QVFeature> model;
    std::shared_ptr<QVTestPresetAdjustProcessor> processor;
    std::unique_ptr<QVPresetBehavior> behavior;
    std::shared_ptr<Delegate> delegate;
};

TEST_F(QVPresetBehaviorTest, InitialPresetAndIntensitiesRememberedOnLeaving) {
    ASSERT_TRUE(behavior->hasPresets());
    EXPECT_TRUE(behavior->supportsPresetAdjusting());
    behavior->selectInitialPreset();
    EXPECT_EQ(behavior->activePresetItem()->key(), "Neutral");
    const auto events = recorder->states.size();
    // Selecting the active preset again posts no event, and it adds no entry to the delegate's
    // list compared at the end.
    behavior->setActivePresetItem(item("Presets.Neutral.Neutral"));  // again: nothing
    EXPECT_EQ(recorder->states.size(), events);

    behavior->setActivePresetItem(item("Presets.Quarvel.Punch"));
    // The intensity comes from the model's JSON, so contrast is 0.5 · 0.8 = 0.4.
    EXPECT_DOUBLE_EQ(behavior->presetIntensity(), 0.8);
    EXPECT_DOUBLE_EQ(processor->contrast(), 0.4);
    behavior->setPresetIntensity(0.6);
    // Leaving Punch is what saves its 0.6, both on the item and in the store, under a key made of
    // the feature's key and the preset's group.
    behavior->setActivePresetItem(item("Presets.Quarvel.Bright"));
    EXPECT_EQ(item("Presets.Quarvel.Punch")->intensity(), 0.6);
    EXPECT_EQ(module->storage->objectForKeyedSubscript("Presets.Intensities.QVAdjustFeatureModel.Quarvel")["Punch"]
                  .doubleValue(),
              0.6);
    // Left at intensity 0: the preset keeps what it had.
    behavior->setPresetIntensity(0);
    behavior->setActivePresetItem(item("Presets.Quarvel.Punch"));
    // Bright had no intensity and still has none. A remembered 0 would be applied at full strength
    // the next time, as an earlier test shows. Punch comes back at its saved 0.6, giving 0.5 · 0.6
    // = 0.3.
    EXPECT_FALSE(item("Presets.Quarvel.Bright")->intensity());
    EXPECT_DOUBLE_EQ(behavior->presetIntensity(), 0.6);
    EXPECT_DOUBLE_EQ(processor->contrast(), 0.3);

    // The delegate heard every change, also one made straight on the processor.
    qv_setPreset(*processor, nullptr);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"-", "Neutral"}, {"Neutral", "Punch"}, {"Punch", "Bright"}, {"Bright", "Punch"}, {"Punch", "-"}};
    EXPECT_EQ(delegate->changes, expected);
}

TEST_F(QVPresetBehaviorTest, NoPresetOffersNewWhichBecomesAStoredUserPreset) {
    behavior->selectInitialPreset();
    processor->setBrightness(0.25);
    // Choosing no preset while the processor holds a value of the user's own offers "New", whose
    // input model takes that value.
    behavior->setActivePresetItem(nullptr);
    EXPECT_TRUE(behavior->userPresetsCreationEnabled());
    EXPECT_EQ(userKeys(), std::vector<std::string>{"New"});
    EXPECT_EQ(recorder->states.back(), QVVisibilityChangedEvent::Shown);
    EXPECT_EQ(behavior->presetsCategory()->baseItemForUserPresets()->inputModel().get(pf::Value("brightness")),
              pf::Value(0.25));

    // A later change is picked up when the presets category opens.
    processor->setExposure(0.5);
    behavior->setIsPresetsCategoryActive(true);
    // The model holds the two values set by hand, brightness and exposure, and not the properties
    // that stand at their defaults.
    EXPECT_EQ(behavior->presetsCategory()->baseItemForUserPresets()->inputModel().size(), 2u);

    const auto events = recorder->states.size();
    // Selecting "New" turns it into a stored preset: AD1 takes its place in the list and becomes
    // active. It starts at intensity 1, so the exposure the user set is not blended away.
    behavior->setActivePresetItem(behavior->presetsCategory()->baseItemForUserPresets());
    EXPECT_EQ(userKeys(), std::vector<std::string>{"AD1"});
    EXPECT_EQ(behavior->activePresetItem()->key(), "AD1");
    EXPECT_DOUBLE_EQ(behavior->presetIntensity(), 1.0);
    EXPECT_DOUBLE_EQ(processor->exposure(), 0.5);
    EXPECT_EQ(recorder->states.size(), events);  // no hidden event on this path
    EXPECT_TRUE(
        module->storage->objectForKeyedSubscript("Presets.UserCollections.QVAdjustFeatureModel.User").isArray());

    // Selecting another preset while "New" is offered removes it and says so.
    behavior->setActivePresetItem(nullptr);
    // The offered item stands ahead of the stored presets.
    EXPECT_EQ(userKeys(), (std::vector<std::string>{"New", "AD1"}));
    behavior->setActivePresetItem(item("Presets.Quarvel.Bright"));
    EXPECT_EQ(userKeys(), std::vector<std::string>{"AD1"});
    EXPECT_EQ(recorder->states.back(), QVVisibilityChangedEvent::Hidden);
}

// User presets are stored data: one whose intensity is out of range or not a number is dropped
// with a log line where the store is read, before anything (the thumbnail renderer on the GPU
// queue among them) sets it on a processor.
TEST_F(QVPresetBehaviorTest, StoredUserPresetsWithBadIntensitiesAreDroppedAndLogged) {
    // The old behaviour must be gone before the store is filled, so that nothing it saves at its
    // end mixes with the entries written here.
    behavior.reset();
    pf::Array stored;
    // The good values include the upper bound 1. NaN needs a case of its own because it compares
    // false with both ends of a range, so a test for "below 0 or above 1" would let it through.
    const std::pair<const char*, double> entries[] = {
        {"AD1", 0.5}, {"AD2", 1.5}, {"AD3", -0.25}, {"AD4", std::nan("")}, {"AD5", 1}};
    for (const auto& [key, intensity] : entries) {
        auto made = QVFeaturePresetItem::presetWithKey(key, pf::Dictionary{{pf::Value("brightness"), pf::Value(0.3)}}, 0);
        made->setIntensity(intensity);
        stored.push_back(pf::Value(std::static_pointer_cast<pf::Object>(made)));
    }
    ASSERT_TRUE(module->storage->setObject(pf::Value(std::move(stored)),
                                           "Presets.UserCollections.QVAdjustFeatureModel.User"));
    // A new feature is read as well, so the user collection starts without items left from the
    // earlier behaviour and fills from the store.
    model = *QVFeature::featureFromDictionary(*pf::Json::parse(BehaviorModel), "Test.plist");
    behavior = std::make_unique<QVPresetBehavior>(model, processor);
    EXPECT_EQ(userKeys(), (std::vector<std::string>{"AD1", "AD5"}));
    for (const char* dropped : {"AD2", "AD3", "AD4"})
        EXPECT_TRUE(CapturingLogTarget::registered().contains(
            std::string("the stored item ") + dropped + " is dropped")) << dropped;

    // The thumbnails of what is left render on the GPU queue without failing.
    behavior->setIsPresetsCategoryActive(true);
    behavior->setActivePresetItem(item("Presets.User.AD1"));
    // AD1 keeps its stored intensity, and its brightness is 0.3 · 0.5 = 0.15.
    EXPECT_DOUBLE_EQ(behavior->presetIntensity(), 0.5);
    EXPECT_DOUBLE_EQ(processor->brightness(), 0.15);
}

TEST_F(QVPresetBehaviorTest, WithoutPresetsNothingHappensAndTheLastIntensityIsKeptAtTheEnd) {
    auto plain = *QVFeature::featureFromDictionary(*pf::Json::parse(R"({"key": "K", "categories": [{"key": "C"}]})"),
                                                   "Test.plist");
    QVPresetBehavior without(plain, processor);
    EXPECT_FALSE(without.hasPresets());
    EXPECT_EQ(without.initialPresetItem(), nullptr);
    // The item belongs to another feature that does have presets. A behaviour without presets
    // ignores it, and the shared processor stays without a preset.
    without.setActivePresetItem(item("Presets.Quarvel.Bright"));
    EXPECT_EQ(qv_preset(*processor), nullptr);

    behavior->setActivePresetItem(item("Presets.Quarvel.Bright"));
    behavior->setPresetIntensity(0.3);
    // No other preset is selected here, so it is the destruction of the behaviour that saves the
    // 0.3.
    behavior.reset();
    EXPECT_EQ(item("Presets.Quarvel.Bright")->intensity(), 0.3);
}

// The screen's behaviour over a processor that renders presets, and the real photo as its input.
class QVPresetBehaviorThumbnailTest : public QVPresetBehaviorTest {
protected:
    void SetUp() override {
        QVPresetBehaviorTest::SetUp();
        cv::Mat bgr = cv::imread(qvtest::fixturePath("photos/fruits.jpg").string());
        ASSERT_FALSE(bgr.empty());
        // OpenCV loads colour images as three channels in BGR order; the conversion swaps them to
        // RGB and adds alpha.
        cv::cvtColor(bgr, photo, cv::COLOR_BGR2RGBA);
        photoTexture = MVTexture::textureWithImage(photo);
        rendering = std::make_shared<QVTestPresetRenderingProcessor>(photoTexture,
                                                                     MVTexture::textureWithPropertiesOf(*photoTexture));
        // Replaces the processor the base fixture gave the behaviour. That one stays in
        // `processor` and serves later as the one that cannot render presets.
        behavior->setImageProcessor(rendering);
    }
    std::vector<QVFeaturePresetItemPtr> presets() {
        std::vector<QVFeaturePresetItemPtr> all;
        behavior->presetsCategory()->enumerateItemsWithBlock([&](const QVFeatureItemPtr& it, bool&) {
            if (auto p = std::dynamic_pointer_cast<QVFeaturePresetItem>(it)) all.push_back(p);
        });
        return all;
    }
    // Every preset of the category holds `renderer` (nil included).
    void expectAllHold(const std::shared_ptr<QVPresetThumbnailRenderer>& renderer) {
        const auto all = presets();
        // The three are Neutral, Bright and Punch. Without a lower bound, an empty list would pass
        // the loop unchecked.
        ASSERT_GE(all.size(), 3u);
        for (const auto& p : all) EXPECT_EQ(p->thumbnailRenderer(), renderer) << p->keyPath();
    }

    cv::Mat photo;
    std::shared_ptr<MVTexture> photoTexture;
    std::shared_ptr<QVTestPresetRenderingProcessor> rendering;
    const pf::Size size{48, 32};
};

TEST_F(QVPresetBehaviorThumbnailTest, RendererIsBuiltFromTextureAndSizeAndHandedToEveryPreset) {
    EXPECT_TRUE(behavior->supportsPresetRendering());
    EXPECT_EQ(behavior->thumbnailRenderer(), nullptr);
    expectAllHold(nullptr);

    behavior->setThumbnailRenderingInputTexture(photoTexture, size);
    auto first = behavior->thumbnailRenderer();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->processorClass().processorClass, &QVTestPresetRenderingProcessor::staticClass());
    expectAllHold(first);

    // The same texture and size again: the same renderer.
    behavior->setThumbnailRenderingInputTexture(photoTexture, size);
    EXPECT_EQ(behavior->thumbnailRenderer(), first);

    // A new size, a new texture, a new processor: each a new renderer, handed to all.
    behavior->setThumbnailRenderingInputTexture(photoTexture, pf::Size{30, 30});
    auto second = behavior->thumbnailRenderer();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    expectAllHold(second);
    auto otherTexture = MVTexture::textureWithImage(photo);
    behavior->setThumbnailRenderingInputTexture(otherTexture, pf::Size{30, 30});
    EXPECT_NE(behavior->thumbnailRenderer(), second);
    expectAllHold(behavior->thumbnailRenderer());

    // A zero size, or a processor that cannot render presets: no renderer, and the presets lose it.
    behavior->setThumbnailRenderingInputTexture(otherTexture, pf::Size{0, 0});
    EXPECT_EQ(behavior->thumbnailRenderer(), nullptr);
    expectAllHold(nullptr);
    behavior->setThumbnailRenderingInputTexture(otherTexture, size);
    // Makes sure a renderer exists first, so that its absence after the next call is due to the
    // processor.
    ASSERT_NE(behavior->thumbnailRenderer(), nullptr);
    behavior->setImageProcessor(processor);
    EXPECT_FALSE(behavior->supportsPresetRendering());
    EXPECT_EQ(behavior->thumbnailRenderer(), nullptr);
    expectAllHold(nullptr);
    // The texture and size are not passed again: the behaviour kept them while it had no renderer,
    // and a suitable processor is enough to build one.
    behavior->setImageProcessor(rendering);
    ASSERT_NE(behavior->thumbnailRenderer(), nullptr);
    expectAllHold(behavior->thumbnailRenderer());
    behavior->setImageProcessor(nullptr);
    expectAllHold(nullptr);
}

TEST_F(QVPresetBehaviorThumbnailTest, NewTextureContentRebuildsTheRendererUnlessIgnored) {
    behavior->setThumbnailRenderingInputTexture(photoTexture, size);
    auto before = behavior->thumbnailRenderer();
    ASSERT_NE(before, nullptr);
    // Written on the GPU queue, as the screen's processor writes its input.
    module->gpuQueue->runSyncIfNotPaused([&] { photoTexture->updateGenerationID(); });
    // The rebuild happens on the main run loop, not inside the write, so the loop must run before
    // the new renderer can be read.
    pf::RunLoop::main()->runUntilIdle();
    auto after = behavior->thumbnailRenderer();
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    expectAllHold(after);

    behavior->setIgnoreThumbnailsTextureChanges(true);
    photoTexture->updateGenerationID();
    pf::RunLoop::main()->runUntilIdle();
    EXPECT_EQ(behavior->thumbnailRenderer(), after);

    // A change that arrives after the behaviour is gone reaches nothing.
    behavior->setIgnoreThumbnailsTextureChanges(false);
    photoTexture->updateGenerationID();
    behavior.reset();
    pf::RunLoop::main()->runUntilIdle();
}

TEST_F(QVPresetBehaviorThumbnailTest, NewItemHasTheRendererOnlyWhileThePresetsCategoryIsOpen) {
    behavior->setThumbnailRenderingInputTexture(photoTexture, size);
    auto renderer = behavior->thumbnailRenderer();
    behavior->selectInitialPreset();
    rendering->setBrightness(0.2);
    behavior->setActivePresetItem(nullptr);
    auto base = behavior->presetsCategory()->baseItemForUserPresets();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->thumbnailRenderer(), nullptr) << "presets category closed";
    behavior->setIsPresetsCategoryActive(true);
    EXPECT_EQ(behavior->presetsCategory()->baseItemForUserPresets()->thumbnailRenderer(), renderer);
    behavior->setActivePresetItem(behavior->presetsCategory()->baseItemForUserPresets());
    // The stored preset made from "New" keeps the renderer while the category is open.
    EXPECT_EQ(behavior->activePresetItem()->thumbnailRenderer(), renderer);
    EXPECT_TRUE(behavior->activePresetItem()->isUserPreset());
}

// The thumbnail of a preset at its remembered intensity equals the plain processor run with the
// blended value computed here, on the renderer's own copy of the photo.
TEST_F(QVPresetBehaviorThumbnailTest, ThumbnailShowsThePresetAtItsRememberedIntensity) {
    behavior->setThumbnailRenderingInputTexture(photoTexture, size);
    auto renderer = behavior->thumbnailRenderer();
    ASSERT_NE(renderer, nullptr);
    // A deep copy, so the reference run below has pixels of its own and starts from the same
    // reduced photo as the thumbnail.
    const cv::Mat small = renderer->resizedImage().clone();
    ASSERT_FALSE(small.empty());
    auto bright = item("Presets.Quarvel.Bright");  // brightness 0.4
    bright->setIntensity(0.5);

    std::shared_ptr<pf::Image> image;
    bool called = false;
    // The flag is separate from the image so that a callback bringing a null image ends the wait
    // and fails on its own check.
    renderer->renderThumbnailForPresetItem(bright, [&](std::shared_ptr<pf::Image> made, bool) {
        image = std::move(made);
        called = true;
    });
    // Rendering passes through the GPU queue and comes back on the main run loop, so each pass
    // drains both in that order. The limit turns a callback that does not come into a failure
    // instead of an endless wait.
    for (int i = 0; i < 2000 && !called; ++i) {
        module->gpuQueue->runSyncIfNotPaused([] {});
        pf::RunLoop::main()->runUntilIdle();
    }
    ASSERT_TRUE(called);
    ASSERT_NE(image, nullptr);
    const cv::Mat thumbnail = image->mat();

    auto in = MVTexture::textureWithImage(small);
    auto out = MVTexture::textureWithPropertiesOf(*in);
    MVAdjustProcessor reference(in, out);
    // Half way from the base to the preset: brightness 0 to 0.4, exposure from its base -0.5 to
    // its default 0.
    reference.setBrightness(0.2);
    reference.setExposure(-0.25);
    reference.process();
    const cv::Mat expected = out->image();
    // Size and type are settled first because cv::norm throws on images that differ in either.
    ASSERT_EQ(thumbnail.size(), expected.size());
    ASSERT_EQ(thumbnail.type(), expected.type());
    // NORM_INF is the largest difference in a single channel, so a rounding step of 1 is allowed
    // and no pixel may be further off.
    EXPECT_LE(cv::norm(thumbnail, expected, cv::NORM_INF), 1.0);
    // And the preset did change the picture.
    EXPECT_GT(cv::norm(thumbnail, small, cv::NORM_L1) / double(small.total()), 5.0);
}

}  // namespace QVProcessorPresetsTest
}  // namespace
