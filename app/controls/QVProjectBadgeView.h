#pragma once

#include <memory>
#include <optional>

#include "platform/graphics/Color.h"
#include "platform/graphics/Path.h"
#include "platform/ui/render/ShapeLayer.h"
#include "platform/ui/views/View.h"

// The corner badge of a photo that has a project with edits: the view's square split along the
// diagonal from its top-left to its bottom-right corner, the lower-left triangle in the owner's
// colour and the upper-right one in the canvas background colour. Both triangles are unit-square
// shapes scaled to the view at each layout pass.
class QVProjectBadgeView : public pf::View {
public:
    static std::shared_ptr<QVProjectBadgeView> make(const pf::Rect& frame = pf::Rect::zero());
    explicit QVProjectBadgeView(const pf::Rect& frame = pf::Rect::zero());

    const std::optional<pf::Color>& triangleColor() const { return triangleColor_; }
    // No colour leaves the lower triangle unfilled.
    void setTriangleColor(const std::optional<pf::Color>& color);
    const std::shared_ptr<pf::ShapeLayer>& upperTriangle() const { return upperTriangle_; }
    const std::shared_ptr<pf::ShapeLayer>& lowerTriangle() const { return lowerTriangle_; }

    void layoutSubviews() override;
    // Lays a triangle's layer over the view's bounds with its unit-square path scaled to them.
    void updateLayer(pf::ShapeLayer& layer);

private:
    void setup();
    void setupUpperTriangle();
    void setupLowerTriangle();

    std::optional<pf::Color> triangleColor_;
    std::shared_ptr<pf::ShapeLayer> upperTriangle_, lowerTriangle_;
    // The triangles in the unit square (y down).
    pf::Path upperUnitPath_, lowerUnitPath_;
};
