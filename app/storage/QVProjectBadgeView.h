#pragma once

#include <memory>
#include <optional>

#include "platform/graphics/Color.h"
#include "platform/ui/render/ShapeLayer.h"
#include "platform/ui/views/View.h"

// The corner badge of a photo that has a project with edits: the square split along the diagonal
// from its top-left to its bottom-right corner, the upper-right half in the canvas background
// colour and the lower-left half in the owner's colour. Both halves are unit-square triangles
// scaled to the bounds on every layout.
class QVProjectBadgeView : public pf::View {
public:
    explicit QVProjectBadgeView(const pf::Rect& frame = pf::Rect::zero()) : pf::View(frame) {}
    static std::shared_ptr<QVProjectBadgeView> make(const pf::Rect& frame = pf::Rect::zero());

    const std::optional<pf::Color>& triangleColor() const { return triangleColor_; }
    void setTriangleColor(std::optional<pf::Color> color);
    const std::shared_ptr<pf::ShapeLayer>& upperTriangle() const { return upperTriangle_; }
    const std::shared_ptr<pf::ShapeLayer>& lowerTriangle() const { return lowerTriangle_; }

    void layoutSubviews() override;

private:
    void setup();
    std::shared_ptr<pf::ShapeLayer> triangleLayer(pf::Point corner);
    void updateLayer(pf::ShapeLayer& layer) const;

    std::optional<pf::Color> triangleColor_;
    std::shared_ptr<pf::ShapeLayer> upperTriangle_;
    std::shared_ptr<pf::ShapeLayer> lowerTriangle_;
};
