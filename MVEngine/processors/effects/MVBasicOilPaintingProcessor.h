#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <opencv2/core.hpp>

#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVKit/MVBoundedProperty.h"

class MVTexture;

// The oil-painting filter on the CPU: every output pixel takes the mean colour of the most frequent
// intensity class in the (2 radius + 1)-pixel square window around it (edges repeated outwards;
// equal counts go to the darker class; means truncated; alpha 255). The intensity of a pixel is
// the mean of its red, green and blue, in `quantization` classes.
//
// Each column keeps a histogram of the classes in its window, updated by one leaving and one
// entering row per output row, so a pixel costs O(radius + quantization). Columns are split into
// one strip per processor core, run side by side; `process` returns when all are written.
void MVBasicOilPainting(const cv::Mat& src, cv::Mat* dst, unsigned radius, unsigned quantization,
                        std::size_t strips = 0);

// Oil painting from one byte RGBA texture into another of the same size, through their CPU
// mappings. Its output differs from its input at every setting, so it is never a passthrough.
class MVBasicOilPaintingProcessor : public MVImageProcessor {
    PF_CLASS(MVBasicOilPaintingProcessor, MVImageProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS(kMVDeclaredBoundedKeys)
    MV_NOT_PASSTHROUGH_FOR_DEFAULT_INPUT_MODEL

public:
    // Both byte RGBA of one size (parameter assertion otherwise).
    MVBasicOilPaintingProcessor(std::shared_ptr<MVTexture> inputTexture, std::shared_ptr<MVTexture> outputTexture);

    PF_BOUNDED_PROPERTY(std::uint64_t, quantization, Quantization, 2, 255, 20)
    PF_BOUNDED_PROPERTY(std::uint64_t, radius, Radius, 1, 10, 3)

    // Checks again that both textures are byte RGBA of one size (they may have been replaced),
    // then writes the whole output.
    void process() override;

    const std::shared_ptr<MVTexture>& inputTexture() const { return inputTexture_; }
    void setInputTexture(std::shared_ptr<MVTexture> texture) { inputTexture_ = std::move(texture); }
    const std::shared_ptr<MVTexture>& outputTexture() const { return outputTexture_; }
    void setOutputTexture(std::shared_ptr<MVTexture> texture) { outputTexture_ = std::move(texture); }

private:
    void verifyTextures() const;

    std::shared_ptr<MVTexture> inputTexture_;
    std::shared_ptr<MVTexture> outputTexture_;
};
