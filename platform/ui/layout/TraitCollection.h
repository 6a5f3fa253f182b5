#pragma once

#include <optional>
#include <string>

#include "platform/foundation/DeviceProfile.h"

namespace pf {

// The traits a layout depends on. Unspecified parts (no idiom, size class Unspecified, display
// scale 0) match anything, which is what lets a collection with one trait stand for every
// environment that has it.
struct TraitCollection {
    std::optional<UserInterfaceIdiom> idiom;
    UserInterfaceSizeClass horizontalSizeClass = UserInterfaceSizeClass::Unspecified;
    UserInterfaceSizeClass verticalSizeClass = UserInterfaceSizeClass::Unspecified;
    double displayScale = 0;

    static TraitCollection withHorizontalSizeClass(UserInterfaceSizeClass sizeClass);
    static TraitCollection withVerticalSizeClass(UserInterfaceSizeClass sizeClass);
    // The specified traits of b over those of a.
    static TraitCollection combining(const TraitCollection& a, const TraitCollection& b);
    // The traits of the device profile's screen.
    static TraitCollection fromDeviceProfile(const DeviceProfile& profile);

    // True when every trait that `other` specifies has the same value here.
    bool containsTraits(const TraitCollection& other) const;

    bool operator==(const TraitCollection&) const = default;
    std::string description() const;
};

}  // namespace pf
