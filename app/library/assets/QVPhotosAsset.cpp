/*
 * Builds image requests for a library photo known only by its identifier. Both request methods
 * create their parameters and pass them to operationWithParameters, which gives the operation the
 * asset itself and attaches the handlers. An empty identifier is refused on both ways in: by the
 * factory for callers and by didLoad for stored assets.
 */
#include "app/library/assets/QVPhotosAsset.h"

#include "MVKit/MVAssert.h"
#include "app/export/QVImageRequestThumbnailParameters.h"
#include "app/foundation/localization/QVError.h"
#include "app/library/requests/QVImageRequestSizeConstrainedParameters.h"
#include "app/library/requests/QVPhotosImageRequestOperation.h"

std::shared_ptr<QVPhotosAsset> QVPhotosAsset::assetWithLocalIdentifier(const std::string& localIdentifier) {
    // An empty identifier from a caller raises an assertion, while the same fault in stored data
    // comes back from didLoad as an error status.
    if (localIdentifier.empty())
        MVRaiseAssertion("localIdentifier", __PRETTY_FUNCTION__, __FILE__, __LINE__,
                         "Photo asset must have a local identifier");
    auto asset = std::make_shared<QVPhotosAsset>();
    asset->setLocalIdentifier(localIdentifier);
    return asset;
}

std::shared_ptr<QVImageRequestOperation> QVPhotosAsset::thumbnailImageWithSize(
    pf::Size size, QVImageRequestSuccessBlock success, QVImageRequestFailureBlock failure) const {
    return operationWithParameters(std::make_shared<QVImageRequestThumbnailParameters>(size), std::move(success),
                                   std::move(failure));
}

std::shared_ptr<QVImageRequestOperation> QVPhotosAsset::imageWithMaximalDimension(
    double maximalDimension, std::uint64_t maximalPixelCount, QVImageRequestSuccessBlock success,
    QVImageRequestFailureBlock failure) const {
    return operationWithParameters(
        std::make_shared<QVImageRequestSizeConstrainedParameters>(maximalDimension, maximalPixelCount),
        std::move(success), std::move(failure));
}

std::shared_ptr<QVImageRequestOperation> QVPhotosAsset::operationWithParameters(
    std::shared_ptr<const QVImageRequestParameters> parameters, QVImageRequestSuccessBlock success,
    QVImageRequestFailureBlock failure) const {
    // The asset must already be owned by a shared_ptr, as one from assetWithLocalIdentifier is;
    // one built on the stack could not be shared this way. The cast restores the concrete type
    // that the operation takes.
    auto self = std::static_pointer_cast<const QVPhotosAsset>(shared_from_this());
    auto operation = std::make_shared<QVPhotosImageRequestOperation>(std::move(self), std::move(parameters));
    operation->setCompletionBlockWithSuccess(std::move(success), std::move(failure));
    return operation;
}

pf::Status QVPhotosAsset::didLoad() {
    if (localIdentifier().empty()) return qv_errorWithCode(QVErrorCodeInvalidData, "A stored photo has no identifier");
    return {};
}
