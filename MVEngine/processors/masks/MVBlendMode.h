#pragma once

#include <cstdint>

// The engine's blend modes, passed unchanged to programs (MVBlendModeShaderLibrary); the
// application's blend-mode enumerations keep these values.
enum MVBlendMode : std::uint64_t {
    MVBlendModeNormal = 0,
    MVBlendModeDarken = 1,
    MVBlendModeMultiply = 2,
    MVBlendModeHardLight = 3,
    MVBlendModeSoftLight = 4,
    MVBlendModeLighten = 5,
    MVBlendModeScreen = 6,
    MVBlendModeColorBurn = 7,
    MVBlendModeOverlay = 8,
    MVBlendModePlusLighter = 9,
    MVBlendModePlusDarker = 10,
};
