#pragma once

#include <memory>
#include <string>

#include "platform/ui/widgets/Control.h"

namespace pf {
class Image;
class ImageView;
class Label;
}  // namespace pf
class QVTransparentView;

// The share screen's button for sharing several photos: a title beside an icon, both centred on
// the button. In vertically compact layouts the title is dropped and the icon alone is centred.
// Highlighted or selected it takes the main category's colour as its background, otherwise its
// secondary colour; the share screen sets the first background.
class QVMultipleImageSharingButton : public pf::Control {
public:
    static constexpr double IconSide = 30;
    static constexpr double TitleSpacing = 7;

    static std::shared_ptr<QVMultipleImageSharingButton> make(const pf::Rect& frame = pf::Rect::zero());
    explicit QVMultipleImageSharingButton(const pf::Rect& frame = pf::Rect::zero());

    const std::shared_ptr<QVTransparentView>& containerView() const { return containerView_; }
    const std::shared_ptr<pf::ImageView>& iconView() const { return iconView_; }
    const std::shared_ptr<pf::Label>& titleLabel() const { return titleLabel_; }
    const std::string& name() const { return name_; }
    void setName(const std::string& name);
    const std::shared_ptr<pf::Image>& icon() const { return icon_; }
    void setIcon(const std::shared_ptr<pf::Image>& icon);

    void setHighlighted(bool highlighted) override;
    void setSelected(bool selected) override;
    void traitCollectionDidChange(const pf::TraitCollection& previous) override;
    void updateSelectionViewDisplay();

    static double titleFontSize();

private:
    void setup();

    std::shared_ptr<QVTransparentView> containerView_;
    std::shared_ptr<pf::ImageView> iconView_;
    std::shared_ptr<pf::Label> titleLabel_;
    std::string name_;
    std::shared_ptr<pf::Image> icon_;
};
