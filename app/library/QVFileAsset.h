#pragma once

#include <memory>

#include "app/library/QVAsset.h"
#include "app/library/QVFilePath.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Model.h"

// An image file as an asset. Stored, compared and hashed by its file path; a stored file asset
// without a path fails to load.
class QVFileAsset : public pf::Model, public QVAsset {
    PF_CLASS(QVFileAsset, pf::Model)
public:
    PF_PROPERTY(std::shared_ptr<QVFilePath>, filePath, FilePath)

    static std::shared_ptr<QVFileAsset> assetWithFilePath(std::shared_ptr<QVFilePath> filePath);

    pf::Value assetIdentifier() const override { return pf::Value(filePath()); }
    pf::Status didLoad() override;
};
