#pragma once

#include <cstdint>
#include <memory>

#include "MVKit/MVEnum.h"
#include "platform/foundation/Value.h"

namespace pf {
class Object;
}

// The snappers every canvas with objects can have without a feature writing its own: the content's
// centre lines, quarter turns, eighth turns, and the content's height or width.
MV_ENUM(QVObjectDefaultSnapperType, QVObjectDefaultSnapperTypeCenter, QVObjectDefaultSnapperTypeAngle90,
        QVObjectDefaultSnapperTypeAngle45, QVObjectDefaultSnapperTypeAspect);

class QVSnapModuleDelegate;

// A snapper: moves a transformed object onto what it snaps to. Every snapper a feature screen
// hands out also adopts QVSnapModuleDelegateProvider.
class QVObjectSnapping {
public:
    virtual ~QVObjectSnapping() = default;
    virtual std::shared_ptr<pf::Object> snappedObjectForObject(const std::shared_ptr<pf::Object>& object,
                                                               const pf::Value& inputData) = 0;
    virtual void resetState() = 0;
};

// The object that a snapper tells which of its snap lines are active (the snap indication view).
class QVSnapModuleDelegateProvider {
public:
    virtual ~QVSnapModuleDelegateProvider() = default;
    virtual std::shared_ptr<QVSnapModuleDelegate> delegate() const = 0;
    virtual void setDelegate(const std::shared_ptr<QVSnapModuleDelegate>& delegate) = 0;
};

class QVSnapModule;

// Told when a snap module's value snaps to a target and when it is let go again; the module named
// is the one that snapped (a compound relays its member's call, then makes its own).
class QVSnapModuleDelegate {
public:
    virtual ~QVSnapModuleDelegate() = default;
    virtual void snapModuleInputValueHasBeenSnappedToValue(const std::shared_ptr<QVSnapModule>& snapModule,
                                                           const pf::Value& value) = 0;
    virtual void snapModuleInputValueHasBeenReleasedFromValue(const std::shared_ptr<QVSnapModule>& snapModule,
                                                              const pf::Value& value) = 0;
};

// A feature's rule for where its objects may go.
class QVObjectTransformationValidation {
public:
    virtual ~QVObjectTransformationValidation() = default;
    virtual bool isValidTransformedObject(const std::shared_ptr<pf::Object>& object, const pf::Value& inputData) = 0;
    virtual std::shared_ptr<pf::Object> transformedObjectForInvalidObject(const std::shared_ptr<pf::Object>& object,
                                                                          const pf::Value& inputData) = 0;
};

// Makes the default snappers over one canvas (QVObjectSnapperFactory, from the object interaction
// subsystem: app/feature/screen/objects/QVObjectSnapperFactory.h).
class QVObjectSnapperFactory;
