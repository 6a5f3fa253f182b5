#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "MVKit/MVAssert.h"
#include "app/foundation/bus/QVEventObserver.h"
#include "platform/runtime/ClassDescription.h"

// The application's in-process publish-and-subscribe channel. An event is any object; every
// observer registered for the event's class or for one of its bases is called at once, on the
// posting thread, before post returns. Observing pf::Object (the root class) means receiving every
// event. Observers are held weakly: a destroyed target is skipped and its registration dropped by
// the next post that reaches its class.
//
// The methods that receive events are named, as selectors are: either a handler declared in the
// target's class description (one object argument, found by name) or a member function given
// with its name, whose signature the compiler checks.
//
// Delivery goes over a snapshot of the observed classes and of each class's live registrations,
// so a handler may register and remove observers (for any class, new ones included) and post
// further events while a post is delivered.
class QVEventBus : public pf::Object {
    PF_CLASS(QVEventBus, pf::Object)
public:
    // The shared bus, as the default injector gives it.
    static std::shared_ptr<QVEventBus> instance();

    // The class-level operations forward to instance().
    static void observe(const pf::Class* eventClass, const std::shared_ptr<pf::Object>& target,
                        std::string_view selector);
    static void removeObserver(const pf::Object* target, const pf::Class* eventClass);
    static void post(const std::shared_ptr<pf::Object>& event);

    // Registers the handler named `selector` of the target's class. The handler must take one
    // argument; it receives the event object.
    void observeClass(const pf::Class* eventClass, const std::shared_ptr<pf::Object>& target,
                      std::string_view selector);
    // Registers a member function `void T::method(const std::shared_ptr<E>&)` (or taking E&), E
    // being an object class; `selector` names it in messages.
    template <class T, class M>
    void observeClass(const pf::Class* eventClass, const std::shared_ptr<T>& target, std::string_view selector,
                      M method);
    // Removes the target's registrations for the class and every class derived from it (every
    // class when none is given). A null target removes the registrations whose target has gone.
    void removeObserverForClass(const pf::Object* target, const pf::Class* eventClass);
    void postEvent(const std::shared_ptr<pf::Object>& event);
    // The event whose delivery runs now on the calling thread (the innermost while a handler
    // posts another); none between posts.
    static std::shared_ptr<pf::Object> eventBeingDelivered();

    // The registrations of a class, in order (dead ones included until a post drops them).
    std::vector<QVEventObserver> observersOfClass(const pf::Class& eventClass) const;
    // The classes that have an entry, in the order their entries were made.
    std::vector<const pf::Class*> observedClasses() const;

    static void describe(pf::ClassDescription<QVEventBus>& d);

private:
    struct Entry {
        const pf::Class* eventClass;
        std::vector<std::shared_ptr<QVEventObserver>> observers;
    };

    void verifySelector(std::string_view selector, const pf::Object* target) const;
    void addObserver(std::shared_ptr<QVEventObserver> observer, const pf::Class& eventClass);
    static void postToObserver(const std::shared_ptr<pf::Object>& event, const QVEventObserver& observer);
    static void checkClass(const pf::Class* eventClass);
    Entry* entryFor(const pf::Class& eventClass);

    // Entries are kept in the order they were made and never taken out (their lists may empty).
    std::vector<std::shared_ptr<Entry>> observers_;
};

namespace qv_detail {
template <class M>
struct EventMethodTraits {
    static constexpr bool isMethod = false;
};
template <class R, class C, class... A>
struct EventMethodTraits<R (C::*)(A...)> {
    static constexpr bool isMethod = true;
    using Return = R;
    using Class = C;
    static constexpr std::size_t arity = sizeof...(A);
    using Args = std::tuple<std::remove_cvref_t<A>...>;
};
template <class T>
struct EventArgument {
    static constexpr bool isObject = false;
};
template <class E>
requires std::is_base_of_v<pf::Object, E>
struct EventArgument<std::shared_ptr<E>> {
    static constexpr bool isObject = true;
    using Event = E;
    static std::shared_ptr<E> from(const std::shared_ptr<pf::Object>& event) {
        return std::static_pointer_cast<E>(event);
    }
};
template <class E>
requires std::is_base_of_v<pf::Object, E>
struct EventArgument<E> {
    static constexpr bool isObject = true;
    using Event = E;
    static E& from(const std::shared_ptr<pf::Object>& event) { return static_cast<E&>(*event); }
};
}  // namespace qv_detail

template <class T, class M>
void QVEventBus::observeClass(const pf::Class* eventClass, const std::shared_ptr<T>& target, std::string_view selector,
                              M method) {
    using Traits = qv_detail::EventMethodTraits<M>;
    static_assert(Traits::isMethod, "Selector must name a member function of the target");
    static_assert(Traits::arity == 1, "Selector must accept a single object argument.");
    using Argument = qv_detail::EventArgument<std::tuple_element_t<0, typename Traits::Args>>;
    static_assert(Argument::isObject, "Selector must have an object for first parameter.");
    static_assert(std::is_void_v<typename Traits::Return>, "Selector must return void");
    checkClass(eventClass);
    MVParameterAssert(target != nullptr, "Selector %s not availble on target", std::string(selector).c_str());
    auto observer = std::make_shared<QVEventObserver>();
    observer->target = std::static_pointer_cast<pf::Object>(target);
    observer->targetAddress = observer->target.lock().get();
    observer->selector = std::string(selector);
    observer->call = [method](pf::Object& object, const std::shared_ptr<pf::Object>& event) {
        using Event = typename Argument::Event;
        // An observer of a base class may receive events of classes it does not know; only those
        // of its argument's class reach a method that takes a narrower class.
        if constexpr (!std::is_same_v<Event, pf::Object>)
            if (!event->isKindOfClass(Event::staticClass())) return;
        (static_cast<typename Traits::Class&>(object).*method)(Argument::from(event));
    };
    addObserver(std::move(observer), *eventClass);
}
