/*
 * Builds the section for one album and connects it to the provider that supplies its photos. The
 * constructor obtains the provider, but only the factory attaches it, after the key, titles and
 * album are set. That order matters because the provider starts observing on attachment and takes
 * its first photos from the album it finds.
 */
#include "app/library/items/QVFeaturePhotoCollection.h"

#include "MVKit/MVAssert.h"
#include "app/library/collections/QVAssetCollection.h"
#include "app/library/items/QVFeatureModelPhotosProvider.h"
#include "app/library/items/QVFeaturePhotoItem.h"
#include "platform/runtime/Injector.h"

namespace {
// A text identifier is used as it stands; any other kind is keyed by its description.
std::string qvPhotoCollectionKey(const QVAssetCollection& album) {
    const pf::Value identifier = album.collectionIdentifier();
    if (const std::string* text = identifier.asString()) return *text;
    return identifier.description();
}
}  // namespace

QVFeaturePhotoCollection::QVFeaturePhotoCollection() {
    auto injector = pf::Injector::defaultInjector();
    std::shared_ptr<QVFeatureModelPhotosProvider> provider =
        injector ? injector->get<QVFeatureModelPhotosProvider>() : nullptr;
    // Falls back to a plain provider when there is no injector or it supplies none, so there is
    // one to attach.
    if (!provider) provider = std::make_shared<QVFeatureModelPhotosProvider>();
    setDataProvider(std::move(provider));
}

std::shared_ptr<QVFeaturePhotoCollection> QVFeaturePhotoCollection::collectionWithAssetCollection(
    std::shared_ptr<pf::Object> assetCollection) {
    const auto* album = dynamic_cast<const QVAssetCollection*>(assetCollection.get());
    MVParameterAssert(album, "An album of a photo collection must be an asset collection");
    auto collection = std::make_shared<QVFeaturePhotoCollection>();
    collection->setKey(qvPhotoCollectionKey(*album));
    collection->setTitle(album->name());
    collection->setLocalizedTitle(album->name());
    collection->setAssetCollection(std::move(assetCollection));
    collection->attachProvider();
    return collection;
}

// Gives the values the factory would set, without making a collection or observing the album.
pf::Dictionary QVFeaturePhotoCollection::dictionaryForAssetCollection(
    const std::shared_ptr<pf::Object>& assetCollection) {
    const auto* album = dynamic_cast<const QVAssetCollection*>(assetCollection.get());
    MVParameterAssert(album, "An album of a photo collection must be an asset collection");
    pf::Dictionary dictionary;
    dictionary.set(pf::Value("key"), pf::Value(qvPhotoCollectionKey(*album)));
    dictionary.set(pf::Value("title"), pf::Value(album->name()));
    dictionary.set(pf::Value("localizedTitle"), pf::Value(album->name()));
    dictionary.set(pf::Value("assetCollection"), pf::Value(assetCollection));
    return dictionary;
}

// Accepts subclasses of the photo item too.
bool QVFeaturePhotoCollection::validateItemType(const QVFeatureItem& item) const {
    return item.isKindOfClass(QVFeaturePhotoItem::staticClass());
}
