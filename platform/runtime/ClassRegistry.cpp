/*
 * Keeps one process-wide map from class name to class description, with every access under its
 * mutex. Entries are bare pointers, so a registered description must stay alive for as long as it
 * can be found. A by-name lookup goes through the plain find first and then checks the result
 * against the expected base.
 */
#include "platform/runtime/ClassRegistry.h"

#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace pf {

namespace {
struct Registry {
    std::mutex mutex;
    std::unordered_map<std::string, const Class*> classes;
};
Registry& registry() {
    // Never destroyed: class descriptions are looked up until the very end of the process.
    static Registry* r = new Registry;
    return *r;
}
} // namespace

void ClassRegistry::add(const Class& cls) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto [it, inserted] = r.classes.emplace(cls.name(), &cls);
    // Adding the same description again changes nothing, since emplace keeps the first entry; only
    // a different address under that name throws.
    if (!inserted && it->second != &cls) throw std::logic_error("two classes registered under the name " + cls.name());
}

const Class* ClassRegistry::find(std::string_view name) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.classes.find(std::string(name));
    return it == r.classes.end() ? nullptr : it->second;
}

Result<const Class*> ClassRegistry::lookup(std::string_view name, const Class& expectedBase) {
    const Class* cls = find(name);
    if (!cls) return runtimeError(RuntimeErrorCode::UnknownClass, "Unknown class \"" + std::string(name) + "\"");
    if (!cls->isSubclassOf(expectedBase))
        return runtimeError(RuntimeErrorCode::WrongClass,
                            "Class " + cls->name() + " is not a kind of " + expectedBase.name());
    return cls;
}

} // namespace pf
