#include "app/library/collections/QVFileAssetCollection.h"

#include "app/library/assets/QVFileAsset.h"

void QVFileAssetCollection::describe(pf::ClassDescription<QVFileAssetCollection>& d) {
    d.property("name", &QVFileAssetCollection::name)
        .property("localizedName", &QVFileAssetCollection::localizedName)
        .property("identifier", &QVFileAssetCollection::collectionIdentifier)
        .property("subcollections", &QVFileAssetCollection::subcollections)
        .property("assets", &QVFileAssetCollection::assets);
}

std::shared_ptr<QVFileAssetCollection> QVFileAssetCollection::collectionWithName(
    const std::string& name, const std::vector<std::shared_ptr<QVFilePath>>& contents) {
    auto collection = std::make_shared<QVFileAssetCollection>();
    collection->name_ = name;
    for (const auto& path : contents) collection->assets_.push_back(pf::Value(QVFileAsset::assetWithFilePath(path)));
    return collection;
}
