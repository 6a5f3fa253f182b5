#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The rect drawer's vertex shader that also hands on the target's coordinate under the drawn quad
// ("targetTextureMat") and the quad's own unit-square coordinate.
MV_SHADER_HOLDER(MVPatchCompositorVsh, position, texcoord, modelview, projection, texture, targetTextureMat);
