#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "MVKit/MVBoundedProperty.h"
#include "MVKit/MVJSONSerializing.h"
#include "MVKit/MVVector.h"
#include "platform/foundation/Bundle.h"
#include "platform/runtime/Model.h"

class MVTexture;
namespace pf {
class Image;
}

// The pattern catalogue: every decoration a frame, a collage background or the canvas geometry
// features can be filled with, read once from the bundle's "QVPatternModels.json". A pattern is a
// base image drawn inside the frame shape, a base mask saying where it shows, whether the base
// repeats as tiles (with their angle and offset), and a colour that suits it.
//
// The file is a JSON object from pattern name (compared exactly) to entry; an entry's keys are
// the fields of QVPatternModelLight, each optional, other keys ignored. "suggestedColor" is the
// kit's "(r, g, b)" text (a text that does not scan reads black; a component outside 0 to 1
// makes the file fail to load); "translation" may be given as "(x, y)" in the same manner.
//
// Promises:
//   - the file is parsed once per run (also under concurrent first lookups) and its entries never
//     change afterwards: defaults, the suggested colour's among them, are filled in when it loads,
//     so that threads may read entries together;
//   - every lookup of a drawable pattern gets textures of its own (decoded images are cached as
//     images, not as textures); the textures are made on the calling thread, which needs a
//     current GL context; entryForPatternName() gives an entry without textures, for callers
//     that need only its colour;
//   - a name from the application's own models that the catalogue lacks is a programming error
//     (parameter assertion); a name from stored state goes through modelForStoredPatternName(),
//     which falls back to the solid pattern with a logged error;
//   - an image name that the bundle lacks is logged and the pattern drawn without that image.
class QVPatternModelLight : public pf::Model, public MVJSONSerializing {
    PF_CLASS(QVPatternModelLight, pf::Model)
    MV_BOUNDED_CHECKS_RAISE_PARAMETER_ASSERTIONS

public:
    QVPatternModelLight() = default;

    PF_PROPERTY(std::optional<std::string>, baseTextureName, BaseTextureName)
    PF_PROPERTY(std::optional<std::string>, baseMaskTextureName, BaseMaskTextureName)
    PF_PROPERTY(bool, mapBaseToFullImageSize, MapBaseToFullImageSize, false)
    PF_PROPERTY(bool, isTileable, IsTileable, false)
    // Radians; the tileable frame processor accepts -pi to pi only, which is checked there.
    PF_PROPERTY(double, angle, Angle, 0.0)
    PF_PROPERTY(MVVector2, translation, Translation, (MVVector2{0, 0}))
    // The colour the pattern is offered in first.
    PF_BOUNDED_PROPERTY(MVVector3, suggestedColor, SuggestedColor, (MVVector3{0, 0, 0}), (MVVector3{1, 1, 1}),
                        (MVVector3{1, 1, 1}))

    // Every field, under its own name.
    static const MVKeySet& serializableKeyPaths();
    const MVKeySet& classSerializableKeyPaths() const override { return serializableKeyPaths(); }
    // Fills in the defaults of unset bounded fields, so that reading them never writes.
    pf::Status didLoad() override;
    static void describe(pf::ClassDescription<QVPatternModelLight>& d);
};

// A catalogue entry made ready for drawing: the entry's fields and its images as textures of its
// own. With neither image name the base mask is a 1 x 1 one-channel texture of 255 (a full mask)
// and there is no base texture; with one name only, the other texture stays absent.
class QVPatternModel : public QVPatternModelLight {
    PF_CLASS(QVPatternModel, QVPatternModelLight)

public:
    QVPatternModel() = default;
    // Copies the entry's fields; the textures come from loadTextures().
    explicit QVPatternModel(const QVPatternModelLight& light);

    const std::shared_ptr<MVTexture>& baseTexture() const { return baseTexture_; }
    void setBaseTexture(std::shared_ptr<MVTexture> texture) { baseTexture_ = std::move(texture); }
    const std::shared_ptr<MVTexture>& baseMaskTexture() const { return baseMaskTexture_; }
    void setBaseMaskTexture(std::shared_ptr<MVTexture> texture) { baseMaskTexture_ = std::move(texture); }

private:
    std::shared_ptr<MVTexture> baseTexture_;
    std::shared_ptr<MVTexture> baseMaskTexture_;
};

class QVPatternModels {
public:
    static constexpr std::string_view SolidPatternName = "QVFramePatternSolid";
    using Models = std::map<std::string, std::shared_ptr<const QVPatternModelLight>, std::less<>>;

    // Loads "QVPatternModels.json" of the bundle. A missing file, a file that is not JSON or
    // whose root is not an object, an entry that cannot be read and a catalogue without the solid
    // pattern are assertions (internal inconsistency): the file ships with the application.
    explicit QVPatternModels(const pf::Bundle& bundle);

    // The process's catalogue over the main bundle, made on first use.
    static QVPatternModels& shared();
    // Lookups in the shared catalogue.
    static std::shared_ptr<QVPatternModel> modelForPatternName(std::string_view patternName);
    static std::shared_ptr<QVPatternModel> modelForStoredPatternName(std::string_view patternName);
    static std::shared_ptr<const QVPatternModelLight> entryForPatternName(std::string_view patternName);
    // The pattern name a feature item's value holds; none, with a logged error naming the item,
    // for a value that names no pattern of the catalogue (a shipped file edited by hand).
    static std::optional<std::string> patternNameOfItemValue(const pf::Value& value, const std::string& itemKeyPath);

    const Models& models() const { return models_; }
    // A new model with textures of its own. An unknown name fails a parameter assertion.
    std::shared_ptr<QVPatternModel> modelNamed(std::string_view patternName) const;
    // The same for names read back from stored state: an unknown name gives the solid pattern,
    // with the error logged.
    std::shared_ptr<QVPatternModel> storedModelNamed(std::string_view patternName) const;
    // The entry alone (no textures), or null for an unknown name.
    std::shared_ptr<const QVPatternModelLight> entryNamed(std::string_view patternName) const;

private:
    std::shared_ptr<QVPatternModel> makeModel(std::string_view patternName, const QVPatternModelLight& entry) const;
    // The decoded image of that name through the injected image loader, cached; null with a
    // logged error when the bundle has none.
    std::shared_ptr<pf::Image> imageNamed(std::string_view patternName, const std::string& imageName) const;

    Models models_;
    mutable std::mutex imagesMutex_;
    mutable std::unordered_map<std::string, std::shared_ptr<pf::Image>> images_;
};
