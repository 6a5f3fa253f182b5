/*
 * Makes a photo asset from a texture's pixels and answers image requests from those pixels.
 * assetWithTexture converts the texture once into a platform image; each request then gets its own
 * operation sharing that image. The operation works out an output size, from either the thumbnail
 * size or the size limits, and resizes into a new buffer when the sizes differ. It ends in
 * finish() whether it has an image, an error or was cancelled.
 */
#include "app/library/assets/QVInMemoryPhotoAsset.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/storage/MVImage.h"
#include "app/foundation/localization/QVError.h"
#include "app/library/requests/QVImageRequestOperation.h"
#include "app/library/requests/QVImageRequestSizeConstrainedParameters.h"
#include "platform/graphics/Image.h"

namespace {

// Answers the held pixels at the size asked: reduced to a largest side and a pixel budget, or
// filled and centre-cropped to a thumbnail's exact size.
class QVInMemoryImageRequestOperation : public QVImageRequestOperation {
public:
    // The optional thumbnail size picks the mode: when it is set, the two limits are not read.
    QVInMemoryImageRequestOperation(std::shared_ptr<pf::Image> image, std::optional<pf::Size> thumbnail,
                                    double maximalDimension, std::uint64_t maximalPixelCount)
        : image_(std::move(image)),
          thumbnail_(thumbnail),
          parameters_(maximalDimension, maximalPixelCount) {}

protected:
    void startAssetOperation() override {
        // A request cancelled before it starts finishes with neither image nor error set here.
        if (isCancelled()) return finish();
        const cv::Mat& pixels = image_->mat();
        cv::Size output;
        cv::Mat source = pixels;
        if (thumbnail_) {
            // Rounds to whole pixels and keeps each side at least 1, so a size of 0.3 by 40
            // becomes 1 by 40 and the divisions below stay meaningful.
            output = cv::Size(std::max(1, int(std::lround(thumbnail_->width))), std::max(1, int(std::lround(thumbnail_->height))));
            // The largest centred part of the photo with the thumbnail's aspect.
            const double scale = std::max(double(output.width) / pixels.cols, double(output.height) / pixels.rows);
            // For a 4000 by 3000 photo and a 200 by 200 thumbnail the scale is max(0.05, 0.0667),
            // so the part is 3000 by 3000 and starts at x 500, y 0. The upper bound keeps rounding
            // from reaching past the photo's edge, where taking the rectangle would fail.
            const int w = std::min(pixels.cols, std::max(1, int(std::lround(output.width / scale))));
            const int h = std::min(pixels.rows, std::max(1, int(std::lround(output.height / scale))));
            // This is a view into the held pixels, not a copy.
            source = pixels(cv::Rect((pixels.cols - w) / 2, (pixels.rows - h) / 2, w, h));
        } else {
            auto size = parameters_.outputSizeForImageSize(cv::Size2d(pixels.cols, pixels.rows));
            // The limits may give no usable size; their error then becomes the request's own.
            if (!size) {
                setError(size.error());
                return finish();
            }
            output = *size;
        }
        if (output == source.size()) {
            setImage(image_);
            return finish();
        }
        // The resize needs its own buffer, because the held pixels are shared with the asset and
        // its other requests.
        cv::Mat reduced;
        // The zero factors make OpenCV derive the scale from the output size. INTER_AREA averages
        // the source pixels under each output pixel, which avoids moiré when reducing.
        cv::resize(source, reduced, output, 0, 0, cv::INTER_AREA);
        auto made = pf::Image::withMat(reduced);
        if (made)
            setImage(*made);
        else
            setError(qv_errorWithCode(QVErrorCodeLoadingFailed, "The edited photo cannot be reduced: " + made.error().description()));
        finish();
    }

private:
    // Shared with the asset, so the pixels outlive it while a request is pending.
    std::shared_ptr<pf::Image> image_;
    std::optional<pf::Size> thumbnail_;
    QVImageRequestSizeConstrainedParameters parameters_;
};

}  // namespace

std::shared_ptr<QVInMemoryPhotoAsset> QVInMemoryPhotoAsset::assetWithTexture(MVTexture& texture,
                                                                             std::shared_ptr<pf::Object> sourceAsset) {
    const cv::Mat pixels = texture.image();
    // Only four 8-bit channels per pixel are accepted; an empty read or another layout gives null
    // before any conversion.
    if (pixels.empty() || pixels.type() != CV_8UC4) return nullptr;
    // Textures hold colour premultiplied; the platform image keeps it unpremultiplied.
    auto image = MVImage::imageWithMat(pixels, false)->UIImage();
    if (!image) return nullptr;
    auto asset = std::make_shared<QVInMemoryPhotoAsset>();
    asset->image_ = std::move(image);
    asset->sourceAsset_ = std::move(sourceAsset);
    return asset;
}

std::shared_ptr<QVImageRequestOperation> QVInMemoryPhotoAsset::thumbnailImageWithSize(
    pf::Size size, QVImageRequestSuccessBlock success, QVImageRequestFailureBlock failure) const {
    // Passing the size sets the optional and so selects fill and crop; the zeros are unused
    // limits.
    auto operation = std::make_shared<QVInMemoryImageRequestOperation>(image_, size, 0, 0);
    operation->setCompletionBlockWithSuccess(std::move(success), std::move(failure));
    return operation;
}

std::shared_ptr<QVImageRequestOperation> QVInMemoryPhotoAsset::imageWithMaximalDimension(
    double maximalDimension, std::uint64_t maximalPixelCount, QVImageRequestSuccessBlock success,
    QVImageRequestFailureBlock failure) const {
    auto operation =
        std::make_shared<QVInMemoryImageRequestOperation>(image_, std::nullopt, maximalDimension, maximalPixelCount);
    operation->setCompletionBlockWithSuccess(std::move(success), std::move(failure));
    return operation;
}
