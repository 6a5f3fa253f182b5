#pragma once

#include <memory>
#include <optional>

#include "MVEngine/view/MVEAGLView.h"
#include "app/controls/QVBoxColorPicker.h"

class MVGLContext;
class MVRectDrawer;
class MVTexture;
namespace pf {
class ImageView;
}

// The application's colour picker: the slider picks the hue, the box saturation (left to right)
// and brightness (bright at the top). The box is a GL view that stretches a 30 x 30 texture of
// saturation-brightness samples of the current hue over itself; the slider shows a strip of pure
// hues built on the CPU with the slider's own inset mapping, so that the hue under the marker is
// the picked hue. The markers take the picked colour.
//
// Until the slider has a frame (isReady) a colour set by code waits and is reported as it is;
// the first layout shows the last one given. Colours set by code send no control events.
class QVBoxColorPickerWithHueSlider : public QVBoxColorPicker, public MVEAGLViewDelegate {
public:
    static constexpr int BoxTextureSide = 30;

    // The context is required (parameter assertion on "context").
    static std::shared_ptr<QVBoxColorPickerWithHueSlider> make(const pf::Rect& frame,
                                                               std::shared_ptr<MVGLContext> context);
    // With the context current on the calling thread.
    static std::shared_ptr<QVBoxColorPickerWithHueSlider> make(const pf::Rect& frame = pf::Rect::zero());

    QVBoxColorPickerWithHueSlider(const pf::Rect& frame, std::shared_ptr<MVEAGLView> box,
                                  std::shared_ptr<pf::ImageView> slider);

    const std::shared_ptr<MVEAGLView>& box() const { return glBox_; }
    const std::shared_ptr<pf::ImageView>& slider() const { return imageSlider_; }
    const std::shared_ptr<MVGLContext>& context() const { return glBox_->context(); }
    const std::shared_ptr<MVTexture>& boxTexture() const { return boxTexture_; }
    const std::shared_ptr<MVRectDrawer>& boxDrawer() const { return boxDrawer_; }
    bool shouldUpdateBox() const { return shouldUpdateBox_; }
    const std::optional<pf::Color>& colorToSet() const { return colorToSet_; }

    bool isReady() const;
    double hue() const override;
    double saturation() const override;
    double brightness() const override;
    void setColor(const pf::Color& color, bool animated) override;
    // Whether the picked colour and the given one have the same 8-bit RGBA.
    bool currentColorSimilarToColor(const pf::Color& color) const;

    using QVBoxColorPicker::setBoxPosition;
    using QVBoxColorPicker::setSliderPosition;
    void setBoxPosition(pf::Point position, bool animated) override;
    void setSliderPosition(double position, bool animated) override;
    void layoutSubviews() override;

    void updateBox();
    void updateSlider();
    void updateMarkers(bool animated);
    void eaglViewDrawInRect(MVEAGLView& view, const pf::Rect& rect) override;

private:
    void setupBoxColorPickerWithHueSlider();

    std::shared_ptr<MVEAGLView> glBox_;
    std::shared_ptr<pf::ImageView> imageSlider_;
    std::shared_ptr<MVTexture> boxTexture_;
    std::shared_ptr<MVRectDrawer> boxDrawer_;
    bool shouldUpdateBox_ = false;
    std::optional<pf::Color> colorToSet_;
};
