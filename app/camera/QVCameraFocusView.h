#pragma once

#include <memory>

#include "platform/graphics/Color.h"
#include "platform/ui/views/View.h"

// The focus marker: a square frame with a small plus in its centre, each a line over a wider
// outline. The preview controller places, colours and animates it. Main thread only.
class QVCameraFocusView : public pf::View {
public:
    explicit QVCameraFocusView(const pf::Rect& frame) : pf::View(frame) {}
    static std::shared_ptr<QVCameraFocusView> make(const pf::Rect& frame = pf::Rect::zero());

    double plusLength() const { return plusLength_; }
    void setPlusLength(double length);
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double width);
    // How far the outline shows beyond each side of a line.
    double outlineWidth() const { return outlineWidth_; }
    void setOutlineWidth(double width);
    const pf::Color& color() const { return color_; }
    void setColor(const pf::Color& color);
    const pf::Color& outlineColor() const { return outlineColor_; }
    void setOutlineColor(const pf::Color& color);

    // The outline's stroke width: the line plus an outline on each side.
    double outlineStroke() const { return lineWidth_ + 2 * outlineWidth_; }
    // The square's rectangle (the bounds inset by half the outline stroke) and the plus's half
    // length and outline half length, as drawn.
    pf::Rect squareRect() const;

    void draw(pf::BitmapContext& context, const pf::Rect& rect) override;

private:
    void drawSquare(pf::BitmapContext& context) const;
    void drawPlus(pf::BitmapContext& context) const;

    double plusLength_ = 0;
    double lineWidth_ = 1;
    double outlineWidth_ = 0;
    pf::Color color_ = pf::Color::white();
    pf::Color outlineColor_ = pf::Color::black().withAlpha(0.25);
};
