#pragma once

#include "platform/graphics/Size.h"

// A processor that reports its content sizes in pixels: the input photo and the output canvas
// (Vavezido, and frames and borders with a transformable content).
class QVFeatureContentDimensionsProvider {
public:
    virtual ~QVFeatureContentDimensionsProvider() = default;
    virtual pf::Size inputSize() const = 0;
    virtual pf::Size outputSize() const = 0;
};
