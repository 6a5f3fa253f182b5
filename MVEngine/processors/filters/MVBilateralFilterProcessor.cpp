/*
 * Binds the input twice, as the image to be filtered and as the fixed reference for colour
 * weights, and keeps the range sigma in the program's uniform alone.
 */
#include "MVEngine/processors/filters/MVBilateralFilterProcessor.h"

#include "MVEngine/processors/filters/MVBilateralFilterFsh.h"
#include "MVEngine/processors/filters/MVBilateralFilterVsh.h"

// The input is copied into both places; moving it into one could leave the other null.
MVBilateralFilterProcessor::MVBilateralFilterProcessor(std::shared_ptr<MVTexture> input, Textures outputs)
    : MVSeparableImageProcessor(MVBilateralFilterVsh::source(), MVBilateralFilterFsh::source(), input,
                                {{MVBilateralFilterFsh::originalTexture(), input}}, std::move(outputs)) {
    setRangeSigma(0.1f);
}

float MVBilateralFilterProcessor::rangeSigma() const {
    return objectForKeyedSubscript(MVBilateralFilterFsh::rangeSigma()).floatValue();
}

void MVBilateralFilterProcessor::setRangeSigma(float rangeSigma) {
    setObjectForKeyedSubscript(pf::Value(rangeSigma), MVBilateralFilterFsh::rangeSigma());
}
