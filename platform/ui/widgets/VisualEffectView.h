#pragma once

#include <memory>
#include <optional>

#include "platform/ui/views/View.h"

namespace pf {

// The platform's values.
enum class BlurEffectStyle { ExtraLight = 0, Light = 1, Dark = 2 };

// A backdrop: a blur of what lies behind the view (the window's other views as composited, the
// views in front of it left out), tinted by the style, with a content view on top for the owner's
// views. When no blur is wanted (setBlursBackdrop(false)), or the view has no effect or no
// window, it shows a flat veil of the style's colour instead.
//
// The backdrop is captured when the view is displayed: when it enters a window, changes size or
// effect, and whenever the owner calls setNeedsDisplay after changing what lies behind. A backdrop
// that does not show then (it or a superview is hidden or transparent, or it lies outside the
// window, as behind a closed pane) keeps what it had and is captured in the first display pass
// that finds it showing, where it then is.
class VisualEffectView : public View {
public:
    // The blur's radius in points: a Gaussian with a standard deviation of half of it.
    static constexpr double BlurRadius = 20;

    static std::shared_ptr<VisualEffectView> make(std::optional<BlurEffectStyle> effect,
                                                  const Rect& frame = Rect::zero());
    VisualEffectView(std::optional<BlurEffectStyle> effect, const Rect& frame = Rect::zero());

    const std::optional<BlurEffectStyle>& effect() const { return effect_; }
    void setEffect(std::optional<BlurEffectStyle> effect);
    bool blursBackdrop() const { return blurs_; }
    void setBlursBackdrop(bool blurs);
    const std::shared_ptr<View>& contentView() const { return content_; }

    // The colour laid over the blur, and the veil shown without one.
    static Color tintColor(BlurEffectStyle style);
    static Color veilColor(BlurEffectStyle style);

    void layoutSubviews() override;
    void didMoveToWindow() override;
    bool displayLayer(Layer& layer) override;

private:
    void showVeil();
    bool showsIn(const Window& window) const;

    std::optional<BlurEffectStyle> effect_;
    bool blurs_ = true;
    std::shared_ptr<View> content_;
    Size capturedSize_;
};

}  // namespace pf
