/*
 * Solves the membrane on the CPU from inputs resampled on the GPU. A call first compares a
 * signature of its inputs, then refreshes the mask's boundary and denominator if the mask changed,
 * and then reads back both resampled images, convolves their boundary difference and loads the
 * quotient into the output. Moving a rect therefore repeats the difference and its convolutions
 * but not the mask's work. The kernel's transform, the frames and the padded grid all follow from
 * the output's size, which is fixed at construction.
 */
#include "MVEngine/processors/retouch/MVPatchSolverProcessor.h"

#include <cmath>
#include <cstdio>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/filters/MVFFTConvolutionProcessor.h"
#include "MVEngine/processors/filters/MVFFTProcessor.h"
#include "MVEngine/processors/filters/MVRectCopyProcessor.h"
#include "MVEngine/processors/filters/MVSplitComplexMat.h"
#include "MVEngine/processors/retouch/MVPatchBoundaryProcessor.h"
#include "MVEngine/storage/MVOpenCVExtensions.h"
#include "MVKit/MVAssert.h"

namespace {

std::shared_ptr<MVTexture> checkedOutput(std::shared_ptr<MVTexture> output) {
    MVParameterAssert(output);
    MVParameterAssert(output->bitDepth() == MVGLPixelBitDepth16 && output->dataType() == MVGLPixelDataTypeFloat,
                      "Output texture must be of half-float precision, got: %s",
                      MVGLPixelFormatName(output->pixelFormat()).c_str());
    MVParameterAssert(output->size().width >= 1 && output->size().height >= 1, "Output texture must not be empty");
    return output;
}

// Exact: every bit of the rectangle and its angle, so that the smallest move solves anew.
std::string rectSignature(const std::shared_ptr<MVRotatedRect>& rect) {
    // The %a format writes a double in hexadecimal without rounding. Five of them take at most 24
    // characters each, so the buffer has room to spare.
    if (!rect) return "none";
    const pf::Rect& r = rect->rect();
    char text[160];
    std::snprintf(text, sizeof(text), "%a %a %a %a %a", r.origin.x, r.origin.y, r.size.width, r.size.height,
                  rect->angle());
    return text;
}

}  // namespace

MVPatchSolverProcessor::MVPatchSolverProcessor(std::shared_ptr<MVTexture> mask, std::shared_ptr<MVTexture> source,
                                               std::shared_ptr<MVTexture> target, std::shared_ptr<MVTexture> output) {
    output_ = checkedOutput(std::move(output));
    MVParameterAssert(mask);
    MVParameterAssert(source);
    MVParameterAssert(target);
    mask_ = std::move(mask);
    source_ = std::move(source);
    target_ = std::move(target);
    const double longer = std::max(output_->size().width, output_->size().height);
    // An output of 200 × 120 gives log2(200) ≈ 7.64, so k = 8 and N = 256; a longer side of
    // exactly 256 also gives 256. The check that a side is at least 1 keeps k from being negative.
    const auto k = static_cast<int>(std::ceil(std::log2(longer)));
    workingSize_ = cv::Size2d(double(1 << k), double(1 << k));
    // The kernel and the frames need workingSize_, and the default rects are passed to the
    // resizers, so these three calls keep this order.
    createTransformedKernel();
    createResizersAndTextures();
    setDefaultValues();
}

cv::Size MVPatchSolverProcessor::paddedWorkingSize() const {
    // Twice the frame keeps the circular convolution from wrapping into the result. With N = 256,
    // two texels of the frame are at most 255 apart, within the 256 that the 512 grid's kernel
    // reaches from its centre.
    return {static_cast<int>(workingSize_.width * 2), static_cast<int>(workingSize_.height * 2)};
}

cv::Rect MVPatchSolverProcessor::unpaddedRect() const {
    // Centres the frame in the padded grid: for N = 256 it covers 128 to 383 on both axes. For N =
    // 1 the offset truncates to 0.
    return {static_cast<int>(workingSize_.width / 2), static_cast<int>(workingSize_.height / 2),
            static_cast<int>(workingSize_.width), static_cast<int>(workingSize_.height)};
}

cv::Rect2d MVPatchSolverProcessor::maskWorkingRect() const {
    return {0, 0, output_->size().width, output_->size().height};
}

cv::Mat_<float> MVPatchSolverProcessor::kernelForPaddedSize(cv::Size size) {
    cv::Mat_<float> kernel(size);
    const int cy = size.height / 2, cx = size.width / 2;
    for (int i = 0; i < size.height; ++i)
        for (int j = 0; j < size.width; ++j) {
            const auto dy = static_cast<float>(cy - i), dx = static_cast<float>(cx - j);
            const auto d = static_cast<float>(std::sqrt(double(dy) * dy + double(dx) * dx));
            // The 0.1 keeps the centre finite, at about 316; one texel away the weight is about
            // 0.79. The kernel needs no normalising, because a constant factor cancels when the
            // two convolutions are divided.
            kernel(i, j) = 1.0f / powf(d + 0.1f, 2.5f);
        }
    return kernel;
}

void MVPatchSolverProcessor::createTransformedKernel() {
    paddedTransformedKernel_ = std::make_shared<MVSplitComplexMat>();
    MVFFTProcessor fft(kernelForPaddedSize(paddedWorkingSize()), paddedTransformedKernel_);
    fft.process();
}

void MVPatchSolverProcessor::createResizersAndTextures() {
    // The resizers write just the output-sized region of each frame, so the rest has to start out
    // as zeros. For a 200 × 120 output, the remainder of the 256 × 256 frame stays empty.
    auto working = [&] {
        auto texture = MVTexture::byteRGBATextureWithSize(workingSize_);
        texture->clearWithColor({0, 0, 0, 0});
        return texture;
    };
    sourceResized_ = working();
    targetResized_ = working();
    maskResized_ = working();
    sourceResizer_ = std::make_shared<MVRectCopyProcessor>(source_, sourceResized_);
    targetResizer_ = std::make_shared<MVRectCopyProcessor>(target_, targetResized_);
    maskResizer_ = std::make_shared<MVRectCopyProcessor>(mask_, maskResized_);
    const cv::Rect2d region = maskWorkingRect();
    const auto regionRect = MVRotatedRect::rect(pf::Rect::make(region.x, region.y, region.width, region.height));
    for (const auto& resizer : {sourceResizer_, targetResizer_, maskResizer_}) resizer->setOutputRect(regionRect);
}

// Goes through the setters so that the resizers receive the rects as well.
void MVPatchSolverProcessor::setDefaultValues() {
    const cv::Size2d size = source_->size();
    setSourceRect(MVRotatedRect::rect(pf::Rect::make(0, 0, size.width, size.height)));
    setTargetRect(MVRotatedRect::rect(pf::Rect::make(0, 0, size.width, size.height)));
}

// Nothing is solved here; the next process() sees the new rect in its signature.
void MVPatchSolverProcessor::setSourceRect(std::shared_ptr<MVRotatedRect> rect) {
    sourceRect_ = std::move(rect);
    sourceResizer_->setInputRect(sourceRect_);
}

void MVPatchSolverProcessor::setTargetRect(std::shared_ptr<MVRotatedRect> rect) {
    targetRect_ = std::move(rect);
    targetResizer_->setInputRect(targetRect_);
}

std::string MVPatchSolverProcessor::inputsSignature() const {
    // The output's own generation is part of the signature, so a membrane overwritten from
    // elsewhere under a new ID is solved again.
    return mask_->generationID() + "|" + source_->generationID() + "|" + target_->generationID() + "|" +
           output_->generationID() + "|" + rectSignature(sourceRect_) + "|" + rectSignature(targetRect_);
}

void MVPatchSolverProcessor::process() {
    const std::string signature = inputsSignature();
    if (signature == lastSolvedSignature_) return;
    // Has to precede the solve, which uses both the boundary and the denominator.
    processMaskIfNeeded();

    sourceResizer_->process();
    targetResizer_->process();
    cv::Mat s, t;
    // Floats are needed because target minus source can be negative.
    sourceResized_->mappedImageForReading([&](const cv::Mat& image, bool) { MVConvertMat(image, &s, CV_32FC4); });
    targetResized_->mappedImageForReading([&](const cv::Mat& image, bool) { MVConvertMat(image, &t, CV_32FC4); });
    const cv::Mat membrane = membraneForBoundaryDifference(differenceAtBoundary(s, t));

    const cv::Rect2d region = maskWorkingRect();
    cv::Mat half;
    MVConvertMat(membrane(cv::Rect(0, 0, static_cast<int>(region.width), static_cast<int>(region.height))), &half,
                 CV_16UC4);
    output_->load(half);
    ++membraneComputations_;
    // Taken again after the load: if loading gives the output a new generation ID, the signature
    // from the top would not match next time, and each call would solve again.
    lastSolvedSignature_ = inputsSignature();
}

void MVPatchSolverProcessor::processMaskIfNeeded() {
    const std::string generation = mask_->generationID();
    // The empty test covers the first call. The rects play no part, because the mask is resampled
    // independently of them.
    if (!paddedChi_.empty() && generation == lastProcessedMaskGenerationID_) return;
    createBoundary();
    calculateChi();
    lastProcessedMaskGenerationID_ = generation;
}

void MVPatchSolverProcessor::createBoundary() {
    maskResizer_->process();
    auto boundaryTexture = MVTexture::byteRedTextureWithSize(workingSize_);
    MVPatchBoundaryProcessor boundary(maskResized_, boundaryTexture);
    boundary.process();
    cv::Mat single;
    boundaryTexture->mappedImageForReading([&](const cv::Mat& image, bool) { MVConvertMat(image, &single, CV_32FC1); });
    boundarySingle_ = single;
    // Repeated over four channels so that it can be multiplied element by element with the RGBA
    // difference.
    cv::merge(std::vector<cv::Mat>(4, boundarySingle_), boundaryRGBA_);
    ++boundaryComputations_;
}

void MVPatchSolverProcessor::calculateChi() {
    cv::Mat_<float> padded = cv::Mat_<float>::zeros(paddedWorkingSize());
    // The view has the boundary's size and type, so copyTo writes through it into the padded grid
    // instead of allocating a new matrix.
    boundarySingle_.copyTo(padded(unpaddedRect()));
    paddedChi_ = convolveKernelWith(padded);
}

cv::Mat MVPatchSolverProcessor::differenceAtBoundary(const cv::Mat& source, const cv::Mat& target) const {
    cv::Mat difference;
    cv::subtract(target, source, difference);
    cv::multiply(difference, boundaryRGBA_, difference);
    return difference;
}

// Divides two convolutions made with the same kernel, which gives a weighted mean. A texel one
// step from a boundary difference of 0.4 and three steps from a difference of 0 gets 0.4 × 0.788 /
// (0.788 + 0.059) ≈ 0.37.
cv::Mat MVPatchSolverProcessor::membraneForBoundaryDifference(const cv::Mat& difference) const {
    cv::Mat padded = cv::Mat::zeros(paddedWorkingSize(), CV_32FC4);
    difference.copyTo(padded(unpaddedRect()));
    std::vector<cv::Mat> channels;
    cv::split(padded, channels);
    const cv::Mat chi = paddedChi_(unpaddedRect());
    std::vector<cv::Mat> membrane(4);
    for (int c = 0; c < 3; ++c) {
        const cv::Mat_<float> convolved = convolveKernelWith(channels[static_cast<std::size_t>(c)]);
        cv::Mat& channel = membrane[static_cast<std::size_t>(c)];
        cv::divide(convolved(unpaddedRect()), chi, channel, 1);
        // Floats divide by zero as IEEE says (0 / 0 is NaN): where there is no boundary at all the
        // membrane is 0. Far from the boundary both sums sink into the transforms' rounding; the
        // true value is a weighted mean of differences in [-1, 1], so it is held there.
        channel.setTo(0, chi == 0);
        // NaNs are cleared before the clamp, which holds infinities to ±1 but cannot be relied on
        // to replace a NaN.
        cv::patchNaNs(channel, 0);
        cv::min(cv::max(channel, -1.0), 1.0, channel);
    }
    membrane[3] = cv::Mat::zeros(unpaddedRect().size(), CV_32F);
    cv::Mat merged;
    cv::merge(membrane, merged);
    return merged;
}

// The matrix has to be of the padded size, to match the kernel's transform.
cv::Mat_<float> MVPatchSolverProcessor::convolveKernelWith(const cv::Mat_<float>& matrix) const {
    cv::Mat_<float> result(matrix.size());
    MVFFTConvolutionProcessor convolution(paddedTransformedKernel_, matrix, &result);
    convolution.process();
    return result;
}
