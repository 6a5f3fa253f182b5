#pragma once

#include <memory>

#include "app/menu/cells/QVMenuCell.h"
#include "app/menu/model/QVMenuSliderItem.h"

class QVSlider;

// The row of a slider item: the captioned slider control filling the row, in step with the item
// both ways. The item's value and colour split move the control (the first display without
// animation); a drag reports every movement on the event bus with the item's value from before
// the drag, and only the end of the drag or tap writes the control's value into the item, from
// where the screen's binding carries it to the setting.
class QVMenuSliderCell : public QVMenuCell {
    PF_CLASS(QVMenuSliderCell, QVMenuCell)
public:
    explicit QVMenuSliderCell(const pf::Rect& frame = pf::Rect::zero());

    const std::shared_ptr<QVSlider>& slider() const { return slider_; }
    std::shared_ptr<QVMenuSliderItem> sliderItem() const { return std::dynamic_pointer_cast<QVMenuSliderItem>(item()); }

    void setItem(const std::shared_ptr<QVMenuItem>& item) override;
    void prepareForReuse() override;

    void valueChanged(QVSlider& sender);
    void valueChangeEnded(QVSlider& sender);
    void updateSliderSelectedCaption();

protected:
    void setupCell() override;

private:
    void createSlider();
    void updateSlider();
    void updateObservations();

    std::shared_ptr<QVSlider> slider_;
    pf::Observation valueObservation_, primaryColorRatioObservation_;
    const QVMenuItem* observedItem_ = nullptr;
};
