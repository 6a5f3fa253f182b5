#pragma once

#include <memory>
#include <vector>

#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVKit/MVVector.h"

class MVColorConversionProcessor;
class MVEAWBlueYellowProcessor;
class MVEAWRedBlackProcessor;
class MVPyramidProcessor;
class MVTexture;

// A multi-scale, edge-aware detail filter after the edge-avoiding wavelet transform. The input's
// luminance is decomposed into a nearest-neighbour pyramid (each level the even pixels of the one
// before) and rebuilt from the coarse levels towards the finest: at each level a blue-yellow and a
// red-black lifting step restore the pixels the coarser level lacks, predicting them with
// edge-avoiding weights and adding back the detail the prediction misses, scaled per level. With
// the default factor (1, 1, 1, 1) the output is the luminance itself; smaller factors flatten fine
// detail while keeping edges, larger ones enhance it. The lifting steps' processors and their
// working textures are made once and kept from run to run.
class MVEAWProcessor : public MVImageProcessor {
    PF_CLASS(MVEAWProcessor, MVImageProcessor)

public:
    using Textures = std::vector<std::shared_ptr<MVTexture>>;

    // The luminance and the result take the output's size and pixel format.
    MVEAWProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output);

    // Converts the input to luminance and decomposes it.
    void preprocess() override;
    void process() override;
    void processLevel(std::size_t level, const std::shared_ptr<MVTexture>& original);

    // The factor of level k: each component raised to the power N - 2 - k for N levels, so the
    // coarsest rebuilt level gets (1, 1, 1, 1) and finer ones ever more of the factor.
    MVVector4 compressionFactorForLevel(std::size_t level) const;
    static void applyNearestInterpolation(const std::shared_ptr<MVTexture>& texture);

    MVVector4 compressionFactor() const { return compressionFactor_; }
    void setCompressionFactor(MVVector4 factor) { compressionFactor_ = factor; }

    // The luminance, then the pyramid's levels, finest first; all sampled nearest-neighbour.
    const Textures& levels() const { return levels_; }
    void setLevels(Textures levels);
    const std::shared_ptr<MVTexture>& outputTexture() const { return outputTexture_; }
    const std::shared_ptr<MVColorConversionProcessor>& conversionProcessor() const { return conversionProcessor_; }
    const std::shared_ptr<MVPyramidProcessor>& pyramidProcessor() const { return pyramidProcessor_; }

private:
    void createConversionProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output);
    void createPyramidProcessor(const std::shared_ptr<MVTexture>& luminance);

    // Level k's snapshot as the pyramid made it, taken before its red-black step overwrites it.
    const std::shared_ptr<MVTexture>& snapshotOfLevel(std::size_t level);

    // The lifting steps of one level, made for the textures they were built on.
    struct LevelStage {
        std::shared_ptr<MVTexture> original, level, temporary;
        std::shared_ptr<MVEAWBlueYellowProcessor> blueYellow;
        std::shared_ptr<MVEAWRedBlackProcessor> redBlack;
    };

    std::shared_ptr<MVColorConversionProcessor> conversionProcessor_;
    std::shared_ptr<MVPyramidProcessor> pyramidProcessor_;
    std::vector<LevelStage> stages_;
    Textures snapshots_;
    Textures levels_;
    std::shared_ptr<MVTexture> outputTexture_;
    MVVector4 compressionFactor_{1, 1, 1, 1};
};
