#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/runtime/Boxing.h"
#include "platform/runtime/Class.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/RuntimeError.h"

// Declaring a class to the runtime
// ---------------------------------
// Put PF_CLASS(Name, Base) first in the class body. Keyed members are then declared one line each
// in the class body (PF_PROPERTY and PF_READONLY_PROPERTY here, PF_BOUNDED_PROPERTY in
// BoundedProperty.h); these are the object's fields (see Model.h). Everything else (properties
// over hand-written accessors, derived keys, handlers, injected requirements, initialisers, the
// JSON mapping of models) goes in an optional
//     static void describe(pf::ClassDescription<Name>& d) { ... }
// The description is built on the first call of Name::staticClass(), which also registers the
// class by name.
//
//     class Brush : public pf::Object {
//         PF_CLASS(Brush, pf::Object)
//     public:
//         PF_PROPERTY(std::string, name, Name)
//         double area() const;
//         static void describe(pf::ClassDescription<Brush>& d) {
//             d.property("area", &Brush::area).dependentKey("area", {"size"});
//         }
//     };

namespace pf {

template <class T>
class ClassDescription;

namespace detail {

// A per-class count of the members declared so far: each member macro declares one more overload
// of pfMemberCount, and overload resolution on MemberRank (each rank derives from the one below)
// finds the highest one declared before it.
template <int N>
struct MemberRank : MemberRank<N - 1> {};
template <>
struct MemberRank<0> {};
template <int N>
struct MemberCount {
    static constexpr int value = N;
};
template <class T, int N>
struct MemberSlot {};
inline constexpr int MaxMembers = 256;

struct ClassAccess {
    template <class T>
    static void describe(ClassDescription<T>& d) {
        constexpr int count = decltype(T::pfMemberCount(MemberRank<MaxMembers>{}))::value;
        if constexpr (count > 0) {
            [&]<int... I>(std::integer_sequence<int, I...>) {
                (T::pfDescribeMember(d, MemberSlot<T, I>{}), ...);
            }(std::make_integer_sequence<int, count>{});
        }
        if constexpr (requires { T::describe(d); }) T::describe(d);
    }
};

// Parameter and return types of functions, member functions and (non-generic) callables.
template <class F>
struct FunctionTraits : FunctionTraits<decltype(&std::remove_cvref_t<F>::operator())> {};
template <class R, class... A>
struct FunctionTraits<R (*)(A...)> {
    using Return = R;
    using Args = std::tuple<A...>;
};
template <class R, class... A>
struct FunctionTraits<R (*)(A...) noexcept> : FunctionTraits<R (*)(A...)> {};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...)> : FunctionTraits<R (*)(A...)> {};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) const> : FunctionTraits<R (*)(A...)> {};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) noexcept> : FunctionTraits<R (*)(A...)> {};
template <class R, class C, class... A>
struct FunctionTraits<R (C::*)(A...) const noexcept> : FunctionTraits<R (*)(A...)> {};

template <class Tuple>
struct TupleTail;
template <class H, class... T>
struct TupleTail<std::tuple<H, T...>> {
    using type = std::tuple<T...>;
};

// A short rendering of a value for error messages (values may come from files of any size).
std::string briefDescription(const Value& value);

template <class R>
struct IsResult : std::false_type {};
template <class V, class E>
struct IsResult<Result<V, E>> : std::true_type {};

// Calls `call` and boxes what it returns (nothing gives nil; a Result passes its error on).
template <class Call>
Result<Value> callAndBox(Call&& call) {
    using R = std::remove_cvref_t<std::invoke_result_t<Call>>;
    if constexpr (std::is_void_v<R>) {
        call();
        return Value();
    } else if constexpr (IsResult<R>::value) {
        auto r = call();
        if (!r) return r.error();
        if constexpr (std::is_same_v<R, Status>)
            return Value();
        else
            return Boxing<std::remove_cvref_t<decltype(r.value())>>::box(r.value());
    } else {
        return Boxing<R>::box(call());
    }
}

// Unboxes `arguments` as the parameter types of Args and hands them to `call`.
// GCC 12 takes the moved-from optionals of shared pointers for uninitialised when it inlines
// their destructors into an initializer's call (every one is engaged by then).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
template <class Args, class Call>
Result<Value> callWithValues(const Array& arguments, const std::string& what, Call&& call) {
    constexpr std::size_t arity = std::tuple_size_v<Args>;
    if (arguments.size() != arity)
        return runtimeError(RuntimeErrorCode::InvalidArguments, what + " takes " + std::to_string(arity) +
                                                                    " arguments, not " + std::to_string(arguments.size()));
    return [&]<std::size_t... I>(std::index_sequence<I...>)->Result<Value> {
        std::tuple<std::optional<std::remove_cvref_t<std::tuple_element_t<I, Args>>>...> unboxed{
            Boxing<std::remove_cvref_t<std::tuple_element_t<I, Args>>>::unbox(arguments[I])...};
        std::size_t bad = arity;
        ((bad == arity && !std::get<I>(unboxed) ? (bad = I, 0) : 0), ...);
        if (bad != arity)
            return runtimeError(RuntimeErrorCode::InvalidValue, "Argument " + std::to_string(bad + 1) + " of " + what +
                                                                    " does not fit: " + briefDescription(arguments[bad]));
        return callAndBox([&]() -> decltype(auto) { return call(std::move(*std::get<I>(unboxed))...); });
    }(std::make_index_sequence<arity>{});
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

Error valueMismatch(const Object& object, std::string_view key, const Value& value);

// A pointer to a member function or data member, kept as plain bytes. Properties over members then
// share one callable type: per member type there is only a small function that reads the pointer
// back, instead of a callable object (and its type-erasure code) per property.
struct MemberBytes {
    unsigned char bytes[2 * sizeof(void*)];
};
template <class M>
MemberBytes packMember(M member) {
    static_assert(std::is_member_pointer_v<M> && std::is_trivially_copyable_v<M> && sizeof(M) <= sizeof(MemberBytes));
    MemberBytes packed{};
    std::memcpy(packed.bytes, &member, sizeof(M));
    return packed;
}
template <class M>
M unpackMember(const MemberBytes& packed) {
    M member;
    std::memcpy(&member, packed.bytes, sizeof(M));
    return member;
}

using MemberGetter = Value (*)(const MemberBytes& member, const Object& object);
using MemberSetter = Status (*)(const MemberBytes& member, const std::string& key, Object& object, const Value& value);
using ValueCheck = Status (*)(const std::string& key, const Object& object, const Value& value);

// The accessors of a Property over members (defined out of line, so that their callable types are
// made once for the whole program).
std::function<Value(const Object&)> memberGetter(MemberGetter get, MemberBytes member);
std::function<Status(Object&, const Value&)> memberSetter(MemberSetter set, MemberBytes member, std::string key);
std::function<Status(const Object&, const Value&)> valueCheck(ValueCheck check, std::string key);

// Whether `value` unboxes as V (what a property's validate checks before its own range, if any).
template <class V>
Status checkValue(const std::string& key, const Object& object, const Value& value) {
    if (!Boxing<V>::unbox(value)) return valueMismatch(object, key, value);
    return {};
}

template <class T>
std::shared_ptr<Object> makeDefaultObject() {
    return std::make_shared<T>();
}

} // namespace detail

// The builder handed to a class's member declarations and its describe().
template <class T>
class ClassDescription {
public:
    explicit ClassDescription(Class& cls) : cls_(cls) {}

    // A read-only property. The getter is a const member function, a data member or a callable
    // taking const T&; its type must be Boxable.
    template <class G>
    ClassDescription& property(std::string name, G getter) {
        cls_.addProperty(makeProperty<G, std::nullptr_t>(std::move(name), std::move(getter), nullptr));
        return *this;
    }
    // A read-write property. The setter is a member function or a callable taking (T&, value), or
    // a data member; it takes the getter's type. Setting by name is a notifying change of the key.
    template <class G, class S>
    ClassDescription& property(std::string name, G getter, S setter) {
        cls_.addProperty(makeProperty(std::move(name), std::move(getter), std::move(setter)));
        return *this;
    }
    // Marks `name` with `kind` in the class's own marks (Class::ownMarks), after those declared
    // before it.
    ClassDescription& mark(std::string kind, std::string name) {
        cls_.addMark(std::move(kind), std::move(name));
        return *this;
    }
    // A read-write field: a property whose value belongs to the object's own state (what models
    // compare, copy, archive and map to JSON). The member macros declare their properties this way.
    template <class G, class S>
    ClassDescription& field(std::string name, G getter, S setter) {
        Property p = makeProperty(std::move(name), std::move(getter), std::move(setter));
        p.store = p.set;
        cls_.addProperty(std::move(p));
        return *this;
    }
    // A read-only field: no setter by name, but models built from a dictionary, JSON or an archive
    // put their value in with `store`, a member function or a callable taking (T&, value), or a
    // data member.
    template <class G, class S>
    ClassDescription& readOnlyField(std::string name, G getter, S store) {
        Property p = makeProperty<G, std::nullptr_t>(name, std::move(getter), nullptr);
        p.store = makeSetter<std::remove_cvref_t<std::invoke_result_t<G, const T&>>>(std::move(name), std::move(store));
        cls_.addProperty(std::move(p));
        return *this;
    }

    // JSON mapping of a model class (see JsonModelAdapter). A property is written under its own
    // name unless given another key here; an empty key leaves it out of JSON.
    ClassDescription& jsonKey(std::string_view property, std::string key) {
        cls_.mutableJsonMapping().keys.set(property, std::move(key));
        return *this;
    }
    ClassDescription& jsonExcluded(std::string_view property) { return jsonKey(property, {}); }
    // The transformer of a property's JSON values, by its name in ValueTransformerRegistry or given.
    ClassDescription& jsonTransformer(std::string_view property, std::string registeredName) {
        cls_.mutableJsonMapping().transformers.set(property, {std::move(registeredName), nullptr});
        return *this;
    }
    ClassDescription& jsonTransformer(std::string_view property, std::shared_ptr<const ValueTransformer> transformer) {
        cls_.mutableJsonMapping().transformers.set(property, {{}, std::move(transformer)});
        return *this;
    }
    // How a JSON dictionary read as this class (or a base that leaves the choice to it) picks the
    // class it becomes.
    ClassDescription& jsonClassChooser(JsonMapping::ClassChooser choose) {
        cls_.mutableJsonMapping().classChooser = std::move(choose);
        return *this;
    }
    // Polymorphic JSON: the key "type" names the class, which must be registered and be the class
    // asked for or derive from it; without "type" the class asked for is read (or, when
    // `required`, the dictionary is refused). The class name is written under "type".
    ClassDescription& jsonClassByTypeKey(bool required = false) {
        auto& mapping = cls_.mutableJsonMapping();
        mapping.classChooser = JsonMapping::chooseByTypeKey(required);
        mapping.writesTypeKey = true;
        return *this;
    }

    // A check (const T&, const V&) -> Status that setting `name` by name must pass, on top of the
    // type check.
    template <class V, class F>
    ClassDescription& validator(const std::string& name, F check) {
        cls_.setValidator(name, [check = std::move(check), name](const Object& o, const Value& v) -> Status {
            auto t = Boxing<V>::unbox(v);
            if (!t) return detail::valueMismatch(o, name, v);
            return check(static_cast<const T&>(o), *t);
        });
        return *this;
    }
    // `key` derives from `dependencies`: its observers are told whenever one of them changes.
    ClassDescription& dependentKey(std::string key, std::initializer_list<std::string_view> dependencies) {
        cls_.addDependentKey(std::move(key), std::vector<std::string>(dependencies.begin(), dependencies.end()));
        return *this;
    }
    // A handler reachable by name: a member function of T, or a callable taking (T&, arguments...).
    template <class F>
    ClassDescription& handler(std::string name, F function) {
        Handler h;
        h.name = name;
        if constexpr (std::is_member_function_pointer_v<F>) {
            using Args = typename detail::FunctionTraits<F>::Args;
            h.arity = std::tuple_size_v<Args>;
            h.invoke = [function, name](Object& o, const Array& arguments) {
                return detail::callWithValues<Args>(arguments, "handler " + name, [&](auto&&... a) -> decltype(auto) {
                    return std::invoke(function, static_cast<T&>(o), std::forward<decltype(a)>(a)...);
                });
            };
        } else {
            using Args = typename detail::TupleTail<typename detail::FunctionTraits<F>::Args>::type;
            h.arity = std::tuple_size_v<Args>;
            h.invoke = [function, name](Object& o, const Array& arguments) {
                return detail::callWithValues<Args>(arguments, "handler " + name, [&](auto&&... a) -> decltype(auto) {
                    return function(static_cast<T&>(o), std::forward<decltype(a)>(a)...);
                });
            };
        }
        cls_.addHandler(std::move(h));
        return *this;
    }
    // An injected requirement: a std::shared_ptr<U> data member, or a setter taking one, filled by
    // a request for U.
    template <class M>
    ClassDescription& inject(std::string name, M member) {
        Requirement r;
        r.name = std::move(name);
        if constexpr (std::is_member_object_pointer_v<M>) {
            using P = std::remove_cvref_t<decltype(std::declval<T&>().*member)>;
            r.fill = [member](Object& o, Injector& injector) {
                static_cast<T&>(o).*member = injector.get<typename P::element_type>();
            };
        } else {
            using P = std::remove_cvref_t<std::tuple_element_t<0, typename detail::FunctionTraits<M>::Args>>;
            r.fill = [member](Object& o, Injector& injector) {
                std::invoke(member, static_cast<T&>(o), injector.get<typename P::element_type>());
            };
        }
        cls_.addRequirement(std::move(r));
        return *this;
    }
    // How the class is made by name when it has no public plain initialiser.
    template <class F>
    ClassDescription& factory(F make) {
        cls_.setFactory([make = std::move(make)]() -> std::shared_ptr<Object> { return make(); });
        return *this;
    }
    // The initialiser the injector uses for requests with arguments: a callable taking the
    // arguments (all of them, none defaulted) and returning std::shared_ptr<T> or a Result of one.
    template <class F>
    ClassDescription& initializer(F make) {
        using Args = typename detail::FunctionTraits<F>::Args;
        cls_.setInitializer(std::tuple_size_v<Args>,
                            [make = std::move(make)](const Array& arguments) -> Result<std::shared_ptr<Object>> {
                                std::shared_ptr<Object> made;
                                auto status = detail::callWithValues<Args>(
                                    arguments, "the initializer of " + T::staticClass().name(),
                                    [&](auto&&... a) -> Status {
                                        auto r = make(std::forward<decltype(a)>(a)...);
                                        if constexpr (detail::IsResult<decltype(r)>::value) {
                                            if (!r) return r.error();
                                            made = std::move(r).value();
                                        } else {
                                            made = std::move(r);
                                        }
                                        return {};
                                    });
                                if (!status) return status.error();
                                return made;
                            });
        return *this;
    }

private:
    // Unboxes the value for a property of type V and hands it to `setter` as a notifying change.
    template <class V, class S>
    static std::function<Status(Object&, const Value&)> makeSetter(std::string name, S setter) {
        if constexpr (std::is_member_pointer_v<S>) {
            return detail::memberSetter(&setMember<V, S>, detail::packMember(setter), std::move(name));
        } else {
            return [setter, name](Object& o, const Value& v) -> Status {
                auto t = Boxing<V>::unbox(v);
                if (!t) return detail::valueMismatch(o, name, v);
                T& self = static_cast<T&>(o);
                self.changeValue(name, [&] { std::invoke(setter, self, std::move(*t)); });
                return {};
            };
        }
    }

    template <class G, class S>
    static Property makeProperty(std::string name, G getter, S setter) {
        using V = std::remove_cvref_t<std::invoke_result_t<G, const T&>>;
        static_assert(Boxable<V>, "a keyed property's type must be Boxable");
        Property p;
        p.name = name;
        p.type = PropertyTypeOf<V>::value();
        if constexpr (std::is_member_pointer_v<G>)
            p.get = detail::memberGetter(&getMember<G, V>, detail::packMember(getter));
        else
            p.get = [getter](const Object& o) { return Boxing<V>::box(std::invoke(getter, static_cast<const T&>(o))); };
        if constexpr (!std::is_same_v<S, std::nullptr_t>) {
            p.set = makeSetter<V>(name, std::move(setter));
            p.validate = detail::valueCheck(&detail::checkValue<V>, std::move(name));
        }
        return p;
    }

    template <class G, class V>
    static Value getMember(const detail::MemberBytes& member, const Object& o) {
        return Boxing<V>::box(std::invoke(detail::unpackMember<G>(member), static_cast<const T&>(o)));
    }

    template <class V, class S>
    static Status setMember(const detail::MemberBytes& member, const std::string& name, Object& o, const Value& v) {
        auto t = Boxing<V>::unbox(v);
        if (!t) return detail::valueMismatch(o, name, v);
        T& self = static_cast<T&>(o);
        const S setter = detail::unpackMember<S>(member);
        self.changeValue(name, [&] {
            if constexpr (std::is_member_object_pointer_v<S>)
                self.*setter = std::move(*t);
            else
                std::invoke(setter, self, std::move(*t));
        });
        return {};
    }

    Class& cls_;
};

template <class T>
const Class& Class::define(const char* name) {
    static_assert(std::is_same_v<typename T::pfSelf, T>, "PF_CLASS must name the class it is in");
    static_assert(std::is_base_of_v<typename T::pfSuper, T>, "PF_CLASS must name a base of the class");
    auto cls = std::make_unique<Class>(name, &T::pfSuper::staticClass());
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
        cls->setFactory(&detail::makeDefaultObject<T>);
    ClassDescription<T> d(*cls);
    detail::ClassAccess::describe<T>(d);
    cls->finish();
    ClassRegistry::add(*cls);
    // Kept for the rest of the process: the registry and every object of the class refer to it.
    return *cls.release();
}

} // namespace pf

// Names the class to the runtime; first in the class body. Leaves the access private.
#define PF_CLASS(Self_, Base_)                                                                                  \
public:                                                                                                         \
    using pfSelf = Self_;                                                                                       \
    using pfSuper = Base_;                                                                                      \
    static const ::pf::Class& staticClass() {                                                                   \
        static const ::pf::Class& cls = ::pf::Class::define<Self_>(#Self_);                                     \
        return cls;                                                                                             \
    }                                                                                                           \
    const ::pf::Class& objectClass() const override { return staticClass(); }                                   \
                                                                                                                \
private:                                                                                                        \
    friend struct ::pf::detail::ClassAccess;                                                                    \
    static ::pf::detail::MemberCount<0> pfMemberCount(::pf::detail::MemberRank<0>);

// The registration of one member declared in the class body; the body that follows receives the
// class's description as `d`.
#define PF_DETAIL_MEMBER(id)                                                                                    \
    static constexpr int pfSlot_##id =                                                                          \
        decltype(pfMemberCount(::pf::detail::MemberRank<::pf::detail::MaxMembers>{}))::value;                   \
    static ::pf::detail::MemberCount<pfSlot_##id + 1> pfMemberCount(::pf::detail::MemberRank<pfSlot_##id + 1>); \
    static void pfDescribeMember(::pf::ClassDescription<pfSelf>& d, ::pf::detail::MemberSlot<pfSelf, pfSlot_##id>)

// A stored keyed property: `name()`, `setName(value)` (a notifying change), registered under
// "name". An optional last argument initialises the field. Leaves the access public.
#define PF_PROPERTY(Type, name, Name, ...)                                                                      \
public:                                                                                                         \
    const Type& name() const { return pfField_##name; }                                                         \
    void set##Name(Type value) {                                                                                \
        changeValue(#name, [&] { pfField_##name = std::move(value); });                                         \
    }                                                                                                           \
                                                                                                                \
private:                                                                                                        \
    Type pfField_##name{__VA_ARGS__};                                                                           \
    PF_DETAIL_MEMBER(name) { d.field(#name, &pfSelf::name, &pfSelf::set##Name); }                               \
                                                                                                                \
public:

// A stored keyed property that is read-only by name: `name()` is public, `setName(value)` (a
// notifying change) is for the class and its subclasses. Models built from a dictionary, JSON or
// an archive still receive its value. An optional last argument initialises the field. Leaves the
// access public.
#define PF_READONLY_PROPERTY(Type, name, Name, ...)                                                             \
public:                                                                                                         \
    const Type& name() const { return pfField_##name; }                                                         \
                                                                                                                \
protected:                                                                                                      \
    void set##Name(Type value) {                                                                                \
        changeValue(#name, [&] { pfField_##name = std::move(value); });                                         \
    }                                                                                                           \
                                                                                                                \
private:                                                                                                        \
    Type pfField_##name{__VA_ARGS__};                                                                           \
    PF_DETAIL_MEMBER(name) { d.readOnlyField(#name, &pfSelf::name, &pfSelf::pfField_##name); }                  \
                                                                                                                \
public:
