#pragma once

#include "MVKit/MVVector.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Model.h"

// The box the sample strokes of the brush overlay lie in: its width and height as fractions of
// the stroke area, centred in it. JSON: {"boxDimensions": "(w, h)"}.
class QVBrushOverlayStrokeBoxModel : public pf::Model {
    PF_CLASS(QVBrushOverlayStrokeBoxModel, pf::Model)
public:
    PF_PROPERTY(MVVector2, boxDimensions, BoxDimensions, (MVVector2{1, 1}))

    static void describe(pf::ClassDescription<QVBrushOverlayStrokeBoxModel>& d);
    // The other's values over this one's (the same class).
    void mergeFromModel(const QVBrushOverlayStrokeBoxModel& model);
};
