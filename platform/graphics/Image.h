#pragma once

#include <memory>
#include <opencv2/core.hpp>

#include "platform/foundation/Result.h"
#include "platform/graphics/BitmapFormat.h"
#include "platform/graphics/Size.h"
#include "platform/runtime/Object.h"

namespace pf {

// The platform's eight orientations, with its numeric values. Each says how the stored pixels
// are turned to show the image upright (Right: a quarter turn clockwise, as phone cameras store
// portrait photos).
enum class ImageOrientation {
    Up = 0,
    Down = 1,           // half turn
    Left = 2,           // quarter turn counter-clockwise
    Right = 3,          // quarter turn clockwise
    UpMirrored = 4,     // flipped left to right
    DownMirrored = 5,   // flipped top to bottom
    LeftMirrored = 6,   // transposed (mirrored, then a quarter turn counter-clockwise)
    RightMirrored = 7,  // transposed across the other diagonal (mirrored, then a quarter turn clockwise)
};

constexpr bool swapsWidthAndHeight(ImageOrientation o) {
    return o == ImageOrientation::Left || o == ImageOrientation::Right || o == ImageOrientation::LeftMirrored ||
           o == ImageOrientation::RightMirrored;
}

// An immutable image: pixels (RGBA8 unpremultiplied, or Gray8) with a scale (pixels per point)
// and an orientation. The pixels live in an OpenCV matrix shared with whoever made the image or
// asked for it, so turning images into matrices and back copies nothing; nobody may write
// into a matrix that an image holds.
class Image : public Object {
public:
    // Shares the matrix's pixels (a sub-matrix with its own row step included). Fails for
    // matrices other than CV_8UC4 and CV_8UC1, an empty matrix, or a scale that is not positive.
    static Result<std::shared_ptr<Image>> withMat(const cv::Mat& pixels, double scale = 1,
                                                  ImageOrientation orientation = ImageOrientation::Up);

    // The stored pixels, shared, in storage orientation.
    const cv::Mat& mat() const { return pixels_; }
    BitmapFormat format() const { return format_; }
    int pixelWidth() const { return pixels_.cols; }
    int pixelHeight() const { return pixels_.rows; }
    double scale() const { return scale_; }
    ImageOrientation orientation() const { return orientation_; }

    // Size in points as shown: the pixel size over the scale, width and height exchanged for the
    // quarter-turn orientations.
    Size size() const;
    // The pixels as shown: the shared matrix for Up, new pixels otherwise.
    cv::Mat uprightMat() const;
    // The pixels as shown with colour premultiplied by alpha, as GPU textures hold them: the
    // shared matrix for an upright grey or opaque image, new pixels otherwise. One pass over the
    // pixels at most (for Up), so it suits a worker thread for a large photo.
    cv::Mat uprightPremultipliedMat() const;

    std::string description() const override;

private:
    Image(cv::Mat pixels, BitmapFormat format, double scale, ImageOrientation orientation)
        : pixels_(std::move(pixels)), format_(format), scale_(scale), orientation_(orientation) {}

    cv::Mat pixels_;
    BitmapFormat format_;
    double scale_;
    ImageOrientation orientation_;
};

}  // namespace pf
