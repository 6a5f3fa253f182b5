#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "MVEngine/painting/MVPainterPoint.h"
#include "MVEngine/painting/MVPolynomialInterpolant.h"

// One interpolated piece of a stroke, with its arc-length table: entry j is the arc length from
// the segment's start to key j/N (N samples, key 1 itself not sampled), so dabs can be placed
// evenly by walking the table once.
class MVPainterStrokeSegment : public pf::Object {
    PF_CLASS(MVPainterStrokeSegment, pf::Object)
public:
    static constexpr std::size_t NumberOfSamples = 500;

    // `index` is the number of items the stroke held before this segment, `distance` the stroke's
    // arc length before its start (at least 0); the interpolant must be given. Parameter
    // assertions.
    MVPainterStrokeSegment(std::size_t index, double distance, std::shared_ptr<MVPolynomialInterpolant> interpolant);
    static std::shared_ptr<MVPainterStrokeSegment> segment(std::size_t index, double distance,
                                                           std::shared_ptr<MVPolynomialInterpolant> interpolant) {
        return std::make_shared<MVPainterStrokeSegment>(index, distance, std::move(interpolant));
    }

    // Fills `distances` with `count` samples of the interpolant's content positions (count above
    // 1, table given: parameter assertions).
    virtual void fillDistances(std::vector<double>* distances, std::size_t count) const;

    // New points at arc lengths offset, offset + interval, ... from the segment's start, up to the
    // table's last entry, each carrying its arc length from the stroke's start. Every point that
    // fits is made, however many fall within one step of the table. Interval above 0 and offset
    // at least 0 (parameter assertions).
    virtual std::vector<std::shared_ptr<MVPainterPoint>> pointsWithInterval(double interval, double offset) const;

    const std::vector<double>& distances() const { return distances_; }
    virtual std::size_t index() const { return index_; }
    void setIndex(std::size_t index) { index_ = index; }
    virtual double distanceFromStart() const { return distanceFromStart_; }
    void setDistanceFromStart(double distance) { distanceFromStart_ = distance; }
    // The table's last entry: the arc length to key (N - 1)/N, not to key 1.
    virtual double length() const { return length_; }
    void setLength(double length) { length_ = length; }
    // New points made by the interpolant at keys 0 and 1 (not the control points).
    virtual const std::shared_ptr<MVPainterPoint>& startPoint() const { return startPoint_; }
    void setStartPoint(std::shared_ptr<MVPainterPoint> point) { startPoint_ = std::move(point); }
    const std::shared_ptr<MVPainterPoint>& endPoint() const { return endPoint_; }
    void setEndPoint(std::shared_ptr<MVPainterPoint> point) { endPoint_ = std::move(point); }
    const std::shared_ptr<MVPolynomialInterpolant>& interpolant() const { return interpolant_; }
    void setInterpolant(std::shared_ptr<MVPolynomialInterpolant> interpolant) { interpolant_ = std::move(interpolant); }

    std::string description() const override;

private:
    std::vector<double> distances_;
    std::size_t index_ = 0;
    double distanceFromStart_ = 0;
    double length_ = 0;
    std::shared_ptr<MVPainterPoint> startPoint_;
    std::shared_ptr<MVPainterPoint> endPoint_;
    std::shared_ptr<MVPolynomialInterpolant> interpolant_;
};
