/*
 * Checks how vector object models are written to JSON, read back, compared and applied to objects.
 * The usual path takes an object's model(), writes it, reads it into a new model and applies the
 * parts to a fresh object, which must then give an equal model. Other tests feed in damaged or
 * partial JSON and check that reading or applying fails with an error and leaves the object as it
 * was. Numbers and vectors that were never set behave differently, and several tests pin that
 * down. Classes are registered before each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MVKit/MVException.h"
#include "app/foundation/localization/QVError.h"
#include "platform/foundation/Json.h"
#include "platform/runtime/JsonModelAdapter.h"
#include "tests/app/vg/QVVGTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace vgtest;

namespace {

class QVVGObjectModelsTest : public ::testing::Test {
protected:
    void SetUp() override { QVVGRegisterClasses(); }

    // Can be used inside an expression. A fatal ASSERT is not possible in a function that returns
    // a value, so bad JSON is recorded as a failure and an empty value is handed on.
    static pf::Value parse(const std::string& text) {
        auto json = pf::Json::parse(text);
        EXPECT_TRUE(json.ok()) << text;
        return json.ok() ? json.value() : pf::Value();
    }

    // The rectangle starts at (100, 100) and is 200 wide and high, so the corners run to (300,
    // 300) as in the JSON text below. Only the quad and the fill are set; the other properties
    // keep the object's defaults, such as shadow offsets of 10 and an opacity of 1, which later
    // tests count on.
    static std::shared_ptr<StrokeOpacityObject> placedDecal() {
        auto object = mutableShapeObject(frontLayerWithShape(
            shapeWithPath(polygonPath({{0, 0}, {1, 0}, {1, 1}}), pf::Color::rgba(1, 1, 1))));
        object->setQuad(MVQuad::quadFromRect(pf::Rect::make(100, 100, 200, 200)));
        object->setFillColor(MVVector3{1, 0, 0});
        return object;
    }
};

// A mutable decal placed as a square of 200 pixels with a red fill, as the saved form writes it.
const char* const kMutableDecalJSON = R"js({
  "importModel": {"identifier": "decal", "type": "QVVGObjectTypeMutableShape"},
  "propertiesModel": {"shadowOffsetX": 10, "shadowOffsetY": 10, "shadowBlurRadius": 5,
    "shadowColor": "(0, 0, 0)", "shadowOpacity": 0, "fillColor": "(1, 0, 0)", "strokeColor": "(0, 0, 0)",
    "strokeWidth": 0, "blendMode": "QVVGObjectBlendModeNormal", "opacity": 1, "strokeOpacity": 1},
  "spatialModel": {"v0": "(100, 100)", "v1": "(300, 100)", "v2": "(300, 300)", "v3": "(100, 300)"}
})js";

}  // namespace

TEST_F(QVVGObjectModelsTest, AnObjectSavesTheDocumentedFormAndComesBackEqual) {
    auto object = placedDecal();
    auto model = object->model();
    auto written = model->JSONValue();
    ASSERT_TRUE(written.ok()) << written.error().debugDescription();
    // Compares parsed values rather than text, so spacing and line breaks in the sample do not
    // matter.
    EXPECT_EQ(written.value(), parse(kMutableDecalJSON));

    // Python's reader takes the text as JSON and sees the same values.
    auto text = pf::Json::write(written.value());
    ASSERT_TRUE(text.ok());
    // The process number in the name keeps test runs going on at the same time from overwriting
    // each other's file.
    const auto path = std::filesystem::temp_directory_path() / ("qv-vg-model-" + std::to_string(::getpid()) + ".json");
    std::ofstream(path) << text.value();
    // A failed Python assert ends the process with a nonzero status, which is what the check on
    // the command sees. The last assert makes sure that the properties do not repeat the kind,
    // which the import model already holds.
    const std::string command =
        "python3 -c \"import json,sys; m=json.load(open(sys.argv[1])); "
        "assert m['importModel']['type']=='QVVGObjectTypeMutableShape'; "
        "assert m['propertiesModel']['fillColor']=='(1, 0, 0)'; "
        "assert m['spatialModel']['v2']=='(300, 300)'; assert 'vgObjectType' not in m['propertiesModel']\" " +
        path.string();
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::filesystem::remove(path);

    auto read = QVVGObjectModel::modelFromJSON(written.value());
    ASSERT_TRUE(read.ok()) << read.error().debugDescription();
    EXPECT_TRUE(read.value()->isEqual(*model)) << read.value()->description() << "\n" << model->description();
    EXPECT_STREQ(read.value()->importModel()->objectClass().name().c_str(), "QVVGShapeImportModel");
    // The written properties name no kind, yet they come back as the shape class, so the reader
    // has to take the kind from the import model beside them.
    EXPECT_STREQ(read.value()->propertiesModel()->objectClass().name().c_str(), "QVVGShapePropertiesModel");

    // Applied to a fresh object of the kind, the model gives the same model back.
    auto fresh = mutableShapeObject(frontLayerWithShape(shapeWithPath(polygonPath({{0, 0}, {1, 0}, {1, 1}}),
                                                                      pf::Color::rgba(1, 1, 1))));
    // The import model is part of what model() returns, so the fresh object needs it as well as
    // the properties and the corners before the two models can be equal.
    fresh->setImportModel(read.value()->importModel());
    ASSERT_TRUE(read.value()->propertiesModel()->applyToVGObject(*fresh).ok());
    ASSERT_TRUE(read.value()->spatialModel()->applyToVGObject(*fresh).ok());
    EXPECT_TRUE(fresh->model()->isEqual(*model));
}

TEST_F(QVVGObjectModelsTest, ATextImportModelComesBackAsItselfWithItsCharacters) {
    auto importModel = std::make_shared<QVVGTextImportModel>("Arial", "Two\nlines", 0.25, 0.5, 2);
    QVVGObjectModel model(importModel, nullptr, nullptr);
    auto written = model.JSONValue();
    ASSERT_TRUE(written.ok());
    // Both readers: the whole-model one and the runtime's own, which reads the declared class.
    auto viaModel = QVVGObjectModel::modelFromJSON(written.value());
    auto viaAdapter = pf::JsonModelAdapter::modelFromJson<QVVGObjectModel>(written.value());
    // Holds pointers to both results, so that each reader goes through exactly the same checks
    // without being copied.
    for (const auto* read : {&viaModel, &viaAdapter}) {
        ASSERT_TRUE(read->ok()) << read->error().debugDescription();
        auto text = std::dynamic_pointer_cast<QVVGTextImportModel>(read->value()->importModel());
        ASSERT_TRUE(text);
        EXPECT_EQ(text->text(), std::optional<std::string>("Two\nlines"));
        // 0.25, like the 0.5 beside it, is exact in binary, so plain equality is enough after the
        // trip through text.
        EXPECT_EQ(text->defaultCharacterSpacing(), 0.25);
        EXPECT_EQ(text->defaultTextAlignment(), 2);
        EXPECT_TRUE(read->value()->isEqual(model));
    }
}

TEST_F(QVVGObjectModelsTest, TextImportModelsReadWithDefaultsAndAlwaysOfTheTextKind) {
    auto read = pf::JsonModelAdapter::modelFromJson<QVVGTextImportModel>(parse(R"js({"identifier": "Arial"})js"));
    ASSERT_TRUE(read.ok()) << read.error().debugDescription();
    // The JSON gives no type at all; the class alone settles the kind.
    EXPECT_EQ(read.value()->type().value(), QVVGObjectTypeText);
    EXPECT_EQ(read.value()->defaultTextAlignment(), 1);
    EXPECT_EQ(read.value()->defaultLineSpacing(), 0);
    // An absent text is an empty optional, which is not the same as a text of no characters: that
    // one would count as present.
    EXPECT_FALSE(read.value()->text());
    // Code that builds a model directly gets an exception for a missing font or a wrong kind.
    // Stored models with the same troubles are refused with an error value instead.
    EXPECT_THROW(QVVGTextImportModel("No Such Font Family Qv", std::nullopt), MVInvalidArgumentException);
    EXPECT_THROW(QVVGShapeImportModel("decal", QVVGObjectType(QVVGObjectTypeText)), MVInvalidArgumentException);

    // Equality by class and fields.
    QVVGShapeImportModel a("decal", QVVGObjectType(QVVGObjectTypeShape));
    QVVGShapeImportModel b("decal", QVVGObjectType(QVVGObjectTypeShape));
    QVVGShapeImportModel mutableOne("decal", QVVGObjectType(QVVGObjectTypeMutableShape));
    EXPECT_TRUE(a.isEqual(b));
    // The identifier and class are alike and only the kind differs, so the kind must take part in
    // equality.
    EXPECT_FALSE(a.isEqual(mutableOne));
}

// Stored models are outside data: what no object can be made of is an error of the application's
// domain, never an assertion.
TEST_F(QVVGObjectModelsTest, DamagedStoredModelsAreRefusedWithErrors) {
    struct Case {
        const char* name;
        const char* json;
    };
    // Each case spoils one thing, so a failure points to one rule. The decals called "d" have
    // valid import models and go wrong only in their properties.
    const std::vector<Case> cases = {
        {"unknown kind", R"js({"importModel": {"identifier": "decal", "type": "QVVGObjectTypeBalloon"}})js"},
        {"no kind", R"js({"importModel": {"identifier": "decal"}})js"},
        {"no identifier", R"js({"importModel": {"type": "QVVGObjectTypeShape"}})js"},
        {"no import model", R"js({"propertiesModel": {"opacity": 1}})js"},
        {"missing font", R"js({"importModel": {"identifier": "No Such Font Family Qv", "type": "QVVGObjectTypeText"}})js"},
        {"bad alignment",
         R"js({"importModel": {"identifier": "Arial", "type": "QVVGObjectTypeText", "defaultTextAlignment": 7}})js"},
        {"unknown blend mode", R"js({"importModel": {"identifier": "d", "type": "QVVGObjectTypeShape"},
                                   "propertiesModel": {"blendMode": "QVVGObjectBlendModeSparkle"}})js"},
        {"unknown properties kind", R"js({"importModel": {"identifier": "d", "type": "QVVGObjectTypeShape"},
                                        "propertiesModel": {"vgObjectType": "QVVGObjectTypeBalloon"}})js"},
        {"not an object", R"([1, 2])"},
    };
    for (const auto& c : cases) {
        auto read = QVVGObjectModel::modelFromJSON(parse(c.json));
        ASSERT_FALSE(read.ok()) << c.name;
        EXPECT_EQ(read.error().domain(), QVErrorDomain) << c.name;
        EXPECT_EQ(read.error().code(), 1) << c.name;
    }

    // Corners that make no quad, or one that cannot hold an object (folded into a bow tie,
    // absurdly large, next to nothing), and values out of the object's ranges, are refused when
    // applied.
    auto object = placedDecal();
    // Keeps the pointer, so the comparison in the loop shows that a refused placement leaves the
    // same quad object in place, not just equal corners.
    const auto quadBefore = object->quad();
    // The first set has two corners in one spot. The third goes round the other way: its first two
    // edges, (0, 10) and (10, 0), have a cross product of -100, where a square in the usual order
    // gives +100. In the fourth, the edge from v1 to v2 crosses the one from v3 to v0 at (50, 50).
    for (const char* corners :
         {R"js({"v0": "(0, 0)", "v1": "(0, 0)", "v2": "(5, 5)", "v3": "(0, 5)"})js",
          R"js({"v0": "not set", "v1": "not set", "v2": "not set", "v3": "not set"})js",
          R"js({"v0": "(0, 0)", "v1": "(0, 10)", "v2": "(10, 10)", "v3": "(10, 0)"})js",
          R"js({"v0": "(0, 0)", "v1": "(100, 0)", "v2": "(0, 100)", "v3": "(100, 100)"})js",
          R"js({"v0": "(0, 0)", "v1": "(1e+15, 0)", "v2": "(1e+15, 1e+15)", "v3": "(0, 1e+15)"})js",
          R"js({"v0": "(0, 0)", "v1": "(0.001, 0)", "v2": "(0.001, 0.001)", "v3": "(0, 0.001)"})js"}) {
        auto quadModel = pf::JsonModelAdapter::modelFromJson<QVQuadModel>(parse(corners));
        // All of these corners must read without error. They are judged only when applied, since a
        // model may hold values that no object accepts.
        ASSERT_TRUE(quadModel.ok()) << corners;
        auto status = quadModel.value()->applyToVGObject(*object);
        EXPECT_FALSE(status.ok()) << corners;
        EXPECT_EQ(object->quad(), quadBefore);
    }
    // Only shadowOffsetX, at 99, is out of range. Applying is all or nothing: the valid 3 and 0.5
    // must not reach the object either, so it still shows offsets of 10 and an opacity of 1.
    auto properties = pf::JsonModelAdapter::modelFromJson<QVVGObjectPropertiesModel>(
        parse(R"js({"shadowOffsetY": 3, "opacity": 0.5, "shadowOffsetX": 99})js"));
    ASSERT_TRUE(properties.ok());
    auto status = properties.value()->applyToVGObject(*object);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().code(), 1);
    EXPECT_EQ(object->shadowOffsetX(), 10);
    EXPECT_EQ(object->shadowOffsetY(), 10);
    EXPECT_EQ(object->opacity(), 1);
}

TEST_F(QVVGObjectModelsTest, VectorsReadOnlyFromTheirExactTextForm) {
    struct Case {
        const char* text;
        MVVector3 expected;
        // Marks a vector that must read as never set, which is held as NaN in each component. NaN
        // is not equal to itself, so such a case needs its own check instead of a comparison with
        // expected.
        bool null;
    };
    // A vector with a part missing or a character too many is not read in part: "(1, 0.5)" gives
    // (0, 0, 0), not (1, 0.5, 0). The read as a whole still succeeds, so a malformed colour turns
    // black rather than raising an error.
    const std::vector<Case> cases = {
        {"(1, 0.5, 0)", {1, 0.5f, 0}, false},
        {"(1, 0.5)", {0, 0, 0}, false},
        {"(1, 0.5, 0)x", {0, 0, 0}, false},
        {"not set", {}, true},
    };
    for (const auto& c : cases) {
        pf::Dictionary json;
        json.set(pf::Value(std::string("fillColor")), pf::Value(std::string(c.text)));
        auto read = pf::JsonModelAdapter::modelFromJson<QVVGObjectPropertiesModel>(pf::Value(json));
        ASSERT_TRUE(read.ok()) << c.text;
        const MVVector3 colour = read.value()->fillColor();
        if (c.null)
            EXPECT_TRUE(std::isnan(colour.x) && std::isnan(colour.y) && std::isnan(colour.z)) << c.text;
        else
            EXPECT_EQ(colour, c.expected) << c.text;
    }
    // A fresh properties model writes its colours as never set, and reads them back so.
    QVVGObjectPropertiesModel fresh;
    auto written = pf::JsonModelAdapter::jsonFromModel(fresh);
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(written.value()["strokeColor"], pf::Value(std::string("not set")));
    auto back = pf::JsonModelAdapter::modelFromJson<QVVGObjectPropertiesModel>(written.value());
    ASSERT_TRUE(back.ok());
    // Equality has to treat two never-set vectors as the same. A plain comparison of their NaN
    // components would call every fresh model different from its own copy.
    EXPECT_TRUE(back.value()->isEqual(fresh));
}

TEST_F(QVVGObjectModelsTest, TheKindNamedInAPropertiesModelChoosesItsClass) {
    struct Case {
        const char* kind;
        const char* className;
    };
    // Reads through the base class with nothing but the kind in the JSON. The plain shape stays
    // with the base class, while the mutable shape and the text each get a class of their own.
    for (const auto& c : std::vector<Case>{{"QVVGObjectTypeShape", "QVVGObjectPropertiesModel"},
                                           {"QVVGObjectTypeMutableShape", "QVVGShapePropertiesModel"},
                                           {"QVVGObjectTypeText", "QVVGTextPropertiesModel"}}) {
        pf::Dictionary json;
        json.set(pf::Value(std::string("vgObjectType")), pf::Value(std::string(c.kind)));
        auto read = pf::JsonModelAdapter::modelFromJson<QVVGObjectPropertiesModel>(pf::Value(json));
        ASSERT_TRUE(read.ok()) << c.kind;
        EXPECT_EQ(read.value()->objectClass().name(), c.className);
    }
    // The class table answers differently from the reader for the plain shape:
    // QVVGShapePropertiesModel here, the base class above. The two cannot stand in for each other.
    EXPECT_EQ(&QVVGObjectTypeClassOfVGObjectPropertiesModel(QVVGObjectType(QVVGObjectTypeShape)),
              &QVVGShapePropertiesModel::staticClass());
}

TEST_F(QVVGObjectModelsTest, ApplyingSkipsVectorsNeverSetButNotNumbers) {
    auto object = placedDecal();
    object->setShadowOpacity(0.5);
    // Only the stroke width is set. Colours never set are skipped, so the red fill stays, but
    // numbers have no such mark: they are 0 and get applied, taking the shadow opacity from 0.5 to
    // 0 and both opacities from 1 to 0. Fill in every number before applying a model, or the
    // object fades out.
    QVVGShapePropertiesModel model;
    model.setStrokeWidth(2);
    ASSERT_TRUE(model.applyToVGObject(*object).ok());
    EXPECT_EQ(object->fillColor(), (MVVector3{1, 0, 0}));
    EXPECT_EQ(object->strokeWidth(), 2);
    EXPECT_EQ(object->shadowOpacity(), 0);
    EXPECT_EQ(object->opacity(), 0);
    EXPECT_EQ(object->strokeOpacity(), 0);
}

namespace {
// A quad subclass with a setting of its own, as the transformable quad has.
class TaggedQuad : public MVQuad {
public:
    using MVQuad::MVQuad;
    // Starts at 0, so a quad built anew instead of carried over is easy to tell from one whose tag
    // was set.
    int tag = 0;
    // Builds the copy as this subclass and carries the tag across. A copy made from the corners
    // alone would start again with a tag of 0.
    std::shared_ptr<MVQuad> copy() const override {
        auto q = std::make_shared<TaggedQuad>(corners());
        q->tag = tag;
        return q;
    }
};
}  // namespace

TEST_F(QVVGObjectModelsTest, PlacingKeepsTheQuadsClassAndModificationModelsApplyBoth) {
    auto object = placedDecal();
    auto tagged = std::make_shared<TaggedQuad>(object->quad()->corners());
    tagged->tag = 7;
    object->setQuad(tagged);
    QVQuadModel corners(MVQuadCorners{pf::Point{0, 0}, pf::Point{50, 0}, pf::Point{50, 20}, pf::Point{0, 20}});
    // Placing gives the object new corners but must keep what else its quad carries: the class and
    // the tag of 7. The third corner, v2, moves from (300, 300) to (50, 20).
    ASSERT_TRUE(corners.applyToVGObject(*object).ok());
    auto placed = std::dynamic_pointer_cast<TaggedQuad>(object->quad());
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->tag, 7);
    EXPECT_EQ(placed->v2(), (pf::Point{50, 20}));

    auto source = placedDecal();
    source->setShadowOpacity(0.75);
    // Takes the source's properties and its quad together. The opacity of 0.75 differs from the
    // default of 0, so it can reach the target only through this model.
    auto modification = QVVGObjectModificationModel::modelFromVGObject(*source);
    // A fresh object with neither the quad nor the red fill of the source, so the equalities below
    // hold only if both halves were applied.
    auto target = mutableShapeObject(frontLayerWithShape(shapeWithPath(polygonPath({{0, 0}, {1, 0}, {1, 1}}),
                                                                       pf::Color::rgba(1, 1, 1))));
    ASSERT_TRUE(modification->applyToVGObject(*target).ok());
    EXPECT_EQ(target->shadowOpacity(), 0.75);
    EXPECT_TRUE(target->quad()->isEqual(*source->quad()));
    EXPECT_TRUE(target->propertiesModel()->isEqual(*source->propertiesModel()));
}
