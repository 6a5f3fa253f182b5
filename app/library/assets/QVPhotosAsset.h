#pragma once

#include <memory>
#include <string>

#include "app/library/assets/QVAsset.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Model.h"

class QVImageRequestParameters;

// One photo of the device's photo library, named by its local identifier (its only stored
// property). It holds no library object: the photo is looked up when an image is requested.
class QVPhotosAsset : public pf::Model, public QVAsset {
    PF_CLASS(QVPhotosAsset, pf::Model)
public:
    PF_READONLY_PROPERTY(std::string, localIdentifier, LocalIdentifier)

    QVPhotosAsset() = default;
    // An empty identifier is an internal inconsistency ("Photo asset must have a local identifier").
    static std::shared_ptr<QVPhotosAsset> assetWithLocalIdentifier(const std::string& localIdentifier);

    std::shared_ptr<QVImageRequestOperation> thumbnailImageWithSize(pf::Size size, QVImageRequestSuccessBlock success,
                                                                    QVImageRequestFailureBlock failure) const override;
    std::shared_ptr<QVImageRequestOperation> imageWithMaximalDimension(
        double maximalDimension, std::uint64_t maximalPixelCount, QVImageRequestSuccessBlock success,
        QVImageRequestFailureBlock failure) const override;
    std::shared_ptr<QVImageRequestOperation> operationWithParameters(
        std::shared_ptr<const QVImageRequestParameters> parameters, QVImageRequestSuccessBlock success,
        QVImageRequestFailureBlock failure) const;

    pf::Value assetIdentifier() const override { return pf::Value(localIdentifier()); }
    // A stored photo without an identifier fails to load.
    pf::Status didLoad() override;
};
