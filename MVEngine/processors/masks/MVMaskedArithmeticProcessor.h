#pragma once

#include <cstdint>
#include <memory>

#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"

// One pass that mixes two images of one size under a mask of that size: mask 0 keeps the first
// operand, 1 takes the second, values between blend linearly (the mask's red channel).
class MVMaskedArithmeticProcessor : public MVOneShotImageProcessor {
    PF_CLASS(MVMaskedArithmeticProcessor, MVOneShotImageProcessor)

public:
    // Operands and mask must have one size (parameter assertion).
    MVMaskedArithmeticProcessor(std::shared_ptr<MVTexture> first, std::shared_ptr<MVTexture> second,
                                std::shared_ptr<MVTexture> mask, std::shared_ptr<MVTexture> output);

    // Stored only: the mix is the one combination the program computes.
    PF_PROPERTY(std::uint64_t, operation, Operation)

protected:
    // Every pass samples its textures at the drawn pixel only.
    int samplingMargin() const override { return 1; }
};
