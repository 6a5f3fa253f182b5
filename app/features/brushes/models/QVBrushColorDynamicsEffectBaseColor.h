#pragma once

#include "MVKit/MVEnum.h"

// Where the colour dynamics of a brush take each dab's base colour from: the brush's own colour,
// the painting processor's input texture, or the texture being painted. The effect model only
// carries it; the code that builds a brush turns it into the effect's base-colour texture.
MV_ENUM(QVBrushColorDynamicsEffectBaseColor, QVBrushColorDynamicsEffectBaseColorNormal,
        QVBrushColorDynamicsEffectBaseColorFromInputTexture, QVBrushColorDynamicsEffectBaseColorFromCurrentTexture);
