#pragma once

#include <memory>

#include <opencv2/core/types.hpp>

#include "platform/foundation/Value.h"
#include "platform/graphics/Rect.h"

class MVTexture;
class QVBrushOverlayLayoutModel;

// Where the sample strokes are placed in the panel: the framebuffer's scale over the panel and the
// panel's rectangle below the value slider (pixels).
struct QVBrushOverlayConversionData {
    double scale = 1;
    pf::Rect rect;
};

// Makes the sample strokes and the background of a panel layout.
class QVBrushOverlayDataCreator {
public:
    virtual ~QVBrushOverlayDataCreator() = default;
    // The sample strokes through the layout's key frames, placed with the data.
    virtual pf::Value strokesFromModel(const QVBrushOverlayLayoutModel& layout,
                                       const QVBrushOverlayConversionData& data) = 0;
    // A new texture of the size (pixels) with the layout's background polygons drawn.
    virtual std::shared_ptr<MVTexture> backgroundTextureWithSize(cv::Size size,
                                                                 const QVBrushOverlayLayoutModel& layout) = 0;
};
