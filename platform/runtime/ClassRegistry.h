#pragma once

#include <memory>
#include <string_view>

#include "platform/foundation/Result.h"
#include "platform/runtime/Class.h"
#include "platform/runtime/RuntimeError.h"

namespace pf {

// Classes by name. A class is entered when its description is first built (its staticClass() is
// called); areas make sure of that with an explicit registration function (registerClasses<...>())
// run at start-up, never with static initialisers that a static library may drop. Names that come
// from files are only ever looked up here.
class ClassRegistry {
public:
    // Enters a class; a second, different class under the same name is a programming error.
    static void add(const Class& cls);
    // Null when no class has that name.
    static const Class* find(std::string_view name);
    // The class of that name, which must be `expectedBase` or derive from it.
    static Result<const Class*> lookup(std::string_view name, const Class& expectedBase);
    // A new object of the named class, made with its plain initialiser and checked against Base.
    template <class Base>
    static Result<std::shared_ptr<Base>> make(std::string_view name) {
        auto cls = lookup(name, Base::staticClass());
        if (!cls) return cls.error();
        if (!(*cls)->canMake())
            return runtimeError(RuntimeErrorCode::NotInstantiable, "Class " + std::string(name) + " cannot be made by name");
        return std::static_pointer_cast<Base>((*cls)->make());
    }
};

// Builds (and so registers) the descriptions of the given classes.
template <class... T>
void registerClasses() {
    (T::staticClass(), ...);
}

} // namespace pf
