#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// Hands on the texture coordinate with the grain coordinate ("grainScaling" grain texels per
// output) and the light leak's coordinate in the square asset, turned by "lightLeakRotation".
MV_SHADER_HOLDER(MVAnalogFilmVsh, position, texcoord, modelview, projection, texture, grainScaling, lightLeakRotation,
                 grungeRotation);
