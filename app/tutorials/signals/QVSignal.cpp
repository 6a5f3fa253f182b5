/*
 * Holds what the concrete signals share: choosing a class from JSON, reading lists of event
 * classes, testing events against predicates and reporting a strike. On reading, the transformer
 * turns class names into boxed classes; classesInList later unpacks them to register observers,
 * remove them and check triggers. A strike leaves through notifyDelegate to a weakly held
 * delegate. The base versions of startObserving and restartObserving raise, so a concrete signal
 * must override both.
 */
#include "app/tutorials/signals/QVSignal.h"

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/events/QVEventClasses.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/models/QVValueTransformers.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/tutorials/signals/QVSignalAggregator.h"
#include "app/tutorials/signals/QVSignalEvent.h"
#include "app/tutorials/signals/QVSignalGate.h"
#include "app/tutorials/signals/QVSignalTimeout.h"
#include "app/tutorials/signals/QVSignalValueChange.h"
#include "app/tutorials/signals/QVSignalValueDistance.h"
#include "app/tutorials/signals/QVSignalValueTranslation.h"

namespace {

// For two classes A and B the text is "{(A, B)}"; the separator precedes each name but the first.
std::string qvValidClassNames() {
    std::string names;
    for (const pf::Class* cls : QVSignal::validClasses()) names += (names.empty() ? "" : ", ") + cls->name();
    return "{(" + names + ")}";
}

pf::Result<const pf::Class*> qvSignalClassForJSON(const pf::Class& receiver, const pf::Dictionary& json) {
    const pf::Value& type = json.get(pf::Value("type"));
    // Without a type the class being read is kept, so a read that starts from a concrete class
    // needs no "type" key.
    if (type.isNil() || type.isNull()) return &receiver;
    const std::string* name = type.asString();
    // The name must match exactly and the class must derive from the receiver, so a read through a
    // subclass cannot yield an unrelated signal. A type that is not text leaves name null, matches
    // nothing and ends in the error below.
    for (const pf::Class* cls : QVSignal::validClasses())
        if (name && cls->name() == *name && cls->isSubclassOf(receiver)) return cls;
    return pf::Error(QVErrorDomain, QVErrorCodeInvalidType,
                     "Given type " + (name ? *name : type.description()) +
                         " is not one of the valid classes: " + qvValidClassNames());
}

}  // namespace

// A new concrete signal must be added here, or the class chooser rejects its name. The list is
// built on the first call, which avoids depending on the order in which static objects of
// different source files are initialised.
const std::vector<const pf::Class*>& QVSignal::validClasses() {
    static const std::vector<const pf::Class*> classes{
        &QVSignalAggregator::staticClass(),    &QVSignalEvent::staticClass(),
        &QVSignalGate::staticClass(),          &QVSignalTimeout::staticClass(),
        &QVSignalValueChange::staticClass(),   &QVSignalValueDistance::staticClass(),
        &QVSignalValueTranslation::staticClass(),
    };
    return classes;
}

// Never returns, which lets a function with a return type end in this call without a return
// statement, as QVSignalAbstractValueChange::triggerBaseClass does.
void QVSignal::raiseAbstract(const char* function) {
    MVRaiseAssertion("abstract", function, __FILE__, __LINE__,
                     MVStringWithFormat("%s is an abstract method and should be implemented in a subclass.", function));
}

void QVSignal::startObserving() { raiseAbstract("QVSignal::startObserving"); }

void QVSignal::restartObserving() { raiseAbstract("QVSignal::restartObserving"); }

// The lock keeps the delegate alive during the call. Callers make this their last step, because
// the delegate may restart or drop the signal before it returns.
void QVSignal::notifyDelegate() {
    if (auto delegate = delegate_.lock()) delegate->signalStruck(*this);
}

bool QVSignal::eventPasses(const std::shared_ptr<pf::Predicate>& predicate, const std::shared_ptr<pf::Object>& event) {
    if (!predicate) return true;
    auto passes = qv_safeEvaluateWithObject(*predicate, pf::Value(event));
    if (!passes) {
        MVLogError("Signal predicate '%s' cannot be evaluated on %s: %s", predicate->predicateFormat().c_str(),
                   event ? event->objectClass().name().c_str() : "(null)", passes.error().description().c_str());
        return false;
    }
    return *passes;
}

// Removal goes by class, not by selector: a class that serves two handlers loses both in one call.
// Code that registers again must therefore finish all its removals first.
void QVSignal::removeObservations(const pf::Array& classes) {
    auto bus = QVEventBus::instance();
    for (const pf::Class* cls : classesInList(classes)) bus->removeObserverForClass(this, cls);
}

std::vector<const pf::Class*> QVSignal::classesInList(const pf::Array& list) {
    std::vector<const pf::Class*> classes;
    classes.reserve(list.size());
    // Entries that hold no class are skipped, so the result can be shorter than the list and its
    // positions need not match.
    for (const pf::Value& value : list)
        if (auto reference = value.structValue<QVClassReference>(); reference && reference->cls)
            classes.push_back(reference->cls);
    return classes;
}

std::shared_ptr<const pf::ValueTransformer> QVSignal::eventClassListTransformer() {
    static const std::shared_ptr<const pf::ValueTransformer> transformer =
        pf::ValueTransformer::make([](const pf::Value& value) -> pf::Result<pf::Value> {
            const auto classOf = [](const pf::Value& name) -> pf::Result<pf::Value> {
                const std::string* text = name.asString();
                if (!text)
                    return pf::Error(QVErrorDomain, QVErrorCodeInvalidType,
                                     "An event class name must be text: " + name.description());
                auto cls = QVEventClasses::classNamed(*text);
                if (!cls) return cls.error();
                return pf::Value::fromStruct(QVClassReference{*cls});
            };
            pf::Array classes;
            // A single name becomes a list of one, so later code has only one form to handle.
            if (value.isString()) {
                auto cls = classOf(value);
                if (!cls) return cls.error();
                classes.push_back(std::move(*cls));
                return pf::Value(std::move(classes));
            }
            const pf::Array* names = value.asArray();
            if (!names)
                return pf::Error(QVErrorDomain, QVErrorCodeInvalidType,
                                 std::string("A class list must be an event class name or a list of them"));
            for (const pf::Value& name : *names) {
                auto cls = classOf(name);
                // One bad name fails the whole list; a signal is never left listening to just some
                // of its classes.
                if (!cls) return cls.error();
                classes.push_back(std::move(*cls));
            }
            return pf::Value(std::move(classes));
        });
    return transformer;
}

// Stops at the first class that does not fit and names it in the error. An empty list passes.
pf::Status qv_checkSignalTriggers(const pf::Array& triggers, const pf::Class& base) {
    for (const pf::Class* cls : QVSignal::classesInList(triggers))
        if (!cls->isSubclassOf(base))
            return pf::Error(QVErrorDomain, QVErrorCodeInvalidType,
                             "Trigger signals must be a subclass of " + base.name() + " (" + cls->name() + " is not)");
    return {};
}

void qv_verifySignalTriggers(const pf::Array& triggers, const pf::Class& base) {
    for (const pf::Class* cls : QVSignal::classesInList(triggers))
        MVParameterAssert(cls->isSubclassOf(base), "Trigger signals must be a subclass of %s", base.name().c_str());
}

void QVSignal::describe(pf::ClassDescription<QVSignal>& d) {
    d.jsonClassChooser(qvSignalClassForJSON);
}
