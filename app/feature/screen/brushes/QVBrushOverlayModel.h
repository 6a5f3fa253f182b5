#pragma once

#include <cstdint>
#include <memory>

#include "platform/foundation/Value.h"
#include "platform/runtime/Object.h"

// How the sample strokes are blended over the panel's background.
using QVBrushBlendMode = std::uint64_t;

// One layout of the sample-stroke panel, for a range of canvas aspect ratios.
class QVBrushOverlayLayoutModel : public pf::Object {
public:
    // One entry per sample stroke; null when missing.
    virtual pf::Value keyFrames() const = 0;
    virtual pf::Value brushRandomStateSeeds() const = 0;
    // Null, or one entry per stroke limiting its number of sample points.
    virtual pf::Value numberOfSamplePoints() const = 0;
    // Points.
    virtual double brushOverlayHeight() const = 0;
    // The background's polygons; two layouts with equal background models share a background.
    virtual pf::Value backgroundModel() const = 0;
};

// The sample-stroke panel of a brush target, in layouts for several aspect ratios.
class QVBrushOverlayModel : public pf::Object {
public:
    // The layout whose aspect ratio (width / height, > 0) is nearest.
    virtual std::shared_ptr<QVBrushOverlayLayoutModel> layoutModelForAspectRatio(double aspectRatio) const = 0;
    virtual QVBrushBlendMode blendMode() const = 0;
    virtual bool tinted() const = 0;
};
