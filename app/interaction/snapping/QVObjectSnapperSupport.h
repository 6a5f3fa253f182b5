#pragma once

#include <memory>

#include "app/interaction/objects/QVObjectProtocols.h"
#include "app/interaction/transformation/QVObjectTransformationInputData.h"
#include "MVKit/MVAssert.h"
#include "platform/foundation/Value.h"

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
