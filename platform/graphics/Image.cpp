/*
 * Checks a pixel matrix, its scale and its orientation before an Image exists, then derives the
 * upright forms from the stored pixels on request. The orientation is applied in uprightMat(), and
 * uprightPremultipliedMat() builds on its result. Depending on the orientation and the pixels, a
 * returned matrix is a new one or shares the image's own memory, so callers should treat it as
 * read-only.
 */
#include "platform/graphics/Image.h"

#include <opencv2/core.hpp>

#include "platform/graphics/GraphicsError.h"
#include "platform/graphics/PixelConversion.h"

namespace pf {

namespace {
Error imageError(long code, std::string message) {
    return Error(GraphicsErrorDomain, code, std::move(message));
}
}  // namespace

Result<std::shared_ptr<Image>> Image::withMat(const cv::Mat& pixels, double scale, ImageOrientation orientation) {
    const auto format = bitmapFormatForMatType(pixels.type());
    if (!format)
        return imageError(GraphicsErrorUnsupportedFormat, "An image needs 8-bit RGBA or grey pixels, not OpenCV type " +
                                                              std::to_string(pixels.type()) + ".");
    if (pixels.empty() || pixels.dims != 2)
        return imageError(GraphicsErrorInvalidArgument, "An image needs at least one pixel.");
    // Written as a negation so that NaN, which fails every comparison, is refused too. An infinite
    // scale would give a size of zero.
    if (!(scale > 0) || !std::isfinite(scale))
        return imageError(GraphicsErrorInvalidArgument,
                          "An image scale must be positive, not " + std::to_string(scale) + ".");
    const int o = static_cast<int>(orientation);
    // An enum cast from a number can hold any value, and one that matches no case in uprightMat()
    // would yield an empty matrix.
    if (o < 0 || o > 7)
        return imageError(GraphicsErrorInvalidArgument, "Unknown image orientation " + std::to_string(o) + ".");
    return std::shared_ptr<Image>(new Image(pixels, *format, scale, orientation));
}

Size Image::size() const {
    // Stored pixels of 400 x 200 at scale 2 give 200 x 100, or 100 x 200 when the orientation
    // swaps the sides.
    const double w = pixels_.cols / scale_, h = pixels_.rows / scale_;
    return swapsWidthAndHeight(orientation_) ? Size{h, w} : Size{w, h};
}

cv::Mat Image::uprightMat() const {
    cv::Mat out;
    switch (orientation_) {
        case ImageOrientation::Up:
            // Copying a cv::Mat shares its pixels, so this case costs nothing but hands out the
            // image's own memory.
            return pixels_;
        case ImageOrientation::Down:
            cv::rotate(pixels_, out, cv::ROTATE_180);
            break;
        case ImageOrientation::Left:
            cv::rotate(pixels_, out, cv::ROTATE_90_COUNTERCLOCKWISE);
            break;
        case ImageOrientation::Right:
            cv::rotate(pixels_, out, cv::ROTATE_90_CLOCKWISE);
            break;
        case ImageOrientation::UpMirrored:
            // Flip code 1 swaps left and right; the 0 of the next case swaps top and bottom.
            cv::flip(pixels_, out, 1);
            break;
        case ImageOrientation::DownMirrored:
            cv::flip(pixels_, out, 0);
            break;
        case ImageOrientation::LeftMirrored:
            cv::transpose(pixels_, out);
            break;
        case ImageOrientation::RightMirrored:
            cv::transpose(pixels_, out);
            // Code -1 flips both ways. The rows 1 2 / 3 4 become 1 3 / 2 4 by the transpose and 4
            // 2 / 3 1 here.
            cv::flip(out, out, -1);
            break;
    }
    return out;
}

cv::Mat Image::uprightPremultipliedMat() const {
    const bool upright = orientation_ == ImageOrientation::Up;
    cv::Mat pixels = uprightMat();
    // Grey pixels have no alpha to multiply by.
    if (format_ != BitmapFormat::RGBA8) return pixels;
    if (upright) {
        // An alpha of 255 leaves colours as they are, so an opaque image needs no copy.
        if (isOpaqueRGBA(pixels.data, pixels.step[0], pixels.cols, pixels.rows)) return pixels;
        // The pixels are still the image's own here; multiplying them in place would change the
        // image and darken it again on the next call.
        cv::Mat premultiplied(pixels.size(), pixels.type());
        premultiplyRGBA(pixels.data, pixels.step[0], premultiplied.data, premultiplied.step[0], pixels.cols,
                        pixels.rows);
        return premultiplied;
    }
    // Already a copy of its own: premultiplied where it is.
    premultiplyRGBA(pixels.data, pixels.step[0], pixels.data, pixels.step[0], pixels.cols, pixels.rows);
    return pixels;
}

std::string Image::description() const {
    // The size is that of the stored pixels, before any turn and without the scale.
    return "<Image " + std::to_string(pixels_.cols) + "x" + std::to_string(pixels_.rows) +
           (format_ == BitmapFormat::RGBA8 ? " RGBA8" : " Gray8") + " scale " + std::to_string(scale_) +
           " orientation " + std::to_string(static_cast<int>(orientation_)) + ">";
}

}  // namespace pf
