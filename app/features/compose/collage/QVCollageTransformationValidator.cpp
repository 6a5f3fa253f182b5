/*
 * Works out where a collage photo's outline lies relative to its cell, and uses that to accept a
 * transformation step or repair it. Two tests of different strictness share one outline:
 * acceptance compares the areas of bounding boxes, while the repair asks only whether photo and
 * cell still meet at all. Both entry points take the proposed cell as the object and find the cell
 * before the step in the input data. The repair changes the proposed cell and borrows from the
 * earlier one nothing but its scaling.
 */
#include "app/features/compose/collage/QVCollageTransformationValidator.h"

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVGeometry.h"
#include "app/features/compose/collage/QVCollageImageModel.h"
#include "app/interaction/events/QVObjectScalingEvent.h"
#include "app/interaction/transformation/QVObjectTransformationInputData.h"

namespace {

// The first corner is repeated at the end because a polyline does not close itself; without it,
// crossings of the side from c[3] to c[0] would be missed.
MVPolyline collageClosedOutline(const MVQuad& quad) {
    const auto& c = quad.corners();
    return {c[0], c[1], c[2], c[3], c[0]};
}

// A null rectangle counts as 0 before its size is read, and abs() keeps the area positive if a
// width or height is negative.
double collageRectArea(const pf::Rect& rect) {
    if (rect.isNull()) return 0;
    return std::abs(rect.size.width * rect.size.height);
}

}  // namespace

std::shared_ptr<QVCollageTransformationValidator> QVCollageTransformationValidator::make() {
    return std::make_shared<QVCollageTransformationValidator>();
}

// Lines up the two centres. With cell bounds at (100, 50) of size 400 x 300 and a texture of 800 x
// 600, x is 100 + 200 - 400 = -100 and y is 50 + 150 - 300 = -100.
pf::Point QVCollageTransformationValidator::originForImageModel(const QVCollageImageModel& cell) {
    const pf::Rect bounds = cell.containingQuad()->boundingRect();
    const cv::Size2d size = cell.imageTexture()->size();
    return {bounds.origin.x + bounds.size.width / 2 - size.width / 2,
            bounds.origin.y + bounds.size.height / 2 - size.height / 2};
}

// The offset is applied last, so it stays in collage pixels and is neither turned nor scaled along
// with the photo.
std::shared_ptr<MVQuad> QVCollageTransformationValidator::imageModelBoundingQuad(const QVCollageImageModel& cell) {
    const cv::Size2d size = cell.imageTexture()->size();
    auto quad = MVQuad::quadFromRectWithOrigin(originForImageModel(cell), pf::Size{size.width, size.height});
    quad = quad->copyWithRotation(cell.rotation(), quad->center());
    quad = quad->copyWithScaling(cell.scaling());
    return quad->copyWithTranslation(cell.translationFromCenter());
}

// The comparison is strict: a cell box of 300 x 200 has an area of 60000, so an overlap of exactly
// 12000 still fails.
bool QVCollageTransformationValidator::isImageModelInContainingQuad(const QVCollageImageModel& cell) {
    const pf::Rect cellBounds = cell.containingQuad()->boundingRect();
    const pf::Rect imageBounds = imageModelBoundingQuad(cell)->boundingRect();
    return collageRectArea(imageBounds.intersection(cellBounds)) > kMinimumOverlapFraction * collageRectArea(cellBounds);
}

// Crossing outlines settle the question at once. When one quad lies wholly inside the other no
// sides cross, so corners are then tested in both directions: a small photo within the cell, or a
// large one around it.
bool QVCollageTransformationValidator::isImageModelInAllowedArea(const QVCollageImageModel& cell) {
    auto image = imageModelBoundingQuad(cell);
    const MVQuad& quad = *cell.containingQuad();
    if (MVIntersectionPointsOfPolylines(collageClosedOutline(*image), collageClosedOutline(quad)).size() >= 2)
        return true;
    return quad.containsVertexOfQuad(*image) || image->containsVertexOfQuad(quad);
}

// Moves the photo by the gap between the closest pair of points. If its nearest point is (90, 40)
// and the cell's is (100, 40), it moves by (10, 0) and just touches.
void QVCollageTransformationValidator::translateIntoAllowedArea(QVCollageImageModel& cell) {
    auto image = imageModelBoundingQuad(cell);
    const auto [onImage, onCell] = image->nearestPoints(*cell.containingQuad());
    cell.translate({onCell.x - onImage.x, onCell.y - onImage.y});
}

bool QVCollageTransformationValidator::isValidTransformedObject(const std::shared_ptr<pf::Object>& object,
                                                                const pf::Value& inputData) {
    auto data = inputData.objectAs<QVObjectTransformationInputData>();
    auto original = data ? std::dynamic_pointer_cast<QVCollageImageModel>(data->originalObject()) : nullptr;
    MVParameterAssert(original, "[transformationInputData.originalObject isKindOfClass:[QVCollageImageModel class]]");
    auto cell = std::dynamic_pointer_cast<QVCollageImageModel>(object);
    MVParameterAssert(cell, "[transformedObject isKindOfClass:[QVCollageImageModel class]]");
    if (cell->isBlank()) return true;
    // The state is read from the cell before the step. Exact comparison is meant here, as even the
    // smallest change has to be refused.
    if (original->isInSwitchingPositionsState())
        return cell->scaling() == original->scaling() && cell->rotation() == original->rotation();
    // The limits apply to the scaling measured in the cell, not to the raw scaling() that a swap
    // compares; both limits are themselves allowed.
    const double inCell = cell->scalingInCell();
    return inCell >= kMinimumScalingInCell && inCell <= kMaximumScalingInCell && isImageModelInContainingQuad(*cell);
}

std::shared_ptr<pf::Object> QVCollageTransformationValidator::transformedObjectForInvalidObject(
    const std::shared_ptr<pf::Object>& object, const pf::Value& inputData) {
    auto data = inputData.objectAs<QVObjectTransformationInputData>();
    auto original = data ? std::dynamic_pointer_cast<QVCollageImageModel>(data->originalObject()) : nullptr;
    MVParameterAssert(original, "[transformationInputData.originalObject isKindOfClass:[QVCollageImageModel class]]");
    auto cell = std::dynamic_pointer_cast<QVCollageImageModel>(object);
    MVParameterAssert(cell, "[object isKindOfClass:[QVCollageImageModel class]]");
    if (cell->isBlank()) return original;
    // Null for a step that was not a pinch, which then keeps its scaling. Reading data is fine
    // here, since original can only be set when data is.
    auto scalingEvent = std::dynamic_pointer_cast<QVObjectScalingEvent>(data->event());
    const double inCell = cell->scalingInCell();
    if (scalingEvent && scalingEvent->state().value() == QVObjectMovementEventStateActive &&
        (inCell < kMinimumScalingInCell || inCell > kMaximumScalingInCell))
        cell->setScaling(original->scaling());
    // Tested after the scaling may have been put back, because the outline depends on it.
    if (!isImageModelInAllowedArea(*cell)) translateIntoAllowedArea(*cell);
    return cell;
}
