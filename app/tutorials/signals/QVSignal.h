#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/runtime/Model.h"
#include "platform/runtime/Predicate.h"
#include "platform/runtime/ValueTransformer.h"

class QVSignal;

// What a signal tells its owner: it has struck. Called synchronously, from inside the bus
// delivery or the countdown expiry that completed the signal's condition; the delegate may start,
// restart or drop signals meanwhile, the one that struck included.
class QVSignalDelegate {
public:
    virtual ~QVSignalDelegate() = default;
    virtual void signalStruck(QVSignal& signal) = 0;
};

// A small watcher configured in JSON: it observes the event bus (or its child signals) and strikes
// to its delegate when its condition is met. The JSON key "type" names one of the seven concrete
// classes; every other key is a property of that class. Class lists name bus event classes only
// (QVEventClasses), and predicates compile when the model is read, so a bad configuration fails
// the read and never reaches a screen.
//
// Owner's order: build, set the delegate, optionally loadStateFrom, startObserving; after a
// strike, restartObserving to arm again; saveState whenever the owner persists. Main thread only.
class QVSignal : public pf::Model {
    PF_CLASS(QVSignal, pf::Model)
public:
    // The names "type" may hold.
    static const std::vector<const pf::Class*>& validClasses();

    virtual void startObserving();
    virtual void restartObserving();
    // Progress that carries over screens and runs: numbers, booleans and nested dictionaries.
    virtual void loadStateFrom(const std::optional<pf::Dictionary>& state) { (void)state; }
    virtual std::optional<pf::Dictionary> saveState() const { return std::nullopt; }

    std::shared_ptr<QVSignalDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QVSignalDelegate> delegate) { delegate_ = std::move(delegate); }

    // JSON for class lists: one event class name or a list of them, to a list of boxed classes.
    static std::shared_ptr<const pf::ValueTransformer> eventClassListTransformer();
    static std::vector<const pf::Class*> classesInList(const pf::Array& list);

    static void describe(pf::ClassDescription<QVSignal>& d);

protected:
    // Tells the delegate, if there is one.
    void notifyDelegate();
    // Whether the event passes an optional event predicate: a property the event lacks counts as
    // false; any other evaluation failure is logged and counts as false.
    static bool eventPasses(const std::shared_ptr<pf::Predicate>& predicate, const std::shared_ptr<pf::Object>& event);
    // Removes every registration of this signal for the listed classes (and their subclasses).
    void removeObservations(const pf::Array& classes);
    template <class T, class M>
    void observeClasses(const pf::Array& classes, std::string_view selector, M method);
    [[noreturn]] static void raiseAbstract(const char* function);

private:
    std::weak_ptr<QVSignalDelegate> delegate_;
};

// Raises the parameter assertion when a class list holds a class that is not `base` or derived
// from it.
void qv_verifySignalTriggers(const pf::Array& triggers, const pf::Class& base);
// The same check as an error, for models being read.
pf::Status qv_checkSignalTriggers(const pf::Array& triggers, const pf::Class& base);

#include "app/foundation/bus/QVEventBus.h"

template <class T, class M>
void QVSignal::observeClasses(const pf::Array& classes, std::string_view selector, M method) {
    auto self = std::static_pointer_cast<T>(shared_from_this());
    auto bus = QVEventBus::instance();
    for (const pf::Class* cls : classesInList(classes)) bus->observeClass(cls, self, selector, method);
}
