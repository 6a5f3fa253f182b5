#pragma once

#include <cstdint>
#include <memory>

#include "platform/graphics/Color.h"
#include "platform/ui/views/View.h"

namespace pf {
class Image;
class ImageView;
}  // namespace pf
class QVSliderIndicatorMarkerView;

enum QVSliderIndicatorStyle : std::uint64_t {
    QVSliderIndicatorStyleLeftToRight = 0,
    QVSliderIndicatorStyleCenterToEdges = 1,
    QVSliderIndicatorStyleMarker = 2,
};

// A thin bar that shows where a value stands in its range: growing from the left edge, growing
// from the centre towards either edge, or a fixed-width marker moving over a gradient image.
class QVSliderIndicatorView : public pf::View {
public:
    static constexpr double MarkerWidth = 27;

    static std::shared_ptr<QVSliderIndicatorView> make(const pf::Rect& frame = pf::Rect::zero());
    explicit QVSliderIndicatorView(const pf::Rect& frame = pf::Rect::zero());

    const std::shared_ptr<QVSliderIndicatorMarkerView>& indicatorView() const { return indicatorView_; }
    const std::shared_ptr<pf::ImageView>& backgroundImageView() const { return backgroundImageView_; }

    std::uint64_t indicatorStyle() const { return indicatorStyle_; }
    void setIndicatorStyle(std::uint64_t style);
    pf::Color indicatorColor() const;
    void setIndicatorColor(const pf::Color& color);
    std::shared_ptr<pf::Image> backgroundImage() const;
    void setBackgroundImage(std::shared_ptr<pf::Image> image);
    double value() const { return value_; }
    // Kept within 0 and 1; the bar moves at the next layout pass, without animation.
    void setValue(double value);

    void layoutSubviews() override;

private:
    void setup();
    void updateIndicatorViewFrame();
    pf::Rect frameForLeftToRightIndicatorStyle() const;
    pf::Rect frameForCenterToEdgesIndicatorStyle() const;
    pf::Rect frameForMarkerIndicatorStyle() const;

    std::shared_ptr<QVSliderIndicatorMarkerView> indicatorView_;
    std::shared_ptr<pf::ImageView> backgroundImageView_;
    std::uint64_t indicatorStyle_ = QVSliderIndicatorStyleLeftToRight;
    double value_ = 0;
};
