/*
 * Builds, merges and matches trait sets in which an empty idiom, an Unspecified size class or a
 * scale of 0 sets no condition. Merging and matching skip such traits in one operand only, so the
 * order of the operands matters in both.
 */
#include "platform/ui/layout/TraitCollection.h"

#include <sstream>

namespace pf {

TraitCollection TraitCollection::withHorizontalSizeClass(UserInterfaceSizeClass sizeClass) {
    TraitCollection t;
    t.horizontalSizeClass = sizeClass;
    return t;
}

TraitCollection TraitCollection::withVerticalSizeClass(UserInterfaceSizeClass sizeClass) {
    TraitCollection t;
    t.verticalSizeClass = sizeClass;
    return t;
}

TraitCollection TraitCollection::combining(const TraitCollection& a, const TraitCollection& b) {
    TraitCollection t = a;
    // b can override a trait but never clear it: compact at scale 2 combined with regular at scale
    // 0 gives regular at scale 2.
    if (b.idiom) t.idiom = b.idiom;
    if (b.horizontalSizeClass != UserInterfaceSizeClass::Unspecified) t.horizontalSizeClass = b.horizontalSizeClass;
    if (b.verticalSizeClass != UserInterfaceSizeClass::Unspecified) t.verticalSizeClass = b.verticalSizeClass;
    if (b.displayScale != 0) t.displayScale = b.displayScale;
    return t;
}

TraitCollection TraitCollection::fromDeviceProfile(const DeviceProfile& profile) {
    // The values are matched to members by position, so they must follow the declaration order.
    return {profile.idiom, profile.horizontalSizeClass, profile.verticalSizeClass, profile.scale};
}

bool TraitCollection::containsTraits(const TraitCollection& other) const {
    // A trait unspecified here does not satisfy one that other specifies, so an empty collection
    // contains only another empty one.
    if (other.idiom && idiom != other.idiom) return false;
    if (other.horizontalSizeClass != UserInterfaceSizeClass::Unspecified &&
        other.horizontalSizeClass != horizontalSizeClass) {
        return false;
    }
    if (other.verticalSizeClass != UserInterfaceSizeClass::Unspecified &&
        other.verticalSizeClass != verticalSizeClass) {
        return false;
    }
    return other.displayScale == 0 || other.displayScale == displayScale;
}

std::string TraitCollection::description() const {
    static constexpr const char* classes[] = {"unspecified", "compact", "regular"};
    std::ostringstream out;
    // An absent idiom prints as -1.
    out << "<TraitCollection idiom " << (idiom ? static_cast<int>(*idiom) : -1) << ", horizontal "
        << classes[static_cast<int>(horizontalSizeClass)] << ", vertical "
        << classes[static_cast<int>(verticalSizeClass)] << ", scale " << displayScale << '>';
    return out.str();
}

}  // namespace pf
