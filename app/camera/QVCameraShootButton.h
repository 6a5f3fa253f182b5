#pragma once

#include <memory>

#include "platform/graphics/Color.h"
#include "platform/graphics/Size.h"
#include "platform/ui/widgets/Control.h"

// The camera's round shutter button: a filled disc inside a ring, both centred in the bounds. The
// disc takes the highlight colour while the button is pressed; the ring keeps its colour. Not
// opaque: only the ring and the disc are drawn. Main thread only.
class QVCameraShootButton : public pf::Control {
public:
    explicit QVCameraShootButton(const pf::Rect& frame) : pf::Control(frame) {}
    static std::shared_ptr<QVCameraShootButton> make(const pf::Rect& frame = pf::Rect::zero());

    // The outer size of the ring.
    pf::Size ringSize() const { return ringSize_; }
    void setRingSize(pf::Size size);
    double ringWidth() const { return ringWidth_; }
    void setRingWidth(double width);
    pf::Size ovalSize() const { return ovalSize_; }
    void setOvalSize(pf::Size size);
    const pf::Color& color() const { return color_; }
    void setColor(const pf::Color& color);
    const pf::Color& highlightColor() const { return highlightColor_; }
    void setHighlightColor(const pf::Color& color);

    // The disc's and the ring's stroked ellipse rectangles, centred on the bounds.
    pf::Rect ovalRect() const;
    pf::Rect ringPathRect() const;

    void setHighlighted(bool highlighted) override;
    void draw(pf::BitmapContext& context, const pf::Rect& rect) override;

private:
    pf::Rect centredRect(pf::Size size) const;

    pf::Size ringSize_{0, 0};
    double ringWidth_ = 0;
    pf::Size ovalSize_{0, 0};
    pf::Color color_ = pf::Color::white();
    pf::Color highlightColor_ = pf::Color::grey(0.5);
};
