#include "platform/runtime/ClassDescription.h"

namespace pf::detail {

std::string briefDescription(const Value& value) {
    constexpr std::size_t limit = 120;
    std::string text = value.description();
    if (text.size() > limit) text = text.substr(0, limit) + "...";
    return text;
}

Error valueMismatch(const Object& object, std::string_view key, const Value& value) {
    // Said in words: the value and the setting, not the class that holds it.
    (void)object;
    return runtimeError(RuntimeErrorCode::InvalidValue,
                        "Value " + briefDescription(value) + " does not fit the setting \"" + std::string(key) + "\"");
}

std::function<Value(const Object&)> memberGetter(MemberGetter get, MemberBytes member) {
    return [get, member](const Object& object) { return get(member, object); };
}

std::function<Status(Object&, const Value&)> memberSetter(MemberSetter set, MemberBytes member, std::string key) {
    return [set, member, key = std::move(key)](Object& object, const Value& value) { return set(member, key, object, value); };
}

std::function<Status(const Object&, const Value&)> valueCheck(ValueCheck check, std::string key) {
    return [check, key = std::move(key)](const Object& object, const Value& value) { return check(key, object, value); };
}

} // namespace pf::detail
