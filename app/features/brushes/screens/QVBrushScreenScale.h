#pragma once

#include <memory>

#include "platform/foundation/Result.h"

class QVBrushModel;

// The size a brush item paints with on a screen: on a pad the item's scale is multiplied by the
// screen's factor (1.2 for doodle, 1.8 for effects brushes) and clamped into the scale range of a
// brush of the model; elsewhere the model is the item's own. The item's model is never changed:
// a pad gets a new model, so that picking the same brush again starts from the loaded scale
// instead of multiplying it once more. A model without a scale scales the brush's default. A
// model no brush takes is an error.
pf::Result<std::shared_ptr<QVBrushModel>> qv_brushModelAdjustedToScreen(const std::shared_ptr<QVBrushModel>& model,
                                                                       double scaleFactor, bool padIdiom);
