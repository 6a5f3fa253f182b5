#pragma once

#include <memory>

#include "MVKit/MVQuad.h"
#include "app/feature/screen/objects/QVObjectSnapping.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

class QVCollageImageModel;

// Keeps a collage cell's photo usable while the user moves, turns and pinches it: its scale in the
// cell stays within [1/3, 10] and the bounding box of the photo's outline overlaps more than a
// fifth of the cell's bounding box. While the cell is being dragged onto another cell to swap
// photos, any change of scale or rotation is refused and the position is free. Blank cells are
// always valid.
//
// The repair is narrower than the rules: an Active pinch step out of the scale range takes back
// the scaling it had before the step, and a photo that lost all contact with its cell is moved back
// until the two outlines touch; anything else comes back as it is. Both objects of a step must be
// collage cells (parameter assertion). Keeps no state; main thread only.
class QVCollageTransformationValidator : public pf::Object, public QVObjectTransformationValidation {
    PF_CLASS(QVCollageTransformationValidator, pf::Object)
public:
    static std::shared_ptr<QVCollageTransformationValidator> make();

    bool isValidTransformedObject(const std::shared_ptr<pf::Object>& object, const pf::Value& inputData) override;
    // Changes the cell in place and returns it; for a blank cell, the cell before the step.
    std::shared_ptr<pf::Object> transformedObjectForInvalidObject(const std::shared_ptr<pf::Object>& object,
                                                                  const pf::Value& inputData) override;

    // The photo's outline in collage pixels: the texture's rect centred on the cell's bounding
    // rectangle, turned by the rotation and scaled about its centre, then moved by the offset.
    static std::shared_ptr<MVQuad> imageModelBoundingQuad(const QVCollageImageModel& cell);
    static pf::Point originForImageModel(const QVCollageImageModel& cell);
    static bool isImageModelInContainingQuad(const QVCollageImageModel& cell);
    static bool isImageModelInAllowedArea(const QVCollageImageModel& cell);
    static void translateIntoAllowedArea(QVCollageImageModel& cell);

    static constexpr double kMinimumScalingInCell = 0.3333333333333333;
    static constexpr double kMaximumScalingInCell = 10;
    static constexpr double kMinimumOverlapFraction = 0.2;

    static void describe(pf::ClassDescription<QVCollageTransformationValidator>&) {}
};
