#pragma once

#include "MVKit/MVEnum.h"
#include "MVKit/MVVector.h"

// The named colour filters of the black-and-white feature: which colours come out light in the
// grey print. Gray is the engine's own luma weighting.
MV_ENUM_BEGIN(QVBWProcessorColorFilter, QVBWProcessorColorFilterGray, QVBWProcessorColorFilterRed,
              QVBWProcessorColorFilterGreen, QVBWProcessorColorFilterBlue, QVBWProcessorColorFilterOrange,
              QVBWProcessorColorFilterYellow)
// The filter colour the value stands for; Gray answers `gray` (the engine's default weighting).
MVVector3 filterColor(MVVector3 gray) const {
    switch (value()) {
        case QVBWProcessorColorFilterRed: return {1, 0, 0};
        case QVBWProcessorColorFilterGreen: return {0, 1, 0};
        case QVBWProcessorColorFilterBlue: return {0, 0, 1};
        case QVBWProcessorColorFilterOrange: return {1, 0.66f, 0};
        case QVBWProcessorColorFilterYellow: return {1, 1, 0};
        default: return gray;
    }
}
MV_ENUM_END(QVBWProcessorColorFilter)
