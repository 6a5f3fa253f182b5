#pragma once

#include <memory>

#include "platform/graphics/Point.h"
#include "platform/graphics/Rect.h"

class MVQuad;
class MVView;

// Conversions between the canvas content (pixels of the edited image) and the canvas view's own
// coordinates (points), through the canvas's zoom and pan at the time of the call. The two
// directions are inverse to each other. Rectangles convert their origin and opposite corner;
// normalised rectangles are fractions of the content size.
pf::Point convertPointFromContentToView(const MVView& view, pf::Point point);
pf::Point convertPointFromViewToContent(const MVView& view, pf::Point point);
pf::Rect convertRectFromContentToView(const MVView& view, const pf::Rect& rect);
pf::Rect convertRectFromNormalizedContentToView(const MVView& view, const pf::Rect& rect);
pf::Rect convertRectFromNormalizedContentToContent(const MVView& view, const pf::Rect& rect);
pf::Rect convertRectFromViewToContent(const MVView& view, const pf::Rect& rect);
// A new quad of the four converted corners, in order (the conversions keep a valid quad valid).
std::shared_ptr<MVQuad> convertQuadFromContentToView(const MVView& view, const MVQuad& quad);
std::shared_ptr<MVQuad> convertQuadFromViewToContent(const MVView& view, const MVQuad& quad);
