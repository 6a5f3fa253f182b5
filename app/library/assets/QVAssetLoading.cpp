/*
 * Turns the device's texture side and pixel budget into the limits of one image request and wraps
 * the success block to convert the result.
 */
#include "app/library/assets/QVAssetLoading.h"

#include "app/foundation/views/QVViewUtilities.h"
#include "app/library/requests/QVImageRequestOperation.h"
#include "app/library/requests/QVImageRequestSizeConstrainedParameters.h"

std::shared_ptr<QVImageRequestOperation> qv_loadDeviceCompliantAsset(const QVAsset& asset,
                                                                     QVImageRequestSuccessBlock success,
                                                                     QVImageRequestFailureBlock failure,
                                                                     std::function<void(double)> progress) {
    const std::uint64_t budget = qv_maxPixelCount();
    const double maximalDimension = static_cast<double>(qv_currentMaximalTextureSide());
    // Stays empty without a success block, since a wrapper would call an empty std::function,
    // which throws.
    QVImageRequestSuccessBlock converted;
    if (success)
        converted = [success](std::shared_ptr<pf::Image> image, std::shared_ptr<const QVImageMetadata> metadata) {
            success(image ? qv_rgbaImage(image) : nullptr, std::move(metadata));
        };
    auto operation =
        asset.imageWithMaximalDimension(maximalDimension, budget, std::move(converted), std::move(failure));
    // An asset may answer with null, as a QVAssetFront without a representative does; that null is
    // passed on to the caller.
    if (operation) operation->setProgressBlock(std::move(progress));
    return operation;
}
