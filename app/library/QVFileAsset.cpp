/*
 * Makes image-file assets around a path object; the factory takes the path unchecked, while
 * loading refuses an absent path or an empty suffix.
 */
#include "app/library/QVFileAsset.h"

#include "app/foundation/localization/QVError.h"

std::shared_ptr<QVFileAsset> QVFileAsset::assetWithFilePath(std::shared_ptr<QVFilePath> filePath) {
    auto asset = std::make_shared<QVFileAsset>();
    asset->setFilePath(std::move(filePath));
    return asset;
}

pf::Status QVFileAsset::didLoad() {
    if (!filePath() || filePath()->suffixPath().empty())
        return qv_errorWithCode(QVErrorCodeInvalidData, "A stored file asset has no path");
    return {};
}
