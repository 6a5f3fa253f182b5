/*
 * Samples a ring around the target disc and returns the points from which a patch could be copied.
 * The candidate query walks the ring twice with the same index-to-point formula, once to learn
 * whether some disc fits and once to collect. Nothing is cached, so a new rectangle or count takes
 * effect at the next query.
 */
#include "app/features/retouch/QVCircularPatchPotentialSourcesGenerator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "MVKit/MVAssert.h"

QVCircularPatchPotentialSourcesGenerator::QVCircularPatchPotentialSourcesGenerator(pf::Size size,
                                                                                   std::uint64_t numberOfSamples)
    : boundingRect_(pf::Rect::make(0, 0, size.width, size.height)), numberOfSamples_(numberOfSamples) {
    MVParameterAssert(numberOfSamples > 0, "numberOfSamples > 0");
}

pf::Point QVCircularPatchPotentialSourcesGenerator::sourceCenterForCenter(pf::Point center, std::uint64_t index,
                                                                          double radius) const {
    // With 4 samples and radius 10 around (100, 100), index 0 gives (130, 100) and index 1 gives
    // (100, 130).
    const double angle = static_cast<double>(index) * (2 * std::numbers::pi / static_cast<double>(numberOfSamples_));
    return {center.x + 3 * radius * std::cos(angle), center.y + 3 * radius * std::sin(angle)};
}

bool QVCircularPatchPotentialSourcesGenerator::isCenterBoundingRectFullyInImage(pf::Point center,
                                                                                double radius) const {
    const pf::Rect& b = boundingRect_;
    return center.x - radius >= b.minX() && center.y - radius >= b.minY() && center.x + radius <= b.maxX() &&
           center.y + radius <= b.maxY();
}

pf::Point QVCircularPatchPotentialSourcesGenerator::positionInContent(pf::Point point) const {
    const pf::Rect& b = boundingRect_;
    // std::clamp needs a low bound no greater than the high one, so the edges are put in order
    // first.
    return {std::clamp(point.x, std::min(b.minX(), b.maxX()), std::max(b.minX(), b.maxX())),
            std::clamp(point.y, std::min(b.minY(), b.maxY()), std::max(b.minY(), b.maxY()))};
}

std::vector<pf::Point> QVCircularPatchPotentialSourcesGenerator::sourceCenterCandidatesForTargetCenter(
    pf::Point targetCenter, double radius) const {
    bool anyFits = false;
    // Stops at the first fit; the answer decides whether the second walk filters.
    for (std::uint64_t i = 0; i < numberOfSamples_ && !anyFits; ++i)
        anyFits = isCenterBoundingRectFullyInImage(sourceCenterForCenter(targetCenter, i, radius), radius);
    std::vector<pf::Point> candidates;
    for (std::uint64_t i = 0; i < numberOfSamples_; ++i) {
        const pf::Point candidate = sourceCenterForCenter(targetCenter, i, radius);
        if (anyFits && !isCenterBoundingRectFullyInImage(candidate, radius)) continue;
        // A candidate that fits is left as it is by the clamp. In the fallback only the centre is
        // pulled in, so its disc may still overhang the edge.
        candidates.push_back(positionInContent(candidate));
    }
    MVAssert(!candidates.empty(), "There should be at least one potential source center.");
    return candidates;
}
