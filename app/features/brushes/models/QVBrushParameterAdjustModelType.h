#pragma once

#include "MVKit/MVEnum.h"

namespace pf {
class Class;
}

// The kinds of adjust model, one class each: regular brushes, edge-avoiding brushes (which add
// sigma) and stitches brushes (whose size also moves stitch length and spacing).
MV_ENUM_BEGIN(QVBrushParameterAdjustModelType, QVBrushParameterAdjustModelTypeRegular,
              QVBrushParameterAdjustModelTypeEdgeAvoiding, QVBrushParameterAdjustModelTypeStitches)
    // The adjust model class of the kind, from a fixed table; a value without a field fails a
    // parameter assertion.
    const pf::Class& classOfBrushAdjustModel() const;
MV_ENUM_END(QVBrushParameterAdjustModelType)
