#pragma once

#include <cstdint>
#include <memory>

#include "MVEngine/processors/framework/MVOneShotImageProcessor.h"
#include "MVKit/MVRotatedRect.h"
#include "MVKit/MVVector.h"

// How the input rect fills the output rect; the values are what the program sees.
enum : std::uint64_t {
    // Stretched over it.
    MVRectCopyFillModeStretch = 0,
    // Repeated over it at the input rect's own scale.
    MVRectCopyFillModeTile = 1,
};

// Copies a rotated rect of the input into a rotated rect of the output, stretched or tiled. The
// rest of the output keeps what it held.
class MVRectCopyProcessor : public MVOneShotImageProcessor {
    PF_CLASS(MVRectCopyProcessor, MVOneShotImageProcessor)

public:
    // Both rects start as the whole textures, stretching.
    MVRectCopyProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> output);

    // In input pixels; used at the next process(). A missing rect draws nothing.
    PF_PROPERTY(std::shared_ptr<MVRotatedRect>, inputRect, InputRect)
    // In output pixels.
    PF_PROPERTY(std::shared_ptr<MVRotatedRect>, outputRect, OutputRect)

    std::uint64_t fillMode() const { return fillMode_; }
    // Stores any value and writes it to the program's "fillMode"; modes other than stretch and
    // tile draw nothing.
    void setFillMode(std::uint64_t fillMode);

    void setDefaultValues();
    void process() override;
    // The output rect of the pass's target from the input rect of its source.
    void drawWithPlacement(const std::shared_ptr<MVNextIterationPlacement>& placement) override;
    // Sets the tile's frame on the program, then draws. A tile without area draws nothing.
    void processTileTexturingMode();
    // From the first point to the second in normalised texture coordinates of the input, as a unit
    // vector.
    MVVector2 directionVectorFromFirstPoint(pf::Point first, pf::Point second) const;

    const std::shared_ptr<MVTexture>& input() const { return inputTexture(); }
    const std::shared_ptr<MVTexture>& output() const { return outputTexture(); }

private:
    std::uint64_t fillMode_ = MVRectCopyFillModeStretch;
    PF_DETAIL_MEMBER(fillMode) { d.property("fillMode", &pfSelf::fillMode, &pfSelf::setFillMode); }
};
