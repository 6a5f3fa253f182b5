/*
 * Hands the box filter's vertex and fragment shaders to the separable processor, which does all
 * further work.
 */
#include "MVEngine/processors/MVBoxFilterProcessor.h"

#include "MVEngine/processors/MVBoxFilterFsh.h"
#include "MVEngine/processors/MVBoxFilterVsh.h"

MVBoxFilterProcessor::MVBoxFilterProcessor(std::shared_ptr<MVTexture> input, Textures outputs)
    : MVSeparableImageProcessor(MVBoxFilterVsh::source(), MVBoxFilterFsh::source(), std::move(input),
                                std::move(outputs)) {}
