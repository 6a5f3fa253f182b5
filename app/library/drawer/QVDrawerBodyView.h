#pragma once

#include <memory>

#include "platform/ui/views/View.h"

namespace pf {
class PanGestureRecognizer;
}

class QVDrawerView;

// The sliding body of a drawer. Every centre it is given — by a finger, by the drawer's physics
// animation or by code — goes through its drawer, which clamps it to the track between the two
// resting places and follows it, in the order adjust, will-change, set, did-change. It has no
// recognizer of its own: the drawer routes the pans of its handle (and of any view an owner
// chooses) to didPan.
class QVDrawerBodyView : public pf::View {
public:
    static std::shared_ptr<QVDrawerBodyView> make(const std::shared_ptr<QVDrawerView>& drawer);
    using pf::View::View;

    void setCenter(pf::Point center) override;
    // One step of a drag by `recognizer`, whose translation and velocity are read in the body's
    // superview; the translation is consumed, so a clamped step loses what the clamp refused.
    // A cancelled or failed pan reports no end.
    void didPan(pf::PanGestureRecognizer& recognizer);

private:
    std::weak_ptr<QVDrawerView> drawer_;
};
