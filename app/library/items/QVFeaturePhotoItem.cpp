#include "app/library/items/QVFeaturePhotoItem.h"

#include "MVKit/MVAssert.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/library/assets/QVFilePath.h"
#include "app/storage/projects/QVProject.h"

std::shared_ptr<QVFeaturePhotoItem> QVFeaturePhotoItem::itemWithAssetFront(std::shared_ptr<QVAssetFront> assetFront) {
    MVParameterAssert(assetFront);
    auto item = std::make_shared<QVFeaturePhotoItem>();
    item->setKey(escapedKeyForAssetFront(*assetFront));
    item->assetFront_ = assetFront;
    item->assignValue(pf::Value(std::move(assetFront)));
    return item;
}

namespace {
// Text stands for itself; a file path is named by its path, not by a description that carries
// the object's address, so one file gives one key in every run.
std::string qvPhotoItemIdentifierText(const pf::Value& identifier) {
    if (const std::string* text = identifier.asString()) return *text;
    if (auto path = identifier.objectAs<QVFilePath>()) return path->path().value_or(std::string());
    if (auto object = identifier.asObject()) return object->description();
    return identifier.description();
}
}  // namespace

std::string QVFeaturePhotoItem::escapedKeyForAssetFront(const QVAssetFront& assetFront) {
    std::string key = qvPhotoItemIdentifierText(assetFront.assetIdentifier());
    for (char& c : key)
        if (c == '.') c = '_';
    return key;
}

bool QVFeaturePhotoItem::isDeletable() const {
    return assetFront_ && std::dynamic_pointer_cast<QVProject>(assetFront_->representativeAsset()) != nullptr;
}
