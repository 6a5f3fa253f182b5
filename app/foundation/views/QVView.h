#pragma once

#include <memory>

#include "platform/ui/views/View.h"

// The base view of the application's screens: when its traits change it swaps the per-trait
// constraint sets of its direct subviews (see QVTraitsConstraints.h).
class QVView : public pf::View {
public:
    using pf::View::View;
    static std::shared_ptr<QVView> make(const pf::Rect& frame = pf::Rect::zero());

    void traitCollectionDidChange(const pf::TraitCollection& previous) override;
    void qv_uninstallPreviousConstraints();
    void qv_installConstraints();
};

// Animation durations of the application's views, in seconds.
inline constexpr double qv_mainMenuAnimationDuration() {
    return 0.2;
}
inline constexpr double qv_cellDeletionViewSlideDownAnimationDuration() {
    return 0.2;
}
inline constexpr double qv_cellDeletionViewSlideUpAnimationDuration() {
    return 0.1;
}
inline constexpr double qv_toolTipAnimationDuration() {
    return 0.3;
}
inline constexpr double qv_cameraIconAnimationDuration() {
    return 0.2;
}
