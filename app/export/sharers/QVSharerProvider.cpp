#include "app/export/sharers/QVSharerProvider.h"

#include "MVKit/MVAssert.h"

QVSharerProvider::QVSharerProvider(std::vector<const QVSharerClass*> sharerClasses)
    : sharerClasses_(std::move(sharerClasses)) {
    // No sharers is a list too: a sharer list that cannot be read offers none.
    for (const QVSharerClass* sharerClass : sharerClasses_) MVParameterAssert(sharerClass, "object_isClass(sharerClass)");
}

std::vector<const QVSharerClass*> QVSharerProvider::availableSharerClasses() const {
    std::vector<const QVSharerClass*> available;
    for (const QVSharerClass* sharerClass : sharerClasses_)
        if (sharerClass->isAvailable()) available.push_back(sharerClass);
    return available;
}

std::shared_ptr<QVSharer> QVSharerProvider::createSharer(const QVSharerClass& sharerClass) const {
    return sharerClass.make(assets_);
}
