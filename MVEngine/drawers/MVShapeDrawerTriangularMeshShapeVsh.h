#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// Places the enlarged triangle's corners with "modelview" and "projection" and hands the
// fragment stage its distances to the given triangle's edges.
MV_SHADER_HOLDER(MVShapeDrawerTriangularMeshShapeVsh, position, shadowMaskAndWidth, edge01, edge12, edge20, color,
                 shadowColor, barycentric, modelview, projection);
