#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/runtime/ClassDescription.h"

namespace pf {

// A conversion between a value's outside form (JSON, a preset) and the value a property holds:
// forward from the outside form, and, when the transformer is reversible, back. Each direction is
// a function that gives the converted value, nil when the input has no converted form, or an
// error. Transformers are immutable and may be shared between threads.
class ValueTransformer : public Object {
    PF_CLASS(ValueTransformer, Object)
public:
    using Function = std::function<Result<Value>(const Value&)>;

    // A forward-only transformer. The function must not be empty.
    static std::shared_ptr<ValueTransformer> make(Function forward);
    // A reversible transformer. Neither function may be empty.
    static std::shared_ptr<ValueTransformer> make(Function forward, Function reverse);

    Result<Value> transformedValue(const Value& value) const { return forward_(value); }
    bool allowsReverseTransformation() const { return static_cast<bool>(reverse_); }
    // An error (NoTransformer) when the transformer only goes forward.
    Result<Value> reverseTransformedValue(const Value& value) const;

    ValueTransformer(Function forward, Function reverse);

private:
    Function forward_;
    Function reverse_;
};

}  // namespace pf
