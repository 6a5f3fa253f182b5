#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The fill inside the given triangle, the shadow band beyond its shadowed edges and nothing beyond
// the others, premultiplied and scaled by "opacity".
MV_SHADER_HOLDER(MVShapeDrawerTriangularMeshShapeFsh, opacity);
