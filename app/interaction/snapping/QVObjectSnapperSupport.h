#pragma once

#include <memory>

#include "app/feature/screen/objects/QVObjectSnapping.h"
#include "app/interaction/objects/QVObjectProtocols.h"
#include "app/interaction/transformation/QVObjectTransformationInputData.h"
#include "MVKit/MVAssert.h"
#include "platform/foundation/Value.h"
#include "platform/runtime/Object.h"

// What the object snappers read of a step: the input data's event when it is an Active event of
// the given kind, else none; and a snappable copy of the object (parameter assertions for an
// object that is not snappable or input data of another kind).
template <class Event>
std::shared_ptr<Event> qv_activeSnapEvent(const pf::Value& inputData) {
    auto data = inputData.objectAs<QVObjectTransformationInputData>();
    MVParameterAssert(data, "inputData");
    auto event = std::dynamic_pointer_cast<Event>(data->event());
    if (!event || event->state().value() != QVObjectMovementEventStateActive) return nullptr;
    return event;
}

std::shared_ptr<QVSnappableObject> qv_snappableCopyForSnapper(const std::shared_ptr<pf::Object>& object,
                                                              std::shared_ptr<pf::Object>& copyObject);

// What every object snapper shares: it is the delegate of its modules, holds its own delegate (the
// snapper chain) weakly and passes its modules' snapped and released calls on to it unchanged.
class QVObjectModuleSnapper : public pf::Object,
                              public QVObjectSnapping,
                              public QVSnapModuleDelegateProvider,
                              public QVSnapModuleDelegate {
    PF_CLASS(QVObjectModuleSnapper, pf::Object)
public:
    std::shared_ptr<QVSnapModuleDelegate> delegate() const override { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVSnapModuleDelegate>& delegate) override { delegate_ = delegate; }

    void snapModuleInputValueHasBeenSnappedToValue(const std::shared_ptr<QVSnapModule>& snapModule,
                                                   const pf::Value& value) override {
        if (auto d = delegate()) d->snapModuleInputValueHasBeenSnappedToValue(snapModule, value);
    }
    void snapModuleInputValueHasBeenReleasedFromValue(const std::shared_ptr<QVSnapModule>& snapModule,
                                                      const pf::Value& value) override {
        if (auto d = delegate()) d->snapModuleInputValueHasBeenReleasedFromValue(snapModule, value);
    }

private:
    std::weak_ptr<QVSnapModuleDelegate> delegate_;
};
