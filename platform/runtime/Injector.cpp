/*
 * Answers requests from two sources: the bindings an injector merged from its modules, and a
 * process-wide table of classes that registered themselves. The table and the default injector
 * each have their own mutex, while an injector's bindings, modules and kept objects are guarded by
 * its own recursive mutex. Making one object may request others from the same injector on the same
 * thread, which is why that mutex has to be recursive.
 */
#include "platform/runtime/Injector.h"

#include <algorithm>

namespace pf {

namespace {
struct RegisteredClass {
    InjectorScope scope;
    std::function<std::shared_ptr<void>(Injector&)> maker;
};
struct ClassRegistrations {
    std::mutex mutex;
    std::unordered_map<std::type_index, RegisteredClass> classes;
};
ClassRegistrations& registrations() {
    static ClassRegistrations* r = new ClassRegistrations;
    return *r;
}

struct DefaultInjector {
    std::mutex mutex;
    std::shared_ptr<Injector> injector;
};
DefaultInjector& defaultSlot() {
    static DefaultInjector* d = new DefaultInjector;
    return *d;
}
} // namespace

std::shared_ptr<Injector> Injector::defaultInjector() {
    auto& slot = defaultSlot();
    std::lock_guard lock(slot.mutex);
    if (!slot.injector) slot.injector = std::make_shared<Injector>();
    return slot.injector;
}

void Injector::setDefaultInjector(std::shared_ptr<Injector> injector) {
    auto& slot = defaultSlot();
    std::lock_guard lock(slot.mutex);
    // After a null is set here, the next defaultInjector() call creates a fresh empty injector.
    slot.injector = std::move(injector);
}

void Injector::registerMaker(std::type_index key, InjectorScope scope, Maker maker) {
    auto& r = registrations();
    std::lock_guard lock(r.mutex);
    // A later registration replaces the earlier one, but an injector that already made its shared
    // object keeps handing that object out.
    r.classes.insert_or_assign(key, RegisteredClass{scope, std::move(maker)});
}

std::shared_ptr<void> Injector::makeRegistered(std::type_index key) {
    // The entry is copied so that the table's lock is released before the maker runs. A maker may
    // request other registered classes, which would lock this non-recursive mutex again on the
    // same thread.
    RegisteredClass registered;
    {
        auto& r = registrations();
        std::lock_guard lock(r.mutex);
        auto it = r.classes.find(key);
        if (it == r.classes.end()) return nullptr;
        registered = it->second;
    }
    // Both singleton scopes are handled alike below: the object is made on the first request, even
    // for EagerSingleton, and kept per injector.
    if (registered.scope == InjectorScope::Normal) return registered.maker(*this);
    auto it = registeredSingletons_.find(key);
    if (it != registeredSingletons_.end()) return it->second;
    auto object = registered.maker(*this);
    registeredSingletons_.emplace(key, object);
    return object;
}

detail::InjectorBinding* Injector::findBinding(std::type_index key) {
    auto it = bindings_.find(key);
    return it == bindings_.end() ? nullptr : it->second.get();
}

Result<std::shared_ptr<void>> Injector::resolve(detail::InjectorBinding& binding, const Array& arguments) {
    using Kind = detail::InjectorBinding::Kind;
    if (binding.kind == Kind::Instance) return binding.object;
    if (binding.kind == Kind::Provider && binding.scope != InjectorScope::Normal) {
        if (!binding.made) {
            auto made = binding.make(*this, arguments);
            // A failure is not remembered: made stays false, so the next request runs the provider
            // again.
            if (!made) return made;
            binding.object = *made;
            binding.made = true;
        }
        return binding.object;
    }
    return binding.make(*this, arguments);
}

void Injector::injectDependencies(Object& object) {
    std::lock_guard lock(mutex_);
    for (const Requirement* requirement : object.objectClass().requirements()) requirement->fill(object, *this);
}

void Injector::addModule(const std::shared_ptr<InjectorModule>& module) {
    if (!module) return;
    std::lock_guard lock(mutex_);
    bool present = std::find(modules_.begin(), modules_.end(), module) != modules_.end();
    // A module configured again may bind other keys than before: its old keys go first.
    if (present)
        for (const auto& [key, binding] : module->bindings_) bindings_.erase(key);
    module->bindings_.clear();
    module->configure();
    if (!present) modules_.push_back(module);
    for (const auto& [key, binding] : module->bindings_) bindings_.insert_or_assign(key, binding);
    // Eager objects are made only after all the module's keys are merged, so that a provider can
    // request other bindings of the same module whatever their order. An error is dropped here,
    // and the first request for the key tries again.
    for (const auto& [key, binding] : module->bindings_)
        if (binding->kind == detail::InjectorBinding::Kind::Provider && binding->scope == InjectorScope::EagerSingleton)
            (void)resolve(*binding, {});
}

void Injector::addModules(const std::vector<std::shared_ptr<InjectorModule>>& modules) {
    for (const auto& m : modules) addModule(m);
}

void Injector::removeModule(const std::shared_ptr<InjectorModule>& module) {
    std::lock_guard lock(mutex_);
    auto it = std::find(modules_.begin(), modules_.end(), module);
    if (it == modules_.end()) return;
    for (const auto& [key, binding] : module->bindings_) bindings_.erase(key);
    modules_.erase(it);
}

void Injector::removeModules(const std::vector<std::shared_ptr<InjectorModule>>& modules) {
    for (const auto& m : modules) removeModule(m);
}

bool Injector::containsModule(const std::shared_ptr<InjectorModule>& module) const {
    std::lock_guard lock(mutex_);
    return std::find(modules_.begin(), modules_.end(), module) != modules_.end();
}

} // namespace pf
