#pragma once

class MVPainterPoint;

// Decides whether a new point of a painting touch lies far enough, in space or in time, from the
// last accepted one to join the stroke. A filter judges only the two points and its own settings,
// so one filter may serve several collectors.
class MVTouchCollectorFilter {
public:
    virtual ~MVTouchCollectorFilter() = default;
    virtual bool acceptNewPoint(const MVPainterPoint& newPoint, const MVPainterPoint& oldPoint) const = 0;
};
