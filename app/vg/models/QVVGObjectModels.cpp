/*
 * Defines the stored form of vector objects: what they are made from, how they look and where
 * their corners lie. Reading JSON picks a concrete class from the kind named in the data, then
 * checks the loaded fields; bad stored data gives errors, while bad arguments from code hit
 * assertions. Appearance moves between model and object by key, through a map that each properties
 * class extends. Vectors made wholly of NaN mean "not set" in all of this: they are written as a
 * word and skipped when applied. Classes must be registered before reading, which modelFromJSON
 * does itself.
 */
#include "app/vg/models/QVVGObjectModels.h"

#include <cmath>
#include <limits>
#include <mutex>

#include "MVKit/MVAssert.h"
#include "MVKit/MVStringWithFormat.h"
#include "MVKit/MVTransformers.h"
#include "app/foundation/localization/QVError.h"
#include "app/vg/objects/QVVGObject.h"
#include "platform/graphics/Font.h"
#include "platform/runtime/JsonModelAdapter.h"

namespace {

constexpr const char* kVGNotSet = "not set";
constexpr const char* kVGObjectTypeKey = "vgObjectType";

pf::Error vgModelError(const std::string& message) {
    return qv_errorWithCode(1, message);
}

// Vectors as the kit writes them, with the vector never set as "not set" (the kit's form would
// give "(nan, nan)", which reads back as the zero vector).
template <class V>
std::shared_ptr<const pf::ValueTransformer> vgVectorTransformer(MVTransformers::Transformer plain) {
    // The first function reads JSON and the second writes it. Both handle the unset vector
    // themselves and pass everything else to the plain transformer, so ordinary vectors keep the
    // kit's format.
    return pf::ValueTransformer::make(
        [plain](const pf::Value& json) -> pf::Result<pf::Value> {
            if (const std::string* text = json.asString(); text && *text == kVGNotSet) {
                V null;
                // Fills the vector as a run of floats, so one template serves several sizes: a V
                // of 8 bytes gets two NaNs. It relies on V consisting of nothing but floats.
                float* c = reinterpret_cast<float*>(&null);
                for (std::size_t i = 0; i < sizeof(V) / sizeof(float); ++i) c[i] = std::numeric_limits<float>::quiet_NaN();
                return pf::Value::fromStruct(null);
            }
            return plain->transformedValue(json);
        },
        [plain](const pf::Value& value) -> pf::Result<pf::Value> {
            if (QVVGIsNullVector(value)) return pf::Value(std::string(kVGNotSet));
            return plain->reverseTransformedValue(value);
        });
}

std::optional<QVVGObjectType> vgObjectTypeNamed(const pf::Value& json) {
    return QVVGObjectType::enumFromJSONValue(json);
}

}  // namespace

void QVVGRegisterClasses() {
    static std::once_flag once;
    // Later calls cost almost nothing, and a thread arriving during the first call waits until
    // registration is complete, so callers may call this freely before reading.
    std::call_once(once, [] {
        static_cast<void>(QVVGObjectType(0));
        static_cast<void>(QVVGObjectBlendMode(0));
        static_cast<void>(QVVGObjectComplexity(0));
        MVTransformers::registerTransformers();
        pf::registerClasses<QVVGObjectImportModel, QVVGShapeImportModel, QVVGTextImportModel,
                            QVVGObjectPropertiesModel, QVVGShapePropertiesModel, QVVGTextPropertiesModel, QVQuadModel,
                            QVVGObjectModel, QVVGObjectModificationModel>();
    });
}

// Gives the class used to save an object. Both shape kinds share the shape class, so a plain
// shape's strokeOpacity is saved too; QVVGObjectTypeModelClass differs for exactly that kind.
const pf::Class& QVVGObjectTypeClassOfVGObjectPropertiesModel(QVVGObjectType type) {
    switch (type.value()) {
        case QVVGObjectTypeShape:
        case QVVGObjectTypeMutableShape:
            return QVVGShapePropertiesModel::staticClass();
        case QVVGObjectTypeText:
            return QVVGTextPropertiesModel::staticClass();
    }
    MVParameterAssert(false, "Field %llu does not exist in the enum QVVGObjectType",
                      static_cast<unsigned long long>(type.value()));
    return QVVGObjectPropertiesModel::staticClass();
}

// Gives the class that a "vgObjectType" entry in JSON stands for. Here a plain shape maps to the
// base class, which has no strokeOpacity; modelFromJSON works round this difference when it fills
// in a missing kind.
const pf::Class& QVVGObjectTypeModelClass(QVVGObjectType type) {
    switch (type.value()) {
        case QVVGObjectTypeShape:
            return QVVGObjectPropertiesModel::staticClass();
        case QVVGObjectTypeMutableShape:
            return QVVGShapePropertiesModel::staticClass();
        case QVVGObjectTypeText:
            return QVVGTextPropertiesModel::staticClass();
    }
    MVParameterAssert(false, "Field %llu does not exist in the enum QVVGObjectType",
                      static_cast<unsigned long long>(type.value()));
    return QVVGObjectPropertiesModel::staticClass();
}

MVVector2 QVVGNullVector2() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    return {nan, nan};
}

MVVector3 QVVGNullVector3() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    return {nan, nan, nan};
}

// Tests with isnan because NaN compares unequal even to itself. Every component must be NaN: (nan,
// nan) is unset, (nan, 1) is not. Values that hold none of the three vector types, such as
// numbers, give false.
bool QVVGIsNullVector(const pf::Value& value) {
    if (auto v = value.structValue<MVVector2>()) return std::isnan(v->x) && std::isnan(v->y);
    if (auto v = value.structValue<MVVector3>()) return std::isnan(v->x) && std::isnan(v->y) && std::isnan(v->z);
    if (auto v = value.structValue<MVVector4>())
        return std::isnan(v->x) && std::isnan(v->y) && std::isnan(v->z) && std::isnan(v->w);
    return false;
}

// --- Import models

const MVKeySet& QVVGObjectImportModel::serializableKeyPaths() {
    static const MVKeySet keys = {"identifier", "type"};
    return keys;
}

pf::Status QVVGObjectImportModel::didLoad() {
    // The subclasses run this check first and add their own, so an empty identifier is reported
    // before a wrong kind or a missing font.
    if (identifier().empty()) return vgModelError("A vector object's import model has no identifier.");
    return {};
}

void QVVGObjectImportModel::describe(pf::ClassDescription<QVVGObjectImportModel>& d) {
    // The form names no class: a dictionary read as the base import model becomes the import
    // model of the kind it names, so that a text keeps its characters and spacing.
    d.jsonClassChooser([](const pf::Class& receiver, const pf::Dictionary& json) -> pf::Result<const pf::Class*> {
        // Only a read through the base class is redirected. A caller that names a subclass keeps
        // it, and that subclass's didLoad then refuses a kind that does not fit.
        if (&receiver != &QVVGObjectImportModel::staticClass()) return &receiver;
        const pf::Value& typeName = json.get(pf::Value(std::string("type")));
        if (typeName.isNil() || typeName.isNull()) return vgModelError("A vector object's import model has no type.");
        auto type = vgObjectTypeNamed(typeName);
        if (!type) return vgModelError("Unknown vector object type " + typeName.description() + ".");
        if (type->value() == QVVGObjectTypeText) return &QVVGTextImportModel::staticClass();
        // Kinds other than text end up here, the two shape kinds among them;
        // QVVGShapeImportModel::didLoad turns away anything else.
        return &QVVGShapeImportModel::staticClass();
    });
}

QVVGShapeImportModel::QVVGShapeImportModel(std::string identifier, QVVGObjectType type) {
    // Assertions, because these arguments come from code; didLoad makes the same two checks on
    // stored data and returns errors.
    MVParameterAssert(!identifier.empty(), "identifier");
    MVParameterAssert(type.value() == QVVGObjectTypeShape || type.value() == QVVGObjectTypeMutableShape,
                      "type.value == QVVGObjectTypeShape || type.value == QVVGObjectTypeMutableShape");
    setIdentifier(std::move(identifier));
    setType(type);
}

pf::Status QVVGShapeImportModel::didLoad() {
    if (auto status = QVVGObjectImportModel::didLoad(); !status) return status;
    if (type().value() != QVVGObjectTypeShape && type().value() != QVVGObjectTypeMutableShape)
        return vgModelError("A shape's import model names the kind " + type().name().value_or("(unknown)") + ".");
    return {};
}

QVVGTextImportModel::QVVGTextImportModel() {
    // Set in the default constructor so that the other constructor, which delegates to it, gets
    // the kind as well.
    setType(QVVGObjectType(QVVGObjectTypeText));
}

QVVGTextImportModel::QVVGTextImportModel(std::string fontName, std::optional<std::string> text,
                                         double defaultCharacterSpacing, double defaultLineSpacing,
                                         long defaultTextAlignment)
    : QVVGTextImportModel() {
    // Has to precede the next line, which moves the name away. The font name is stored as the
    // identifier, the field that didLoad looks up again.
    MVParameterAssert(fontExists(fontName), "No existing font with the given name: %s", fontName.c_str());
    setIdentifier(std::move(fontName));
    setText(std::move(text));
    setDefaultCharacterSpacing(defaultCharacterSpacing);
    setDefaultLineSpacing(defaultLineSpacing);
    setDefaultTextAlignment(defaultTextAlignment);
}

const MVKeySet& QVVGTextImportModel::serializableKeyPaths() {
    static const MVKeySet keys = {"identifier",      "type", "text", "defaultCharacterSpacing", "defaultLineSpacing",
                                  "defaultTextAlignment"};
    return keys;
}

bool QVVGTextImportModel::fontExists(const std::string& name) {
    // A font lookup by name can answer with a substitute, so existence is judged by the fallback
    // flag and not by getting a font. The size of 1 has no bearing on the answer, and an empty
    // name is refused without a lookup.
    return !name.empty() && !pf::Font::withName(name, 1).isFallback();
}

pf::Status QVVGTextImportModel::didLoad() {
    if (auto status = QVVGObjectImportModel::didLoad(); !status) return status;
    if (type().value() != QVVGObjectTypeText)
        return vgModelError("A text's import model names the kind " + type().name().value_or("(unknown)") + ".");
    // Depends on the machine: a model saved where the font is installed fails to load where it is
    // missing.
    if (!fontExists(identifier())) return vgModelError("No existing font with the given name: " + identifier());
    // Accepts 0, 1 and 2; both -1 and 3 are refused.
    if (defaultTextAlignment() < 0 || defaultTextAlignment() > 2)
        return vgModelError("A text's import model has the alignment " + std::to_string(defaultTextAlignment()) + ".");
    return {};
}

// --- Properties models

const QVVGPropertyMap& QVVGObjectPropertiesModel::propertyMap() const {
    // Pairs a model field with an object property, here under equal names. The map is built on the
    // first call and shared by all instances afterwards, so it must not depend on the state of one
    // model.
    static const QVVGPropertyMap map = [] {
        QVVGPropertyMap m;
        for (const char* name : {"shadowOffsetX", "shadowOffsetY", "shadowBlurRadius", "shadowColor", "shadowOpacity",
                                 "fillColor", "strokeColor", "strokeWidth", "blendMode", "opacity"})
            m.emplace_back(name, name);
        return m;
    }();
    return map;
}

const QVVGPropertyMap& QVVGShapePropertiesModel::propertyMap() const {
    static const QVVGPropertyMap map = [this] {
        // The qualified name matters: an unqualified call would be virtual, land in this same
        // function and re-enter the initialization of its static. The copy leaves the base map
        // untouched, giving 10 + 1 = 11 entries here.
        QVVGPropertyMap m = QVVGObjectPropertiesModel::propertyMap();
        m.emplace_back("strokeOpacity", "strokeOpacity");
        return m;
    }();
    return map;
}

const QVVGPropertyMap& QVVGTextPropertiesModel::propertyMap() const {
    static const QVVGPropertyMap map = [this] {
        // Extends a copy of the base map by the same qualified call as the shape model, giving 10
        // + 4 = 14 entries. A new text property needs its name here to be both saved and applied.
        QVVGPropertyMap m = QVVGObjectPropertiesModel::propertyMap();
        for (const char* name : {"fillColorOpacity", "advancementFactor", "lineHeightFactor", "textAlignment"})
            m.emplace_back(name, name);
        return m;
    }();
    return map;
}

void QVVGObjectPropertiesModel::describe(pf::ClassDescription<QVVGObjectPropertiesModel>& d) {
    auto colour = vgVectorTransformer<MVVector3>(MVTransformers::MVVector3Transformer());
    // These three fields can hold the unset vector, which the plain vector format would not bring
    // back.
    for (const char* key : {"shadowColor", "fillColor", "strokeColor"}) d.jsonTransformer(key, colour);
    // "vgObjectType" may name the kind whose model class the dictionary is read as; it is never
    // written.
    d.jsonClassChooser([](const pf::Class& receiver, const pf::Dictionary& json) -> pf::Result<const pf::Class*> {
        const pf::Value& typeName = json.get(pf::Value(std::string(kVGObjectTypeKey)));
        if (typeName.isNil() || typeName.isNull()) return &receiver;
        auto type = vgObjectTypeNamed(typeName);
        if (!type) return vgModelError("Unknown vector object type " + typeName.description() + ".");
        const pf::Class& chosen = QVVGObjectTypeModelClass(*type);
        // The chosen class must be the receiver or derive from it, since the caller expects a
        // receiver. For example, the kind QVVGObjectTypeShape gives the base class, which is
        // refused when the read was asked for a QVVGShapePropertiesModel.
        if (!chosen.isSubclassOf(receiver))
            return vgModelError("A " + chosen.name() + " cannot be read as a " + receiver.name() + ".");
        return &chosen;
    });
}

std::shared_ptr<QVVGObjectPropertiesModel> QVVGObjectPropertiesModel::modelFromVGObject(const QVVGObject& object) {
    const pf::Class& cls = QVVGObjectTypeClassOfVGObjectPropertiesModel(object.type());
    auto made = pf::Model::instantiate(cls);
    MVAssert(made.ok(), "A %s cannot be made.", cls.name().c_str());
    auto model = std::static_pointer_cast<QVVGObjectPropertiesModel>(std::move(made).value());
    // propertyMap() is virtual, so although the pointer is of the base type, the map is that of
    // the class just made and includes its extra fields.
    model->retrieveProperties(model->propertyMap(), object);
    return model;
}

void QVVGObjectPropertiesModel::retrieveProperties(const QVVGPropertyMap& map, const QVVGObject& object) {
    for (const auto& [field, property] : map) {
        auto value = object.valueForKey(property);
        // Each mapped property must exist on the object and have a value. An unset colour passes,
        // because a vector of NaNs is a value and not nil; it is then saved as "not set".
        MVAssert(value.ok() && !value->isNil(), "value");
        auto status = setValueForKey(*value, field);
        MVAssert(status.ok(), "%s", status ? "" : status.error().description().c_str());
    }
}

pf::Status QVVGObjectPropertiesModel::applyToVGObject(QVVGObject& object) const {
    return applyProperties(propertyMap(), object);
}

pf::Status QVVGObjectPropertiesModel::applyProperties(const QVVGPropertyMap& map, QVVGObject& object) const {
    // Every value is checked against the object's ranges before any is set, so that a stored
    // model the object refuses leaves the object as it was.
    std::vector<std::pair<std::string, pf::Value>> values;
    // First pass: collect and check, set nothing. If opacity, the last entry of the base map, is
    // out of range, the nine before it have not touched the object.
    for (const auto& [field, property] : map) {
        auto value = valueForKey(field);
        if (!value) return value.error();
        // A missing or unset field means "leave the object's present value", not "clear it".
        if (value->isNil() || value->isNull() || QVVGIsNullVector(*value)) continue;
        if (auto status = object.validateValueForKey(*value, property); !status)
            return vgModelError("The value " + value->description() + " of " + field +
                                " cannot be applied: " + status.error().localizedDescription());
        values.emplace_back(property, *value);
    }
    for (const auto& [property, value] : values) {
        // Second pass: each value has already passed validation, so a failure here is a
        // programming error and asserts instead of returning.
        auto status = object.setValueForKey(value, property);
        MVAssert(status.ok(), "%s", status ? "" : status.error().description().c_str());
    }
    return {};
}

// --- Quad model

QVQuadModel::QVQuadModel(const MVQuadCorners& corners) {
    // Coordinates are kept as floats, so corners read back from the model can differ slightly from
    // those of a quad that held finer values.
    auto vector = [](pf::Point p) { return MVVector2{static_cast<float>(p.x), static_cast<float>(p.y)}; };
    setV0(vector(corners[0]));
    setV1(vector(corners[1]));
    setV2(vector(corners[2]));
    setV3(vector(corners[3]));
}

QVQuadModel::QVQuadModel(const MVQuad& quad) : QVQuadModel(quad.corners()) {}

MVQuadCorners QVQuadModel::corners() const {
    // Corner i of the quad is always field v<i>, in both directions; swapping two would change
    // which edges the quad has.
    auto point = [](MVVector2 v) { return pf::Point{v.x, v.y}; };
    return {point(v0()), point(v1()), point(v2()), point(v3())};
}

const MVKeySet& QVQuadModel::serializableKeyPaths() {
    static const MVKeySet keys = {"v0", "v1", "v2", "v3"};
    return keys;
}

void QVQuadModel::describe(pf::ClassDescription<QVQuadModel>& d) {
    auto corner = vgVectorTransformer<MVVector2>(MVTransformers::MVVector2Transformer());
    for (const char* key : {"v0", "v1", "v2", "v3"}) d.jsonTransformer(key, corner);
}

std::shared_ptr<QVQuadModel> QVQuadModel::modelFromVGObject(const QVVGObject& object) {
    // The object must already have a quad, as it is dereferenced on the next line.
    MVParameterAssert(object.quad(), "quad");
    return std::make_shared<QVQuadModel>(*object.quad());
}

pf::Status QVQuadModel::validateCorners(const MVQuadCorners& corners) {
    // A function, so that the text is built only for a refusal. The separator is left out while
    // the string is empty, giving for instance "The corners (0, 0), (10, 0), (10, 10), (0, 10)".
    auto text = [&] {
        std::string t;
        for (const auto& c : corners) t += (t.empty() ? "" : ", ") + MVStringWithFormat("(%g, %g)", c.x, c.y);
        return "The corners " + t;
    };
    // Tested on the bare corners first, so that an MVQuad is constructed only from corners that
    // can form one; the later tests need that quad.
    if (MVQuad::validityOfCorners(corners) != MVQuadCornersValidityValid)
        return vgModelError(text() + " make no valid quad.");
    const MVQuad quad(corners);
    if (quad.isSelfIntersecting() || !quad.isConvex())
        return vgModelError(text() + " make a folded quad, which no object can fill.");
    // Both limits are inclusive: an edge of exactly the minimum or maximum length is accepted.
    // Testing the shortest and the longest edge covers all four.
    if (quad.minimalEdgeLength() < kMinimumEdgeLength)
        return vgModelError(text() + MVStringWithFormat(" make an edge of %g pixels, shorter than %g.",
                                                        quad.minimalEdgeLength(), kMinimumEdgeLength));
    if (quad.maximalEdgeLength() > kMaximumEdgeLength)
        return vgModelError(text() + MVStringWithFormat(" make an edge of %g pixels, longer than %g.",
                                                        quad.maximalEdgeLength(), kMaximumEdgeLength));
    return {};
}

pf::Status QVQuadModel::applyToVGObject(QVVGObject& object) const {
    const MVQuadCorners c = corners();
    if (auto valid = validateCorners(c); !valid) return valid;
    // Reached only with valid corners, so a refusal keeps the present quad. An object that has a
    // quad gets one derived from it by copyWithCorners; one without gets a new quad.
    object.setQuad(object.quad() ? object.quad()->copyWithCorners(c) : std::make_shared<MVQuad>(c));
    return {};
}

// --- Object models

QVVGObjectModel::QVVGObjectModel(std::shared_ptr<QVVGObjectImportModel> importModel,
                                 std::shared_ptr<QVVGObjectPropertiesModel> propertiesModel,
                                 std::shared_ptr<QVQuadModel> spatialModel) {
    // Only the import model is required. The other two may be null, and the loader then skips that
    // step.
    MVParameterAssert(importModel, "importModel");
    setImportModel(std::move(importModel));
    setPropertiesModel(std::move(propertiesModel));
    setSpatialModel(std::move(spatialModel));
}

const MVKeySet& QVVGObjectModel::serializableKeyPaths() {
    static const MVKeySet keys = {"importModel", "propertiesModel", "spatialModel"};
    return keys;
}

pf::Status QVVGObjectModel::didLoad() {
    // The same rule as in the constructor, but for stored data, so it is an error and not an
    // assertion.
    if (!importModel()) return vgModelError("A vector object's model has no import model.");
    return {};
}

pf::Result<pf::Value> QVVGObjectModel::JSONValue() const {
    return pf::JsonModelAdapter::jsonFromModel(*this);
}

pf::Result<std::shared_ptr<QVVGObjectModel>> QVVGObjectModel::modelFromJSON(const pf::Value& json) {
    QVVGRegisterClasses();
    const pf::Dictionary* dictionary = json.asDictionary();
    if (!dictionary) return vgModelError("A vector object's model is not a JSON object.");
    // Works on a copy, because the kind may be added below and the caller's JSON must stay as it
    // is.
    pf::Dictionary adjusted = *dictionary;
    // A properties model that names no kind is read as the class an object of the import
    // model's kind gives, so that what an object saved comes back as it was.
    const pf::Value& importJson = dictionary->get(pf::Value(std::string("importModel")));
    const pf::Value& propertiesJson = dictionary->get(pf::Value(std::string("propertiesModel")));
    // Steps in only when both parts are dictionaries and the properties name no kind; a kind that
    // is given is left for the class chooser to judge.
    if (importJson.isDictionary() && propertiesJson.isDictionary() && propertiesJson[kVGObjectTypeKey].isNil()) {
        // If the import model's kind is unknown nothing is added, and its own class chooser
        // reports the problem during the read.
        if (auto type = vgObjectTypeNamed(importJson["type"])) {
            pf::Dictionary properties = *propertiesJson.asDictionary();
            const pf::Class& cls = QVVGObjectTypeClassOfVGObjectPropertiesModel(*type);
            for (QVVGObjectType candidate : QVVGObjectType::fields()) {
                // Searches backwards for a kind whose JSON class is the one used for saving. For a
                // plain shape the target is QVVGShapePropertiesModel; QVVGObjectTypeShape itself
                // maps to the base class and does not match, QVVGObjectTypeMutableShape does. The
                // properties are therefore tagged with the mutable kind and strokeOpacity is read
                // back. The tag affects only the properties; the import model keeps its own kind.
                if (&QVVGObjectTypeModelClass(candidate) == &cls) {
                    properties.set(pf::Value(std::string(kVGObjectTypeKey)), candidate.JSONValue());
                    break;
                }
            }
            adjusted.set(pf::Value(std::string("propertiesModel")), pf::Value(std::move(properties)));
        }
    }
    auto model = pf::JsonModelAdapter::modelFromJson<QVVGObjectModel>(pf::Value(std::move(adjusted)));
    // Keeps the cause in the message but gives every read failure the same error code as the other
    // model errors.
    if (!model) return vgModelError("A vector object's model cannot be read: " + model.error().localizedDescription());
    return model;
}

// --- Modification models

QVVGObjectModificationModel::QVVGObjectModificationModel(std::shared_ptr<QVVGObjectPropertiesModel> propertiesModel,
                                                         std::shared_ptr<QVQuadModel> spatialModel) {
    // Either part may be null, which means that applying the modification leaves that side of the
    // object alone.
    setPropertiesModel(std::move(propertiesModel));
    setSpatialModel(std::move(spatialModel));
}

std::shared_ptr<QVVGObjectModificationModel> QVVGObjectModificationModel::modelFromVGObject(
    const QVVGObject& object) {
    // Both parts come from the object's own accessors, so the result describes its appearance and
    // corners at this moment, without what it was made from.
    return std::make_shared<QVVGObjectModificationModel>(object.propertiesModel(), object.spatialModel());
}

pf::Status QVVGObjectModificationModel::applyToVGObject(QVVGObject& object) const {
    // Appearance goes first, and a refusal there returns before the quad is looked at. Each part
    // is checked in full before it is set, but the two are separate steps: when the quad is
    // refused, the new appearance is already in place.
    if (propertiesModel())
        if (auto status = propertiesModel()->applyToVGObject(object); !status) return status;
    if (spatialModel())
        if (auto status = spatialModel()->applyToVGObject(object); !status) return status;
    return {};
}
