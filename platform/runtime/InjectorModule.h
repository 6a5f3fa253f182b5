#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

namespace pf {

class Injector;

// How long the injector keeps what a provider made.
enum class InjectorScope {
    Normal,          // a new object for every request
    Singleton,       // made on the first request, then the same object for the injector's life
    EagerSingleton,  // made when the module is added, then the same object
};

namespace detail {
// One binding of a type key, shared by the module that made it and the injector that holds it.
struct InjectorBinding {
    enum class Kind { Instance, Provider, Factory };
    Kind kind = Kind::Instance;
    InjectorScope scope = InjectorScope::Normal;
    std::shared_ptr<void> object;  // the instance, or what a singleton provider made
    bool made = false;
    std::function<Result<std::shared_ptr<void>>(Injector&, const Array&)> make;
};

template <class T, class R>
Result<std::shared_ptr<void>> eraseProduct(R&& product) {
    if constexpr (requires { product.ok(); }) {
        if (!product.ok()) return product.error();
        return std::shared_ptr<void>(std::shared_ptr<T>(std::move(product).value()));
    } else {
        return std::shared_ptr<void>(std::shared_ptr<T>(std::forward<R>(product)));
    }
}
} // namespace detail

// A set of bindings that an injector adopts as a whole. A module makes its bindings in configure(),
// which runs every time the module is added to an injector (so objects made there are new each
// time). The key of a binding is a C++ type: a class, or an abstract class standing for an
// interface.
class InjectorModule {
public:
    InjectorModule() = default;
    InjectorModule(const InjectorModule&) = delete;
    InjectorModule& operator=(const InjectorModule&) = delete;
    virtual ~InjectorModule() = default;

    virtual void configure() = 0;

protected:
    // The one object given here answers every request for T.
    template <class T, class U>
    void bind(std::shared_ptr<U> instance) {
        static_assert(std::is_convertible_v<U*, T*>, "the instance must be a T");
        auto b = std::make_shared<detail::InjectorBinding>();
        b->kind = detail::InjectorBinding::Kind::Instance;
        b->object = std::shared_ptr<void>(std::shared_ptr<T>(std::move(instance)));
        b->made = true;
        add(typeid(T), std::move(b));
    }
    // The block (taking the injector) answers requests for T, run anew for each request or kept
    // as the scope says. It may return a pointer or a Result of one.
    template <class T, class F>
    void bindBlock(F block, InjectorScope scope = InjectorScope::Normal) {
        auto b = std::make_shared<detail::InjectorBinding>();
        b->kind = detail::InjectorBinding::Kind::Provider;
        b->scope = scope;
        b->make = [block = std::move(block)](Injector& injector, const Array&) {
            return detail::eraseProduct<T>(block(injector));
        };
        add(typeid(T), std::move(b));
    }
    // The factory (taking the injector and the request's arguments) answers requests for T made
    // with arguments; a request without arguments passes an empty list.
    template <class T, class F>
    void bindFactory(F factory) {
        auto b = std::make_shared<detail::InjectorBinding>();
        b->kind = detail::InjectorBinding::Kind::Factory;
        b->make = [factory = std::move(factory)](Injector& injector, const Array& arguments) {
            return detail::eraseProduct<T>(factory(injector, arguments));
        };
        add(typeid(T), std::move(b));
    }

private:
    friend class Injector;
    void add(std::type_index key, std::shared_ptr<detail::InjectorBinding> binding);

    std::vector<std::pair<std::type_index, std::shared_ptr<detail::InjectorBinding>>> bindings_;
};

} // namespace pf
