/*
 * Pairs a required forward function with an optional reverse one, whose emptiness is what marks a
 * forward-only transformer.
 */
#include "platform/runtime/ValueTransformer.h"

#include <stdexcept>

namespace pf {

ValueTransformer::ValueTransformer(Function forward, Function reverse)
    : forward_(std::move(forward)), reverse_(std::move(reverse)) {
    if (!forward_) throw std::invalid_argument("a value transformer needs a forward function");
}

std::shared_ptr<ValueTransformer> ValueTransformer::make(Function forward) {
    return std::make_shared<ValueTransformer>(std::move(forward), nullptr);
}

// The constructor accepts an empty reverse, so without this check a caller asking for a reversible
// transformer would get a forward-only one.
std::shared_ptr<ValueTransformer> ValueTransformer::make(Function forward, Function reverse) {
    if (!reverse) throw std::invalid_argument("a reversible value transformer needs a reverse function");
    return std::make_shared<ValueTransformer>(std::move(forward), std::move(reverse));
}

Result<Value> ValueTransformer::reverseTransformedValue(const Value& value) const {
    // Calling an empty std::function would throw, so a missing direction is answered as an error.
    if (!reverse_) return runtimeError(RuntimeErrorCode::NoTransformer, "The value transformer cannot reverse");
    return reverse_(value);
}

}  // namespace pf
