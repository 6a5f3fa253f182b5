#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/DeviceProfile.h"
#include "platform/runtime/Object.h"

namespace pf {

// The device the application runs on, as the device profile describes it.
class Device : public Object {
public:
    // The device of the profile in force. The same object is returned until the profile in force
    // changes; then a new one is made from the new profile.
    static std::shared_ptr<Device> currentDevice();
    static std::shared_ptr<Device> withProfile(std::shared_ptr<const DeviceProfile> profile);

    const std::string& model() const { return profile_->model; }
    // The hardware machine name ("iPhone9,1").
    const std::string& machineName() const { return profile_->machine; }
    const std::string& systemName() const { return profile_->systemName; }
    const std::string& systemVersion() const { return profile_->systemVersion; }
    UserInterfaceIdiom userInterfaceIdiom() const { return profile_->idiom; }
    std::uint64_t physicalMemory() const { return profile_->physicalMemory; }
    // Upper-case canonical UUID text: the profile's, or else one derived from this machine's
    // identity (so that it stays the same from one run to the next), or else a random one.
    const std::string& identifierForVendor() const { return identifierForVendor_; }

    const std::shared_ptr<const DeviceProfile>& profile() const { return profile_; }
    std::string description() const override;

private:
    Device(std::shared_ptr<const DeviceProfile> profile, std::string identifierForVendor)
        : profile_(std::move(profile)), identifierForVendor_(std::move(identifierForVendor)) {}

    std::shared_ptr<const DeviceProfile> profile_;
    std::string identifierForVendor_;
};

}  // namespace pf
