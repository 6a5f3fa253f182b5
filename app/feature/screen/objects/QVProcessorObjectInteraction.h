#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/interaction/objects/QVProcessorObjectsProvider.h"
#include "platform/runtime/Object.h"

// Where addObject(object, position) puts an object; any other value leaves the handler unchanged.
enum QVProcessorObjectPosition : std::uint64_t {
    QVProcessorObjectPositionBack = 0,   // index 0
    QVProcessorObjectPositionFront = 1,  // as addObject(object)
};

// The objects of a processor with interactive objects (decals, captions, collage cells, a placed
// photo): an ordered list from back to front with at most one active object, which is always the
// last. Made by the processor; the object interaction subsystem supplies the implementation
// (QVBasicProcessorObjectsHandler and its subclasses). Observable under "objects" (indexed
// changes), "count", "activeObject" and "hasActiveObject". Objects, and the object that must be
// in the list, are never null (parameter assertions); main thread only.
class QVProcessorObjectsHandler : public pf::Object, public QVProcessorObjectsProvider {
public:
    // At the front, or directly behind the active object so that it stays last.
    virtual void addObject(const std::shared_ptr<pf::Object>& object) = 0;
    virtual void addObject(const std::shared_ptr<pf::Object>& object, std::uint64_t position) = 0;
    // The first element equal to `object` gives way to `updatedObject`; an active object's
    // replacement is active in its place.
    virtual void replaceObject(const std::shared_ptr<pf::Object>& object,
                               const std::shared_ptr<pf::Object>& updatedObject) = 0;
    // The whole list at once; exactly as many objects as there are.
    virtual void replaceObjectsWithObjects(const std::vector<std::shared_ptr<pf::Object>>& objects) = 0;
    // The object, which must be one of the handler's, becomes the active one and moves to the end
    // of the object order; null leaves no active object.
    virtual void useAsActiveObject(const std::shared_ptr<pf::Object>& object) = 0;
    virtual void removeActiveObject() = 0;
    // Removes every element equal to the object, which must be in the list.
    virtual void removeObject(const std::shared_ptr<pf::Object>& object) = 0;
    virtual void removeAllObjects() = 0;
    virtual std::shared_ptr<pf::Object> activeObject() const = 0;
    virtual std::size_t count() const = 0;
};

// Adopted by the processors of features whose model asks for object interaction.
class QVProcessorObjectInteraction {
public:
    virtual ~QVProcessorObjectInteraction() = default;
    virtual std::shared_ptr<QVProcessorObjectsHandler> objectsHandler() const = 0;
};
