#pragma once

#include <memory>

#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"
#include "MVKit/MVVector.h"

// The red-black lifting step of the edge-avoiding wavelet reconstruction at one level: from the
// level as the pyramid made it (the original, the source texture) and after its blue-yellow step
// (the input), it restores the pixels whose column and row differ in parity from their four
// neighbours, as the blue-yellow step does, and writes the completed level to the output: the next
// finer level, whose pixels at even columns of even rows it becomes (the others are left to that
// level's steps), or, for the finest, the level itself at its own size.
class MVEAWRedBlackProcessor : public MVOneShotImageProcessor {
    PF_CLASS(MVEAWRedBlackProcessor, MVOneShotImageProcessor)

public:
    MVEAWRedBlackProcessor(std::shared_ptr<MVTexture> original, std::shared_ptr<MVTexture> input,
                           std::shared_ptr<MVTexture> output);

    // Starts at (0, 0, 0, 0).
    MV_PROPERTY_WITH_REACTION(MVVector4, compressionFactor, CompressionFactor,
                              setObjectForKeyedSubscript(valueWithMVVector4(compressionFactor()), "compressionFactor"))
};
