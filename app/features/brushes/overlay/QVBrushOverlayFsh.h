#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The brush overlay's fragment stage: the panel's texture ("sourceTexture"), premultiplied, faded
// by "opacity", for a premultiplied source-over blend onto the canvas.
MV_SHADER_HOLDER(QVBrushOverlayFsh, sourceTexture, opacity);
