#pragma once

#include <memory>

#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/toolbars/cells/QVOptionCell.h"

// The cell of an item that is itself a collection: it shows the icons of the collection's
// representative item, or the collection's own while it has none, and follows changes of the
// representative item.
class QVCollectionCell : public QVOptionCell {
    PF_CLASS(QVCollectionCell, QVOptionCell)
public:
    explicit QVCollectionCell(const pf::Rect& frame = pf::Rect::zero()) : QVOptionCell(frame) {}

    QVFeatureItemCollectionPtr collection() const;
    // Takes a collection or none; any other item is an invalid argument and is not stored.
    void setFeatureItem(const QVFeatureItemPtr& item) override;
    QVFeatureItemPtr itemForCellImages() const;
    void updateCellImages();

    const pf::Observation& representativeItemObservation() const { return representativeItemObservation_; }

private:
    void setupRepresentativeItemObservation();

    pf::Observation representativeItemObservation_;
};
