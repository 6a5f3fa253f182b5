#pragma once

#include <memory>
#include <string>

#include "app/toolbars/cells/QVCell.h"
#include "platform/graphics/Color.h"

namespace pf {
class Image;
class ImageView;
class Label;
}  // namespace pf

// One destination of the sharer strip: its icon, tinted in the inactive colour, with its name from
// the menus strings table under it. A name wider than the cell goes on two lines, its first where a
// one-line name stands, and shrinks until it fits the cell's width, as an item's title does.
// Disabled it shows at alpha 0.4 and ignores presses; pressed it shows icon and name in the main
// category's colour.
class QVSharerCell : public QVCell {
    PF_CLASS(QVSharerCell, QVCell)
public:
    explicit QVSharerCell(const pf::Rect& frame = pf::Rect::zero());

    const std::shared_ptr<pf::ImageView>& sharerIconView() const { return sharerIconView_; }
    const std::shared_ptr<pf::Label>& sharerNameLabel() const { return sharerNameLabel_; }
    const std::string& sharerName() const { return sharerName_; }
    // The name is a key of the menus strings table; the label shows its text.
    void setSharerName(const std::string& name);
    const std::shared_ptr<pf::Image>& sharerIcon() const { return sharerIcon_; }
    const std::shared_ptr<pf::Image>& highlightedSharerIcon() const { return highlightedSharerIcon_; }
    // Keeps two tinted copies of the icon, not the icon itself.
    void setSharerIcon(const std::shared_ptr<pf::Image>& icon);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    void setHighlighted(bool highlighted) override;
    void updateSelectionViewDisplay();
    void layoutSubviews() override;

    static constexpr int kNameLines = 2;
    static constexpr double kNameMinimumScale = 0.6;
    static constexpr double kNameInset = 2;

    static pf::Color sharerColor();
    static pf::Color highlightedSharerColor();
    // The layout's metrics for the main screen's height.
    static double iconVerticalOffset();
    static double labelVerticalOffset();
    static double labelFontSize();

private:
    void setup();
    void setupIconView();
    void setupNameLabel();

    std::shared_ptr<pf::ImageView> sharerIconView_;
    std::shared_ptr<pf::Label> sharerNameLabel_;
    std::string sharerName_;
    std::shared_ptr<pf::Image> sharerIcon_;
    std::shared_ptr<pf::Image> highlightedSharerIcon_;
    bool enabled_ = true;
};
