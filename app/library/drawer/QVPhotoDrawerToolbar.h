#pragma once

#include <memory>

#include "platform/ui/widgets/Toolbar.h"

// The toolbar of the photo drawer's grids: in the application's background colour and always
// 73 points high, whatever size it is asked to fit.
class QVPhotoDrawerToolbar : public pf::Toolbar {
public:
    static constexpr double kHeight = 73;

    explicit QVPhotoDrawerToolbar(const pf::Rect& frame = pf::Rect::make(0, 0, 320, kHeight));
    static std::shared_ptr<QVPhotoDrawerToolbar> make(const pf::Rect& frame = pf::Rect::make(0, 0, 320, kHeight));

    pf::Size sizeThatFits(pf::Size size) const override;
    pf::Size intrinsicContentSize() const override;
};
