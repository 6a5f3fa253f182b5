/*
 * Pairs the input with a framebuffer over the output, taken from the current context's pool when
 * the pass starts, so a context must be current by then.
 */
#include "MVEngine/processors/framework/MVOneShotProcessingStrategy.h"

#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVFboPool.h"
#include "MVEngine/processors/framework/MVNextIterationPlacement.h"
#include "MVKit/MVAssert.h"

std::shared_ptr<MVNextIterationPlacement> MVOneShotProcessingStrategy::iterationStarted() {
    auto pool = MVFboPool::currentPool();
    MVAssert(pool, "Processing needs a current GL context");
    return std::make_shared<MVNextIterationPlacement>(input_, pool->fboWithTexture(output_));
}
