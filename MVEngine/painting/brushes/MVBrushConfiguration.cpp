/*
 * Applies stored settings to a brush in two passes. The first walks the dictionary, separates tip
 * names from property values, tests the values on the brush, then loads and checks the tips; it
 * fills local lists only, so an early return leaves the brush untouched. The second sets the
 * collected properties and then installs the tips. Failures come back as errors of one domain with
 * a code from MVBrushConfigurationError.
 */
#include "MVEngine/painting/brushes/MVBrushConfiguration.h"

#include <vector>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/painting/brushes/MVMultiTextureBrush.h"
#include "MVEngine/painting/brushes/MVTextureBrush.h"
#include "MVKit/MVStringWithFormat.h"

const std::string& MVBrushConfigurationErrorDomain() {
    static const std::string domain = "MVBrushConfigurationErrorDomain";
    return domain;
}

namespace {

pf::Error error(MVBrushConfigurationError code, const std::string& description) {
    return pf::Error(MVBrushConfigurationErrorDomain(), code, description);
}

}  // namespace

pf::Status MVBrushConfiguration::applyToBrush(MVBrush& brush, const pf::Dictionary& state, const TipLoader& loader) {
    std::vector<std::pair<std::string, pf::Value>> values;
    std::vector<std::string> tipNames;
    // Kept apart from tipNames so that an empty list under a tip key is refused as naming no tip,
    // while a state without either key leaves the brush's present tips in place.
    bool namesTips = false;
    for (const auto& [key, value] : state) {
        const std::string* name = key.asString();
        if (!name) return error(MVBrushConfigurationErrorInvalidValue, "A brush setting is not named by text");
        // Both keys accept either form and feed one list, so their names add up in the
        // dictionary's iteration order: one name under each makes two tips, which only a
        // multi-texture brush takes.
        if (*name == kTextureKey || *name == kTexturesKey) {
            namesTips = true;
            if (const std::string* tip = value.asString()) {
                tipNames.push_back(*tip);
            } else if (const pf::Array* tips = value.asArray()) {
                for (const auto& tip : *tips) {
                    if (!tip.asString())
                        return error(MVBrushConfigurationErrorInvalidTips, "A tip is not named by text");
                    tipNames.push_back(*tip.asString());
                }
            } else {
                return error(MVBrushConfigurationErrorInvalidTips,
                             MVStringWithFormat("\"%s\" holds neither a tip name nor a list of them", name->c_str()));
            }
            continue;
        }
        if (auto status = brush.validateValueForKey(value, *name); !status)
            return error(MVBrushConfigurationErrorInvalidValue,
                         MVStringWithFormat("The brush cannot take the stored value of \"%s\": %s", name->c_str(),
                                            status.error().localizedDescription().c_str()));
        values.emplace_back(*name, value);
    }

    std::vector<std::shared_ptr<MVTexture>> tips;
    if (namesTips) {
        if (!dynamic_cast<MVTextureBrush*>(&brush))
            return error(MVBrushConfigurationErrorInvalidTips, "The brush takes no tip textures");
        if (tipNames.empty()) return error(MVBrushConfigurationErrorInvalidTips, "No tip is named");
        if (tipNames.size() > 1 && !dynamic_cast<MVMultiTextureBrush*>(&brush))
            return error(MVBrushConfigurationErrorInvalidTips, "The brush takes one tip only");
        for (const auto& tipName : tipNames) {
            // An empty loader counts as finding nothing, so the name is reported as a missing tip
            // instead of the call throwing std::bad_function_call.
            auto tip = loader ? loader(tipName) : nullptr;
            if (!tip)
                return error(MVBrushConfigurationErrorMissingTip,
                             MVStringWithFormat("No tip texture named \"%s\"", tipName.c_str()));
            // The component and size checks repeat what the brushes' texture setters assert, so
            // that bad stored data ends as an error here and not as a failed assertion there.
            if (tip->components() != MVGLPixelComponentsRGBA)
                return error(MVBrushConfigurationErrorInvalidTips,
                             MVStringWithFormat("The tip texture \"%s\" is not RGBA", tipName.c_str()));
            if (!tips.empty() && tip->size() != tips.front()->size())
                return error(MVBrushConfigurationErrorInvalidTips, "The tip textures differ in size");
            tips.push_back(std::move(tip));
        }
    }

    // Everything was checked: from here on nothing fails.
    for (const auto& [name, value] : values) (void)brush.setValueForKey(value, name);
    if (!tips.empty()) {
        // The static cast relies on the MVTextureBrush check above; a brush that is not
        // multi-texture gets here with exactly one tip.
        if (auto* multi = dynamic_cast<MVMultiTextureBrush*>(&brush))
            multi->setTextures(std::move(tips));
        else
            static_cast<MVTextureBrush&>(brush).setSingleTexture(tips.front());
    }
    return {};
}
