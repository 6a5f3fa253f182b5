/*
 * Follows brush models through their whole life: read from JSON, written back, applied to a brush,
 * turned into a new brush, and read out of a brush again. The fixture replaces the default
 * injector with one whose image loader makes small noise tips and counts requests, so tests can
 * tell when tips are looked up and loaded. Two rules get the most attention: a refused model
 * changes nothing on the brush, and a model together with a saved random state is enough to paint
 * the same pixels again. The last test ties these together by painting a stroke with every brush
 * type and replaying it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "MVEngine/painting/MVPainterStrokeSegment.h"
#include "MVEngine/painting/MVPolynomialInterpolantFactory.h"
#include "MVEngine/painting/MVRoundBrush.h"
#include "MVEngine/painting/brushes/MVBristleBrush.h"
#include "MVEngine/painting/brushes/MVEdgeAvoidingBrush.h"
#include "MVEngine/painting/brushes/MVMultiTextureBrush.h"
#include "MVEngine/painting/brushes/MVSingleTextureBrush.h"
#include "MVEngine/storage/MVImageLoader.h"
#include "MVKit/MVException.h"
#include "app/feature/model/QVFeature.h"
#include "app/features/brushes/brushes/QVEffectsBrush.h"
#include "app/features/brushes/brushes/QVFadingBrush.h"
#include "app/features/brushes/brushes/QVStitchesBrush.h"
#include "app/features/brushes/models/QVBristleBrushModel.h"
#include "app/features/brushes/models/QVBrushModel.h"
#include "app/features/brushes/models/QVEdgeAvoidingBrushModel.h"
#include "app/features/brushes/models/QVEffectsBrushModel.h"
#include "app/features/brushes/models/QVFadingBrushModel.h"
#include "app/features/brushes/models/QVHistoryBrushModel.h"
#include "app/features/brushes/models/QVResizingBrushModel.h"
#include "app/features/brushes/models/QVSingleTextureBrushModel.h"
#include "app/features/brushes/models/QVStitchesBrushModel.h"
#include "app/foundation/localization/QVError.h"
#include "platform/foundation/Json.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/JsonModelAdapter.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/MVEngine/painting/PaintingTestSupport.h"
#include "tests/app/features/brushes/brushes/BrushTestSupport.h"

namespace brushmodeltest {

// A parse failure is recorded against the test and a default value is returned, so a typing error
// in a test's JSON shows its text and is not mistaken for a refused model alone.
pf::Value json(const std::string& text) {
    auto parsed = pf::Json::parse(text);
    EXPECT_TRUE(parsed.ok()) << text;
    return parsed.ok() ? *parsed : pf::Value();
}

// Asks for the base class, so the model class of the result is decided by the text's "brushType".
// The result is not opened, as several tests expect an error.
pf::Result<std::shared_ptr<QVBrushModel>> read(const std::string& text) {
    return pf::JsonModelAdapter::modelFromJson<QVBrushModel>(json(text));
}

// For text that must be readable. A failure is recorded with the reader's message and null is
// returned, so callers that go on to use the model guard it with ASSERT_TRUE where a failure is to
// end the test cleanly.
std::shared_ptr<QVBrushModel> readOK(const std::string& text) {
    auto model = read(text);
    EXPECT_TRUE(model.ok()) << text << ": " << (model ? "" : model.error().debugDescription());
    return model.ok() ? *model : nullptr;
}

// Tips of one size made by the test, RGBA "tipA" ... "tipD", a grey one and one of another size;
// every name asked for is counted.
class TipLoader : public MVImageLoader {
public:
    std::shared_ptr<pf::Image> imageNamed(const std::string& name) const override {
        // Counts before the name is looked at, so requests for names without an image are counted
        // too.
        ++requests[name];
        cv::Mat pixels;
        if (name == "grey") {
            pixels = cv::Mat(8, 8, CV_8UC1, cv::Scalar(200));
        } else if (name == "large") {
            // Twice the side length of the other tips. Mixed with one of them it makes a set that
            // a brush cannot take, although each image exists.
            pixels = qvbrushtest::premultipliedNoise({16, 16}, 7, true);
        } else if (name.rfind("tip", 0) == 0 && name.size() == 4) {
            // The fourth character seeds the noise, so "tipA" and "tipB" get different pixels and
            // a test can make the same pixels again from the letter alone.
            pixels = qvbrushtest::premultipliedNoise({8, 8}, static_cast<unsigned>(name[3]), true);
        } else {
            return nullptr;
        }
        auto image = pf::Image::withMat(pixels, 1);
        return image.ok() ? *image : nullptr;
    }
    // Mutable because imageNamed is const in the interface. Reading a missing name through
    // operator[] inserts a zero, so a count can be checked before the first request.
    mutable std::map<std::string, int> requests;
};

// Binds the image loader interface to the one instance that the fixture also holds. With an
// instance per request, the counts would end up in loaders the test cannot see.
class TipModule : public pf::InjectorModule {
public:
    explicit TipModule(std::shared_ptr<TipLoader> loader) : loader_(std::move(loader)) {}
    void configure() override { bind<MVImageLoader>(std::static_pointer_cast<MVImageLoader>(loader_)); }

private:
    std::shared_ptr<TipLoader> loader_;
};

class QVBrushModelTests : public gputest::GPUTest3 {
protected:
    void SetUp() override {
        GPUTest3::SetUp();
        // The default injector is shared by the whole process. It is kept here and put back in
        // TearDown; otherwise later tests would find tips in this loader and miss the images they
        // expect.
        previousInjector = pf::Injector::defaultInjector();
        loader = std::make_shared<TipLoader>();
        pf::Injector::setDefaultInjector(
            std::make_shared<pf::Injector>(std::vector<std::shared_ptr<pf::InjectorModule>>{std::make_shared<TipModule>(loader)}));
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the injector goes back first, then the base class
        // takes down its own environment.
        pf::Injector::setDefaultInjector(previousInjector);
        GPUTest3::TearDown();
    }
    // From text to finished brush in one call. Returns null after recording a failure, either when
    // the text cannot be read or when the brush refuses the model; the seed is fixed by default so
    // that runs repeat.
    std::shared_ptr<MVBrush> build(const std::string& text, std::uint64_t seed = 1) {
        auto model = readOK(text);
        if (!model) return nullptr;
        auto brush = qv_brushWithRandom(MVRandom::randomWithSeed(seed), model);
        EXPECT_TRUE(brush.ok()) << text << ": " << (brush ? "" : brush.error().debugDescription());
        return brush.ok() ? *brush : nullptr;
    }

    std::shared_ptr<pf::Injector> previousInjector;
    std::shared_ptr<TipLoader> loader;
};

// Opaque and not black, so both lightening and darkening strokes can show. Each call makes new
// pixels, so a stroke painted on one backdrop does not reach the next.
cv::Mat backdrop() {
    return cv::Mat(64, 64, CV_8UC4, cv::Scalar(40, 60, 80, 255));
}

// A stroke of two straight segments over a dark backdrop, as the painter lays it.
cv::Mat paintStroke(MVBrush& brush) {
    qvbrushtest::Canvas canvas(backdrop());
    const auto a = painttest::pointAt(8, 10), b = painttest::pointAt(40, 30), c = painttest::pointAt(56, 54);
    // The stroke is started before any segment is drawn, so each call begins a stroke of its own
    // and the same brush can be used for several calls, as the replay test does.
    brush.startNewStrokeAtPoint(a);
    // Links the two segments: the first call writes its last painted point here and the second
    // takes it as the point to go on from. Without it, the second segment would have no knowledge
    // of where the stamps of the first ended.
    std::shared_ptr<MVPainterPoint> last;
    MVLinearInterpolantFactory factory;
    (void)brush.drawStrokeSegment(*MVPainterStrokeSegment::segment(0, 0, factory.interpolantWithKeyFrames({a, b})),
                                  nullptr, canvas.fbo, &last);
    (void)brush.drawStrokeSegment(*MVPainterStrokeSegment::segment(1, 0, factory.interpolantWithKeyFrames({b, c})),
                                  last, canvas.fbo);
    return canvas.image();
}

}  // namespace brushmodeltest

using brushmodeltest::QVBrushModelTests;
using brushmodeltest::read;
using brushmodeltest::readOK;

// ---------------------------------------------------------------------------------------------
// JSON form

// "brushType" picks the model class; keys the class lacks are ignored, and no type reads as a
// plain model without one.
TEST(QVBrushModelJSONTests, TheBrushTypeChoosesTheModelClass) {
    // Pairs each type name with the class expected for it. The classes are held by reference,
    // since class objects are compared by address below and a copy would not match.
    const std::pair<const char*, const pf::Class&> table[] = {
        {"QVBrushTypeSimple", QVBrushModel::staticClass()},
        {"QVBrushTypeRound", QVRoundBrushModel::staticClass()},
        {"QVBrushTypeEdgeAvoiding", QVEdgeAvoidingBrushModel::staticClass()},
        {"QVBrushTypeSingleTexture", QVSingleTextureBrushModel::staticClass()},
        {"QVBrushTypeMultiTexture", QVMultiTextureBrushModel::staticClass()},
        {"QVBrushTypeBristle", QVBristleBrushModel::staticClass()},
        {"QVBrushTypeEffects", QVEffectsBrushModel::staticClass()},
        {"QVBrushTypeHistory", QVHistoryBrushModel::staticClass()},
        {"QVBrushTypeResizing", QVResizingBrushModel::staticClass()},
        {"QVBrushTypeFading", QVFadingBrushModel::staticClass()},
        {"QVBrushTypeStitches", QVStitchesBrushModel::staticClass()},
    };
    for (const auto& [name, cls] : table) {
        auto model = readOK(std::string(R"({"brushType": ")") + name + R"("})");
        ASSERT_TRUE(model) << name;
        EXPECT_EQ(&model->objectClass(), &cls) << name;
        EXPECT_EQ(model->brushType(), QVBrushType::enumWithName(name));
        // The enumeration must name the same class as the reader chose, since both answer which
        // model belongs to a type.
        EXPECT_EQ(&model->brushType()->modelClass(), &cls);
    }

    // Tips named here are the bundle's: a model is read only when its tip images are there.
    auto effects = readOK(R"({"brushType": "QVBrushTypeEffects", "tipNames": ["BrushTipSoft1", "BrushTipSoft2"],
        "premultipliedAlpha": true, "blendMode": "QVBrushBlendModeScreen", "hardness": 0.5})");
    // The text also has a "hardness", which an effects model does not take. Reading still succeeds
    // and the known values around it arrive.
    auto* e = dynamic_cast<QVEffectsBrushModel*>(effects.get());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->tipNames(), (std::vector<std::string>{"BrushTipSoft1", "BrushTipSoft2"}));
    EXPECT_EQ(e->premultipliedAlpha(), true);
    EXPECT_EQ(e->blendMode(), QVBrushBlendMode(QVBrushBlendModeScreen));

    auto round = readOK(R"({"brushType": "QVBrushTypeRound", "tipNames": ["tipA"], "blendMode": "QVBrushBlendModeScreen",
        "mode": "QVRoundBrushModeEraseDirect"})");
    auto* r = dynamic_cast<QVRoundBrushModel*>(round.get());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->mode(), QVRoundBrushMode(QVRoundBrushModeEraseDirect));
    // The tip names in the text were dropped, not stored somewhere: the class has no such
    // property. This is also why the round model needs no image for "tipA".
    EXPECT_FALSE(r->respondsTo("tipNames"));

    auto plain = readOK(R"({"scale": 2})");
    ASSERT_TRUE(plain);
    EXPECT_EQ(&plain->objectClass(), &QVBrushModel::staticClass());
    EXPECT_FALSE(plain->brushType());
    EXPECT_EQ(plain->flow(), 1.0) << "the one default";
    // No intensity in the text leaves the null vector, which marks the value as absent. It is
    // different from a vector of zeros, which would be a real intensity.
    EXPECT_TRUE(QVBrushModel::isNullVector(pf::Value::fromStruct(plain->intensity())));
    EXPECT_FALSE(plain->isEraser());
    EXPECT_FALSE(plain->opacity());

    // Asked for a round model, a dictionary of another branch of the tree is refused.
    auto wrongBranch = pf::JsonModelAdapter::modelFromJson<QVRoundBrushModel>(
        brushmodeltest::json(R"({"brushType": "QVBrushTypeBristle"})"));
    EXPECT_FALSE(wrongBranch.ok());
}

// Written back, a model reads as an equal model of the same class, effects and enumerations by name.
TEST(QVBrushModelJSONTests, WrittenModelsReadBackEqual) {
    // Chosen to cover the kinds of value a model can hold: numbers, flags, enumerations, a vector,
    // a list of names and nested effect models. The last one has no type, so its written form must
    // be readable without "brushType".
    const char* texts[] = {
        R"j({"brushType": "QVBrushTypeEdgeAvoiding", "identifier": "soft", "isEraser": true, "scale": 1.5,
            "mode": "QVRoundBrushModeEraseIndirect", "hardness": 0.25, "sigma": 0.04, "intensity": "(1, 0.5, 0.25, 1)",
            "splineType": "QVBrushSplineTypeCatmullRom", "touchRadiusMapperType": "QVBrushTouchRadiusMapperTypeLinear",
            "scatterEffect": {"scatter": 2, "count": 3}, "randomAnglePerStroke": true})j",
        R"({"brushType": "QVBrushTypeFading", "tipNames": ["BrushTipSoft1"], "fadeStart": 4, "fadeDuration": 10,
            "targetFlow": 0.2, "colorDynamicsEffect": {"hueJitter": 0.5,
            "baseColor": "QVBrushColorDynamicsEffectBaseColorFromInputTexture"}})",
        R"({"brushType": "QVBrushTypeBristle", "shape": "QVBristleBrushShapeFlatFan", "bristles": 12, "thickness": 0.5})",
        R"({"opacity": 0.5})",
    };
    for (const char* text : texts) {
        auto model = readOK(text);
        ASSERT_TRUE(model);
        auto written = pf::JsonModelAdapter::jsonFromModel(*model);
        ASSERT_TRUE(written.ok()) << written.error().debugDescription();
        // Read again as the base class, so the original class has to be recovered from the written
        // "brushType" and is not given by the test.
        auto again = pf::JsonModelAdapter::modelFromJson<QVBrushModel>(*written);
        ASSERT_TRUE(again.ok()) << again.error().debugDescription();
        // Checked apart from equality, so that a model that came back as a different class is
        // reported as such.
        EXPECT_EQ(&(*again)->objectClass(), &model->objectClass());
        EXPECT_TRUE((*again)->isEqual(*model)) << text << "\n" << pf::Json::write(*written).valueOr("");
    }
}

// Damaged models are errors naming the field when they are read (also values only a brush of the
// model's kind refuses), never exceptions.
TEST(QVBrushModelJSONTests, DamagedModelsAreErrorsNamingTheField) {
    // The second string is what the error has to contain: the field's name, or for an unknown
    // enumeration value the value itself. Scale appears twice, once as 20 for a plain model and
    // once as 0.3 for the edge-avoiding type, where the limits of the brush kind apply.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"brushType": "QVBrushTypeAirbrush"})", "QVBrushTypeAirbrush"},
        {R"({"brushType": 4})", "brushType"},
        {R"({"scale": 20})", "scale"},
        {R"({"brushType": "QVBrushTypeEdgeAvoiding", "scale": 0.3})", "scale"},
        {R"({"brushType": "QVBrushTypeRound", "hardness": 2})", "hardness"},
        {R"({"brushType": "QVBrushTypeRound", "mode": "QVRoundBrushModeSmudge"})", "QVRoundBrushModeSmudge"},
        {R"({"brushType": "QVBrushTypeEdgeAvoiding", "sigma": 0})", "sigma"},
        {R"({"brushType": "QVBrushTypeBristle", "bristles": 40})", "bristles"},
        {R"({"brushType": "QVBrushTypeStitches", "stitchLength": -1})", "stitchLength"},
        {R"({"brushType": "QVBrushTypeFading", "targetFlow": 1.5})", "targetFlow"},
        {R"({"brushType": "QVBrushTypeEffects", "blendMode": "QVBrushBlendModeDodge"})", "QVBrushBlendModeDodge"},
        {R"({"brushType": "QVBrushTypeMultiTexture", "tipNames": []})", "tipNames"},
        {R"({"brushType": "QVBrushTypeMultiTexture", "tipNames": [3]})", "tipNames"},
        {R"({"opacity": "full"})", "opacity"},
        {R"({"flow": 0})", "flow"},
        {R"({"angle": 7})", "angle"},
        {R"({"baseDiameter": -3})", "baseDiameter"},
        {R"j({"intensity": "(0.5, nan, 1, 1)"})j", "intensity"},
        {R"({"scatterEffect": {"count": 0}})", "count"},
        {R"({"splineType": "QVBrushSplineTypeBezier"})", "QVBrushSplineTypeBezier"},
    };
    for (const auto& [text, field] : cases) {
        // Begins as an error, so that if reading threw, the checks after it would still work on a
        // failed result and report the text in question.
        pf::Result<std::shared_ptr<QVBrushModel>> model = pf::Error();
        EXPECT_NO_THROW(model = read(text)) << text;
        ASSERT_FALSE(model.ok()) << text;
        // The name may be given by the underlying cause or in the debug text, so both are joined
        // and searched together.
        const std::string cause = qv_errorCauseDescription(model.error()) + " " + model.error().debugDescription();
        EXPECT_NE(cause.find(field), std::string::npos) << text << ": " << cause;
    }
}

// A broken brush model inside a feature model fails the feature model's load, at its key path.
TEST(QVBrushModelJSONTests, ABrokenModelInAFeatureModelIsItsLoadErrorAtTheKeyPath) {
    // The feature names its value class by the string "QVBrushModel", so the brush model classes
    // are registered before the text is read.
    QVBrushModel::registerClasses();
    // Two items that differ in hardness: 0.5 is valid and 3 is not. The path in the message must
    // therefore lead to the second item, Brushes.Hard, and not merely to the category.
    const char* feature = R"({"key": "K", "categories": [{"key": "Brushes", "items": [
        {"key": "Soft", "type": "QVFeatureSelectableItem", "value": {"type": "QVBrushModel",
         "model": {"brushType": "QVBrushTypeRound", "hardness": 0.5}}},
        {"key": "Hard", "type": "QVFeatureSelectableItem", "value": {"type": "QVBrushModel",
         "model": {"brushType": "QVBrushTypeRound", "hardness": 3}}}]}]})";
    pf::Result<std::shared_ptr<QVFeature>> made = pf::Error();
    EXPECT_NO_THROW(made = QVFeature::featureFromDictionary(brushmodeltest::json(feature), "Brushes.plist"));
    ASSERT_FALSE(made.ok());
    const std::string message = made.error().localizedDescription();
    EXPECT_NE(message.find("(key path Brushes.Hard)"), std::string::npos) << message;
    EXPECT_NE(message.find("hardness"), std::string::npos) << message;
}

// ---------------------------------------------------------------------------------------------
// Applying to a brush

// Only present values act; flow, the one default, always does; a null intensity leaves the brush's.
TEST_F(QVBrushModelTests, OnlyPresentValuesChangeTheBrush) {
    // The brush is given values unlike those the model could bring by default. Flow goes in as 0.4
    // so that the model's default of 1 can be seen to replace it, while opacity 0.6 must survive.
    auto brush = MVBrush::make<MVRoundBrush>(MVRandom::randomWithSeed(2));
    brush->setFlow(0.4);
    brush->setOpacity(0.6);
    brush->setAngle(1.0);
    brush->setIntensity({0.2, 0.3, 0.4, 0.5});
    brush->setHardness(0.7);
    brush->setMode(MVRoundBrushModeBlend);
    auto model = readOK(R"({"scale": 2.5})");
    ASSERT_TRUE(model->applyToBrush(*brush).ok());
    EXPECT_EQ(brush->scale(), 2.5);
    EXPECT_EQ(brush->flow(), 1.0);
    EXPECT_EQ(brush->opacity(), 0.6);
    EXPECT_EQ(brush->angle(), 1.0);
    // Checks one component that is exact in float. The model had no intensity, and its null vector
    // must not be written to the brush, where it would put NaN into the colour.
    EXPECT_EQ(brush->intensity().w, 0.5f);
    EXPECT_EQ(brush->hardness(), 0.7);
    EXPECT_EQ(brush->mode(), unsigned(MVRoundBrushModeBlend));
    // The model names no spline type and no effect, so applying it must not create them either.
    EXPECT_FALSE(brush->splineFactory());
    EXPECT_FALSE(brush->scatterEffect());

    // A second model on the same brush, this time with most values present. It leaves out the
    // scale, so the 2.5 from the first model has to remain.
    auto round = readOK(R"j({"brushType": "QVBrushTypeRound", "identifier": "round-1", "mode": "QVRoundBrushModeEraseDirect",
        "hardness": 0.1, "intensity": "(1, 0, 0, 1)", "splineType": "QVBrushSplineTypeCatmullRom",
        "touchRadiusMapperType": "QVBrushTouchRadiusMapperTypeAscendingSlope", "shapeDynamicsEffect": {"sizeJitter": 0.3},
        "baseDiameter": 30, "forceConsistentScaleDuringStroke": true})j");
    ASSERT_TRUE(round->applyToBrush(*brush).ok());
    EXPECT_EQ(brush->identifier(), "round-1");
    EXPECT_EQ(brush->mode(), unsigned(MVRoundBrushModeEraseDirect));
    EXPECT_EQ(brush->hardness(), 0.1);
    EXPECT_EQ(brush->intensity().x, 1.0f);
    EXPECT_EQ(brush->intensity().y, 0.0f);
    EXPECT_EQ(brush->baseDiameter(), 30u);
    EXPECT_TRUE(brush->forceConsistentScaleDuringStroke());
    // The brush holds a factory and a mapper object, not the enumeration values, so the type is
    // recovered from the object's class or its own record and compared.
    EXPECT_EQ(QVBrushSplineType::typeOfFactory(brush->splineFactory().get()),
              QVBrushSplineType(QVBrushSplineTypeCatmullRom));
    EXPECT_EQ(QVBrushTouchRadiusMapperType::typeOfMapper(brush->touchRadiusMapper().get()),
              QVBrushTouchRadiusMapperType(QVBrushTouchRadiusMapperTypeAscendingSlope));
    ASSERT_TRUE(brush->shapeDynamicsEffect());
    EXPECT_EQ(brush->shapeDynamicsEffect()->sizeJitter(), 0.3);
    EXPECT_EQ(brush->scale(), 2.5) << "kept";
}

// The mended fault: a model with a value the brush refuses, a tip without an image, tips the brush
// cannot take, or a value of another kind of brush, is an error and leaves the brush exactly as it
// was: nothing applied before the bad value stays.
TEST_F(QVBrushModelTests, ARefusedModelLeavesTheBrushAsItWas) {
    // Starts from a brush with values unlike those in the refused models: scale 1.5 against 3,
    // blend mode Multiply against Screen, scatter count 2 against 3. A value that slipped through
    // would show.
    auto brush = build(R"({"brushType": "QVBrushTypeEffects", "tipNames": ["tipA", "tipB"], "scale": 1.5,
        "blendMode": "QVBrushBlendModeMultiply", "scatterEffect": {"count": 2}})");
    ASSERT_TRUE(brush);
    auto& effects = static_cast<QVEffectsBrush&>(*brush);
    // Snapshots for the comparisons below. The model covers the values and the tip names, but a
    // reloaded texture could carry the same name, so the textures are compared separately; the
    // random state is kept for the generator check near the end.
    const auto textures = effects.textures();
    const auto before = qv_currentModel(*brush);
    const auto stateBefore = brush->randomState();

    // A tip without an image is refused where the model is read, naming the tip; a model made in
    // code that names one is refused when it is applied.
    for (const char* text : {R"({"brushType": "QVBrushTypeEffects", "scale": 3, "tipNames": ["tipA", "missing"]})",
                             R"({"brushType": "QVBrushTypeSingleTexture", "tipName": "missing"})"}) {
        auto unread = read(text);
        ASSERT_FALSE(unread.ok()) << text;
        // The error code tells a missing image apart from a value that is out of range or of the
        // wrong kind.
        EXPECT_EQ(unread.error().code(), QVErrorCodeNotFound) << text;
        EXPECT_NE(unread.error().localizedDescription().find("no brush tip image named \"missing\""), std::string::npos)
            << unread.error().localizedDescription();
    }
    // Setters do not look for the tip images, so this model can name a missing one and reaches the
    // brush unchecked. The type also has to be set by hand, as no JSON gives it.
    auto missingTip = std::make_shared<QVEffectsBrushModel>();
    missingTip->setBrushType(QVBrushType(QVBrushTypeEffects));
    missingTip->setScale(3);
    missingTip->setTipNames(std::vector<std::string>{"tipA", "missing"});
    EXPECT_FALSE(missingTip->applyToBrush(*brush).ok());
    EXPECT_TRUE(qv_currentModel(*brush)->isEqual(*before));
    EXPECT_EQ(effects.textures(), textures);

    // Both sets name images that exist, so reading succeeds and the brush itself has to refuse:
    // "large" is 16 by 16 beside the 8 by 8 "tipA", and "grey" has a single channel.
    const char* refused[] = {
        // The scale comes before the tips and the effect: it must not stay.
        R"({"brushType": "QVBrushTypeEffects", "scale": 3, "tipNames": ["tipA", "large"]})",
        R"({"brushType": "QVBrushTypeEffects", "scale": 3, "tipNames": ["grey"]})",
    };
    for (const char* text : refused) {
        auto model = readOK(text);
        ASSERT_TRUE(model);
        pf::Status status;
        // The refusal must come as a status. An exception would leave status untouched, so it is
        // checked separately from the failure below.
        EXPECT_NO_THROW(status = model->applyToBrush(*brush)) << text;
        EXPECT_FALSE(status.ok()) << text;
        EXPECT_TRUE(qv_currentModel(*brush)->isEqual(*before)) << text;
        EXPECT_EQ(effects.textures(), textures) << text;
        // No effect may appear on the brush as a side effect of an attempt that fails.
        EXPECT_FALSE(brush->shapeDynamicsEffect()) << text;
        EXPECT_EQ(brush->scatterEffect()->count(), 2u) << text;
    }
    // A model made in code is checked only when it is applied: a refused colour dynamics, which
    // comes after every other step, leaves the scale, the blend mode and the other effects.
    auto lateFault = std::make_shared<QVEffectsBrushModel>();
    // Valid values are put in front of the bad one on purpose: scale, blend mode, shape dynamics
    // and scatter would all be accepted, so each of them would stay on the brush if the steps were
    // not undone or checked beforehand.
    lateFault->setBrushType(QVBrushType(QVBrushTypeEffects));
    lateFault->setScale(3);
    lateFault->setBlendMode(QVBrushBlendMode(QVBrushBlendModeScreen));
    auto shape = std::make_shared<QVBrushShapeDynamicsEffectModel>();
    shape->setSizeJitter(0.5);
    lateFault->setShapeDynamicsEffect(shape);
    auto scatter = std::make_shared<QVBrushScatterEffectModel>();
    scatter->setCount(3);
    lateFault->setScatterEffect(scatter);
    auto color = std::make_shared<QVBrushColorDynamicsEffectModel>();
    // A green of 2 is outside the range. As JSON, "(0, 2, 0, 1)" is refused by the reader, but the
    // setter takes it, so the fault comes to light on applying.
    color->setSecondaryColor({0, 2, 0, 1});
    lateFault->setColorDynamicsEffect(color);
    EXPECT_FALSE(lateFault->applyToBrush(*brush).ok());
    EXPECT_TRUE(qv_currentModel(*brush)->isEqual(*before));
    EXPECT_FALSE(brush->shapeDynamicsEffect());
    EXPECT_FALSE(brush->colorDynamicsEffect());
    EXPECT_EQ(brush->scatterEffect()->count(), 2u);
    // The model would have brought Screen. Multiply shows that the blend mode from the first build
    // is still in place.
    EXPECT_EQ(effects.blendMode(), QVBrushBlendMode(QVBrushBlendModeMultiply));

    // Values of another kind of brush, applied through a plain model made in code.
    auto round = std::make_shared<QVRoundBrushModel>();
    round->setScale(3);
    round->setHardness(0.5);
    EXPECT_FALSE(round->applyToBrush(*brush).ok());
    EXPECT_EQ(brush->scale(), 1.5);
    auto intensity = std::make_shared<QVBrushModel>();
    intensity->setScale(3);
    // One NaN among numbers. If a single NaN were taken as the mark for an absent intensity, the
    // model would be accepted without it and the scale would change to 3.
    intensity->setIntensity({1, std::nanf(""), 1, 1});
    EXPECT_FALSE(intensity->applyToBrush(*brush).ok()) << "some NaN components are no null vector";
    EXPECT_EQ(brush->scale(), 1.5);
    // The refused attempts must not have drawn from the brush's generator either, or a stroke
    // after a failed model would differ from one without it.
    EXPECT_EQ(*brush->randomState()->stateForKeyPath("random"), *stateBefore->stateForKeyPath("random"));

    // Building a brush from a refused model is an error, not a half-made brush.
    auto missing = std::make_shared<QVSingleTextureBrushModel>();
    missing->setBrushType(QVBrushType(QVBrushTypeSingleTexture));
    missing->setTipName(std::string("missing"));
    pf::Result<std::shared_ptr<MVBrush>> made = pf::Error();
    EXPECT_NO_THROW(made = qv_brushWithRandom(MVRandom::randomWithSeed(1), missing));
    ASSERT_FALSE(made.ok());
    EXPECT_NE(made.error().localizedDescription().find("missing"), std::string::npos)
        << made.error().localizedDescription();
}

// ---------------------------------------------------------------------------------------------
// Brushes from models, and models from brushes

TEST_F(QVBrushModelTests, BrushesKeepACopyOfTheirModel) {
    auto model = readOK(R"({"brushType": "QVBrushTypeEdgeAvoiding", "sigma": 0.2, "scale": 0.75})");
    auto brush = qv_brushWithRandom(MVRandom::randomWithSeed(4), model);
    ASSERT_TRUE(brush.ok());
    // The concrete brush class follows from the model's type. The check also makes the static_cast
    // on the next line valid.
    EXPECT_EQ(&(*brush)->objectClass(), &MVEdgeAvoidingBrush::staticClass());
    EXPECT_EQ(static_cast<MVEdgeAvoidingBrush&>(**brush).sigma(), 0.2);
    auto initial = qv_initialModel(**brush);
    ASSERT_TRUE(initial);
    // A different object with equal values. The brush has to be independent of the model it was
    // made from, because the caller can go on changing that one.
    EXPECT_NE(initial, model);
    EXPECT_TRUE(initial->isEqual(*model));
    // Changes the caller's model to 0.9 after the brush was made. The brush's copy must still say
    // 0.2, otherwise a later replay would use values the stroke was not painted with.
    static_cast<QVEdgeAvoidingBrushModel&>(*model).setSigma(0.9);
    EXPECT_EQ(static_cast<QVEdgeAvoidingBrushModel&>(*initial).sigma(), 0.2);
    // A brush made directly by the engine was never given a model, so there is none to return and
    // the result is null.
    EXPECT_FALSE(qv_initialModel(*MVBrush::make<MVRoundBrush>(MVRandom::randomWithSeed(1))));

    // Generators: the one given, and new ones from the injector for the brush and its effects.
    auto scattering = readOK(R"({"brushType": "QVBrushTypeRound", "scatterEffect": {"count": 2}})");
    // No generator is passed here, so each brush must get a new one, and so must its scatter
    // effect. Shared generators would make strokes of one brush change the outcome of the other.
    auto first = qv_brushFromModel(scattering), second = qv_brushFromModel(scattering);
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_NE((*first)->random(), (*second)->random());
    EXPECT_NE((*first)->scatterEffect()->random(), (*second)->scatterEffect()->random());

    // Null is treated differently by argument: a null generator is a programming error and throws,
    // while a null model, checked at the end of this test, comes back as an error result.
    EXPECT_THROW((void)qv_brushWithRandom(nullptr, scattering), MVInvalidArgumentException);
    // A model without a type cannot make a brush: an error in words, as for a model from a recording.
    auto untyped = qv_brushWithRandom(MVRandom::randomWithSeed(1), readOK(R"({"scale": 1})"));
    ASSERT_FALSE(untyped.ok());
    EXPECT_NE(untyped.error().localizedDescription().find("which kind of brush"), std::string::npos);
    EXPECT_FALSE(qv_brushWithRandom(MVRandom::randomWithSeed(1), nullptr).ok());
}

// Read back, a brush gives its model's eraser flag and base colour, every mapped value from the
// brush itself (its defaults where the model said nothing) and its effects' secondary colour.
TEST_F(QVBrushModelTests, AModelReadFromABrushDescribesItsPresentState) {
    // Uses values that a brush alone cannot give back, such as the eraser flag and the base colour
    // source. They have to come from the copy of the model that the brush keeps.
    auto brush = build(R"j({"brushType": "QVBrushTypeRound", "isEraser": true, "mode": "QVRoundBrushModeEraseDirect",
        "colorDynamicsEffect": {"hueJitter": 0.25, "secondaryColor": "(1, 0, 0, 1)",
        "baseColor": "QVBrushColorDynamicsEffectBaseColorFromCurrentTexture"}, "identifier": "eraser"})j");
    ASSERT_TRUE(brush);
    auto current = qv_currentModel(*brush);
    auto* round = dynamic_cast<QVRoundBrushModel*>(current.get());
    ASSERT_TRUE(round);
    EXPECT_EQ(round->brushType(), QVBrushType(QVBrushTypeRound));
    EXPECT_TRUE(round->isEraser());
    EXPECT_EQ(round->mode(), QVRoundBrushMode(QVRoundBrushModeEraseDirect));
    EXPECT_EQ(round->identifier(), "eraser");
    // The model text had no hardness, so the brush's own value is expected. It is fetched by key
    // because the variable has the base brush type, which is enough for comparing without a cast.
    EXPECT_EQ(round->hardness(), brush->valueForKey("hardness")->doubleValue());
    EXPECT_EQ(round->scale(), 1.0);
    EXPECT_EQ(round->spacing(), brush->spacing());
    // The brush stores a whole number and the model a floating one, hence the cast to compare them
    // as the same type.
    EXPECT_EQ(round->baseDiameter(), static_cast<double>(brush->baseDiameter()));
    EXPECT_EQ(round->randomAnglePerStroke(), false);
    EXPECT_EQ(round->intensity().x, brush->intensity().x);
    ASSERT_TRUE(round->colorDynamicsEffect());
    EXPECT_EQ(round->colorDynamicsEffect()->hueJitter(), 0.25);
    EXPECT_EQ(round->colorDynamicsEffect()->baseColor(),
              QVBrushColorDynamicsEffectBaseColor(QVBrushColorDynamicsEffectBaseColorFromCurrentTexture));
    EXPECT_EQ(round->colorDynamicsEffect()->secondaryColor(), (MVVector4{1, 0, 0, 1}));
    EXPECT_FALSE(round->scatterEffect());

    // Applied to a new brush, the read model gives the same model back.
    auto copy = qv_brushWithRandom(MVRandom::randomWithSeed(3), current);
    ASSERT_TRUE(copy.ok()) << copy.error().debugDescription();
    EXPECT_TRUE(qv_currentModel(**copy)->isEqual(*current));

    // Without a model behind it, a brush is no eraser; every kind reads back its own values.
    auto bristle = MVBrush::make<MVBristleBrush>(MVRandom::randomWithSeed(1));
    bristle->setShape(MVBristleBrushShapeFlatPoint);
    bristle->setBristles(9);
    // This local name hides the read() helper for the rest of the test, so further models are
    // obtained through build and qv_currentModel.
    auto read = qv_currentModel(*bristle);
    auto* b = dynamic_cast<QVBristleBrushModel*>(read.get());
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->isEraser());
    EXPECT_EQ(b->shape(), QVBristleBrushShape(QVBristleBrushShapeFlatPoint));
    EXPECT_EQ(b->bristles(), 9.0);
    EXPECT_FALSE(b->identifier());

    auto fading = build(R"({"brushType": "QVBrushTypeFading", "tipNames": ["tipC"], "fadeStart": 3,
        "fadeDuration": 5, "targetFlow": 0.25, "premultipliedAlpha": true})");
    // The shared pointer is kept in a variable because the raw pointer from the cast does not own
    // the model. Cast straight from the temporary, it would dangle on the next line.
    const auto fadingModel = qv_currentModel(*fading);
    auto* f = dynamic_cast<QVFadingBrushModel*>(fadingModel.get());
    ASSERT_TRUE(f);
    EXPECT_EQ(f->tipNames(), std::vector<std::string>{"tipC"});
    EXPECT_EQ(f->fadeStart(), 3.0);
    EXPECT_EQ(f->fadeDuration(), 5.0);
    EXPECT_EQ(f->targetFlow(), 0.25);
    EXPECT_EQ(f->premultipliedAlpha(), true);

    auto effects = build(R"({"brushType": "QVBrushTypeEffects", "tipNames": ["tipA"], "blendMode": "QVBrushBlendModeOverlay"})");
    const auto effectsModel = qv_currentModel(*effects);
    auto* e = dynamic_cast<QVEffectsBrushModel*>(effectsModel.get());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->blendMode(), QVBrushBlendMode(QVBrushBlendModeOverlay));
}

// Tips come from the injector's image loader: reading a model asks for each named tip once to check
// that it is there; applying it, a multi-texture model loads them only when its names differ from
// the brush's (order counts), a single-texture model on every application, a model without names
// never.
TEST_F(QVBrushModelTests, TipsAreLoadedWhenTheNamesAsk) {
    // The count for "tipA" starts at zero here, as each test has a loader of its own. The numbers
    // below build on each other, so adding a read or an application in between shifts all that
    // follow.
    auto multi = build(R"({"brushType": "QVBrushTypeMultiTexture", "tipNames": ["tipA", "tipB"]})");
    ASSERT_TRUE(multi);
    auto& m = static_cast<MVMultiTextureBrush&>(*multi);
    EXPECT_EQ(m.textures().size(), 2u);
    EXPECT_EQ(m.tipNames(), (std::vector<std::string>{"tipA", "tipB"}));
    // Checked when read and when the brush keeps its copy of the model, loaded when applied.
    EXPECT_EQ(loader->requests["tipA"], 3);
    const auto textures = m.textures();
    auto same = readOK(R"({"brushType": "QVBrushTypeMultiTexture", "tipNames": ["tipA", "tipB"]})");
    // Reading alone adds one request, the check that the image is there: 3 becomes 4. Applying the
    // model then adds none, because the names equal those the brush already has.
    EXPECT_EQ(loader->requests["tipA"], 4);
    ASSERT_TRUE(same->applyToBrush(m).ok());
    EXPECT_EQ(loader->requests["tipA"], 4);
    EXPECT_EQ(m.textures(), textures);
    // A model without names says nothing about tips, so the brush keeps both names and the same
    // textures while its scale changes.
    ASSERT_TRUE(readOK(R"({"brushType": "QVBrushTypeMultiTexture", "scale": 2})")->applyToBrush(m).ok());
    EXPECT_EQ(m.textures(), textures);
    EXPECT_EQ(m.tipNames().size(), 2u);
    auto reordered = readOK(R"({"brushType": "QVBrushTypeMultiTexture", "tipNames": ["tipB", "tipA"]})");
    // The read check again: 4 becomes 5. On applying, the same two names in another order count as
    // a change, so the tips are loaded anew and the count reaches 6.
    EXPECT_EQ(loader->requests["tipA"], 5);
    ASSERT_TRUE(reordered->applyToBrush(m).ok());
    EXPECT_EQ(loader->requests["tipA"], 6);
    EXPECT_EQ(m.tipNames(), (std::vector<std::string>{"tipB", "tipA"}));
    EXPECT_NE(m.textures(), textures);

    auto single = build(R"({"brushType": "QVBrushTypeSingleTexture", "tipName": "tipD"})");
    ASSERT_TRUE(single);
    EXPECT_EQ(static_cast<MVSingleTextureBrush&>(*single).tipName(), "tipD");
    // Three requests as for the multi-texture brush: one on reading, one for the copy the brush
    // keeps, one on applying.
    EXPECT_EQ(loader->requests["tipD"], 3);
    // Applies the brush's own model once more. Nothing is read from JSON, so the one further
    // request is the load itself, made although the name is the same.
    ASSERT_TRUE(qv_initialModel(*single)->applyToBrush(*single).ok());
    EXPECT_EQ(loader->requests["tipD"], 4);
    // The tip holds the image's pixels.
    EXPECT_EQ(single->texture()->size(), cv::Size2d(8, 8));
    // The loader seeds its noise with the fourth letter of the name, so seed 'D' gives the pixels
    // of "tipD". A difference of 0 means that neither the channel order nor the premultiplied
    // alpha was altered on the way into the texture.
    EXPECT_EQ(qvbrushtest::maximalDifference(single->texture()->image(),
                                             qvbrushtest::premultipliedNoise({8, 8}, 'D', true)),
              0);
}

// Exact replay: for every type, a brush built from the same model and moved to the random state
// taken before the live stroke paints the same pixels; without that state the pixels differ.
TEST_F(QVBrushModelTests, TheSameModelAndRandomStatePaintTheSamePixelsForEveryType) {
    // Shared by all types and chosen to draw random numbers in several places: scatter, count,
    // size, angle and roundness, and one angle per stroke. Without them a stroke could look the
    // same for any seed, and the comparison would prove nothing.
    const std::string effects = R"j("scatterEffect": {"scatter": 1.5, "count": 3, "countJitter": 0.5},
        "shapeDynamicsEffect": {"sizeJitter": 0.6, "angleJitter": 0.5, "roundnessJitter": 0.4}, "baseDiameter": 16,
        "randomAnglePerStroke": true, "intensity": "(0.9, 0.8, 0.3, 1)")j";
    // What each type needs on top of the shared values. Entries begin with a comma because they
    // are appended to that text; types without extra values have an empty entry.
    const std::map<std::string, std::string> own = {
        {"QVBrushTypeSimple", ""},
        {"QVBrushTypeRound", R"j(, "hardness": 0.4)j"},
        {"QVBrushTypeEdgeAvoiding", R"j(, "sigma": 0.3, "scale": 1)j"},
        {"QVBrushTypeSingleTexture", R"j(, "tipName": "tipA")j"},
        {"QVBrushTypeMultiTexture", R"j(, "tipNames": ["tipA", "tipB", "tipC"])j"},
        {"QVBrushTypeBristle", R"j(, "bristles": 8, "thickness": 1.5, "shape": "QVBristleBrushShapeRoundFan")j"},
        {"QVBrushTypeEffects", R"j(, "tipNames": ["tipA", "tipB"], "blendMode": "QVBrushBlendModeOverlay")j"},
        {"QVBrushTypeHistory", ""},
        {"QVBrushTypeResizing", ""},
        {"QVBrushTypeFading", R"j(, "tipNames": ["tipB", "tipC"], "fadeStart": 2, "fadeDuration": 6, "targetFlow": 0.1)j"},
        {"QVBrushTypeStitches", R"j(, "stitchLength": 3, "stitchSpacing": 2)j"},
    };
    // Fails as soon as a brush type is added without an entry here, so that a new type cannot go
    // without a replay check.
    ASSERT_EQ(own.size(), QVBrushType::fields().size());
    for (const auto& [type, values] : own) {
        SCOPED_TRACE(type);
        auto model = readOK("{\"brushType\": \"" + type + "\", " + effects + values + "}");
        ASSERT_TRUE(model);
        auto live = qv_brushWithRandom(MVRandom::randomWithSeed(21), model);
        ASSERT_TRUE(live.ok()) << live.error().debugDescription();
        // Taken before painting, because the stroke advances the generators. A state taken
        // afterwards would describe the start of the next stroke.
        const auto state = (*live)->randomState();
        const cv::Mat painted = brushmodeltest::paintStroke(**live);
        // Guards the comparisons below: two strokes that paint nothing would be equal too.
        EXPECT_GT(qvbrushtest::maximalDifference(painted, brushmodeltest::backdrop()), 0) << "the stroke paints";

        // Built as a replay would be, from the live brush's kept model, but with seed 99 in place
        // of 21, so that equal pixels later cannot come from equal seeds.
        auto replay = qv_brushWithRandom(MVRandom::randomWithSeed(99), qv_initialModel(**live));
        ASSERT_TRUE(replay.ok());
        // A first stroke without the saved state must differ, which shows that the randomness
        // reaches the pixels. It also moves the replay brush's generators on, so the state set
        // next has to replace them fully.
        const cv::Mat other = brushmodeltest::paintStroke(**replay);
        EXPECT_GT(qvbrushtest::maximalDifference(painted, other), 0) << "other generators paint otherwise";
        // The state covers the brush's generator and those of its effects. If one of them were
        // left out, scatter or shape would still follow seed 99 and the pixels would not match.
        ASSERT_TRUE((*replay)->setRandomState(*state).ok());
        // The second stroke of the same brush must equal the live one in every pixel, without
        // tolerance. Anything left over from its first stroke would show up here as a difference.
        EXPECT_EQ(qvbrushtest::maximalDifference(painted, brushmodeltest::paintStroke(**replay)), 0);
    }
}
