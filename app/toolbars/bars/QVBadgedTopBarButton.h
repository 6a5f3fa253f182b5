#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/widgets/Button.h"

class QVBadgeView;

// A top-bar button with a count badge near its top-right corner: the badge's left edge 10 points
// left of the button's right edge, its centre 9 points above the button's centre. The badge shows
// its highlighted colours while the button is pressed; a count of 0 hides it.
class QVBadgedTopBarButton : public pf::Button {
public:
    explicit QVBadgedTopBarButton(const pf::Rect& frame = pf::Rect::zero());
    static std::shared_ptr<QVBadgedTopBarButton> make(const pf::Rect& frame = pf::Rect::zero());

    const std::shared_ptr<QVBadgeView>& badgeView() const { return badgeView_; }
    void setBadgeView(std::shared_ptr<QVBadgeView> badgeView) { badgeView_ = std::move(badgeView); }
    std::uint64_t badgeCount() const;
    void setBadgeCount(std::uint64_t count);

    void setHighlighted(bool highlighted) override;

private:
    void setupBadgeView();

    std::shared_ptr<QVBadgeView> badgeView_;
};
