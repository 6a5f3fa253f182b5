#pragma once

#include "app/tutorials/signals/QVSignal.h"

// Base of the signals that accumulate what trigger events carry and strike when the accumulation
// crosses `changeThreshold`; resetter events throw the accumulation away. Nothing is saved.
// Subclasses give verifyParameters (the trigger classes they accept), recordValue and reset.
class QVSignalAbstractValueChange : public QVSignal {
    PF_CLASS(QVSignalAbstractValueChange, QVSignal)
public:
    PF_READONLY_PROPERTY(pf::Array, triggers, Triggers)
    PF_READONLY_PROPERTY(std::shared_ptr<pf::Predicate>, triggerPredicate, TriggerPredicate)
    PF_READONLY_PROPERTY(pf::Array, resetters, Resetters)
    PF_READONLY_PROPERTY(std::shared_ptr<pf::Predicate>, resetPredicate, ResetPredicate)
    PF_READONLY_PROPERTY(double, changeThreshold, ChangeThreshold, 0)

    // Checks the trigger classes (raising on a wrong one), then arms.
    void startObserving() override;
    // Registers both lists afresh and clears the accumulation.
    void restartObserving() override;
    virtual void verifyParameters();
    void trigger(const std::shared_ptr<pf::Object>& event);
    void reset(const std::shared_ptr<pf::Object>& event);
    virtual void recordValue(const pf::Object& event);
    virtual void reset();
    // Stops listening to both lists (the accumulation stays) and tells the delegate.
    void strike();

    // The class every trigger class must be or derive from.
    virtual const pf::Class& triggerBaseClass() const;
    pf::Status didLoad() override;

    static void describe(pf::ClassDescription<QVSignalAbstractValueChange>& d);
};
