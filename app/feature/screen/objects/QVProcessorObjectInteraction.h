#pragma once

#include <memory>

#include "platform/runtime/Object.h"

// The objects of a processor with interactive objects (decals, captions, collage cells): their
// order and which one is active. Made by the processor; the object interaction subsystem supplies
// the implementation.
class QVProcessorObjectsHandler : public pf::Object {
public:
    // The object, which must be one of the handler's (a parameter assertion otherwise), becomes
    // the active one and moves to the end of the object order; null leaves no active object.
    // Observers of "objects" and "activeObject" are told.
    virtual void useAsActiveObject(const std::shared_ptr<pf::Object>& object) = 0;
};

// Adopted by the processors of features whose model asks for object interaction.
class QVProcessorObjectInteraction {
public:
    virtual ~QVProcessorObjectInteraction() = default;
    virtual std::shared_ptr<QVProcessorObjectsHandler> objectsHandler() const = 0;
};
