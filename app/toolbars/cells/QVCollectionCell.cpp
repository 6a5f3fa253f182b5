#include "app/toolbars/cells/QVCollectionCell.h"

#include "MVKit/MVAssert.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/icons/QVItemPictures.h"

QVFeatureItemCollectionPtr QVCollectionCell::collection() const {
    return std::dynamic_pointer_cast<QVFeatureItemCollection>(featureItem());
}

void QVCollectionCell::setFeatureItem(const QVFeatureItemPtr& item) {
    MVParameterAssert(!item || std::dynamic_pointer_cast<QVFeatureItemCollection>(item),
                      "%s is designated for displaying item collections, got %s", className().c_str(),
                      item->className().c_str());
    QVOptionCell::setFeatureItem(item);
    setupRepresentativeItemObservation();
}

void QVCollectionCell::setupRepresentativeItemObservation() {
    // The observation is held by the cell, so binding another collection (or none) ends it and a
    // reused cell never hears of a collection it no longer shows.
    representativeItemObservation_.remove();
    auto shown = collection();
    if (!shown) return;
    std::weak_ptr<QVCollectionCell> weak = weakCell<QVCollectionCell>();
    representativeItemObservation_ =
        qv_observeWithInitial(*shown, "representativeItem", [weak](const pf::Value&, const pf::Value&) {
            if (auto self = weak.lock()) self->updateCellImages();
        });
}

QVFeatureItemPtr QVCollectionCell::itemForCellImages() const {
    auto shown = collection();
    if (!shown) return nullptr;
    // The chosen item's icon or picture when it has one; otherwise (nothing chosen, or a choice of
    // "none") the collection's own, so that a choice among plain named items still shows an icon.
    auto representative = shown->representativeItem();
    if (!representative) return shown;
    const auto picture = QVItemPictures::pictureKeyForItem(*representative);
    if (representative->imageName() || (picture && *picture != "none:") || !shown->imageName()) return representative;
    return shown;
}

void QVCollectionCell::updateCellImages() {
    auto item = itemForCellImages();
    setImageName(item ? item->imageName() : std::nullopt);
    if (!item || !item->imageName()) showPictureOfItem(item);
    setHighlightedImageName(item ? item->highlightedImageName() : std::nullopt);
}
