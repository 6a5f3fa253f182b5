/*
 * Ties a sharer list entry to its registered kind, from class name to kind on loading and from
 * kind to class name when set in code.
 */
#include "app/export/sharers/QVSharerViewModel.h"

#include "MVKit/MVLogger.h"
#include "app/export/sharers/QVSharer.h"

void QVSharerViewModel::describe(pf::ClassDescription<QVSharerViewModel>& d) {
    d.jsonKey("sharerClassName", "sharerClass");
}

void QVSharerViewModel::setSharerClass(const QVSharerClass* sharerClass) {
    sharerClass_ = sharerClass;
    setSharerClassName(sharerClass ? sharerClass->objectClass->name() : std::string());
}

pf::Status QVSharerViewModel::didLoad() {
    auto found = QVSharer::sharerClassNamed(sharerClassName());
    if (found) {
        sharerClass_ = *found;
    } else {
        // Loading still succeeds; the null kind is the mark by which QVSharerViewModels::didLoad
        // drops the entry.
        sharerClass_ = nullptr;
        MVLogError("Sharer list entry \"%s\" names no sharer: %s", name().c_str(),
                   found.error().description().c_str());
    }
    return {};
}
