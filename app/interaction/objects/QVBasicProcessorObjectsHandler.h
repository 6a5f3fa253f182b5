#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/feature/screen/objects/QVProcessorObjectInteraction.h"
#include "platform/foundation/IndexSet.h"
#include "platform/runtime/ClassDescription.h"

// The objects handler of a processor: an ordered list of objects, back to front, holding them
// strongly, with at most one active object, which is always the last. It never looks inside its
// objects; equality is the objects' own (a plain quad equals another with the same corners), while
// "is this the active object" compares identity.
//
// Announcements (will/did pairs, synchronous, in the order below):
//   "objects"          every list change, as one indexed insertion, removal or replacement; all
//                      changes, subclasses' included, go through the protected list operations;
//   "count"            addObject (both positions), removeObject of an object that is not active,
//                      removeAllObjects of a non-empty list, removeActiveObject (always); never a
//                      replacement;
//   "activeObject"     replacing the active object, replacing the whole list while one is active,
//                      moving an object to the end to make it active, removing the active object,
//                      and every change of "hasActiveObject" (a dependent key);
//   "hasActiveObject"  useAsActiveObject only; removing the active object clears the flag silently.
// Main thread only.
class QVBasicProcessorObjectsHandler : public QVProcessorObjectsHandler {
    PF_CLASS(QVBasicProcessorObjectsHandler, pf::Object)
public:
    QVBasicProcessorObjectsHandler() = default;
    explicit QVBasicProcessorObjectsHandler(std::vector<std::shared_ptr<pf::Object>> objects);
    static std::shared_ptr<QVBasicProcessorObjectsHandler> make(std::vector<std::shared_ptr<pf::Object>> objects = {});

    std::vector<std::shared_ptr<pf::Object>> objects() const override { return objects_; }
    std::size_t count() const override { return objects_.size(); }
    std::shared_ptr<pf::Object> activeObject() const override;
    bool hasActiveObject() const { return hasActiveObject_; }
    // Announced; does not move anything.
    void setHasActiveObject(bool hasActiveObject);

    void addObject(const std::shared_ptr<pf::Object>& object) override;
    void addObject(const std::shared_ptr<pf::Object>& object, std::uint64_t position) override;
    void replaceObject(const std::shared_ptr<pf::Object>& object,
                       const std::shared_ptr<pf::Object>& updatedObject) override;
    void replaceObjectsWithObjects(const std::vector<std::shared_ptr<pf::Object>>& objects) override;
    void useAsActiveObject(const std::shared_ptr<pf::Object>& object) override;
    void removeActiveObject() override { removeActiveObjectWithCountNotification(true); }
    // Takes the active object out (nothing when none is active) and clears the flag, announcing
    // "activeObject" around both, and "count" around everything when `notify` is set.
    void removeActiveObjectWithCountNotification(bool notify);
    void removeObject(const std::shared_ptr<pf::Object>& object) override;
    void removeAllObjects() override;

    static void describe(pf::ClassDescription<QVBasicProcessorObjectsHandler>& d);

protected:
    // The one way the list changes, each announced as an indexed change of "objects".
    void insertObjectAtIndex(const std::shared_ptr<pf::Object>& object, std::size_t index);
    void removeObjectsAtIndexes(const pf::IndexSet& indexes);
    void replaceObjectsAtIndexes(const pf::IndexSet& indexes, const std::vector<std::shared_ptr<pf::Object>>& objects);
    // The first element equal to the object, or count().
    std::size_t indexOfObject(const pf::Object& object) const;
    // Every element equal to the object.
    pf::IndexSet indexesOfObject(const pf::Object& object) const;

private:
    std::vector<std::shared_ptr<pf::Object>> objects_;
    bool hasActiveObject_ = false;
};
