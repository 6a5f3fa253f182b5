#include "app/toolbars/bars/QVBadgedTopBarButton.h"

#include "MVKit/MVLogger.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/toolbars/bars/QVBadgeView.h"
#include "platform/ui/layout/LayoutConstraint.h"

QVBadgedTopBarButton::QVBadgedTopBarButton(const pf::Rect& frame) : pf::Button(pf::ButtonType::Custom, frame) {}

std::shared_ptr<QVBadgedTopBarButton> QVBadgedTopBarButton::make(const pf::Rect& frame) {
    auto button = std::make_shared<QVBadgedTopBarButton>(frame);
    button->setupBadgeView();
    return button;
}

void QVBadgedTopBarButton::setupBadgeView() {
    badgeView_ = QVBadgeView::make(pf::Rect::zero());
    badgeView_->setTextColor(qv_activeColor(), qv_activeColor());
    badgeView_->setBackgroundColors(qv_mainScreenColor(), qv_mainScreenSecondaryColor(), qv_backgroundColor(),
                                    qv_backgroundColor());
    badgeView_->setUserInteractionEnabled(false);
    addSubview(badgeView_);
    if (pf::Status s = badgeView_->setTranslatesAutoresizingMaskIntoConstraints(false); !s)
        MVLogError("Top bar badge layout: %s", s.error().description().c_str());
    // The badge view has no size of its own (its pill is centred on it), so it takes its pill's
    // size: otherwise its width is left free and the solver may turn it negative, which moves the
    // pinned left edge to the far side of the pill.
    const auto& pill = badgeView_->backgroundView();
    pf::Status layout = pf::LayoutConstraint::activate({
        badgeView_->widthAnchor().constraintEqualTo(pill->widthAnchor()),
        badgeView_->heightAnchor().constraintEqualTo(pill->heightAnchor()),
        badgeView_->leftAnchor().constraintEqualTo(rightAnchor(), -10),
        badgeView_->centerYAnchor().constraintEqualTo(centerYAnchor(), -9),
    });
    if (!layout) MVLogError("Top bar badge layout: %s", layout.error().description().c_str());
}

std::uint64_t QVBadgedTopBarButton::badgeCount() const {
    return badgeView_ ? badgeView_->badgeCount() : 0;
}

void QVBadgedTopBarButton::setBadgeCount(std::uint64_t count) {
    if (badgeView_) badgeView_->setBadgeCount(count);
}

void QVBadgedTopBarButton::setHighlighted(bool highlighted) {
    pf::Button::setHighlighted(highlighted);
    if (badgeView_) badgeView_->setHighlighted(highlighted);
}
