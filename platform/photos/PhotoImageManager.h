#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/foundation/Error.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Size.h"
#include "platform/photos/PhotoAsset.h"

namespace pf {

enum class PhotoImageContentMode : std::int64_t { AspectFit = 0, AspectFill = 1 };
enum class PhotoImageRequestDeliveryMode : std::int64_t { Opportunistic = 0, HighQualityFormat = 1, FastFormat = 2 };
enum class PhotoImageRequestResizeMode : std::int64_t { None = 0, Fast = 1, Exact = 2 };

struct PhotoImageRequestOptions {
    PhotoImageRequestDeliveryMode deliveryMode = PhotoImageRequestDeliveryMode::Opportunistic;
    PhotoImageRequestResizeMode resizeMode = PhotoImageRequestResizeMode::Fast;
    // Files are local; kept so that callers can say what they would allow.
    bool networkAccessAllowed = false;
    // Called on the decoding thread with the fraction done; setting `stop` cancels the request.
    std::function<void(double progress, bool& stop)> progressHandler;
};

// What comes with each delivered image.
struct PhotoImageResultInfo {
    std::int32_t requestID = 0;
    bool degraded = false;
    bool cancelled = false;
    std::optional<Error> error;
};

// Answers image requests for library assets at a target size: the largest image that fits inside
// the target (fit) or the smallest that covers it (fill), never larger than the photo, as the
// photo is shown (its pixels as stored, with its orientation). With the exact resize mode the
// size is exactly that; otherwise the decoder's nearest reduction at least that large.
//
// Opportunistic requests get a degraded image first (from the decoder's smallest reduction) and
// the final one after. Work runs on the manager's operation queue; every result handler runs on
// the main queue, once per image, the last time with `degraded` false (or with an error, or
// cancelled without an image).
class PhotoImageManager {
public:
    using ResultHandler = std::function<void(std::shared_ptr<Image>, const PhotoImageResultInfo&)>;
    // The target size that asks for the full-size image.
    static constexpr Size MaximumSize{-1, -1};

    static const std::shared_ptr<PhotoImageManager>& defaultManager();
    PhotoImageManager();
    ~PhotoImageManager();
    PhotoImageManager(const PhotoImageManager&) = delete;
    PhotoImageManager& operator=(const PhotoImageManager&) = delete;

    // Returns the request's identifier (never 0).
    std::int32_t requestImageForAsset(const std::shared_ptr<PhotoAsset>& asset, Size targetSize,
                                      PhotoImageContentMode contentMode,
                                      const std::shared_ptr<PhotoImageRequestOptions>& options,
                                      ResultHandler resultHandler);
    // A request not yet answered in full ends with one call of its handler, cancelled, without an
    // image; the decoding stops where it is.
    void cancelImageRequest(std::int32_t requestID);

    // The size of the final image for a photo shown at `shownSize` (width, height), as above.
    static Size finalSize(Size shownSize, Size targetSize, PhotoImageContentMode contentMode);

    const std::shared_ptr<OperationQueue>& queue() const { return queue_; }

private:
    struct Request;
    void run(const std::shared_ptr<Request>& request);

    std::shared_ptr<OperationQueue> queue_;
    std::mutex mutex_;
    std::int32_t nextID_ = 1;
    std::unordered_map<std::int32_t, std::shared_ptr<Request>> requests_;
};

}  // namespace pf
