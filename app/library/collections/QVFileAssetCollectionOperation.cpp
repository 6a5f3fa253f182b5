#include "app/library/collections/QVFileAssetCollectionOperation.h"

#include "app/library/collections/QVFileAssetCollection.h"
#include "app/library/assets/QVFilePath.h"

QVFileAssetCollectionOperation::QVFileAssetCollectionOperation(const std::string& name,
                                                               std::vector<std::shared_ptr<QVFilePath>> fileList)
    : fileList_(std::move(fileList)) {
    setName(name);
}

std::vector<std::shared_ptr<QVFilePath>> QVFileAssetCollectionOperation::fileList() const {
    std::lock_guard guard(fileListMutex_);
    return fileList_;
}

void QVFileAssetCollectionOperation::setFileList(std::vector<std::shared_ptr<QVFilePath>> fileList) {
    std::lock_guard guard(fileListMutex_);
    fileList_ = std::move(fileList);
}

void QVFileAssetCollectionOperation::startAssetOperation() {
    setAssetCollection(QVFileAssetCollection::collectionWithName(name(), fileList()));
    finish();
}
