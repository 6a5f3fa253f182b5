#pragma once

#include <memory>
#include <vector>

#include "platform/ui/views/View.h"

namespace pf {

// The platform's values.
enum class ActivityIndicatorViewStyle { WhiteLarge = 0, White = 1, Gray = 2 };

// A spinner: twelve spokes around the centre, fading from the leading one, that turn a spoke at a
// time (a twelfth of a turn, twelve times a second) while animating. Stopped, it hides unless
// told not to. Its size follows the style: 37 points for the large one, 20 for the others.
class ActivityIndicatorView : public View {
public:
    static constexpr int Spokes = 12;
    // One full turn, in seconds.
    static constexpr double TurnDuration = 1.0;
    static constexpr const char* AnimationKey = "spin";

    static std::shared_ptr<ActivityIndicatorView> make(
        ActivityIndicatorViewStyle style = ActivityIndicatorViewStyle::White);
    explicit ActivityIndicatorView(ActivityIndicatorViewStyle style = ActivityIndicatorViewStyle::White);

    ActivityIndicatorViewStyle style() const { return style_; }
    void setStyle(ActivityIndicatorViewStyle style);
    const Color& color() const { return color_; }
    void setColor(const Color& color);
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }

    // The side of the style's square.
    static double sideForStyle(ActivityIndicatorViewStyle style);
    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override;
    void layoutSubviews() override;
    void didMoveToWindow() override;

    const std::shared_ptr<View>& spinner() const { return spinner_; }

private:
    void addSpin();

    ActivityIndicatorViewStyle style_;
    Color color_;
    bool hidesWhenStopped_ = true;
    bool animating_ = false;
    // Turns as a whole; holds the spokes.
    std::shared_ptr<View> spinner_;
    std::vector<std::shared_ptr<View>> spokes_;
};

}  // namespace pf
