// Presets and JSON models arrive from files and the network: reading any JSON text into a class's
// values must give values or an error, never raise, and a merge that fails must change nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "MVKit/MVBoundedProperty.h"
#include "MVKit/MVEnum.h"
#include "MVKit/MVJSONSerializationAdapter.h"
#include "platform/foundation/Json.h"
#include "platform/runtime/Model.h"

// Parses the input once and sends the same dictionary through the adapter twice: first into a
// plain dictionary of FuzzPreset values, whose result is dropped, then as a merge into a live
// preset. valuesOf reads the preset by key path before and after that merge, so a failure can be
// checked against the untouched defaults. Input that is not a JSON object ends early.
MV_ENUM(MVFuzzMaskType, MVFuzzMaskTypeRadial, MVFuzzMaskTypeLinear, MVFuzzMaskTypeMirror);

namespace {

class FuzzStroke : public pf::Model {
    PF_CLASS(FuzzStroke, pf::Model)
public:
    PF_PROPERTY(double, width, Width)
    PF_PROPERTY(MVVector4, color, Color)
    PF_PROPERTY(MVFuzzMaskType, mask, Mask)
};

class FuzzPreset : public pf::Object, public MVJSONSerializing {
    PF_CLASS(FuzzPreset, pf::Object)
    MV_BOUNDED_CHECKS_RAISE_PARAMETER_ASSERTIONS
public:
    // Each key must name a property below, since valuesOf dereferences what valueForKey returns
    // unchecked. A property left out here escapes the comparison after a failed merge.
    static const MVKeySet& serializableKeyPaths() {
        static const MVKeySet keys{"amount", "radius", "tint", "offset", "mask", "title", "enabled", "stroke"};
        return keys;
    }
    const MVKeySet& classSerializableKeyPaths() const override { return serializableKeyPaths(); }

    // The vector bounds further down need their parentheses, or the commas inside the braces would
    // split the macro's arguments.
    PF_BOUNDED_PROPERTY(double, amount, Amount, 0.0, 1.0, 0.5)
    PF_BOUNDED_PROPERTY(std::uint64_t, radius, Radius, 1, 50, 10)
    PF_BOUNDED_PROPERTY(MVVector4, tint, Tint, (MVVector4{}), (MVVector4{1, 1, 1, 1}), (MVVector4{1, 1, 1, 1}))
    PF_PROPERTY(MVVector2, offset, Offset)
    PF_PROPERTY(MVFuzzMaskType, mask, Mask)
    PF_PROPERTY(std::string, title, Title)
    PF_PROPERTY(bool, enabled, Enabled)
    PF_PROPERTY(std::shared_ptr<FuzzStroke>, stroke, Stroke)
};

pf::Dictionary valuesOf(const FuzzPreset& preset) {
    pf::Dictionary values;
    for (const auto& key : FuzzPreset::serializableKeyPaths()) values.set(pf::Value(key), *preset.valueForKey(key));
    return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto json = pf::Json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!json || !json->isDictionary()) return 0;

    (void)MVJSONSerializationAdapter::dictionaryFromJSONDictionary<FuzzPreset>(json->dictionary());

    auto preset = std::make_shared<FuzzPreset>();
    // Taken first because the merge writes into preset itself.
    const pf::Dictionary before = valuesOf(*preset);
    auto merged = MVJSONSerializationAdapter::mergeJSONDictionary(json->dictionary(), *preset);
    // If a bad radius fails the merge after title was set, the dictionaries differ and this
    // aborts.
    if (!merged.ok() && valuesOf(*preset) != before) std::abort();
    // Whatever was merged has a JSON form again.
    (void)MVJSONSerializationAdapter::JSONDictionaryFromDictionary(valuesOf(*preset));
    return 0;
}
