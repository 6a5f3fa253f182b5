#pragma once

#include "MVEngine/processors/masks/MVBlendMode.h"
#include "MVKit/MVEnum.h"

// How a dab's colour is combined with what the target holds. The value goes unchanged to the
// shaders as the uniform "blendMode", which pick the engine's formula of the same number
// (MVBlendModeShaderLibrary); the numbering is therefore that of MVBlendMode and never changes.
MV_ENUM(QVBrushBlendMode, QVBrushBlendModeNormal, QVBrushBlendModeDarken, QVBrushBlendModeMultiply,
        QVBrushBlendModeHardLight, QVBrushBlendModeSoftLight, QVBrushBlendModeLighten, QVBrushBlendModeScreen,
        QVBrushBlendModeColorBurn, QVBrushBlendModeOverlay, QVBrushBlendModePlusLighter, QVBrushBlendModePlusDarker);

// Same numbers as the engine's modes, one by one.
constexpr bool qv_brushBlendModesMatchTheEngines() {
    const std::uint64_t brush[] = {QVBrushBlendModeNormal,    QVBrushBlendModeDarken,     QVBrushBlendModeMultiply,
                                   QVBrushBlendModeHardLight, QVBrushBlendModeSoftLight,  QVBrushBlendModeLighten,
                                   QVBrushBlendModeScreen,    QVBrushBlendModeColorBurn,  QVBrushBlendModeOverlay,
                                   QVBrushBlendModePlusLighter, QVBrushBlendModePlusDarker};
    const std::uint64_t engine[] = {MVBlendModeNormal,    MVBlendModeDarken,    MVBlendModeMultiply, MVBlendModeHardLight,
                                    MVBlendModeSoftLight, MVBlendModeLighten,   MVBlendModeScreen,   MVBlendModeColorBurn,
                                    MVBlendModeOverlay,   MVBlendModePlusLighter, MVBlendModePlusDarker};
    for (int i = 0; i < 11; ++i)
        if (brush[i] != engine[i]) return false;
    return true;
}
static_assert(qv_brushBlendModesMatchTheEngines());
