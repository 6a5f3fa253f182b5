#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The stroke inside the line bounds and the shadow band up to the shadow bounds, anti-aliased,
// premultiplied and scaled by "opacity".
MV_SHADER_HOLDER(MVShapeDrawerPathShapeFsh, opacity);
