#include "platform/runtime/ClassDescription.h"

namespace pf::detail {

std::string briefDescription(const Value& value) {
    constexpr std::size_t limit = 120;
    std::string text = value.description();
    if (text.size() > limit) text = text.substr(0, limit) + "...";
    return text;
}

Error valueMismatch(const Object& object, std::string_view key, const Value& value) {
    return runtimeError(RuntimeErrorCode::InvalidValue, "Value " + briefDescription(value) + " does not fit key \"" +
                                                            std::string(key) + "\" of class " + object.className());
}

} // namespace pf::detail
