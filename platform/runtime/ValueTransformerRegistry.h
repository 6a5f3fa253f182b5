#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/runtime/ValueTransformer.h"

namespace pf {

struct PropertyType;

// Value transformers by name, filled by the layers above at start-up (the kit with its
// enumerations and vectors, the application with colours, paths and the like) and read by the
// JSON mapping of models. A property with no transformer of its own takes the one registered under
// its type: a boxed struct's type encoding ("{MVVector2=ff}") or an object reference's declared
// class name. Safe to use from any thread.
class ValueTransformerRegistry {
public:
    // Enters or replaces the transformer of a name.
    static void set(std::string name, std::shared_ptr<const ValueTransformer> transformer);
    static void remove(std::string_view name);
    // Null when nothing is registered under the name.
    static std::shared_ptr<const ValueTransformer> find(std::string_view name);
    // The transformer registered for a property's type, or null.
    static std::shared_ptr<const ValueTransformer> findForType(const PropertyType& type);
};

}  // namespace pf
