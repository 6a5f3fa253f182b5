#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The red-black lifting step of a level: restores the pixels whose column and row differ in parity
// from their four neighbours and places the completed level on the next finer one.
MV_SHADER_HOLDER(MVRedBlackEAWProcessorFsh, sourceTexture, currentLevelTexture, inputTextureSize, outputTextureSize,
                 compressionFactor, sameSize);
