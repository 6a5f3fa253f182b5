#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "MVKit/MVQuad.h"
#include "MVKit/MVVector.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Model.h"

// One cell of a collage grid as JSON: four corners in the collage's unit square, each written as
// the kit's vector text "(%g, %g)" under "v0" to "v3" (a text of another form reads as (0, 0)). A
// corner that is absent stays null: both of its numbers NaN.
class QVQuad : public pf::Model {
    PF_CLASS(QVQuad, pf::Model)
public:
    PF_PROPERTY(MVVector2, v0, V0, nullCorner())
    PF_PROPERTY(MVVector2, v1, V1, nullCorner())
    PF_PROPERTY(MVVector2, v2, V2, nullCorner())
    PF_PROPERTY(MVVector2, v3, V3, nullCorner())

    static constexpr MVVector2 nullCorner() {
        return {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()};
    }
    // Null only when both numbers are NaN.
    static bool isNullCorner(MVVector2 corner);

    static void describe(pf::ClassDescription<QVQuad>& d);
};

// How a square collage is divided into photo cells: quads in normalized collage coordinates (the
// unit square from (0, 0) to (1, 1)), read from JSON under "internalQuads", the only key written.
// Without JSON a grid has two cells, the left and the right half; a grid read from JSON has the
// cells it lists, none without the key. A cell with a missing corner, or whose edges cross, is a
// read error that names the cell, never an assertion.
class QVCollageGridModel : public pf::Model {
    PF_CLASS(QVCollageGridModel, pf::Model)
public:
    PF_PROPERTY(std::optional<std::vector<std::shared_ptr<QVQuad>>>, internalQuads, InternalQuads)

    QVCollageGridModel();

    // One quad per cell, in the order of the cells, corners v0 to v3 as read.
    const std::vector<std::shared_ptr<const MVQuad>>& normalizedContainingQuads() const {
        return normalizedContainingQuads_;
    }

    // The cells at a collage of `collageDimension` pixels a side, turned by `gridRotations` quarter
    // turns about the collage's centre: new quads on every call, in the order of the cells.
    std::vector<std::shared_ptr<MVQuad>> containingQuadsWithCollageDimension(double collageDimension,
                                                                            std::uint64_t gridRotations) const;

    // Builds the normalized quads from the cells read.
    pf::Status didLoad() override;

    static void describe(pf::ClassDescription<QVCollageGridModel>& d);

private:
    std::vector<std::shared_ptr<const MVQuad>> normalizedContainingQuads_;
};
