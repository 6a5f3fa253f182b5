#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/library/collections/QVAssetCollectionOperation.h"

class QVFilePath;

// Builds a named file collection of a list of image files. The files are not looked at here: a
// missing one fails later, in its own image request. It never fails but by being cancelled.
class QVFileAssetCollectionOperation : public QVAssetCollectionOperation {
public:
    QVFileAssetCollectionOperation(const std::string& name, std::vector<std::shared_ptr<QVFilePath>> fileList);

    std::vector<std::shared_ptr<QVFilePath>> fileList() const;
    void setFileList(std::vector<std::shared_ptr<QVFilePath>> fileList);

protected:
    void startAssetOperation() override;

private:
    mutable std::mutex fileListMutex_;
    std::vector<std::shared_ptr<QVFilePath>> fileList_;
};
