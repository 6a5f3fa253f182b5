#pragma once

#include <memory>
#include <optional>

#include "platform/graphics/Color.h"
#include "platform/graphics/Path.h"
#include "platform/ui/views/View.h"

namespace pf {
class ShapeLayer;
}

// Marks a selected thumbnail: the selection background colour covers the bounds except for a
// checkmark-shaped hole, through which a white checkmark shows. Both shapes are rebuilt for the
// current bounds on every layout pass; the view has no behaviour beyond drawing.
class QVCheckmarkSelectionView : public pf::View {
public:
    // The checkmark polygon's box.
    static constexpr double kCheckWidth = 34.03;
    static constexpr double kCheckHeight = 25.37;

    static std::shared_ptr<QVCheckmarkSelectionView> make(const pf::Rect& frame = pf::Rect::zero());
    using pf::View::View;

    const std::optional<pf::Color>& selectionBackgroundColor() const { return selectionBackgroundColor_; }
    // Recolours the current fill at once; before the first layout the colour waits for it.
    void setSelectionBackgroundColor(std::optional<pf::Color> color);

    const pf::Path& path() const { return path_; }
    const std::shared_ptr<pf::ShapeLayer>& checkLayer() const { return checkLayer_; }
    const std::shared_ptr<pf::ShapeLayer>& fillLayer() const { return fillLayer_; }

    // The checkmark outline for view bounds `frame`: a little right of and above the centre.
    static pf::Path createCheckBezierPathWithFrame(const pf::Rect& frame);

    void layoutSubviews() override;

private:
    void createCheckLayer();
    void createFillLayer();

    std::optional<pf::Color> selectionBackgroundColor_;
    pf::Path path_;
    std::shared_ptr<pf::ShapeLayer> checkLayer_;
    std::shared_ptr<pf::ShapeLayer> fillLayer_;
};
