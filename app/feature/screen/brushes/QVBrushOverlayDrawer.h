#pragma once

#include <memory>

#include <opencv2/core/types.hpp>

#include "MVKit/MVVector.h"
#include "app/feature/screen/brushes/QVBrushOverlayModel.h"

class MVBrush;

// Draws the sample-stroke panel: paints the strokes with its brush over a copy of the background
// it was made with, and draws the panel at its opacity.
class QVBrushOverlayDrawer {
public:
    virtual ~QVBrushOverlayDrawer() = default;
    virtual std::shared_ptr<MVBrush> brush() const = 0;
    virtual void setBrush(const std::shared_ptr<MVBrush>& brush) = 0;
    // 0 to 1.
    virtual double opacity() const = 0;
    virtual void setOpacity(double opacity) = 0;
    // Null until set.
    virtual pf::Value strokes() const = 0;
    virtual void setStrokes(const pf::Value& strokes) = 0;
    // One seed per stroke.
    virtual void setBrushRandomStateSeeds(const pf::Value& seeds) = 0;
    virtual void setBlendMode(QVBrushBlendMode mode) = 0;
    virtual void setTinted(bool tinted) = 0;
    virtual void setTintColor(MVVector3 color) = 0;
    // Pixels.
    virtual cv::Size2d overlaySize() const = 0;
    // Into the rectangle of the bound framebuffer of the size, both in pixels.
    virtual void drawInRect(const cv::Rect2d& rect, cv::Size2d framebufferSize) = 0;
};
