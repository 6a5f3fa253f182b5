/*
 * Keeps registrations grouped by the exact class they were made for, and delivers a posted event
 * synchronously to every group whose class the event belongs to. The static calls forward to the
 * injector's shared bus and do nothing when none is available. Registering by name checks the
 * handler up front, then stores a closure that finds it again at delivery. Posting works from
 * copies, so handlers may change the registrations meanwhile. The lists are used without a lock,
 * so calls on one bus must not overlap across threads.
 */
#include "app/foundation/bus/QVEventBus.h"

#include <algorithm>
#include <utility>

#include "platform/runtime/Injector.h"

namespace {
// Per thread: a post delivers on the thread that makes it.
thread_local std::shared_ptr<pf::Object> qvEventBeingDelivered;
}  // namespace

void QVEventBus::describe(pf::ClassDescription<QVEventBus>&) {
    // Every injector hands out the one bus of the run.
    pf::Injector::registerClass<QVEventBus>(pf::InjectorScope::Singleton);
}

std::shared_ptr<QVEventBus> QVEventBus::instance() {
    auto injector = pf::Injector::defaultInjector();
    return injector ? injector->get<QVEventBus>() : nullptr;
}

void QVEventBus::observe(const pf::Class* eventClass, const std::shared_ptr<pf::Object>& target,
                         std::string_view selector) {
    if (auto bus = instance()) bus->observeClass(eventClass, target, selector);
}

void QVEventBus::removeObserver(const pf::Object* target, const pf::Class* eventClass) {
    if (auto bus = instance()) bus->removeObserverForClass(target, eventClass);
}

void QVEventBus::post(const std::shared_ptr<pf::Object>& event) {
    if (auto bus = instance()) bus->postEvent(event);
}

std::shared_ptr<pf::Object> QVEventBus::eventBeingDelivered() {
    return qvEventBeingDelivered;
}

void QVEventBus::checkClass(const pf::Class* eventClass) {
    MVParameterAssert(eventClass != nullptr, "Attempting to observe nil class. Use NSObject to observe all.");
}

void QVEventBus::verifySelector(std::string_view selector, const pf::Object* target) const {
    const std::string name(selector);
    // A null target ends at the same failed check as a missing handler. That check must come
    // before the arity check, which reads the handler.
    const pf::Handler* handler = target ? target->objectClass().handler(selector) : nullptr;
    MVParameterAssert(handler != nullptr, "Selector %s not availble on target", name.c_str());
    MVParameterAssert(handler->arity == 1, "Selector %s must accept a single object argument.", name.c_str());
}

void QVEventBus::observeClass(const pf::Class* eventClass, const std::shared_ptr<pf::Object>& target,
                              std::string_view selector) {
    checkClass(eventClass);
    verifySelector(selector, target.get());
    auto observer = std::make_shared<QVEventObserver>();
    observer->target = target;
    observer->targetAddress = target.get();
    observer->selector = std::string(selector);
    // The closure captures only a copy of the name and gets the target at each call, so a
    // registration never keeps its target alive.
    observer->call = [name = observer->selector](pf::Object& object, const std::shared_ptr<pf::Object>& event) {
        const pf::Handler* handler = object.objectClass().handler(name);
        if (!handler) return;
        // What a handler answers is not used; an event its argument cannot take is not delivered.
        auto result = handler->invoke(object, pf::Array{pf::Value(event)});
        if (!result)
            MVLogError("Event %s not delivered to %s: %s", event->className().c_str(), name.c_str(),
                       result.error().description().c_str());
    };
    addObserver(std::move(observer), *eventClass);
}

QVEventBus::Entry* QVEventBus::entryFor(const pf::Class& eventClass) {
    // Classes are compared by identity, so a derived class gets an entry of its own beside its
    // base's.
    for (auto& entry : observers_)
        if (entry->eventClass == &eventClass) return entry.get();
    return nullptr;
}

void QVEventBus::addObserver(std::shared_ptr<QVEventObserver> observer, const pf::Class& eventClass) {
    Entry* entry = entryFor(eventClass);
    if (!entry) {
        observers_.push_back(std::make_shared<Entry>(Entry{&eventClass, {}}));
        entry = observers_.back().get();
    }
    // Duplicates are not filtered: registering the same target and selector twice means two calls
    // for each matching event.
    entry->observers.push_back(std::move(observer));
}

void QVEventBus::postToObserver(const std::shared_ptr<pf::Object>& event, const QVEventObserver& observer) {
    // The locked pointer holds the target for the whole call, so a handler that drops the last
    // other reference does not destroy its own object midway.
    if (auto target = observer.target.lock()) observer.call(*target, event);
}

void QVEventBus::postEvent(const std::shared_ptr<pf::Object>& event) {
    MVParameterAssert(event != nullptr, "Attempting to post an invalid object: %s", "(null)");
    // Handlers may add entries and registrations while this runs: the entries present now are
    // visited, each through a snapshot of its live registrations. Entries are held by shared
    // pointers so that one outlives a reallocation of the list.
    const std::vector<std::shared_ptr<Entry>> entries = observers_;
    struct Delivering {
        std::shared_ptr<pf::Object> outer;
        // Restoring in a destructor also covers a handler that throws. If a handler of event A
        // posts B, the current event is B during the inner post and A again afterwards.
        ~Delivering() { qvEventBeingDelivered = std::move(outer); }
    } delivering{std::exchange(qvEventBeingDelivered, event)};
    for (const auto& entry : entries) {
        // A target registered for both a class and its base is called once for each. Entries run
        // in the order they were made, not from derived to base.
        if (!event->isKindOfClass(*entry->eventClass)) continue;
        std::vector<std::shared_ptr<QVEventObserver>> live, dead;
        for (const auto& observer : entry->observers) (observer->isAlive() ? live : dead).push_back(observer);
        // A registration removed by an earlier handler of this same entry is still called, because
        // the snapshot holds it. For entries not yet reached the removal takes effect, since their
        // snapshots are taken later.
        for (const auto& observer : live) postToObserver(event, *observer);
        // Registrations whose target went during the calls go at the next post.
        if (!dead.empty()) {
            auto& list = entry->observers;
            // Dead registrations are matched by pointer, not by position, because the handlers
            // just called may have added to or removed from this list.
            list.erase(
                std::remove_if(list.begin(), list.end(),
                               [&](const auto& o) { return std::find(dead.begin(), dead.end(), o) != dead.end(); }),
                list.end());
        }
    }
}

void QVEventBus::removeObserverForClass(const pf::Object* target, const pf::Class* eventClass) {
    for (auto& entry : observers_) {
        // Removal reaches downwards only: naming a base class also clears the target from derived
        // classes, while naming a derived class leaves its registration for the base in place.
        if (eventClass && !entry->eventClass->isSubclassOf(*eventClass)) continue;
        auto& list = entry->observers;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [target](const std::shared_ptr<QVEventObserver>& o) {
                                      return target ? o->targetAddress == target : !o->isAlive();
                                  }),
                   list.end());
    }
}

std::vector<QVEventObserver> QVEventBus::observersOfClass(const pf::Class& eventClass) const {
    std::vector<QVEventObserver> out;
    // Copies are returned, so a caller's list does not follow later changes to the bus.
    for (const auto& entry : observers_)
        if (entry->eventClass == &eventClass)
            for (const auto& o : entry->observers) out.push_back(*o);
    return out;
}

std::vector<const pf::Class*> QVEventBus::observedClasses() const {
    std::vector<const pf::Class*> out;
    // A class whose registrations have all been removed is still listed, because its entry stays.
    for (const auto& entry : observers_) out.push_back(entry->eventClass);
    return out;
}
