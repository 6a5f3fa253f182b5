/*
 * Builds the chooser that reads a dictionary's "type" and turns it into a registered class. It
 * captures only the required flag; the receiver comes with each call, so a subclass can use the
 * same chooser with itself as the receiver.
 */
#include "platform/runtime/JsonMapping.h"

#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/RuntimeError.h"

namespace pf {

JsonMapping::ClassChooser JsonMapping::chooseByTypeKey(bool required) {
    return [required](const Class& receiver, const Dictionary& json) -> Result<const Class*> {
        const Value& type = json.get(Value("type"));
        if (type.isNil() || type.isNull()) {
            if (required)
                return runtimeError(RuntimeErrorCode::UnknownClass, "A JSON dictionary read as " + receiver.name() +
                                                                        " must name its class under \"type\"");
            return &receiver;
        }
        const std::string* name = type.asString();
        if (!name)
            return runtimeError(RuntimeErrorCode::InvalidValue, "The \"type\" of a JSON dictionary read as " +
                                                                    receiver.name() + " is not a class name");
        // The receiver is the expected base, so a registered name outside its family is refused
        // with WrongClass.
        return ClassRegistry::lookup(*name, receiver);
    };
}

}  // namespace pf
