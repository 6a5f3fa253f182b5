/*
 * Chooses a data provider at construction, attaches it in a separate step, then limits the items
 * to photo collections and reads their albums back out. An object built by the constructor alone
 * has its provider set but not attached; make() does both in order.
 */
#include "app/library/items/QVFeaturePhotosCategory.h"

#include "app/library/items/QVFeatureModelPhotoCollectionsProvider.h"
#include "app/library/items/QVFeaturePhotoCollection.h"
#include "platform/runtime/Injector.h"

QVFeaturePhotosCategory::QVFeaturePhotosCategory() {
    setAppearance(QVFeatureItemCollectionAppearance(QVFeatureItemCollectionAppearanceDrawer));
    setIsOneOfManyCollection(true);
    auto injector = pf::Injector::defaultInjector();
    std::shared_ptr<QVFeatureModelPhotoCollectionsProvider> provider =
        injector ? injector->get<QVFeatureModelPhotoCollectionsProvider>() : nullptr;
    // Covers both a null injector and a lookup that gives nothing, so setDataProvider() gets a
    // provider either way.
    if (!provider) provider = std::make_shared<QVFeatureModelPhotoCollectionsProvider>();
    setDataProvider(std::move(provider));
}

std::shared_ptr<QVFeaturePhotosCategory> QVFeaturePhotosCategory::make() {
    auto category = std::make_shared<QVFeaturePhotosCategory>();
    category->attachProvider();
    return category;
}

bool QVFeaturePhotosCategory::validateItemType(const QVFeatureItem& item) const {
    return item.isKindOfClass(QVFeaturePhotoCollection::staticClass());
}

pf::Array QVFeaturePhotosCategory::assetCollections() const {
    pf::Array albums;
    // Items that fail the cast are skipped, not stored as null.
    for (const auto& item : items())
        if (auto collection = std::dynamic_pointer_cast<QVFeaturePhotoCollection>(item))
            albums.push_back(pf::Value(collection->assetCollection()));
    return albums;
}
