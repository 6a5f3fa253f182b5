/*
 * Creates an image view and a label, both centred and hidden, and lets the mode decide which of
 * them shows. The constructor builds both before it sets the first mode, since setting a mode
 * touches both. Text, image and offset can be set in any mode and are kept while their view is
 * hidden.
 */
#include "app/toolbars/cells/QVCellOverlayView.h"

#include "MVKit/MVAssert.h"

std::shared_ptr<QVCellOverlayView> QVCellOverlayView::make(const pf::Rect& frame) {
    return std::make_shared<QVCellOverlayView>(frame);
}

QVCellOverlayView::QVCellOverlayView(const pf::Rect& frame) : pf::View(frame) {
    setupOverlayImageView();
    setupOverlayTextLabel();
    setMode(QVCellOverlayViewModeNone);
}

namespace {
void qvOverlayLogLayout(const pf::Status& status) {
    if (!status) MVLogError("Cell overlay layout: %s", status.error().description().c_str());
}
}  // namespace

// Only the centre is constrained; the size comes from the image, which the Center content mode
// draws unscaled.
void QVCellOverlayView::setupOverlayImageView() {
    overlayImageView_ = std::make_shared<pf::ImageView>(pf::Rect::zero());
    overlayImageView_->setHidden(true);
    overlayImageView_->setContentMode(pf::ContentMode::Center);
    addSubview(overlayImageView_);
    qvOverlayLogLayout(overlayImageView_->setTranslatesAutoresizingMaskIntoConstraints(false));
    qvOverlayLogLayout(pf::LayoutConstraint::activate({
        overlayImageView_->centerXAnchor().constraintEqualTo(centerXAnchor()),
        overlayImageView_->centerYAnchor().constraintEqualTo(centerYAnchor()),
    }));
}

void QVCellOverlayView::setupOverlayTextLabel() {
    overlayTextLabel_ = pf::Label::make(pf::Rect::zero());
    overlayTextLabel_->setHidden(true);
    addSubview(overlayTextLabel_);
    qvOverlayLogLayout(overlayTextLabel_->setTranslatesAutoresizingMaskIntoConstraints(false));
    // Both constraints are kept so that a later offset can change their constants without building
    // new ones.
    textCenterX_ = overlayTextLabel_->centerXAnchor().constraintEqualTo(centerXAnchor());
    textCenterY_ = overlayTextLabel_->centerYAnchor().constraintEqualTo(centerYAnchor());
    qvOverlayLogLayout(pf::LayoutConstraint::activate({textCenterX_, textCenterY_}));
    // Has to follow the creation of the two constraints, which the setter dereferences.
    setOverlayTextCenterOffset(pf::Point{0, 0});
}

// A value other than text or image hides both views, yet mode() still returns it as given.
void QVCellOverlayView::setMode(std::uint64_t mode) {
    mode_ = mode;
    overlayTextLabel_->setHidden(mode != QVCellOverlayViewModeText);
    overlayImageView_->setHidden(mode != QVCellOverlayViewModeImage);
}

// The label holds no difference between no text and empty text, so setting an empty string reads
// back as nullopt.
std::optional<std::string> QVCellOverlayView::overlayText() const {
    const std::string& text = overlayTextLabel_->text();
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

void QVCellOverlayView::setOverlayText(const std::optional<std::string>& text) {
    overlayTextLabel_->setText(text.value_or(std::string()));
}

// An offset of {0, 10} puts the label's centre 10 points from the overlay's along y and leaves x
// centred. The offset is stored even if a constraint refuses its new constant, which is only
// logged.
void QVCellOverlayView::setOverlayTextCenterOffset(pf::Point offset) {
    overlayTextCenterOffset_ = offset;
    qvOverlayLogLayout(textCenterX_->setConstant(offset.x));
    qvOverlayLogLayout(textCenterY_->setConstant(offset.y));
}
