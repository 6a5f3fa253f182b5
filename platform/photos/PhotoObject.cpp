/*
 * Equates two photo objects by identifier first, then by the subclass's content check.
 */
#include "platform/photos/PhotoObject.h"

namespace pf {

bool PhotoObject::isEqual(const Object& other) const {
    const auto* o = dynamic_cast<const PhotoObject*>(&other);
    return o && o->localIdentifier_ == localIdentifier_ && hasSameContent(*o);
}

}  // namespace pf
