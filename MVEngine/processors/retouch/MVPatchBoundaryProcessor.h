#pragma once

#include <memory>

#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"
#include "MVKit/MVBoundedProperty.h"
#include "MVKit/MVVector.h"

// Turns a mask into its boundary: 1 on the outermost texels of the region where the mask's red
// channel exceeds `threshold` (a line one texel wide, closed wherever the region is; the texture's
// edges close it too), 0 elsewhere. One GPU pass of the input over an output of the same size; the
// patch solver reads the result's red channel.
class MVPatchBoundaryProcessor : public MVOneShotImageProcessor {
    PF_CLASS(MVPatchBoundaryProcessor, MVOneShotImageProcessor)

public:
    MVPatchBoundaryProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output);

    // A pixel whose red value is above this counts as inside the patch.
    PF_BOUNDED_PROPERTY(double, threshold, Threshold, 0.0, 1.0, 0.0, writeThreshold())

    // One texel of the input in normalised coordinates, set from the input's size when made.
    MVVector2 texelOffset() const { return texelOffset_; }
    void setTexelOffset(MVVector2 offset);

    const std::shared_ptr<MVTexture>& input() const { return inputTexture(); }
    const std::shared_ptr<MVTexture>& output() const { return outputTexture(); }

private:
    void writeThreshold();

    MVVector2 texelOffset_{0, 0};
};
