#pragma once

#include <cstddef>
#include <memory>
#include <variant>
#include <vector>

#include "MVEngine/painting/MVPainterPoint.h"
#include "MVEngine/painting/MVPainterStrokeSegment.h"
#include "MVEngine/painting/MVPolynomialInterpolantFactory.h"
#include "platform/foundation/Result.h"

// What a stroke draws, in the order it was added: an interpolated segment or a single point.
using MVPainterStrokeItem = std::variant<std::shared_ptr<MVPainterStrokeSegment>, std::shared_ptr<MVPainterPoint>>;

// A recorded stroke: its control points and the items a brush draws for them. It holds no brush
// and no random state; replaying it paints the same pixels when the brush starts again from the
// random state taken when the stroke began.
class MVPainterStroke : public pf::Object {
    PF_CLASS(MVPainterStroke, pf::Object)
public:
    // The factory and the starting point must be given (parameter assertions).
    MVPainterStroke(std::shared_ptr<MVPolynomialInterpolantFactory> factory,
                    std::shared_ptr<MVPainterPoint> startingPoint);
    static std::shared_ptr<MVPainterStroke> stroke(std::shared_ptr<MVPolynomialInterpolantFactory> factory,
                                                   std::shared_ptr<MVPainterPoint> startingPoint) {
        return std::make_shared<MVPainterStroke>(std::move(factory), std::move(startingPoint));
    }

    // Appends the point as a control point and returns the segment it completes, or nothing while
    // the factory's window is not yet full. Until a window of the stroke's factory can reach the
    // interval it spans, segments are linear. The point's distance from the start is updated.
    virtual std::shared_ptr<MVPainterStrokeSegment> addSegmentTo(const std::shared_ptr<MVPainterPoint>& point);
    // Appends the point as a control point and as an item of its own.
    virtual void addPointAt(const std::shared_ptr<MVPainterPoint>& point);
    // The segment from the last control point but one to the last, which a factory whose window
    // reaches past its interval (Catmull-Rom) has not made yet: its window is filled up with
    // copies of the last point. Nothing when there is no such stretch (the last control point was
    // an item of its own, the window's interval ends the window, or a closing segment was made).
    virtual std::shared_ptr<MVPainterStrokeSegment> addClosingSegment();

    // Whether the stroke can be painted: every control point and every point item at a finite
    // position within 2^24 pixels of the origin, every segment of finite, non-negative length and
    // distance from the start. A stroke restored from elsewhere is checked before it is painted.
    pf::Status validateGeometry() const;
    // The limit on each coordinate.
    static constexpr double kMaximalCoordinate = 16777216.0;

    virtual const std::shared_ptr<MVPainterPoint>& startingPoint() const { return controlPoints_.front(); }
    // A copy of the items as they stand.
    virtual std::vector<MVPainterStrokeItem> segments() const { return mutableSegments_; }

    const std::shared_ptr<MVPolynomialInterpolantFactory>& factory() const { return factory_; }
    void setFactory(std::shared_ptr<MVPolynomialInterpolantFactory> factory) { factory_ = std::move(factory); }
    const std::vector<std::shared_ptr<MVPainterPoint>>& controlPoints() const { return controlPoints_; }
    void setControlPoints(std::vector<std::shared_ptr<MVPainterPoint>> points) { controlPoints_ = std::move(points); }
    const std::vector<MVPainterStrokeItem>& mutableSegments() const { return mutableSegments_; }
    void setMutableSegments(std::vector<MVPainterStrokeItem> items) { mutableSegments_ = std::move(items); }

private:
    // Makes the segment over the key frames' interval and records it.
    using Points = std::vector<std::shared_ptr<MVPainterPoint>>;
    std::shared_ptr<MVPainterStrokeSegment> appendSegment(const MVPolynomialInterpolantFactory& factory,
                                                          const Points& window);

    std::shared_ptr<MVPolynomialInterpolantFactory> factory_;
    std::vector<std::shared_ptr<MVPainterPoint>> controlPoints_;
    std::vector<MVPainterStrokeItem> mutableSegments_;
    // The last control point came with addSegmentTo() and no segment has reached it yet.
    bool openEnd_ = false;
};
