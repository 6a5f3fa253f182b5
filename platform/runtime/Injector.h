#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/runtime/Boxing.h"
#include "platform/runtime/Class.h"
#include "platform/runtime/InjectorModule.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/RuntimeError.h"

namespace pf {

// The dependency-injection container. A request for a type is answered, in this order, by
// 1. the binding in force for it (the last module added that bound it);
// 2. a class that registered itself with registerClass (one object per injector for the singleton
//    scope, made with the plain initialiser on the first request);
// 3. for a concrete class with a plain initialiser, a new object each time;
// otherwise (an interface nobody bound) by nothing. Objects the injector makes itself receive
// their declared dependencies (Class::requirements). Requests are serialised on the injector.
//
// Modules are added and removed while the injector is in use. Removing a module deletes every key
// it bound, whoever's binding is in force under that key by then; an earlier binding of the same
// key from another module does not come back.
class Injector {
public:
    Injector() = default;
    explicit Injector(const std::vector<std::shared_ptr<InjectorModule>>& modules) { addModules(modules); }
    Injector(const Injector&) = delete;
    Injector& operator=(const Injector&) = delete;

    // The process's injector (an empty one until the application installs its own).
    static std::shared_ptr<Injector> defaultInjector();
    static void setDefaultInjector(std::shared_ptr<Injector> injector);

    // A class registers itself, for example from its description, so that every injector hands
    // out one shared object of it (InjectorScope::Singleton) unless a module binds the class.
    template <class T>
    static void registerClass(InjectorScope scope) {
        static_assert(std::is_default_constructible_v<T> && !std::is_abstract_v<T>,
                      "a registered class is made with its plain initialiser");
        registerMaker(typeid(T), scope, [](Injector& injector) -> std::shared_ptr<void> {
            auto object = std::make_shared<T>();
            if constexpr (std::is_base_of_v<Object, T>) injector.injectDependencies(*object);
            return object;
        });
    }

    template <class T>
    std::shared_ptr<T> get() {
        initializeClass<T>();
        std::lock_guard lock(mutex_);
        if (auto bound = findBinding(typeid(T))) {
            auto made = resolve(*bound, {});
            return made ? std::static_pointer_cast<T>(*made) : nullptr;
        }
        if (auto registered = makeRegistered(typeid(T))) return std::static_pointer_cast<T>(registered);
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
            auto object = std::make_shared<T>();
            if constexpr (std::is_base_of_v<Object, T>) injectDependencies(*object);
            return object;
        } else {
            return nullptr;
        }
    }

    // A request with arguments: answered by a factory binding, or by the initialiser the class
    // declares for the container (ClassDescription::initializer).
    template <class T, class... A>
    Result<std::shared_ptr<T>> getWithArguments(A&&... arguments) {
        return getWithArgumentList<T>(Array{toValue(std::forward<A>(arguments))...});
    }
    template <class T>
    Result<std::shared_ptr<T>> getWithArgumentList(const Array& arguments) {
        initializeClass<T>();
        std::lock_guard lock(mutex_);
        if (auto bound = findBinding(typeid(T))) {
            if (bound->kind != detail::InjectorBinding::Kind::Factory)
                return runtimeError(RuntimeErrorCode::InvalidArguments,
                                    std::string("The binding of ") + typeid(T).name() + " takes no arguments");
            auto made = resolve(*bound, arguments);
            if (!made) return made.error();
            return std::static_pointer_cast<T>(*made);
        }
        if constexpr (hasOwnClass<T>()) {
            auto made = T::staticClass().makeWithArguments(arguments);
            if (!made) return made.error();
            if (*made) injectDependencies(**made);
            return std::static_pointer_cast<T>(*made);
        } else {
            return runtimeError(RuntimeErrorCode::NoInitializer,
                                std::string("Nothing makes ") + typeid(T).name() + " from arguments");
        }
    }

    // Fills the object's declared requirements with requests for their types.
    void injectDependencies(Object& object);

    // Configures the module and merges its bindings over those in force (same key: the new one
    // wins). Adding a module that is already in the injector configures it again.
    void addModule(const std::shared_ptr<InjectorModule>& module);
    void addModules(const std::vector<std::shared_ptr<InjectorModule>>& modules);
    // Deletes the module's keys and drops it; a module that is not in the injector changes nothing.
    void removeModule(const std::shared_ptr<InjectorModule>& module);
    void removeModules(const std::vector<std::shared_ptr<InjectorModule>>& modules);
    bool containsModule(const std::shared_ptr<InjectorModule>& module) const;

private:
    template <class T>
    static constexpr bool hasOwnClass() {
        if constexpr (requires { typename T::pfSelf; })
            return std::is_same_v<typename T::pfSelf, T>;
        else
            return false;
    }
    // Running the class's description first lets a class register itself "when it is first
    // used", as it would from a class initialiser.
    template <class T>
    static void initializeClass() {
        if constexpr (hasOwnClass<T>()) T::staticClass();
    }
    template <class A>
    static Value toValue(A&& a) {
        using D = std::remove_cvref_t<A>;
        if constexpr (Boxable<D>)
            return Boxing<D>::box(a);
        else
            return Value(std::forward<A>(a));
    }

    using Maker = std::function<std::shared_ptr<void>(Injector&)>;
    static void registerMaker(std::type_index key, InjectorScope scope, Maker maker);

    detail::InjectorBinding* findBinding(std::type_index key);
    Result<std::shared_ptr<void>> resolve(detail::InjectorBinding& binding, const Array& arguments);
    std::shared_ptr<void> makeRegistered(std::type_index key);

    mutable std::recursive_mutex mutex_;
    std::vector<std::shared_ptr<InjectorModule>> modules_;
    std::unordered_map<std::type_index, std::shared_ptr<detail::InjectorBinding>> bindings_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> registeredSingletons_;
};

} // namespace pf
