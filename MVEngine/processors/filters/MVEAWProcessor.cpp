/*
 * Rebuilds a luminance pyramid from coarse to fine with two lifting steps per level. Construction
 * makes the luminance texture, the conversion that fills it and the pyramid below it. Each run
 * refills the levels, then walks towards level 0, where every red-black step writes its result
 * over the next finer level. Snapshots keep the untouched pixels that the following step needs as
 * its original, and the finished level 0 is copied to the output.
 */
#include "MVEngine/processors/filters/MVEAWProcessor.h"

#include <cmath>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/filters/MVColorConversionProcessor.h"
#include "MVEngine/processors/filters/MVEAWBlueYellowProcessor.h"
#include "MVEngine/processors/filters/MVEAWRedBlackProcessor.h"
#include "MVEngine/processors/filters/MVPyramidProcessor.h"
#include "MVKit/MVAssert.h"

MVEAWProcessor::MVEAWProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output) {
    MVParameterAssert(input && output, "Given input and output textures cannot be nil");
    outputTexture_ = std::move(output);
    // Reads the member because the argument has just been moved from.
    auto luminance = MVTexture::textureWithPropertiesOf(*outputTexture_);
    createConversionProcessor(std::move(input), luminance);
    createPyramidProcessor(luminance);
}

void MVEAWProcessor::createConversionProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output) {
    conversionProcessor_ = std::make_shared<MVColorConversionProcessor>(std::move(input), std::move(output));
    conversionProcessor_->setMode(MVColorConversionModeRGBToLuminance);
}

void MVEAWProcessor::createPyramidProcessor(const std::shared_ptr<MVTexture>& luminance) {
    Textures pyramid = MVPyramidProcessor::levelsForInput(luminance);
    Textures levels{luminance};
    levels.insert(levels.end(), pyramid.begin(), pyramid.end());
    setLevels(std::move(levels));
    pyramidProcessor_ = std::make_shared<MVPyramidProcessor>(luminance, std::move(pyramid));
}

void MVEAWProcessor::setLevels(Textures levels) {
    levels_ = std::move(levels);
    for (const auto& level : levels_) applyNearestInterpolation(level);
}

void MVEAWProcessor::applyNearestInterpolation(const std::shared_ptr<MVTexture>& texture) {
    texture->setMinFilterInterpolation(MVTextureInterpolationNearest);
    texture->setMagFilterInterpolation(MVTextureInterpolationNearest);
}

void MVEAWProcessor::preprocess() {
    conversionProcessor_->process();
    // Nearest-neighbour sampling of the luminance makes each level the even pixels of the one
    // before, which the lifting steps count on.
    const std::shared_ptr<MVTexture>& luminance = levels_.front();
    luminance->executeAndPreserveParameters([&] {
        applyNearestInterpolation(luminance);
        pyramidProcessor_->process();
    });
}

void MVEAWProcessor::process() {
    // Needed on every run, since the lifting steps of the previous one overwrote the levels.
    preprocess();
    const std::size_t count = levels_.size();
    std::shared_ptr<MVTexture> current = levels_[count - 2];
    // The decrement in the test makes the first k equal N - 2. With four levels k runs 2, 1, 0:
    // level 2 is its own original and writes level 1, level 1 uses its snapshot and writes level
    // 0, and level 0 uses its snapshot and writes itself.
    for (std::size_t k = count - 1; k-- > 0;) {
        std::shared_ptr<MVTexture> original = current;
        if (k >= 1) {
            // Level k - 1 as the pyramid made it, before this level's red-black step overwrites it.
            current = snapshotOfLevel(k - 1);
            levels_[k - 1]->cloneTo(current);
        } else if (original == levels_[0]) {
            // With a single level the red-black step would write into its own original.
            original = snapshotOfLevel(0);
            levels_[0]->cloneTo(original);
        }
        processLevel(k, original);
    }
    // Level 0 holds the result by now, no longer the plain luminance.
    levels_[0]->cloneTo(outputTexture_);
}

const std::shared_ptr<MVTexture>& MVEAWProcessor::snapshotOfLevel(std::size_t level) {
    // Grows to the full level count at once, so asking for another level does not move the entries
    // already handed out by reference.
    if (snapshots_.size() < levels_.size()) snapshots_.resize(levels_.size());
    std::shared_ptr<MVTexture>& snapshot = snapshots_[level];
    if (!snapshot || snapshot->size() != levels_[level]->size() ||
        snapshot->pixelFormat() != levels_[level]->pixelFormat()) {
        snapshot = MVTexture::textureWithPropertiesOf(*levels_[level]);
        applyNearestInterpolation(snapshot);
    }
    return snapshot;
}

void MVEAWProcessor::processLevel(std::size_t level, const std::shared_ptr<MVTexture>& original) {
    if (stages_.size() < levels_.size()) stages_.resize(levels_.size());
    LevelStage& stage = stages_[level];
    // Snapshots keep their identity from run to run, so comparing pointers is enough to reuse a
    // stage; a replaced texture rebuilds both steps.
    if (!stage.blueYellow || stage.original != original || stage.level != levels_[level]) {
        stage.original = original;
        stage.level = levels_[level];
        // The blue-yellow step reads the level itself, so its result needs a separate texture,
        // which the red-black step then reads.
        stage.temporary = MVTexture::textureWithPropertiesOf(*levels_[level]);
        applyNearestInterpolation(stage.temporary);
        stage.blueYellow = std::make_shared<MVEAWBlueYellowProcessor>(original, levels_[level], stage.temporary);
        stage.redBlack =
            std::make_shared<MVEAWRedBlackProcessor>(original, stage.temporary, levels_[level == 0 ? 0 : level - 1]);
    }
    // Set on each run, because the factor may change while the cached processors stay.
    const MVVector4 factor = compressionFactorForLevel(level);
    stage.blueYellow->setCompressionFactor(factor);
    stage.blueYellow->process();
    stage.redBlack->setCompressionFactor(factor);
    stage.redBlack->process();
}

// With four levels and a component of 0.5, levels 2, 1 and 0 get 1, 0.5 and 0.25. A component of 0
// still gives 1 at level 2, as pow(0, 0) is 1. Converting to double before subtracting keeps the
// unsigned sizes from wrapping.
MVVector4 MVEAWProcessor::compressionFactorForLevel(std::size_t level) const {
    const double power = static_cast<double>(levels_.size()) - 2 - static_cast<double>(level);
    auto raise = [&](float c) { return static_cast<float>(std::pow(static_cast<double>(c), power)); };
    return {raise(compressionFactor_.x), raise(compressionFactor_.y), raise(compressionFactor_.z),
            raise(compressionFactor_.w)};
}
