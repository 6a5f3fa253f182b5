/*
 * Answers image requests by decoding a photo on a background queue and calling the caller's
 * handler on the main queue. A request is first entered in a map under its identifier, then
 * queued; run checks the asset, works out the stored size, decodes, resizes where asked and
 * delivers. The worker and a cancelling caller share the request's two atomic flags, and whichever
 * first sets `finished` makes the last call. The mutex guards the map and the identifier counter
 * only, so no handler runs under it.
 */
#include "platform/photos/PhotoImageManager.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "platform/foundation/DispatchQueue.h"
#include "platform/photos/PhotoImageDecoder.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/PhotoLibraryError.h"

namespace pf {

// Shared by the map, the queued operation and the blocks sent to the main queue. Apart from the
// two flags it is filled in before the operation is queued and only read afterwards.
struct PhotoImageManager::Request {
    std::int32_t id = 0;
    std::shared_ptr<PhotoAsset> asset;
    Size target;
    PhotoImageContentMode mode = PhotoImageContentMode::AspectFit;
    PhotoImageRequestOptions options;
    ResultHandler handler;
    // Polled between the steps of run; set by cancelImageRequest or by a progress handler that
    // asks to stop.
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};  // the last call is on its way
};

const std::shared_ptr<PhotoImageManager>& PhotoImageManager::defaultManager() {
    static const auto manager = std::make_shared<PhotoImageManager>();
    return manager;
}

PhotoImageManager::PhotoImageManager() : queue_(OperationQueue::make("com.quarvel.photos.images")) {
    // Three at once: a save of several photos keeps three decoded photos in hand, and they
    // decode side by side.
    queue_->setMaxConcurrentOperationCount(3);
}

PhotoImageManager::~PhotoImageManager() {
    // Operations hold the manager by address: none may outlive it.
    queue_->cancelAllOperations();
    queue_->waitUntilAllOperationsAreFinished();
}

// A photo of 4000 by 3000 with a target of 1000 by 1000 has ratios 0.25 and 0.333: fit takes the
// smaller and gives 1000 by 750, fill the larger and gives 1333 by 1000.
Size PhotoImageManager::finalSize(Size shown, Size target, PhotoImageContentMode contentMode) {
    if (shown.width <= 0 || shown.height <= 0) return {0, 0};
    if (target.width <= 0 || target.height <= 0 || !std::isfinite(target.width) || !std::isfinite(target.height))
        return shown;
    const double sx = target.width / shown.width, sy = target.height / shown.height;
    // The cap of 1 keeps a small photo at its own size: 800 by 600 is not enlarged for a target of
    // 1600 by 1600.
    const double scale =
        std::min(1.0, contentMode == PhotoImageContentMode::AspectFill ? std::max(sx, sy) : std::min(sx, sy));
    // Neither side may round down to nothing: 5000 by 10 in 100 by 100 has scale 0.02, and its
    // height of 0.2 becomes 1.
    return {std::max(1.0, std::round(shown.width * scale)), std::max(1.0, std::round(shown.height * scale))};
}

std::int32_t PhotoImageManager::requestImageForAsset(const std::shared_ptr<PhotoAsset>& asset, Size targetSize,
                                                     PhotoImageContentMode contentMode,
                                                     const std::shared_ptr<PhotoImageRequestOptions>& options,
                                                     ResultHandler resultHandler) {
    auto request = std::make_shared<Request>();
    request->asset = asset;
    request->target = targetSize;
    request->mode = contentMode;
    if (options) request->options = *options;
    request->handler = std::move(resultHandler);
    {
        std::lock_guard lock(mutex_);
        request->id = nextID_++;
        if (nextID_ <= 0) nextID_ = 1;
        requests_[request->id] = request;
    }
    // Queued only after the map holds the request: a quick worker could otherwise erase the entry
    // before it was added, and it would stay for good. The bare `this` holds because the
    // destructor waits for the operations.
    queue_->addOperation([this, request] { run(request); });
    return request->id;
}

void PhotoImageManager::cancelImageRequest(std::int32_t requestID) {
    std::shared_ptr<Request> request;
    {
        std::lock_guard lock(mutex_);
        auto found = requests_.find(requestID);
        if (found == requests_.end()) return;
        request = found->second;
        // Once the entry is gone, a second cancel of the same identifier finds nothing and
        // returns.
        requests_.erase(found);
    }
    request->cancelled = true;
    // If the worker has set the flag first, its final answer is already on the way and no
    // cancelled answer follows it.
    if (request->finished.exchange(true)) return;
    PhotoImageResultInfo info;
    info.requestID = requestID;
    info.cancelled = true;
    DispatchQueue::main()->async([request, info] {
        if (request->handler) request->handler(nullptr, info);
    });
}

namespace {

cv::Mat resized(const cv::Mat& pixels, int width, int height, int interpolation) {
    // The returned Mat shares its pixels with the argument here; nothing is copied.
    if (pixels.cols == width && pixels.rows == height) return pixels;
    cv::Mat out;
    cv::resize(pixels, out, cv::Size(width, height), 0, 0, interpolation);
    return out;
}

}  // namespace

void PhotoImageManager::run(const std::shared_ptr<Request>& request) {
    PhotoImageResultInfo info;
    info.requestID = request->id;
    auto deliver = [this, &request](std::shared_ptr<Image> image, PhotoImageResultInfo info) {
        // A final answer goes out only for the first to set `finished`, and takes the request out
        // of the map. A degraded one leaves both alone, so the request can still be cancelled
        // after it.
        if (!info.degraded) {
            if (request->finished.exchange(true)) return;
            std::lock_guard lock(mutex_);
            requests_.erase(request->id);
        } else if (request->cancelled || request->finished) {
            return;
        }
        DispatchQueue::main()->async([request, image = std::move(image), info] {
            if (request->handler) request->handler(image, info);
        });
    };
    auto fail = [&](long code, const std::string& message) {
        info.error = Error(PhotoLibraryErrorDomain, code, message);
        deliver(nullptr, info);
    };
    // Cancelled while it waited in the queue: cancelImageRequest has sent the answer, so nothing
    // is delivered here.
    if (request->cancelled) return;
    const auto& asset = request->asset;
    auto library = asset ? asset->library() : nullptr;
    if (!asset || !library) return fail(PhotoLibraryErrorNotFound, "The asset's library is gone");
    if (asset->mediaType() != PhotoAssetMediaType::Image)
        return fail(PhotoLibraryErrorUnsupported, "No image for an asset that is not a photo");
    auto url = library->fileURLForAsset(*asset);
    if (!url) return fail(PhotoLibraryErrorNotFound, "The file of " + asset->localIdentifier() + " is missing");

    const PhotoAsset::Record& record = asset->record();
    // A photo shown as 3000 by 4000 but stored turned has 4000 by 3000 pixels, so a final size of
    // 600 by 800 is asked of the decoder as 800 by 600.
    const bool turned = swapsWidthAndHeight(record.orientation);
    const Size shown{double(asset->pixelWidth()), double(asset->pixelHeight())};
    const Size target = request->target;
    const bool maximum = target.width < 0 || target.height < 0;
    const Size final = maximum ? shown : finalSize(shown, target, request->mode);
    // The sizes as stored.
    const int storedWidth = static_cast<int>(turned ? final.height : final.width);
    const int storedHeight = static_cast<int>(turned ? final.width : final.height);

    auto progress = [&request](double fraction) {
        if (request->cancelled) return false;
        if (request->options.progressHandler) {
            bool stop = false;
            request->options.progressHandler(fraction, stop);
            // Sets `cancelled` but not `finished`: nobody has answered yet, and `stopped` below
            // still has to.
            if (stop) request->cancelled = true;
        }
        return !request->cancelled.load();
    };
    auto makeImage = [&](cv::Mat pixels, ImageOrientation orientation) -> std::shared_ptr<Image> {
        auto image = Image::withMat(pixels, 1, orientation);
        return image ? *image : nullptr;
    };
    auto stopped = [&] {
        // cancelImageRequest has answered already, or a progress handler asked to stop.
        if (!request->finished) {
            info.cancelled = true;
            deliver(nullptr, info);
        }
    };

    const auto mode = request->options.deliveryMode;
    const bool exact = request->options.resizeMode == PhotoImageRequestResizeMode::Exact;
    // Opportunistic requests get a quick look first, from the decoder's smallest reduction.
    if (mode == PhotoImageRequestDeliveryMode::Opportunistic && !maximum) {
        auto quick = PhotoImageDecoder::decode(*url, 0, 0, progress);
        if (!quick) {
            if (quick.error().code() == PhotoLibraryErrorCancelled) return stopped();
            info.error = quick.error();
            return deliver(nullptr, info);
        }
        cv::Mat pixels = quick->pixels;
        // A reduction larger than the final image is cut to half the final size, 400 by 300 for
        // 800 by 600, with the cheapest filter, as it is shown only until the final one comes.
        if (pixels.cols > storedWidth || pixels.rows > storedHeight)
            pixels = resized(pixels, std::max(1, storedWidth / 2), std::max(1, storedHeight / 2), cv::INTER_NEAREST);
        // A copy, so that `info` stays undegraded for the final delivery.
        PhotoImageResultInfo degraded = info;
        degraded.degraded = true;
        deliver(makeImage(pixels, quick->orientation), degraded);
        // A final image from the same reduction needs no second decoding.
        if (quick->pixels.cols >= storedWidth && quick->pixels.rows >= storedHeight) {
            if (request->cancelled) return stopped();
            cv::Mat final = exact ? resized(quick->pixels, storedWidth, storedHeight, cv::INTER_AREA) : quick->pixels;
            return deliver(makeImage(final, quick->orientation), info);
        }
    }
    if (request->cancelled) return stopped();
    auto decoded = PhotoImageDecoder::decode(*url, maximum ? UINT32_MAX : std::uint32_t(storedWidth),
                                             maximum ? UINT32_MAX : std::uint32_t(storedHeight), progress);
    if (!decoded) {
        if (decoded.error().code() == PhotoLibraryErrorCancelled) return stopped();
        info.error = decoded.error();
        return deliver(nullptr, info);
    }
    cv::Mat pixels = decoded->pixels;
    // The decoder's reduction may be larger than asked; only the exact mode brings it to the very
    // size.
    if (!maximum && exact) pixels = resized(pixels, storedWidth, storedHeight, cv::INTER_AREA);
    if (request->cancelled) return stopped();
    deliver(makeImage(pixels, decoded->orientation), info);
}

}  // namespace pf
