/*
 * Declares a view made of a middle layer and two border layers, whose colours and border width can
 * be set on their own. The getters hand out the layers themselves, but the view rewrites their
 * frames at each layout.
 */
#pragma once

#include <memory>

#include "platform/graphics/Color.h"
#include "platform/ui/views/View.h"

namespace pf {
class Layer;
}

// The moving part of the slider indicator: a plain marker between two border strips.
class QVSliderIndicatorMarkerView : public pf::View {
public:
    static std::shared_ptr<QVSliderIndicatorMarkerView> make(const pf::Rect& frame = pf::Rect::zero());
    explicit QVSliderIndicatorMarkerView(const pf::Rect& frame = pf::Rect::zero());

    const pf::Color& markerColor() const { return markerColor_; }
    void setMarkerColor(const pf::Color& color);
    const pf::Color& borderColor() const { return borderColor_; }
    void setBorderColor(const pf::Color& color);
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width);

    const std::shared_ptr<pf::Layer>& markerLayer() const { return markerLayer_; }
    const std::shared_ptr<pf::Layer>& leftBorderLayer() const { return leftBorderLayer_; }
    const std::shared_ptr<pf::Layer>& rightBorderLayer() const { return rightBorderLayer_; }

    void layoutSubviews() override;

private:
    void setupLayers();
    void updateSubLayersFrames();

    // Fully transparent until a colour is set. The constructor copies both colours to the layers,
    // so a changed default shows without calling a setter.
    pf::Color markerColor_ = pf::Color::rgba(0, 0, 0, 0);
    pf::Color borderColor_ = pf::Color::rgba(0, 0, 0, 0);
    // In the view's own units; 0 hides both border strips.
    double borderWidth_ = 0;
    std::shared_ptr<pf::Layer> markerLayer_, leftBorderLayer_, rightBorderLayer_;
};
