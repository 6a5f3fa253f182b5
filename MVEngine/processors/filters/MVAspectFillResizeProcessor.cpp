#include "MVEngine/processors/filters/MVAspectFillResizeProcessor.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"

namespace {

// Rows copied out of a shared texture under one hold of its lock.
constexpr int kBandRows = 256;

bool drawable(const MVTexture& texture) {
    return texture.pixelFormat().bitDepth() == MVGLPixelBitDepth8 &&
           (texture.pixelFormat().components() == MVGLPixelComponentsR ||
            texture.pixelFormat().components() == MVGLPixelComponentsRGBA);
}

// The part of an input of the given size that fills an output of the given size at the given
// scale, in whole input pixels. It follows the exact scale rather than the drawn rect, whose size
// is rounded to whole output pixels: 4000 x 3000 into 1000 x 1000 shows the middle 3000 columns,
// not 3001, and a whole-number ratio keeps area averaging on its block path.
cv::Rect shownPart(cv::Size in, cv::Size out, double scale) {
    const double width = std::min<double>(in.width, std::round(out.width / scale));
    const double height = std::min<double>(in.height, std::round(out.height / scale));
    return cv::Rect(static_cast<int>(std::round((in.width - width) * 0.5)),
                    static_cast<int>(std::round((in.height - height) * 0.5)), std::max(1, static_cast<int>(width)),
                    std::max(1, static_cast<int>(height)));
}

// Area averaging when shrinking, cubic interpolation when enlarging, as high-quality 2-D drawing
// resamples. Cubic lobes may carry premultiplied colour past its alpha, which is cut back.
void resample(const cv::Mat& shown, cv::Mat& target) {
    const bool shrinking = target.cols < shown.cols || target.rows < shown.rows;
    cv::resize(shown, target, target.size(), 0, 0, shrinking ? cv::INTER_AREA : cv::INTER_CUBIC);
    if (shrinking || target.channels() != 4) return;
    target.forEach<cv::Vec4b>([](cv::Vec4b& pixel, const int*) {
        for (int c = 0; c < 3; ++c) pixel[c] = std::min(pixel[c], pixel[3]);
    });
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

    auto resize = [&](const cv::Mat& pixels) {
        if (inputTexture_->pixelFormat().components() == outputTexture_->pixelFormat().components()) {
            // Straight resampling of the shown part in memory: what the drawing below makes, within
            // the differences of two resampling kernels, and many times faster than its filter.
            const cv::Rect shown = shownPart(pixels.size(), cv::Size(out), scale);
            outputTexture_->mappedImageForWriting([&](cv::Mat* target, bool) { resample(pixels(shown), *target); });
            return;
        }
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
    };
    // A texture that other threads draw with (the photo the screen shows, resized on the GPU
    // queue for preset thumbnails) is copied out a band at a time and resized outside its lock:
    // the resize of a 12-megapixel photo takes several frames, and the screen's next draw of the
    // texture would wait for all of it.
    if (auto shared = std::dynamic_pointer_cast<MVMMTexture>(inputTexture_))
        resize(shared->imageReadInBands(kBandRows));
    else
        inputTexture_->mappedImageForReading([&](const cv::Mat& pixels, bool) { resize(pixels); });
}
