#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics/Point.h"
#include "platform/graphics/Rect.h"
#include "platform/graphics/Size.h"

// Proposes centres for the source disc of a circular patch: `numberOfSamples` points on a ring of
// three radii around the target (candidate i at the angle i · 2π / n, candidate 0 along +x), so
// that one radius of gap lies between the two discs. Candidates whose disc lies wholly inside the
// image are preferred; when none does, all of them come back pulled into the image. Content
// pixels throughout.
class QVCircularPatchPotentialSourcesGenerator {
public:
    // The count must be more than 0 (parameter assertion "numberOfSamples > 0").
    QVCircularPatchPotentialSourcesGenerator(pf::Size size, std::uint64_t numberOfSamples);

    // In ring order: the candidates that fit, or, when none fits, every candidate pulled into the
    // image. Never empty.
    std::vector<pf::Point> sourceCenterCandidatesForTargetCenter(pf::Point targetCenter, double radius) const;
    pf::Point sourceCenterForCenter(pf::Point center, std::uint64_t index, double radius) const;
    // The disc's bounding square lies inside the image; touching its edges counts as inside.
    bool isCenterBoundingRectFullyInImage(pf::Point center, double radius) const;
    // The point clamped into `boundingRect`.
    pf::Point positionInContent(pf::Point point) const;

    const pf::Rect& boundingRect() const { return boundingRect_; }
    void setBoundingRect(const pf::Rect& rect) { boundingRect_ = rect; }
    std::uint64_t numberOfSamples() const { return numberOfSamples_; }
    void setNumberOfSamples(std::uint64_t count) { numberOfSamples_ = count; }

private:
    pf::Rect boundingRect_;
    std::uint64_t numberOfSamples_;
};
