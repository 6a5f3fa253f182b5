#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/library/collections/QVAssetCollectionProvider.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

class QVFilePath;

// The product's own album: unsaved sessions, saved sessions and the demo photos, in this order, as
// three album entries. The session collections are the injector's shared ones, so the album
// follows them without being rebuilt; the demo photos are read once, from the bundle's top folder.
class QVQuarvelAssetCollectionProvider : public pf::Object, public QVAssetCollectionProvider {
    PF_CLASS(QVQuarvelAssetCollectionProvider, pf::Object)
public:
    QVQuarvelAssetCollectionProvider() = default;
    static std::shared_ptr<QVQuarvelAssetCollectionProvider> provider();

    static const char* demoPhotosFilenamePrefix() { return "DemoPhoto"; }
    // The bundle's top-level files whose names begin with the prefix, in the folder's listing
    // order; none when the folder cannot be read.
    static std::vector<std::shared_ptr<QVFilePath>> demoPhotos();

    std::shared_ptr<pf::Object> assetCollectionWithSuccess(QVAssetCollectionSuccessBlock success,
                                                           QVAssetCollectionFailureBlock failure) override;
    std::shared_ptr<pf::Operation> metadataWithSuccess(QVAssetCollectionMetadataSuccessBlock success,
                                                       QVAssetCollectionFailureBlock failure) override;
    std::string name() const override;

    const std::shared_ptr<QVAssetCollectionProvider>& internalProvider() const { return internalProvider_; }

private:
    void buildInternalProvider();

    std::shared_ptr<QVAssetCollectionProvider> internalProvider_;
};
