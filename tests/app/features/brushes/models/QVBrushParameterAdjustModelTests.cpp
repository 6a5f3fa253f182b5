/*
 * Reads brush adjustment models from JSON, wraps them into sets for small and large screens, and
 * looks up the one that fits a device. Reading goes through the base class, and the "type" entry
 * decides which subclass comes back, so the tests cast the result to see what was made. Malformed
 * input has to come back as a failed result, while asking a valid wrapper for a use case it does
 * not hold throws. A last test watches the model list of a provider through key-value observing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MVKit/MVDeviceHardware.h"
#include "MVKit/MVException.h"
#include "app/features/brushes/models/QVBrushParameterAdjustModelListProvider.h"
#include "app/features/brushes/models/QVBrushParameterAdjustWrapperModel.h"
#include "app/features/brushes/models/QVEdgeAvoidingBrushParameterAdjustModel.h"
#include "app/features/brushes/models/QVStitchesBrushParameterAdjustModel.h"
#include "app/foundation/localization/QVError.h"
#include "platform/foundation/Json.h"
#include "platform/runtime/JsonModelAdapter.h"

namespace adjustmodeltest {

// Unreadable text fails the running test but does not stop it: the caller goes on with a nil
// value. The check is EXPECT because ASSERT macros return without a value and so only compile in
// void functions.
pf::Value parse(const std::string& text) {
    auto parsed = pf::Json::parse(text);
    EXPECT_TRUE(parsed.ok()) << text;
    return parsed.ok() ? *parsed : pf::Value();
}

pf::Result<std::shared_ptr<QVBrushParameterAdjustBaseModel>> readModel(const std::string& text) {
    return pf::JsonModelAdapter::modelFromJson<QVBrushParameterAdjustBaseModel>(parse(text));
}

pf::Result<std::shared_ptr<QVBrushParameterAdjustWrapperModel>> readWrapper(const std::string& text) {
    return pf::JsonModelAdapter::modelFromJson<QVBrushParameterAdjustWrapperModel>(parse(text));
}

// The use case is pasted in unescaped, so it must be a plain name. std::to_string writes six
// decimals, so a scale of 2 becomes 2.000000, which still reads back as exactly 2.
std::string modelJSON(const char* useCase, double maxScale) {
    return std::string(R"({"type": "QVBrushParameterAdjustModelTypeRegular", "useCase": ")") + useCase +
           R"(", "maxScale": )" + std::to_string(maxScale) + "}";
}

std::shared_ptr<pf::Device> device(pf::UserInterfaceIdiom idiom, const char* model, const char* machine) {
    pf::DeviceProfile profile;
    profile.idiom = idiom;
    profile.model = model;
    profile.machine = machine;
    return pf::Device::withProfile(std::make_shared<const pf::DeviceProfile>(profile));
}

}  // namespace adjustmodeltest

using adjustmodeltest::readModel;
using adjustmodeltest::readWrapper;

TEST(QVBrushParameterAdjustModelTests, TheTypeChoosesTheClassAndMissingFieldsKeepTheirDefaults) {
    auto model = readModel(R"({"type": "QVBrushParameterAdjustModelTypeEdgeAvoiding", "minScale": 0.5,
                              "maxScale": 3, "brushSpacingForMinScale": 0.1, "brushSpacingForMaxScale": 0.05})");
    ASSERT_TRUE(model.ok()) << model.error().debugDescription();
    // The read returns a base pointer, so only the cast shows that the "type" entry picked the
    // subclass.
    auto edge = std::dynamic_pointer_cast<QVEdgeAvoidingBrushParameterAdjustModel>(*model);
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->type().value(), QVBrushParameterAdjustModelTypeEdgeAvoiding);
    EXPECT_EQ(edge->useCase().value(), QVBrushParameterAdjustModelUseCaseDefault);
    EXPECT_FALSE(edge->identifier().has_value());
    EXPECT_EQ(edge->minScale(), 0.5);
    EXPECT_EQ(edge->maxScale(), 3);
    EXPECT_EQ(edge->brushSpacingForMinScale(), 0.1);
    EXPECT_EQ(edge->brushSpacingForMaxScale(), 0.05);
    // From here on the JSON gave no values, so these are the defaults. Exact comparison works
    // because the same literals give the same doubles.
    EXPECT_EQ(edge->minFlow(), 0.01);
    EXPECT_EQ(edge->maxFlow(), 1.0);
    EXPECT_EQ(edge->flowExponent(), 4.0);
    EXPECT_EQ(edge->minSigma(), 0.01);
    EXPECT_EQ(edge->maxSigma(), 1.0);
    EXPECT_EQ(edge->sigmaExponent(), 1.0);

    // The kind may also be given as a type-and-name pair.
    auto pair = readModel(R"({"type": {"type": "QVBrushParameterAdjustModelType",
                                       "name": "QVBrushParameterAdjustModelTypeStitches"}})");
    ASSERT_TRUE(pair.ok()) << pair.error().debugDescription();
    EXPECT_TRUE(std::dynamic_pointer_cast<QVStitchesBrushParameterAdjustModel>(*pair));

    // The JSON form names the kind and comes back equal.
    auto written = pf::JsonModelAdapter::jsonFromModel(**model);
    ASSERT_TRUE(written.ok());
    EXPECT_EQ((*written)["type"], pf::Value("QVBrushParameterAdjustModelTypeEdgeAvoiding"));
    EXPECT_EQ((*written)["useCase"], pf::Value("QVBrushParameterAdjustModelUseCaseDefault"));
    // Reading back through the base class works only if the written JSON still carries its "type",
    // as that is what picks the class again.
    auto again = pf::JsonModelAdapter::modelFromJson<QVBrushParameterAdjustBaseModel>(*written);
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE((*again)->isEqual(**model));
}

TEST(QVBrushParameterAdjustModelTests, AStitchesModelKeepsItsKindThroughADictionaryOfAnotherType) {
    auto model = readModel(R"({"type": "QVBrushParameterAdjustModelTypeStitches", "brushStitchLengthForMaxScale": 9})");
    ASSERT_TRUE(model.ok());
    pf::Dictionary values = (*model)->dictionaryValue();
    values.set(pf::Value(std::string("type")),
               pf::Value::fromStruct(QVBrushParameterAdjustModelType(QVBrushParameterAdjustModelTypeRegular)));
    // The class is passed in here, so the dictionary's "type" entry does not choose it. The copy
    // must also report the Stitches kind rather than take over the Regular value set above.
    auto copy = pf::Model::withDictionary((*model)->objectClass(), values);
    ASSERT_TRUE(copy.ok()) << copy.error().debugDescription();
    auto stitches = std::dynamic_pointer_cast<QVStitchesBrushParameterAdjustModel>(*copy);
    ASSERT_TRUE(stitches);
    EXPECT_EQ(stitches->type().value(), QVBrushParameterAdjustModelTypeStitches);
    // The 9 differs from what was overwritten, and shows that the other dictionary entries do
    // reach the copy.
    EXPECT_EQ(stitches->brushStitchLengthForMaxScale(), 9);
}

// A kind that is missing or unknown, or a field of the wrong type, is an error, never an exception.
TEST(QVBrushParameterAdjustModelTests, DamagedModelsAreErrors) {
    // Each row pairs a JSON text with a fragment its error must contain. A number or null as the
    // type counts the same as no type at all; the later rows must name the offending kind, use
    // case or field.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"maxScale": 2})", "No brush adjustment model type given"},
        {R"({"type": 1})", "No brush adjustment model type given"},
        {R"({"type": null})", "No brush adjustment model type given"},
        {R"({"type": "QVBrushParameterAdjustModelTypeRound"})", "QVBrushParameterAdjustModelTypeRound"},
        {R"({"type": "QVBrushParameterAdjustModelTypeRegular", "useCase": "Tablet"})", "Tablet"},
        {R"({"type": "QVBrushParameterAdjustModelTypeRegular", "maxScale": "big"})", "maxScale"},
    };
    for (const auto& [json, message] : cases) {
        // Starts as an error so the variable has a value before the read. If the read threw, it
        // would stay an error, and EXPECT_NO_THROW alone would report the problem.
        pf::Result<std::shared_ptr<QVBrushParameterAdjustBaseModel>> model = pf::Error();
        EXPECT_NO_THROW(model = readModel(json)) << json;
        // ASSERT, because the next check reads error(), which only a failed result has.
        ASSERT_FALSE(model.ok()) << json;
        EXPECT_NE(qv_errorCauseDescription(model.error()).find(message), std::string::npos)
            << json << ": " << qv_errorCauseDescription(model.error());
    }
    // A kind that names another class than the one asked for.
    auto wrong = pf::JsonModelAdapter::modelFromJson<QVStitchesBrushParameterAdjustModel>(
        adjustmodeltest::parse(R"({"type": "QVBrushParameterAdjustModelTypeRegular"})"));
    // The JSON is valid in itself, but a Regular model is not a Stitches model, so the caller gets
    // an error rather than a pointer of the wrong class.
    EXPECT_FALSE(wrong.ok());
}

TEST(QVBrushParameterAdjustWrapperModelTests, OnlyOneDefaultOrOneSmallAndOneLargeModelAreAccepted) {
    using adjustmodeltest::modelJSON;
    const char* d = "QVBrushParameterAdjustModelUseCaseDefault";
    const char* s = "QVBrushParameterAdjustModelUseCaseSmallScreens";
    const char* l = "QVBrushParameterAdjustModelUseCaseLargeScreens";
    struct Case {
        std::vector<const char*> useCases;
        bool accepted;
    };
    // Small and large are accepted in either order. Duplicates, half a pair, a default next to a
    // sized model, and an empty list are all refused.
    const std::vector<Case> cases = {
        {{d}, true},     {{s, l}, true},  {{l, s}, true},     {{}, false},         {{d, d}, false},
        {{d, s}, false}, {{l}, false},    {{s}, false},       {{s, l, d}, false},  {{s, s}, false},
    };
    for (const auto& c : cases) {
        std::string json = R"({"models": [)";
        // The scale is 1 throughout, so rows differ only in use cases. For {s, l} this yields two
        // objects joined by one comma; the first gets no separator.
        for (std::size_t i = 0; i < c.useCases.size(); ++i) json += (i ? ", " : "") + modelJSON(c.useCases[i], 1);
        json += "]}";
        pf::Result<std::shared_ptr<QVBrushParameterAdjustWrapperModel>> wrapper = pf::Error();
        EXPECT_NO_THROW(wrapper = readWrapper(json)) << json;
        EXPECT_EQ(wrapper.ok(), c.accepted) << json;
    }
    // Here the list itself is damaged: absent, null, holding null, holding an object without a
    // type, or a single object where an array belongs.
    for (const char* json : {"{}", R"({"models": null})", R"({"models": [null]})", R"({"models": [{}]})",
                             R"({"models": {"type": "QVBrushParameterAdjustModelTypeRegular"}})"}) {
        pf::Result<std::shared_ptr<QVBrushParameterAdjustWrapperModel>> wrapper = pf::Error();
        EXPECT_NO_THROW(wrapper = readWrapper(json)) << json;
        EXPECT_FALSE(wrapper.ok()) << json;
    }
    // Building a wrapper directly applies the rule on empty lists too, not just reading one from
    // JSON.
    EXPECT_FALSE(QVBrushParameterAdjustWrapperModel::withModels({}).ok());
}

// Phones and pads, and a low-performance kind of each, as their device profiles describe them.
TEST(QVBrushParameterAdjustWrapperModelTests, TheModelIsChosenByTheDevicesIdiom) {
    using adjustmodeltest::device;
    using adjustmodeltest::modelJSON;
    // The scales 2 and 5 serve as marks: whichever comes back tells which of the two models was
    // chosen.
    auto bySize = readWrapper(std::string(R"({"models": [)") + modelJSON("QVBrushParameterAdjustModelUseCaseSmallScreens", 2) +
                              ", " + modelJSON("QVBrushParameterAdjustModelUseCaseLargeScreens", 5) + "]}");
    ASSERT_TRUE(bySize.ok()) << bySize.error().debugDescription();
    auto single = readWrapper(std::string(R"({"models": [)") + modelJSON("QVBrushParameterAdjustModelUseCaseDefault", 7) + "]}");
    ASSERT_TRUE(single.ok());

    struct Case {
        std::shared_ptr<pf::Device> device;
        UIDeviceKind kind;
        double bySizeScale;
    };
    // Phones expect 2, the small-screen scale, and pads 5, the large-screen one. The older machine
    // of each idiom must give the same answer as the newer one, so performance plays no part in
    // the choice.
    const std::vector<Case> cases = {
        {device(pf::UserInterfaceIdiom::Phone, "iPhone", "iPhone9,1"), UIDeviceKindIPhone7, 2},
        {device(pf::UserInterfaceIdiom::Pad, "iPad", "iPad6,7"), UIDeviceKindIPadPro, 5},
        {device(pf::UserInterfaceIdiom::Phone, "iPhone", "iPhone4,1"), UIDeviceKindIPhone4S, 2},
        {device(pf::UserInterfaceIdiom::Pad, "iPad", "iPad2,1"), UIDeviceKindIPad2G, 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mv_deviceKind(*c.device), c.kind) << mv_platformName(*c.device);
        auto chosen = std::dynamic_pointer_cast<QVBrushParameterAdjustModel>((*bySize)->modelForDevice(*c.device));
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->maxScale(), c.bySizeScale) << mv_platformName(*c.device);
        auto only = std::dynamic_pointer_cast<QVBrushParameterAdjustModel>((*single)->modelForDevice(*c.device));
        ASSERT_TRUE(only);
        // With a lone default model there is nothing to choose between, so each device gets 7.
        EXPECT_EQ(only->maxScale(), 7) << mv_platformName(*c.device);
    }
    // The wrapper holds only the small and large models. Asking it for the default one is a
    // caller's mistake and throws instead of returning null.
    EXPECT_THROW((*bySize)->modelForUseCase(QVBrushParameterAdjustModelUseCase(QVBrushParameterAdjustModelUseCaseDefault)),
                 MVInvalidArgumentException);
}

TEST(QVBrushParameterAdjustModelListProviderTests, HoldsTheModelsUnderItsObservableKey) {
    auto model = readModel(R"({"type": "QVBrushParameterAdjustModelTypeRegular"})");
    ASSERT_TRUE(model.ok());
    auto provider = std::make_shared<QVBrushParameterAdjustModelListProvider>(
        pf::Value(pf::Array{pf::Boxing<std::shared_ptr<QVBrushParameterAdjustBaseModel>>::box(*model)}));
    // Declared before the observation, which captures it by reference, so it is destroyed after
    // it.
    int changes = 0;
    auto observation = provider->observe("brushParameterAdjustmentModels", pf::ObservingOptions::New, [&](const pf::KeyValueChange&) { ++changes; });
    // Setting nil counts as a change. The total of one call also shows that registering with the
    // New option alone does not call the observer.
    provider->setBrushParameterAdjustmentModels(pf::Value());
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(provider->valueForKey("brushParameterAdjustmentModels")->isNil());
}
