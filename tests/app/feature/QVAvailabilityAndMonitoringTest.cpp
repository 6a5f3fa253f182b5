/*
 * Checks two behaviours that turn property changes into calls: one tells a delegate which model
 * items a screen makes available, the other tells listeners about a processor's input model. In
 * both, a newcomer first receives the current state and afterwards only real changes. The fakes
 * write each call down as a short string, so that a test can compare content and order at once.
 * The monitoring tests run a real adjust processor and therefore need the GPU fixture.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/processors/effects/MVAdjustProcessor.h"
#include "MVKit/MVException.h"
#include "app/feature/behaviors/QVAvailabilitySyncBehavior.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/feature/items/QVFeatureItem.h"
#include "app/feature/behaviors/QVProcessorMonitoringBehavior.h"
#include "platform/foundation/Json.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"

namespace {
namespace QVAvailabilityAndMonitoringTest {

class AvailabilityScreen : public pf::Object {
    PF_CLASS(AvailabilityScreen, pf::Object)
public:
    // The two defaults differ, so the first calls to a delegate show both an "on" and an "off".
    // The property names are the ones the model's availability key paths use.
    PF_PROPERTY(bool, canErase, CanErase, false)
    PF_PROPERTY(bool, hasMask, HasMask, true)
    static void describe(pf::ClassDescription<AvailabilityScreen>&) {}
};

class AvailabilityDelegate : public QVAvailabilitySyncBehaviorDelegate {
public:
    std::vector<std::string> calls;
    void availabilitySyncBehaviorAvailabilityForItemChangedTo(QVAvailabilitySyncBehavior&,
                                                              const std::shared_ptr<QVFeatureItem>& item,
                                                              bool available) override {
        // An entry is the item's key path and its state, such as "Tools.Erase off".
        calls.push_back(item->keyPath() + (available ? " on" : " off"));
    }
};

// The category and Erase each follow a screen property. Plain names none, and the expected call
// lists show that nothing is reported for it.
constexpr std::string_view AvailabilityModel = R"({
  "key": "QVAvailabilityTestModel", "featureCategory": "QVCategoryTools",
  "categories": [
    {"key": "Tools", "availabilityKeyPath": "hasMask", "items": [
      {"key": "Erase", "type": "QVFeatureItem", "availabilityKeyPath": "canErase"},
      {"key": "Plain", "type": "QVFeatureItem"}]}]})";

class QVAvailabilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        QVFeatureRegisterClasses();
        auto parsed = pf::Json::parse(AvailabilityModel);
        // ASSERT leaves SetUp at once, so a failed parse is never dereferenced below.
        ASSERT_TRUE(parsed.ok());
        auto loaded = QVFeature::featureFromDictionary(*parsed, "Availability.plist");
        ASSERT_TRUE(loaded.ok()) << loaded.error().debugDescription();
        model = *loaded;
        screen = std::make_shared<AvailabilityScreen>();
        behavior = QVAvailabilitySyncBehavior::make(screen, model);
    }
    std::shared_ptr<QVFeature> model;
    std::shared_ptr<AvailabilityScreen> screen;
    std::shared_ptr<QVAvailabilitySyncBehavior> behavior;
};

TEST_F(QVAvailabilityTest, InitialCallsChangesAndDelegateReplacement) {
    auto first = std::make_shared<AvailabilityDelegate>();
    behavior->setDelegate(first);
    EXPECT_EQ(first->calls, (std::vector<std::string>{"Tools on", "Tools.Erase off"}));
    screen->setCanErase(true);
    // Setting the same value again reports nothing: three setter calls add only two entries.
    screen->setCanErase(true);
    screen->setCanErase(false);
    EXPECT_EQ(first->calls,
              (std::vector<std::string>{"Tools on", "Tools.Erase off", "Tools.Erase on", "Tools.Erase off"}));

    auto second = std::make_shared<AvailabilityDelegate>();
    // Cleared so that any later entry would prove the replaced delegate is still being called.
    first->calls.clear();
    behavior->setDelegate(second);
    // canErase is false again by now, so the second delegate starts with the same two calls as the
    // first did.
    EXPECT_EQ(second->calls, (std::vector<std::string>{"Tools on", "Tools.Erase off"}));
    screen->setHasMask(false);
    EXPECT_TRUE(first->calls.empty());
    EXPECT_EQ(second->calls.back(), "Tools off");

    behavior->setDelegate(nullptr);
    EXPECT_FALSE(behavior->observations().has_value());
    screen->setHasMask(true);
    // The last entry is still "Tools off" although the mask is back, because without a delegate
    // nothing is observed.
    EXPECT_EQ(second->calls.back(), "Tools off");
}

TEST_F(QVAvailabilityTest, RefusesMissingPartsAndDoubleSetup) {
    EXPECT_THROW((void)QVAvailabilitySyncBehavior::make(nullptr, model), MVInvalidArgumentException);
    EXPECT_THROW((void)QVAvailabilitySyncBehavior::make(screen, nullptr), MVInvalidArgumentException);
    auto delegate = std::make_shared<AvailabilityDelegate>();
    behavior->setDelegate(delegate);
    // setDelegate has already set the observations up, so a second setup is refused.
    EXPECT_THROW(behavior->setupObservations(), MVInternalInconsistencyException);
    // Observations end with the behaviour.
    behavior.reset();
    // The initial calls are removed first, so the list stays empty only if the change goes
    // unheard.
    delegate->calls.clear();
    screen->setCanErase(true);
    EXPECT_TRUE(delegate->calls.empty());
}

// Keeps a list of its own for everything it hears and writes brightness changes to a list shared
// with other listeners, which shows who was called first. The shared list is not owned and must
// outlive the listener.
class Listener : public QVProcessorMonitoringListener {
public:
    explicit Listener(std::string name, std::vector<std::string>* shared) : name(std::move(name)), shared(shared) {}
    std::string name;
    std::vector<std::string>* shared;
    std::vector<std::string> own;
    void monitoringBehaviorProcessorInputModelValueChanged(QVProcessorMonitoringBehavior&, const std::string& keyPath,
                                                           const pf::Value& oldValue,
                                                           const pf::Value& newValue) override {
        // A nil old value marks the first report of a key path, so the entry reads "brightness
        // initial"; a later change reads just "brightness".
        const std::string entry = keyPath + (oldValue.isNil() ? " initial" : "") + (newValue.isNull() ? " null" : "");
        own.push_back(entry);
        // Initial reports stay out of the shared list, so setting brightness to 0.5 adds exactly
        // "a 0.5" for listener a.
        if (keyPath == "brightness" && !oldValue.isNil()) shared->push_back(name + " " + newValue.description());
    }
};

class QVMonitoringTest : public gputest::GPUTest3 {
protected:
    void SetUp() override {
        // The base fixture goes first, since the textures below need its GPU set-up.
        GPUTest3::SetUp();
        input = MVMMTexture::makeWithImage(cv::Mat(8, 8, CV_8UC4, cv::Scalar(90, 120, 150, 255)));
        output = MVMMTexture::makeWithPropertiesOf(*input);
        processor = std::make_shared<MVAdjustProcessor>(input, output);
        monitor = QVProcessorMonitoringBehavior::make(processor);
        keys = processor->classInputModelPropertyKeys()->size();
    }
    std::shared_ptr<MVTexture> input, output;
    std::shared_ptr<MVAdjustProcessor> processor;
    std::shared_ptr<QVProcessorMonitoringBehavior> monitor;
    std::size_t keys = 0;
    std::vector<std::string> order;
};

TEST_F(QVMonitoringTest, LaterListenersGetCurrentValuesAndEveryoneHearsChangesInOrder) {
    // The monitor may watch more key paths than the processor's own keys, so later counts use
    // paths and not keys.
    EXPECT_GE(monitor->inputModelKeyPaths().size(), keys);
    const std::size_t paths = monitor->inputModelKeyPaths().size();
    auto a = std::make_shared<Listener>("a", &order);
    auto b = std::make_shared<Listener>("b", &order);
    monitor->addListener(a);
    EXPECT_EQ(a->own.size(), paths);
    monitor->addListener(b);
    EXPECT_EQ(b->own.size(), paths);
    // Adding b doesn't repeat the initial values to a.
    EXPECT_EQ(a->own.size(), paths);
    for (const auto& entry : b->own) EXPECT_NE(entry.find(" initial"), std::string::npos) << entry;

    processor->setBrightness(0.5);
    EXPECT_EQ(order, (std::vector<std::string>{"a 0.5", "b 0.5"}));
    processor->setBrightness(0.5);
    // An unchanged value is not reported, so the two entries remain.
    EXPECT_EQ(order.size(), 2u);
}

TEST_F(QVMonitoringTest, RemovingListenersEndsTheObservationAndANewOneStartsAfresh) {
    auto a = std::make_shared<Listener>("a", &order);
    monitor->addListener(a);
    // Listeners are removed by plain pointer. This was the only one, and with it the observation
    // ends.
    monitor->removeListener(a.get());
    EXPECT_FALSE(monitor->isObserving());
    a->own.clear();
    processor->setContrast(0.25);
    EXPECT_TRUE(a->own.empty());
    monitor->addListener(a);
    // The list was cleared before, so this counts one fresh initial report for each key path.
    EXPECT_EQ(a->own.size(), monitor->inputModelKeyPaths().size());
    processor->setBrightness(0.1);
    EXPECT_EQ(order, (std::vector<std::string>{"a 0.1"}));

    monitor->removeAllListeners();
    EXPECT_TRUE(monitor->listeners().empty());
    processor->setBrightness(0.2);
    // The change to 0.2 reached nobody, so "a 0.1" is still the only entry.
    EXPECT_EQ(order.size(), 1u);
    auto b = std::make_shared<Listener>("b", &order);
    monitor->addListener(b);
    processor->setBrightness(0.3);
    // b hears 0.2 only as an initial value, which the shared list leaves out; 0.3 is its first
    // change.
    EXPECT_EQ(order, (std::vector<std::string>{"a 0.1", "b 0.3"}));
    EXPECT_THROW((void)QVProcessorMonitoringBehavior::make(nullptr), MVInvalidArgumentException);
}

}  // namespace QVAvailabilityAndMonitoringTest
}  // namespace
