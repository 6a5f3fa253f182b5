#pragma once

#include <memory>

#include "app/library/assets/QVAsset.h"
#include "app/library/assets/QVFilePath.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Model.h"

class QVImageRequestParameters;

// An image file as an asset (its requests read the file when started, never before). Stored, compared and hashed by its
// file path; a stored file asset without a path fails to load.
class QVFileAsset : public pf::Model, public QVAsset {
    PF_CLASS(QVFileAsset, pf::Model)
public:
    PF_PROPERTY(std::shared_ptr<QVFilePath>, filePath, FilePath)

    static std::shared_ptr<QVFileAsset> assetWithFilePath(std::shared_ptr<QVFilePath> filePath);

    std::shared_ptr<QVImageRequestOperation> thumbnailImageWithSize(pf::Size size, QVImageRequestSuccessBlock success,
                                                                    QVImageRequestFailureBlock failure) const override;
    std::shared_ptr<QVImageRequestOperation> imageWithMaximalDimension(
        double maximalDimension, std::uint64_t maximalPixelCount, QVImageRequestSuccessBlock success,
        QVImageRequestFailureBlock failure) const override;
    // A file image request over this asset's path, unstarted, with the two handlers attached.
    std::shared_ptr<QVImageRequestOperation> operationWithParameters(
        std::shared_ptr<const QVImageRequestParameters> parameters, QVImageRequestSuccessBlock success,
        QVImageRequestFailureBlock failure) const;

    pf::Value assetIdentifier() const override { return pf::Value(filePath()); }
    std::string description() const override;
    pf::Status didLoad() override;
};
