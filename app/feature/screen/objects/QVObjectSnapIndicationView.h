#pragma once

#include <memory>

#include "app/foundation/views/QVViewUtilities.h"

class QVSnapModule;

// Draws the lines of the active snappers in canvas coordinates over the canvas. The snapper chain
// adds a module when it snaps and removes it when it is released; the view shows the modules it
// can draw and ignores the others. Touches pass through it to the canvas.
class QVObjectSnapIndicationView : public QVTransparentView {
public:
    using QVTransparentView::QVTransparentView;
    virtual void addSnapModule(const std::shared_ptr<QVSnapModule>& snapModule) = 0;
    virtual void removeSnapModule(const std::shared_ptr<QVSnapModule>& snapModule) = 0;
    virtual void removeAllSnapModules() = 0;
    // Redraws the lines for the canvas's current geometry.
    virtual void refreshSnapIndicatorVisualization() = 0;
};
