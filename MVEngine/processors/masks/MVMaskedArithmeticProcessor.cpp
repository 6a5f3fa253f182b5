/*
 * Sets up one pass with the mask as the source texture and both operands as auxiliary ones; the
 * mixing itself is left to the shader.
 */
#include "MVEngine/processors/masks/MVMaskedArithmeticProcessor.h"

#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/masks/MVMaskedArithmeticFsh.h"
#include "MVKit/MVAssert.h"

namespace {

// Hands the mask back so that the checks run inside the base's initialiser, before the base is
// constructed.
const std::shared_ptr<MVTexture>& verifiedMask(const std::shared_ptr<MVTexture>& first,
                                               const std::shared_ptr<MVTexture>& second,
                                               const std::shared_ptr<MVTexture>& mask) {
    MVParameterAssert(first && second && mask, "Operand and mask textures cannot be nil");
    // Two comparisons cover all three textures, as the second operand links the first to the mask.
    // Sizes must match exactly, so a mask of 100 by 101 fails with operands of 100 by 100. The
    // output is not compared.
    MVParameterAssert(first->size() == second->size() && second->size() == mask->size(),
                      "Operands and mask textures must be of the same size");
    return mask;
}

}  // namespace

MVMaskedArithmeticProcessor::MVMaskedArithmeticProcessor(std::shared_ptr<MVTexture> first,
                                                         std::shared_ptr<MVTexture> second,
                                                         std::shared_ptr<MVTexture> mask,
                                                         std::shared_ptr<MVTexture> output)
    : MVOneShotImageProcessor(
          MVPassthroughShaderVsh::source(), MVMaskedArithmeticFsh::source(), verifiedMask(first, second, mask),
          {{MVMaskedArithmeticFsh::firstTexture(), first}, {MVMaskedArithmeticFsh::secondTexture(), second}},
          std::move(output)) {}
