#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/foundation/views/QVView.h"
#include "platform/graphics/Color.h"

namespace pf {
class ImageView;
class Label;
}  // namespace pf
class QVMainMenuIconsLoader;

// One line of the features pane, for a category header and for a feature row alike: an icon and
// an upper-case title. In the default layout the icon leads at the left and the title follows it;
// in a vertically compact layout (the pane docked at the left edge) the title sits at the left and
// the icon at the right end, so that in both the icons lie in the strip a narrow pane leaves.
class QVMainMenuCellView : public QVView {
public:
    static constexpr double kDisabledAlpha = 0.6;

    static std::shared_ptr<QVMainMenuCellView> make(const pf::Rect& frame = pf::Rect::zero());
    explicit QVMainMenuCellView(const pf::Rect& frame = pf::Rect::zero());

    const std::optional<std::string>& iconName() const { return iconName_; }
    // Draws the icon at once in the current icon colour: with a colour the tool icon of that name,
    // without one the category icon. Set the colour first.
    void setIconName(std::optional<std::string> name);
    const std::optional<pf::Color>& iconColor() const { return iconColor_; }
    // Used by the next setIconName; does not redraw.
    void setIconColor(std::optional<pf::Color> color) { iconColor_ = std::move(color); }

    const std::optional<std::string>& title() const { return title_; }
    // The label shows the features table's text for it, upper-cased for the user's locale.
    void setTitle(std::optional<std::string> title);

    bool disabled() const { return disabled_; }
    void setDisabled(bool disabled);

    const std::shared_ptr<pf::ImageView>& iconView() const { return iconView_; }
    const std::shared_ptr<pf::Label>& titleLabel() const { return titleLabel_; }

    // The injector's binding when the running screen gave one; else one loader at the main
    // screen's menu icon size and line width, shared by every pane line.
    std::shared_ptr<QVMainMenuIconsLoader> mainMenuIconLoader() const;

    void layoutSubviews() override;

private:
    void setup();

    std::optional<std::string> iconName_;
    std::optional<pf::Color> iconColor_;
    std::optional<std::string> title_;
    bool disabled_ = false;
    std::shared_ptr<pf::ImageView> iconView_;
    std::shared_ptr<pf::Label> titleLabel_;
    std::shared_ptr<QVMainMenuIconsLoader> iconLoader_;
};
