/*
 * Carries gray or premultiplied RGBA pixels in an OpenCV matrix between platform images, JPEG
 * files and textures. Pixels enter through loadImageToMat, which takes the upright image and
 * multiplies colour by alpha; UIImageWithScale divides alpha out again on the way back. The same
 * loader fills a fresh matrix from allocateMatForImage or mapped texture memory, so the target
 * must have the right size and type beforehand. textureWithImage goes around this path and leaves
 * the whole job to MVTexture.
 */
#include "MVEngine/storage/MVImage.h"

#include <cmath>

#include "MVEngine/gpu/MVGLPixelFormat.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/storage/MVImageDestination.h"
#include "MVEngine/storage/MVImageProperties.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVError.h"
#include "platform/foundation/FileIO.h"
#include "platform/graphics/PixelConversion.h"

namespace {

// Premultiplied RGBA to the platform's straight alpha (or the other way), into `to`.
template <std::uint8_t (*Convert)(std::uint8_t, std::uint8_t)>
void convertAlpha(const cv::Mat& from, cv::Mat& to) {
    // `to` must already have the size of `from` and be CV_8UC4, as nothing here allocates it.
    // Pointers are taken anew for each row because rows may be padded.
    for (int y = 0; y < from.rows; ++y) {
        const cv::Vec4b* in = from.ptr<cv::Vec4b>(y);
        cv::Vec4b* out = to.ptr<cv::Vec4b>(y);
        for (int x = 0; x < from.cols; ++x) {
            const std::uint8_t a = in[x][3];
            // Opaque pixels, the whole of most photos, are the same either way.
            out[x] = a == 255 ? in[x] : cv::Vec4b(Convert(in[x][0], a), Convert(in[x][1], a), Convert(in[x][2], a), a);
        }
    }
}

}  // namespace

// Without a copy, later writes to the pixels through either matrix show in both. Memory wrapped by
// a cv::Mat from a raw pointer is not reference-counted and must then outlive the image.
std::shared_ptr<MVImage> MVImage::imageWithMat(const cv::Mat& mat, bool copy) {
    auto image = std::make_shared<MVImage>();
    if (copy)
        mat.copyTo(image->mat_);
    else
        image->mat_ = mat;
    image->size_ = cv::Size2d(mat.cols, mat.rows);
    return image;
}

std::shared_ptr<MVImage> MVImage::imageWithImage(const std::shared_ptr<pf::Image>& image) {
    MVParameterAssert(image);
    cv::Mat mat = allocateMatForImage(*image);
    loadImageToMat(*image, &mat);
    return imageWithMat(mat, false);
}

MVImageDepth MVImage::depth() const {
    switch (mat_.channels()) {
        case 1:
            return MVImageDepthGray;
        case 4:
            return MVImageDepthRGBA;
        default:
            MVAssert(false, "Invalid number of image channels: %d", mat_.channels());
    }
}

std::shared_ptr<pf::Image> MVImage::UIImage() const {
    return UIImageWithScale(1.0, true);
}

// Gray and opaque pixels read the same in both alpha forms, so they are cloned or, without
// copyData, handed over as they are. Translucent ones get a new matrix whatever copyData says.
std::shared_ptr<pf::Image> MVImage::UIImageWithScale(double scale, bool copyData) const {
    const MVImageDepth imageDepth = depth();
    cv::Mat pixels;
    if (mat_.depth() != CV_8U) {
        MVAssert(false, "Failed to create CGImage from MVImage");
    } else if (imageDepth == MVImageDepthRGBA && !MVAllPixelsOpaque(mat_)) {
        pixels.create(mat_.size(), CV_8UC4);
        convertAlpha<pf::unpremultiply>(mat_, pixels);
    } else {
        pixels = copyData ? mat_.clone() : mat_;
    }
    auto image = pf::Image::withMat(pixels, scale, pf::ImageOrientation::Up);
    MVAssert(image, "Failed to create CGImage from MVImage");
    return image.value();
}

// JPEG has no alpha and the encoder skips the fourth byte, so the premultiplied colours are stored
// as they stand: translucent pixels look as if laid over black.
pf::Status MVImage::writeToPath(const std::string& path) const {
    depth();  // two- and three-channel matrices are programming errors, as for UIImage()
    pf::Dictionary options{{pf::Value(MVImageDestinationLossyCompressionQuality), pf::Value(1.0)}};
    auto bytes =
        MVImageDestination::encode(mat_, pf::ImageOrientation::Up, MVUTTypeJPEG, pf::Value(std::move(options)));
    if (!bytes) return mv_errorWithCodePathUnderlyingError(MVErrorCodeFileWriteFailed, path, bytes.error());
    auto written = pf::FileIO::writeAtomically(path, *bytes);
    if (!written) return mv_errorWithCodePathUnderlyingError(MVErrorCodeFileWriteFailed, path, written.error());
    return {};
}

cv::Mat MVImage::allocateMatForImage(const pf::Image& image) {
    const cv::Size size = imageSizeInPixels(image);
    return cv::Mat(size.height, size.width, matTypeForImage(image));
}

void MVImage::loadImageToMat(const pf::Image& image, cv::Mat* mat) {
    MVParameterAssert(mat);
    // A mismatch has to stop here: copyTo below would reallocate a matrix of another size or type,
    // and mapped texture memory would stay unfilled.
    MVParameterAssert(cv::Size(mat->cols, mat->rows) == imageSizeInPixels(image));
    MVParameterAssert(mat->type() == matTypeForImage(image), "Invalid mat type given (%d vs. the required %d)",
                      mat->type(), matTypeForImage(image));
    const cv::Mat upright = image.uprightMat();
    if (upright.channels() == 1) {
        upright.copyTo(*mat);
        return;
    }
    // A colour of 200 at alpha 128 becomes about 100. The rounding loses detail at low alpha, so a
    // round trip need not give back the exact bytes.
    convertAlpha<pf::premultiply>(upright, *mat);
}

int MVImage::matTypeForImage(const pf::Image& image) {
    return image.mat().channels() == 1 ? CV_8UC1 : CV_8UC4;
}

cv::Size MVImage::imageSizeInPixels(const pf::Image& image) {
    // Points times scale can land just under a whole number; 99.9999 must count as 100 pixels,
    // where a plain cast would give 99.
    const pf::Size points = image.size();
    return cv::Size(static_cast<int>(std::round(points.width * image.scale())),
                    static_cast<int>(std::round(points.height * image.scale())));
}

std::shared_ptr<MVTexture> MVImage::textureWithImage(const std::shared_ptr<pf::Image>& image) {
    MVParameterAssert(image, "Given image cannot be nil");
    // Made and filled in one step: storage that is not cleared first, then the upright,
    // premultiplied pixels copied in whole (no conversion at all for an upright opaque photo).
    // A 12-megapixel photo cleared and converted a pixel at a time into fresh memory took a few
    // hundred milliseconds of the queue that prepares it.
    return MVTexture::textureWithUIImage(image);
}

// The loader writes straight into the mapped memory, so the texture must have the image's pixel
// size and channel layout or the loader's assertions fail.
void MVImage::loadImageToTexture(const pf::Image& image, MVTexture& texture) {
    texture.mappedImageForWriting([&](cv::Mat* mapped, bool) { loadImageToMat(image, mapped); });
}
