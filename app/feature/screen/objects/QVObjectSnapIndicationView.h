#pragma once

#include "platform/ui/views/View.h"

// Draws the lines of the active snappers in canvas coordinates over the canvas.
class QVObjectSnapIndicationView : public pf::View {
public:
    using pf::View::View;
    // Redraws the lines for the canvas's current geometry.
    virtual void refreshSnapIndicatorVisualization() = 0;
};
