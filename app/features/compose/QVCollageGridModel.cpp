/*
 * Checks the cells of a collage grid read from JSON, turns them into quads in the unit square, and
 * scales and rotates those quads to pixel size on request. didLoad is the step between the two
 * forms: containingQuadsWithCollageDimension reads only the quads built there or in the
 * constructor, so changing internalQuads afterwards has no effect on the layout until didLoad runs
 * again.
 */
#include "app/features/compose/QVCollageGridModel.h"

#include <cmath>
#include <numbers>
#include <string>

#include "MVKit/MVTransformers.h"
#include "app/foundation/localization/QVError.h"

bool QVQuad::isNullCorner(MVVector2 corner) {
    // Both numbers must be NaN, so a corner with a single NaN counts as present and goes on to the
    // quad check in didLoad.
    return std::isnan(corner.x) && std::isnan(corner.y);
}

void QVQuad::describe(pf::ClassDescription<QVQuad>& d) {
    for (const char* corner : {"v0", "v1", "v2", "v3"}) d.jsonTransformer(corner, MVTransformers::MVVector2Transformer());
}

QVCollageGridModel::QVCollageGridModel() {
    // These halves last only until didLoad succeeds, which replaces them even with an empty list
    // when the key is absent.
    normalizedContainingQuads_ = {MVQuad::quadFromRect(pf::Rect::make(0, 0, 0.5, 1)),
                                  MVQuad::quadFromRect(pf::Rect::make(0.5, 0, 0.5, 1))};
}

void QVCollageGridModel::describe(pf::ClassDescription<QVCollageGridModel>&) {
    // "internalQuads" reads and writes its cells as nested QVQuad models; nothing else is a field.
}

pf::Status QVCollageGridModel::didLoad() {
    // Collected apart from the member, so an error in a later cell returns with the previous quads
    // untouched.
    std::vector<std::shared_ptr<const MVQuad>> quads;
    const auto& cells = internalQuads();
    const std::size_t count = cells ? cells->size() : 0;
    for (std::size_t index = 0; index < count; ++index) {
        const auto& cell = (*cells)[index];
        if (!cell) return qv_errorWithCode(QVErrorCodeInvalidData, "Collage grid cell " + std::to_string(index) + " is null");
        const MVVector2 corners[] = {cell->v0(), cell->v1(), cell->v2(), cell->v3()};
        MVQuadCorners points;
        for (std::size_t corner = 0; corner < 4; ++corner) {
            // Checked before the quad is built, so that the error can name the missing corner as
            // well as the cell.
            if (QVQuad::isNullCorner(corners[corner]))
                return qv_errorWithCode(QVErrorCodeInvalidData, "Collage grid cell " + std::to_string(index) +
                                                                    " has no corner v" + std::to_string(corner));
            points[corner] = {double(corners[corner].x), double(corners[corner].y)};
        }
        auto quad = MVQuad::safeQuadWithCorners(points);
        if (!quad)
            return qv_errorWithCode(QVErrorCodeInvalidData,
                                    "Collage grid cell " + std::to_string(index) + " is not a valid quad");
        // A folded cell (a bow tie) has no inside that a photo could fill.
        if (quad->isSelfIntersecting())
            return qv_errorWithCode(QVErrorCodeInvalidData,
                                    "Collage grid cell " + std::to_string(index) + " crosses itself");
        quads.push_back(std::move(quad));
    }
    normalizedContainingQuads_ = std::move(quads);
    return {};
}

std::vector<std::shared_ptr<MVQuad>> QVCollageGridModel::containingQuadsWithCollageDimension(
    double collageDimension, std::uint64_t gridRotations) const {
    // The remainder is taken on the integer, so a large count loses no precision: 5 turns become
    // 1, an angle of pi / 2.
    const double angle = static_cast<double>(gridRotations % 4) * std::numbers::pi / 2;
    std::vector<std::shared_ptr<MVQuad>> quads;
    quads.reserve(normalizedContainingQuads_.size());
    for (const auto& normalized : normalizedContainingQuads_) {
        // Rotating about the middle of the unit square keeps the cells inside it for quarter
        // turns: the left half, 0.5 wide and 1 high, becomes a half 1 wide and 0.5 high. The
        // stored quad is not changed.
        const auto rotated = normalized->copyWithRotation(angle, {0.5, 0.5});
        // The centre cancels out in the sum below: with centre x 0.25, corner x 0.5 and dimension
        // 1000, the result is 250 + 250 = 500.
        const pf::Point centre = rotated->center();
        MVQuadCorners corners = rotated->corners();
        // About its centre, then back to the centre scaled: every corner times the dimension.
        for (auto& corner : corners)
            corner = {centre.x * collageDimension + (corner.x - centre.x) * collageDimension,
                      centre.y * collageDimension + (corner.y - centre.y) * collageDimension};
        quads.push_back(std::make_shared<MVQuad>(corners));
    }
    return quads;
}
