#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The blue-yellow lifting step of a level: restores the pixels at odd columns of odd rows from
// their diagonal neighbours.
MV_SHADER_HOLDER(MVBlueYellowEAWProcessorFsh, sourceTexture, currentLevelTexture, textureSize, compressionFactor);
