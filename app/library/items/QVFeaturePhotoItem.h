#pragma once

#include <memory>
#include <string>

#include "app/feature/items/QVFeatureSelectableItem.h"

class QVAssetFront;

// One photo of the photo strip: a selectable item whose value is the photo's asset front. Its key
// is the front's identifier with every "." replaced by "_", since item keys make up key paths.
class QVFeaturePhotoItem : public QVFeatureSelectableItem {
    PF_CLASS(QVFeaturePhotoItem, QVFeatureSelectableItem)
public:
    QVFeaturePhotoItem() = default;
    static std::shared_ptr<QVFeaturePhotoItem> itemWithAssetFront(std::shared_ptr<QVAssetFront> assetFront);

    // The description of the front's identifier (a file asset's: its file path) with dots escaped.
    static std::string escapedKeyForAssetFront(const QVAssetFront& assetFront);

    const std::shared_ptr<QVAssetFront>& assetFront() const { return assetFront_; }

    // Only a photo that stands for a project can be deleted from the strip.
    bool isDeletable() const override;

private:
    std::shared_ptr<QVAssetFront> assetFront_;
};

using QVFeaturePhotoItemPtr = std::shared_ptr<QVFeaturePhotoItem>;
