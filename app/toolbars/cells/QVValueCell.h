#pragma once

#include <memory>

#include "app/feature/items/QVFeatureValueItem.h"
#include "app/toolbars/cells/QVNamedItemCell.h"

// A value item's title with the item's presentable value above it. The cell never formats values:
// it shows the item's presentable string as the item keeps it, and nothing for anything else.
class QVValueCell : public QVNamedItemCell {
    PF_CLASS(QVValueCell, QVNamedItemCell)
public:
    explicit QVValueCell(const pf::Rect& frame = pf::Rect::zero());
    // What the value label shows while the bound item has no value.
    static constexpr const char* kNoValueText = "\u2013";

    std::shared_ptr<QVFeatureValueItem> valueItem() const;
    const std::shared_ptr<pf::Label>& valueLabel() const { return valueLabel_; }
    void setValueLabel(std::shared_ptr<pf::Label> label) { valueLabel_ = std::move(label); }
    const pf::Observation& valueObservation() const { return valueObservation_; }
    // Ends the observation held so far.
    void setValueObservation(pf::Observation observation);
    // Distance from the container's vertical centre to the value's bottom, by screen height.
    static double valueLabelOffset();

    void prepareForReuse() override;
    void setFeatureItem(const QVFeatureItemPtr& item) override;
    void updateHighlighting() override;

private:
    void setupValueLabel();
    void observeValue();

    std::shared_ptr<pf::Label> valueLabel_;
    pf::Observation valueObservation_;
};
