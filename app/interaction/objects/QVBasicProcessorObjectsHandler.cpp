/*
 * Keeps a back-to-front list and one flag, and derives the active object from them instead of
 * storing it: it is the last element while the flag is set. The public operations work out indexes
 * and pass them to three list primitives that announce "objects"; around those calls they announce
 * "count" or "activeObject" themselves. Additions therefore go below an active object, and
 * activating an object first moves it to the end.
 */
#include "app/interaction/objects/QVBasicProcessorObjectsHandler.h"

#include <algorithm>

#include "MVKit/MVAssert.h"

QVBasicProcessorObjectsHandler::QVBasicProcessorObjectsHandler(std::vector<std::shared_ptr<pf::Object>> objects)
    : objects_(std::move(objects)) {
    // The equality searches dereference every element, so a null must not enter the list here or
    // through the methods that add or replace.
    for (const auto& object : objects_) MVParameterAssert(object, "Objects must not be null");
}

std::shared_ptr<QVBasicProcessorObjectsHandler> QVBasicProcessorObjectsHandler::make(
    std::vector<std::shared_ptr<pf::Object>> objects) {
    return std::make_shared<QVBasicProcessorObjectsHandler>(std::move(objects));
}

// Only "activeObject" is declared dependent. Nothing links "count" to "objects", so a method that
// changes the length has to wrap its work in a "count" change itself.
void QVBasicProcessorObjectsHandler::describe(pf::ClassDescription<QVBasicProcessorObjectsHandler>& d) {
    d.property("objects", &QVBasicProcessorObjectsHandler::objects)
        .property("count", [](const QVBasicProcessorObjectsHandler& h) { return std::uint64_t(h.count()); })
        .property("activeObject", &QVBasicProcessorObjectsHandler::activeObject)
        .property("hasActiveObject", &QVBasicProcessorObjectsHandler::hasActiveObject)
        .dependentKey("activeObject", {"hasActiveObject"});
}

// A flag set on an empty list yields null, so callers test this result instead of the flag when
// they need an actual object.
std::shared_ptr<pf::Object> QVBasicProcessorObjectsHandler::activeObject() const {
    return hasActiveObject_ && !objects_.empty() ? objects_.back() : nullptr;
}

void QVBasicProcessorObjectsHandler::setHasActiveObject(bool hasActiveObject) {
    changeValue("hasActiveObject", [&] { hasActiveObject_ = hasActiveObject; });
}

// Returns the list size when nothing matches; callers compare against it before using the index.
std::size_t QVBasicProcessorObjectsHandler::indexOfObject(const pf::Object& object) const {
    for (std::size_t i = 0; i < objects_.size(); ++i)
        if (objects_[i]->isEqual(object)) return i;
    return objects_.size();
}

pf::IndexSet QVBasicProcessorObjectsHandler::indexesOfObject(const pf::Object& object) const {
    pf::IndexSet indexes;
    for (std::size_t i = 0; i < objects_.size(); ++i)
        if (objects_[i]->isEqual(object)) indexes.add(i);
    return indexes;
}

// An index equal to the list size appends; a larger one is out of range for the vector.
void QVBasicProcessorObjectsHandler::insertObjectAtIndex(const std::shared_ptr<pf::Object>& object, std::size_t index) {
    changeArray("objects", pf::KeyValueChange::Kind::Insertion, pf::IndexSet(index),
                [&] { objects_.insert(objects_.begin() + static_cast<std::ptrdiff_t>(index), object); });
}

void QVBasicProcessorObjectsHandler::removeObjectsAtIndexes(const pf::IndexSet& indexes) {
    // Without this return, observers would be told of a removal that takes nothing out.
    if (indexes.empty()) return;
    changeArray("objects", pf::KeyValueChange::Kind::Removal, indexes, [&] {
        const auto list = indexes.indexes();
        // Erasing from the highest index down keeps the remaining indexes valid: removing {0, 2}
        // from [A, B, C] erases C, then A, and leaves [B]. Going upwards, the first erase would
        // shift C to index 1.
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            objects_.erase(objects_.begin() + static_cast<std::ptrdiff_t>(*it));
    });
}

void QVBasicProcessorObjectsHandler::replaceObjectsAtIndexes(const pf::IndexSet& indexes,
                                                             const std::vector<std::shared_ptr<pf::Object>>& objects) {
    // The loop below takes one object per index without a bounds check. Objects pair with indexes
    // in iteration order, so {1, 3} with [X, Y] puts X at 1 and Y at 3.
    MVParameterAssert(indexes.count() == objects.size(), "One object for each replaced index");
    changeArray("objects", pf::KeyValueChange::Kind::Replacement, indexes, [&] {
        std::size_t k = 0;
        for (std::size_t index : indexes) objects_[index] = objects[k++];
    });
}

// With an active object the newcomer goes just below it: adding D to [A, B, C] with C active gives
// [A, B, D, C]. Appending would silently make D the active object.
void QVBasicProcessorObjectsHandler::addObject(const std::shared_ptr<pf::Object>& object) {
    MVParameterAssert(object, "The object must not be null");
    changeValue("count", [&] {
        // A flag left set on an empty list (a range removal of a subclass) has no object to stay
        // behind: the object then goes to the end.
        const std::size_t index = hasActiveObject_ && !objects_.empty() ? objects_.size() - 1 : objects_.size();
        insertObjectAtIndex(object, index);
    });
}

void QVBasicProcessorObjectsHandler::addObject(const std::shared_ptr<pf::Object>& object, std::uint64_t position) {
    MVParameterAssert(object, "The object must not be null");
    // The back position inserts at 0, beneath everything. The front position shares the plain
    // addition, so it still stays under an active object. Other positions change nothing.
    if (position == QVProcessorObjectPositionBack)
        changeValue("count", [&] { insertObjectAtIndex(object, 0); });
    else if (position == QVProcessorObjectPositionFront)
        addObject(object);
}

void QVBasicProcessorObjectsHandler::replaceObject(const std::shared_ptr<pf::Object>& object,
                                                   const std::shared_ptr<pf::Object>& updatedObject) {
    MVParameterAssert(object && updatedObject, "Neither object may be null");
    const std::size_t index = indexOfObject(*object);
    MVParameterAssert(index < objects_.size(), "The replaced object must be one of the handler's objects");
    auto replace = [&] { replaceObjectsAtIndexes(pf::IndexSet(index), {updatedObject}); };
    // The flag does not change here, so its dependent key stays silent; replacing the active
    // object needs its own "activeObject" announcement.
    if (activeObject() == object)
        changeValue("activeObject", replace);
    else
        replace();
}

void QVBasicProcessorObjectsHandler::replaceObjectsWithObjects(const std::vector<std::shared_ptr<pf::Object>>& objects) {
    // Equal lengths let the flag keep its meaning, with the new last object taking over as the
    // active one, and make a "count" announcement unnecessary.
    MVParameterAssert(objects.size() == objects_.size(), "The new list must hold as many objects as the old one");
    for (const auto& object : objects) MVParameterAssert(object, "Objects must not be null");
    auto replace = [&] {
        if (!objects_.empty()) replaceObjectsAtIndexes(pf::IndexSet::range(0, objects_.size()), objects);
    };
    if (activeObject())
        changeValue("activeObject", replace);
    else
        replace();
}

void QVBasicProcessorObjectsHandler::useAsActiveObject(const std::shared_ptr<pf::Object>& object) {
    if (object == activeObject()) return;
    if (!object) {
        setHasActiveObject(false);
        return;
    }
    // The very object first; an equal one only when it is not there itself.
    auto it = std::find(objects_.begin(), objects_.end(), object);
    std::size_t index = it != objects_.end() ? std::size_t(it - objects_.begin()) : indexOfObject(*object);
    MVParameterAssert(index < objects_.size(), "The object must be one of the handler's objects");
    // Moves the object to the end as one replacement of the tail. For B in [A, B, C, D], index is
    // 1, moved becomes [C, D, B], and the range of three from 1 gives [A, C, D, B]. The flag is
    // set only afterwards, since setting it first would briefly make D active.
    if (index + 1 < objects_.size()) {
        changeValue("activeObject", [&] {
            std::vector<std::shared_ptr<pf::Object>> moved(objects_.begin() + static_cast<std::ptrdiff_t>(index) + 1,
                                                           objects_.end());
            moved.push_back(objects_[index]);
            replaceObjectsAtIndexes(pf::IndexSet::range(index, moved.size()), moved);
        });
    }
    setHasActiveObject(true);
}

void QVBasicProcessorObjectsHandler::removeActiveObjectWithCountNotification(bool notify) {
    auto body = [&] {
        // Taken before the flag is cleared, because activeObject() returns null from then on.
        // Clearing the flag before the removal keeps observers of "objects" from seeing the next
        // object down as active. Elements equal to the taken one leave with it.
        const auto taken = activeObject();
        changeValue("activeObject", [&] {
            hasActiveObject_ = false;
            if (taken) removeObjectsAtIndexes(indexesOfObject(*taken));
        });
    };
    if (notify)
        changeValue("count", body);
    else
        body();
}

void QVBasicProcessorObjectsHandler::removeObject(const std::shared_ptr<pf::Object>& object) {
    MVParameterAssert(object, "The object must not be null");
    const pf::IndexSet indexes = indexesOfObject(*object);
    MVParameterAssert(!indexes.empty(), "The object must be one of the handler's objects");
    // This path announces "count" itself, hence the return before the announcement below.
    if (activeObject() == object) {
        removeActiveObject();
        return;
    }
    changeValue("count", [&] { removeObjectsAtIndexes(indexes); });
}

void QVBasicProcessorObjectsHandler::removeAllObjects() {
    auto body = [&] {
        // Called without its own "count" so that the whole clearing announces it once. It runs on
        // an empty list too, which also clears a leftover flag.
        removeActiveObjectWithCountNotification(false);
        if (!objects_.empty()) removeObjectsAtIndexes(pf::IndexSet::range(0, objects_.size()));
    };
    if (!objects_.empty())
        changeValue("count", body);
    else
        body();
}
