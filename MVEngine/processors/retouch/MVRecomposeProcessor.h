#pragma once

#include <cstdint>
#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVEngine/processors/framework/MVScreenProcessing.h"
#include "MVKit/MVRotatedRect.h"

class MVDistributionSamplerFactory;
class MVFbo;
class MVMultiRectDrawer;
class MVOneShotImageProcessor;
class MVTexture;

// Shrinks a photo without scaling its content: removes `colsToDecimate` whole columns and
// `rowsToDecimate` whole rows and packs the remaining lines together, centred in an output of the
// input's size (recomposedRect()); the rest of the output is transparent. Which lines go comes
// from the mask: every line is weighted by how much of it the mask leaves below full, the weights
// smoothed across neighbouring lines, and a weighted random order of all lines is drawn from a
// generator of fixed seed; the first lines of the order are removed. Lines the mask protects go
// last. The same mask always gives the same order, and the lines removed for a count are among
// those removed for any larger count.
//
// Dimension 0 is the columns (one line per x), dimension 1 the rows. The orders are computed at
// the first process() and again whenever the mask's contents change; the counts cost only the two
// drawing passes (columns into an auxiliary texture, then rows into the output, one draw each).
//
// On screen (processToFramebufferWithSize) the recomposed picture is drawn straight from the
// input in one pass at the framebuffer's size, without writing the output: per column and per row
// a small table says which input line it comes from, and each screen pixel blends the four input
// texels that a bilinear read of the full-size result would blend. A slider frame thus costs one
// screen-sized pass, whatever the photo's size.
class MVRecomposeProcessor : public MVImageProcessor, public MVScreenProcessing {
    PF_CLASS(MVRecomposeProcessor, MVImageProcessor)

public:
    // The input and the output must have one size and the mask must not be larger than the input
    // (parameter assertions). The mask's first channel is read, unsigned normalised or float.
    MVRecomposeProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask,
                         std::shared_ptr<MVTexture> output);

    void process() override;
    // Draws the recomposed picture for `outputRect` of the output into the bound framebuffer, as
    // the output drawn there after process() would show it (up to rounding); the output texture
    // is left as it is.
    void processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) override;

    std::uint64_t rowsToDecimate() const { return rowsToDecimate_; }
    // Below the input's height: at least one row stays (parameter assertion otherwise).
    void setRowsToDecimate(std::uint64_t rowsToDecimate);
    std::uint64_t colsToDecimate() const { return colsToDecimate_; }
    // Below the input's width.
    void setColsToDecimate(std::uint64_t colsToDecimate);
    // Where the recomposed image lies in the output.
    cv::Rect2d recomposedRect() const;

    const std::shared_ptr<MVDistributionSamplerFactory>& samplerFactory() const { return samplerFactory_; }
    void setSamplerFactory(std::shared_ptr<MVDistributionSamplerFactory> factory);

    const std::shared_ptr<MVTexture>& input() const { return input_; }
    const std::shared_ptr<MVTexture>& mask() const { return mask_; }
    const std::shared_ptr<MVTexture>& output() const { return output_; }
    const std::shared_ptr<MVTexture>& auxiliary() const { return auxiliary_; }

    // --- The steps, for a dimension d (0 columns, 1 rows).
    void updateDecimationOrderIfNeeded();
    std::vector<float> calculateDecimationOrderForDimension(int d) const;
    // Empties the weights of the lines it orders.
    std::vector<float> calculateDecimationOrderForDimension(int d, std::vector<float>& frequencies) const;
    // One positive weight per input line.
    std::vector<float> calculateMaskFrequenciesForDimension(int d) const;
    // Per mask line, how much of it lies below full mask.
    cv::Mat reducedSumOfMaskForDimension(int d) const;
    // Each value once, at its first occurrence.
    static std::vector<float> uniqueSamples(const std::vector<float>& samples);
    void updateRectsForLinesToDecimateInDimension(int d);
    std::shared_ptr<MVRotatedRect> sourceRectForIndex(double index, int d) const;
    std::shared_ptr<MVRotatedRect> targetRectForIndex(double index, int d) const;
    const std::vector<float>& decimationOrderForDimension(int d) const;
    std::uint64_t linesToDecimateForDimension(int d) const;
    double reducedInputSizeForDecimationDimension(int d) const;

    // Per recomposed line of dimension d, the input line centre it comes from and that of the next
    // line (the last repeated), or -1 outside the recomposed rectangle: the screen pass's table.
    cv::Mat screenMapForDimension(int d) const;

    // The rectangles of the pass last prepared: one per run of kept lines that lie side by side.
    const std::vector<std::shared_ptr<MVRotatedRect>>& sourceRects() const { return sourceRects_; }
    const std::vector<std::shared_ptr<MVRotatedRect>>& targetRects() const { return targetRects_; }

private:
    // Which input lines the kept lines of dimension d are, in order, and where the first of them
    // lands in the output.
    std::vector<std::size_t> keptLinesForDimension(int d, std::size_t* offset) const;
    void updateScreenMapsIfNeeded();
    // `count` lines of dimension d from line `first`.
    std::shared_ptr<MVRotatedRect> lineRun(double first, double count, int d) const;

    std::shared_ptr<MVTexture> input_, mask_, output_, auxiliary_;
    std::shared_ptr<MVFbo> outputFbo_, auxiliaryFbo_;
    std::shared_ptr<MVMultiRectDrawer> drawer_;
    std::shared_ptr<MVDistributionSamplerFactory> samplerFactory_;
    std::uint64_t rowsToDecimate_ = 0;
    std::uint64_t colsToDecimate_ = 0;
    std::vector<float> rowsDecimationOrder_, colsDecimationOrder_;
    std::string maskTextureGenerationID_;
    bool hasOrders_ = false;
    std::vector<std::shared_ptr<MVRotatedRect>> sourceRects_, targetRects_;
    // The screen pass and its tables, made at its first draw; the tables are written again when a
    // count or the orders change.
    std::shared_ptr<MVOneShotImageProcessor> screenProcessor_;
    std::shared_ptr<MVTexture> columnMap_, rowMap_;
    std::uint64_t mappedCounts_[2] = {0, 0};
    std::uint64_t ordersVersion_ = 0, mappedOrdersVersion_ = 0;
};
