/*
 * Maps the four corners of the source layer's frame first, and what comes of them picks the
 * outcome: a copy without an image, the same image in a new frame, or a resampled image. The
 * corner bounds gathered in that one loop serve both the plain frame and the pixel grid of the
 * resampling. Resampling works on premultiplied pixels and turns them back to straight colour as
 * its last step before the image is made.
 */
#include "app/vg/objects/QVVGPictureLayers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "platform/graphics/PixelConversion.h"
#include "platform/ui/render/Layer.h"

namespace {

// Bounds the longer side of a resampled picture. Both sides shrink by the same factor, so a box of
// 4096 by 1024 becomes 2048 by 512 pixels.
constexpr double kMaxPictureSide = 2048;

// The matrix (GL's column-major layout) applied to a point, with its homogeneous weight.
struct Mapped {
    double x, y, w;
};

// Glm indexes the column first, so m[2][0] and m[2][1] are the translation and m[0][2] and m[1][2]
// the perspective terms. The division by w is left to the caller, who has to check w before it.
Mapped mapped(const glm::mat3& m, double x, double y) {
    return {m[0][0] * x + m[1][0] * y + m[2][0], m[0][1] * x + m[1][1] * y + m[2][1],
            m[0][2] * x + m[1][2] * y + m[2][2]};
}

// The comparisons are exact: a slant term of even 1e-9 sends the picture through resampling. With
// the last three conditions w is 1 for every point.
bool onlyScalesAndMoves(const glm::mat3& m) {
    return m[1][0] == 0 && m[0][1] == 0 && m[0][2] == 0 && m[1][2] == 0 && m[2][2] == 1;
}

}  // namespace

void qvCopyPictureLayerThroughMatrix(const pf::Layer& from, pf::Layer& to, const glm::mat3& transform) {
    to.setOpacity(from.opacity());
    const pf::Rect frame = from.frame();
    const auto& image = from.contents();
    // Clockwise from the top left. The source corners further down are listed in the same order,
    // because the two arrays are paired by index.
    const std::array<pf::Point, 4> corners{pf::Point{frame.minX(), frame.minY()}, {frame.maxX(), frame.minY()},
                                           {frame.maxX(), frame.maxY()}, {frame.minX(), frame.maxY()}};
    std::array<cv::Point2f, 4> target{};
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const Mapped p = mapped(transform, corners[i].x, corners[i].y);
        // Written as a negated test so that a weight that is not a number is refused too; w <= 0
        // would let it pass. One bad corner is enough to drop the image, and the frame is then the
        // source's, unmapped.
        if (!(p.w > 0) || !std::isfinite(p.x / p.w) || !std::isfinite(p.y / p.w)) {
            to.setFrame(frame);
            to.setContents(nullptr);
            return;
        }
        const double x = p.x / p.w, y = p.y / p.w;
        target[i] = cv::Point2f(static_cast<float>(x), static_cast<float>(y));
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    // A layer without an image ends here under any matrix, with the bounds of its mapped corners
    // as frame, so the code below can rely on an image.
    if (!image || onlyScalesAndMoves(transform)) {
        to.setFrame(pf::Rect::make(minX, minY, maxX - minX, maxY - minY));
        to.setContents(image);
        return;
    }

    // The pixel grid of the box the mapped picture covers, coarser when it would be too large.
    const double left = std::floor(minX), top = std::floor(minY);
    // Rounding outwards keeps partly covered pixels: corners from 10.3 to 20.6 give left 10 and
    // width 11. The floor of 1 keeps a picture seen edge-on from asking for an empty grid.
    const double width = std::max(1.0, std::ceil(maxX) - left), height = std::max(1.0, std::ceil(maxY) - top);
    const double k = std::min(1.0, kMaxPictureSide / std::max(width, height));
    const cv::Size size(std::max(1, static_cast<int>(std::ceil(width * k))),
                        std::max(1, static_cast<int>(std::ceil(height * k))));
    const cv::Mat source = image->uprightPremultipliedMat();
    const float sw = static_cast<float>(source.cols), sh = static_cast<float>(source.rows);
    const std::array<cv::Point2f, 4> sourceCorners{cv::Point2f(0, 0), {sw, 0}, {sw, sh}, {0, sh}};
    std::array<cv::Point2f, 4> targetPixels{};
    for (std::size_t i = 0; i < target.size(); ++i)
        targetPixels[i] = cv::Point2f(static_cast<float>((target[i].x - left) * k),
                                      static_cast<float>((target[i].y - top) * k));
    // Corners are the edges of pixels; OpenCV maps pixel centres, which lie half a pixel in.
    const cv::Mat edges = cv::getPerspectiveTransform(sourceCorners.data(), targetPixels.data());
    // Read from right to left: fromCentre turns a pixel index into the position of its centre (0
    // to 0.5), edges maps that position, and toCentre turns it back into an index. Without the
    // pair an enlarged picture would sit off its place by a fraction of a pixel.
    const cv::Mat toCentre = (cv::Mat_<double>(3, 3) << 1, 0, -0.5, 0, 1, -0.5, 0, 0, 1);
    const cv::Mat fromCentre = (cv::Mat_<double>(3, 3) << 1, 0, 0.5, 0, 1, 0.5, 0, 0, 1);
    const cv::Mat centres = toCentre * edges * fromCentre;
    cv::Mat warped;
    // Pixels of the box outside the mapped picture become fully transparent. Interpolating
    // premultiplied values lets the border fade out without a dark fringe.
    cv::warpPerspective(source, warped, centres, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    // Images hold straight colour.
    for (int y = 0; y < warped.rows; ++y) {
        auto* p = warped.ptr<cv::Vec4b>(y);
        for (int x = 0; x < warped.cols; ++x)
            for (int c = 0; c < 3; ++c) p[x][c] = pf::unpremultiply(p[x][c], p[x][3]);
    }
    auto picture = pf::Image::withMat(warped);
    // Taken from the rounded pixel size, not from width and height, so that one pixel stays
    // exactly 1/k units. A box of 3000 by 1001 gives 2048 by 684 pixels and a frame about 1001.95
    // high.
    to.setFrame(pf::Rect::make(left, top, size.width / k, size.height / k));
    to.setContents(picture ? *picture : nullptr);
}
