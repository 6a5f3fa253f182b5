#pragma once

#include <memory>
#include <string>

#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Rect.h"
#include "platform/runtime/Object.h"

namespace pf {

// The device's screen, as the device profile describes it: its size in points (portrait, origin
// at 0, 0), the scale from points to the pixels the application renders, the scale of the
// physical panel, and the size classes of its traits.
class Screen : public Object {
public:
    // The screen of the profile in force. The same object is returned until the profile in force
    // changes; then a new one is made from the new profile.
    static std::shared_ptr<Screen> mainScreen();
    static std::shared_ptr<Screen> withProfile(std::shared_ptr<const DeviceProfile> profile);

    // Width and height of the bounds in points.
    Size boundsSize() const { return profile_->screenSize; }
    Rect bounds() const { return Rect{Point{0, 0}, profile_->screenSize}; }
    double scale() const { return profile_->scale; }
    // Pixels of the panel per point; differs from scale where the system downsamples.
    double nativeScale() const { return profile_->nativeScale; }
    UserInterfaceSizeClass horizontalSizeClass() const { return profile_->horizontalSizeClass; }
    UserInterfaceSizeClass verticalSizeClass() const { return profile_->verticalSizeClass; }
    UserInterfaceIdiom userInterfaceIdiom() const { return profile_->idiom; }

    const std::shared_ptr<const DeviceProfile>& profile() const { return profile_; }
    std::string description() const override;

private:
    explicit Screen(std::shared_ptr<const DeviceProfile> profile) : profile_(std::move(profile)) {}
    std::shared_ptr<const DeviceProfile> profile_;
};

}  // namespace pf
