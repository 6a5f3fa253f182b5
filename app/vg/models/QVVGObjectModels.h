#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "MVKit/MVJSONSerializing.h"
#include "MVKit/MVQuad.h"
#include "MVKit/MVVector.h"
#include "app/vg/objects/QVVGObjectEnums.h"
#include "platform/foundation/Result.h"
#include "platform/runtime/Model.h"

class QVVGObject;

// The saved forms of a vector object. An object model holds what the object was made from (its
// import model: a vector file of the bundle, or a font with a text), its appearance (a properties
// model) and its place (a quad model). All are value models of the runtime: they compare by value,
// copy, and map to JSON with each field under its own name, enumerations by name, colours and
// corners as "(%g, %g, %g)" and "(%g, %g)" texts and a vector never set as "not set".
//
// Stored models are outside data: an unknown kind or blend mode, a font the machine lacks, an
// import model without identifier or corners that make no valid quad are errors of the
// application's domain (code 1) when the models are read or applied, never assertions.

void QVVGRegisterClasses();

// The class tables of the object kinds: the properties-model class an object of the kind gives,
// and the class a properties model naming the kind in "vgObjectType" is read as.
const pf::Class& QVVGObjectTypeClassOfVGObjectPropertiesModel(QVVGObjectType type);
const pf::Class& QVVGObjectTypeModelClass(QVVGObjectType type);

// A vector whose components are all NaN: a value never set, never applied.
MVVector2 QVVGNullVector2();
MVVector3 QVVGNullVector3();
bool QVVGIsNullVector(const pf::Value& value);

// What an object is made from: for shapes the vector file's name in the bundle without its
// extension, for texts the font name.
class QVVGObjectImportModel : public pf::Model, public MVJSONSerializing {
    PF_CLASS(QVVGObjectImportModel, pf::Model)
public:
    PF_PROPERTY(std::string, identifier, Identifier)
    PF_PROPERTY(QVVGObjectType, type, Type, QVVGObjectTypeShape)

    static const MVKeySet& serializableKeyPaths();
    const MVKeySet& classSerializableKeyPaths() const override { return serializableKeyPaths(); }
    // An empty identifier is refused.
    pf::Status didLoad() override;
    static void describe(pf::ClassDescription<QVVGObjectImportModel>& d);
};

// A decal's import model: of the shape or the mutable-shape kind.
class QVVGShapeImportModel : public QVVGObjectImportModel {
    PF_CLASS(QVVGShapeImportModel, QVVGObjectImportModel)
public:
    QVVGShapeImportModel() = default;
    // The type must be one of the two shape kinds (parameter assertion).
    QVVGShapeImportModel(std::string identifier, QVVGObjectType type);
    pf::Status didLoad() override;
};

// A text's import model: the font name as identifier, the characters (none: the type features'
// default text) and the spacing and alignment a new text object gets. Its kind is always text.
class QVVGTextImportModel : public QVVGObjectImportModel {
    PF_CLASS(QVVGTextImportModel, QVVGObjectImportModel)
public:
    QVVGTextImportModel();
    // The font must exist (parameter assertion "No existing font with the given name: %s").
    QVVGTextImportModel(std::string fontName, std::optional<std::string> text, double defaultCharacterSpacing = 0,
                        double defaultLineSpacing = 0, long defaultTextAlignment = 1);

    PF_READONLY_PROPERTY(std::optional<std::string>, text, Text)
    PF_READONLY_PROPERTY(double, defaultCharacterSpacing, DefaultCharacterSpacing, 0)
    PF_READONLY_PROPERTY(double, defaultLineSpacing, DefaultLineSpacing, 0)
    // The platform's text alignment: 0 left, 1 centre, 2 right.
    PF_READONLY_PROPERTY(long, defaultTextAlignment, DefaultTextAlignment, 1)

    static const MVKeySet& serializableKeyPaths();
    const MVKeySet& classSerializableKeyPaths() const override { return serializableKeyPaths(); }
    // Another stored kind, a font the machine lacks or an alignment out of 0 to 2 is refused.
    pf::Status didLoad() override;
    // Whether fontconfig finds a face of that name (not the default standing in for it).
    static bool fontExists(const std::string& name);
};

// Model field name to object property name.
using QVVGPropertyMap = std::vector<std::pair<std::string, std::string>>;

// The appearance of any object. The model checks no range: the object's setters do when it is
// applied.
class QVVGObjectPropertiesModel : public pf::Model {
    PF_CLASS(QVVGObjectPropertiesModel, pf::Model)
public:
    PF_PROPERTY(double, shadowOffsetX, ShadowOffsetX, 0)
    PF_PROPERTY(double, shadowOffsetY, ShadowOffsetY, 0)
    PF_PROPERTY(double, shadowBlurRadius, ShadowBlurRadius, 0)
    PF_PROPERTY(MVVector3, shadowColor, ShadowColor, QVVGNullVector3())
    PF_PROPERTY(double, shadowOpacity, ShadowOpacity, 0)
    PF_PROPERTY(MVVector3, fillColor, FillColor, QVVGNullVector3())
    PF_PROPERTY(MVVector3, strokeColor, StrokeColor, QVVGNullVector3())
    PF_PROPERTY(double, strokeWidth, StrokeWidth, 0)
    PF_PROPERTY(QVVGObjectBlendMode, blendMode, BlendMode, QVVGObjectBlendModeNormal)
    PF_PROPERTY(double, opacity, Opacity, 0)

    // Built once per class.
    virtual const QVVGPropertyMap& propertyMap() const;
    // A model of the class the object's kind gives, filled from the object.
    static std::shared_ptr<QVVGObjectPropertiesModel> modelFromVGObject(const QVVGObject& object);
    // Writes every value into the object through its setters, skipping vectors never set. A value
    // the object refuses (out of its range, or a property it lacks) is an error, and then nothing
    // is applied.
    pf::Status applyToVGObject(QVVGObject& object) const;
    void retrieveProperties(const QVVGPropertyMap& map, const QVVGObject& object);
    pf::Status applyProperties(const QVVGPropertyMap& map, QVVGObject& object) const;
    static void describe(pf::ClassDescription<QVVGObjectPropertiesModel>& d);
};

class QVVGShapePropertiesModel : public QVVGObjectPropertiesModel {
    PF_CLASS(QVVGShapePropertiesModel, QVVGObjectPropertiesModel)
public:
    PF_PROPERTY(double, strokeOpacity, StrokeOpacity, 0)
    const QVVGPropertyMap& propertyMap() const override;
};

class QVVGTextPropertiesModel : public QVVGObjectPropertiesModel {
    PF_CLASS(QVVGTextPropertiesModel, QVVGObjectPropertiesModel)
public:
    PF_PROPERTY(double, fillColorOpacity, FillColorOpacity, 0)
    PF_PROPERTY(double, advancementFactor, AdvancementFactor, 0)
    PF_PROPERTY(double, lineHeightFactor, LineHeightFactor, 0)
    PF_PROPERTY(long, textAlignment, TextAlignment, 0)
    const QVVGPropertyMap& propertyMap() const override;
};

// The corners of an object's quad in photo pixels, v0 to v3 in MVQuad's order.
class QVQuadModel : public pf::Model, public MVJSONSerializing {
    PF_CLASS(QVQuadModel, pf::Model)
public:
    QVQuadModel() = default;
    explicit QVQuadModel(const MVQuadCorners& corners);
    explicit QVQuadModel(const MVQuad& quad);

    PF_PROPERTY(MVVector2, v0, V0, QVVGNullVector2())
    PF_PROPERTY(MVVector2, v1, V1, QVVGNullVector2())
    PF_PROPERTY(MVVector2, v2, V2, QVVGNullVector2())
    PF_PROPERTY(MVVector2, v3, V3, QVVGNullVector2())

    MVQuadCorners corners() const;
    static const MVKeySet& serializableKeyPaths();
    const MVKeySet& classSerializableKeyPaths() const override { return serializableKeyPaths(); }

    // The object's quad (parameter assertion without one).
    static std::shared_ptr<QVQuadModel> modelFromVGObject(const QVVGObject& object);
    // Places the object: its quad's copy with these corners (the quad's class kept), or a new
    // quad. Corners that validateCorners refuses are an error and leave the object as it was.
    pf::Status applyToVGObject(QVVGObject& object) const;
    // Whether the corners can place an object: a valid quad, convex (neither folded into a bow
    // tie nor bent in), with every edge from kMinimumEdgeLength to kMaximumEdgeLength content
    // pixels. Stored steps bring any corners; no gesture makes a quad outside these.
    static pf::Status validateCorners(const MVQuadCorners& corners);
    static constexpr double kMinimumEdgeLength = 1;
    static constexpr double kMaximumEdgeLength = 1e6;
    static void describe(pf::ClassDescription<QVQuadModel>& d);
};

class QVVGObjectModel : public pf::Model, public MVJSONSerializing {
    PF_CLASS(QVVGObjectModel, pf::Model)
public:
    QVVGObjectModel() = default;
    // The import model must not be null (parameter assertion).
    QVVGObjectModel(std::shared_ptr<QVVGObjectImportModel> importModel,
                    std::shared_ptr<QVVGObjectPropertiesModel> propertiesModel,
                    std::shared_ptr<QVQuadModel> spatialModel);

    PF_PROPERTY(std::shared_ptr<QVVGObjectImportModel>, importModel, ImportModel)
    PF_PROPERTY(std::shared_ptr<QVVGObjectPropertiesModel>, propertiesModel, PropertiesModel)
    PF_PROPERTY(std::shared_ptr<QVQuadModel>, spatialModel, SpatialModel)

    static const MVKeySet& serializableKeyPaths();
    const MVKeySet& classSerializableKeyPaths() const override { return serializableKeyPaths(); }
    // Without an import model the model is refused.
    pf::Status didLoad() override;

    // The JSON form and back. Reading gives the import model the class of its kind (a text's
    // characters and spacing come back) and the properties model the class that an object of
    // that kind gives, unless the form names another kind under "vgObjectType".
    pf::Result<pf::Value> JSONValue() const;
    static pf::Result<std::shared_ptr<QVVGObjectModel>> modelFromJSON(const pf::Value& json);
};

// Appearance and place without the import model, kept in memory only.
class QVVGObjectModificationModel : public pf::Model {
    PF_CLASS(QVVGObjectModificationModel, pf::Model)
public:
    QVVGObjectModificationModel() = default;
    QVVGObjectModificationModel(std::shared_ptr<QVVGObjectPropertiesModel> propertiesModel,
                                std::shared_ptr<QVQuadModel> spatialModel);
    PF_READONLY_PROPERTY(std::shared_ptr<QVVGObjectPropertiesModel>, propertiesModel, PropertiesModel)
    PF_READONLY_PROPERTY(std::shared_ptr<QVQuadModel>, spatialModel, SpatialModel)

    static std::shared_ptr<QVVGObjectModificationModel> modelFromVGObject(const QVVGObject& object);
    // The properties first, then the place; absent parts are skipped.
    pf::Status applyToVGObject(QVVGObject& object) const;
};
