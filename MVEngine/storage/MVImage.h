#pragma once

#include <memory>
#include <opencv2/core.hpp>
#include <string>

#include "platform/foundation/Result.h"
#include "platform/graphics/Image.h"
#include "platform/runtime/Object.h"

class MVTexture;

enum MVImageDepth : unsigned { MVImageDepthGray = 0, MVImageDepthRGBA = 1 };

// The engine's CPU image: one OpenCV matrix with its pixel size (columns, rows). Made from a
// platform image, the matrix is continuous CV_8UC1 (gray) or CV_8UC4 (RGBA, colour premultiplied
// by alpha), upright as the image is shown. It is where platform images become matrices and
// textures, and matrices become platform images and JPEG files again.
class MVImage : public pf::Object {
public:
    // A deep copy of the matrix, or one that shares its pixels (reference-counted, no copy).
    static std::shared_ptr<MVImage> imageWithMat(const cv::Mat& mat, bool copy);
    // The platform image drawn upright into a new matrix (one buffer, adopted without a copy).
    static std::shared_ptr<MVImage> imageWithImage(const std::shared_ptr<pf::Image>& image);

    const cv::Mat& mat() const { return mat_; }
    cv::Size2d size() const { return size_; }
    void setSize(cv::Size2d size) { size_ = size; }
    // Gray for one channel, RGBA for four; any other channel count fails an assertion.
    MVImageDepth depth() const;

    // A platform image of the pixels at scale 1, orientation up, with its own copy of them.
    std::shared_ptr<pf::Image> UIImage() const;
    // Without copyData the platform image reads this image's memory in place, so the caller keeps
    // this image alive as long as it uses the platform image. Platform images keep colour
    // unpremultiplied: RGBA pixels with any alpha below 255 are always converted into new memory.
    std::shared_ptr<pf::Image> UIImageWithScale(double scale, bool copyData) const;
    std::shared_ptr<pf::Image> debugQuickLookObject() const { return UIImage(); }

    // The pixels as a JPEG file at the highest quality (colour without alpha, or gray).
    // MVErrorCodeFileWriteFailed with the path when it cannot be encoded or written.
    pf::Status writeToPath(const std::string& path) const;

    // --- Platform images into matrices.
    static cv::Mat allocateMatForImage(const pf::Image& image);
    // Draws the image upright into a matrix of exactly its pixel size and type (assertions
    // otherwise); RGBA colour is premultiplied.
    static void loadImageToMat(const pf::Image& image, cv::Mat* mat);
    // CV_8UC1 for gray images, CV_8UC4 for colour ones.
    static int matTypeForImage(const pf::Image& image);
    // The image's size in points times its scale, rounded (halves away from zero).
    static cv::Size imageSizeInPixels(const pf::Image& image);

    // --- Platform images into textures.
    // A new R8Unorm or RGBA8Unorm texture of the image's pixel size holding the image.
    static std::shared_ptr<MVTexture> textureWithImage(const std::shared_ptr<pf::Image>& image);
    // Draws the image into a texture of its pixel size and matching type, through the texture's
    // write mapping.
    static void loadImageToTexture(const pf::Image& image, MVTexture& texture);

    MVImage() = default;

private:
    cv::Mat mat_;
    cv::Size2d size_;
};
