#pragma once

#include <string>

#include "platform/graphics/EdgeInsets.h"
#include "platform/graphics/Point.h"
#include "platform/graphics/Rect.h"

// The canvas navigation as a value, handed from one canvas to the next: a feature screen opens
// with the photo zoomed and placed as the main screen showed it. Two states are equal when all
// fields are exactly equal, whichever views they came from.
struct MVViewNavigationState {
    // The content shown by the whole navigation view, in content points.
    pf::Rect visibleContentRect;
    pf::Point scrollViewContentOffset;
    // The centring inset of the scroll view.
    pf::EdgeInsets scrollViewContentInset;
    // The navigation view's own inset.
    pf::EdgeInsets navigationViewContentInset;
    double zoomScale = 1;
    // A navigation animation was running.
    bool animationActive = false;

    bool operator==(const MVViewNavigationState&) const = default;

    // "<MVViewNavigationState: address, visibleContentRect: {{x, y}, {w, h}}, ...>"
    std::string description() const;
};
