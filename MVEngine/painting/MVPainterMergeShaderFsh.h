#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// Draws a painter's stroke texture onto its canvas at the end of a stroke.
MV_SHADER_HOLDER(MVPainterMergeShaderFsh, sourceTexture);
