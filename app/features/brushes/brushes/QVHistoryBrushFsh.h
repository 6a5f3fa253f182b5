#pragma once

#include "MVEngine/gpu/MVShaderHolder.h"

// The history brush's fragment stage: the colour of "historyTexture" at the fragment's place in
// the target, shaped by the round dab ("sourceTexture") and weighted by "opacity", "flow" and
// "intensity" as the round brush weights its paint; premultiplied, for a source-over blend.
MV_SHADER_HOLDER(QVHistoryBrushFsh, sourceTexture, historyTexture, opacity, flow, intensity);
