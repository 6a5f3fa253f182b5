#pragma once

#include <memory>

#include "app/feature/items/QVFeatureItem.h"
#include "app/toolbars/cells/QVCell.h"
#include "platform/runtime/Observation.h"

// A cell bound to one feature item. It mirrors the item's disabled state for as long as it shows
// the item: a disabled item's cell takes no touches and fades to disabledCellOpacity in 0.1 s
// (at once when bound to an item that is disabled already). Selection, touch highlight and the
// disabled state all end in updateHighlighting, which subclasses that draw a highlight override.
class QVItemCell : public QVCell {
    PF_CLASS(QVItemCell, QVCell)
public:
    static constexpr double disabledCellOpacity() { return 0.3; }
    static constexpr double kDisabledFadeDuration = 0.1;

    explicit QVItemCell(const pf::Rect& frame = pf::Rect::zero()) : QVCell(frame) {}

    const QVFeatureItemPtr& featureItem() const { return featureItem_; }
    // Binds the item (none is legal: the observations end).
    virtual void setFeatureItem(const QVFeatureItemPtr& item);

    // True without an item.
    bool isEnabled() const;
    // Selected or touched, and enabled.
    virtual bool shouldHighlightCell() const;
    virtual void updateHighlighting() {}

    const pf::Observation& itemDisabledObservation() const { return itemDisabledObservation_; }
    void setItemDisabledObservation(pf::Observation observation);

    void prepareForReuse() override;
    void setHighlighted(bool highlighted) override;
    void setSelected(bool selected) override;

    void itemDisabledValueChangedTo(bool disabled);
    virtual void itemDisabled();
    virtual void itemEnabled();

protected:
    // A weak reference for observation blocks, so a block that fires after the cell is gone does
    // nothing.
    template <class T>
    std::weak_ptr<T> weakCell() {
        return std::static_pointer_cast<T>(shared_from_this());
    }

private:
    void updateItemDisabledStatus();
    void setupItemDisabledObservation();

    QVFeatureItemPtr featureItem_;
    pf::Observation itemDisabledObservation_;
};
