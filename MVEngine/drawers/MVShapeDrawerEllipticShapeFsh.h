#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// A filled ellipse ("filled" true: the offset is relative to the centre, the line bounds are the
// radii) or an outline (the offset runs across the ring), each with its shadow band, anti-aliased,
// premultiplied and scaled by "opacity".
MV_SHADER_HOLDER(MVShapeDrawerEllipticShapeFsh, filled, opacity);
