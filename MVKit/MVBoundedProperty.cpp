/*
 * Passes a failed range check on to the kit's parameter assertion and doesn't return; the
 * temporary operation string lives until that call ends.
 */
#include "MVKit/MVBoundedProperty.h"

#include "MVKit/MVAssert.h"

void MVRaiseBoundedCheckFailure(const pf::BoundedCheckFailure& failure) {
    MVRaiseParameterAssertion(failure.condition, failure.operation().c_str(), failure.file, failure.line, {});
}
