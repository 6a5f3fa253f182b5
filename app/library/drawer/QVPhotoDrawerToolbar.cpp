/*
 * Gives a toolbar the application's background colour and one fixed height, reported to both
 * frame-based and constraint-based sizing.
 */
#include "app/library/drawer/QVPhotoDrawerToolbar.h"

#include "app/foundation/appearance/QVPalette.h"
#include "platform/ui/layout/LayoutAttribute.h"

QVPhotoDrawerToolbar::QVPhotoDrawerToolbar(const pf::Rect& frame) : pf::Toolbar(frame) {
    setBarTintColor(qv_backgroundColor());
}

std::shared_ptr<QVPhotoDrawerToolbar> QVPhotoDrawerToolbar::make(const pf::Rect& frame) {
    return std::make_shared<QVPhotoDrawerToolbar>(frame);
}

pf::Size QVPhotoDrawerToolbar::sizeThatFits(pf::Size size) const {
    return pf::Size{pf::Toolbar::sizeThatFits(size).width, kHeight};
}

pf::Size QVPhotoDrawerToolbar::intrinsicContentSize() const {
    // The width has no intrinsic value, so constraints must supply it.
    return pf::Size{pf::NoIntrinsicMetric, kHeight};
}
