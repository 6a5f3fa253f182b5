/*
 * Declares an overlay that switches between a label and an image view by mode. Its content
 * accessors forward to those two views, which the constructor creates, so the class itself stores
 * just the mode, the text offset and the constraints that apply it.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Font.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"

// The modes are exclusive values and not flags to combine: 3 would show neither the text nor the
// image.
enum QVCellOverlayViewMode : std::uint64_t {
    QVCellOverlayViewModeNone = 0,
    QVCellOverlayViewModeText = 1,
    QVCellOverlayViewModeImage = 2,
};

// What lies over a large image cell's thumbnail: nothing, a centred text, or a centred image at
// its own size.
class QVCellOverlayView : public pf::View {
public:
    static std::shared_ptr<QVCellOverlayView> make(const pf::Rect& frame = pf::Rect::zero());
    explicit QVCellOverlayView(const pf::Rect& frame = pf::Rect::zero());

    std::uint64_t mode() const { return mode_; }
    // Takes the plain integer type and not the enum, so values outside the enum are accepted too.
    void setMode(std::uint64_t mode);

    const std::shared_ptr<pf::Image>& overlayImage() const { return overlayImageView_->image(); }
    // Doesn't change the mode: a new image appears only once the mode is Image. The same holds for
    // the text and the Text mode.
    void setOverlayImage(std::shared_ptr<pf::Image> image) { overlayImageView_->setImage(std::move(image)); }
    // nullopt when the label's text is empty.
    std::optional<std::string> overlayText() const;
    void setOverlayText(const std::optional<std::string>& text);
    const pf::Font& overlayTextFont() const { return overlayTextLabel_->font(); }
    void setOverlayTextFont(const pf::Font& font) { overlayTextLabel_->setFont(font); }
    const pf::Color& overlayTextColor() const { return overlayTextLabel_->textColor(); }
    void setOverlayTextColor(const pf::Color& color) { overlayTextLabel_->setTextColor(color); }

    // The label's centre less the overlay's; moves the existing centring constraints.
    pf::Point overlayTextCenterOffset() const { return overlayTextCenterOffset_; }
    void setOverlayTextCenterOffset(pf::Point offset);

    const std::shared_ptr<pf::ImageView>& overlayImageView() const { return overlayImageView_; }
    const std::shared_ptr<pf::Label>& overlayTextLabel() const { return overlayTextLabel_; }

private:
    void setupOverlayImageView();
    void setupOverlayTextLabel();

    std::uint64_t mode_ = QVCellOverlayViewModeNone;
    // A copy of the constants last given to the two constraints below, so both must be changed
    // through the setter.
    pf::Point overlayTextCenterOffset_{0, 0};
    std::shared_ptr<pf::ImageView> overlayImageView_;
    std::shared_ptr<pf::Label> overlayTextLabel_;
    // Created with the label and reused for every offset; null until setupOverlayTextLabel() has
    // run.
    std::shared_ptr<pf::LayoutConstraint> textCenterX_, textCenterY_;
};
