#pragma once

#include <memory>

#include "app/library/assets/QVAsset.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

class MVTexture;
namespace pf {
class Image;
}

// A photo that lives only in memory: the photo on screen while the session keeps its edits in
// memory because the disk takes none. Its pixels are read from the texture once, when the asset
// is made (main thread, the texture's share group current); its requests answer them (reduced to
// what the request asks) without reading any file. It stands for the photo it was edited from
// (the source asset) but is itself equal only to itself, so that no stored project of that photo
// takes its place.
class QVInMemoryPhotoAsset : public pf::Object, public QVAsset {
    PF_CLASS(QVInMemoryPhotoAsset, pf::Object)
public:
    QVInMemoryPhotoAsset() = default;
    // Null when the texture's pixels cannot be read.
    static std::shared_ptr<QVInMemoryPhotoAsset> assetWithTexture(MVTexture& texture,
                                                                  std::shared_ptr<pf::Object> sourceAsset);

    const std::shared_ptr<pf::Image>& image() const { return image_; }
    const std::shared_ptr<pf::Object>& sourceAsset() const { return sourceAsset_; }

    std::shared_ptr<QVImageRequestOperation> thumbnailImageWithSize(pf::Size size, QVImageRequestSuccessBlock success,
                                                                    QVImageRequestFailureBlock failure) const override;
    std::shared_ptr<QVImageRequestOperation> imageWithMaximalDimension(
        double maximalDimension, std::uint64_t maximalPixelCount, QVImageRequestSuccessBlock success,
        QVImageRequestFailureBlock failure) const override;
    // None: the photo is nowhere but here.
    pf::Value assetIdentifier() const override { return pf::Value::null(); }

private:
    std::shared_ptr<pf::Image> image_;
    std::shared_ptr<pf::Object> sourceAsset_;
};
