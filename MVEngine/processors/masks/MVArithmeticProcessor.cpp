/*
 * Feeds two operands to a one-pass program, the first as its source texture and the second as an
 * auxiliary one. The operation reaches the shader as its plain number, so changing it needs no
 * other program.
 */
#include "MVEngine/processors/masks/MVArithmeticProcessor.h"

#include "MVEngine/drawers/MVPassthroughShaderVsh.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/masks/MVArithmeticFsh.h"
#include "MVKit/MVAssert.h"

namespace {

// Called while the base's arguments are being built, because a check in the constructor body would
// run only after the base had used both textures.
const std::shared_ptr<MVTexture>& verifiedFirst(const std::shared_ptr<MVTexture>& first,
                                                const std::shared_ptr<MVTexture>& second) {
    MVParameterAssert(first && second, "Operand textures cannot be nil");
    MVParameterAssert(first->size() == second->size(), "Operand textures must be of the same size");
    return first;
}

}  // namespace

MVArithmeticProcessor::MVArithmeticProcessor(std::shared_ptr<MVTexture> first, std::shared_ptr<MVTexture> second,
                                             std::shared_ptr<MVTexture> output)
    : MVOneShotImageProcessor(MVPassthroughShaderVsh::source(), MVArithmeticFsh::source(), verifiedFirst(first, second),
                              {{MVArithmeticFsh::secondTexture(), second}}, std::move(output)) {}

void MVArithmeticProcessor::writeOperation() {
    setObjectForKeyedSubscript(pf::Value(operation()), MVArithmeticFsh::operationType());
}
