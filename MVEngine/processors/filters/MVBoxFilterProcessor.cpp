/*
 * Supplies the box filter's two shader stages to the separable base, which is handed the input and
 * all outputs.
 */
#include "MVEngine/processors/filters/MVBoxFilterProcessor.h"

#include "MVEngine/processors/filters/MVBoxFilterFsh.h"
#include "MVEngine/processors/filters/MVBoxFilterVsh.h"

MVBoxFilterProcessor::MVBoxFilterProcessor(std::shared_ptr<MVTexture> input, Textures outputs)
    : MVSeparableImageProcessor(MVBoxFilterVsh::source(), MVBoxFilterFsh::source(), std::move(input),
                                std::move(outputs)) {}
