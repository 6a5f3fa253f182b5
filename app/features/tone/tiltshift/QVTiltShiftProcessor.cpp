/*
 * Places the engine's blur, which receives the user's mask directly, behind the dual mask and
 * publishes its inversion as an observable key.
 */
#include "app/features/tone/tiltshift/QVTiltShiftProcessor.h"

QVTiltShiftProcessor::QVTiltShiftProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask,
                                           std::shared_ptr<MVTexture> output) {
    // The blur must exist before resetInputModel(), because the intensity reaction writes through
    // processor().
    makeDualMaskProcessors(std::make_shared<MVTiltShiftProcessor>(input, std::move(mask), output), input, output);
    resetInputModel();
}

void QVTiltShiftProcessor::describe(pf::ClassDescription<QVTiltShiftProcessor>& d) {
    describeDualMaskKeys(d, false);
    // Described by hand because the value and its limits are read from the engine, with no
    // property declared for them here.
    d.field("invertMask", &QVTiltShiftProcessor::invertMask, &QVTiltShiftProcessor::setInvertMask)
        .property("defaultInvertMask", &QVTiltShiftProcessor::defaultInvertMask)
        .property("minInvertMask", &QVTiltShiftProcessor::minInvertMask)
        .property("maxInvertMask", &QVTiltShiftProcessor::maxInvertMask);
}
