#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <opencv2/core/types.hpp>

#include "MVKit/MVVector.h"
#include "app/features/brushes/models/QVBrushBlendMode.h"
#include "platform/foundation/Value.h"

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
    // One seed per stroke, or none.
    virtual void setBrushRandomStateSeeds(const std::optional<std::vector<std::uint64_t>>& seeds) = 0;
    // None leaves the brush's own mode.
    virtual void setBlendMode(std::optional<QVBrushBlendMode> mode) = 0;
    virtual void setTinted(bool tinted) = 0;
    virtual void setTintColor(MVVector3 color) = 0;
    // Pixels.
    virtual cv::Size2d overlaySize() const = 0;
    // Into the rectangle of the bound framebuffer of the size, both in pixels.
    virtual void drawInRect(const cv::Rect2d& rect, cv::Size2d framebufferSize) = 0;
};
