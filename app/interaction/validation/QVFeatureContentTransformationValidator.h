#pragma once

#include <memory>

#include "app/feature/screen/objects/QVObjectSnapping.h"
#include "MVKit/MVQuad.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

class QVFeatureContentDimensionsProvider;

// Keeps the quad that places one content image in a feature's output (frames, borders, Vavezido)
// in output pixels: its scale, the longer of its first two edges over the longer output side,
// stays within [1/3, 3], and it overlaps the bounding quad, the centred 80 % of the output. An
// Active pinch step that leaves the scale range is answered with the quad as it was before the
// step, scaled about the pinch anchor to exactly the limit; every answer is then moved, when
// needed, until its outline touches the bounding quad. A scale out of range from a drag or a
// rotation is not corrected, only the area. Both objects of a step must be quads (parameter
// assertion). Works for any processor that reports its output size (held weakly); keeps no state.
class QVFeatureContentTransformationValidator : public pf::Object, public QVObjectTransformationValidation {
    PF_CLASS(QVFeatureContentTransformationValidator, pf::Object)
public:
    explicit QVFeatureContentTransformationValidator(const std::shared_ptr<QVFeatureContentDimensionsProvider>& provider);
    static std::shared_ptr<QVFeatureContentTransformationValidator> make(
        const std::shared_ptr<QVFeatureContentDimensionsProvider>& provider);

    bool isValidTransformedObject(const std::shared_ptr<pf::Object>& object, const pf::Value& inputData) override;
    std::shared_ptr<pf::Object> transformedObjectForInvalidObject(const std::shared_ptr<pf::Object>& object,
                                                                  const pf::Value& inputData) override;

    double scaleFactorForQuad(const MVQuad& quad) const;
    // None while the provider is gone or has no output.
    std::shared_ptr<MVQuad> boundingQuad() const;
    bool quadInAllowedArea(const MVQuad& quad) const;
    std::shared_ptr<MVQuad> quadTranslatedIntoAllowedArea(const MVQuad& quad) const;

private:
    std::weak_ptr<QVFeatureContentDimensionsProvider> provider_;
};
