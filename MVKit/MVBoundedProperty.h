#pragma once

#include "MVKit/MVVector.h"
#include "platform/runtime/BoundedProperty.h"

// The kit's side of the runtime's bounded properties (PF_BOUNDED_PROPERTY): vector-valued ranges,
// and failed range checks raised as the kit's parameter assertions.

// A vector is in range when every component is.
template <>
struct pf::BoundedTraits<MVVector3> : pf::FloatComponentBounds<MVVector3> {};
template <>
struct pf::BoundedTraits<MVVector4> : pf::FloatComponentBounds<MVVector4> {};

// Logs and raises a failed range check as MVParameterAssert does: the check's condition text
// ("radius >= self.minRadius"), the operation "-[<Class> _verifyRadius:]", the declaring file and
// line, and an empty message.
[[noreturn]] void MVRaiseBoundedCheckFailure(const pf::BoundedCheckFailure& failure);

// Declared once in a base class body: the class and everything derived from it raise parameter
// assertions for failed range checks.
#define MV_BOUNDED_CHECKS_RAISE_PARAMETER_ASSERTIONS                                        \
public:                                                                                     \
    [[noreturn]] static void boundedCheckFailed(const ::pf::BoundedCheckFailure& failure) { \
        MVRaiseBoundedCheckFailure(failure);                                                \
    }
