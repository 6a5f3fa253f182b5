#include "app/library/collections/QVCompoundAssetCollectionProvider.h"

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/library/assets/QVAsset.h"
#include "app/library/collections/QVAssetCollection.h"
#include "app/library/collections/QVAssetCollectionMetadata.h"
#include "app/library/collections/QVCompoundAssetCollection.h"
#include "app/library/requests/QVImageRequestOperation.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/OperationQueue.h"

std::shared_ptr<QVCompoundAssetCollectionProvider> QVCompoundAssetCollectionProvider::providerWithIdentifier(
    const std::string& identifier, const std::string& name, std::vector<std::shared_ptr<pf::Object>> assetCollections,
    bool flattenCollections) {
    for (const auto& collection : assetCollections)
        if (!collection || !dynamic_cast<const QVAssetCollection*>(collection.get()))
            MVRaiseParameterAssertion("[assetCollection conformsToProtocol:@protocol(QVAssetCollection)]",
                                      __PRETTY_FUNCTION__, __FILE__, __LINE__, std::string());
    auto provider = std::make_shared<QVCompoundAssetCollectionProvider>();
    provider->identifier_ = identifier;
    provider->name_ = name;
    provider->assetCollections_ = std::move(assetCollections);
    provider->flattenCollections_ = flattenCollections;
    return provider;
}

std::shared_ptr<pf::Object> QVCompoundAssetCollectionProvider::assetCollectionWithSuccess(
    QVAssetCollectionSuccessBlock success, QVAssetCollectionFailureBlock) {
    return pf::OperationQueue::main()->addOperation([success, identifier = identifier_, name = name_,
                                                     collections = assetCollections_, flatten = flattenCollections_] {
        auto compound =
            QVCompoundAssetCollection::collectionWithIdentifier(pf::Value(identifier), name, collections, flatten);
        if (success) success(compound);
    });
}

std::shared_ptr<pf::Operation> QVCompoundAssetCollectionProvider::metadataWithSuccess(
    QVAssetCollectionMetadataSuccessBlock success, QVAssetCollectionFailureBlock) {
    std::uint64_t count = 0;
    std::shared_ptr<pf::Object> keyAsset;
    for (const auto& object : assetCollections_) {
        const pf::Array assets = dynamic_cast<const QVAssetCollection&>(*object).assets();
        count += assets.size();
        if (!keyAsset && !assets.empty()) keyAsset = assets.back().asObject();
    }
    const auto* asset = dynamic_cast<const QVAsset*>(keyAsset.get());
    return qv_assetCollectionMetadataFromKeyAsset(asset, count, std::move(success));
}
