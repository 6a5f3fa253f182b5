/*
 * Keeps the list of sharer kinds on offer in step with a fixed master list, reporting each
 * difference to observers as a separate change. An update walks the master list once and edits the
 * current list in place, which works because the current list is a subsequence of the master list.
 */
#include "app/export/sharers/QVAvailableSharerClassesCollection.h"

#include <algorithm>

#include "MVKit/MVAssert.h"
#include "app/export/sharers/QVSharer.h"

void QVAvailableSharerClassesCollection::describe(pf::ClassDescription<QVAvailableSharerClassesCollection>& d) {
    d.property("availableSharerClasses", &QVAvailableSharerClassesCollection::availableSharerClassNames);
}

QVAvailableSharerClassesCollection::QVAvailableSharerClassesCollection(std::vector<const QVSharerClass*> sharerClasses)
    : sharerClasses_(std::move(sharerClasses)) {
    // No sharers is a list too: a sharer list that cannot be read offers none.
    for (const QVSharerClass* sharerClass : sharerClasses_) MVParameterAssert(sharerClass, "object_isClass(sharerClass)");
}

pf::Array QVAvailableSharerClassesCollection::availableSharerClassNames() const {
    pf::Array names;
    for (const QVSharerClass* sharerClass : available_) names.push_back(pf::Value(sharerClass->objectClass->name()));
    return names;
}

void QVAvailableSharerClassesCollection::updateAvailableSharerClasses(const std::vector<const QVSharerClass*>& available) {
    // The whole input is checked before the first edit.
    for (const QVSharerClass* sharerClass : available) MVParameterAssert(sharerClass, "object_isClass(sharerClass)");
    auto contains = [](const std::vector<const QVSharerClass*>& list, const QVSharerClass* c) {
        return std::find(list.begin(), list.end(), c) != list.end();
    };
    // Entries before this index are settled. Master A, B, C with A, C on offer and B, C wanted: A
    // is removed at 0 and the index stays, as C has moved into its place; B is inserted at 0 and
    // the index becomes 1; C matches there and is kept.
    std::size_t position = 0;
    for (const QVSharerClass* sharerClass : sharerClasses_) {
        const bool shown = position < available_.size() && available_[position] == sharerClass;
        const bool wanted = contains(available, sharerClass);
        if (shown && !wanted) {
            changeArray("availableSharerClasses", pf::KeyValueChange::Kind::Removal, pf::IndexSet(position),
                        [&] { available_.erase(available_.begin() + static_cast<std::ptrdiff_t>(position)); });
        } else if (!shown && wanted) {
            changeArray("availableSharerClasses", pf::KeyValueChange::Kind::Insertion, pf::IndexSet(position),
                        [&] { available_.insert(available_.begin() + static_cast<std::ptrdiff_t>(position), sharerClass); });
            ++position;
        } else if (shown) {
            ++position;
        }
    }
}
