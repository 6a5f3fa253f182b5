#pragma once

#include <memory>

#include "app/feature/screen/objects/QVObjectSnapping.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Point.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

// The snap modules pull a value a gesture produces (a point boxed as a pf::Point struct, a number
// or an angle in radians as a double) towards a target, with hysteresis: a value snaps when it
// enters a small zone slowly enough, rests on the target while the further motion accumulates,
// and is let go once that accumulated value reaches a wider release zone. Main thread only.

class QVSnapping {
public:
    virtual ~QVSnapping() = default;
    virtual pf::Value valueForValue(const pf::Value& value) = 0;
};

class QVSnapModule : public QVSnapModuleDelegateProvider, public QVSnapping {
public:
    // Forgets the history; a module that was snapped reports the release.
    virtual void resetState() = 0;
    // The compound that holds the module (held weakly), none outside a compound.
    virtual std::shared_ptr<QVSnapModule> ancestor() const = 0;
    virtual void setAncestor(const std::shared_ptr<QVSnapModule>& ancestor) = 0;
};

// The geometry of one target, as the base module's state machine asks for it.
class QVSnapModuleInformationProvider {
public:
    virtual ~QVSnapModuleInformationProvider() = default;
    virtual bool snapZoneContainsValue(const pf::Value& value) const = 0;
    virtual bool releaseZoneContainsValue(const pf::Value& value) const = 0;
    virtual pf::Value snapValueForValue(const pf::Value& value) const = 0;
    virtual pf::Value accumulatedValueDuringSnappingForPreviousValue(const pf::Value& previousValue,
                                                                     const pf::Value& currentValue) const = 0;
    virtual bool shouldSnapValue(const pf::Value& value, const pf::Value& previousValue) const = 0;
};

// What every module class shares: it is an object, and it holds its delegate and its ancestor
// weakly, so that no module owns what listens to it or contains it.
class QVSnapModuleObject : public pf::Object, public QVSnapModule {
    PF_CLASS(QVSnapModuleObject, pf::Object)
public:
    std::shared_ptr<QVSnapModuleDelegate> delegate() const override { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVSnapModuleDelegate>& delegate) override { delegate_ = delegate; }
    std::shared_ptr<QVSnapModule> ancestor() const override { return ancestor_.lock(); }
    void setAncestor(const std::shared_ptr<QVSnapModule>& ancestor) override { ancestor_ = ancestor; }

protected:
    // This module as a module; empty while it is being constructed.
    std::shared_ptr<QVSnapModule> selfModule();
    void notifySnapped(const std::shared_ptr<QVSnapModule>& module, const pf::Value& value) const;
    void notifyReleased(const std::shared_ptr<QVSnapModule>& module, const pf::Value& value) const;

private:
    std::weak_ptr<QVSnapModuleDelegate> delegate_;
    std::weak_ptr<QVSnapModule> ancestor_;
};

// The boxed values the modules work on. A value of another kind is a parameter assertion.
pf::Value QVSnapValueWithPoint(pf::Point point);
pf::Point QVSnapPointFromValue(const pf::Value& value);
double QVSnapNumberFromValue(const pf::Value& value);
