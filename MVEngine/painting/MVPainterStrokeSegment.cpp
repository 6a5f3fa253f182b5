/*
 * Measures an interpolated curve once and then places points along it at even arc-length spacing.
 * The constructor reads the end points at keys 0 and 1, has fillDistances() sample the curve, and
 * takes the length from the table's last entry. pointsWithInterval() walks that table, turns each
 * wanted arc length back into a key and asks the interpolant for the point there.
 */
#include "MVEngine/painting/MVPainterStrokeSegment.h"

#include <algorithm>
#include <cmath>

#include "MVKit/MVAssert.h"
#include "MVKit/MVStringWithFormat.h"

MVPainterStrokeSegment::MVPainterStrokeSegment(std::size_t index, double distance,
                                               std::shared_ptr<MVPolynomialInterpolant> interpolant) {
    MVParameterAssert(interpolant != nullptr);
    MVParameterAssert(distance >= 0);
    index_ = index;
    distanceFromStart_ = distance;
    interpolant_ = std::move(interpolant);
    // Both ends are needed before fillDistances(), which measures its first step from startPoint_.
    // The cast in valueAtKeyAs() gives null for key frames of another type, and the assertion
    // below catches that.
    startPoint_ = interpolant_->valueAtKeyAs<MVPainterPoint>(0);
    endPoint_ = interpolant_->valueAtKeyAs<MVPainterPoint>(1);
    MVAssert(startPoint_ && endPoint_, "The key frames of a stroke segment must be painter points");
    // Called during construction, this virtual call runs this class's version even for a derived
    // segment.
    fillDistances(&distances_, NumberOfSamples);
    length_ = distances_.back();
}

void MVPainterStrokeSegment::fillDistances(std::vector<double>* distances, std::size_t count) const {
    MVParameterAssert(count > 1);
    MVParameterAssert(distances != nullptr);
    // Key 0 is left out because the start point already stands for it with distance 0. With 500
    // samples the step is 0.002 and the last key 0.998.
    std::vector<double> keys(count - 1);
    const double step = 1.0 / static_cast<double>(count);
    for (std::size_t k = 1; k < count; ++k) keys[k - 1] = step * static_cast<double>(k);
    std::vector<double> xPositions = interpolant_->valuesOfPropertyNamed("contentPositionX", keys);
    std::vector<double> yPositions = interpolant_->valuesOfPropertyNamed("contentPositionY", keys);
    MVAssert(xPositions.size() == yPositions.size());

    distances->clear();
    distances->reserve(count);
    distances->push_back(0);
    pf::Point previous = startPoint_->contentPosition();
    // Straight chords between neighbouring samples are summed, so the entries never decrease,
    // which the single forward walk in pointsWithInterval() relies on.
    double total = 0;
    for (std::size_t i = 0; i < xPositions.size(); ++i) {
        double dx = xPositions[i] - previous.x;
        double dy = yPositions[i] - previous.y;
        total += std::sqrt(dx * dx + dy * dy);
        distances->push_back(total);
        previous = {xPositions[i], yPositions[i]};
    }
}

std::vector<std::shared_ptr<MVPainterPoint>> MVPainterStrokeSegment::pointsWithInterval(double interval,
                                                                                        double offset) const {
    MVParameterAssert(interval > 0);
    MVParameterAssert(offset >= 0);
    std::vector<std::shared_ptr<MVPainterPoint>> points;
    const std::size_t n = distances_.size();
    double target = offset;
    double previous = 0;
    auto makePoint = [&](double fraction) {
        // The fraction counts table entries, so 1.25 of 500 entries is key 0.0025.
        double key = std::clamp(fraction / static_cast<double>(n), 0.0, 1.0);
        auto point = interpolant_->valueAtKeyAs<MVPainterPoint>(key);
        // The lambda holds target by reference: the point takes the present value before the last
        // line moves it on.
        point->setDistanceFromStart(target + distanceFromStart_);
        points.push_back(std::move(point));
        target += interval;
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (offset != 0 && i == 0) continue;
        const double l = distances_[i];
        if (l < target) {
            previous = l;
            continue;
        }
        if (i == 0) {
            makePoint(0);
        } else {
            // A step longer than the interval holds several points: a fast stroke must not lose
            // the dabs its spacing asks for. A step of no length adds no fraction of its own.
            const double stepLength = l - previous;
            while (l >= target) {
                // Linear interpolation within the step: between entries 2 and 4 a target of 2.5
                // gives 0.25, and an interval of 0.5 places points at 2.5, 3, 3.5 and 4.
                double along = stepLength > 0 ? (target - previous) / stepLength : 0;
                double placed = target;
                makePoint(static_cast<double>(i - 1) + along);
                // An interval below the resolution of the distance would never move on.
                if (target <= placed) break;
            }
        }
        previous = l;
    }
    return points;
}

std::string MVPainterStrokeSegment::description() const {
    return MVStringWithFormat("Segment from (%g,%g) to (%g,%g): method: %s", startPoint_->contentPosition().x,
                              startPoint_->contentPosition().y, endPoint_->contentPosition().x,
                              endPoint_->contentPosition().y, interpolant_->className().c_str());
}
