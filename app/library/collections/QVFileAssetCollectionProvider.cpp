#include "app/library/collections/QVFileAssetCollectionProvider.h"

#include "app/export/QVThumbnailGenerator.h"
#include "app/foundation/localization/QVError.h"
#include "app/library/collections/QVAssetCollectionMetadata.h"
#include "app/library/collections/QVFileAssetCollectionOperation.h"
#include "app/library/assets/QVFilePath.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Operation.h"
#include "platform/runtime/Injector.h"

std::shared_ptr<QVFileAssetCollectionProvider> QVFileAssetCollectionProvider::providerWithName(
    const std::string& name, std::vector<std::shared_ptr<QVFilePath>> fileList) {
    auto provider = std::make_shared<QVFileAssetCollectionProvider>();
    provider->name_ = name;
    provider->fileList_ = std::move(fileList);
    return provider;
}

std::shared_ptr<QVThumbnailGenerator> QVFileAssetCollectionProvider::thumbnailGenerator() const {
    if (thumbnailGenerator_) return thumbnailGenerator_;
    auto injector = pf::Injector::defaultInjector();
    auto generator = injector ? injector->get<QVThumbnailGenerator>() : nullptr;
    return generator ? generator : std::make_shared<QVThumbnailGenerator>();
}

std::shared_ptr<pf::Object> QVFileAssetCollectionProvider::assetCollectionWithSuccess(
    QVAssetCollectionSuccessBlock success, QVAssetCollectionFailureBlock failure) {
    auto operation = std::make_shared<QVFileAssetCollectionOperation>(name_, fileList_);
    operation->setCompletionBlockWithSuccess(std::move(success), std::move(failure));
    return operation;
}

std::shared_ptr<pf::Operation> QVFileAssetCollectionProvider::metadataWithSuccess(
    QVAssetCollectionMetadataSuccessBlock success, QVAssetCollectionFailureBlock failure) {
    std::weak_ptr<QVFileAssetCollectionProvider> weakSelf =
        std::static_pointer_cast<QVFileAssetCollectionProvider>(shared_from_this());
    return pf::BlockOperation::withBlock([weakSelf, success, failure] {
        auto self = weakSelf.lock();
        if (!self) return;
        const auto url =
            self->fileList_.empty() || !self->fileList_.front() ? std::nullopt : self->fileList_.front()->path();
        pf::Error error;
        std::shared_ptr<pf::Image> image;
        if (url) {
            image = self->thumbnailGenerator()->thumbnailForURLAspectFillToSize(*url, qv_assetCollectionThumbnailSize(),
                                                                                &error);
        } else {
            // An empty list has no first file to show.
            error = qv_errorWithCode(QVErrorCodeNotFound, "The file list is empty");
        }
        const std::uint64_t count = self->fileList_.size();
        pf::DispatchQueue::main()->async([success, failure, image, error, count] {
            if (image) {
                if (success) success(std::make_shared<QVAssetCollectionMetadata>(image, count));
            } else if (failure) {
                failure(error);
            }
        });
    });
}
