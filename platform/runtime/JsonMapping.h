#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/runtime/NameTable.h"

namespace pf {

class Class;
class ValueTransformer;

// How a model class maps to JSON, as its description declares it (ClassDescription's json…
// builders) and JsonModelAdapter reads it. A subclass starts from its base's mapping.
struct JsonMapping {
    // The transformer a property's values go through: one given by the class, or one named in
    // ValueTransformerRegistry and looked up when JSON is read or written (so the kit and the
    // application may fill the registry after the class is described).
    struct TransformerChoice {
        std::string name;
        std::shared_ptr<const ValueTransformer> transformer;
    };
    // How a JSON dictionary picks the class it is read as: given the class asked for (the
    // receiver) and the dictionary, the class to read it as, the receiver itself or a class
    // derived from it; an error refuses the dictionary.
    using ClassChooser = std::function<Result<const Class*>(const Class& receiver, const Dictionary& json)>;

    // Property name -> JSON key, for the properties whose key is not their name. An empty key
    // leaves the property out of JSON.
    NameTable<std::string> keys;
    NameTable<TransformerChoice> transformers;
    ClassChooser classChooser;
    // Whether the JSON form names its class under "type" (written, and read by classChooser).
    bool writesTypeKey = false;

    // The chooser of polymorphic models: "type" names a registered class that is the receiver or
    // derives from it; without "type", the receiver, unless `required`.
    static ClassChooser chooseByTypeKey(bool required);
};

}  // namespace pf
