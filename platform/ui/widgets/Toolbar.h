#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/widgets/BarButtonItem.h"
#include "platform/ui/views/View.h"

namespace pf {

// The platform's values.
enum class BarStyle { Default = 0, Black = 1 };

// A bar of items laid out from left to right: item views keep their size (a view without one takes
// the size that fits it) and sit centred on the bar's height, Spacing apart and Margin in from the
// ends; fixed spaces take their width and flexible spaces share what is left. Views whose place is
// decided otherwise (constraints) may be put by their owner; the toolbar places the others.
class Toolbar : public View {
public:
    static constexpr double DefaultHeight = 44;
    static constexpr double Margin = 16;
    static constexpr double Spacing = 8;

    static std::shared_ptr<Toolbar> make(const Rect& frame = Rect::make(0, 0, 320, DefaultHeight));
    explicit Toolbar(const Rect& frame = Rect::make(0, 0, 320, DefaultHeight));

    const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<BarButtonItem>> items);

    BarStyle barStyle() const { return barStyle_; }
    void setBarStyle(BarStyle style);
    // The bar's colour instead of the style's.
    const std::optional<Color>& barTintColor() const { return barTint_; }
    void setBarTintColor(std::optional<Color> color);

    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;

private:
    void refreshColor();

    std::vector<std::shared_ptr<BarButtonItem>> items_;
    std::vector<std::shared_ptr<View>> itemViews_;
    BarStyle barStyle_ = BarStyle::Default;
    std::optional<Color> barTint_;
};

}  // namespace pf
