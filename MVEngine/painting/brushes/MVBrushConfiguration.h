#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

class MVBrush;
class MVTexture;

const std::string& MVBrushConfigurationErrorDomain();
enum MVBrushConfigurationError : long {
    // A key the brush has no property for, or a value of the wrong kind or out of its range.
    MVBrushConfigurationErrorInvalidValue = 1,
    // A tip name the loader has no texture for.
    MVBrushConfigurationErrorMissingTip = 2,
    // Tips a brush cannot take: not RGBA, of two sizes, none, or named for a brush without tips.
    MVBrushConfigurationErrorInvalidTips = 3,
};

// Stored brush settings applied as a whole: property values by key (as brush models set them,
// "scale", "sigma", "bristles", ...) and tip textures by name under "texture" (one name) or
// "textures" (a list of names). Everything is checked first (every value against its property's
// type and range, every tip name against the loader, the tips against the brush), so that a
// damaged or outdated store is refused with an error and leaves the brush as it was, never half
// configured.
class MVBrushConfiguration {
public:
    using TipLoader = std::function<std::shared_ptr<MVTexture>(const std::string& name)>;
    static pf::Status applyToBrush(MVBrush& brush, const pf::Dictionary& state, const TipLoader& loader);

    static constexpr const char* kTextureKey = "texture";
    static constexpr const char* kTexturesKey = "textures";
};
