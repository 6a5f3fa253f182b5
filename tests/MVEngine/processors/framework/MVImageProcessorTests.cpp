/*
 * Exercises the parameter handling that processors get from their property macros, without any GPU
 * work. Small test classes declare bounded, defaulted and plain properties and list some of them
 * as input model keys. A model is a dictionary over exactly those keys; it is read through the
 * getters and written through the setters, so range checks, reactions and observers apply on each
 * route. The tests follow values through typed setters, access by name, whole models, resets and
 * JSON presets, and check that refused input leaves the processor as it was.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVKit/MVEnum.h"
#include "MVKit/MVException.h"
#include "MVKit/MVJSONSerializationAdapter.h"
#include "platform/foundation/Json.h"
#include "platform/graphics/Point.h"

// Values of this enum go into JSON by name, as the preset test at the end expects.
MV_ENUM(MVTestPresetKind, MVTestPresetKindSoft, MVTestPresetKindHard);

using pf::Value;

namespace {

// The property using this type defaults to Linear, which is 1, so a default wrongly read as zero
// would be noticed.
enum TestMaskType : std::uint64_t { TestMaskTypeRadial = 0, TestMaskTypeLinear = 1, TestMaskTypeMirror = 2 };

// Mixes the property kinds. The four bounded ones record their name when set, while maskType,
// center and overlay have a default but no range and no reaction, so they do not show up in
// `reactions`.
class TestProcessor : public MVImageProcessor {
    PF_CLASS(TestProcessor, MVImageProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS("opacity", "radius", "tint", "shadow", "maskType", "center", "overlay")
    MV_NOT_PASSTHROUGH_FOR_DEFAULT_INPUT_MODEL
public:
    // The values after the names are minimum, maximum and default, followed by the code to run
    // after a set: opacity runs from 0 to 1 and starts at 0.75. Braced vectors need their
    // parentheses, since the preprocessor would split them at the commas.
    PF_BOUNDED_PROPERTY(double, opacity, Opacity, 0.0, 1.0, 0.75, reactions.push_back("opacity"))
    PF_BOUNDED_PROPERTY(std::uint64_t, radius, Radius, 1, 50, 10, reactions.push_back("radius"))
    PF_BOUNDED_PROPERTY(MVVector4, tint, Tint, (MVVector4{}), (MVVector4{1, 1, 1, 1}), (MVVector4{1, 0.5f, 0, 1}),
                        reactions.push_back("tint"))
    PF_BOUNDED_PROPERTY(MVVector3, shadow, Shadow, (MVVector3{-1, -1, 0}), (MVVector3{1, 1, 1}), (MVVector3{}),
                        reactions.push_back("shadow"))
    MV_PROPERTY_WITH_DEFAULT(TestMaskType, maskType, MaskType, TestMaskTypeLinear)
    MV_PROPERTY_WITH_DEFAULT(pf::Point, center, Center, (pf::Point{0.5, 0.5}))
    MV_PROPERTY_WITH_DEFAULT(std::shared_ptr<pf::Object>, overlay, Overlay, nullptr)

    void process() override {}

    // Holds one entry per set in the order of the calls, so it shows both which setters ran and in
    // what sequence.
    std::vector<std::string> reactions;
};

// Declares an empty key set: it has an input model, with nothing in it.
class EmptyModelProcessor : public MVImageProcessor {
    PF_CLASS(EmptyModelProcessor, MVImageProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS()
};

// Lists a key without a default method, and one whose default lies outside its range.
class MisdeclaredProcessor : public MVImageProcessor {
    PF_CLASS(MisdeclaredProcessor, MVImageProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS("gain", "label")
public:
    // The default of 2 lies above the maximum of 1 on purpose; reading the unset property has to
    // fail.
    PF_BOUNDED_PROPERTY(double, gain, Gain, 0.0, 1.0, 2.0)
    PF_PROPERTY(std::string, label, Label)
};

// A base with a bounded key, and a subclass whose list stands for its own bounded keys by
// declaration, between keys it names: a key the base declares, and plain properties.
class DeclaredKeysBase : public MVImageProcessor {
    PF_CLASS(DeclaredKeysBase, MVImageProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS(kMVDeclaredBoundedKeys)
public:
    PF_BOUNDED_PROPERTY(double, gain, Gain, 0.0, 1.0, 0.5)
};

class DeclaredKeysProcessor : public DeclaredKeysBase {
    PF_CLASS(DeclaredKeysProcessor, DeclaredKeysBase)
    MV_INPUT_MODEL_PROPERTY_KEYS("gain", "label", kMVDeclaredBoundedKeys, "inverted")
public:
    // The placeholder in the list stands for radius and amount, in the order they are declared
    // here. label and inverted are plain properties and join the keys only because the list names
    // them.
    PF_BOUNDED_PROPERTY(double, radius, Radius, 0.0, 10.0, 1.0)
    PF_PROPERTY(std::string, label, Label)
    PF_BOUNDED_PROPERTY_CUSTOM_SETTER(double, amount, Amount, -1.0, 1.0, 0.0)
    PF_PROPERTY(bool, inverted, Inverted)
};

// The macro leaves this setter to the class. It has to do both parts itself: change the value
// inside changeValue() under the property's own key, and store through the verifying helper so
// that the range of -1 to 1 still holds.
void DeclaredKeysProcessor::setAmount(double value) {
    changeValue("amount", [&] { _verifyAndSetAmount(value); });
}

TEST(MVImageProcessorDeclaredKeysTest, TheClassesOwnBoundedPropertiesStandInTheListInDeclarationOrder) {
    EXPECT_EQ(DeclaredKeysBase::serializableKeyPaths(), (MVKeySet{"gain"}));
    EXPECT_EQ(DeclaredKeysProcessor::serializableKeyPaths(), (MVKeySet{"gain", "label", "radius", "amount", "inverted"}))
        << "the base's bounded key once, where the list names it";
}

// An exception of another type is not caught here and fails the calling test. The fixed text for
// the quiet case lets callers compare it like any other reason.
template <class Exception, class F>
std::string raisedReason(F&& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.reason();
    }
    return "(nothing raised)";
}

// With a start position of 0, rfind() can match only at the beginning, so this is a prefix test
// that does not search the rest of the string.
bool startsWith(const std::string& s, const std::string& head) {
    return s.rfind(head, 0) == 0;
}

// The model after a few changes from the defaults.
pf::Dictionary changedModel() {
    // Has all seven keys of TestProcessor, because setInputModel() refuses any other set. Each
    // value is in range and differs from its default, such as radius 3 against 10, so a key that
    // was skipped shows up. The overlay is a new object on each call.
    return {{"opacity", Value(0.25)},
            {"radius", Value(3u)},
            {"tint", Value::fromStruct(MVVector4{0.1f, 0.2f, 0.3f, 1})},
            {"shadow", Value::fromStruct(MVVector3{-1, 1, 0.5f})},
            {"maskType", Value(static_cast<unsigned>(TestMaskTypeMirror))},
            {"center", Value::fromStruct(pf::Point{3, 4})},
            {"overlay", Value(std::make_shared<pf::Object>())}};
}

TEST(MVImageProcessor, TheBaseHasNoInputModelAndNoProcessing) {
    auto base = std::make_shared<MVImageProcessor>();
    // Null means the class has no input model at all, which is not the same as an empty key set:
    // with null, setInputModel() accepts any dictionary and does nothing with it.
    EXPECT_EQ(MVImageProcessor::inputModelPropertyKeys(), nullptr);
    EXPECT_TRUE(base->inputModel().empty());
    EXPECT_TRUE(base->defaultInputModel().empty());
    EXPECT_NO_THROW(base->setInputModel({{"anything", Value(1)}}));
    EXPECT_NO_THROW(base->resetInputModel());
    EXPECT_TRUE(MVImageProcessor::isPassthroughForDefaultInputModel());
    EXPECT_TRUE(base->classIsPassthroughForDefaultInputModel());
    EXPECT_TRUE(base->classSerializableKeyPaths().empty());
    EXPECT_NO_THROW(base->preprocess());
    // process() has no default behaviour to fall back on, so calling it on the base raises, unlike
    // preprocess(), which may be left alone.
    const std::string reason = raisedReason<MVInternalInconsistencyException>([&] { base->process(); });
    EXPECT_NE(reason.find("MVImageProcessor::process() is an abstract method and should be implemented in a subclass."),
              std::string::npos)
        << reason;
}

TEST(MVImageProcessor, ClassLevelAnswersReachTheObjectsOwnClass) {
    // The pointer has the base type on purpose: the class-level questions below must be answered
    // for TestProcessor, not for the static type.
    std::shared_ptr<MVImageProcessor> p = std::make_shared<TestProcessor>();
    const MVKeySet expected{"opacity", "radius", "tint", "shadow", "maskType", "center", "overlay"};
    ASSERT_NE(p->classInputModelPropertyKeys(), nullptr);
    EXPECT_EQ(*p->classInputModelPropertyKeys(), expected);
    // One set object per class, built once.
    EXPECT_EQ(p->classInputModelPropertyKeys(), TestProcessor::inputModelPropertyKeys());
    // Addresses are compared, so the serializable keys must be the very same set and not an equal
    // copy.
    EXPECT_EQ(&TestProcessor::serializableKeyPaths(), TestProcessor::inputModelPropertyKeys());
    EXPECT_EQ(&p->classSerializableKeyPaths(), TestProcessor::inputModelPropertyKeys());
    EXPECT_FALSE(p->classIsPassthroughForDefaultInputModel());

    // Input models list the keys in declaration order, whatever the keys hash to.
    std::vector<std::string> order;
    for (const auto& [key, value] : p->inputModel()) order.push_back(key.string());
    EXPECT_EQ(order, expected);
    order.clear();
    for (const auto& [key, value] : p->defaultInputModel()) order.push_back(key.string());
    EXPECT_EQ(order, expected);
}

TEST(MVImageProcessor, SavesRestoresComparesAndResetsItsInputModel) {
    auto p = std::make_shared<TestProcessor>();
    const pf::Dictionary defaults = p->defaultInputModel();
    EXPECT_EQ(defaults.get(Value("opacity")), Value(0.75));
    EXPECT_EQ(defaults.get(Value("radius")), Value(10u));
    EXPECT_EQ(defaults.get(Value("tint")), Value::fromStruct(MVVector4{1, 0.5f, 0, 1}));
    EXPECT_EQ(defaults.get(Value("maskType")), Value(static_cast<unsigned>(TestMaskTypeLinear)));
    EXPECT_EQ(defaults.get(Value("center")), Value::fromStruct(pf::Point{0.5, 0.5}));
    // An empty object property appears as the null marker. Its key stays in the model, which must
    // have every key to be accepted again.
    EXPECT_EQ(defaults.get(Value("overlay")), Value::null());

    p->resetInputModel();
    EXPECT_EQ(p->inputModel(), defaults);
    // A reset goes through every setter, in key order.
    EXPECT_EQ(p->reactions, (std::vector<std::string>{"opacity", "radius", "tint", "shadow"}));

    const pf::Dictionary changed = changedModel();
    // Goes out and back through the model: what was set as a dictionary must read back equal, and
    // the typed getters must see the converted values.
    p->setInputModel(changed);
    EXPECT_EQ(p->inputModel(), changed);
    EXPECT_NE(p->inputModel(), p->defaultInputModel());
    EXPECT_EQ(p->opacity(), 0.25);
    EXPECT_EQ(p->tint(), (MVVector4{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_EQ(p->maskType(), TestMaskTypeMirror);
    EXPECT_EQ(p->center(), (pf::Point{3, 4}));

    // Restoring the defaults as a model runs every reaction, like a reset.
    p->reactions.clear();
    p->setInputModel(defaults);
    EXPECT_EQ(p->inputModel(), defaults);
    EXPECT_EQ(p->reactions, (std::vector<std::string>{"opacity", "radius", "tint", "shadow"}));

    // Resets of single keys, and of all keys but some.
    p->setInputModel(changed);
    p->resetValueForKey("radius");
    EXPECT_EQ(p->radius(), 10u);
    EXPECT_EQ(p->opacity(), 0.25);
    // Names that are not keys are ignored in the exception list. opacity keeps 0.25 while the
    // others go back to their defaults.
    p->resetInputModelExceptKeys({"opacity", "notAKey"});
    EXPECT_EQ(p->opacity(), 0.25);
    EXPECT_EQ(p->maskType(), TestMaskTypeLinear);
    EXPECT_EQ(p->overlay(), nullptr);
    // With nothing but an unknown name to spare, this amounts to a full reset.
    p->resetInputModelExceptKeys({"notAKey"});
    EXPECT_EQ(p->inputModel(), defaults);
}

TEST(MVImageProcessor, TheNullMarkerStandsForAnEmptyObject) {
    auto p = std::make_shared<TestProcessor>();
    pf::Dictionary model = changedModel();
    p->setInputModel(model);
    ASSERT_NE(p->overlay(), nullptr);
    // A non-null overlay was set first, so the null read back afterwards must come from the marker
    // and not from an untouched property.
    model.set(Value("overlay"), Value::null());
    p->setInputModel(model);
    EXPECT_EQ(p->overlay(), nullptr);
    EXPECT_EQ(p->inputModel().get(Value("overlay")), Value::null());

    // A scalar cannot be empty.
    model.set(Value("radius"), Value::null());
    // There is no number for the marker to become, so the set by name returns a failed status and
    // setInputModel() turns that into an exception.
    EXPECT_TRUE(startsWith(raisedReason<MVInvalidArgumentException>([&] { p->setInputModel(model); }),
                           "Parameter assertion failure: status.ok() in "));
}

TEST(MVImageProcessor, AModelWithOtherKeysChangesNothing) {
    auto p = std::make_shared<TestProcessor>();
    p->resetInputModel();
    const pf::Dictionary before = p->inputModel();
    p->reactions.clear();

    // The three models have six, eight and seven keys. The renamed one has the right count, so
    // comparing sizes alone would let it through.
    pf::Dictionary missing = changedModel();
    missing.remove(Value("center"));
    pf::Dictionary extra = changedModel();
    extra.set(Value("gamma"), Value(2.2));
    pf::Dictionary renamed = changedModel();
    renamed.remove(Value("center"));
    renamed.set(Value("centre"), Value::fromStruct(pf::Point{}));
    for (const pf::Dictionary* model : {&missing, &extra, &renamed}) {
        const std::string reason = raisedReason<MVInvalidArgumentException>([&] { p->setInputModel(*model); });
        EXPECT_TRUE(startsWith(reason, "Parameter assertion failure: hasExactlyTheKeys(model, *keys) in ")) << reason;
        EXPECT_NE(reason.find(". Given model properties doesn't include the same keys as need to be saved ({("),
                  std::string::npos)
            << reason;
        EXPECT_NE(reason.find(" vs. {(opacity, radius, tint, shadow, maskType, center, overlay)})"), std::string::npos)
            << reason;
    }
    EXPECT_EQ(p->inputModel(), before);
    // An empty list means that the keys are compared before the first setter runs. Checking during
    // the loop would leave some values changed.
    EXPECT_TRUE(p->reactions.empty());

    // An empty key set takes only the empty model.
    auto empty = std::make_shared<EmptyModelProcessor>();
    EXPECT_NO_THROW(empty->setInputModel({}));
    EXPECT_TRUE(empty->inputModel().empty());
    // The key set exists but is empty, so a key is refused here, whereas the base class without a
    // set takes anything.
    EXPECT_THROW(empty->setInputModel({{"opacity", Value(0.5)}}), MVInvalidArgumentException);
}

TEST(MVImageProcessor, ReadingAnUnsetParameterStoresItsDefaultWithoutReacting) {
    auto p = std::make_shared<TestProcessor>();
    int told = 0;
    auto observation = p->observe("opacity", pf::ObservingOptions::New, [&](const pf::KeyValueChange&) { ++told; });
    EXPECT_FALSE(p->opacityIsSet());
    EXPECT_FALSE(p->tintIsSet());
    // Building the model calls each getter, and a getter on an unset property stores the default.
    // Reading therefore changes opacityIsSet(), but it counts neither as a set nor as a change for
    // observers.
    const pf::Dictionary model = p->inputModel();
    EXPECT_EQ(model.get(Value("opacity")), Value(0.75));
    EXPECT_TRUE(p->opacityIsSet());
    EXPECT_TRUE(p->tintIsSet());
    EXPECT_TRUE(p->reactions.empty());
    EXPECT_EQ(told, 0);
}

TEST(MVImageProcessor, RangeChecksRaiseTheKitsParameterAssertion) {
    // Any ordered comparison with NaN is false. The checks ask whether the value is at least the
    // minimum, so NaN fails at the first one; asking whether it is below the minimum would let it
    // pass.
    const float fnan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* key;
        Value value;
        const char* condition;  // null: accepted
        const char* selector;
    };
    // Vectors are compared component by component. The shadow (0, -1.5, 0) fails against the
    // minimum (-1, -1, 0) because of its second component alone, although its first one is larger.
    // Values exactly on a bound are accepted.
    const Case cases[] = {
        {"opacity", Value(0.0), nullptr, nullptr},
        {"opacity", Value(1.0), nullptr, nullptr},
        {"opacity", Value(std::numeric_limits<double>::quiet_NaN()), "opacity >= self.minOpacity", "_verifyOpacity:"},
        {"opacity", Value(1.5), "opacity <= self.maxOpacity", "_verifyOpacity:"},
        {"radius", Value(0u), "radius >= self.minRadius", "_verifyRadius:"},
        {"tint", Value::fromStruct(MVVector4{1, 1, 1, 1}), nullptr, nullptr},
        {"tint", Value::fromStruct(MVVector4{0.5f, 0.5f, 1.25f, 0.5f}), "tint <= self.maxTint", "_verifyTint:"},
        {"tint", Value::fromStruct(MVVector4{0.5f, fnan, 0.5f, 0.5f}), "tint >= self.minTint", "_verifyTint:"},
        {"shadow", Value::fromStruct(MVVector3{-1, -1, 0}), nullptr, nullptr},
        {"shadow", Value::fromStruct(MVVector3{0, -1.5f, 0}), "shadow >= self.minShadow", "_verifyShadow:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " <- " + c.value.description());
        auto p = std::make_shared<TestProcessor>();
        p->resetInputModel();
        p->reactions.clear();
        const pf::Dictionary before = p->inputModel();
        // Starting from a complete model and replacing one value keeps the key check satisfied, so
        // a refusal can only come from that value.
        pf::Dictionary model = before;
        model.set(Value(c.key), c.value);

        // By name, and through a whole model: the same check.
        const std::string byName =
            raisedReason<MVInvalidArgumentException>([&] { (void)p->setValueForKey(c.value, c.key); });
        // Taken before the model is applied, as that call may run reactions of its own.
        const bool reacted = !p->reactions.empty();
        const std::string byModel = raisedReason<MVInvalidArgumentException>([&] { p->setInputModel(model); });
        if (!c.condition) {
            EXPECT_EQ(byName, "(nothing raised)");
            EXPECT_EQ(p->inputModel(), model);
            continue;
        }
        // The reason carries the condition as written in the check and names the class and its
        // verifying method, so the text depends on the property's name.
        const std::string expected = std::string("Parameter assertion failure: ") + c.condition +
                                     " in -[TestProcessor " + c.selector + "] on line ";
        EXPECT_TRUE(startsWith(byName, expected)) << byName;
        EXPECT_NE(byName.find("MVImageProcessorTests.cpp:"), std::string::npos) << byName;
        EXPECT_EQ(byName.substr(byName.size() - 2), ". ");
        // The whole text is equal, line number included, so both routes end in the same check.
        EXPECT_EQ(byModel, byName);
        EXPECT_EQ(p->inputModel(), before);
        EXPECT_FALSE(reacted);
        // The refused key did not react; nothing of the model was set.
        EXPECT_EQ(std::find(p->reactions.begin(), p->reactions.end(), c.key), p->reactions.end());
    }

    // The typed setter checks in the same way.
    auto p = std::make_shared<TestProcessor>();
    // 51 is one above the maximum. The refused value must not mark the property as set either, so
    // a later read still gives the default.
    EXPECT_THROW(p->setRadius(51), MVInvalidArgumentException);
    EXPECT_FALSE(p->radiusIsSet());
}

TEST(MVImageProcessor, ObserversSeeChangesMadeThroughSettersAndByName) {
    auto p = std::make_shared<TestProcessor>();
    // Done before the observers are attached, so that the changes of this reset do not appear in
    // their lists.
    p->resetInputModel();
    std::vector<Value> opacities, centers;
    auto a = p->observe("opacity", pf::ObservingOptions::New,
                        [&](const pf::KeyValueChange& c) { opacities.push_back(c.newValue); });
    auto b = p->observe("center", pf::ObservingOptions::New,
                        [&](const pf::KeyValueChange& c) { centers.push_back(c.newValue); });
    p->setOpacity(0.5);
    ASSERT_TRUE(p->setValueForKey(Value(0.25), "opacity").ok());
    p->setCenter({1, 2});
    p->setInputModel(changedModel());
    EXPECT_THROW(p->setOpacity(-1), MVInvalidArgumentException);
    p->resetValueForKey("opacity");
    // The four entries are the typed setter (0.5), the set by name (0.25), the model (0.25 again,
    // reported although nothing differs) and the reset (0.75). The refused -1 leaves no entry.
    EXPECT_EQ(opacities, (std::vector<Value>{Value(0.5), Value(0.25), Value(0.25), Value(0.75)}));
    EXPECT_EQ(centers, (std::vector<Value>{Value::fromStruct(pf::Point{1, 2}), Value::fromStruct(pf::Point{3, 4})}));
}

TEST(MVImageProcessor, DefaultKeysAndMisdeclaredClasses) {
    auto p = std::make_shared<TestProcessor>();
    // The default's key is "default" plus the property name with its first letter in upper case;
    // the rest of the name is kept, so maskType gives defaultMaskType.
    EXPECT_EQ(p->defaultKeyForKey("opacity"), "defaultOpacity");
    EXPECT_EQ(p->defaultKeyForKey("maskType"), "defaultMaskType");
    EXPECT_EQ(p->defaultValueForKey("center"), Value::fromStruct(pf::Point{0.5, 0.5}));

    auto m = std::make_shared<MisdeclaredProcessor>();
    const std::string reason = raisedReason<MVInternalInconsistencyException>([&] { m->defaultKeyForKey("label"); });
    EXPECT_TRUE(startsWith(reason, "Assertion failure: respondsTo(defaultKey) in ")) << reason;
    EXPECT_NE(
        reason.find(". Tried to fetch a default value for key label, but the default key defaultLabel doesn't exist"),
        std::string::npos)
        << reason;
    // One listed key without a default is enough to make the whole default model fail.
    EXPECT_THROW(m->defaultInputModel(), MVInternalInconsistencyException);
    // A default outside its own range fails on the first read.
    EXPECT_TRUE(
        startsWith(raisedReason<MVInvalidArgumentException>([&] { (void)m->gain(); }),
                   "Parameter assertion failure: gain <= self.maxGain in -[MisdeclaredProcessor _verifyGain:]"));
    // The range check comes before the store, so a failed first read leaves the property unset.
    EXPECT_FALSE(m->gainIsSet());
}

// Every key has a JSON form, so its input model can be kept as a preset.
class PresetProcessor : public MVImageProcessor {
    PF_CLASS(PresetProcessor, MVImageProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS("strength", "color", "kind", "inverted")
public:
    // Only strength and color count reactions; setting kind or inverted leaves the counter alone.
    PF_BOUNDED_PROPERTY(double, strength, Strength, 0.0, 1.0, 0.5, ++reactions)
    PF_BOUNDED_PROPERTY(MVVector4, color, Color, (MVVector4{}), (MVVector4{1, 1, 1, 1}), (MVVector4{1, 1, 1, 1}),
                        ++reactions)
    MV_PROPERTY_WITH_DEFAULT(MVTestPresetKind, kind, Kind, MVTestPresetKind(MVTestPresetKindSoft))
    MV_PROPERTY_WITH_DEFAULT(bool, inverted, Inverted, false)

    int reactions = 0;
};

TEST(MVImageProcessor, InputModelsTravelAsJSONPresets) {
    EXPECT_EQ(PresetProcessor::serializableKeyPaths(), *PresetProcessor::inputModelPropertyKeys());

    auto source = std::make_shared<PresetProcessor>();
    source->resetInputModel();
    // The fractions used here are exact in binary, so they print in short form and survive the
    // trip through text unchanged.
    source->setStrength(0.125);
    source->setColor({0.25f, 0.5f, 0.75f, 1});
    source->setKind(MVTestPresetKind(MVTestPresetKindHard));
    source->setInverted(true);
    auto text = pf::Json::write(Value(MVJSONSerializationAdapter::JSONDictionaryFromDictionary(source->inputModel())));
    ASSERT_TRUE(text.ok()) << text.error().debugDescription();
    // The text follows the key order of the class. A vector becomes a string of its components and
    // the enum its value's name, so reading it back needs the property types.
    const std::string expected =
        "{\"strength\":0.125,\"color\":\"(0.25, 0.5, 0.75, 1)\",\"kind\":\"MVTestPresetKindHard\",\"inverted\":true}";
    EXPECT_EQ(*text, expected);

    auto json = pf::Json::parse(*text);
    ASSERT_TRUE(json.ok());
    // The class given as template argument supplies those types; JSON alone would not tell a
    // colour or an enum name from an ordinary string.
    auto model = MVJSONSerializationAdapter::dictionaryFromJSONDictionary<PresetProcessor>(json->dictionary());
    ASSERT_TRUE(model.ok()) << model.error().debugDescription();
    auto restored = std::make_shared<PresetProcessor>();
    restored->setInputModel(*model);
    EXPECT_EQ(restored->inputModel(), source->inputModel());

    // A preset from outside with a value out of range, or of the wrong kind, is reported and
    // leaves the processor as it was; keys that are not parameters are ignored.
    restored->reactions = 0;
    const pf::Dictionary before = restored->inputModel();
    // Each preset pairs one bad value with a valid inverted = false, while the processor holds
    // true. If values were applied one at a time before the bad one was found, inverted would have
    // changed and the comparison below would fail.
    const pf::Dictionary badPresets[] = {
        {{"inverted", Value(false)}, {"strength", Value(1.5)}},
        {{"inverted", Value(false)}, {"color", Value("(0, 0, 0, -1)")}},
        {{"inverted", Value(false)}, {"kind", Value("MVTestPresetKindMedium")}},
        {{"inverted", Value(false)}, {"strength", Value("high")}},
    };
    for (const auto& preset : badPresets) {
        pf::Status status;
        // The range check raises when a setter is called directly, but here a bad value must come
        // back as a failed status.
        EXPECT_NO_THROW(status = MVJSONSerializationAdapter::mergeJSONDictionary(preset, *restored));
        EXPECT_FALSE(status.ok()) << Value(preset).description();
    }
    EXPECT_EQ(restored->inputModel(), before);
    EXPECT_EQ(restored->reactions, 0);
    // Merging takes a partial dictionary, unlike setInputModel(). The integer 1 is converted to
    // the double 1.0, which is just within range, and version is skipped.
    ASSERT_TRUE(
        MVJSONSerializationAdapter::mergeJSONDictionary({{"strength", Value(1)}, {"version", Value(2)}}, *restored)
            .ok());
    EXPECT_EQ(restored->strength(), 1.0);
    // One reaction shows that merging sets the keys it was given and does not write the others
    // again.
    EXPECT_EQ(restored->reactions, 1);
}

}  // namespace
