#pragma once

#include <memory>

#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"
#include "MVKit/MVVector.h"

// The blue-yellow lifting step of the edge-avoiding wavelet reconstruction at one level, at the
// level's own size: from the level as the pyramid made it (the original, the source texture) and
// as rebuilt so far (the input, whose pixels at even columns of even rows are final), it restores
// the pixels at odd columns of odd rows. Each is predicted from its diagonal neighbours with
// weights that fall across steps of the original's luminance, and the detail the prediction misses
// of the original comes back scaled by the compression factor, channel by channel; the other
// pixels are copied. Sampling is nearest-neighbour on all three textures.
class MVEAWBlueYellowProcessor : public MVOneShotImageProcessor {
    PF_CLASS(MVEAWBlueYellowProcessor, MVOneShotImageProcessor)

public:
    MVEAWBlueYellowProcessor(std::shared_ptr<MVTexture> original, std::shared_ptr<MVTexture> input,
                             std::shared_ptr<MVTexture> output);

    // Starts at (0, 0, 0, 0).
    MV_PROPERTY_WITH_REACTION(MVVector4, compressionFactor, CompressionFactor,
                              setObjectForKeyedSubscript(valueWithMVVector4(compressionFactor()), "compressionFactor"))
};
