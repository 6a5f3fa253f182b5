#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/containers/NavigationItem.h"
#include "platform/ui/views/View.h"

namespace pf {

class Button;
class Label;

// The bar at the top of a navigation controller: the top item's title in the middle (its title
// view instead, when it has one), its left item at the left (else, below the root, a back button
// titled after the item below), and its right items from the right edge inwards.
class NavigationBar : public View {
public:
    static constexpr double Height = 44;
    static constexpr double Margin = 8;

    static std::shared_ptr<NavigationBar> make();
    NavigationBar();

    // The top item and the one below it (for the back button); called by the controller.
    void showItems(std::shared_ptr<NavigationItem> top, std::shared_ptr<NavigationItem> below);
    const std::shared_ptr<NavigationItem>& topItem() const { return top_; }
    const std::shared_ptr<NavigationItem>& backItem() const { return below_; }
    // Pressing the back button.
    void setBackAction(std::function<void()> action) { backAction_ = std::move(action); }
    // The back button while it shows.
    std::shared_ptr<Button> backButton() const;

    const std::optional<Color>& barTintColor() const { return barTint_; }
    void setBarTintColor(std::optional<Color> color);
    const Color& tintColor() const { return tint_; }
    void setTintColor(const Color& color);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent);
    void setTitleTextAttributes(const Font& font, const Color& color);
    // The hairline under the bar; an empty image takes it away.
    const std::shared_ptr<Image>& shadowImage() const { return shadowImage_; }
    void setShadowImage(std::shared_ptr<Image> image);
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }

    void layoutSubviews() override;

private:
    void refresh();

    std::shared_ptr<NavigationItem> top_, below_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<View> hairline_;
    std::shared_ptr<Button> back_;
    std::vector<std::shared_ptr<View>> itemViews_;
    std::function<void()> backAction_;
    std::optional<Color> barTint_;
    Color tint_ = Color::rgba(0, 0.478, 1);
    bool translucent_ = true;
    std::shared_ptr<Image> shadowImage_;
};

}  // namespace pf
