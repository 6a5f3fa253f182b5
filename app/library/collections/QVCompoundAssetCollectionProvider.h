#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/library/collections/QVAssetCollectionProvider.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

// The album of a fixed list of collections joined under one identifier and name. Its collection is
// a new compound collection, delivered on the main thread through the main operation queue; its
// metadata is the thumbnail of the last asset of the first collection that has assets with the
// assets of all collections counted. When no collection has assets it answers at once with no
// thumbnail and a count of 0, so that an album cell never keeps what it showed for another album.
class QVCompoundAssetCollectionProvider : public pf::Object, public QVAssetCollectionProvider {
    PF_CLASS(QVCompoundAssetCollectionProvider, pf::Object)
public:
    QVCompoundAssetCollectionProvider() = default;
    // Each collection must be an object adopting QVAssetCollection.
    static std::shared_ptr<QVCompoundAssetCollectionProvider> providerWithIdentifier(
        const std::string& identifier, const std::string& name,
        std::vector<std::shared_ptr<pf::Object>> assetCollections, bool flattenCollections);

    std::shared_ptr<pf::Object> assetCollectionWithSuccess(QVAssetCollectionSuccessBlock success,
                                                           QVAssetCollectionFailureBlock failure) override;
    std::shared_ptr<pf::Operation> metadataWithSuccess(QVAssetCollectionMetadataSuccessBlock success,
                                                       QVAssetCollectionFailureBlock failure) override;
    std::string name() const override { return name_; }

    const std::string& identifier() const { return identifier_; }
    const std::vector<std::shared_ptr<pf::Object>>& assetCollections() const { return assetCollections_; }
    bool flattenCollections() const { return flattenCollections_; }

private:
    std::string identifier_;
    std::string name_;
    std::vector<std::shared_ptr<pf::Object>> assetCollections_;
    bool flattenCollections_ = false;
};
