/*
 * Hands the passthrough shader pair to the one-pass base with no auxiliary textures or uniforms of
 * its own, leaving the drawing to it.
 */
#include "MVEngine/processors/framework/MVPassthroughProcessor.h"

#include "MVEngine/drawers/MVPassthroughShaderFsh.h"
#include "MVEngine/drawers/MVPassthroughShaderVsh.h"

MVPassthroughProcessor::MVPassthroughProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output)
    : MVOneShotImageProcessor(MVPassthroughShaderVsh::source(), MVPassthroughShaderFsh::source(), std::move(input),
                              std::move(output)) {}
