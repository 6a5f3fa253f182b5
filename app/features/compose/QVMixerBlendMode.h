#pragma once

#include "MVKit/MVEnum.h"

// How the mixer combines its front photo with the back: values 0 to 10 are the engine's blend
// modes of the same number (MVBlendMode), handed unchanged to the quad mixer; Seamless clones the
// front into the back through the patch processor instead.
MV_ENUM(QVMixerBlendMode, QVMixerBlendModeNormal, QVMixerBlendModeDarken, QVMixerBlendModeMultiply,
        QVMixerBlendModeHardLight, QVMixerBlendModeSoftLight, QVMixerBlendModeLighten, QVMixerBlendModeScreen,
        QVMixerBlendModeColorBurn, QVMixerBlendModeOverlay, QVMixerBlendModePlusLighter, QVMixerBlendModePlusDarker,
        QVMixerBlendModeSeamless);
