/*
 * Makes the copy that a snapper may move in place of the given object, handing it out both as a
 * plain object to answer and as a snappable one to translate.
 */
#include "app/interaction/snapping/QVObjectSnapperSupport.h"

std::shared_ptr<QVSnappableObject> qv_snappableCopyForSnapper(const std::shared_ptr<pf::Object>& object,
                                                              std::shared_ptr<pf::Object>& copyObject) {
    auto snappable = std::dynamic_pointer_cast<QVSnappableCopying>(object);
    MVParameterAssert(snappable, "object conforms to QVSnappableCopying");
    copyObject = snappable->snappableCopy();
    auto copy = std::dynamic_pointer_cast<QVSnappableObject>(copyObject);
    MVAssert(copy, "A snappable copy adopts QVSnappableObject.");
    return copy;
}
