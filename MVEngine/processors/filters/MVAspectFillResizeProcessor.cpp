#include "MVEngine/processors/filters/MVAspectFillResizeProcessor.h"

#include <algorithm>
#include <cmath>

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"

namespace {

bool drawable(const MVTexture& texture) {
    return texture.pixelFormat().bitDepth() == MVGLPixelBitDepth8 &&
           (texture.pixelFormat().components() == MVGLPixelComponentsR ||
            texture.pixelFormat().components() == MVGLPixelComponentsRGBA);
}

}  // namespace

MVAspectFillResizeProcessor::MVAspectFillResizeProcessor(std::shared_ptr<MVTexture> input,
                                                         std::shared_ptr<MVTexture> output)
    : inputTexture_(std::move(input)), outputTexture_(std::move(output)) {}

void MVAspectFillResizeProcessor::process() {
    MVParameterAssert(inputTexture_ && outputTexture_);
    MVParameterAssert(drawable(*inputTexture_) && drawable(*outputTexture_),
                      "Aspect fill resizing draws byte textures of one or four channels only");
    const cv::Size2d in = inputTexture_->size(), out = outputTexture_->size();
    const double scale = std::max(out.width / in.width, out.height / in.height);
    const double width = std::round(in.width * scale), height = std::round(in.height * scale);
    const pf::Rect rect = pf::Rect::make((out.width - width) * 0.5, (out.height - height) * 0.5, width, height);

    inputTexture_->mappedImageForReading([&](const cv::Mat& pixels, bool) {
        auto image = pf::Image::withMat(pixels);
        MVAssert(image.ok(), "The input's pixels make no image: %s", image.error().debugDescription().c_str());
        outputTexture_->mappedImageForWriting([&](cv::Mat* target, bool) {
            auto context = pf::BitmapContext::withMat(*target);
            MVAssert(context.ok(), "The output's pixels take no drawing: %s",
                     context.error().debugDescription().c_str());
            // The context's space is the bitmap's own (top-left origin, a unit per pixel), so the
            // image keeps the row order of the input's memory.
            (*context)->setShouldAntialias(true);
            (*context)->setInterpolationQuality(pf::InterpolationQuality::High);
            (*context)->drawImage(**image, rect);
            (*context)->flush();
        });
    });
}
