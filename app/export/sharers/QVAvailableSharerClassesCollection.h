#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

struct QVSharerClass;

// The sharer kinds offered now, always in the order of the list the collection was made with.
// Every change reaches observers of "availableSharerClasses" as one insertion or one removal at
// the index it has when it is made, so a selector can animate each; the observed value is the
// kinds' class names. Starts empty. Main thread only.
class QVAvailableSharerClassesCollection : public pf::Object {
    PF_CLASS(QVAvailableSharerClassesCollection, pf::Object)
public:
    // The list must not be empty and hold no null kind (invalid argument).
    explicit QVAvailableSharerClassesCollection(std::vector<const QVSharerClass*> sharerClasses);

    const std::vector<const QVSharerClass*>& sharerClasses() const { return sharerClasses_; }
    const std::vector<const QVSharerClass*>& availableSharerClasses() const { return available_; }
    // The class names of the available kinds, as observers see them.
    pf::Array availableSharerClassNames() const;

    // Removes the kinds that are no longer in `available` and inserts the new ones at their places;
    // kinds that are not in the collection's list are ignored.
    void updateAvailableSharerClasses(const std::vector<const QVSharerClass*>& available);

    static void describe(pf::ClassDescription<QVAvailableSharerClassesCollection>& d);

private:
    std::vector<const QVSharerClass*> sharerClasses_;
    std::vector<const QVSharerClass*> available_;
};
