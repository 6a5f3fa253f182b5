/*
 * Paints each output pixel with the mean colour of the commonest intensity class around it,
 * working on CPU images. The processor checks its two textures, maps both and hands the images to
 * MVBasicOilPainting, which pads a copy, stores each pixel's class in the copy's alpha and shares
 * the columns out to concurrent tasks. The tasks only read the padded copy and write separate
 * columns of the destination, each with its own histogram, so they need no lock.
 */
#include "MVEngine/processors/effects/MVBasicOilPaintingProcessor.h"

#include <algorithm>
#include <array>
#include <thread>

#include "MVEngine/gpu/MVGLPixelFormat.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"
#include "platform/foundation/DispatchGroup.h"
#include "platform/foundation/DispatchQueue.h"

namespace {

constexpr int kMaxClasses = 256;

// Sums of red, green and blue and the count of every intensity class in one column's window.
struct Histogram {
    // Signed, because rows are removed with a negative weight. At the processor's largest radius,
    // 10, a sum reaches at most 21 x 21 x 255 = 112455.
    std::array<std::int32_t, kMaxClasses> red, green, blue, count;

    void clear() {
        red.fill(0);
        green.fill(0);
        blue.fill(0);
        count.fill(0);
    }
    // Adds (or, with a negative weight, removes) the k pixels of one padded row that the window of
    // output column x covers, each `weight` times.
    void addRow(const cv::Vec4b* paddedRow, int x, int k, std::int32_t weight) {
        // The padding shifts columns by the radius, so padded columns x to x + k - 1 are centred
        // on source column x. With radius 3 and x = 0 they stand for source columns -3 to 3.
        for (int i = 0; i < k; ++i) {
            const cv::Vec4b& p = paddedRow[x + i];
            const int c = p[3];
            red[c] += weight * p[0];
            green[c] += weight * p[1];
            blue[c] += weight * p[2];
            count[c] += weight;
        }
    }
    cv::Vec4b winner(unsigned quantization) const {
        // The strict comparison below keeps the lower class on a tie. Classes stay below the
        // quantization and the window is never empty, so the winning count is at least 1 and can
        // divide.
        unsigned best = 0;
        for (unsigned c = 1; c < quantization; ++c)
            if (count[c] > count[best]) best = c;
        const std::int32_t n = count[best];
        return {static_cast<uchar>(red[best] / n), static_cast<uchar>(green[best] / n),
                static_cast<uchar>(blue[best] / n), 255};
    }
};

// Only the sides are padded; rows beyond the top or bottom are found by clamping the row index.
void paintColumns(const cv::Mat& padded, cv::Mat* dst, int radius, unsigned quantization, int begin, int end) {
    const int k = 2 * radius + 1, rows = dst->rows, last = rows - 1;
    Histogram histogram;
    for (int x = begin; x < end; ++x) {
        histogram.clear();
        // Rows -radius to 0 all clamp to row 0, hence its weight: with radius 3 row 0 counts four
        // times and rows 1 to 3 once, seven rows in all.
        histogram.addRow(padded.ptr<cv::Vec4b>(0), x, k, radius + 1);
        for (int y = 1; y <= radius; ++y) histogram.addRow(padded.ptr<cv::Vec4b>(std::min(y, last)), x, k, 1);
        for (int y = 0;; ++y) {
            dst->ptr<cv::Vec4b>(y)[x] = histogram.winner(quantization);
            if (y == last) break;
            // Moves the window from row y to y + 1: with radius 3 and y = 5, rows 2 to 8 lose row
            // 2 and gain row 9. Both indices clamp as in the first fill, so what leaves is exactly
            // what was added.
            histogram.addRow(padded.ptr<cv::Vec4b>(std::max(y - radius, 0)), x, k, -1);
            histogram.addRow(padded.ptr<cv::Vec4b>(std::min(y + radius + 1, last)), x, k, 1);
        }
    }
}

}  // namespace

void MVBasicOilPainting(const cv::Mat& src, cv::Mat* dst, unsigned radius, unsigned quantization, std::size_t strips) {
    MVParameterAssert(src.channels() == dst->channels(), "Source and destination channel count must be equal");
    MVParameterAssert(src.type() == CV_8UC4, "Oil painting works only on byte RGBA images");
    MVParameterAssert(src.size() == dst->size(), "Source and destination must have the same size");
    MVParameterAssert(quantization >= 1 && quantization <= kMaxClasses, "Quantization %u is out of range",
                      quantization);
    if (src.empty()) return;

    const int r = static_cast<int>(radius);
    cv::Mat padded;
    // A copy is needed anyway, since the classes overwrite alpha and the source must stay as it
    // is.
    cv::copyMakeBorder(src, padded, 0, 0, r, r, cv::BORDER_REPLICATE);
    // The class of every padded pixel replaces its alpha, once, before the strips run.
    const double scale = (static_cast<double>(quantization) - 1) / 255;
    for (int y = 0; y < padded.rows; ++y) {
        auto* row = padded.ptr<cv::Vec4b>(y);
        for (int x = 0; x < padded.cols; ++x) {
            const double mean = (static_cast<double>(row[x][0]) + row[x][1] + row[x][2]) / 3;
            // With 20 classes the scale is 19 / 255: a mean of 100 gives 7.45, class 7, and 200
            // gives 14.9, class 14.
            row[x][3] = static_cast<uchar>(static_cast<int>(scale * mean));
        }
    }

    // The standard lets hardware_concurrency return 0 when the count is unknown, hence the minimum
    // of one strip.
    const int n = static_cast<int>(strips ? strips : std::max(1u, std::thread::hardware_concurrency()));
    const int width = dst->cols, stripWidth = width / n;
    auto queue = pf::DispatchQueue::makeConcurrent("com.quarvel.MVKit.oil-painting");
    auto group = pf::DispatchGroup::make();
    for (int j = 0; j < n; ++j) {
        // The last strip takes the remainder: 10 columns in 4 strips split into 2, 2, 2 and 4.
        // With fewer columns than strips the others are empty and the last does all the work.
        const int begin = j * stripWidth, end = j == n - 1 ? width : (j + 1) * stripWidth;
        if (begin == end) continue;
        queue->async(group, [&padded, dst, r, quantization, begin, end] {
            paintColumns(padded, dst, r, quantization, begin, end);
        });
    }
    // The tasks hold the local padded image by reference, so the function must not return before
    // they end.
    group->wait();
}

MVBasicOilPaintingProcessor::MVBasicOilPaintingProcessor(std::shared_ptr<MVTexture> inputTexture,
                                                         std::shared_ptr<MVTexture> outputTexture)
    : inputTexture_(std::move(inputTexture)), outputTexture_(std::move(outputTexture)) {
    // Tests the members, as the parameters have been moved from. Pixel formats are left to
    // verifyTextures.
    MVParameterAssert(inputTexture_ && outputTexture_ && inputTexture_->size() == outputTexture_->size(),
                      "Input and output textures should have the same size.");
    resetInputModel();
}

void MVBasicOilPaintingProcessor::verifyTextures() const {
    MVParameterAssert(inputTexture_ && outputTexture_ && inputTexture_->size() == outputTexture_->size(),
                      "Input and output textures should have the same size.");
    MVParameterAssert(inputTexture_->pixelFormat().value() == MVGLPixelFormatRGBA8Unorm &&
                          outputTexture_->pixelFormat().value() == MVGLPixelFormatRGBA8Unorm,
                      "Oil painting works only on byte RGBA textures");
}

void MVBasicOilPaintingProcessor::process() {
    verifyTextures();
    const unsigned r = static_cast<unsigned>(radius()), q = static_cast<unsigned>(quantization());
    // The write mapping is nested in the read mapping so that both images are valid while the
    // filter runs.
    inputTexture_->mappedImageForReading([&](const cv::Mat& src, bool) {
        outputTexture_->mappedImageForWriting([&](cv::Mat* dst, bool) { MVBasicOilPainting(src, dst, r, q); });
    });
}
