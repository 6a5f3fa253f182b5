/*
 * Loads brush wrapper models from JSON text and checks what comes out, first directly and then
 * inside a feature model. The text is assembled by small helpers, so each test supplies just the
 * brush part and, where needed, the variations. The first test reads one text by two routes,
 * compares the results, and then writes the model back to JSON and reads it again. The second
 * wraps the same text in a feature with one category and one item, and checks both a successful
 * load and the error text of failing ones.
 */
#include <gtest/gtest.h>

#include <string>

#include "MVKit/MVJSONSerializationAdapter.h"
#include "app/feature/items/QVFeatureSelectableItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/features/brushes/models/QVBrushWrapperModel.h"
#include "app/features/brushes/models/QVFadingBrushModel.h"
#include "app/features/brushes/models/QVRoundBrushModel.h"
#include "platform/foundation/Json.h"
#include "platform/runtime/JsonModelAdapter.h"

namespace {

// Parse failures are recorded with a non-fatal check, since a fatal one cannot be used in a
// function that returns a value. The caller then gets an empty value and its own assertions stop
// the test.
pf::Value wrapperjson(const std::string& text) {
    auto parsed = pf::Json::parse(text);
    EXPECT_TRUE(parsed.ok()) << text;
    return parsed.ok() ? *parsed : pf::Value();
}

// The list has a single entry, which is the count of 1 the first test expects.
const char* kAdjust = R"({"models": [{"type": "QVBrushParameterAdjustModelTypeRegular",
    "useCase": "QVBrushParameterAdjustModelUseCaseDefault", "maxScale": 3}]})";

// The brush argument is pasted in as raw JSON, so it can be an object or, for a failing case, an
// array. With adjust false the key is left out altogether, not written as null. Text passed as
// extra lands after the last member and must therefore begin with its own comma.
std::string wrapperText(const std::string& brush, bool adjust = true, const std::string& extra = "") {
    std::string text = R"({"brushModel": )" + brush;
    if (adjust) text += std::string(R"(, "brushAdjustWrapperModel": )") + kAdjust;
    text += R"(, "brushOverlayModel": {"tinted": false, "blendMode": "QVBrushBlendModeMultiply"})";
    return text + extra + "}";
}

// A wrapper's three models read as their classes, the brush model's chosen by its type, both
// through the model layer and through the serialization adapter that feature items use; a
// missing adjust model and extra keys are fine.
TEST(QVBrushWrapperModelTests, ReadsItsThreeModels) {
    const std::string text = wrapperText(
        R"({"brushType": "QVBrushTypeFading", "tipNames": ["BrushTipSoft1"], "fadeDuration": 4, "targetFlow": 0.5})",
        true, R"(, "extra": 1)");
    auto wrapper = pf::JsonModelAdapter::modelFromJson<QVBrushWrapperModel>(wrapperjson(text));
    ASSERT_TRUE(wrapper.ok()) << wrapper.error().debugDescription();
    // The text says only "QVBrushTypeFading", so a successful cast shows that the brush type
    // picked the model class.
    auto* fading = dynamic_cast<QVFadingBrushModel*>((*wrapper)->brushModel().get());
    ASSERT_TRUE(fading);
    EXPECT_EQ(fading->fadeDuration(), 4.0);
    ASSERT_TRUE((*wrapper)->brushAdjustWrapperModel());
    EXPECT_EQ((*wrapper)->brushAdjustWrapperModel()->models().size(), 1u);
    ASSERT_TRUE((*wrapper)->brushOverlayModel());
    EXPECT_FALSE((*wrapper)->brushOverlayModel()->tinted());

    EXPECT_EQ(QVBrushWrapperModel::serializableKeyPaths(),
              (MVKeySet{"brushModel", "brushAdjustWrapperModel", "brushOverlayModel"}));
    // The adapter gives a dictionary of property values, not a model, so the model is built from
    // it in a second step. The unknown key "extra" must already be gone from that dictionary.
    auto values = MVJSONSerializationAdapter::dictionaryFromJSONDictionary<QVBrushWrapperModel>(
        *wrapperjson(text).asDictionary());
    ASSERT_TRUE(values.ok()) << values.error().debugDescription();
    EXPECT_FALSE(values->find(pf::Value("extra")));
    auto adapted = pf::Model::withDictionary<QVBrushWrapperModel>(*values);
    ASSERT_TRUE(adapted.ok()) << adapted.error().debugDescription();
    // Both routes must agree on the whole wrapper, so a difference in any property that isEqual
    // compares shows up here.
    EXPECT_TRUE((*adapted)->isEqual(**wrapper));

    auto noAdjust = pf::JsonModelAdapter::modelFromJson<QVBrushWrapperModel>(
        wrapperjson(wrapperText(R"({"brushType": "QVBrushTypeRound"})", false)));
    ASSERT_TRUE(noAdjust.ok()) << noAdjust.error().debugDescription();
    EXPECT_FALSE((*noAdjust)->brushAdjustWrapperModel());
    EXPECT_EQ((*noAdjust)->brushModel()->brushType(), QVBrushType(QVBrushTypeRound));

    // Written back, it reads as an equal wrapper.
    auto written = pf::JsonModelAdapter::jsonFromModel(**wrapper);
    ASSERT_TRUE(written.ok()) << written.error().debugDescription();
    auto again = pf::JsonModelAdapter::modelFromJson<QVBrushWrapperModel>(*written);
    ASSERT_TRUE(again.ok()) << again.error().debugDescription();
    EXPECT_TRUE((*again)->brushModel()->isEqual(*(*wrapper)->brushModel()));
    EXPECT_TRUE((*again)->brushAdjustWrapperModel()->isEqual(*(*wrapper)->brushAdjustWrapperModel()));
    // The overlay's colour goes through its "(%g, %g, %g)" text: written again, it is the same.
    EXPECT_EQ(pf::JsonModelAdapter::jsonFromModel(**again).valueOr(pf::Value()), *written);
}

// A brush item of a feature model carries a wrapper; a broken model inside it is the feature
// model's load error at the item's key path, never an exception.
TEST(QVBrushWrapperModelTests, BrushItemsOfFeatureModelsHoldWrappers) {
    // The JSON below names its item and value classes as strings, so the classes are registered
    // before the first feature is read.
    QVFeatureRegisterClasses();
    // The wrapper text closes its own brace. The tail then closes, in order, the value, the item,
    // the item list, the category, the category list and the feature.
    auto featureText = [](const std::string& brush) {
        return R"({"key": "K", "categories": [{"key": "Brushes", "items": [
            {"key": "Pen", "type": "QVFeatureSelectableItem", "value": {"type": "QVBrushWrapperModel", "model": )" +
               wrapperText(brush) + "}}]}]}";
    };
    auto feature = QVFeature::featureFromDictionary(
        wrapperjson(featureText(R"({"brushType": "QVBrushTypeRound", "hardness": 0.5})")), "Brushes.plist");
    ASSERT_TRUE(feature.ok()) << feature.error().localizedDescription();
    // The key path joins the category's key and the item's key with a dot. The cast gives null if
    // the item was made as another class.
    auto item = std::dynamic_pointer_cast<QVFeatureSelectableItem>((*feature)->itemForKeyPath("Brushes.Pen"));
    ASSERT_TRUE(item);
    auto wrapper = item->value().objectAs<QVBrushWrapperModel>();
    ASSERT_TRUE(wrapper);
    EXPECT_EQ(&wrapper->brushModel()->objectClass(), &QVRoundBrushModel::staticClass());

    // The first entry differs from the text that loaded above only in its hardness, 3 instead of
    // 0.5. The last one is an array where an object is needed.
    const char* broken[] = {
        R"({"brushType": "QVBrushTypeRound", "hardness": 3})",
        R"({"brushType": "QVBrushTypeNone"})",
        R"({"brushType": "QVBrushTypeEffects", "blendMode": "QVBrushBlendModeDodge"})",
        R"([1, 2])",
    };
    for (const char* brush : broken) {
        // Starts as an error and is declared outside the macro, so that it can be assigned inside
        // the checked statement and still be read after it, even if that statement throws.
        pf::Result<std::shared_ptr<QVFeature>> made = pf::Error();
        EXPECT_NO_THROW(made = QVFeature::featureFromDictionary(wrapperjson(featureText(brush)), "Brushes.plist"))
            << brush;
        ASSERT_FALSE(made.ok()) << brush;
        const std::string message = made.error().localizedDescription();
        // The message has to locate the failure twice: the item within the feature, and the
        // property within the wrapper.
        EXPECT_NE(message.find("(key path Brushes.Pen)"), std::string::npos) << message;
        EXPECT_NE(message.find("brushModel"), std::string::npos) << message;
    }
}

}  // namespace
