#include "platform/runtime/Object.h"

#include <cstdio>
#include <typeinfo>

namespace pf {

std::string Object::description() const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%p", static_cast<const void*>(this));
    return std::string("<") + typeid(*this).name() + ": " + buf + ">";
}

} // namespace pf
