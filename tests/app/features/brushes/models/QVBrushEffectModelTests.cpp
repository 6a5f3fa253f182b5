/*
 * Checks brush effect models in the three forms they pass through: JSON text, a model object, and
 * a live effect held by a brush. The JSON tests turn text into a model and inspect either its
 * values or the error. The fixture tests apply models to a new brush and look at what changed on
 * its effects, and the reading tests go the opposite way, from an effect to a model. One rule runs
 * through them: a key missing from the JSON is kept apart from any value, because applying a model
 * must leave the effect's own value alone where the model says nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "MVEngine/painting/MVBrush.h"
#include "MVKit/MVColorVector.h"
#include "app/features/brushes/models/QVBrushColorDynamicsEffectModel.h"
#include "app/features/brushes/models/QVBrushScatterEffectModel.h"
#include "app/features/brushes/models/QVBrushShapeDynamicsEffectModel.h"
#include "app/foundation/localization/QVError.h"
#include "platform/foundation/Json.h"
#include "platform/runtime/JsonModelAdapter.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"

namespace brusheffectmodeltest {

// Text that does not parse is recorded as a failure, and a default value is returned so that the
// caller can go on. ASSERT_TRUE is no option here, as it needs a function returning void.
pf::Value json(const std::string& text) {
    auto parsed = pf::Json::parse(text);
    EXPECT_TRUE(parsed.ok()) << text;
    return parsed.ok() ? *parsed : pf::Value();
}

// Hands back the result unopened, so a test can look at the error as well as at the model. Callers
// check ok() before they dereference the model.
template <class Model>
pf::Result<std::shared_ptr<Model>> read(const std::string& text) {
    return pf::JsonModelAdapter::modelFromJson<Model>(json(text));
}

// The base set-up runs first, so the brush is made in the environment it prepares. The brush is
// new for each test and its seed is fixed; one test makes a second brush from the same seed to
// compare generators.
class QVBrushEffectModelTests : public gputest::GPUTest3 {
protected:
    void SetUp() override {
        GPUTest3::SetUp();
        brush = MVBrush::make(MVRandom::randomWithSeed(3));
    }
    std::shared_ptr<MVBrush> brush;
};

}  // namespace brusheffectmodeltest

using brusheffectmodeltest::QVBrushEffectModelTests;
using brusheffectmodeltest::read;

TEST(QVBrushEffectModelJSONTests, FieldsReadAndWriteUnderTheirOwnNames) {
    // The fractions here, such as 2.5 and 0.25, are exact in binary, so EXPECT_EQ compares them
    // without a tolerance, in double and in float alike.
    auto scatter = read<QVBrushScatterEffectModel>(R"j({"scatter": 2.5, "count": 4})j");
    ASSERT_TRUE(scatter.ok()) << scatter.error().debugDescription();
    EXPECT_EQ((*scatter)->scatter(), 2.5);
    EXPECT_EQ((*scatter)->count(), 4);
    // The key was not in the text, so the optional stays empty. A zero here would later overwrite
    // the effect's count jitter.
    EXPECT_FALSE((*scatter)->countJitter().has_value());

    // A vector travels as one string of four components in the order x, y, z, w, so 0.25 in second
    // place is y and 0.75 in last place is w.
    auto color = read<QVBrushColorDynamicsEffectModel>(
        R"j({"hueJitter": 0.25, "secondaryColor": "(0.5, 0.25, 1, 0.75)",
            "baseColor": "QVBrushColorDynamicsEffectBaseColorFromCurrentTexture"})j");
    ASSERT_TRUE(color.ok()) << color.error().debugDescription();
    EXPECT_EQ((*color)->hueJitter(), 0.25);
    EXPECT_TRUE((*color)->hasSecondaryColor());
    EXPECT_EQ((*color)->secondaryColor().y, 0.25f);
    EXPECT_EQ((*color)->secondaryColor().w, 0.75f);
    ASSERT_TRUE((*color)->baseColor().has_value());
    EXPECT_EQ((*color)->baseColor()->value(), QVBrushColorDynamicsEffectBaseColorFromCurrentTexture);

    // Checks the written form itself before reading it back: the enumeration goes out by name and
    // the vector as the same string that came in. A round trip alone would also pass if both
    // directions shared a wrong format.
    auto written = pf::JsonModelAdapter::jsonFromModel(**color);
    ASSERT_TRUE(written.ok());
    EXPECT_EQ((*written)["baseColor"], pf::Value("QVBrushColorDynamicsEffectBaseColorFromCurrentTexture"));
    EXPECT_EQ((*written)["secondaryColor"], pf::Value("(0.5, 0.25, 1, 0.75)"));
    auto again = pf::JsonModelAdapter::modelFromJson<QVBrushColorDynamicsEffectModel>(*written);
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE((*again)->isEqual(**color));

    // Without a secondary colour the model holds the null vector.
    auto plain = read<QVBrushColorDynamicsEffectModel>("{}");
    ASSERT_TRUE(plain.ok());
    EXPECT_FALSE((*plain)->hasSecondaryColor());
    EXPECT_FALSE((*plain)->baseColor().has_value());
}

// Damaged models are errors naming the class and the field when they are read, never exceptions.
TEST(QVBrushEffectModelJSONTests, DamagedModelsAreErrorsNamingTheField) {
    // The class is held by reference and given to the reader at run time, which lets models of
    // three different classes share one table and one loop.
    struct Case {
        const pf::Class& cls;
        const char* json;
        const char* field;
    };
    // One field is damaged per entry: a number outside its range on either side, a string or an
    // array where a number belongs, an unknown enumeration name, or a colour with a component that
    // is NaN or above 1. For count, both 0 and 17 must be refused, while the test above reads 4.
    const std::vector<Case> cases = {
        {QVBrushScatterEffectModel::staticClass(), R"j({"scatter": 12})j", "scatter"},
        {QVBrushScatterEffectModel::staticClass(), R"j({"scatter": -0.5})j", "scatter"},
        {QVBrushScatterEffectModel::staticClass(), R"j({"count": 0})j", "count"},
        {QVBrushScatterEffectModel::staticClass(), R"j({"count": 17})j", "count"},
        {QVBrushScatterEffectModel::staticClass(), R"j({"count": -1})j", "count"},
        {QVBrushScatterEffectModel::staticClass(), R"j({"countJitter": "high"})j", "countJitter"},
        {QVBrushShapeDynamicsEffectModel::staticClass(), R"j({"minimumDiameter": 1.5})j", "minimumDiameter"},
        {QVBrushShapeDynamicsEffectModel::staticClass(), R"j({"angleJitter": [1]})j", "angleJitter"},
        {QVBrushColorDynamicsEffectModel::staticClass(), R"j({"hueJitter": 2})j", "hueJitter"},
        {QVBrushColorDynamicsEffectModel::staticClass(), R"j({"baseColor": "QVBrushColorDynamicsEffectBaseColorSky"})j",
         "baseColor"},
        {QVBrushColorDynamicsEffectModel::staticClass(), R"j({"secondaryColor": "(nan, 1, 1, 1)"})j", "secondaryColor"},
        {QVBrushColorDynamicsEffectModel::staticClass(), R"j({"secondaryColor": "(0, 2, 0, 1)"})j", "secondaryColor"},
    };
    for (const auto& c : cases) {
        // Declared outside EXPECT_NO_THROW, because the macro puts its statement in a block of its
        // own. It starts as an error, so if the reader did throw, the lines below would still have
        // a failed result to look at.
        pf::Result<std::shared_ptr<pf::Model>> model = pf::Error();
        EXPECT_NO_THROW(model = pf::JsonModelAdapter::modelFromJson(brusheffectmodeltest::json(c.json), c.cls))
            << c.json;
        // Stops the test if a damaged model was accepted, since the next check calls error(),
        // which has a meaning only for a failed result.
        ASSERT_FALSE(model.ok()) << c.json;
        EXPECT_NE(qv_errorCauseDescription(model.error()).find(c.field), std::string::npos)
            << c.json << ": " << qv_errorCauseDescription(model.error());
    }
}

TEST_F(QVBrushEffectModelTests, AnEmptyModelGivesABrushWithoutTheEffectOneWithEngineDefaults) {
    ASSERT_FALSE(brush->scatterEffect());
    auto model = read<QVBrushScatterEffectModel>("{}");
    ASSERT_TRUE(model.ok());
    ASSERT_TRUE((*model)->applyToBrush(*brush).ok());
    ASSERT_TRUE(brush->scatterEffect());
    // The model gave none of these three values, so they are what a newly made engine effect
    // starts with: one stamp count, no scatter and no jitter.
    EXPECT_EQ(brush->scatterEffect()->count(), 1u);
    EXPECT_EQ(brush->scatterEffect()->scatter(), 0);
    EXPECT_EQ(brush->scatterEffect()->countJitter(), 0);
    // The new effect draws from a generator of its own, which the brush's random state covers, so
    // strokes with it replay.
    ASSERT_TRUE(brush->scatterEffect()->random());
    EXPECT_NE(brush->scatterEffect()->random(), brush->random());
    EXPECT_TRUE(brush->randomState()->stateForKeyPath("scatterEffect.random"));
    // A second brush from the same seed still gets a generator object of its own for its effect.
    // If the two shared one, a stroke with one brush would shift the random numbers of the other.
    auto other = MVBrush::make(MVRandom::randomWithSeed(3));
    ASSERT_TRUE((*model)->applyToBrush(*other).ok());
    EXPECT_NE(other->scatterEffect()->random(), brush->scatterEffect()->random());
    // The brush keeps that effect when a later model is applied to it.
    auto effect = brush->scatterEffect();
    // The model keeps count as a fraction while the effect keeps a whole number. The conversion
    // cuts off instead of rounding, so 3.9 becomes 3 and not 4.
    auto next = read<QVBrushScatterEffectModel>(R"j({"count": 3.9})j");
    ASSERT_TRUE((*next)->applyToBrush(*brush).ok());
    // Compares the pointers: the later model has to change the existing effect in place, so that
    // code holding it sees the new count.
    EXPECT_EQ(brush->scatterEffect(), effect);
    EXPECT_EQ(effect->count(), 3u);
}

TEST_F(QVBrushEffectModelTests, AbsentValuesKeepTheEffectsValues) {
    auto effect = std::make_shared<MVBrushShapeDynamicsEffect>(MVRandom::randomWithSeed(1));
    // Gives the effect a value the model does not mention. It must still be 0.3 after the model's
    // sizeJitter of 0.6 has been applied.
    effect->setAngleJitter(0.3);
    brush->setShapeDynamicsEffect(effect);
    auto model = read<QVBrushShapeDynamicsEffectModel>(R"j({"sizeJitter": 0.6})j");
    ASSERT_TRUE((*model)->applyToBrush(*brush).ok());
    EXPECT_EQ(brush->shapeDynamicsEffect(), effect);
    EXPECT_EQ(effect->sizeJitter(), 0.6);
    EXPECT_EQ(effect->angleJitter(), 0.3);
    // Set neither by the test nor by the model, so this is the effect's starting value, left
    // untouched.
    EXPECT_EQ(effect->minimumRoundness(), 0.25);
}

// A model that did not come through a reader (built in code with a value out of range) is
// refused when applied, as a whole: the effect keeps every value, and a brush without the effect
// gets none.
TEST_F(QVBrushEffectModelTests, ARefusedModelLeavesTheBrushAsItWas) {
    auto model = std::make_shared<QVBrushScatterEffectModel>();
    // Scatter 3 is within range and count 40 is not, so a model applied value by value could leave
    // the 3 behind. The checks below on the effect's scatter would then fail.
    model->setScatter(3.0);
    model->setCount(40.0);
    pf::Status status;
    EXPECT_NO_THROW(status = model->applyToBrush(*brush));
    ASSERT_FALSE(status.ok());
    EXPECT_NE(qv_errorCauseDescription(status.error()).find("count"), std::string::npos);
    EXPECT_FALSE(brush->scatterEffect());

    // The same model again, now with an effect already on the brush. Its scatter must stay 1.5 and
    // its count 1, although the model's scatter would be acceptable alone.
    auto effect = std::make_shared<MVBrushScatterEffect>(MVRandom::randomWithSeed(1));
    effect->setScatter(1.5);
    brush->setScatterEffect(effect);
    EXPECT_FALSE(model->applyToBrush(*brush).ok());
    EXPECT_EQ(effect->scatter(), 1.5);
    EXPECT_EQ(effect->count(), 1u);

    auto color = std::make_shared<QVBrushColorDynamicsEffectModel>();
    color->setHueJitter(0.5);
    // One NaN among ordinary numbers does not count as having no secondary colour. It is a bad
    // value, and it also keeps the valid hueJitter from bringing a new effect onto the brush.
    color->setSecondaryColor({1, NAN, 0, 1});
    EXPECT_FALSE(color->applyToBrush(*brush).ok());
    EXPECT_FALSE(brush->colorDynamicsEffect());
}

TEST_F(QVBrushEffectModelTests, SecondaryColorIsAppliedOnlyWhenPresentAndBaseColorNever) {
    auto effect = std::make_shared<MVBrushColorDynamicsEffect>(MVRandom::randomWithSeed(1));
    effect->setSecondaryColor(pf::Color{0.1, 0.2, 0.3, 1});
    brush->setColorDynamicsEffect(effect);

    auto absent = read<QVBrushColorDynamicsEffectModel>(
        R"j({"brightnessJitter": 0.4, "baseColor": "QVBrushColorDynamicsEffectBaseColorFromInputTexture"})j");
    ASSERT_TRUE(absent.ok());
    ASSERT_TRUE((*absent)->applyToBrush(*brush).ok());
    EXPECT_EQ(effect->brightnessJitter(), 0.4);
    ASSERT_TRUE(effect->secondaryColor());
    // The colour was set from doubles and is compared as a float vector, so the expected
    // components are float literals such as 0.1f; the double 0.1 would not be equal to them.
    EXPECT_EQ(mv_mvVector(*effect->secondaryColor()), (MVVector4{0.1f, 0.2f, 0.3f, 1}));
    // The model names a base colour source, yet applying it sets no texture on the effect. Whoever
    // needs that choice has to take it from the model.
    EXPECT_FALSE(effect->baseColorTexture());

    auto present = read<QVBrushColorDynamicsEffectModel>(R"j({"secondaryColor": "(1, 0.5, 0, 0.25)"})j");
    ASSERT_TRUE((*present)->applyToBrush(*brush).ok());
    ASSERT_TRUE(effect->secondaryColor());
    EXPECT_EQ(mv_mvVector(*effect->secondaryColor()), (MVVector4{1, 0.5f, 0, 0.25f}));
    EXPECT_EQ(effect->hueJitter(), 0);
}

TEST(QVBrushEffectModelReadingTests, AModelReadFromAnEffectHoldsItsPresentValues) {
    auto scatter = std::make_shared<MVBrushScatterEffect>(MVRandom::randomWithSeed(1));
    scatter->setScatter(4);
    scatter->setCount(7);
    scatter->setCountJitter(0.5);
    // The factory returns the base type, so the cast also checks that the right model class was
    // chosen: another class gives a null pointer, which the ASSERT catches before use.
    auto model = std::dynamic_pointer_cast<QVBrushScatterEffectModel>(QVBrushEffectModel::modelFromBrushEffect(scatter));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->scatter(), 4);
    EXPECT_EQ(model->count(), 7);
    EXPECT_EQ(model->countJitter(), 0.5);

    // Nothing is set on this effect, so the model must carry its starting values, 0.5 and 0.25,
    // and not leave them empty.
    auto shape = std::make_shared<MVBrushShapeDynamicsEffect>(MVRandom::randomWithSeed(1));
    auto shapeModel =
        std::dynamic_pointer_cast<QVBrushShapeDynamicsEffectModel>(QVBrushEffectModel::modelFromBrushEffect(shape));
    ASSERT_TRUE(shapeModel);
    EXPECT_EQ(shapeModel->minimumDiameter(), 0.5);
    EXPECT_EQ(shapeModel->minimumRoundness(), 0.25);

    auto color = std::make_shared<MVBrushColorDynamicsEffect>(MVRandom::randomWithSeed(1));
    color->setSaturationJitter(0.75);
    color->setSecondaryColor(pf::Color{1, 0, 0, 1});
    auto colorModel =
        std::dynamic_pointer_cast<QVBrushColorDynamicsEffectModel>(QVBrushEffectModel::modelFromBrushEffect(color));
    ASSERT_TRUE(colorModel);
    EXPECT_EQ(colorModel->saturationJitter(), 0.75);
    // The secondary colour is the effect's, which replays need; the base colour is not the effect's.
    EXPECT_EQ(colorModel->secondaryColor(), (MVVector4{1, 0, 0, 1}));
    EXPECT_FALSE(colorModel->baseColor().has_value());
    // Clearing the colour on the effect must show in the next model read from it as no colour at
    // all, not as black or as the previous red.
    color->setSecondaryColor(std::nullopt);
    auto without =
        std::dynamic_pointer_cast<QVBrushColorDynamicsEffectModel>(QVBrushEffectModel::modelFromBrushEffect(color));
    ASSERT_TRUE(without);
    EXPECT_FALSE(without->hasSecondaryColor());
}

TEST(QVBrushEffectModelReadingTests, MisuseIsAnAssertion) {
    EXPECT_NE(gputest::reasonOf<MVInvalidArgumentException>([] { QVBrushEffectModel::modelFromBrushEffect(nullptr); })
                  .find("effect"),
              std::string::npos);
    // The base effect class is not one of the concrete kinds that have a model class, so the
    // lookup finds nothing and raises instead of returning null.
    auto base = std::make_shared<MVBrushEffect>(MVRandom::randomWithSeed(1));
    EXPECT_NE(gputest::reasonOf<MVInternalInconsistencyException>([&] { QVBrushEffectModel::classForEffect(*base); })
                  .find("result"),
              std::string::npos);
    // A model applied to an effect of another kind.
    auto shape = std::make_shared<MVBrushShapeDynamicsEffect>(MVRandom::randomWithSeed(1));
    // Here just the exception type matters, so the reason text is not examined. The cast discards
    // the result that applyToEffect would return.
    gputest::reasonOf<MVInvalidArgumentException>([&] { static_cast<void>(QVBrushScatterEffectModel().applyToEffect(*shape)); });
}
