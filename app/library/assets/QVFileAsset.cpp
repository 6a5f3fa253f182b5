/*
 * Builds image requests for a file on disk and hands them back for the caller to start. The two
 * request methods differ only in the parameters object they create; both go through
 * operationWithParameters, which joins it to the asset's path and attaches the handlers. The path
 * is the state they share, and didLoad refuses a stored asset whose path names no file.
 */
#include "app/library/assets/QVFileAsset.h"

#include <cstdio>

#include "app/export/QVImageRequestThumbnailParameters.h"
#include "app/foundation/localization/QVError.h"
#include "app/library/requests/QVFileImageRequestOperation.h"
#include "app/library/requests/QVImageRequestSizeConstrainedParameters.h"

std::shared_ptr<QVFileAsset> QVFileAsset::assetWithFilePath(std::shared_ptr<QVFilePath> filePath) {
    auto asset = std::make_shared<QVFileAsset>();
    asset->setFilePath(std::move(filePath));
    return asset;
}

pf::Status QVFileAsset::didLoad() {
    // The suffix is tested rather than the resolved path: type 2 with an empty suffix would
    // resolve to the Documents folder itself, which is no image file.
    if (!filePath() || filePath()->suffixPath().empty())
        return qv_errorWithCode(QVErrorCodeInvalidData, "A stored file asset has no path");
    return {};
}

std::shared_ptr<QVImageRequestOperation> QVFileAsset::thumbnailImageWithSize(pf::Size size,
                                                                             QVImageRequestSuccessBlock success,
                                                                             QVImageRequestFailureBlock failure) const {
    return operationWithParameters(std::make_shared<QVImageRequestThumbnailParameters>(size), std::move(success),
                                   std::move(failure));
}

std::shared_ptr<QVImageRequestOperation> QVFileAsset::imageWithMaximalDimension(
    double maximalDimension, std::uint64_t maximalPixelCount, QVImageRequestSuccessBlock success,
    QVImageRequestFailureBlock failure) const {
    return operationWithParameters(
        std::make_shared<QVImageRequestSizeConstrainedParameters>(maximalDimension, maximalPixelCount),
        std::move(success), std::move(failure));
}

std::shared_ptr<QVImageRequestOperation> QVFileAsset::operationWithParameters(
    std::shared_ptr<const QVImageRequestParameters> parameters, QVImageRequestSuccessBlock success,
    QVImageRequestFailureBlock failure) const {
    // The operation is given the path object, not a resolved string, so no folder is looked up
    // here.
    auto operation = std::make_shared<QVFileImageRequestOperation>(filePath(), std::move(parameters));
    operation->setCompletionBlockWithSuccess(std::move(success), std::move(failure));
    return operation;
}

std::string QVFileAsset::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    // The path may be null here, because assetWithFilePath takes its argument unchecked.
    return "<QVFileAsset: " + std::string(address) + ", " + (filePath() ? filePath()->description() : "(null)") + ">";
}
