#pragma once

#include <cstdint>
#include <memory>

#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"

// What the arithmetic processor computes from its operands, channel by channel (alpha too). Results
// are clamped to the output's range as its pixel format stores them (0 to 1 for bytes); codes
// without an operation copy the first operand.
enum MVArithmeticOperation : std::uint64_t {
    MVArithmeticOperationAdd = 0,
    // First minus second.
    MVArithmeticOperationSubtract = 1,
    MVArithmeticOperationMultiply = 2,
    // First over second; 0 where the second is 0.
    MVArithmeticOperationDivide = 3,
    MVArithmeticOperationMinimum = 4,
    MVArithmeticOperationMaximum = 5,
    MVArithmeticOperationAbsoluteDifference = 6,
};

// One pass that combines two images of one size pixel by pixel into the output, by an operation
// chosen at run time. An output of another size is resampled. Operands and output hold
// premultiplied colour and the operation acts on all four stored channels, so that sums,
// differences, products and quotients of premultiplied colours stay premultiplied, with alpha
// combined by the same operation.
class MVArithmeticProcessor : public MVOneShotImageProcessor {
    PF_CLASS(MVArithmeticProcessor, MVOneShotImageProcessor)

public:
    // The operands must have the same size (parameter assertion).
    MVArithmeticProcessor(std::shared_ptr<MVTexture> first, std::shared_ptr<MVTexture> second,
                          std::shared_ptr<MVTexture> output);

    // Any code is stored and written to the program's "operationType".
    MV_PROPERTY_WITH_REACTION(std::uint64_t, operation, Operation, writeOperation())

protected:
    // Every pass samples its textures at the drawn pixel only.
    int samplingMargin() const override { return 1; }

private:
    void writeOperation();
};
