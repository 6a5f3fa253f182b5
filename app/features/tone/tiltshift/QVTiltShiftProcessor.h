#pragma once

#include <memory>

#include "MVEngine/processors/effects/MVTiltShiftProcessor.h"
#include "app/features/tone/dualmask/QVDualMaskFeatureProcessor.h"

using QVTiltShiftFeatureProcessorBase = QVDualMaskFeatureProcessor<MVTiltShiftProcessor>;

// The tilt-shift feature's processor: the engine's tilt-shift blur, which takes the user's mask
// itself, outside the dual mask (inside it when inverted). The strength is kept here with a
// default of its own, 0, and handed to the engine; the inversion is the engine's.
//
// Observers of the normalized centre and diameter hear only their own setters, not moves of the
// content centre and diameter.
class QVTiltShiftProcessor : public QVTiltShiftFeatureProcessorBase {
    PF_CLASS(QVTiltShiftProcessor, QVTiltShiftFeatureProcessorBase)
    MV_INPUT_MODEL_PROPERTY_KEYS(MV_GROUP_KEYS(dualMask), kMVDeclaredKeys, "invertMask")

public:
    QVTiltShiftProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask,
                         std::shared_ptr<MVTexture> output);

    // Strength of the blur outside the sharp band (0 none).
    PF_BOUNDED_PROPERTY(double, intensity, Intensity, 0.0, 1.0, 0.0, processor()->setIntensity(intensity()))

    bool invertMask() const { return processor()->invertMask(); }
    void setInvertMask(bool invert) {
        changeValue("invertMask", [&] { processor()->setInvertMask(invert); });
    }
    bool defaultInvertMask() const { return processor()->defaultInvertMask(); }
    bool minInvertMask() const { return processor()->minInvertMask(); }
    bool maxInvertMask() const { return processor()->maxInvertMask(); }

    static void describe(pf::ClassDescription<QVTiltShiftProcessor>& d);
};
