#pragma once

#include <cstdint>
#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVKit/MVRotatedRect.h"

class MVDistributionSamplerFactory;
class MVFbo;
class MVMultiRectDrawer;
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
class MVRecomposeProcessor : public MVImageProcessor {
    PF_CLASS(MVRecomposeProcessor, MVImageProcessor)

public:
    // The input and the output must have one size and the mask must not be larger than the input
    // (parameter assertions). The mask's first channel is read, unsigned normalised or float.
    MVRecomposeProcessor(std::shared_ptr<MVTexture> input, std::shared_ptr<MVTexture> mask,
                         std::shared_ptr<MVTexture> output);

    void process() override;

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

    // The rectangles of the pass last prepared: one per run of kept lines that lie side by side.
    const std::vector<std::shared_ptr<MVRotatedRect>>& sourceRects() const { return sourceRects_; }
    const std::vector<std::shared_ptr<MVRotatedRect>>& targetRects() const { return targetRects_; }

private:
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
};
