#pragma once

#include <memory>

#include "platform/graphics/Color.h"
#include "platform/graphics/Path.h"
#include "platform/ui/render/Layer.h"
#include "platform/ui/render/ShapeLayer.h"

// The camera's zoom slider: a vertical track 250 points long between a plus above its top end and
// a minus below its bottom end, with a small circle at the current value (0 at the minus end, 1 at
// the plus end). Every part is a thin white stroke over a wider, faint dark one, so the slider
// reads on bright and dark scenes alike. The lines' paths are as long as the lines: the line above
// the circle runs up from its anchor at its lower end, the one below runs down from its upper end.
// Main thread only.
class QVCameraZoomLayer : public pf::Layer {
public:
    static constexpr double TrackHalfLength = 125;
    static constexpr double CircleRadius = 5.5;

    QVCameraZoomLayer() = default;
    // Builds the ten parts; the colours are read only here.
    static std::shared_ptr<QVCameraZoomLayer> make();

    // 12 x 292 points: the widest part and the track with its ends.
    static pf::Size intrinsicSize() { return {12, 292}; }

    double sliderValue() const { return sliderValue_; }
    // Moves the circle and the lines at once, without animation.
    void setSliderValue(double value);

    // The value of a point in the layer's own coordinates, not clamped.
    double sliderValueFromPoint(pf::Point point) const;
    // The bounds grown by 50 points above and below and 20 to each side.
    bool containsPoint(pf::Point point) const;

    const pf::Color& color() const { return color_; }
    const pf::Color& outlineColor() const { return outlineColor_; }

    const std::shared_ptr<pf::ShapeLayer>& plusLayer() const { return plusLayer_; }
    const std::shared_ptr<pf::ShapeLayer>& minusLayer() const { return minusLayer_; }
    const std::shared_ptr<pf::ShapeLayer>& topLineLayer() const { return topLineLayer_; }
    const std::shared_ptr<pf::ShapeLayer>& bottomLineLayer() const { return bottomLineLayer_; }
    const std::shared_ptr<pf::ShapeLayer>& circleLayer() const { return circleLayer_; }
    const std::shared_ptr<pf::ShapeLayer>& plusOutlineLayer() const { return plusOutlineLayer_; }
    const std::shared_ptr<pf::ShapeLayer>& minusOutlineLayer() const { return minusOutlineLayer_; }
    const std::shared_ptr<pf::ShapeLayer>& topLineOutlineLayer() const { return topLineOutlineLayer_; }
    const std::shared_ptr<pf::ShapeLayer>& bottomLineOutlineLayer() const { return bottomLineOutlineLayer_; }
    const std::shared_ptr<pf::ShapeLayer>& circleOutlineLayer() const { return circleOutlineLayer_; }

    void layoutSublayers() override;

private:
    void setup();
    static std::shared_ptr<pf::ShapeLayer> layerWithPath(const pf::Path& path, double lineWidth, const pf::Color& stroke,
                                                         pf::Point anchor);
    void layoutPlusMinus();
    void layoutCircle();
    void layoutLinesLength();
    void layoutLinesPosition();
    // Makes a line `length` points long, running up (direction -1) or down (+1) from its anchor.
    static void setLineLength(pf::ShapeLayer& line, double length, double direction);
    pf::Point centre() const;
    double circleOffset() const { return TrackHalfLength - 2 * TrackHalfLength * sliderValue_; }

    double sliderValue_ = 0;
    pf::Color color_ = pf::Color::white();
    pf::Color outlineColor_ = pf::Color::black().withAlpha(0.25);
    std::shared_ptr<pf::ShapeLayer> plusLayer_, minusLayer_, topLineLayer_, bottomLineLayer_, circleLayer_;
    std::shared_ptr<pf::ShapeLayer> plusOutlineLayer_, minusOutlineLayer_, topLineOutlineLayer_,
        bottomLineOutlineLayer_, circleOutlineLayer_;
};
