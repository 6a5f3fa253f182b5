#pragma once

#include <memory>

#include "platform/ui/views/View.h"

namespace pf {

// The platform's values.
enum class ProgressViewStyle { Default = 0, Bar = 1 };

// A bar that fills from the leading edge as progress runs from 0 to 1: a track in the track
// tint, and over it the filled part in the progress tint, both with rounded ends (the bar style
// has square ones and no track of its own colour). Progress outside [0, 1] is clamped; a value
// that is not a number counts as 0.
class ProgressView : public View {
public:
    static constexpr double DefaultHeight = 4;
    static constexpr double AnimationDuration = 0.25;

    static std::shared_ptr<ProgressView> make(ProgressViewStyle style = ProgressViewStyle::Default,
                                              const Rect& frame = Rect::zero());
    explicit ProgressView(ProgressViewStyle style = ProgressViewStyle::Default, const Rect& frame = Rect::zero());

    ProgressViewStyle style() const { return style_; }
    double progress() const { return progress_; }
    void setProgress(double progress, bool animated = false);
    const Color& progressTintColor() const { return progressTint_; }
    void setProgressTintColor(const Color& color);
    const Color& trackTintColor() const { return trackTint_; }
    void setTrackTintColor(const Color& color);

    // The width of the view, DefaultHeight high.
    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override;
    void layoutSubviews() override;

    // The filled part, for looks and tests.
    const std::shared_ptr<View>& fillView() const { return fill_; }

private:
    Rect fillFrame() const;

    ProgressViewStyle style_;
    double progress_ = 0;
    Color progressTint_;
    Color trackTint_;
    std::shared_ptr<View> fill_;
};

}  // namespace pf
