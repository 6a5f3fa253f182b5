#pragma once

#include <memory>

#include "MVEngine/painting/MVInterpolatableObject.h"
#include "MVEngine/painting/parameterized/MVCompoundParameterizedObject.h"
#include "MVEngine/painting/parameterized/MVPrimitiveParameterizedObjectFactory.h"

// Builds one compound object from a window of key frames: one primitive per interpolated property,
// made by the primitive factory from that property's values in window order.
class MVCompoundParameterizedObjectFactory {
public:
    // The primitive factory is required (parameter assertion).
    explicit MVCompoundParameterizedObjectFactory(std::shared_ptr<const MVPrimitiveParameterizedObjectFactory> factory);

    // As many objects as the primitive factory needs values (parameter assertion).
    std::shared_ptr<MVCompoundParameterizedObject> parameterizedObjectFromInterpolatableObjects(
        const MVKeyFrames& objects) const;
    std::size_t numberOfRequiredInterpolatableObjects() const { return primitiveFactory_->numberOfRequiredValues(); }
    MVRange intrinsicParametricRange() const { return primitiveFactory_->intrinsicParametricRange(); }
    const std::shared_ptr<const MVPrimitiveParameterizedObjectFactory>& primitiveFactory() const {
        return primitiveFactory_;
    }

private:
    std::shared_ptr<const MVPrimitiveParameterizedObjectFactory> primitiveFactory_;
};
