#pragma once

#include <memory>

#include "app/feature/items/QVFeatureColorItem.h"
#include "app/toolbars/cells/QVNamedItemCell.h"
#include "platform/ui/widgets/ImageView.h"

// A colour item's cell: a square swatch of the item's presentable colour above the title. The
// swatch follows the colour for as long as the cell shows the item; while the item has no colour
// (or for anything that is not a colour) a colour wheel stands in its place.
class QVColorCell : public QVNamedItemCell {
    PF_CLASS(QVColorCell, QVNamedItemCell)
public:
    explicit QVColorCell(const pf::Rect& frame = pf::Rect::zero());

    std::shared_ptr<QVFeatureColorItem> colorItem() const;
    const std::shared_ptr<pf::View>& colorView() const { return colorView_; }
    const std::shared_ptr<pf::ImageView>& wheelView() const { return wheelView_; }
    // The wheel's picture: a ring of every hue, `side` points across.
    static std::shared_ptr<pf::Image> colorWheelImage(double side);
    void setColorView(std::shared_ptr<pf::View> view) { colorView_ = std::move(view); }
    const pf::Observation& colorObservation() const { return colorObservation_; }
    // Ends the observation held so far.
    void setColorObservation(pf::Observation observation);

    // Side of the swatch and distance from the container's vertical centre to its bottom.
    static double colorHeight();
    static double colorOffset();

    void prepareForReuse() override;
    void setFeatureItem(const QVFeatureItemPtr& item) override;

private:
    void setupColorView();
    void observeColor();
    // The swatch in the colour, or the wheel for none.
    void showColor(const std::optional<pf::Color>& color);

    std::shared_ptr<pf::View> colorView_;
    std::shared_ptr<pf::ImageView> wheelView_;
    pf::Observation colorObservation_;
};
