#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/library/collections/QVAssetCollectionProvider.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

class QVFilePath;
class QVThumbnailGenerator;

// The album of a named list of image files. Its collection comes from a file collection operation
// that is handed back unstarted: the caller starts it. Its metadata is the thumbnail of the FIRST
// file with the number of files; a thumbnail that cannot be made is reported as a failure.
class QVFileAssetCollectionProvider : public pf::Object, public QVAssetCollectionProvider {
    PF_CLASS(QVFileAssetCollectionProvider, pf::Object)
public:
    QVFileAssetCollectionProvider() = default;
    static std::shared_ptr<QVFileAssetCollectionProvider> providerWithName(
        const std::string& name, std::vector<std::shared_ptr<QVFilePath>> fileList);

    std::shared_ptr<pf::Object> assetCollectionWithSuccess(QVAssetCollectionSuccessBlock success,
                                                           QVAssetCollectionFailureBlock failure) override;
    // The operation runs its work on the thread that starts it and answers on the main queue.
    std::shared_ptr<pf::Operation> metadataWithSuccess(QVAssetCollectionMetadataSuccessBlock success,
                                                       QVAssetCollectionFailureBlock failure) override;
    std::string name() const override { return name_; }

    const std::vector<std::shared_ptr<QVFilePath>>& fileList() const { return fileList_; }
    std::shared_ptr<QVThumbnailGenerator> thumbnailGenerator() const;
    void setThumbnailGenerator(std::shared_ptr<QVThumbnailGenerator> generator) {
        thumbnailGenerator_ = std::move(generator);
    }

private:
    std::string name_;
    std::vector<std::shared_ptr<QVFilePath>> fileList_;
    std::shared_ptr<QVThumbnailGenerator> thumbnailGenerator_;
};
