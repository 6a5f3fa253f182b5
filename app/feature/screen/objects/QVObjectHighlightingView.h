#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Point.h"
#include "platform/ui/views/View.h"

// The frame around the selected objects. The feature screen sets its frame to the visible image
// (clamped to the canvas) and tells it where its origin lies within the canvas view.
class QVObjectHighlightingView : public pf::View {
public:
    using pf::View::View;
    virtual void setBorderColor(const pf::Color& color) = 0;
    // The offset of the view's origin within the canvas view.
    virtual void setViewOffset(pf::Point offset) = 0;
};
