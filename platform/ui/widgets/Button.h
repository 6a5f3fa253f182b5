#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/EdgeInsets.h"
#include "platform/ui/widgets/Control.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"

namespace pf {

// The platform's values.
enum class ButtonType { Custom = 0, System = 1 };

// A control showing a title and an image (the image left of the title, both centred together
// within the content insets) over a background image stretched to its bounds. Title, title colour,
// image and background image are set per control state; a state without its own value shows the
// normal state's. System buttons have blue titles, dimmed while highlighted. A disabled button
// without an image of its own for the disabled state shows its image dimmed, unless told not to.
class Button : public Control {
public:
    static std::shared_ptr<Button> make(ButtonType type = ButtonType::Custom, const Rect& frame = Rect::zero());
    explicit Button(ButtonType type = ButtonType::Custom, const Rect& frame = Rect::zero());

    ButtonType buttonType() const { return type_; }

    void setTitle(std::optional<std::string> title, std::uint32_t state);
    std::optional<std::string> titleForState(std::uint32_t state) const;
    void setTitleColor(std::optional<Color> color, std::uint32_t state);
    std::optional<Color> titleColorForState(std::uint32_t state) const;
    void setImage(std::shared_ptr<Image> image, std::uint32_t state);
    std::shared_ptr<Image> imageForState(std::uint32_t state) const;
    void setBackgroundImage(std::shared_ptr<Image> image, std::uint32_t state);
    std::shared_ptr<Image> backgroundImageForState(std::uint32_t state) const;

    // What shows in the current state.
    std::optional<std::string> currentTitle() const { return titleForState(state()); }
    Color currentTitleColor() const;
    std::shared_ptr<Image> currentImage() const { return imageForState(state()); }
    std::shared_ptr<Image> currentBackgroundImage() const { return backgroundImageForState(state()); }

    // Whether a disabled button dims an image that was not set for the disabled state (true).
    bool adjustsImageWhenDisabled() const { return adjustsImageWhenDisabled_; }
    void setAdjustsImageWhenDisabled(bool adjusts);
    // The opacity of such a dimmed image.
    static constexpr double DisabledImageAlpha = 0.35;

    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ImageView>& imageView() const { return imageView_; }
    EdgeInsets contentEdgeInsets() const { return contentInsets_; }
    void setContentEdgeInsets(EdgeInsets insets);
    // Move the image or the title from its place in the centred layout by half the difference of
    // the opposite insets: (left - right) / 2 across, (top - bottom) / 2 down. Sizes stay.
    EdgeInsets imageEdgeInsets() const { return imageInsets_; }
    void setImageEdgeInsets(EdgeInsets insets);
    EdgeInsets titleEdgeInsets() const { return titleInsets_; }
    void setTitleEdgeInsets(EdgeInsets insets);

    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override;
    void layoutSubviews() override;

protected:
    void stateDidChange() override;

private:
    template <class T>
    static std::optional<T> lookup(const std::map<std::uint32_t, T>& table, std::uint32_t state);
    void refresh();
    Size titleSize() const;
    Size imageSize() const;

    ButtonType type_;
    std::map<std::uint32_t, std::string> titles_;
    std::map<std::uint32_t, Color> titleColors_;
    std::map<std::uint32_t, std::shared_ptr<Image>> images_, backgroundImages_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<ImageView> backgroundView_;
    EdgeInsets contentInsets_;
    EdgeInsets imageInsets_;
    EdgeInsets titleInsets_;
    bool adjustsImageWhenDisabled_ = true;
};

}  // namespace pf
