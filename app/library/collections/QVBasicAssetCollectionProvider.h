#pragma once

#include <memory>

#include "app/library/collections/QVAssetCollectionProvider.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

// The provider of a collection that already exists: it hands the collection over at once, and
// its metadata is the thumbnail of the collection's last asset with the number of assets (no
// thumbnail, logged, when the thumbnail fails; the failure block is never called). Equal when the
// collections are.
class QVBasicAssetCollectionProvider : public pf::Object, public QVAssetCollectionProvider {
    PF_CLASS(QVBasicAssetCollectionProvider, pf::Object)
public:
    QVBasicAssetCollectionProvider() = default;
    // The collection must adopt QVAssetCollection (or be none).
    static std::shared_ptr<QVBasicAssetCollectionProvider> providerWithAssetCollection(
        std::shared_ptr<pf::Object> assetCollection);

    const std::shared_ptr<pf::Object>& assetCollection() const { return assetCollection_; }

    std::shared_ptr<pf::Object> assetCollectionWithSuccess(QVAssetCollectionSuccessBlock success,
                                                           QVAssetCollectionFailureBlock failure) override;
    std::shared_ptr<pf::Operation> metadataWithSuccess(QVAssetCollectionMetadataSuccessBlock success,
                                                       QVAssetCollectionFailureBlock failure) override;
    std::string name() const override;

    bool isEqual(const pf::Object& other) const override;
    std::size_t hash() const override;

private:
    std::shared_ptr<pf::Object> assetCollection_;
};
